/*
 * Shows and edits user-written text in which six enclosing marks are drawn by hand instead of by
 * the font. Format::safeText rewrites the text on its way in, both for the SafeText label and for
 * the editors that SafeTextFormatter is attached to. To draw a mark, the text layout first leaves
 * a gap of enclosingSize at its place, and paintShape then strokes the shape over the gap and the
 * character before it. The label makes its gap in displayText and formatsFor, the editor in
 * SafeTextController. Both rely on positions in the laid-out text matching those in the stored
 * text.
 */
#include "ui/SafeText.h"

#include "core/Format.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>

namespace tamvo::app {

namespace {
constexpr qreal kDefaultFontSize = 14;
// How far a shape reaches left of its gap, as a share of the font size, to frame the character
// before it.
constexpr qreal kReachLeft = 0.85;
const QChar kSpacer(0x00A0);

// Gives the size in pixels. A font set in points reports no pixel size, so points are converted at
// 96 dpi: 12 pt gives 16. A font with neither size gets the default.
qreal fontSizeOf(const QFont &font)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    if (font.pointSizeF() > 0)
        return font.pointSizeF() * 96.0 / 72.0;
    return kDefaultFontSize;
}
} // namespace

SafeText::SafeText(const QString &text, QWidget *parent) : TextView({}, parent)
{
    setObjectName(QStringLiteral("safeText"));
    setUserText(text);
}

SafeText::SafeText(const QJsonValue &value, QWidget *parent) : TextView({}, parent)
{
    setObjectName(QStringLiteral("safeText"));
    TextView::setText(Format::safeText(value));
}

void SafeText::setUserText(const QString &text)
{
    TextView::setText(Format::safeText(text));
}

// Works on single UTF-16 units, which is enough because all the marks lie below U+10000; half of a
// surrogate pair never matches.
std::optional<EnclosingShape> SafeText::shapeOf(QChar unit)
{
    switch (unit.unicode()) {
    case 0x20DD:
        return EnclosingShape::circle;
    case 0x20DE:
        return EnclosingShape::square;
    case 0x20DF:
        return EnclosingShape::diamond;
    case 0x20E0:
        return EnclosingShape::prohibited;
    case 0x20E2:
        return EnclosingShape::screen;
    case 0x20E4:
        return EnclosingShape::triangle;
    default:
        return std::nullopt;
    }
}

bool SafeText::hasDrawnMark(const QString &text)
{
    for (QChar unit : text) {
        // All six sit in U+20DD..U+20E4: one compare rules out almost every unit.
        if (unit.unicode() >= 0x20DD && unit.unicode() <= 0x20E4 && shapeOf(unit))
            return true;
    }
    return false;
}

// Splits the text into plain runs and marks, in order: "ab", U+20DD, "c" gives three spans, the
// middle one with a shape and no text. Neighbouring marks leave no empty run between them, and an
// empty text gives an empty list.
QList<SafeSpan> SafeText::safeSpans(const QString &text)
{
    QList<SafeSpan> spans;
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto shape = shapeOf(text.at(i));
        if (!shape)
            continue;
        if (i > runStart)
            spans.append({text.mid(runStart, i - runStart), std::nullopt});
        spans.append({QString(), shape});
        runStart = i + 1;
    }
    if (runStart < text.size())
        spans.append({text.mid(runStart), std::nullopt});
    return spans;
}

// The gap kept for a mark: a 20 px font gives 14x24. Zero or a negative size counts as the
// default.
QSizeF SafeText::enclosingSize(qreal fontSize)
{
    const qreal f = fontSize > 0 ? fontSize : kDefaultFontSize;
    return {0.7 * f, 1.2 * f};
}

