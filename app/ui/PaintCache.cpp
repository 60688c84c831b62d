#include "ui/PaintCache.h"

#include <QPainter>
#include <QPixmapCache>

namespace tamvo::app {

QPixmap PaintCache::paint(const QSize &size, qreal ratio, const std::function<void(QPainter &)> &draw)
{
    QPixmap out((QSizeF(size) * ratio).toSize());
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    draw(painter);
    painter.end();
    return out;
}

QPixmap PaintCache::cached(const QString &key, const QSize &size, qreal ratio, const std::function<void(QPainter &)> &draw)
{
    const QString full = QStringLiteral("%1@%2x%3x%4").arg(key).arg(size.width()).arg(size.height()).arg(ratio);
    QPixmap out;
    if (!QPixmapCache::find(full, &out)) {
        out = paint(size, ratio, draw);
        QPixmapCache::insert(full, out);
    }
    return out;
}

const QPixmap &PaintMemo::picture(const QSize &size, qreal ratio, const std::function<void(QPainter &)> &draw)
{
    if (m_picture.isNull() || m_picture.devicePixelRatio() != ratio || m_picture.deviceIndependentSize().toSize() != size)
        m_picture = PaintCache::paint(size, ratio, draw);
    return m_picture;
}

void PaintMemo::paint(QPainter &p, const QSize &size, qreal ratio, const std::function<void(QPainter &)> &draw)
{
    if (!size.isEmpty())
        p.drawPixmap(QPointF(0, 0), picture(size, ratio, draw));
}

} // namespace tamvo::app
