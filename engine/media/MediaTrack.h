#pragma once

#include "MediaTypes.h"

#include <QImage>
#include <QObject>
#include <memory>

namespace tamvo::media {

struct TrackShared;

// One audio or video track: a local capture (camera, microphone) or a track
// received on a peer connection. Lives on the GUI thread; its media flows on
// GStreamer's streaming threads, which only reach it through queued calls.
class TAMVO_ENGINE_EXPORT MediaTrack : public QObject {
    Q_OBJECT
public:
    ~MediaTrack() override;

    QString id() const;
    QString kind() const; // "audio" or "video"
    bool isLocal() const;
    QString label() const;

    // A disabled video track sends black frames, a disabled audio track
    // silence; a disabled received track is not shown or played.
    bool enabled() const;
    void setEnabled(bool on);

    // Ends the track for good (a local capture stops its device).
    virtual void stop();
    bool isEnded() const;

    // Video: the latest frame (RGB32), empty before the first one.
    QImage currentFrame() const;
    QSize frameSize() const;
    // Renderers register so a local track only converts frames for display
    // while someone shows them.
    void addRenderer();
    void removeRenderer();

    // Frames captured or decoded so far (video); buffers so far (audio).
    quint64 frameCount() const;
    // Latest audio level, linear 0..1; negative before the first reading.
    double audioLevel() const;

    std::shared_ptr<TrackShared> shared() const { return m_shared; }

signals:
    void frameAvailable();
    void frameSizeChanged(QSize size);
    void ended();

protected:
    MediaTrack(const QString &kind, bool local, const QString &label, QObject *parent);
    MediaTrack(std::shared_ptr<TrackShared> shared, bool local, const QString &label, QObject *parent);
    void markEnded();
    std::shared_ptr<TrackShared> m_shared;

private:
    friend struct TrackShared;
    void deliverFrame();
};

} // namespace tamvo::media
