/*
 * Small stand-alone widgets: a copyable user name, a logo drawn from paths, a plain wrapper and a
 * dark-look container. The logo is rendered to an image at the screen's pixel ratio on every
 * paint, and on a light theme its word mark is recoloured in a second pass. The dark look rests on
 * dynamic properties: mark() sets one on a widget, and contains() walks up the parents until a
 * property decides.
 */
#include "ui/UiMisc.h"

#include "core/I18n.h"
#include "ui/Message.h"
#include "ui/UiText.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tamvo::app {

CopyUsername::CopyUsername(const QString &username, QWidget *parent) : QWidget(parent), m_username(username)
{
    setObjectName(QStringLiteral("copyUsername"));
    setToolTip(t(QStringLiteral("Copiar")));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 4);
    m_text = new TextView(shownText(), this);
    m_text->setObjectName(QStringLiteral("copyUsernameText"));
    m_text->setRole(ColorRole::muted);
    m_text->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_text->setMaxLines(1);
    column->addWidget(m_text);
    // An empty name still shows a lone "@", but gets no hand cursor, hover fill or copying.
    if (isCopyable())
        setCursor(Qt::PointingHandCursor);
    followTheme(this);
}

QString CopyUsername::shownText() const
{
    return QStringLiteral("@") + m_username;
}

void CopyUsername::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that was pressed, even when the pointer has left it, so
    // letting go outside cancels the copy.
    if (!isCopyable() || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // The "@" is part of what lands on the clipboard.
    const QString copied = shownText();
    QGuiApplication::clipboard()->setText(copied);
    // The desktop has no selection-click feedback to play.
    Message::show(this, t(QStringLiteral("{0} copiado"), {copied}));
}

void CopyUsername::paintEvent(QPaintEvent *)
{
    if (!m_hover || !isCopyable())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(TamvoPalette::of(this).surface2);
    p.drawRoundedRect(rect(), Tokens::radiusXs, Tokens::radiusXs);
}

void CopyUsername::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void CopyUsername::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

namespace {
// The symbol: a rounded square on the brand gradient holding a white play
// mark with a live dot.
void paintSymbol(QPainter &p, const QRectF &box)
{
    // Every measure is a fraction of the width, so the box must be square. At 100 wide the mark's
    // corners are (36, 27), (74, 50) and (36, 73), and the dot is centred on (78, 24) with a
    // radius of 7.
    const qreal s = box.width();
    QPainterPath tile;
    tile.addRoundedRect(box, s * 0.28, s * 0.28);
    p.fillPath(tile, TamvoPalette::brandGradient().over(box));
    QPainterPath play;
    const QPointF o = box.topLeft();
    play.moveTo(o + QPointF(s * 0.36, s * 0.27));
    play.lineTo(o + QPointF(s * 0.74, s * 0.50));
    play.lineTo(o + QPointF(s * 0.36, s * 0.73));
    play.closeSubpath();
    // The outline adds half its width around the triangle, and its round joins soften the corners.
    QPen round(Qt::white, s * 0.06, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(round);
    p.setBrush(Qt::white);
    p.drawPath(play);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(o.x() + s * 0.78, o.y() + s * 0.24), s * 0.07, s * 0.07);
}
} // namespace

TamvoLogo::TamvoLogo(int height, bool horizontal, QWidget *parent)
    : QWidget(parent), m_height(height), m_horizontal(horizontal)
{
    setObjectName(QStringLiteral("tamvoLogo"));
    setAccessibleName(QStringLiteral("Tamvo"));
    // The height and shape are already set by the initialisers, which sizeHint() needs.
    setFixedSize(sizeHint());
    followTheme(this);
}

QSize TamvoLogo::sizeHint() const
{
    // The symbol takes 0.37 of the width, so a height of 37 gives a width of 100.
    const int w = m_horizontal ? qRound(m_height / symbolPart) : m_height;
    return {w, m_height};
}

