/*
 * Draws the app's buttons, the busy spinner and the switch. The pill buttons share one base that
 * measures, centres and elides icon and label, while the gradient and ghost variants add their own
 * background, font and colours. Whether a pill button is enabled follows from its having an
 * action, and for the gradient one also from not being busy. Animation timers run just while their
 * widget is on screen.
 */
#include "ui/UiButtons.h"

#include "core/I18n.h"
#include "ui/OnScreen.h"
#include "ui/Overflow.h"
#include "ui/SoftShadow.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace tamvo::app {

namespace {
constexpr int kVerticalPadding = 15;
constexpr qreal kInactiveOpacity = 0.55;
constexpr int kSpinnerSize = 18;
constexpr qreal kSpinnerStroke = 2.4;
// The gradient button's glow: brand red at 35 %, 8 down, blur 24; its
// faint outer part past this reach is left out.
constexpr qreal kGlowAlpha = 0.35;
constexpr qreal kGlowOffset = 8;
constexpr qreal kGlowBlur = 24;
// Left, top, right, bottom: an even reach of 30 moved down by the offset of 8 gives 22 above and
// 38 below.
const QMargins kGlowReach(30, 22, 30, 38);
} // namespace

PillButton::PillButton(const QString &label, Action action, QWidget *parent)
    : QAbstractButton(parent), m_action(std::move(action))
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The action is looked up at the moment of the click, so setAction() can replace it without
    // reconnecting.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    followTheme(this);
    setEnabled(bool(m_action));
}

void PillButton::setLabel(const QString &label)
{
    setText(label);
    updateGeometry();
    update();
}

void PillButton::setAction(Action action)
{
    // An empty action disables the button; giving one later enables it again.
    m_action = std::move(action);
    refreshEnabled();
}

void PillButton::refreshEnabled()
{
    setEnabled(bool(m_action));
    update();
}

void PillButton::setIconGlyph(char16_t glyph)
{
    m_icon = glyph;
    updateGeometry();
    update();
}

