#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace tamvo::app {

// The service's raw values as display text in the current language, and
// money typed by the user back into centavos. Null counts as 0 where a
// number is expected.
class Format {
public:
    // "#,##0.###": 1234 is 1.234 (pt, es) and 1,234 (en). These two read a
    // count sent as its text ("1500") as Json::amount does.
    static QString coins(const QJsonValue &value);
    static QString coins(double value) { return coins(QJsonValue(value)); }
    // The short compact form, three significant digits, no grouping.
    static QString compact(const QJsonValue &value);
    static QString compact(double value) { return compact(QJsonValue(value)); }
    // Centavos as reais: R$ 1.234,56 (pt), R$1,234.56 (en), 1.234,56 R$ (es),
    // read as Json::amount reads what is charged (numeric text included).
    static QString money(const QJsonValue &centavos);
    static QString money(qint64 centavos) { return money(QJsonValue(centavos)); }
    // An ISO 8601 date or date-time in local time; null when not a date.
    static std::optional<QDateTime> parseDate(const QJsonValue &value);
    static QString date(const QJsonValue &value);
    static QString dateTime(const QJsonValue &value);
    // A local date-time in the current language's best pattern for an ICU
    // skeleton ("Hm", "yMd", "E", "yMMMMd").
    static QString skeleton(const QDateTime &local, const QString &skeleton);
    // 12.5 is 12,5% (pt) and 12.5% (en); no rounding.
    static QString percent(const QJsonValue &value);
    static QString percent(double value) { return percent(QJsonValue(value)); }
    // Typed money to centavos; null when it is not a number.
    static std::optional<qint64> centavosOf(const QString &text);
    // A zero-width space before combining marks that would stack on a
    // symbol; letters, digits and emoji stay as they are; no bidi controls.
    static QString safeText(const QString &text);
    static QString safeText(const QJsonValue &value);
    // The first `limit` characters of a text shown where no more fit, ending
    // with an ellipsis when cut (a pair of code units is never split): what
    // a text costs to lay out is then what its place shows.
    static QString cutForShow(const QString &text, int limit);
    // How much of a service text its place shows: a name, a key (the
    // longest real one, a Pix e-mail key of 77), an e-mail address, a note.
    static constexpr int nameLimit = 60;
    static constexpr int keyLimit = 77;
    static constexpr int emailLimit = 254;
    static constexpr int noteLimit = 500;
    // A service value's plain text cut to `limit`.
    static QString cut(const QJsonValue &value, int limit) { return cutForShow(plain(value), limit); }
    // A service value as shown: its plain text cut to `limit`, then made
    // safe, so what it costs is what its place shows.
    static QString shown(const QJsonValue &value, int limit) { return safeText(cut(value, limit)); }
    static QString shown(const QString &text, int limit) { return safeText(cutForShow(text, limit)); }
    // Without the invisible controls that reorder the text around them
    // (embeddings, overrides, isolates and direction marks).
    static QString withoutBidiControls(const QString &text);
    // A piece of a sentence that cannot reorder the sentence: right-to-left
    // text or text with such controls comes back without the controls,
    // between a first-strong isolate and its end; other text as it is.
    static QString isolated(const QString &text);

    // The plain text form of a JSON value (numbers without a needless ".0").
    static QString plain(const QJsonValue &value);
};

} // namespace tamvo::app
