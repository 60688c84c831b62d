#pragma once

#include "../EngineExport.h"
#include "MediaStream.h"
#include "MediaTrack.h"

#include <QImage>
#include <QObject>
#include <QPointer>

namespace tamvo::media {

// Shows a stream's first video track: holds its latest frame and tells
// views when it changes or changes size. Views draw it (VideoView).
class TAMVO_ENGINE_EXPORT VideoRenderer : public QObject {
    Q_OBJECT
public:
    explicit VideoRenderer(QObject *parent = nullptr);
    ~VideoRenderer() override;

    void initialize() { m_initialized = true; }
    bool isInitialized() const { return m_initialized; }
    // Releases the source; the renderer can be initialised again.
    void dispose();

    // The stream shown (the "source object"); null clears it.
    void setSource(MediaStream *stream);
    MediaStream *source() const { return m_stream; }
    MediaTrack *videoTrack() const { return m_track; }

    QImage frame() const;
    QSize videoSize() const { return m_size; }
    quint64 framesShown() const { return m_frames; }

signals:
    void frameChanged();
    void videoSizeChanged(QSize size);

private:
    void pickTrack();
    void setTrack(MediaTrack *track);
    void releaseTrack();

    bool m_initialized = false;
    QPointer<MediaStream> m_stream;
    QPointer<MediaTrack> m_track;
    QSize m_size;
    quint64 m_frames = 0;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace tamvo::media
