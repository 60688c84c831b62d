#pragma once

#include "guests/GuestsState.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class QTimer;

namespace tamvo::media {
class VideoRenderer;
}

namespace tamvo::app {

class LiveViewer;

// The received feeds of one broadcast's seated guests: one receiver per
// guest, matched to every new guest state, reconnected when a guest
// publishes anew and retried a few times when it cannot connect.
class GuestFeeds : public QObject {
    Q_OBJECT
public:
    static constexpr int kRetries = 4;

    explicit GuestFeeds(std::function<void()> onChange, QObject *parent = nullptr);
    ~GuestFeeds() override;

    // Matches the receivers to `state` (none drops them all); `skip` is my
    // own id, never received back.
    void sync(const std::optional<GuestsState> &state, const QString &skip);
    void showVideo(bool on);
    bool videoShown() const { return m_video; }
    // The guest's video once it arrived, else none (the seat shows the avatar).
    media::VideoRenderer *rendererOf(const QString &id) const;
    // The receivers of these guests whose video is not shown: their owners
    // keep them heard through HiddenAudio.
    QList<media::VideoRenderer *> unseen(const QList<GuestInfo> &guests) const;
    bool troubled(const QString &id) const { return m_troubled.contains(id); }
    bool ready(const QString &id) const { return m_ready.contains(id); }
    // The received sound level of every guest whose level can be read.
    void levels(std::function<void(const QHash<QString, double> &)> done) const;
    void clear();
    void dispose();

    QStringList watched() const { return m_viewers.keys(); }
    LiveViewer *viewerOf(const QString &id) const { return m_viewers.value(id); }
    int syncs() const { return m_syncs; }

signals:
    // A receiver was made for the guest; `attempt` 0 is the first connect.
    void connecting(const QString &id, int attempt);

private:
    void connectGuest(const QString &id, qint64 rev, int attempt);
    void retry(const QString &id, LiveViewer *viewer, qint64 rev, int attempt);
    void remove(const QString &id);
    bool current(const QString &id, LiveViewer *viewer) const;

    std::function<void()> m_onChange;
    QHash<QString, LiveViewer *> m_viewers;
    QHash<QString, qint64> m_revs;
    QSet<QString> m_ready;
    QSet<QString> m_troubled;
    std::optional<QString> m_liveId;
    bool m_disposed = false;
    bool m_video = true;
    int m_syncs = 0;
};

// Who is speaking on the seats: polls the levels every 700 ms and keeps the
// set of those at or above the threshold.
class SpeakingWatch : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPoll{700};
    static constexpr double kThreshold = 0.04;
    using Levels = std::function<void(std::function<void(const QHash<QString, double> &)>)>;

    // Without `levels` nobody ever speaks.
    explicit SpeakingWatch(QObject *parent = nullptr);
    SpeakingWatch(std::function<bool()> active, Levels levels, std::function<void()> onChange,
                  QObject *parent = nullptr);

    void setSources(std::function<bool()> active, Levels levels, std::function<void()> onChange);
    void start();
    bool has(const QString &id) const { return m_speaking.contains(id); }
    const QSet<QString> &speaking() const { return m_speaking; }
    void dispose();
    // One poll now (the timer calls it).
    void tick();

private:
    std::function<bool()> m_active;
    Levels m_levels;
    std::function<void()> m_onChange;
    QSet<QString> m_speaking;
    QPointer<QTimer> m_timer;
    bool m_ticking = false;
    int m_skipped = 0;
    int m_generation = 0;
};

// One level read by the stage's owner (its own microphone, the streamer's
// received sound): the person's id, and the reading (none when unreadable).
struct StageLevel {
    QString id;
    std::function<void(std::function<void(std::optional<double>)>)> read;
};
// The level of a receiver or publisher while it exists.
template <class Source> StageLevel stageLevelOf(const QString &id, Source *source)
{
    QPointer<Source> alive(source);
    return {id, [alive](std::function<void(std::optional<double>)> done) {
                if (alive)
                    alive->audioLevel(std::move(done));
                else
                    done(std::nullopt);
            }};
}
// The levels of everyone on a stage for a SpeakingWatch: the owner's own
// readings (0 when unreadable) and the feeds' levels. Sources whose id is
// empty are left out; `sources` is asked again on every poll.
SpeakingWatch::Levels stageLevels(QPointer<GuestFeeds> feeds, std::function<QList<StageLevel>()> sources);

} // namespace tamvo::app
