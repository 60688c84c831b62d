#pragma once

#include "look/LiveFx.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace tamvo {
class MethodChannel;
namespace media {
class MediaTrack;
}
} // namespace tamvo

namespace tamvo::app {

// Finds the faces in a local camera track: grabs a still frame, asks the
// host ("detect" on `tamvo/face`) and hands the boxes on, at most five
// passes a second. More than 20 failed passes in a row stop it.
class FaceTracker : public QObject {
    Q_OBJECT
public:
    using OnFaces = std::function<void(const QList<FaceBox> &faces)>;
    // Grabs one encoded frame of the track; empty bytes when there is none.
    using Grab = std::function<void(media::MediaTrack *track, std::function<void(const QByteArray &)> done)>;

    explicit FaceTracker(OnFaces onFaces, QObject *parent = nullptr);
    ~FaceTracker() override;

    void start(media::MediaTrack *track);
    // Stops and reports no faces at once; a pass in flight calls back nothing.
    void stop();
    bool running() const { return m_running; }

    static constexpr int kMinPassMs = 200;
    static constexpr int kErrorWaitMs = 500;
    static constexpr int kMaxErrors = 20;

    // Tests put in their own frame grab and shorter waits.
    void setGrab(Grab grab) { m_grab = std::move(grab); }
    void setWaits(int minPassMs, int errorWaitMs)
    {
        m_minPassMs = minPassMs;
        m_errorWaitMs = errorWaitMs;
    }
    int errors() const { return m_errors; }

private:
    void pass(int generation);
    void failed(int generation, qint64 started);
    void next(int generation, qint64 started);
    MethodChannel *channel();

    OnFaces m_onFaces;
    Grab m_grab;
    QPointer<media::MediaTrack> m_track;
    QPointer<MethodChannel> m_channel;
    bool m_running = false;
    int m_generation = 0;
    int m_errors = 0;
    int m_minPassMs = kMinPassMs;
    int m_errorWaitMs = kErrorWaitMs;
};

} // namespace tamvo::app
