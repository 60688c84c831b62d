#pragma once

#include "live/LiveEvent.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>
#include <utility>

namespace tamvo::app {

// The gifts a broadcast screen received, shown one at a time: a gift whose
// animation is on disk (or arrives within the short wait) plays it, any other
// gets the banner for bannerMs. Equal gifts in a row become one entry with a
// combo count. The screen that owns it is its parent.
class GiftQueue : public QObject {
    Q_OBJECT
public:
    static constexpr int bannerMs = 2600;
    // At most this many lines wait; past it the least worth showing goes
    // (no animation before one with, cheaper before dearer, older first).
    static constexpr int maxPending = 24;
    // Told the line on show (its banner is the owner's to draw), none when idle.
    using ShowFn = std::function<void(const std::optional<LiveEvent> &)>;
    // Plays the line's animation; `ran` true when it did.
    using PlayFn = std::function<void(const LiveEvent &, std::function<void(bool ran)>)>;

    GiftQueue(ShowFn onShow, PlayFn onPlay, QObject *parent = nullptr);

    void add(const LiveEvent &line);
    // The line's combo count; 1 when it has none (also for none).
    int comboOf(const std::optional<LiveEvent> &line) const;
    // Stops for good: a wait or an animation under way ends, nothing follows.
    void dispose();

    bool busy() const { return m_busy; }
    qsizetype pendingCount() const { return m_pending.size(); }
    const std::optional<LiveEvent> &current() const { return m_current; }

private:
    void next();
    void take(const LiveEvent &line, bool ready);
    void banner(const LiveEvent &line);
    void dropLeastPending();

    // A waiting line with its worth, weighed once when it came: a burst
    // past the bound then costs a comparison per line, not a catalogue
    // look-up per line on every arrival.
    struct Pending {
        LiveEvent line;
        std::pair<bool, qint64> worth; // has an animation, coins
    };

    ShowFn m_onShow;
    PlayFn m_onPlay;
    QList<Pending> m_pending;
    QHash<QString, int> m_combos;
    std::optional<LiveEvent> m_current;
    QPointer<QTimer> m_timer;
    bool m_busy = false;
    bool m_disposed = false;
};

} // namespace tamvo::app
