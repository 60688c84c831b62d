#include "ui/UiText.h"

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
    m_shown.layout.reset();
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
    update();
}

void TextView::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    m_shown.layout.reset();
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
    const QFontMetricsF fm(m_font);
    const qreal step = fm.height() * m_lineHeight;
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
        y += qMax(step, line.height());
        ++laid.lines;
    }
    laid.layout->endLayout();
    if (laid.lines > 0) {
        const QTextLine last = laid.layout->lineAt(laid.lines - 1);
        laid.elided = last.textStart() + last.textLength() < shown.size()
                      || (oneLine && last.naturalTextWidth() > width + 0.5);
    }
    laid.height = laid.lines > 0 ? y : 0;
    return laid;
}

const TextView::Laid &TextView::shownLayout() const
{
    const QString shown = displayText();
    if (!m_shown.layout || m_shownWidth != width() || m_shownText != shown) {
        m_shown = layoutFor(width());
        m_shownWidth = width();
        m_shownText = shown;
    }
    return m_shown;
}

int TextView::visibleLines() const
{
    return shownLayout().lines;
}

bool TextView::isElided() const
{
    return shownLayout().elided;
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
    const Laid laid = layoutFor(qMax<qreal>(1, natural + 1));
    return {int(std::ceil(natural)) + 1, int(std::ceil(qMax(laid.height, fm.height())))};
}

QSize TextView::minimumSizeHint() const
{
    const QFontMetricsF fm(m_font);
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
    const Laid &laid = shownLayout();
    qreal top = 0;
    if (m_alignment & Qt::AlignVCenter)
        top = (height() - laid.height) / 2;
    else if (m_alignment & Qt::AlignBottom)
        top = height() - laid.height;
    const QPointF origin(0, top);
    const QString shown = displayText();
    for (int i = 0; i < laid.lines; ++i) {
        const QTextLine line = laid.layout->lineAt(i);
        const bool last = i == laid.lines - 1;
        if (last && laid.elided) {
            // The rest of the text on one line, cut with an ellipsis.
            QString rest = shown.mid(line.textStart());
            rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
            const QFontMetricsF fm(m_font);
            const QString cut = fm.elidedText(rest, Qt::ElideRight, width());
            QRectF box(0, top + line.y(), width(), line.height());
            p.drawText(box, int(m_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, cut);
        } else {
            line.draw(&p, origin);
        }
    }
    paintOver(p, laid, origin);
}

GradientText::GradientText(const QString &text, const QFont &font, QWidget *parent) : TextView(text, parent)
{
    setTextFont(font);
}

QLinearGradient GradientText::gradient() const
{
    // Spread over the text's own box, not the widget's.
    const Laid &laid = shownLayout();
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
    mask.setDevicePixelRatio(devicePixelRatioF());
    mask.fill(Qt::transparent);
    {
        QPainter m(&mask);
        m.setRenderHint(QPainter::TextAntialiasing);
        m.setPen(Qt::black);
        m.setFont(textFont());
        const Laid &laid = shownLayout();
        for (int i = 0; i < laid.lines; ++i)
            laid.layout->lineAt(i).draw(&m, QPointF(0, 0));
        m.setCompositionMode(QPainter::CompositionMode_SourceIn);
        m.fillRect(QRectF(0, 0, width(), height()), gradient());
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), mask);
}

} // namespace tamvo::app
