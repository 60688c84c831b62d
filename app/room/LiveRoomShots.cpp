// The room for `./dev shot`: "live-room" (a watched demo broadcast with its
// snapshot and some chat), "live-preview" (a feed preview), "live-ended" (a
// broadcast that ended while watched) and "live-ghost" (an administrator
// watching invisibly).
#include "App.h"
#include "Shots.h"
#include "core/I18n.h"
#include "room/LivePage.h"
#include "room/LiveRoom.h"
#include "media/LiveMediaViewer.h"
#include "ui/Navigator.h"

#include <QJsonDocument>

namespace tamvo::app {

namespace {

Navigator *roomShotNavigator()
{
    Navigator *nav = App::navigator();
    if (nav)
        nav->window()->resize(480, 860);
    return nav;
}

LiveRoom *roomShotOpen(Navigator *nav, bool ghost)
{
    auto *page = LivePage::open(nav, QStringLiteral("101"), {}, ghost);
    if (!page)
        return nullptr;
    shots::settle([page] { return page->room() != nullptr; }, 8000);
    LiveRoom *room = page->room();
    if (room)
        shots::settle([room] { return room->state().hasVideo && !room->state().chat.isEmpty(); }, 15000);
    return room;
}

} // namespace

TAMVO_SHOT("live-room")
{
    Navigator *nav = roomShotNavigator();
    if (!nav || !shots::signInDemo())
        return;
    LiveRoom *room = roomShotOpen(nav, false);
    if (!room)
        return;
    for (const QString &text : {QStringLiteral("Boa noite, gente! 🎤"), QStringLiteral("Que voz linda"), QStringLiteral("Canta mais uma!")})
        room->sendChat(text);
    shots::settle([room] { return room->state().chat.size() >= 3; }, 5000);
    shots::settle([] { return false; }, 600);
}

TAMVO_SHOT("live-preview")
{
    Navigator *nav = roomShotNavigator();
    if (!nav || !shots::signInDemo())
        return;
    LiveRoom::Params params;
    params.live = QJsonDocument::fromJson(R"({"id":101,"viewers":342,"title":"Noite de karaokê","streamer":{"id":3,"username":"luna","nickname":"Luna"}})").object();
    params.inFeed = true;
    params.onGone = [] {};
    auto *room = new LiveRoom(params);
    nav->push(room);
    shots::settle([room] { return room->state().hasVideo; }, 15000);
    shots::settle([] { return false; }, 400);
}

TAMVO_SHOT("live-ended")
{
    Navigator *nav = roomShotNavigator();
    if (!nav || !shots::signInDemo())
        return;
    LiveRoom *room = roomShotOpen(nav, false);
    if (!room)
        return;
    room->sendChat(QStringLiteral("Que pena que acabou!"));
    shots::settle([room] { return !room->state().chat.isEmpty(); }, 4000);
    // As the service ends it: the room shows why and leaves.
    room->gone(t(QStringLiteral("Esta live já terminou")));
    room->exit();
    shots::settle([] { return false; }, 300);
}

TAMVO_SHOT("live-ghost")
{
    Navigator *nav = roomShotNavigator();
    // Only an administrator watches unseen.
    qputenv("TAMVO_SHOT_LOGIN", "admin@tamvo.test");
    if (!nav || !shots::signInDemo())
        return;
    roomShotOpen(nav, true);
    shots::settle([] { return false; }, 600);
}

} // namespace tamvo::app
