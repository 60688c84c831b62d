/*
 * Paints and drives the small controls of the effects panel: tiles, a slider, text buttons and the
 * brow curve. Whether a control is chosen, dotted or bookmarked is not stored in it but asked of
 * its callbacks while painting, so after the look changes the owner has to call update(). Input
 * leaves as signals: a tile tells a tap from a long press, and the slider emits `moved` for drags
 * but stays silent on setValue(), so syncing it cannot loop back. The tab underline moves only
 * when the owner calls checkUnderline().
 */
#include "look/EffectsPanelParts.h"

#include "ui/Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace tamvo::app {

namespace {
const QColor kGrey = QColor(255, 255, 255, 150);
// Shared by sizeHint() and paintEvent(), so the label is drawn in exactly the strip that was
// reserved for it.
constexpr int kLabelHeight = 16;
} // namespace

FxTile::FxTile(const QString &label, Face face, QWidget *parent)
    : QAbstractButton(parent), m_label(label), m_face(std::move(face)), m_hold(new QTimer(this))
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    m_hold->setSingleShot(true);
    m_hold->setInterval(500);
    connect(m_hold, &QTimer::timeout, this, [this] {
        // Set before the signal goes out, so the release that ends this press is swallowed instead
        // of becoming a click.
        m_held = true;
        emit longPressed();
    });
}

QSize FxTile::sizeHint() const
{
    // With side 52 and a label this is 64 × 76: 4 above the face, 52 for it, 4 of gap and 16 of
    // label.
    return {side + 12, side + 8 + (m_label.isEmpty() ? 0 : kLabelHeight)};
}

void FxTile::mousePressEvent(QMouseEvent *event)
{
    m_held = false;
    m_hold->start();
    QAbstractButton::mousePressEvent(event);
}

void FxTile::mouseReleaseEvent(QMouseEvent *event)
{
    // A release within 500 ms stops the timer before it fires, and the press counts as a tap.
    // After that, skipping the base class is what keeps clicked() from being emitted, so the
    // pressed state has to be undone by hand.
    m_hold->stop();
    if (m_held) {
        // A long press is its own action, not a tap.
        setDown(false);
        m_held = false;
        event->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void FxTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF face((width() - side) / 2.0, 4, side, side);
    // The saved state bounds the opacity and the clip to the face; ring, dot, bookmark and label
    // are drawn at full strength and unclipped.
    p.save();
    if (dimmed)
        p.setOpacity(0.5);
    QPainterPath clip;
    if (square)
        clip.addRoundedRect(face, 14, 14);
    else
        clip.addEllipse(face);
    p.fillPath(clip, QColor(255, 255, 255, 24));
    p.setClipPath(clip);
    if (m_face)
        m_face(p, face);
    p.restore();
    const bool isOn = isChosen();
    if (isOn) {
        // Half of the 3 px pen lies outside the path, so the 1.5 inset puts the ring's outer edge
        // on the edge of the face.
        p.setPen(QPen(Qt::white, 3));
        p.setBrush(Qt::NoBrush);
        if (square)
            p.drawRoundedRect(face.adjusted(1.5, 1.5, -1.5, -1.5), 13, 13);
        else
            p.drawEllipse(face.adjusted(1.5, 1.5, -1.5, -1.5));
    } else if (isDotted()) {
        p.setPen(Qt::NoPen);
        p.setBrush(TamvoPalette::pink());
        p.drawEllipse(QPointF(face.right() - 5, face.top() + 5), 4.5, 4.5);
    }
    if (bookmarked && bookmarked()) {
        const QRectF b(face.right() - 16, face.top() + 2, 12, 15);
        QPainterPath mark;
        mark.moveTo(b.topLeft());
        mark.lineTo(b.topRight());
        mark.lineTo(b.bottomRight());
        mark.lineTo(b.center().x(), b.bottom() - 4);
        mark.lineTo(b.bottomLeft());
        mark.closeSubpath();
        p.fillPath(mark, Qt::white);
    }
    if (!m_label.isEmpty()) {
        QFont f = AppTheme::body(11, isOn ? QFont::Bold : QFont::Medium);
        p.setFont(f);
        p.setPen(isOn ? Qt::white : kGrey);
        const QRectF labelBox(0, face.bottom() + 4, width(), kLabelHeight);
        p.drawText(labelBox, Qt::AlignHCenter | Qt::AlignTop,
                   QFontMetrics(f).elidedText(m_label, Qt::ElideRight, width()));
    }
}

FxSlider::FxSlider(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fxSlider"));
    setFixedHeight(40);
    setMinimumWidth(180);
    setCursor(Qt::PointingHandCursor);
}

void FxSlider::setSigned(bool on)
{
    m_signed = on;
    update();
}

void FxSlider::setValue(double value)
{
    // Kept as given, without clamping or a signal; painting clamps the thumb's position on its
    // own.
    m_value = value;
    update();
}

QString FxSlider::text() const
{
    // lround rounds halves away from zero: 0.125 shows as 13.
    const long pct = std::lround(m_value * 100);
    return QString::number(pct == 0 ? 0 : pct);
}

QRectF FxSlider::track() const
{
    // Leaves 56 px at the right for the percentage. At width 280 the track runs from 16 to 224 and
    // the number's box starts at 228.
    return QRectF(16, height() / 2.0 - 2, width() - 16 - 56, 4);
}

void FxSlider::dragTo(double value)
{
    // Clamps first, then snaps to 0 near the middle, so a hand can hit exactly 0. On a 208 px
    // signed track the snap zone is about 8 px wide.
    double v = std::clamp(value, m_signed ? -1.0 : 0.0, 1.0);
    if (m_signed && std::abs(v) < 0.04)
        v = 0;
    m_value = v;
    update();
    emit moved(v);
}

void FxSlider::fromX(double x)
{
    const QRectF t = track();
    // The lower bound of 1 keeps a very narrow widget from dividing by zero. At width 280, x = 120
    // gives 104 / 208 = 0.5, which a signed slider turns into 0.
    const double f = std::clamp((x - t.left()) / std::max(t.width(), 1.0), 0.0, 1.0);
    dragTo(m_signed ? f * 2 - 1 : f);
}

void FxSlider::mousePressEvent(QMouseEvent *event)
{
    fromX(event->position().x());
}

void FxSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        fromX(event->position().x());
}

