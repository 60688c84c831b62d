// The feed, comments and posting for `./dev shot`: "feed-narrow" (Home's
// first tab in a phone-sized window), "feed-wide" (the stage with the side
// panel and its comments), "video-comments" (the comments sheet over a
// video) and "video-posting" (a video being uploaded, with its progress).
#include "App.h"
#include "Shots.h"
#include "core/Api.h"
#include "engine/media/VideoPlayer.h"
#include "ui/Navigator.h"
#include "ui/UiMisc.h"
#include "videos/HomeFeed.h"
#include "videos/VideoCache.h"
#include "videos/VideoComments.h"
#include "videos/VideoPost.h"
#include "videos/VideoPosting.h"


namespace tamvo::app {

namespace {
// Home after signing in, its feed's first video playing.
HomeFeed *feedShotHome(QSize window)
{
    Navigator *nav = App::navigator();
    if (!nav || !shots::signInDemo())
        return nullptr;
    shots::resizeWindow(nav->window(), {window});
    HomeFeed *feed = nullptr;
    shots::settle([&feed, nav] { return (feed = nav->findChild<HomeFeed *>()) != nullptr; }, 8000);
    if (!feed)
        return nullptr;
    shots::settle([feed] {
        auto *page = qobject_cast<VideoPost *>(feed->page(feed->state()->index()));
        return page && page->isReady() && page->player()->position() > 600'000;
    }, 12000);
    return feed;
}
} // namespace

TAMVO_SHOT("feed-narrow")
{
    feedShotHome({420, 860});
    shots::settle([] { return false; }, 300);
}

TAMVO_SHOT("feed-wide")
{
    HomeFeed *feed = feedShotHome({1440, 880});
    if (!feed)
        return;
    shots::settle([feed] {
        const VideoComments *comments = feed->sidePanel() ? feed->sidePanel()->findChild<VideoComments *>() : nullptr;
        return comments && !comments->isLoading();
    }, 8000);
    shots::settle([] { return false; }, 500);
}

TAMVO_SHOT("video-comments")
{
    HomeFeed *feed = feedShotHome({420, 860});
    if (!feed)
        return;
    if (auto *page = qobject_cast<VideoPost *>(feed->page(feed->state()->index()))) {
        page->togglePause();
        page->comments();
    }
    shots::settle([] { return false; }, 1500);
}

TAMVO_SHOT("video-posting")
{
    Navigator *nav = App::navigator();
    if (!nav || !shots::signInDemo())
        return;
    shots::resizeWindow(nav->window(), {600, 900});
    // The service answers the upload slowly, so the shot catches it running.
    Api::post(QStringLiteral("/__test/set"),
              {{QStringLiteral("delayMs"), QJsonObject{{QStringLiteral("/video/:id/file"), 20000}}}});
    // The clip to post: a demo video fetched into the video cache.
    std::optional<QString> url;
    Api::get(QStringLiteral("/video/202"))->then(nav, [&url](const ApiResult &r) {
        url = r.value().toObject().value(QStringLiteral("url")).toString();
    });
    shots::settle([&url] { return url.has_value(); }, 8000);
    VideoCache::preload(url.value_or(QString()));
    shots::settle([&url] { return !VideoCache::cached(url.value_or(QString())).isEmpty(); }, 8000);
    const QString source = VideoCache::cached(url.value_or(QString()));
    setVideoPicker([source](QWidget *, int, std::function<void(const QString &, bool)> done) { done(source, false); });
    postVideo(nav);
    NewVideo *page = nullptr;
    shots::settle([&page, nav] { return (page = nav->findChild<NewVideo *>()) && page->player(); }, 8000);
    if (!page)
        return;
    shots::settle([] { return false; }, 800);
    page->publish();
    shots::settle([page] { return page->progress() > 0; }, 8000);
    shots::settle([] { return false; }, 300);
}

} // namespace tamvo::app
