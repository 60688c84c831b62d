/*
 * Asks the cache for the image once, in the constructor, and keeps the outcome as an image and a
 * state. Painting goes by the image alone, so while loading, after a failure or without an address
 * just the backdrop shows.
 */
#include "ui/CachedPicture.h"

#include "core/FileCache.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace tamvo::app {

CachedPicture::CachedPicture(const QString &address, Look look, QWidget *parent)
    : QWidget(parent), m_look(std::move(look))
{
    if (address.isEmpty())
        return;
    m_state = State::Loading;
    // The widget may be destroyed before the answer comes; the guarded pointer is then null and
    // the callback touches nothing.
    QPointer<CachedPicture> self(this);
    CachedImage(address).load(this, [self](const QImage &image, const QString &) {
        if (!self)
            return;
        self->m_image = image;
        self->m_state = image.isNull() ? State::Failed : State::Shown;
        self->update();
    });
}

void CachedPicture::setTap(std::function<void()> tap)
{
    m_tap = std::move(tap);
    if (m_tap)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

CachedPicture::State CachedPicture::state() const
{
    return m_state;
}

void CachedPicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_look.backdrop) {
        p.save();
        m_look.backdrop(p, *this);
        p.restore();
    }
    if (m_image.isNull())
        return;
    const QRectF box(rect());
    const bool fill = m_look.fit == Fit::Fill;
    // A 400 by 200 image in a 100 by 100 box becomes 200 by 100 when filling, losing 50 at each
    // side, and 100 by 50 when whole.
    QRectF target(QPointF(), QSizeF(m_image.size()).scaled(box.size(), fill ? Qt::KeepAspectRatioByExpanding
                                                                            : Qt::KeepAspectRatio));
    target.moveCenter(box.center());
    if (fill) {
        QPainterPath corners;
        corners.addRoundedRect(box, m_look.radius, m_look.radius);
        p.setClipPath(corners);
    }
    p.drawImage(target, m_image);
}

void CachedPicture::mouseReleaseEvent(QMouseEvent *event)
{
    // Without a tap the press belongs to what holds the picture.
    if (!m_tap)
        return QWidget::mouseReleaseEvent(event);
    // The release comes here even when the pointer has left the widget, so dragging off before
    // letting go cancels the tap.
    if (rect().contains(event->position().toPoint()))
        m_tap();
}

} // namespace tamvo::app
