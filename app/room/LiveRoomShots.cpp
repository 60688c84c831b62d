// The room for `./dev shot`: "live-room" (a watched demo broadcast with its
// snapshot, some chat, a running gift combo and hearts rising), "live-room-guest" (seated
// as a guest beside another), "live-room-battle" (the broadcast in a
// battle), "live-room-cleared" (a guest beside the video, the overlay swiped
// away), each also as "-light"; "live-preview" (a feed preview),
// "live-ended" (a broadcast that ended while watched) and "live-ghost" (an
// administrator watching invisibly). A size given to the tool is kept.
#include "App.h"
#include "Shots.h"
#include "core/Api.h"
#include "core/I18n.h"
#include "guests/GuestSelf.h"
#include "live/GiftCatalog.h"
#include "live/GiftSend.h"
#include "room/LivePage.h"
#include "room/LiveRoom.h"
#include "media/LiveMediaViewer.h"
#include "ui/Navigator.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMouseEvent>
#include <memory>

namespace tamvo::app {

namespace {

Navigator *roomShotNavigator()
{
    Navigator *nav = App::navigator();
    if (nav)
        shots::resizeWindow(nav->window(), {480, 860});
    return nav;
}

// Tells the stand-in's scripted other side (a viewer, a guest, the other
// broadcast) to act, and waits for its answer.
void roomShotScript(const QString &path, const QJsonObject &body)
{
    auto done = std::make_shared<bool>(false);
    Api::post(path, body)->then(qApp, [done](const ApiResult &) { *done = true; });
    shots::settle([done] { return *done; }, 8000);
}

void roomShotGuestSits(int userId)
{
    roomShotScript(QStringLiteral("/__test/guests/act"),
                   {{QStringLiteral("liveId"), QStringLiteral("101")}, {QStringLiteral("userId"), userId},
                    {QStringLiteral("act"), QStringLiteral("sit")}, {QStringLiteral("tone"), false}});
}

bool roomShotGuestShown(LiveRoom *room, const QString &id)
{
    const auto &guests = room->state().guests;
    return guests && guests->of(id) && guests->of(id)->active();
}

// A horizontal drag over the overlay's middle, as a hand swipes it away.
void roomShotSwipe(LiveRoom *room)
{
    QWidget *front = room->findChild<QWidget *>(QStringLiteral("roomFront"));
    if (!front)
        return;
    const QPointF from(front->width() / 2.0, front->height() / 2.0);
    auto send = [front](QEvent::Type type, const QPointF &at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, front->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(front, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int step = 1; step <= 6; ++step)
        send(QEvent::MouseMove, from + QPointF(30.0 * step, 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, from + QPointF(180, 0), Qt::NoButton);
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

void roomShotChat(LiveRoom *room)
{
    for (const QString &text : {QStringLiteral("Boa noite, gente! 🎤"), QStringLiteral("Que voz linda"), QStringLiteral("Canta mais uma!")})
        room->sendChat(text);
    shots::settle([room] { return room->state().chat.size() >= 3; }, 5000);
}

void roomShotScene(const QString &scene, ThemeMode mode)
{
    Navigator *nav = roomShotNavigator();
    if (!nav || !shots::signInDemo())
        return;
    shots::useMode(mode);
    LiveRoom *room = roomShotOpen(nav, false);
    if (!room)
        return;
    if (scene == QLatin1String("guest")) {
        // Seated beside a scripted guest; the top bar offers "Som da live".
        room->guestButton();
        shots::settle([room] { return room->state().guestRequest.has_value(); }, 5000);
        roomShotScript(QStringLiteral("/__test/guests/act"),
                       {{QStringLiteral("liveId"), QStringLiteral("101")}, {QStringLiteral("userId"), room->myId().toInt()},
                        {QStringLiteral("act"), QStringLiteral("accept")}});
        roomShotGuestSits(301);
        shots::settle([room] { return room->guestSelf() && room->guestSelf()->started() && roomShotGuestShown(room, QStringLiteral("301")); },
                      20000);
    } else if (scene == QLatin1String("battle")) {
        roomShotScript(QStringLiteral("/__test/battle/script"),
                       {{QStringLiteral("liveId"), QStringLiteral("102")}, {QStringLiteral("invite"), QStringLiteral("accept")},
                        {QStringLiteral("request"), QStringLiteral("accept")}, {QStringLiteral("delayMs"), 50}});
        roomShotScript(QStringLiteral("/__test/battle/act"), {{QStringLiteral("liveId"), QStringLiteral("101")},
                                                              {QStringLiteral("act"), QStringLiteral("invite")},
                                                              {QStringLiteral("target"), QStringLiteral("102")}});
        auto status = [room] { return room->state().battle ? room->state().battle->value(QStringLiteral("status")).toString() : QString(); };
        shots::settle([status] { return status() == QLatin1String("LINKED"); }, 8000);
        roomShotScript(QStringLiteral("/__test/battle/act"),
                       {{QStringLiteral("liveId"), QStringLiteral("101")}, {QStringLiteral("act"), QStringLiteral("request")}});
        shots::settle([status] { return status() == QLatin1String("ACTIVE"); }, 8000);
        for (const QString &to : {QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("101")})
            roomShotScript(QStringLiteral("/__test/battle/act"), {{QStringLiteral("liveId"), QStringLiteral("102")},
                                                                  {QStringLiteral("act"), QStringLiteral("gift")},
                                                                  {QStringLiteral("to"), to}});
        // The other side's picture.
        shots::settle([] { return false; }, 4000);
    } else if (scene == QLatin1String("cleared")) {
        roomShotGuestSits(301);
        shots::settle([room] { return roomShotGuestShown(room, QStringLiteral("301")); }, 15000);
        shots::settle([] { return false; }, 1500);
        roomShotSwipe(room);
    }
    roomShotChat(room);
    if (scene.isEmpty()) {
        // A combo of the cheapest gift, three sends in.
        shots::settle([] { return GiftCatalog::held().has_value(); }, 5000);
        if (const auto gift = GiftCatalog::byId(1))
            GiftCombo::current()->set(GiftCombo{*gift, QStringLiteral("3"), QStringLiteral("101"), 3});
        // A few likes just before the picture: hearts on their way up.
        for (int i = 0; i < 3; ++i) {
            room->like();
            shots::settle([] { return false; }, 250);
        }
    }
    shots::settle([] { return false; }, 800);
}

const bool roomShotsAdded = [] {
    for (const QString &scene : {QString(), QStringLiteral("guest"), QStringLiteral("battle"), QStringLiteral("cleared")}) {
        const QString name = scene.isEmpty() ? QStringLiteral("live-room") : QStringLiteral("live-room-") + scene;
        shots::add(name, [scene] { roomShotScene(scene, ThemeMode::dark); });
        shots::add(name + QStringLiteral("-light"), [scene] { roomShotScene(scene, ThemeMode::light); });
    }
    return true;
}();

} // namespace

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
