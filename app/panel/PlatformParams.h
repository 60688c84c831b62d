#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

namespace tamvo::app {

// The platform's parameter record as the parameter pages edit it: the key
// groups in the order the pages fill and send them, which section owns a
// key, and the text forms of its values in the fields and back.
namespace PlatformParams {
enum class Kind { number, money, text, secret, toggle };

// Each group in page order.
const QStringList &numbers();
const QStringList &money();
const QStringList &texts();
const QStringList &secrets();
const QStringList &switches();
// The five groups one after the other, with the kind of each key.
const QList<QPair<QString, Kind>> &allKeys();

// "payments", "comms" or "general" (any other name).
QString sectionOf(const QString &section);
// Whether the parameter page of `section` edits `key`.
bool mine(const QString &section, const QString &key);
// The service's flag of a secret: its key with "Set" appended.
inline QString flagOf(const QString &key) { return key + QStringLiteral("Set"); }

// A number as a field shows it: the shortest form without exponent and
// without a needless ".0" (70.0 is "70", 12.5 is "12.5"); empty for null.
QString numberText(const QJsonValue &value);
// A typed number with "," read as ".": nothing when it is not one.
std::optional<double> numberOf(const QString &text);
// Centavos as reais with two decimals and the language's decimal mark
// (7 is "0,07", and "0.07" in English), read as Json::amount reads what is
// charged (numeric text too); null and non-numbers are 0.
// Integer arithmetic, so large amounts keep every centavo.
QString moneyText(const QJsonValue &centavos);
// A typed whole number (digits with an optional sign), as the integrations
// page reads its bitrates.
std::optional<qint64> wholeOf(const QString &text);
} // namespace PlatformParams

// The display label of a parameter key in the current language; the key
// itself when it has no label.
QString fieldLabel(const QString &key);

} // namespace tamvo::app