void FxSlider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(LiveColors::fxControl);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
    const QRectF t = track();
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawRoundedRect(t, 2, 2);
    const double lo = m_signed ? -1.0 : 0.0;
    const double shown = std::clamp(m_value, lo, 1.0);
    // Maps the range onto the track: a signed −0.5 gives 0.5 / 2, a quarter of the way. The fill
    // starts at the centre when signed, so min and max below keep its rectangle valid for negative
    // values.
    const double thumbX = t.left() + (shown - lo) / (1.0 - lo) * t.width();
    const double fromX = m_signed ? t.center().x() : t.left();
    p.setBrush(AppTheme::brand());
    p.drawRoundedRect(QRectF(QPointF(std::min(fromX, thumbX), t.top()), QPointF(std::max(fromX, thumbX), t.bottom())), 2, 2);
    if (m_signed) {
        p.setBrush(QColor(255, 255, 255, 140));
        p.drawRect(QRectF(t.center().x() - 1, t.top() - 4, 2, t.height() + 8));
    }
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(thumbX, t.center().y()), 8, 8);
    p.setPen(Qt::white);
    p.setFont(AppTheme::body(12, QFont::Bold));
    p.drawText(QRectF(width() - 52, 0, 42, height()), Qt::AlignRight | Qt::AlignVCenter, text());
}

FxTextButton::FxTextButton(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
}

QSize FxTextButton::sizeHint() const
{
    // Measured in bold even while off, so the row does not shift when the button turns on.
    const QFontMetrics fm(AppTheme::body(13, QFont::Bold));
    return {fm.horizontalAdvance(text()) + (chip ? 26 : 16), chip ? 30 : 34};
}

void FxTextButton::checkUnderline()
{
    const bool isOn = on && on();
    // Acts on a change of state, so repeated calls do not restart the animation. A button that is
    // on from the start still grows, because m_wasOn begins as false.
    if (!underline || isOn == m_wasOn)
        return;
    m_wasOn = isOn;
    if (!m_grow) {
        m_grow = new QVariantAnimation(this);
        m_grow->setDuration(180);
        connect(m_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_underline = v.toReal();
            update();
        });
    }
    m_grow->stop();
    // Turning off starts from the width reached so far: interrupted at 0.6, the underline shrinks
    // from 0.6 without a jump.
    m_grow->setStartValue(isOn ? 0.0 : m_underline);
    m_grow->setEndValue(isOn ? 1.0 : 0.0);
    m_grow->start();
}

void FxTextButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool isOn = on && on();
    const QRectF r(rect());
    if (chip) {
        p.setPen(Qt::NoPen);
        p.setBrush(isOn ? QColor(Qt::white) : QColor(255, 255, 255, 28));
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), r.height() / 2 - 1, r.height() / 2 - 1);
    }
    p.setFont(AppTheme::body(13, isOn ? QFont::Bold : QFont::Medium));
    p.setPen(chip ? (isOn ? QColor(Qt::black) : QColor(Qt::white)) : (isOn ? QColor(Qt::white) : kGrey));
    p.drawText(r, Qt::AlignCenter, text());
    if (underline && m_underline > 0) {
        const double w = 16 * m_underline;
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(r.center().x() - w / 2, r.bottom() - 4, w, 2.5), 1.2, 1.2);
    }
    if (dotted && dotted()) {
        p.setPen(Qt::NoPen);
        p.setBrush(TamvoPalette::pink());
        p.drawEllipse(QPointF(r.right() - 5, r.top() + 5), 3.5, 3.5);
    }
}

void paintBrowShape(QPainter &p, const QRectF &a, const QString &shape)
{
    const double w = a.width(), h = a.height();
    // Default curve, used by any shape not named below; "thick" keeps it and changes the pen. The
    // control point is relative to the area: in 34 × 20 the curve runs from (2.7, 14) to (31.3,
    // 11), pulled towards (18.7, 1).
    QPointF c(0.55 * w, 0.05 * h);
    double e = 0.55 * h;
    if (shape == QLatin1String("straight")) {
        c = {0.5 * w, 0.5 * h};
        e = 0.45 * h;
    } else if (shape == QLatin1String("arch")) {
        c = {0.62 * w, -0.25 * h};
        e = 0.6 * h;
    }
    QPainterPath path;
    path.moveTo(a.left() + 0.08 * w, a.top() + 0.7 * h);
    path.quadTo(a.topLeft() + c, QPointF(a.left() + 0.92 * w, a.top() + e));
    QPen pen(Qt::white, shape == QLatin1String("thick") ? 6 : 3.5);
    pen.setCapStyle(Qt::RoundCap);
    p.strokePath(path, pen);
}

} // namespace tamvo::app
