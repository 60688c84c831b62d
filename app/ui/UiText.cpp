/*
 * Lays text out with QTextLayout and paints it line by line inside a widget. Setters that can
 * change the size end in textChanged(), while colour and alignment only ask for a repaint.
 * Painting, visibleLines() and isElided() share the layout held by keptLayout(), which is rebuilt
 * when one of its inputs differs; sizeHint() and heightForWidth() build throwaway layouts, so
 * trial widths never displace the kept one. GradientText reuses the kept layout as a mask for its
 * gradient.
 */
#include "ui/UiText.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

namespace tamvo::app {

TextView::TextView(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
{
    m_font = AppTheme::body(Tokens::textMd);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAttribute(Qt::WA_TranslucentBackground);
    followTheme(this);
}

void TextView::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    textChanged();
}

void TextView::textChanged()
{
    updateGeometry();
    update();
}

void TextView::setTextFont(const QFont &font)
{
    m_font = font;
    textChanged();
}

void TextView::setRole(ColorRole role, const QColor &custom)
{
    m_role = role;
    m_custom = custom;
    // Colour is no input of the layout, so a repaint is enough and the kept layout stays valid.
    update();
}

void TextView::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    // The text's size doesn't depend on alignment, so the geometry stays; a new horizontal part
    // still makes keptLayout() rebuild at the next paint.
    update();
}

void TextView::setMaxLines(int lines)
{
    m_maxLines = qMax(0, lines);
    textChanged();
}

void TextView::setWrap(bool wrap)
{
    m_wrap = wrap;
    textChanged();
}

void TextView::setLineHeight(qreal factor)
{
    // Factors below 1 are raised to 1, the value lineStep() reads as the font's own height.
    m_lineHeight = qMax<qreal>(1.0, factor);
    textChanged();
}