void SafeText::paintShape(QPainter &p, EnclosingShape shape, const QRectF &box, qreal fontSize,
                          const QColor &color)
{
    const qreal f = fontSize > 0 ? fontSize : kDefaultFontSize;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke grows with the font but stays between 1 and 4: 1.4 at 20 px, and 4 instead of 7
    // at 100 px.
    QPen pen(color.isValid() ? color : QColor(Qt::white), qBound<qreal>(1, 0.07 * f, 4));
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal h = box.height();
    // The gap widened to the left over the framed character. At 20 px, a 14 px gap starting at x =
    // 100 gives an area from 83 to 114, and the shapes are centred on its middle, 98.5.
    const QRectF area(box.left() - kReachLeft * f, box.top(), box.width() + kReachLeft * f, h);
    const QPointF c = area.center();
    const qreal r = h / 2;
    switch (shape) {
    case EnclosingShape::circle:
        p.drawEllipse(c, r, r);
        break;
    case EnclosingShape::square:
        p.drawRect(QRectF(c.x() - h / 2, c.y() - h / 2, h, h));
        break;
    case EnclosingShape::diamond: {
        QPainterPath path;
        path.moveTo(c.x(), area.top());
        path.lineTo(c.x() + r, c.y());
        path.lineTo(c.x(), area.bottom());
        path.lineTo(c.x() - r, c.y());
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case EnclosingShape::prohibited:
        p.drawEllipse(c, r, r);
        // 0.7071 is about the cosine of 45 degrees, so both ends of the stroke lie on the circle.
        p.drawLine(c + QPointF(-0.7071 * r, -0.7071 * r), c + QPointF(0.7071 * r, 0.7071 * r));
        break;
    case EnclosingShape::screen: {
        const QRectF screen(area.left(), c.y() - 0.85 * h / 2, area.width(), 0.85 * h);
        p.drawRoundedRect(screen, 0.15 * h, 0.15 * h);
        break;
    }
    case EnclosingShape::triangle: {
        QPainterPath path;
        path.moveTo(c.x(), area.top());
        path.lineTo(area.right(), area.bottom());
        path.lineTo(area.left(), area.bottom());
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    }
    p.restore();
}

QString SafeText::displayText() const
{
    const QString shown = text();
    if (!hasDrawnMark(shown))
        return shown;
    // Each mark becomes a no-break space widened to the mark's box, so it
    // keeps to the character it frames.
    QString display = shown;
    // Swaps one unit for one unit, so an index into the display text is also an index into text().
    // formatsFor and paintOver depend on that.
    for (qsizetype i = 0; i < display.size(); ++i) {
        if (shapeOf(display.at(i)))
            display[i] = kSpacer;
    }
    return display;
}

QList<QTextLayout::FormatRange> SafeText::formatsFor(const QString &) const
{
    QList<QTextLayout::FormatRange> formats;
    // Reads text() and not the display text, where the marks have already become spacers.
    const QString shown = text();
    if (!hasDrawnMark(shown))
        return formats;
    const qreal f = fontSizeOf(textFont());
    const qreal spacer = QFontMetricsF(textFont()).horizontalAdvance(kSpacer);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (!shapeOf(shown.at(i)))
            continue;
        QTextLayout::FormatRange range;
        range.start = int(i);
        range.length = 1;
        range.format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        // Letter spacing is added to the spacer's own width, so that width is taken off: with a 14
        // px gap and a 5 px spacer, 9 px are added.
        range.format.setFontLetterSpacing(enclosingSize(f).width() - spacer);
        formats.append(range);
    }
    return formats;
}

void SafeText::paintOver(QPainter &p, const Laid &laid, const QPointF &origin)
{
    // Cleared before the early return, so a text without marks leaves no shapes from an earlier
    // paint.
    m_painted.clear();
    const QString shown = text();
    if (!hasDrawnMark(shown))
        return;
    const qreal f = fontSizeOf(textFont());
    const QSizeF size = enclosingSize(f);
    for (int l = 0; l < laid.lines; ++l) {
        if (laid.elided && l == laid.lines - 1)
            break; // the cut last line is drawn as plain text
        const QTextLine line = laid.layout->lineAt(l);
        for (int i = line.textStart(); i < line.textStart() + line.textLength(); ++i) {
            const auto shape = shapeOf(shown.at(i));
            if (!shape)
                continue;
            // cursorToX gives the left edge of the widened spacer, which is where the gap begins.
            const qreal x = origin.x() + line.x() + line.cursorToX(i);
            // Centres the gap in the line: a 24 px shape in a 30 px line starts 3 px down.
            const qreal y = origin.y() + line.y() + (line.height() - size.height()) / 2;
            const QRectF box(QPointF(x, y), size);
            paintShape(p, *shape, box, f, color());
            m_painted.append({*shape, box});
        }
    }
}

SafeTextFormatter::Value SafeTextFormatter::formatEditUpdate(const Value &, const Value &newValue)
{
    const QString rewritten = Format::safeText(newValue.text);
    if (rewritten == newValue.text)
        return newValue;
    // The caret goes to the end unless a selection is known. Otherwise the text up to the
    // selection's end is rewritten by itself and its new length is the caret: if rewriting drops 2
    // units from the 5 before the caret, it lands at 3. Any selection collapses to that point.
    int caret = int(rewritten.size());
    if (newValue.selectionStart >= 0 && newValue.selectionEnd >= 0) {
        const int extent = qMin(newValue.selectionEnd, int(newValue.text.size()));
        caret = int(Format::safeText(newValue.text.left(extent)).size());
    }
    return {rewritten, qBound(0, caret, int(rewritten.size())), qBound(0, caret, int(rewritten.size()))};
}

void SafeTextFormatter::attach(QLineEdit *edit)
{
    // textEdited comes only from the user's edits, not from setText, so the rewrite below does not
    // call this handler again. The caret is read first because setText moves it.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &typed) {
        const int caret = edit->cursorPosition();
        const Value out = formatEditUpdate({}, {typed, caret, caret});
        if (out.text == typed)
            return;
        edit->setText(out.text);
        edit->setCursorPosition(out.selectionEnd);
    });
}

