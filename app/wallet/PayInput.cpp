/*
 * Shapes and checks the text a payer types. DigitsMask reruns on each user edit: it strips the
 * field to its digits, lays them into the pattern from the start and writes the result back. The
 * PayInput functions keep no changing state; digits feeds both the mask and the CPF check, and the
 * two date functions convert between the Brazilian and ISO forms.
 */
#include "wallet/PayInput.h"

#include <QDate>
#include <QLineEdit>
#include <QRegularExpression>

namespace tamvo::app {

DigitsMask::DigitsMask(const QString &pattern, QLineEdit *field) : QObject(field), m_pattern(pattern)
{
    connect(field, &QLineEdit::textEdited, this, [this, field](const QString &text) {
        // textEdited fires for user edits but not for setText, so writing the shaped text back
        // does not call this handler again.
        const QString shown = format(m_pattern, text);
        if (shown != text)
            field->setText(shown);
        field->setCursorPosition(int(shown.size()));
    });
}

QString DigitsMask::format(const QString &pattern, const QString &text)
{
    const QString typed = PayInput::digits(text);
    QString out;
    qsizetype next = 0;
    for (const QChar p : pattern) {
        // Stopping before a separator keeps deletion working: with "##/##", "123" gives "12/3",
        // and erasing the 3 leaves "12/", which becomes "12" instead of getting its slash back.
        if (next >= typed.size())
            break;
        if (p == QLatin1Char('#'))
            out += typed.at(next++);
        else
            out += p;
    }
    return out;
}

namespace PayInput {

QString digits(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    return out;
}

QString brDate(const QString &text)
{
    // There is no end anchor, so a time after the date is ignored. The parts are only reordered,
    // not checked against the calendar.
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})"));
    const auto m = iso.match(text);
    if (!m.hasMatch())
        return {};
    return m.captured(3) + QLatin1Char('/') + m.captured(2) + QLatin1Char('/') + m.captured(1);
}

std::optional<QString> isoDate(const QString &text)
{
    static const QRegularExpression br(QStringLiteral("^(\\d{2})/(\\d{2})/(\\d{4})$"));
    const auto m = br.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int day = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    const int year = m.captured(3).toInt();
    // QDate refuses what another calendar would roll over (31/02, month 13).
    const QDate date(year, month, day);
    if (!date.isValid() || year < 1900 || date > QDate::currentDate())
        return std::nullopt;
    return m.captured(3) + QLatin1Char('-') + m.captured(2) + QLatin1Char('-') + m.captured(1);
}

bool validCpf(const QString &text)
{
    const QString d = digits(text);
    // The length test runs first, so at(0) is not reached on empty text. Eleven equal digits are
    // refused here because they would pass the sums below.
    if (d.size() != 11 || d.count(d.at(0)) == 11)
        return false;
    auto check = [&d](int count) {
        int sum = 0;
        for (int i = 0; i < count; ++i)
            sum += (d.at(i).unicode() - '0') * (count + 1 - i);
        // For 123.456.789-09 the first nine digits weigh 10 down to 2 and sum to 210; 2100 % 11 is
        // 10, which the last % 10 turns into the check digit 0. The second pass takes ten digits,
        // weights 11 to 2, sum 255, and 2550 % 11 gives 9.
        return (sum * 10 % 11) % 10;
    };
    return check(9) == d.at(9).unicode() - '0' && check(10) == d.at(10).unicode() - '0';
}

bool twoWords(const QString &text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.trimmed().split(space, Qt::SkipEmptyParts).size() >= 2;
}

} // namespace PayInput

} // namespace tamvo::app
