/*
 * Runs gifts one after another: add() merges a line into an equal one or queues it, next() takes
 * the oldest waiting line, and take() hands it to the player or falls back to banner(). The end of
 * the animation or of the banner's timer calls next() again until nothing waits. m_busy stays true
 * through that whole chain, so add() starts it only from idle.
 */
#include "live/GiftQueue.h"

#include "core/Timers.h"
#include "live/GiftFx.h"

#include <algorithm>

namespace tamvo::app {

GiftQueue::GiftQueue(ShowFn onShow, PlayFn onPlay, QObject *parent)
    : QObject(parent), m_onShow(std::move(onShow)), m_onPlay(std::move(onPlay))
{
}

int GiftQueue::comboOf(const std::optional<LiveEvent> &line) const
{
    return line ? m_combos.value(line->id, 1) : 1;
}

void GiftQueue::add(const LiveEvent &line)
{
    if (m_disposed)
        return;
    // A banner on show takes equal gifts as combos and stays on longer; an
    // animation that plays takes none.
    if (m_current && m_timer && m_timer->isActive() && m_current->sameGiftAs(line)) {
        m_combos.insert(m_current->id, comboOf(m_current) + 1);
        // start() on a running timer begins the full bannerMs again: a repeat after 2000 ms keeps
        // the banner up until 4600 ms.
        m_timer->start();
        if (m_onShow)
            m_onShow(m_current);
        return;
    }
    if (!m_pending.isEmpty() && m_pending.last().line.sameGiftAs(line)) {
        m_combos.insert(m_pending.last().line.id, comboOf(m_pending.last().line) + 1);
        return;
    }
    m_pending.append({line, {!GiftFx::urlOf(line.gift).isEmpty(), line.coins()}});
    if (m_pending.size() > maxPending)
        dropLeastPending();
    if (!m_busy)
        next();
}

void GiftQueue::dropLeastPending()
{
    qsizetype least = 0;
    // The strict < picks the oldest of equal lines. The pair compares the animation first, so
    // {false, 500} goes before {true, 10}.
    for (qsizetype i = 1; i < m_pending.size(); ++i)
        if (m_pending.at(i).worth < m_pending.at(least).worth)
            least = i;
    // Counts are keyed by id, so one is removed only when no other line still uses that id.
    const QString id = m_pending.takeAt(least).line.id;
    if (std::none_of(m_pending.cbegin(), m_pending.cend(), [&id](const Pending &p) { return p.line.id == id; }) &&
        !(m_current && m_current->id == id))
        m_combos.remove(id);
}

void GiftQueue::dispose()
{
    m_disposed = true;
    if (m_timer)
        m_timer->stop();
}

void GiftQueue::next()
{
    if (m_disposed)
        return;
    if (m_current)
        m_combos.remove(m_current->id);
    m_current.reset();
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
    }
    if (m_pending.isEmpty()) {
        // Cleared before the callback, so an add() made from inside it starts a new chain.
        m_busy = false;
        if (m_onShow)
            m_onShow(std::nullopt);
        return;
    }
    m_busy = true;
    const LiveEvent line = m_pending.takeFirst().line;
    if (GiftFx::canPlay(line)) {
        take(line, true);
        return;
    }
    // The wait ends with this queue when its screen closes.
    GiftFx::waitFor(this, line, [this, line](bool ready) { take(line, ready); });
}

void GiftQueue::take(const LiveEvent &line, bool ready)
{
    if (m_disposed)
        return;
    if (!ready || !m_onPlay) {
        banner(line);
        return;
    }
    // The banner shows while the animation plays.
    m_current = line;
    if (m_onShow)
        m_onShow(m_current);
    // The player may answer after the queue is gone.
    const QPointer<GiftQueue> alive(this);
    m_onPlay(line, [alive, line](bool ran) {
        if (!alive || alive->m_disposed)
            return;
        if (ran)
            alive->next();
        else
            alive->banner(line);
    });
}

void GiftQueue::banner(const LiveEvent &line)
{
    m_current = line;
    if (m_onShow)
        m_onShow(m_current);
    m_timer = Timers::singleShot(this, std::chrono::milliseconds(bannerMs), [this] { next(); });
}

} // namespace tamvo::app
