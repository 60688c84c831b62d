// The studio for `./dev shot`: "studio-preview", "studio-camera-off", "studio-starting",
// "studio-on-air" (scripted viewers chat, gift, enter and like, hearts rising), "studio-guests"
// (four seated guests in a grid of six), "studio-talk" (six guests talking),
// "studio-battle" (a scoring battle with a gift), each also "-wide",
// "studio-summary", "golive-form", "golive-ready", "moderators" and
// "blocked-words". They sign in as a demo streamer.
#include "App.h"
#include "Shots.h"
#include "core/Api.h"
#include "core/Realtime.h"
#include "engine/media/MediaEngine.h"
#include "guests/Battle.h"
#include "media/LiveMedia.h"
#include "media/LiveMediaPublisher.h"
#include "studio/GoLive.h"
#include "studio/LiveStudio.h"
#include "studio/StreamerTools.h"
#include "ui/Navigator.h"

#include <QJsonArray>
#include <QPointer>

namespace tamvo::app {

namespace {

// Prepares the window and the account for a scene. Returns null when there is no navigator or the
// sign-in fails, and the scenes then stop without drawing anything.
Navigator *studioShotSignIn(const char *login, QSize size = {480, 860})
{
    Navigator *nav = App::navigator();
    if (!nav)
        return nullptr;
    shots::resizeWindow(nav->window(), {size});
    // Put into the environment before signInDemo() runs, so the chosen account is in place by the
    // time of the sign-in.
    qputenv("TAMVO_SHOT_LOGIN", login);
    return shots::signInDemo() ? nav : nullptr;
}

// Opens the studio and waits in two stages: up to 5 s for it to become the current page, then up
// to 8 s for its camera. Returns null if the page never came, but still returns the studio if the
// camera wait ran out.
LiveStudio *studioShotOpen(Navigator *nav)
{
    LiveStudio::open(nav);
    LiveStudio *studio = nullptr;
    // The cast gives null while another kind of page is current, so the condition both tests for
    // the studio and stores it.
    shots::settle([&] { return (studio = qobject_cast<LiveStudio *>(nav->current())) != nullptr; }, 5000);
    // An error ends the wait just as readiness does, so a scene without a camera need not use up
    // the 8 s.
    if (studio)
        shots::settle([studio] { return studio->state().cameraReady || studio->state().cameraError; }, 8000);
    return studio;
}

// Brings the studio on air with a title. A null result means it did not open; a non-null one may
// still be off air if the 15 s ran out.
LiveStudio *studioShotOnAir(Navigator *nav)
{
    // Connected before the broadcast starts, because the wait below needs a live subscription as
    // well as the on-air state.
    Realtime::instance()->connect();
    LiveStudio *studio = studioShotOpen(nav);
    if (!studio)
        return nullptr;
    studio->setTitle(QStringLiteral("Voz e violão"));
    studio->start();
    // Being on air is not enough: scripted viewers act right after this, and their events reach
    // the studio through its subscriptions.
    shots::settle([studio] { return studio->onAir() && studio->subscriptionCount() > 0; }, 15000);
    return studio;
}

// One act of a scripted viewer of the stand-in service.
void studioShotViewer(const QString &liveId, int userId, const QString &act, QJsonObject extra = {})
{
    // Inserted after the caller's fields, so these three keys win over any of the same name in
    // extra. The reply is not waited for; callers settle on the result instead.
    extra.insert(QStringLiteral("liveId"), liveId);
    extra.insert(QStringLiteral("userId"), userId);
    extra.insert(QStringLiteral("act"), act);
    Api::post(QStringLiteral("/__test/studio/viewer"), extra);
}

} // namespace

TAMVO_SHOT("studio-preview")
{
    if (Navigator *nav = studioShotSignIn("rafa@tamvo.test")) {
        studioShotOpen(nav);
        // A condition that never holds makes this a plain pause of 800 ms, a pattern the other
        // scenes use too.
        shots::settle([] { return false; }, 800);
    }
}

TAMVO_SHOT("studio-camera-off")
{
    if (Navigator *nav = studioShotSignIn("rafa@tamvo.test")) {
        // As on a machine without a camera.
        LiveMedia::engine()->setTestSources(false);
        // Opened after the test sources are switched off, since the studio looks for its camera
        // while opening.
        studioShotOpen(nav);
        shots::settle([] { return false; }, 800);
    }
}

TAMVO_SHOT("studio-starting")
{
    Navigator *nav = studioShotSignIn("rafa@tamvo.test");
    if (!nav)
        return;
    LiveStudio *studio = studioShotOpen(nav);
    if (!studio)
        return;
    // The service is told to answer slowly so the progress shows.
    Api::post(QStringLiteral("/__test/set"), {{QStringLiteral("delayMs"), QJsonObject{{QStringLiteral("/live"), 5000}}}});
    // Gives the delay setting time to reach the service before start() sends its request.
    shots::settle([] { return false; }, 300);
    // Called directly instead of through studioShotOnAir(), which would wait until the broadcast
    // is on air and so miss this state.
    studio->start();
    // The service holds its answer for 5000 ms, so after 800 ms the studio is still starting.
    shots::settle([] { return false; }, 800);
}

TAMVO_SHOT("studio-on-air")
{
    Navigator *nav = studioShotSignIn("rafa@tamvo.test");
    LiveStudio *studio = nav ? studioShotOnAir(nav) : nullptr;
    if (!studio)
        return;
    const QString id = studio->liveId();
    studioShotViewer(id, 306, QStringLiteral("join"));
    studioShotViewer(id, 301, QStringLiteral("chat"), {{QStringLiteral("text"), QStringLiteral("Boa noite, Rafa!")}});
    studioShotViewer(id, 312, QStringLiteral("chat"), {{QStringLiteral("text"), QStringLiteral("Toca aquela 🎸")}});
    studioShotViewer(id, 302, QStringLiteral("chat"), {{QStringLiteral("text"), QStringLiteral("Cheguei!")}});
    studioShotViewer(id, 312, QStringLiteral("gift"), {{QStringLiteral("giftId"), 12}});
    // Only three chat texts are sent, so a count of four needs an entry beyond them. The gift is
    // waited for separately, and after 6 s the scene goes on regardless.
    shots::settle([studio] { return studio->state().chat.size() >= 4 && studio->state().giftShown; }, 6000);
    // Clears the failure callback, so a publishing failure during the remaining wait cannot change
    // the scene through it.
    studio->publisher()->onFailed = nullptr;
    // The likes last, so their hearts are still rising in the picture.
    studioShotViewer(id, 309, QStringLiteral("like"), {{QStringLiteral("count"), 12}});
    // Kept short because the hearts are passing: a longer wait could let them fade before the
    // picture.
    shots::settle([] { return false; }, 900);
}

namespace {

// Guests seated on the stand-in in `layout`, a chat line under them.
void studioShotGuests(QSize size, const QString &layout, int guests)
{
    Navigator *nav = studioShotSignIn("rafa@tamvo.test", size);
    LiveStudio *studio = nav ? studioShotOnAir(nav) : nullptr;
    if (!studio)
        return;
    const QString id = studio->liveId();
    // Like studioShotViewer(), but for the guests' own test route. The id is captured by value,
    // and the fixed keys are again inserted last.
    auto act = [id](int userId, const QString &what, QJsonObject extra = {}) {
        extra.insert(QStringLiteral("liveId"), id);
        extra.insert(QStringLiteral("userId"), userId);
        extra.insert(QStringLiteral("act"), what);
        Api::post(QStringLiteral("/__test/guests/act"), extra);
    };
    // The layout goes first, so the guests are seated into the arrangement the picture is meant to
    // show.
    act(301, QStringLiteral("layout"), {{QStringLiteral("layout"), layout}});
    // User ids count up from 301, so four guests are 301 to 304 and six are 301 to 306. The first
    // alone gets a true tone.
    for (int i = 0; i < guests; ++i)
        act(301 + i, QStringLiteral("sit"), {{QStringLiteral("tone"), i == 0}});
    // User 312 lies outside the seated range, so the line comes from a viewer and not from a
    // guest.
    studioShotViewer(id, 312, QStringLiteral("chat"), {{QStringLiteral("text"), QStringLiteral("Que time!")}});
    // Waits for exactly the requested number, and checks that the guest state exists before
    // reading it.
    shots::settle([studio, guests] { return studio->state().guests && studio->state().guests->guests.size() == guests; }, 8000);
    studio->publisher()->onFailed = nullptr;
    shots::settle([] { return false; }, 1500);
}

// A battle with Luna's broadcast, started and given a gift.
void studioShotBattle(QSize size)
{
    Navigator *nav = studioShotSignIn("rafa@tamvo.test", size);
    LiveStudio *studio = nav ? studioShotOnAir(nav) : nullptr;
    if (!studio)
        return;
    const QString id = studio->liveId();
    // Scripted before the invitation below, so that broadcast 101 already knows to accept, without
    // delay, when it is asked.
    Api::post(QStringLiteral("/__test/battle/script"), {{QStringLiteral("liveId"), QStringLiteral("101")},
                                                        {QStringLiteral("invite"), QStringLiteral("accept")},
                                                        {QStringLiteral("request"), QStringLiteral("accept")},
                                                        {QStringLiteral("delayMs"), 0}});
    Api::post(QStringLiteral("/live/battle"), {{QStringLiteral("LiveId"), id}, {QStringLiteral("mode"), QStringLiteral("battle")},
                                               {QStringLiteral("StreamerId"), 3}});
    shots::settle([studio] { return studio->state().battle.has_value(); }, 6000);
    // Without a battle there is no id to start, so the scene ends here after the 6 s wait.
    if (!studio->state().battle)
        return;
    // The id is assigned by the service, so it can be read only once the battle has reached the
    // studio's state.
    const QString battle = battleIdText(studio->state().battle->value(QStringLiteral("id")));
    Api::post(Api::path(QStringLiteral("/live/battle/{}/start"), {battle}), QJsonObject());
    // The gift is sent after scoring has begun, so that it falls within the battle it is meant to
    // show.
    shots::settle([studio] { return battleScoring(studio->state().battle); }, 6000);
    Api::post(QStringLiteral("/__test/battle/act"), {{QStringLiteral("liveId"), QStringLiteral("101")}, {QStringLiteral("act"), QStringLiteral("gift")},
                                                     {QStringLiteral("to"), id}, {QStringLiteral("userId"), 312}});
    studio->publisher()->onFailed = nullptr;
    shots::settle([] { return false; }, 2500);
}

// Shared by the wide variants; the others use a 480 by 860 window.
constexpr QSize kStudioWide(1280, 800);

} // namespace

TAMVO_SHOT("studio-guests") { studioShotGuests({480, 860}, QStringLiteral("GRID6"), 4); }
TAMVO_SHOT("studio-guests-wide") { studioShotGuests(kStudioWide, QStringLiteral("GRID6"), 4); }
TAMVO_SHOT("studio-talk") { studioShotGuests({480, 860}, QStringLiteral("TALK"), 6); }
TAMVO_SHOT("studio-talk-wide") { studioShotGuests(kStudioWide, QStringLiteral("TALK"), 6); }
TAMVO_SHOT("studio-battle") { studioShotBattle({480, 860}); }
TAMVO_SHOT("studio-battle-wide") { studioShotBattle(kStudioWide); }

TAMVO_SHOT("studio-summary")
{
    Navigator *nav = studioShotSignIn("rafa@tamvo.test");
    LiveStudio *studio = nav ? studioShotOnAir(nav) : nullptr;
    if (!studio)
        return;
    const QString id = studio->liveId();
    studioShotViewer(id, 306, QStringLiteral("join"));
    studioShotViewer(id, 309, QStringLiteral("like"), {{QStringLiteral("count"), 40}});
    studioShotViewer(id, 312, QStringLiteral("gift"), {{QStringLiteral("giftId"), 12}});
    // Leaves time for the join, likes and gift to arrive before the broadcast is ended, as their
    // replies are not waited for.
    shots::settle([] { return false; }, 1200);
    // Ended as the streamer's own end does, with the service's summary.
    QPointer<LiveStudio> self(studio);
    // The callback is tied to the studio and also checks the pointer, since the reply comes during
    // the wait below and the page may be gone.
    Api::post(Api::path(QStringLiteral("/live/{}/end"), {id}))->then(studio, [self](const ApiResult &result) {
        if (self)
            self->finished(std::nullopt, result.value().toObject());
    });
    shots::settle([] { return false; }, 1500);
}

TAMVO_SHOT("golive-form")
{
    // Differs from "golive-ready" in the account alone, so what sets the two pictures apart comes
    // from the signed-in streamer.
    if (Navigator *nav = studioShotSignIn("ana@tamvo.test")) {
        nav->push(new GoLive);
        shots::settle([] { return false; }, 500);
    }
}

TAMVO_SHOT("golive-ready")
{
    if (Navigator *nav = studioShotSignIn("rafa@tamvo.test")) {
        nav->push(new GoLive);
        shots::settle([] { return false; }, 500);
    }
}

TAMVO_SHOT("moderators")
{
    if (Navigator *nav = studioShotSignIn("rafa@tamvo.test")) {
        // Added before the page exists, because Moderators requests its list in its constructor
        // and would not see later additions.
        Api::post(QStringLiteral("/live/moderators"), {{QStringLiteral("UserId"), 312}});
        Api::post(QStringLiteral("/live/moderators"), {{QStringLiteral("UserId"), 306}});
        shots::settle([] { return false; }, 500);
        auto *page = new Moderators;
        nav->push(page);
        // rows() turns set on the first reply, successful or not, so this ends when the spinner
        // does.
        shots::settle([page] { return page->rows().has_value(); }, 4000);
        shots::settle([] { return false; }, 300);
    }
}

TAMVO_SHOT("blocked-words")
{
    if (Navigator *nav = studioShotSignIn("rafa@tamvo.test")) {
        // Replaces the account's whole list, so the picture does not depend on words left by
        // earlier runs.
        Api::put(QStringLiteral("/user/me/words"),
                 {{QStringLiteral("words"), QJsonArray{QStringLiteral("spam"), QStringLiteral("feio"), QStringLiteral("compre já")}}});
        shots::settle([] { return false; }, 500);
        // Built after the pause above, because its constructor loads the words at once.
        auto *page = new BlockedWords;
        nav->push(page);
        shots::settle([page] { return page->words().has_value(); }, 4000);
        // The list is in place by now; this gives the rebuilt page time to be laid out and
        // painted.
        shots::settle([] { return false; }, 300);
    }
}

} // namespace tamvo::app
