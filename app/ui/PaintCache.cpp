/*
 * Draws pictures into pixmaps and keeps them, either in Qt's shared pixmap cache under a text key
 * or in one PaintMemo. Both ways draw through PaintCache::paint and compare look() to notice a
 * stale picture.
 */
#include "ui/PaintCache.h"

#include "core/I18n.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPixmapCache>

namespace tamvo::app {

QString PaintCache::look()
{
    return (AppTheme::instance()->isDark() ? QStringLiteral("dark/") : QStringLiteral("light/"))
           + I18n::instance()->code();
}

QPixmap PaintCache::paint(const QSize &size, qreal ratio, const std::function<void(QPainter &)> &draw)
{
    QPixmap out((QSizeF(size) * ratio).toSize());
    // Set before the painter opens, so `draw` works in device-independent pixels at any ratio.
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    draw(painter);
    painter.end();
    return out;
}

QPixmap PaintCache::cached(const QString &key, const QSize &size, qreal ratio, const std::function<void(QPainter &)> &draw)
{
    const QString full =
        QStringLiteral("%1@%2x%3x%4@%5").arg(key).arg(size.width()).arg(size.height()).arg(ratio).arg(look());
    QPixmap out;
    if (!QPixmapCache::find(full, &out)) {
        out = paint(size, ratio, draw);
        QPixmapCache::insert(full, out);
    }
    return out;
}

const QPixmap &PaintMemo::picture(const QSize &size, qreal ratio, const std::function<void(QPainter &)> &draw)
{
    const QString now = PaintCache::look();
    // Sizes are compared after rounding: 33x33 at 1.5 is stored as 50x50 pixels, reads back as
    // 33.33 and still matches 33. The returned reference shows the new picture after a redraw.
    if (m_picture.isNull() || m_picture.devicePixelRatio() != ratio || m_picture.deviceIndependentSize().toSize() != size
        || m_look != now) {
        m_picture = PaintCache::paint(size, ratio, draw);
        m_look = now;
    }
    return m_picture;
}

void PaintMemo::paint(QPainter &p, const QSize &size, qreal ratio, const std::function<void(QPainter &)> &draw)
{
    if (!size.isEmpty())
        p.drawPixmap(QPointF(0, 0), picture(size, ratio, draw));
}

} // namespace tamvo::app
