/*
 * Repeats one cycle for a camera track: grab a frame, have the host detect faces in it, report the
 * boxes, wait, start again. The next pass is scheduled only after the current one has answered or
 * failed, so passes never overlap. Each start and stop raises a generation number, and callbacks
 * carrying an older number end without effect.
 */
#include "look/LiveFxTracker.h"

#include "core/Platform.h"
#include "media/LiveMedia.h"

#include "engine/channel/MethodChannel.h"
#include "engine/media/MediaEngine.h"
#include "engine/media/MediaTrack.h"

#include <QDateTime>
#include <QTimer>

namespace tamvo::app {

FaceTracker::FaceTracker(OnFaces onFaces, QObject *parent) : QObject(parent), m_onFaces(std::move(onFaces))
{
    // Without an engine or track it answers with empty bytes, which pass counts as a failure.
    m_grab = [](media::MediaTrack *track, std::function<void(const QByteArray &)> done) {
        media::MediaEngine *engine = LiveMedia::engine();
        if (!engine || !track)
            return done({});
        engine->captureFrame(track, std::move(done));
    };
}

FaceTracker::~FaceTracker() = default;

MethodChannel *FaceTracker::channel()
{
    // Made on first use; while there is no messenger it stays null and the next pass tries again.
    if (!m_channel) {
        if (BinaryMessenger *messenger = Platform::messenger())
            m_channel = new MethodChannel(messenger, QStringLiteral("tamvo/face"), this);
    }
    return m_channel;
}

void FaceTracker::start(media::MediaTrack *track)
{
    // Replaced even while running, so a running tracker changes to the new track at its next pass.
    m_track = track;
    if (m_running || !track)
        return;
    m_running = true;
    m_errors = 0;
    const int generation = ++m_generation;
    QTimer::singleShot(0, this, [this, generation] { pass(generation); });
}

void FaceTracker::stop()
{
    m_running = false;
    ++m_generation;
    if (m_onFaces)
        m_onFaces({});
}

void FaceTracker::pass(int generation)
{
    if (!m_running || generation != m_generation)
        return;
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    // The grab and the host may answer after the tracker is gone, so the callbacks test this
    // pointer before touching any member.
    QPointer<FaceTracker> self(this);
    m_grab(m_track, [self, generation, started](const QByteArray &image) {
        if (!self || !self->m_running || generation != self->m_generation)
            return;
        MethodChannel *ch = self->channel();
        if (image.isEmpty() || !ch)
            return self->failed(generation, started);
        ch->invokeMethod(QStringLiteral("detect"), image, [self, generation, started](const MethodResult &r) {
            if (!self || !self->m_running || generation != self->m_generation)
                return;
            if (!r.isSuccess())
                return self->failed(generation, started);
            QList<FaceBox> faces;
            // A null answer means no faces and counts as success.
            if (!r.value.isNull() && r.value.isValid()) {
                if (r.value.typeId() != QMetaType::QVariantList)
                    return self->failed(generation, started);
                for (const QVariant &e : r.value.toList()) {
                    if (e.typeId() != QMetaType::QVariantMap)
                        continue;
                    const auto face = FaceBox::fromMap(e.toMap());
                    if (!face)
                        return self->failed(generation, started);
                    faces << *face;
                }
            }
            self->m_errors = 0;
            if (self->m_onFaces)
                self->m_onFaces(faces);
            // The callback may have stopped the tracker.
            if (self)
                self->next(generation, started);
        });
    });
}

void FaceTracker::failed(int generation, qint64 started)
{
    // A success sets the count to 0, so the 21st failure in a row stops the tracker.
    if (++m_errors > kMaxErrors) {
        m_running = false;
        return;
    }
    QTimer::singleShot(m_errorWaitMs, this, [this, generation, started] { next(generation, started); });
}

void FaceTracker::next(int generation, qint64 started)
{
    if (!m_running || generation != m_generation)
        return;
    const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - started;
    // A pass of 80 ms waits another 120 with the default 200; a longer one continues at once.
    const int wait = elapsed < m_minPassMs ? int(m_minPassMs - elapsed) : 0;
    QTimer::singleShot(wait, this, [this, generation] { pass(generation); });
}

} // namespace tamvo::app
