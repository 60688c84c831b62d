/*
 * Keeps one LiveViewer per active guest in step with the current state, and works out who is
 * speaking from audio levels. GuestFeeds::sync compares the wanted guests with the open viewers,
 * removes and connects accordingly, and retries failures with a growing delay. Viewer callbacks
 * first check that their viewer is still the one held for that id, since a replaced one may answer
 * late. SpeakingWatch polls a level source, which stageLevels can build by merging the feeds with
 * the owner's own readings, and reports only changes in the set of speakers.
 */
#include "guests/GuestFeeds.h"

#include "core/Timers.h"
#include "media/LiveMediaViewer.h"

#include <QTimer>
#include <memory>

namespace tamvo::app {

GuestFeeds::GuestFeeds(std::function<void()> onChange, QObject *parent)
    : QObject(parent), m_onChange(std::move(onChange))
{
}

// The callback is dropped before dispose(), because removing a ready viewer would otherwise call
// into an owner that may itself be in destruction.
GuestFeeds::~GuestFeeds()
{
    m_onChange = nullptr;
    dispose();
}

// Safe to call repeatedly with the same state: a guest whose id and rev are unchanged keeps its
// viewer. A new rev reconnects from attempt 0, which also revives a guest whose retries had run
// out.
void GuestFeeds::sync(const std::optional<GuestsState> &state, const QString &skip)
{
    if (m_disposed)
        return;
    ++m_syncs;
    if (!state) {
        clear();
        return;
    }
    // Viewers are keyed by guest id alone, so those of the former broadcast must go before the ids
    // are compared.
    if (state->liveId != m_liveId)
        clear();
    m_liveId = state->liveId;
    QList<std::pair<QString, qint64>> wanted;
    QSet<QString> wantedIds;
    for (const GuestInfo &g : state->guests) {
        const QString id = g.id();
        // Inactive guests, empty ids, the skipped id and repeats are left out; of two entries with
        // one id the first supplies the rev.
        if (!g.active() || id.isEmpty() || id == skip || wantedIds.contains(id))
            continue;
        wanted.append({id, g.rev});
        wantedIds.insert(id);
    }
    // keys() returns a copy, which lets remove() change the hash during the loop.
    for (const QString &id : m_viewers.keys())
        if (!wantedIds.contains(id))
            remove(id);
    for (const auto &[id, rev] : wanted)
        if (!m_viewers.contains(id) || m_revs.value(id) != rev)
            connectGuest(id, rev, 0);
}

// Compares the pointer and not just the id: after a reconnect the id is still present, but with
// another viewer, and the old one's callbacks must have no effect.
bool GuestFeeds::current(const QString &id, LiveViewer *viewer) const
{
    return !m_disposed && m_viewers.value(id) == viewer;
}

void GuestFeeds::connectGuest(const QString &id, qint64 rev, int attempt)
{
    remove(id);
    if (!m_liveId || m_liveId->isEmpty() || m_disposed)
        return;
    auto *viewer = new LiveViewer(id, this);
    viewer->showVideo(m_video);
    // Registered before watch() is called, since the callbacks below ignore a viewer that
    // current() cannot find.
    m_viewers.insert(id, viewer);
    m_revs.insert(id, rev);
    viewer->onVideo = [this, id, viewer] {
        if (!current(id, viewer) || m_ready.contains(id))
            return;
        m_ready.insert(id);
        if (m_onChange)
            m_onChange();
    };
    viewer->onStall = [this, id, viewer](bool stalled) {
        if (!current(id, viewer))
            return;
        // True only when the stall state flips, so repeated reports of the same state cause no
        // further redraw.
        const bool changed = stalled ? !m_troubled.contains(id) : m_troubled.contains(id);
        if (stalled)
            m_troubled.insert(id);
        else
            m_troubled.remove(id);
        if (changed && m_onChange)
            m_onChange();
    };
    // A failure here and a failed watch() reply can both schedule a retry. The first timer to fire
    // replaces the viewer, and the other then finds it no longer current.
    viewer->onFailed = [this, id, viewer, rev, attempt] {
        if (current(id, viewer))
            retry(id, viewer, rev, attempt);
    };
    emit connecting(id, attempt);
    // The reply may arrive after this object is destroyed, hence the QPointer check before `self`
    // is used.
    viewer->watch(*m_liveId, false, false, [self = QPointer<GuestFeeds>(this), id, viewer, rev, attempt](const ApiResult &r) {
        if (self && !r.ok() && self->current(id, viewer))
            self->retry(id, viewer, rev, attempt);
    });
}

// The delay grows by two seconds per attempt: attempt 0 waits 2 s, attempt 1 waits 4 s. The failed
// viewer stays registered meanwhile, and remains so once kRetries is reached, so a sync with the
// same rev does not start over.
void GuestFeeds::retry(const QString &id, LiveViewer *viewer, qint64 rev, int attempt)
{
    if (!current(id, viewer) || attempt >= kRetries)
        return;
    QPointer<LiveViewer> watched(viewer);
    Timers::singleShot(viewer, std::chrono::seconds(2 * (attempt + 1)), [this, id, watched, rev, attempt] {
        if (watched && current(id, watched))
            connectGuest(id, rev, attempt + 1);
    });
}

// All records of the id are cleared before the owner is told, so a redraw from m_onChange already
// sees the guest without a renderer. An unknown id does nothing.
void GuestFeeds::remove(const QString &id)
{
    LiveViewer *viewer = m_viewers.take(id);
    m_revs.remove(id);
    m_troubled.remove(id);
    const bool wasReady = m_ready.remove(id);
    if (viewer) {
        viewer->onVideo = nullptr;
        viewer->onStall = nullptr;
        viewer->onFailed = nullptr;
        viewer->dispose();
        // Deletion is deferred because a retry arrives here from a timer bound to this very
        // viewer.
        viewer->deleteLater();
    }
    if (wasReady && m_onChange)
        m_onChange();
}

void GuestFeeds::clear()
{
    for (const QString &id : m_viewers.keys())
        remove(id);
}

void GuestFeeds::dispose()
{
    clear();
    m_disposed = true;
}

// The setting is remembered as well as applied, so viewers connected later start with it.
void GuestFeeds::showVideo(bool on)
{
    m_video = on;
    for (LiveViewer *v : std::as_const(m_viewers))
        v->showVideo(on);
}

// Null until the viewer has reported video, even though the viewer already exists.
media::VideoRenderer *GuestFeeds::rendererOf(const QString &id) const
{
    if (!m_ready.contains(id))
        return nullptr;
    LiveViewer *v = m_viewers.value(id);
    return v ? v->renderer() : nullptr;
}

QList<media::VideoRenderer *> GuestFeeds::unseen(const QList<GuestInfo> &guests) const
{
    QList<media::VideoRenderer *> out;
    for (const GuestInfo &g : guests)
        if (media::VideoRenderer *r = rendererOf(g.id()); r && !g.showsVideo())
            out << r;
    return out;
}

// Calls `done` once, after the last viewer has answered. A viewer without a reading still counts
// as answered but is absent from the result; one that never answers holds `done` back.
void GuestFeeds::levels(std::function<void(const QHash<QString, double> &)> done) const
{
    if (m_viewers.isEmpty()) {
        done({});
        return;
    }
    struct Gathered {
        QHash<QString, double> levels;
        int waiting = 0;
        std::function<void(const QHash<QString, double> &)> done;
    };
    auto gathered = std::make_shared<Gathered>();
    // The full count is set before the first request; counting inside the loop would let an
    // immediate answer reach zero too early.
    gathered->waiting = int(m_viewers.size());
    gathered->done = std::move(done);
    for (auto it = m_viewers.cbegin(); it != m_viewers.cend(); ++it) {
        const QString id = it.key();
        it.value()->audioLevel([gathered, id](std::optional<double> level) {
            if (level)
                gathered->levels.insert(id, *level);
            if (--gathered->waiting == 0 && gathered->done)
                gathered->done(gathered->levels);
        });
    }
}

SpeakingWatch::SpeakingWatch(QObject *parent) : QObject(parent) {}

SpeakingWatch::SpeakingWatch(std::function<bool()> active, Levels levels, std::function<void()> onChange, QObject *parent)
    : QObject(parent), m_active(std::move(active)), m_levels(std::move(levels)), m_onChange(std::move(onChange))
{
}

void SpeakingWatch::setSources(std::function<bool()> active, Levels levels, std::function<void()> onChange)
{
    m_active = std::move(active);
    m_levels = std::move(levels);
    m_onChange = std::move(onChange);
}

void SpeakingWatch::start()
{
    if (m_timer)
        return;
    m_timer = new QTimer(this);
    m_timer->setInterval(Timers::scaled(kPoll));
    connect(m_timer, &QTimer::timeout, this, &SpeakingWatch::tick);
    m_timer->start();
}

// The new generation makes a reading still under way be ignored when it arrives. With m_timer
// null, start() can be called again.
void SpeakingWatch::dispose()
{
    ++m_generation;
    m_ticking = false;
    if (m_timer)
        m_timer->deleteLater();
    m_timer = nullptr;
}

// At most one reading is awaited. While it is pending, two polls are skipped; the third raises the
// generation, which disowns the old reading, and asks again.
void SpeakingWatch::tick()
{
    if (m_ticking) {
        // A reading whose connection closed never answers; after a few
        // polls that reading is given up rather than stopping the watch.
        if (++m_skipped < 3)
            return;
        ++m_generation;
    }
    m_ticking = true;
    m_skipped = 0;
    const int generation = m_generation;
    auto settle = [self = QPointer<SpeakingWatch>(this), generation](const QHash<QString, double> &levels) {
        if (!self || self->m_generation != generation)
            return;
        self->m_ticking = false;
        QSet<QString> now;
        for (auto it = levels.cbegin(); it != levels.cend(); ++it)
            if (it.value() >= kThreshold)
                now.insert(it.key());
        if (now == self->m_speaking)
            return;
        self->m_speaking = now;
        if (self->m_onChange)
            self->m_onChange();
    };
    // When inactive or without sources, an empty reading is settled at once, so earlier speakers
    // are cleared rather than left showing.
    if (m_levels && m_active && m_active())
        m_levels(settle);
    else
        settle({});
}

SpeakingWatch::Levels stageLevels(QPointer<GuestFeeds> feeds, std::function<QList<StageLevel>()> sources)
{
    return [feeds, sources](std::function<void(const QHash<QString, double> &)> done) {
        struct Gathered {
            QHash<QString, double> levels;
            int waiting = 1; // the feeds
            std::function<void(const QHash<QString, double> &)> done;
            void one()
            {
                if (--waiting == 0)
                    done(levels);
            }
        };
        auto gathered = std::make_shared<Gathered>();
        gathered->done = std::move(done);
        const QList<StageLevel> own = sources ? sources() : QList<StageLevel>();
        // Counted in a separate pass before any read starts: two usable sources plus the feeds
        // make 3, so a source that answers immediately cannot finish the round alone.
        for (const StageLevel &s : own)
            if (!s.id.isEmpty() && s.read)
                ++gathered->waiting;
        for (const StageLevel &s : own) {
            if (s.id.isEmpty() || !s.read)
                continue;
            const QString id = s.id;
            s.read([gathered, id](std::optional<double> level) {
                // A missing own level is recorded as 0.0, whereas the feeds leave such an id out.
                gathered->levels.insert(id, level.value_or(0.0));
                gathered->one();
            });
        }
        // With the feeds gone, their reserved share must still be settled or `done` would never
        // run.
        if (!feeds) {
            gathered->one();
            return;
        }
        feeds->levels([gathered](const QHash<QString, double> &levels) {
            gathered->levels.insert(levels);
            gathered->one();
        });
    };
}

} // namespace tamvo::app
