// The studio for `./dev shot`: "studio-preview", "studio-camera-off", "studio-starting",
// "studio-on-air" (scripted viewers chat, like, gift and enter),
// "studio-summary", "golive-form", "golive-ready", "moderators" and
// "blocked-words". They sign in as a demo streamer.
#include "App.h"
#include "Shots.h"
#include "core/Api.h"
#include "core/Realtime.h"
#include "engine/media/MediaEngine.h"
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

Navigator *studioShotSignIn(const char *login)
{
    Navigator *nav = App::navigator();
    if (!nav)
        return nullptr;
    nav->window()->resize(480, 860);
    qputenv("TAMVO_SHOT_LOGIN", login);
    return shots::signInDemo() ? nav : nullptr;
}

LiveStudio *studioShotOpen(Navigator *nav)
{
    LiveStudio::open(nav);
    LiveStudio *studio = nullptr;
    shots::settle([&] { return (studio = qobject_cast<LiveStudio *>(nav->current())) != nullptr; }, 5000);
    if (studio)
        shots::settle([studio] { return studio->state().cameraReady || studio->state().cameraError; }, 8000);
    return studio;
}

LiveStudio *studioShotOnAir(Navigator *nav)
{
    Realtime::instance()->connect();
    LiveStudio *studio = studioShotOpen(nav);
    if (!studio)
        return nullptr;
    studio->setTitle(QStringLiteral("Voz e violão"));
    studio->start();
    shots::settle([studio] { return studio->onAir() && studio->subscriptionCount() > 0; }, 15000);
    return studio;
}

// One act of a scripted viewer of the stand-in service.
void studioShotViewer(const QString &liveId, int userId, const QString &act, QJsonObject extra = {})
{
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
        shots::settle([] { return false; }, 800);
    }
}

TAMVO_SHOT("studio-camera-off")
{
    if (Navigator *nav = studioShotSignIn("rafa@tamvo.test")) {
        // As on a machine without a camera.
        LiveMedia::engine()->setTestSources(false);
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
    shots::settle([] { return false; }, 300);
    studio->start();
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
    studioShotViewer(id, 309, QStringLiteral("like"), {{QStringLiteral("count"), 12}});
    studioShotViewer(id, 302, QStringLiteral("chat"), {{QStringLiteral("text"), QStringLiteral("Cheguei!")}});
    studioShotViewer(id, 312, QStringLiteral("gift"), {{QStringLiteral("giftId"), 12}});
    shots::settle([studio] { return studio->state().chat.size() >= 4 && studio->state().giftShown; }, 6000);
    studio->publisher()->onFailed = nullptr;
    shots::settle([] { return false; }, 700);
}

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
    shots::settle([] { return false; }, 1200);
    // Ended as the streamer's own end does, with the service's summary.
    QPointer<LiveStudio> self(studio);
    Api::post(Api::path(QStringLiteral("/live/{}/end"), {id}))->then(studio, [self](const ApiResult &result) {
        if (self)
            self->finished(std::nullopt, result.value().toObject());
    });
    shots::settle([] { return false; }, 1500);
}

TAMVO_SHOT("golive-form")
{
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
        Api::post(QStringLiteral("/live/moderators"), {{QStringLiteral("UserId"), 312}});
        Api::post(QStringLiteral("/live/moderators"), {{QStringLiteral("UserId"), 306}});
        shots::settle([] { return false; }, 500);
        auto *page = new Moderators;
        nav->push(page);
        shots::settle([page] { return page->rows().has_value(); }, 4000);
        shots::settle([] { return false; }, 300);
    }
}

TAMVO_SHOT("blocked-words")
{
    if (Navigator *nav = studioShotSignIn("rafa@tamvo.test")) {
        Api::put(QStringLiteral("/user/me/words"),
                 {{QStringLiteral("words"), QJsonArray{QStringLiteral("spam"), QStringLiteral("feio"), QStringLiteral("compre já")}}});
        shots::settle([] { return false; }, 500);
        auto *page = new BlockedWords;
        nav->push(page);
        shots::settle([page] { return page->words().has_value(); }, 4000);
        shots::settle([] { return false; }, 300);
    }
}

} // namespace tamvo::app
