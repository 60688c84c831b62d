/*
 * Turns JSON values into text for the user in the current language, and reads dates and typed
 * amounts back. Numbers go through ICU formatters kept per thread; dates are parsed with Qt and
 * written by ICU. The language is read at each call and is part of the formatter keys, so a change
 * of language needs no clearing. The last group of functions works on free text: it removes
 * direction controls, isolates, shortens, and detaches combining marks from symbols.
 */
#include "core/Format.h"

#include "core/I18n.h"
#include "core/Json.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace tamvo::app {

namespace {

icu::UnicodeString toIcu(const QString &s)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(s.utf16()), int32_t(s.size()));
}

QString fromIcu(const icu::UnicodeString &s)
{
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

icu::Locale locale() { return icu::Locale(I18n::instance()->intl().toUtf8().constData()); }

bool english() { return I18n::instance()->code() == QLatin1String("en"); }

// Anything but a JSON number counts as 0, text such as "5" included; countOf is the one that reads
// text.
double jsonNumber(const QJsonValue &value) { return value.isDouble() ? value.toDouble() : 0.0; }

// A count may come as a number or as its text ("1500"), read as amounts are.
double countOf(const QJsonValue &value)
{
    return value.isString() ? double(Json::amount(value, 0)) : jsonNumber(value);
}

// Making an ICU formatter costs far more than formatting with it (an
// overview formats hundreds of figures per refresh): one per kind and
// language, kept for the thread.
QString formatNumber(const QString &kind, const std::function<icu::number::UnlocalizedNumberFormatter()> &make,
                     double value)
{
    // `kind` has to name each setting that differs between callers, or two of them would share one
    // formatter; grouped() therefore puts its fraction limits into it, as in `grouped:0:3`. Being
    // per thread, the table needs no lock.
    thread_local QHash<QString, std::shared_ptr<const icu::number::LocalizedNumberFormatter>> made;
    std::shared_ptr<const icu::number::LocalizedNumberFormatter> &formatter =
        made[kind + QLatin1Char('|') + I18n::instance()->intl()];
    if (!formatter)
        formatter = std::make_shared<const icu::number::LocalizedNumberFormatter>(make().locale(locale()));
    UErrorCode status = U_ZERO_ERROR;
    const icu::number::FormattedNumber formatted = formatter->formatDouble(value, status);
    const icu::UnicodeString text = formatted.toString(status);
    // When ICU fails, the bare number is better than an empty label.
    if (U_FAILURE(status))
        return QString::number(value);
    return fromIcu(text);
}

QString grouped(double value, int minFraction, int maxFraction)
{
    using namespace icu::number;
    // Groups from the thousands in every language, Spanish included.
    return formatNumber(QStringLiteral("grouped:%1:%2").arg(minFraction).arg(maxFraction),
                        [&] {
                            // The first limit pads with zeros and the second one rounds. In
                            // English, 1500 gives `1,500` with 0 and 3, and `1,500.00` with 2 and
                            // 2.
                            return NumberFormatter::with()
                                .precision(Precision::minMaxFraction(minFraction, maxFraction))
                                .grouping(UNUM_GROUPING_ON_ALIGNED)
                                .roundingMode(UNUM_ROUND_HALFUP);
                        },
                        value);
}

bool isMark(UChar32 c)
{
    const int8_t type = u_charType(c);
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
}

bool isLetterOrNumber(UChar32 c)
{
    const uint32_t mask = U_GET_GC_MASK(c);
    return (mask & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

} // namespace

QString Format::plain(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return Json::numberText(value);
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return {};
    default:
        // Arrays and objects end here; a variant list or map has no text form, so they give an
        // empty string.
        return QJsonValue(value).toVariant().toString();
    }
}

QString Format::skeleton(const QDateTime &local, const QString &skeleton)
{
    // One formatter per skeleton and language, kept for the thread.
    thread_local QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> made;
    std::shared_ptr<icu::SimpleDateFormat> &format = made[skeleton + QLatin1Char('|') + I18n::instance()->intl()];
    UErrorCode status = U_ZERO_ERROR;
    if (!format) {
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locale(), status));
        if (U_FAILURE(status))
            return {};
        // The skeleton only names the wanted fields; ICU chooses their order and separators for
        // the language. In English `yMMMd` becomes `MMM d, y`.
        const icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
        // This inner `made` hides the table of the same name. The table's entry is filled through
        // `format` only after the status checks, so a failure is not kept and the next call tries
        // again.
        auto made = std::make_shared<icu::SimpleDateFormat>(pattern, locale(), status);
        if (U_FAILURE(status))
            return {};
        // The formatter takes ownership of this zone, which is the default one at the time the
        // formatter is made.
        made->adoptTimeZone(icu::TimeZone::createDefault());
        format = made;
    }
    icu::UnicodeString out;
    format->format(UDate(local.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

QString Format::coins(const QJsonValue &value) { return grouped(countOf(value), 0, 3); }

QString Format::compact(const QJsonValue &value)
{
    using namespace icu::number;
    return formatNumber(QStringLiteral("compact"),
                        [] {
                            // Three significant digits at most, so 1234567 becomes `1.23M` in
                            // English.
                            return NumberFormatter::with()
                                .notation(Notation::compactShort())
                                .precision(Precision::maxSignificantDigits(3))
                                .grouping(UNUM_GROUPING_OFF);
                        },
                        countOf(value));
}

QString Format::money(const QJsonValue &centavos)
{
    // Read as what is charged is read: "1500" shows what it costs.
    const double amount = double(Json::amount(centavos, 0)) / 100.0;
    // Formatted without its sign, so that the minus can stand before the currency mark: -123456
    // centavos give `-R$1,234.56` in English.
    const QString number = grouped(std::fabs(amount), 2, 2);
    const QString sign = amount < 0 ? QStringLiteral("-") : QString();
    const QString code = I18n::instance()->code();
    if (code == QLatin1String("en"))
        return sign + QStringLiteral("R$") + number;
    if (code == QLatin1String("es"))
        return sign + number + QChar(0x00A0) + QStringLiteral("R$");
    // The no-break space keeps the currency mark and the figure on one line.
    return sign + QStringLiteral("R$") + QChar(0x00A0) + number;
}

std::optional<QDateTime> Format::parseDate(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    QString text = value.toString().trimmed();
    static const QRegularExpression dateOnly(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // A date without a time becomes local midnight, so the day shown is the day in the text,
    // whatever the time zone.
    if (dateOnly.match(text).hasMatch()) {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (!d.isValid())
            return std::nullopt;
        return QDateTime(d, QTime(0, 0), Qt::LocalTime);
    }
    static const QRegularExpression dateTime(QStringLiteral(
        "^(\\d{4}-\\d{2}-\\d{2})[T ](\\d{2}:\\d{2}(?::\\d{2})?)(?:[.,](\\d+))?(Z|[+-]\\d{2}(?::?\\d{2})?)?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = dateTime.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d = QDate::fromString(m.captured(1), Qt::ISODate);
    // QTime needs the exact pattern, and the expression above lets through two lengths: `09:30`
    // with 5 characters and `09:30:15` with 8.
    QTime time = QTime::fromString(m.captured(2), m.captured(2).size() == 5 ? QStringLiteral("HH:mm")
                                                                           : QStringLiteral("HH:mm:ss"));
    if (!d.isValid() || !time.isValid())
        return std::nullopt;
    const QString fraction = m.captured(3);
    // Padded or cut to three digits, as milliseconds: `5` becomes 500, `25` becomes 250 and
    // `123456` becomes 123.
    if (!fraction.isEmpty())
        time = time.addMSecs((fraction + QStringLiteral("00")).left(3).toInt());
    const QString zone = m.captured(4).toUpper();
    // Without a zone the text is taken as local time already and is not shifted.
    if (zone.isEmpty())
        return QDateTime(d, time, Qt::LocalTime);
    int offset = 0;
    if (zone != QLatin1String("Z")) {
        // Without the colon, `-03:30` leaves `0330`: 3 * 3600 + 30 * 60 = 12600 seconds, then
        // negated. For `-03` the minutes are empty, which toInt() reads as 0.
        const QString digits = zone.mid(1).remove(QLatin1Char(':'));
        offset = digits.left(2).toInt() * 3600 + digits.mid(2).toInt() * 60;
        if (zone.startsWith(QLatin1Char('-')))
            offset = -offset;
    }
    return QDateTime(d, time, Qt::OffsetFromUTC, offset).toLocalTime();
}

namespace {
QString formatDate(const QDateTime &local, const QString &pattern)
{
    // ICU speaks the same date patterns as the translation table; it writes
    // the wall-clock time Qt worked out, so both agree on the time zone.
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(toIcu(pattern), locale(), status);
    if (U_FAILURE(status))
        return local.toString(pattern);
    format.adoptTimeZone(icu::TimeZone::createTimeZone("Etc/UTC"));
    // Shifts the instant by the local offset, so that a formatter set to UTC prints the local
    // clock. Noon at three hours behind UTC is 15:00 UTC; adding -10800 seconds gives 12:00 again.
    const UDate wall = UDate(local.toMSecsSinceEpoch()) + UDate(local.offsetFromUtc()) * 1000.0;
    icu::UnicodeString out;
    format.format(wall, out);
    return fromIcu(out);
}
} // namespace

QString Format::date(const QJsonValue &value)
{
    const auto parsed = parseDate(value);
    if (!parsed)
        return {};
    return formatDate(*parsed, english() ? QStringLiteral("MM/dd/yyyy") : QStringLiteral("dd/MM/yyyy"));
}

QString Format::dateTime(const QJsonValue &value)
{
    const auto parsed = parseDate(value);
    if (!parsed)
        return {};
    // The pattern is itself a text to translate, so a language can set its own order of day, month
    // and year.
    return formatDate(*parsed, t(QStringLiteral("dd/MM/yyyy HH:mm")));
}

QString Format::percent(const QJsonValue &value)
{
    // The shortest text that reads back as the same number, so 12.5 stays `12.5` with no digits
    // added by rounding.
    QString text = QString::number(jsonNumber(value), 'g', QLocale::FloatingPointShortest);
    // Very small and very large values come with an exponent and are written out instead: `1e-10`
    // becomes 0.00000000010000000000, and cutting the zeros at the end leaves 0.0000000001.
    if (text.contains(QLatin1Char('e'))) {
        text = QString::number(jsonNumber(value), 'f', 20);
        static const QRegularExpression zeros(QStringLiteral("\\.?0+$"));
        if (text.contains(QLatin1Char('.')))
            text.remove(zeros);
    }
    static const QRegularExpression pointZeros(QStringLiteral("\\.0+$"));
    text.remove(pointZeros);
    if (!english())
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text + QLatin1Char('%');
}

std::optional<qint64> Format::centavosOf(const QString &text)
{
    // Read as integers: a double would round large amounts. A grouping mark
    // must group exactly three digits, so "1.5" typed in Portuguese is not
    // quietly read as 15 reais.
    const QChar group = english() ? QLatin1Char(',') : QLatin1Char('.');
    const QChar decimal = english() ? QLatin1Char('.') : QLatin1Char(',');
    // Only digits, the two marks, spaces and a leading "R$": a sign, an
    // exponent or a letter makes it no amount rather than another one.
    QString rest = text.trimmed();
    if (rest.startsWith(QLatin1String("R$")))
        rest.remove(0, 2);
    QString kept;
    for (const QChar c : rest) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(',') || c == QLatin1Char('.'))
            kept += c;
        else if (!c.isSpace())
            return std::nullopt;
    }
    const qsizetype point = kept.indexOf(decimal);
    // A second decimal mark makes the text no amount, and so does a grouping mark after the
    // decimal one, checked below.
    if (point >= 0 && kept.indexOf(decimal, point + 1) >= 0)
        return std::nullopt;
    const QString whole = point >= 0 ? kept.left(point) : kept;
    const QString fraction = point >= 0 ? kept.mid(point + 1) : QString();
    if (fraction.contains(group))
        return std::nullopt;
    const QStringList groups = whole.split(group);
    // After a grouping mark each group needs three digits, and the first group one to three. In
    // Portuguese `1.234` passes, while `1.5`, `.500` and `1234.567` are refused. Without a mark
    // there is a single group, the loop does not run and `1234567` passes.
    for (qsizetype i = 1; i < groups.size(); ++i)
        if (groups.at(i).size() != 3 || groups.first().isEmpty() || groups.first().size() > 3)
            return std::nullopt;
    const QString digits = groups.join(QString());
    // One side may be missing: `,5` is 50 centavos and `5,` is 500, but a lone mark or an empty
    // text is no amount.
    if (digits.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    // Fifteen digits times 100 stay below 10^17, well inside qint64, so the arithmetic below
    // cannot overflow.
    if (digits.size() > 15)
        return std::nullopt;
    qint64 centavos = 0;
    for (const QChar c : digits)
        centavos = centavos * 10 + (c.unicode() - '0');
    centavos *= 100;
    // A missing digit counts as 0: `12,5` gives 1200 + 50 = 1250, and `12,34` gives 1200 + 30 + 4
    // = 1234. A third digit matters only for the rounding below, where `0,995` goes from 99 to
    // 100.
    for (qsizetype i = 0; i < 2; ++i)
        centavos += (i < fraction.size() ? fraction.at(i).unicode() - '0' : 0) * (i == 0 ? 10 : 1);
    // Halves and more of a centavo round up (the amount is never negative).
    if (fraction.size() > 2 && fraction.at(2) >= QLatin1Char('5'))
        ++centavos;
    return centavos;
}

namespace {
bool isBidiControl(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}
} // namespace

QString Format::withoutBidiControls(const QString &text)
{
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return isBidiControl(c.unicode()); }))
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!isBidiControl(c.unicode()))
            out.append(c);
    return out;
}

