/*
 * Keeps one process-wide record of which cover levels exist, which are sound-only, which broadcast
 * widget belongs to a level, and which rooms are inside the feed. Pages raise the cover count or
 * add a sound-only entry through keepLiveOrCover(), and the function it returns undoes that same
 * choice. Screens follow the notifiers, while routes are looked up by level.
 */
#include "live/LiveFocus.h"

#include <QMap>
#include <QSet>
#include <QTimer>

namespace tamvo::app {

void LiveLevels::set(QList<int> value)
{
    m_value = std::move(value);
    emit changed();
}

namespace {
struct FocusRouteRecord {
    const QObject *owner = nullptr;
    LiveFocus::Route route;
};

// Lives for the process, like the registry it backs.
struct FocusRegistry {
    IntNotifier covers;
    LiveLevels audioOnly;
    IntNotifier liveOpened;
    BoolNotifier inside;
    QMap<int, FocusRouteRecord> routes;
    QSet<const QObject *> rooms;
    bool insidePending = false;
};

FocusRegistry &focusRegistry()
{
    static auto *registry = new FocusRegistry;
    return *registry;
}
} // namespace

IntNotifier *LiveFocus::covers() { return &focusRegistry().covers; }
LiveLevels *LiveFocus::audioOnly() { return &focusRegistry().audioOnly; }
IntNotifier *LiveFocus::liveOpened() { return &focusRegistry().liveOpened; }
BoolNotifier *LiveFocus::inside() { return &focusRegistry().inside; }

int LiveFocus::cover()
{
    const int before = covers()->value();
    covers()->set(before + 1);
    return before;
}

int LiveFocus::uncover()
{
    covers()->set(std::max(0, covers()->value() - 1));
    return covers()->value();
}

std::function<void()> LiveFocus::keepLiveOrCover()
{
    // A route registered at the current count means a broadcast is on top. The level is captured,
    // so closing removes that same entry even if the count has moved since.
    if (focusRegistry().routes.contains(covers()->value())) {
        const int level = listen();
        return [level] { unlisten(level); };
    }
    cover();
    return [] { uncover(); };
}

int LiveFocus::listen()
{
    const int level = covers()->value();
    QList<int> next = audioOnly()->value();
    next.append(level);
    audioOnly()->set(std::move(next));
    return level;
}

void LiveFocus::unlisten(int level)
{
    QList<int> next = audioOnly()->value();
    // Two pages over level 0 make the list [0, 0]. Removing one entry per page keeps the level
    // sound-only until both have closed.
    if (!next.removeOne(level))
        return;
    audioOnly()->set(std::move(next));
}

bool LiveFocus::audioOnlyAt(int level) { return audioOnly()->value().contains(level); }

void LiveFocus::liveRoute(int level, const QObject *owner, QWidget *route, const QString &title)
{
    focusRegistry().routes.insert(level, {owner, {route, title}});
}

std::optional<LiveFocus::Route> LiveFocus::liveRouteAt(int level)
{
    const auto &routes = focusRegistry().routes;
    const auto it = routes.constFind(level);
    if (it == routes.constEnd())
        return std::nullopt;
    return it->route;
}

void LiveFocus::forgetRoute(int level, const QObject *owner)
{
    auto &routes = focusRegistry().routes;
    const auto it = routes.find(level);
    // A newer owner may have replaced the record at this level, and a late call from the old one
    // must not erase it.
    if (it != routes.end() && it->owner == owner)
        routes.erase(it);
}

void LiveFocus::setInside(const QObject *room, bool inside)
{
    FocusRegistry &registry = focusRegistry();
    if (inside)
        registry.rooms.insert(room);
    else
        registry.rooms.remove(room);
    if (registry.insidePending)
        return;
    // A zero timer runs after the events already queued, the pending paint
    // among them: the value settles once the frame is drawn.
    registry.insidePending = true;
    QTimer::singleShot(0, [] {
        FocusRegistry &later = focusRegistry();
        // Cleared before the value is set, so a setInside() call made in response can queue
        // another timer.
        later.insidePending = false;
        later.inside.set(!later.rooms.isEmpty());
    });
}

} // namespace tamvo::app
