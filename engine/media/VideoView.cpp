/*
 * Paints the renderer's current frame, centred on black. No frame is stored here: frameChanged
 * only schedules a repaint and paintEvent fetches the frame then, so several frames between two
 * paints cost one drawing.
 */
#include "VideoView.h"

#include "VideoRenderer.h"

#include <QPainter>

namespace tamvo::media {

VideoView::VideoView(QWidget *parent) : QWidget(parent)
{
    // Qt no longer clears the background, so paintEvent has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoView::setRenderer(VideoRenderer *renderer)
{
    disconnect(m_connection);
    m_renderer = renderer;
    if (renderer)
        m_connection = connect(renderer, &VideoRenderer::frameChanged, this, qOverload<>(&QWidget::update));
    update();
}

void VideoView::setCover(bool cover)
{
    m_cover = cover;
    update();
}

void VideoView::setMirror(bool mirror)
{
    m_mirror = mirror;
    update();
}

void VideoView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const QImage frame = m_renderer ? m_renderer->frame() : QImage();
    if (frame.isNull())
        return;
    // In a 400x400 widget a 640x480 frame becomes about 533x400 with cover, its sides cut off, and
    // 400x300 when fitted.
    QSizeF size = QSizeF(frame.size()).scaled(QSizeF(this->size()),
                                               m_cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), size);
    target.moveCenter(QRectF(rect()).center());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_mirror) {
        // Together these map x to width - x, keeping the centred target in place.
        p.translate(width(), 0);
        p.scale(-1, 1);
    }
    p.drawImage(target, frame);
}

} // namespace tamvo::media