void PillButton::setExpand(bool expand)
{
    setSizePolicy(expand ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
}

qreal PillButton::drawnOpacity() const
{
    return isEnabled() ? 1.0 : kInactiveOpacity;
}

// Rounded up so a fractional label width is not elided at the preferred size. The taller of text
// and icon sets the height: a 21 px font beside a 20 px icon gives 2 * 15 + 21 = 51.
QSize PillButton::sizeHint() const
{
    const QFontMetricsF fm(labelFont());
    qreal w = 2 * sidePadding() + fm.horizontalAdvance(text());
    if (m_icon)
        w += iconSize() + iconGap();
    const qreal h = 2 * kVerticalPadding + qMax<qreal>(fm.height(), m_icon ? iconSize() : 0);
    return {int(std::ceil(w)), int(std::ceil(h))};
}

// Leaves the label out, because paintContent() can elide it down to nothing when space is short.
QSize PillButton::minimumSizeHint() const
{
    return {2 * sidePadding() + (m_icon ? iconSize() : 0), sizeHint().height()};
}

QPainterPath PillButton::pill() const
{
    QPainterPath path;
    // The half-pixel inset centres a 1 px outline on the pixels and keeps it inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    return path;
}

// Centres icon and label as one group. In a 200 px box, an icon part of 28 and a fitting label of
// 72 make 100, so the icon starts at 50 and the label at 78.
void PillButton::paintContent(QPainter &p, const QRectF &box, const QColor &color) const
{
    const QFont font = labelFont();
    const QFontMetricsF fm(font);
    const qreal inner = box.width() - 2 * sidePadding();
    const qreal iconPart = m_icon ? iconSize() + iconGap() : 0;
    const QString label = fm.elidedText(text(), Qt::ElideRight, qMax<qreal>(0, inner - iconPart));
    const qreal contentWidth = iconPart + fm.horizontalAdvance(label);
    qreal x = box.left() + (box.width() - contentWidth) / 2;
    p.setPen(color);
    if (m_icon) {
        p.setFont(AppTheme::icon(iconSize()));
        p.drawText(QRectF(x, box.top(), iconSize(), box.height()), Qt::AlignCenter, QString(QChar(m_icon)));
        x += iconPart;
    }
    p.setFont(font);
    // The extra pixel gives rounding some room, so the last glyph is not cut.
    p.drawText(QRectF(x, box.top(), fm.horizontalAdvance(label) + 1, box.height()),
               Qt::AlignLeft | Qt::AlignVCenter, label);
}

GradientButton::GradientButton(const QString &label, Action action, QWidget *parent)
    : PillButton(label, std::move(action), parent), m_gradient(TamvoPalette::brandGradient())
{
    setObjectName(QStringLiteral("gradientButton"));
    setExpand(true);
    // A glow lies past the pill's box, where a tight parent would cut it.
    m_glow = new OverflowLayer(this, {kGlowReach, [this](QPainter &p, const QRectF &box) { paintGlow(p, box); }});
    m_spin = new QTimer(this);
    m_spin->setInterval(16);
    connect(m_spin, &QTimer::timeout, this, [this] {
        // 12 degrees each 16 ms makes a full turn in 30 ticks, about half a second.
        m_angle = (m_angle + 12) % 360;
        update();
    });
    // The busy arc turns only while the button can be seen.
    m_seen = new OnScreen(this);
    connect(m_seen, &OnScreen::changed, this, &GradientButton::followSpin);
    refreshEnabled();
}

// The layer's paint callback captures this button, so the layer must not outlive it.
GradientButton::~GradientButton() { delete m_glow; }

OverflowLayer *GradientButton::glow() const { return m_glow; }

void GradientButton::paintGlow(QPainter &p, const QRectF &box)
{
    const qreal dpr = p.device()->devicePixelRatioF();
    // Blurring is costly, so the image is kept until the size or pixel ratio changes. Busy and
    // inactive states alter just the opacity, applied when drawing.
    if (m_glowImage.isNull() || m_glowSize != size() || m_glowImage.devicePixelRatio() != dpr) {
        QColor glow = TamvoPalette::brandRed();
        glow.setAlphaF(kGlowAlpha);
        m_glowSize = size();
        m_glowImage = SoftShadow::of(pill(), kGlowBlur, glow, dpr, &m_glowOrigin);
        // The layer lies over the pill: the pill's own place is left clear.
        QPainter clear(&m_glowImage);
        clear.setRenderHint(QPainter::Antialiasing);
        clear.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        // The image is later drawn at its origin plus 8 down, so the hole is shifted back by both.
        // With an origin of (-24, -24) the hole sits at (24, 16) in the image and lands exactly on
        // the pill.
        clear.fillPath(pill().translated(-m_glowOrigin - QPointF(0, kGlowOffset)), Qt::black);
    }
    p.setOpacity(drawnOpacity());
    p.drawImage(box.topLeft() + m_glowOrigin + QPointF(0, kGlowOffset), m_glowImage);
}

// Must run after a change of either the busy state or the visibility, as the timer needs both.
void GradientButton::followSpin()
{
    if (m_busy && m_seen->visible())
        m_spin->start();
    else
        m_spin->stop();
}

QFont GradientButton::labelFont() const
{
    return AppTheme::body(Tokens::textButton, QFont::ExtraBold);
}

void GradientButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    followSpin();
    refreshEnabled();
}

void GradientButton::refreshEnabled()
{
    // Being busy disables the button, so a second click cannot start the action again.
    setEnabled(hasAction() && !m_busy);
    update();
    // The glow is painted by its own layer, which needs its own repaint to pick up the new
    // opacity.
    if (m_glow)
        m_glow->update();
}

void GradientButton::setGradient(const TamvoGradient &gradient)
{
    m_gradient = gradient;
    update();
}

qreal GradientButton::drawnOpacity() const
{
    // Unlike the base, this ignores isEnabled(): a button disabled through its parent keeps full
    // opacity.
    return hasAction() && !m_busy ? 1.0 : kInactiveOpacity;
}

void GradientButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(drawnOpacity());
    const QPainterPath shape = pill();
    p.fillPath(shape, m_gradient.over(rect()));
    if (isDown()) {
        QColor press = Qt::white;
        press.setAlphaF(0.12);
        p.fillPath(shape, press);
    }
    if (m_busy) {
        const QRectF spinner(width() / 2.0 - kSpinnerSize / 2.0, height() / 2.0 - kSpinnerSize / 2.0,
                             kSpinnerSize, kSpinnerSize);
        QPen pen(Qt::white, kSpinnerStroke, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the negative start turns
        // the three-quarter arc clockwise. The inset of 1.2 is half the stroke and keeps it within
        // the 18 px box.
        p.drawArc(spinner.adjusted(1.2, 1.2, -1.2, -1.2), -m_angle * 16, 270 * 16);
        // The arc takes the label's place, while sizeHint() still measures the label, so going
        // busy does not shift the layout.
        return;
    }
    paintContent(p, rect(), TamvoPalette::white());
}

