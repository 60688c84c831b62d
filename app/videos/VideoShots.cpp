// The player page for `./dev shot`: "video-narrow" (a phone-sized window),
// "video-wide" (the card on the stage, paused so its controls show),
// "video-speed" (the speed panel) and "video-zoom" (zoomed, with the zoom
// panel and map); "video-limits" (the administrators' limits page); "video-mine" (My videos
// with one video being prepared).
#include "App.h"
#include "Shots.h"
#include "core/Api.h"
#include "ui/Navigator.h"
#include "ui/UiMisc.h"
#include "videos/VideoPost.h"
#include "videos/VideoGrid.h"
#include "videos/VideoSettings.h"
#include "videos/VideoState.h"
#include "videos/ZoomState.h"

namespace tamvo::app {

namespace {

VideoPost *videoShotPage(QSize window, const QString &id)
{
    Navigator *nav = App::navigator();
    if (!nav || !shots::signInDemo())
        return nullptr;
    shots::resizeWindow(nav->window(), {window});
    std::optional<QJsonObject> record;
    Api::get(Api::path(QStringLiteral("/video/{}"), {id}))->then(nav, [&record](const ApiResult &r) {
        record = r.value().toObject();
    });
    shots::settle([&record] { return record.has_value(); }, 8000);
    auto *page = new VideoPost(std::make_shared<VideoRecord>(record.value_or(QJsonObject())), true, {});
    nav->push(new DarkWorld(page));
    shots::settle([page] { return page->isReady() && page->renderer() && page->player()->position() > 600'000; },
                  10000);
    return page;
}

} // namespace

TAMVO_SHOT("video-narrow")
{
    VideoState::speed()->set(1.5);
    VideoPost *page = videoShotPage({420, 860}, QStringLiteral("202"));
    if (page)
        page->showFlash(QStringLiteral("+5 s"), 0.5);
    shots::settle([] { return false; }, 250);
}

TAMVO_SHOT("video-wide")
{
    VideoPost *page = videoShotPage({1280, 800}, QStringLiteral("202"));
    if (!page)
        return;
    page->togglePause();
    shots::settle([] { return false; }, 600);
}

TAMVO_SHOT("video-speed")
{
    VideoPost *page = videoShotPage({1280, 800}, QStringLiteral("205"));
    if (!page)
        return;
    page->togglePop(QStringLiteral("speed"));
    shots::settle([] { return false; }, 600);
}

TAMVO_SHOT("video-zoom")
{
    VideoPost *page = videoShotPage({1280, 800}, QStringLiteral("203"));
    if (!page)
        return;
    page->zoom()->zoomTo(2.5, {0.7, 0.3});
    page->togglePop(QStringLiteral("zoom"));
    shots::settle([] { return false; }, 600);
}

} // namespace tamvo::app

namespace tamvo::app {

// The limits page, signed in as the demo administrator.
TAMVO_SHOT("video-limits")
{
    qputenv("TAMVO_SHOT_LOGIN", "admin@tamvo.test");
    Navigator *nav = App::navigator();
    if (!nav || !shots::signInDemo())
        return;
    shots::resizeWindow(nav->window(), {900, 860});
    auto *page = new VideoSettings;
    nav->push(page);
    shots::settle([page] { return page->isLoaded(); }, 8000);
    shots::settle([] { return false; }, 300);
}

} // namespace tamvo::app

namespace tamvo::app {

// My videos with the newest one still being prepared.
TAMVO_SHOT("video-mine")
{
    qputenv("TAMVO_SHOT_LOGIN", "luna@tamvo.test");
    Navigator *nav = App::navigator();
    if (!nav || !shots::signInDemo())
        return;
    shots::resizeWindow(nav->window(), {600, 860});
    Api::post(QStringLiteral("/__test/set"), {{QStringLiteral("videoStatus"), QJsonObject{{QStringLiteral("201"), QStringLiteral("PROCESSING")}}}});
    shots::settle([] { return false; }, 300);
    auto *page = new MyVideos;
    nav->push(page);
    shots::settle([page] { return page->grid()->rows().has_value(); }, 8000);
    shots::settle([] { return false; }, 800);
    Api::post(QStringLiteral("/__test/set"), {{QStringLiteral("videoStatus"), QJsonValue::Null}});
}

} // namespace tamvo::app
