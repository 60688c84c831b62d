#pragma once

// The one way screens and services read a value of a reply or an event.
// Each reader says what it gives when the value is missing or of another
// kind, so every caller names its own default.

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QLocale>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace tamvo::app::Json {

// A number, or `absent` when the value is none.
double number(const QJsonValue &value, double absent);

// The whole part of a number, held to the type's range (1e300 reads as the
// largest value, not as undefined behaviour); none, or `absent`, when the
// value is no number.
std::optional<qint64> whole(const QJsonValue &value);
qint64 whole(const QJsonValue &value, qint64 absent);
std::optional<int> wholeInt(const QJsonValue &value);
int wholeInt(const QJsonValue &value, int absent);

// A whole amount that may come as a number or as numeric text ("1500");
// none past ±9e15, where doubles stop holding every whole number, so an
// amount of money is never rounded on the way in.
std::optional<qint64> amount(const QJsonValue &value);
qint64 amount(const QJsonValue &value, qint64 absent);

// A number as text: a whole one below 1e15 in its digits alone ("3", not
// "3.0"), any other with `digits` significant digits, by default the fewest
// that read back as the same number.
QString numberText(double value, int digits = QLocale::FloatingPointShortest);
// The same for a value read from JSON, except that a whole number the
// reader kept as an integer (one that fits 64 bits) is written with all its
// digits: 1234567890123456789 stays itself, never its nearest double.
QString numberText(const QJsonValue &value, int digits = QLocale::FloatingPointShortest);

// An id as text: the service sends ids as numbers or as strings. A number
// is written with all its digits (3 reads "3", a 19-digit id all 19), a
// string as it is; anything else reads as empty.
QString id(const QJsonValue &value);

// The maps of a list, in order; entries of other kinds are skipped, and a
// value that is no list gives none.
QList<QJsonObject> maps(const QJsonValue &value);
// The same, read strictly: an absent or null value gives an empty
// list, and a value that is no list, or holds anything but maps, gives none.
std::optional<QList<QJsonObject>> onlyMaps(const QJsonValue &value);

} // namespace tamvo::app::Json
