#pragma once

#include <QObject>
#include <QString>
#include <optional>

class QLineEdit;

namespace tamvo::app {

// Lays typed digits into a fixed pattern: every '#' takes one digit, every
// other character is written as it stands, but only while more digits
// follow. Hooked to a field's textEdited (an input mask would keep blanks
// and a caret of its own); the caret always ends up at the end.
class DigitsMask : public QObject {
    Q_OBJECT
public:
    DigitsMask(const QString &pattern, QLineEdit *field);
    static QString format(const QString &pattern, const QString &text);
    QString pattern() const { return m_pattern; }

private:
    QString m_pattern;
};

namespace PayInput {
inline constexpr const char *cardPattern = "#### #### #### #### ###";
inline constexpr const char *expiryPattern = "##/##";
inline constexpr const char *cpfPattern = "###.###.###-##";
inline constexpr const char *datePattern = "##/##/####";
inline constexpr const char *cepPattern = "#####-###";

// Only the ASCII digits of a text.
QString digits(const QString &text);
// "1990-12-31..." as "31/12/1990"; empty when the text does not start with
// an ISO date.
QString brDate(const QString &text);
// "31/12/1990" as "1990-12-31" when it is a real date, from 1900 and not
// after today; none otherwise.
std::optional<QString> isoDate(const QString &text);
// Eleven digits (separators allowed) whose two check digits follow the rule.
bool validCpf(const QString &text);
// At least two words after trimming.
bool twoWords(const QString &text);
} // namespace PayInput

} // namespace tamvo::app