GhostButton::GhostButton(const QString &label, Action action, QWidget *parent)
    : PillButton(label, std::move(action), parent)
{
    setObjectName(QStringLiteral("ghostButton"));
    setExpand(true);
}

void GhostButton::setColorRole(ColorRole role, const QColor &custom)
{
    m_role = role;
    m_custom = custom;
    update();
}

QFont GhostButton::labelFont() const
{
    return AppTheme::body(Tokens::textGhost, QFont::Bold);
}

void GhostButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(drawnOpacity());
    const TamvoPalette &pal = TamvoPalette::of(this);
    const QPainterPath shape = pill();
    // The order matters: the pressed fill covers the normal one, and the outline comes last so
    // neither hides it.
    p.fillPath(shape, pal.surface);
    if (isDown())
        p.fillPath(shape, pal.surface2);
    p.setPen(QPen(pal.border2, 1));
    p.drawPath(shape);
    paintContent(p, rect(), colorOf(this, m_role, m_custom));
}

Chip::Chip(const QString &label, QWidget *parent) : QPushButton(label, parent)
{
    setObjectName(QStringLiteral("chip"));
    // The look comes from the app's style sheet.
    setProperty("tamvoChip", true);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFont(AppTheme::body(Tokens::textChip, QFont::DemiBold));
}

BackButton::BackButton(QWidget *parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("backButton"));
    setToolTip(t(QStringLiteral("Voltar")));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(40, 40);
    setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    auto *arrow = new IconView(Icons::arrowBack, 22, ColorRole::text, this);
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Centres the icon: (40 - 22) / 2 = 9.
    arrow->move(9, 9);
}

Spinner::Spinner(int size, QWidget *parent) : QWidget(parent), m_size(size), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("spinner"));
    setFixedSize(size, size);
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 8) % 360;
        update();
    });
    auto *seen = new OnScreen(this);
    // The timer is not started in the constructor; the first report of being visible does that.
    connect(seen, &OnScreen::changed, m_timer, [this](bool visible) {
        if (visible)
            m_timer->start();
        else
            m_timer->stop();
    });
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A ninth of the size, but at least 2: size 36 gets a stroke of 4, and sizes up to 18 get 2.
    QPen pen(TamvoPalette::of(this).orange, std::max(2.0, m_size / 9.0));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const qreal inset = pen.widthF();
    p.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -m_angle * 16, 270 * 16);
}

namespace {
constexpr int kSwitchWidth = 46;
constexpr int kSwitchHeight = 28;
constexpr int kSwitchKnobInset = 3;
} // namespace

// Checking and toggling stay with QCheckBox; just the size and the drawing are replaced.
SwitchButton::SwitchButton(QWidget *parent) : QCheckBox(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SwitchButton::sizeHint() const
{
    return {kSwitchWidth, kSwitchHeight};
}

void SwitchButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const TamvoPalette &pal = TamvoPalette::of(this);
    // The track keeps its fixed size and is centred when a layout gives the widget more room.
    const QRectF track = QRectF(0, 0, kSwitchWidth, kSwitchHeight).translated(
        (width() - kSwitchWidth) / 2.0, (height() - kSwitchHeight) / 2.0);
    const bool on = isChecked();
    QColor fill = on ? pal.orange : pal.border2;
    if (!isEnabled())
        fill.setAlphaF(0.4);
    p.setPen(on ? Qt::NoPen : QPen(pal.dim, 1));
    p.setBrush(fill);
    p.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), kSwitchHeight / 2.0, kSwitchHeight / 2.0);
    const qreal knob = kSwitchHeight - 2 * kSwitchKnobInset;
    // The knob is 28 - 2 * 3 = 22 wide. On a track starting at 0 it sits at x = 3 when off and at
    // 46 - 3 - 22 = 21 when on.
    const qreal x = on ? track.right() - kSwitchKnobInset - knob : track.left() + kSwitchKnobInset;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? TamvoPalette::white() : pal.muted);
    p.drawEllipse(QRectF(x, track.top() + kSwitchKnobInset, knob, knob));
}

} // namespace tamvo::app