void SafeTextFormatter::attach(QPlainTextEdit *edit)
{
    // contentsChange is emitted for setPlainText too. The flag stays set until the queued rewrite
    // has finished, so the rewrite does not trigger another one.
    auto busy = std::make_shared<bool>(false);
    QObject::connect(edit->document(), &QTextDocument::contentsChange, edit, [edit, busy](int, int, int) {
        if (*busy)
            return;
        const QString typed = edit->toPlainText();
        const int caret = edit->textCursor().position();
        const Value out = formatEditUpdate({}, {typed, caret, caret});
        if (out.text == typed)
            return;
        *busy = true;
        // Rewrite after the document finished its own change.
        QMetaObject::invokeMethod(
            edit,
            [edit, busy, out] {
                edit->setPlainText(out.text);
                QTextCursor cursor = edit->textCursor();
                // Qt ignores a cursor position beyond the end of the document, so the caret is
                // held within the new text.
                cursor.setPosition(qMin(out.selectionEnd, int(out.text.size())));
                edit->setTextCursor(cursor);
                *busy = false;
            },
            Qt::QueuedConnection);
    });
}

// The document becomes the highlighter's parent and deletes it, so SafeTextEdit does not free
// m_controller.
SafeTextController::SafeTextController(QTextDocument *document) : QSyntaxHighlighter(document) {}

// Changes only how the marks are laid out: they turn transparent and gain the gap's width, while
// toPlainText still returns them for the formatter and for painting.
void SafeTextController::highlightBlock(const QString &text)
{
    if (!SafeText::hasDrawnMark(text))
        return;
    const QFont font = document()->defaultFont();
    const qreal f = fontSizeOf(font);
    QTextCharFormat hidden;
    hidden.setForeground(Qt::transparent);
    hidden.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    // The mark stays in the text instead of becoming a spacer, so the full gap width is added,
    // unlike in formatsFor.
    hidden.setFontLetterSpacing(SafeText::enclosingSize(f).width());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (SafeText::shapeOf(text.at(i)))
            setFormat(int(i), 1, hidden);
    }
}

// A line count below 1 is treated as 1, the single-line mode, which neither wraps nor shows scroll
// bars and in which Return submits.
SafeTextEdit::SafeTextEdit(int lines, QWidget *parent)
    : QPlainTextEdit(parent), m_controller(new SafeTextController(document())), m_lines(qMax(1, lines))
{
    setObjectName(QStringLiteral("safeTextEdit"));
    SafeTextFormatter::attach(this);
    if (m_lines == 1) {
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    setTabChangesFocus(true);
}

void SafeTextEdit::keyPressEvent(QKeyEvent *event)
{
    if (m_lines == 1 && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // The key stops here, so it does not start a new paragraph in a single-line field.
        emit submitted();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void SafeTextEdit::paintEvent(QPaintEvent *event)
{
    // The text is painted first, so the shapes land on top of it.
    QPlainTextEdit::paintEvent(event);
    const QString all = toPlainText();
    if (!SafeText::hasDrawnMark(all))
        return;
    // A scroll area paints its content on the viewport, and cursorRect answers in the viewport's
    // coordinates, so the shapes follow scrolling.
    QPainter p(viewport());
    const qreal f = fontSizeOf(document()->defaultFont());
    const QSizeF size = SafeText::enclosingSize(f);
    const QColor color = palette().color(QPalette::Text);
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const auto shape = SafeText::shapeOf(text.at(i));
            if (!shape)
                continue;
            QTextCursor cursor(document());
            // `i` counts within the block, while the cursor needs a position in the whole
            // document.
            cursor.setPosition(block.position() + int(i));
            const QRect at = cursorRect(cursor);
            const QRectF box(at.left(), at.center().y() - size.height() / 2, size.width(), size.height());
            SafeText::paintShape(p, *shape, box, f, color);
        }
    }
}

} // namespace tamvo::app