QString Format::isolated(const QString &text)
{
    // Text with neither right-to-left letters nor controls is returned unchanged, so ordinary
    // names gain no invisible characters.
    const bool reorders = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        const QChar::Direction d = c.direction();
        return isBidiControl(c.unicode()) || d == QChar::DirR || d == QChar::DirAL;
    });
    if (!reorders)
        return text;
    // The text's own controls go first; a closing one among them would end the isolate early and
    // let the rest reorder what stands around it.
    return QChar(0x2068) + withoutBidiControls(text) + QChar(0x2069);
}

QString Format::cutForShow(const QString &text, int limit)
{
    // The size counts UTF-16 units, never fewer than the characters, so text that passes here is
    // short enough without counting.
    if (text.size() <= limit)
        return text;
    qsizetype end = 0;
    // Counts a surrogate pair as one character but moves over both halves, so the cut does not
    // split it. Ten emoji of one pair each with a limit of 10 take 20 units and come back whole.
    // When something is cut, the ellipsis is added on top of the limit.
    for (int n = 0; n < limit && end < text.size(); ++n)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate() ? 2 : 1;
    if (end >= text.size())
        return text;
    return text.left(end) + QChar(0x2026);
}

QString Format::safeText(const QJsonValue &value)
{
    return safeText(plain(value));
}

