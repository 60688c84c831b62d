/*
 * Paints a dark base and lays two or three elliptical glows over it, taken from one of two
 * constant tables by the talk flag. Everything is computed from the current size at each paint, so
 * no state besides the flag is kept.
 */
#include "live/StageBackground.h"

#include <QPainter>
#include <QRadialGradient>

namespace tamvo::app {

namespace {
struct StageGlow {
    qreal x, y, r, h;
    QRgb color;
};
// Centres as alignments (-1..1), radius as a share of the shorter side,
// height as a share of the area's height.
constexpr StageGlow kTalkGlows[] = {
    {0, -0.64, 0.9, 0.45, 0x61FF2E93},
    {-1, 1, 0.8, 0.45, 0x332D8CFF},
    {1, 0.4, 0.7, 0.4, 0x29FFC24A},
};
constexpr StageGlow kStageGlows[] = {
    {-0.7, -1, 1.2, 0.55, 0x4DFF2E93},
    {1, 1, 0.9, 0.5, 0x38FF7A1A},
};
} // namespace

StageBackground::StageBackground(bool talk, QWidget *parent) : QWidget(parent), m_talk(talk)
{
    setObjectName(QStringLiteral("stageBackground"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StageBackground::setTalk(bool talk)
{
    if (talk == m_talk)
        return;
    m_talk = talk;
    update();
}

void StageBackground::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF area(rect());
    p.fillRect(area, QColor(0x0D, 0x0A, 0x16));
    const qreal shorter = std::min(area.width(), area.height());
    // An empty area would make scaleY divide by zero.
    if (shorter <= 0)
        return;
    const auto paintGlow = [&](const StageGlow &g) {
        // Alignment -0.7 in a width of 400 gives 200 - 140 = 60.
        const QPointF centre(area.center().x() + g.x * area.width() / 2, area.center().y() + g.y * area.height() / 2);
        const qreal radius = g.r * shorter;
        // In a 400 by 800 area the first stage glow has radius 480 and scale 440 / 480, so it
        // reaches 440 up and down, 0.55 of the height.
        const qreal scaleY = (area.height() * g.h) / (area.width() * g.r);
        QColor from = QColor::fromRgba(g.color);
        QColor to = from;
        // Fading to the same colour at alpha 0 keeps the tint to the rim.
        to.setAlpha(0);
        QRadialGradient gradient(QPointF(0, 0), radius);
        gradient.setColorAt(0, from);
        gradient.setColorAt(1, to);
        p.save();
        p.translate(centre);
        p.scale(1, scaleY);
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawEllipse(QPointF(0, 0), radius, radius);
        p.restore();
    };
    if (m_talk)
        for (const StageGlow &g : kTalkGlows)
            paintGlow(g);
    else
        for (const StageGlow &g : kStageGlows)
            paintGlow(g);
}

} // namespace tamvo::app