QImage TamvoLogo::art(int height, bool horizontal, qreal ratio)
{
    const int w = horizontal ? qRound(height / symbolPart) : height;
    // Sized in device pixels; with the ratio set on the image, the drawing below can stay in
    // logical units.
    QImage image(QSize(w, height) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal symbol = height * 0.92;
    paintSymbol(p, QRectF(0, (height - symbol) / 2, symbol, symbol));
    if (horizontal) {
        // The word mark fills the band right of the symbol.
        const QRectF band(w * symbolPart, 0, w * (1 - symbolPart), height);
        QFont font = TamvoTheme::display(height * 0.5, QFont::Bold);
        const QFontMetricsF fm(font);
        const qreal natural = fm.horizontalAdvance(QStringLiteral("tamvo"));
        // Only shrinks. At height 100 the band is about 170 wide and the limit 163; a word 200
        // wide in a 50 pixel font drops to 40 pixels. The floor of 1 is there because Qt rejects a
        // pixel size of 0.
        if (natural > band.width() * 0.96)
            font.setPixelSize(qMax(1, int(font.pixelSize() * band.width() * 0.96 / natural)));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(band.adjusted(band.width() * 0.02, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("tamvo"));
    }
    return image;
}

void TamvoLogo::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    // Drawn afresh at the current ratio, so it stays sharp after a move to another screen.
    const QImage image = art(m_height, m_horizontal, ratio);
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_horizontal || TamvoPalette::of(this).isDark()) {
        p.drawImage(QPointF(0, 0), image);
        return;
    }
    // Light theme: the symbol in its own colours, the word mark multiplied by
    // the tint.
    const qreal split = width() * symbolPart;
    p.save();
    p.setClipRect(QRectF(0, 0, split, height()));
    p.drawImage(QPointF(0, 0), image);
    p.restore();
    QImage tinted = image;
    {
        // The inner block ends this painter before the image is drawn. Its name hides the
        // translation function t() here.
        QPainter t(&tinted);
        // Multiplying white by the tint gives the tint, but it also fills the transparent pixels.
        // The second pass keeps the result only where the untouched image has alpha, which
        // restores the letter shapes and their soft edges.
        t.setCompositionMode(QPainter::CompositionMode_Multiply);
        t.fillRect(QRectF(0, 0, width(), height()), QColor::fromRgba(wordTint));
        t.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        t.drawImage(QPointF(0, 0), image);
    }
    p.setClipRect(QRectF(split, 0, width() - split, height()));
    p.drawImage(QPointF(0, 0), tinted);
}

AndroidSafe::AndroidSafe(QWidget *child, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("androidSafe"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (child)
        column->addWidget(child);
}

DarkWorld::DarkWorld(QWidget *child, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("darkWorld"));
    mark(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (child)
        column->addWidget(child);
}

void DarkWorld::mark(QWidget *root)
{
    // This property is what contains() looks for; the palette and style sheet below reach the
    // child widgets through Qt.
    root->setProperty("tamvoDarkWorld", true);
    const TamvoPalette &dark = TamvoPalette::dark();
    root->setPalette(TamvoTheme::widgetPalette(dark));
    root->setStyleSheet(TamvoTheme::styleSheet(dark));
}

bool DarkWorld::contains(const QWidget *place)
{
    for (const QWidget *w = place; w; w = w->parentWidget()) {
        // The nearest marked ancestor decides, and on a widget with both marks this one wins. An
        // app-look area inside a dark one therefore counts as not dark. A null place gives false.
        if (w->property("tamvoAppLook").toBool())
            return false;
        if (w->property("tamvoDarkWorld").toBool())
            return true;
    }
    return false;
}

void DarkWorld::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Takes the dark palette directly, whatever the theme around it.
    p.fillRect(rect(), TamvoPalette::dark().bg);
}

} // namespace tamvo::app