QString Format::safeText(const QString &raw)
{
    const QString text = withoutBidiControls(raw);
    bool anyMark = false;
    // A first look for marks, so that text without them skips the far more costly split into
    // clusters. It reads surrogate pairs as one character, since marks exist beyond the first
    // 65536 code points too.
    for (qsizetype i = 0; i < text.size() && !anyMark; ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        anyMark = isMark(UChar32(c));
    }
    if (!anyMark)
        return text;

    UErrorCode status = U_ZERO_ERROR;
    // The root locale makes the clusters the same in each language of the app.
    std::unique_ptr<icu::BreakIterator> clusters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Falls back to the text with its direction controls already removed.
    if (U_FAILURE(status))
        return text;
    const icu::UnicodeString source = toIcu(text);
    clusters->setText(source);
    icu::UnicodeString out;
    int32_t start = clusters->first();
    for (int32_t end = clusters->next(); end != icu::BreakIterator::DONE; start = end, end = clusters->next()) {
        const UChar32 first = source.char32At(start);
        // Accents belong on letters and numbers, so those clusters are copied whole. A cluster
        // that starts with a mark has no base to separate it from and is copied too.
        if (isLetterOrNumber(first) || isMark(first)) {
            out.append(source, start, end - start);
            continue;
        }
        bool inserted = false;
        int32_t i = start;
        bool leading = true;
        while (i < end) {
            const UChar32 c = source.char32At(i);
            // On another base, such as a symbol, one zero-width space goes in before the first
            // mark: `!` with two marks becomes `!`, the space, then both marks. The variation
            // selectors and the keycap mark do not trigger it, since emoji are built with them;
            // `#` followed by U+FE0F and U+20E3 stays as it is.
            if (!leading && !inserted && isMark(c) && c != 0xFE0E && c != 0xFE0F && c != 0x20E3) {
                out.append(UChar32(0x200B));
                inserted = true;
            }
            out.append(c);
            leading = false;
            // A character beyond the first 65536 takes two UTF-16 units, so the index moves by its
            // length and not by 1.
            i += U16_LENGTH(c);
        }
    }
    return fromIcu(out);
}

} // namespace tamvo::app
