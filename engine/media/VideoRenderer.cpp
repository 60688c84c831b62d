/*
 * Follows a stream's first video track and passes its frames on. Both setSource and the stream's
 * tracksChanged lead to pickTrack, which swaps tracks through setTrack only when the first one
 * differs. Each addRenderer on a track is matched by the removeRenderer in releaseTrack, unless
 * the track dies first.
 */
#include "VideoRenderer.h"

#include "MediaStream.h"
#include "MediaTrack.h"

namespace tamvo::media {

VideoRenderer::VideoRenderer(QObject *parent) : QObject(parent) {}

VideoRenderer::~VideoRenderer()
{
    // No signal now: its receiver is often the widget that owns this renderer,
    // half destroyed already.
    releaseTrack();
}

void VideoRenderer::dispose()
{
    setSource(nullptr);
    m_initialized = false;
}

void VideoRenderer::setSource(MediaStream *stream)
{
    if (m_stream)
        disconnect(m_stream, nullptr, this, nullptr);
    m_stream = stream;
    if (stream)
        connect(stream, &MediaStream::tracksChanged, this, &VideoRenderer::pickTrack);
    pickTrack();
}

void VideoRenderer::pickTrack()
{
    MediaTrack *track = nullptr;
    if (m_stream) {
        const auto videos = m_stream->videoTracks();
        if (!videos.isEmpty())
            track = videos.first();
    }
    if (track != m_track)
        setTrack(track);
}

void VideoRenderer::releaseTrack()
{
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    if (m_track)
        m_track->removeRenderer();
    m_track = nullptr;
}

void VideoRenderer::setTrack(MediaTrack *track)
{
    // Must come before m_track changes: it counts down whichever track m_track still holds.
    releaseTrack();
    m_track = track;
    if (track) {
        track->addRenderer();
        m_connections << connect(track, &MediaTrack::frameAvailable, this, [this] {
            ++m_frames;
            const QSize s = m_track ? m_track->frameSize() : QSize();
            // The size goes out before the frame, so a view already knows it when told to redraw.
            if (s != m_size) {
                m_size = s;
                emit videoSizeChanged(s);
            }
            emit frameChanged();
        });
        // By then the QPointer reads null, so releaseTrack makes no call on the dying track.
        m_connections << connect(track, &QObject::destroyed, this, [this] { setTrack(nullptr); });
    }
    // Sent for null too, so views drop the last picture.
    emit frameChanged();
}

QImage VideoRenderer::frame() const
{
    return m_track ? m_track->currentFrame() : QImage();
}

} // namespace tamvo::media