TextView::Laid TextView::layoutFor(qreal width) const
{
    Laid laid;
    const QString shown = displayText();
    laid.layout = std::make_unique<QTextLayout>(shown, m_font);
    QTextOption option(Qt::Alignment(m_alignment & Qt::AlignHorizontal_Mask));
    const bool oneLine = !m_wrap || m_maxLines == 1;
    option.setWrapMode(oneLine ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    laid.layout->setTextOption(option);
    laid.layout->setFormats(formatsFor(shown));
    laid.layout->setCacheEnabled(true);
    const qreal step = lineStep();
    laid.layout->beginLayout();
    qreal y = 0;
    while (true) {
        if (m_maxLines > 0 && laid.lines >= m_maxLines)
            break;
        QTextLine line = laid.layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(qMax<qreal>(1, width));
        line.setPosition(QPointF(0, y + (step - line.height()) / 2));
        y += step;
        ++laid.lines;
    }
    laid.layout->endLayout();
    if (laid.lines > 0) {
        const QTextLine last = laid.layout->lineAt(laid.lines - 1);
        // Two signs of a cut: characters remain after the last line allowed (it ends at 31 of 40),
        // or an unwrapped line is wider than the widget. The half pixel keeps rounding from
        // counting as a cut.
        laid.elided = last.textStart() + last.textLength() < shown.size()
                      || (oneLine && last.naturalTextWidth() > width + 0.5);
    }
    laid.height = laid.lines > 0 ? y : 0;
    return laid;
}

const TextView::Laid &TextView::keptLayout(qreal width) const
{
    const QString shown = displayText();
    LaidFrom from{width, shown, formatsFor(shown), m_font, m_alignment & Qt::AlignHorizontal_Mask, m_maxLines, m_wrap,
                  m_lineHeight};
    Kept &k = m_kept;
    // The null check forces the first build, before there is a layout to return. The reference
    // handed out is to m_kept, so a later call with other inputs changes what it refers to.
    if (k.laid.layout && k.from == from)
        return k.laid;
    k.from = std::move(from);
    k.laid = layoutFor(width);
    // Cleared on each rebuild, since it is filled again only when the new layout is elided.
    k.cut.clear();
    if (k.laid.elided) {
        // The rest of the text on one line, cut with an ellipsis.
        QString rest = shown.mid(k.laid.layout->lineAt(k.laid.lines - 1).textStart());
        rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
        k.cut = QFontMetricsF(m_font).elidedText(rest, Qt::ElideRight, width);
    }
    return k.laid;
}

qreal TextView::lineStep() const
{
    // A line height is given as designs give it, a multiple of the font's
    // size; without one a line is the font's own height.
    if (m_lineHeight == 1.0)
        return QFontMetricsF(m_font).height();
    // pixelSize() is -1 for a font sized in points, so QFontInfo supplies the resolved size. A 14
    // pixel font with factor 1.5 steps by 21.
    const qreal size = m_font.pixelSize() > 0 ? m_font.pixelSize() : QFontInfo(m_font).pixelSize();
    return size * m_lineHeight;
}

int TextView::visibleLines() const
{
    return keptLayout(width()).lines;
}

bool TextView::isElided() const
{
    return keptLayout(width()).elided;
}

QSize TextView::sizeHint() const
{
    // The widest paragraph, laid out with the formats (some characters are
    // widened) and no wrapping.
    const QString shown = displayText();
    QTextLayout layout(shown, m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    layout.setTextOption(option);
    layout.setFormats(formatsFor(shown));
    layout.beginLayout();
    qreal natural = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(1e6);
        natural = qMax(natural, line.naturalTextWidth());
    }
    layout.endLayout();
    const QFontMetricsF fm(m_font);
    // The extra pixel keeps the widest line from wrapping through rounding, so the height counts
    // the lines of the unwrapped text, still under the line limit.
    const Laid laid = layoutFor(qMax<qreal>(1, natural + 1));
    // A natural width of 80.3 gives 82. The height never falls below one line of the font.
    return {int(std::ceil(natural)) + 1, int(std::ceil(qMax(laid.height, fm.height())))};
}

QSize TextView::minimumSizeHint() const
{
    const QFontMetricsF fm(m_font);
    // Room for the ellipsis alone, the least an elided line can shrink to.
    return {int(fm.horizontalAdvance(QStringLiteral("…"))) + 1, int(std::ceil(fm.height()))};
}

int TextView::heightForWidth(int width) const
{
    const QFontMetricsF fm(m_font);
    return int(std::ceil(qMax(layoutFor(width).height, fm.height())));
}

void TextView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(color());
    p.setFont(m_font);
    const Laid &laid = keptLayout(width());
    qreal top = 0;
    // The layout knows only horizontal alignment, so the vertical part is applied here: 40 of text
    // in a height of 100 starts at 30. Text taller than the widget gets a negative top and loses
    // its start.
    if (m_alignment & Qt::AlignVCenter)
        top = (height() - laid.height) / 2;
    else if (m_alignment & Qt::AlignBottom)
        top = height() - laid.height;
    const QPointF origin(0, top);
    for (int i = 0; i < laid.lines; ++i) {
        const QTextLine line = laid.layout->lineAt(i);
        const bool last = i == laid.lines - 1;
        // QTextLayout would draw this line uncut, so the prepared string is drawn in its place, in
        // the plain font and colour without the formats. It belongs to the layout that
        // keptLayout() has just returned.
        if (last && laid.elided) {
            QRectF box(0, top + line.y(), width(), line.height());
            p.drawText(box, int(m_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, m_kept.cut);
        } else {
            line.draw(&p, origin);
        }
    }
    // Comes last, so what a subclass draws lands on top of the text.
    paintOver(p, laid, origin);
}

GradientText::GradientText(const QString &text, const QFont &font, QWidget *parent) : TextView(text, parent)
{
    setTextFont(font);
}

QLinearGradient GradientText::gradient() const
{
    // Spread over the text's own box, not the widget's.
    const Laid &laid = keptLayout(width());
    // Starts inverted so the first line sets both edges. With no lines, or lines without width, it
    // stays that way and the full width is used below.
    qreal left = width(), right = 0;
    for (int i = 0; i < laid.lines; ++i) {
        const QTextLine line = laid.layout->lineAt(i);
        left = qMin(left, line.x() + line.cursorToX(line.textStart()));
        right = qMax(right, line.x() + line.cursorToX(line.textStart()) + line.naturalTextWidth());
    }
    if (right <= left) {
        left = 0;
        right = width();
    }
    return TamvoPalette::of(this).gradText.over(QRectF(left, 0, right - left, height()));
}

void GradientText::paintEvent(QPaintEvent *)
{
    // Draw the text as a mask, then fill it with the gradient (source-in).
    QImage mask(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    // The image is sized in device pixels but painted in widget coordinates: at ratio 2 a 200 by
    // 50 widget gets 400 by 100 pixels.
    mask.setDevicePixelRatio(devicePixelRatioF());
    mask.fill(Qt::transparent);
    {
        // The block ends this painter before the mask is drawn onto the widget.
        QPainter m(&mask);
        m.setRenderHint(QPainter::TextAntialiasing);
        // Any opaque colour would do, as only the mask's alpha survives the fill.
        m.setPen(Qt::black);
        m.setFont(textFont());
        const Laid &laid = keptLayout(width());
        for (int i = 0; i < laid.lines; ++i)
            laid.layout->lineAt(i).draw(&m, QPointF(0, 0));
        m.setCompositionMode(QPainter::CompositionMode_SourceIn);
        m.fillRect(QRectF(0, 0, width(), height()), gradient());
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), mask);
}

} // namespace tamvo::app
