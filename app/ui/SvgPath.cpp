/*
 * Turns SVG path data into a QPainterPath in two steps: the text is split into command letters and
 * numbers, then the tokens are walked while a current point, a subpath start and a curve control
 * point are kept. A command stays in force for the number groups after it until another letter
 * comes. Malformed input is not reported; pieces that do not fit are dropped and the rest is still
 * drawn.
 */
#include "ui/SvgPath.h"

#include <QList>

namespace tamvo::app {

namespace {

// The letter counts when command is true, the number otherwise.
struct SvgToken {
    bool command = false;
    QChar letter;
    double number = 0;
};

// Plain ASCII digits; QChar::isDigit() would also accept those of other scripts.
bool isSvgDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

QList<SvgToken> tokenizeSvg(const QString &data)
{
    static const QString commands = QStringLiteral("MLHVCSZmlhvcsz");
    QList<SvgToken> tokens;
    const qsizetype n = data.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = data.at(i);
        if (commands.contains(c)) {
            tokens.append({true, c, 0});
            ++i;
            continue;
        }
        // -?(digits .? digits* | . digits)(e -? digits)?
        qsizetype j = i;
        // A minus can start a number without a separator: "0-1.57-.15" gives 0, -1.57 and -.15. A
        // second dot does the same, so "1.2.9" gives 1.2 and .9.
        if (data.at(j) == QLatin1Char('-'))
            ++j;
        const qsizetype mantissa = j;
        if (j < n && isSvgDigit(data.at(j))) {
            while (j < n && isSvgDigit(data.at(j)))
                ++j;
            if (j < n && data.at(j) == QLatin1Char('.')) {
                ++j;
                while (j < n && isSvgDigit(data.at(j)))
                    ++j;
            }
        } else if (j + 1 < n && data.at(j) == QLatin1Char('.') && isSvgDigit(data.at(j + 1))) {
            ++j;
            while (j < n && isSvgDigit(data.at(j)))
                ++j;
        }
        // No digits were found. Moving on by one character skips spaces, commas and a lone minus,
        // and keeps the loop advancing.
        if (j == mantissa) {
            ++i; // not a number: skipped
            continue;
        }
        // The exponent is taken only if digits follow; otherwise j stays put and the "e" is
        // skipped on the next round.
        if (j < n && data.at(j) == QLatin1Char('e')) {
            qsizetype k = j + 1;
            if (k < n && data.at(k) == QLatin1Char('-'))
                ++k;
            if (k < n && isSvgDigit(data.at(k))) {
                while (k < n && isSvgDigit(data.at(k)))
                    ++k;
                j = k;
            }
        }
        tokens.append({false, QChar(), data.mid(i, j - i).toDouble()});
        i = j;
    }
    return tokens;
}

int svgArgumentCount(QChar command)
{
    switch (command.toUpper().unicode()) {
    case 'M':
    case 'L':
        return 2;
    case 'H':
    case 'V':
        return 1;
    case 'C':
        return 6;
    case 'S':
        return 4;
    // Covers Z as well as the null letter in force before the first command.
    default:
        return 0;
    }
}
} // namespace

QPainterPath svgPath(const QString &data)
{
    QPainterPath path;
    const QList<SvgToken> tokens = tokenizeSvg(data);
    // Z returns to start. The control point is the last curve's second one, or the current point
    // after anything else.
    QPointF current, start, control;
    QChar command;
    qsizetype i = 0;
    while (i < tokens.size()) {
        if (tokens.at(i).command) {
            command = tokens.at(i).letter;
            ++i;
            if (command.toUpper() == QLatin1Char('Z')) {
                path.closeSubpath();
                current = start;
                control = start;
            }
            continue;
        }
        const int count = svgArgumentCount(command);
        if (count == 0) {
            ++i; // numbers with no command to repeat
            continue;
        }
        // Too few tokens are left for a whole group, so parsing ends with what has been drawn so
        // far.
        if (i + count > tokens.size())
            break;
        QList<double> a;
        for (int k = 0; k < count; ++k) {
            if (tokens.at(i + k).command)
                break;
            a.append(tokens.at(i + k).number);
        }
        if (a.size() < count) {
            // The token at i is a number here, so a holds at least one value and the loop moves
            // forward.
            i += a.size(); // a command cut short: dropped
            continue;
        }
        i += count;
        const bool relative = command.isLower();
        // In a relative curve all pairs count from the point before the curve, not from each
        // other, so base is fixed before current changes.
        const QPointF base = relative ? current : QPointF();
        const auto pt = [&](int k) { return base + QPointF(a[k], a[k + 1]); };
        switch (command.toUpper().unicode()) {
        case 'M':
            current = start = pt(0);
            path.moveTo(current);
            // Numbers after a move draw lines.
            command = relative ? QLatin1Char('l') : QLatin1Char('L');
            break;
        case 'L':
            current = pt(0);
            path.lineTo(current);
            break;
        case 'H':
            // H and V carry a single number, so pt(), which reads two, cannot be used.
            current = QPointF(relative ? current.x() + a[0] : a[0], current.y());
            path.lineTo(current);
            break;
        case 'V':
            current = QPointF(current.x(), relative ? current.y() + a[0] : a[0]);
            path.lineTo(current);
            break;
        case 'C': {
            const QPointF c1 = pt(0), c2 = pt(2), end = pt(4);
            path.cubicTo(c1, c2, end);
            control = c2;
            current = end;
            // Continues the outer loop, passing by the reset of control after the switch.
            continue; // keeps the remembered control point
        }
        case 'S': {
            // Mirrors the last control point through the current one: current (10, 10) and control
            // (8, 6) give (12, 14). After a line or move both are equal, and so is the result.
            const QPointF c1 = 2 * current - control;
            const QPointF c2 = pt(0), end = pt(2);
            path.cubicTo(c1, c2, end);
            control = c2;
            current = end;
            continue;
        }
        default:
            break;
        }
        control = current;
    }
    return path;
}

} // namespace tamvo::app
