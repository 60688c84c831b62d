/*
 * Measures and draws a count pill around a centre point. box() and paint() use the same font and
 * text(), so the measured pill always fits the drawn one.
 */
#include "ui/UnreadBadge.h"

#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tamvo::app::UnreadBadge {

namespace {
constexpr qreal kBadgeHeight = 18;
constexpr qreal kBadgePadding = 10;
constexpr qreal kBadgeText = 10.5;
} // namespace

QString text(int count)
{
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

QRectF box(const QPointF &center, int count)
{
    const QFont font = AppTheme::body(kBadgeText, QFont::Bold);
    // A text 6 wide plus padding makes 16, raised to 18 and so a circle; one 20 wide makes 30.
    const qreal w = qMax(kBadgeHeight, QFontMetricsF(font).horizontalAdvance(text(count)) + kBadgePadding);
    return {center.x() - w / 2, center.y() - kBadgeHeight / 2, w, kBadgeHeight};
}

void paint(QPainter &p, const QPointF &center, int count)
{
    if (count < 1)
        return;
    const QRectF pill = box(center, count);
    // Gives the caller back its own pen, brush, font and hints.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(TamvoPalette::brandRed());
    p.drawRoundedRect(pill, kBadgeHeight / 2, kBadgeHeight / 2);
    p.setFont(AppTheme::body(kBadgeText, QFont::Bold));
    p.setPen(TamvoPalette::white());
    p.drawText(pill, Qt::AlignCenter, text(count));
    p.restore();
}

} // namespace tamvo::app::UnreadBadge
