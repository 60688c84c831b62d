/*
 * Builds the home feed's list and keeps it growing. load() drops the list, fetches videos and
 * broadcasts together and hands the rows to append(), which weaves both into one list. changed()
 * and ensureAhead() then ask loadMore() for the next page, or for a new lap through nextLap() once
 * a page came back short. m_seen, m_liveAt and m_sinceLive carry the current lap's progress from
 * one page to the next. Each feed request remembers m_generation, and its reply is ignored if
 * load() has run since.
 */
#include "videos/HomeFeedState.h"

#include "core/Api.h"
#include "core/Json.h"
#include "videos/VideoCache.h"
#include "videos/VideoState.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>

namespace tamvo::app {

namespace {
// Rows after which a lap may go on: a page with fewer ends it.
constexpr int kFeedFullPage = 6;
// The videos after the current one that are fetched to disk.
constexpr int kFeedPreload = 2;
// Fewer items than this after the current one asks for more.
constexpr int kFeedAhead = 4;
// Ids sent in `skip`, at most.
constexpr int kFeedSkipIds = 300;

// Runs `done` once both calls ended, while `context` lives.
void feedBoth(QObject *context, ApiCall *a, ApiCall *b,
              std::function<void(const ApiResult &, const ApiResult &)> done)
{
    struct Both {
        std::optional<ApiResult> a, b;
    };
    // Shared by both callbacks, so the results outlive this call and may come in either order; the
    // later one finds both set and runs `done`.
    auto both = std::make_shared<Both>();
    auto check = [both, done = std::move(done)] {
        if (both->a && both->b)
            done(*both->a, *both->b);
    };
    a->then(context, [both, check](const ApiResult &r) {
        both->a = r;
        check();
    });
    b->then(context, [both, check](const ApiResult &r) {
        both->b = r;
        check();
    });
}

ApiQuery feedQuery(const QString &tab) { return {{QStringLiteral("tab"), tab}}; }
ApiCall *getFeed(const ApiQuery &query) { return Api::get(QStringLiteral("/video/feed"), query); }
ApiCall *getLives(const QString &tab) { return Api::get(QStringLiteral("/live"), feedQuery(tab)); }

void shuffleRows(QList<QJsonObject> &rows)
{
    std::shuffle(rows.begin(), rows.end(), *QRandomGenerator::global());
}
} // namespace

QString FeedItem::rowId() const
{
    // `video` stays null on a broadcast item, so `isLive` has to be tested first.
    return isLive ? Json::id(live.value(QStringLiteral("id"))) : video->id();
}

// The prefix keeps a video and a broadcast with the same number apart.
QString FeedItem::id() const { return (isLive ? QStringLiteral("l:") : QStringLiteral("v:")) + rowId(); }

QString FeedItem::key() const
{
    return (isLive ? QStringLiteral("l:") : QStringLiteral("v:")) + QString::number(lap) + QLatin1Char(':') + rowId();
}

std::optional<QList<QJsonObject>> FeedReply::rows(const QJsonValue &reply)
{
    if (!reply.isObject())
        return std::nullopt;
    const QJsonValue rows = reply.toObject().value(QStringLiteral("rows"));
    QList<QJsonObject> out;
    if (rows.isUndefined() || rows.isNull())
        return out;
    if (!rows.isArray())
        return std::nullopt;
    for (const QJsonValue &row : rows.toArray()) {
        // One bad row rejects the whole reply, not just that row.
        if (!row.isObject())
            return std::nullopt;
        out << row.toObject();
    }
    return out;
}

std::optional<int> FeedReply::liveEvery(const QJsonValue &reply)
{
    const QJsonValue every = reply.toObject().value(QStringLiteral("liveEvery"));
    if (every.isUndefined() || every.isNull())
        return 5;
    if (!every.isDouble())
        return std::nullopt;
    // 0 becomes 1, a broadcast after each video, and 250 becomes 100.
    return std::clamp(Json::wholeInt(every, 5), 1, 100);
}

HomeFeedState::HomeFeedState(QObject *parent) : QObject(parent), m_shuffle(shuffleRows)
{
    connect(VideoState::videosChanged(), &IntNotifier::changed, this, [this] {
        // This also holds while a load is running, which then starts over; a list with items is
        // left alone.
        if (!m_items || m_items->isEmpty())
            load();
    });
    connect(VideoState::homeAgain(), &IntNotifier::changed, this, [this] {
        if (!m_items)
            return;
        VideoState::theater()->set(false);
        load();
    });
}

const FeedItemRef *HomeFeedState::current() const
{
    if (!m_items || m_items->isEmpty())
        return nullptr;
    // Clamped because changed() stores the index unchecked. The pointer leads into the list
    // itself, so use it before the list next changes.
    return &m_items->at(std::clamp(m_index, 0, int(m_items->size()) - 1));
}

bool HomeFeedState::cleanNow() const
{
    const FeedItemRef *item = current();
    return VideoState::clean()->value() && item && !(*item)->isLive;
}

void HomeFeedState::load()
{
    const int generation = ++m_generation;
    m_items.reset();
    m_seen.clear();
    m_lives.clear();
    m_liveAt = 0;
    m_sinceLive = 0;
    m_page = 1;
    // append() only turns this off, so each lap has to begin with it on.
    m_more = true;
    m_lap = 0;
    emit itemsChanged();
    feedBoth(this, getFeed(feedQuery(m_tab)), getLives(m_tab),
             [this, generation](const ApiResult &feed, const ApiResult &lives) {
                 // A newer load owns the list now.
                 if (generation != m_generation)
                     return;
                 // A failure leaves an empty list rather than null, since null means still loading
                 // and would make homeAgain do nothing.
                 const auto fail = [this](const std::optional<ApiException> &error) {
                     m_items = QList<FeedItemRef>();
                     m_index = 0;
                     emit itemsChanged();
                     emit indexChanged();
                     emit loadFailed(error);
                 };
                 if (!feed.ok())
                     return fail(feed.error());
                 if (!lives.ok())
                     return fail(lives.error());
                 const auto rows = FeedReply::rows(feed.value());
                 const auto every = FeedReply::liveEvery(feed.value());
                 const auto liveRows = FeedReply::rows(lives.value());
                 if (!rows || !every || !liveRows)
                     return fail(std::nullopt);
                 m_liveEvery = *every;
                 m_lives = *liveRows;
                 QList<QJsonObject> videos = *rows;
                 if (m_shuffle)
                     m_shuffle(videos);
                 // Built aside and stored together with the index, so a listener to either signal
                 // sees the two in step.
                 QList<FeedItemRef> list;
                 append(list, videos);
                 m_items = list;
                 m_index = 0;
                 emit itemsChanged();
                 emit indexChanged();
                 preload(0);
                 ensureAhead();
             });
}

void HomeFeedState::select(const QString &tab)
{
    if (tab != m_tab) {
        m_tab = tab;
        emit itemsChanged();
    }
    // Choosing the tab already shown reloads it.
    load();
}

void HomeFeedState::loadMore()
{
    if (m_loading || !m_items || m_items->isEmpty())
        return;
    m_loading = true;
    const int generation = m_generation;
    const int before = int(m_items->size());
    if (!m_more) {
        nextLap(generation);
        return;
    }
    // "following" goes by page number, and m_page moves on only after a good reply, so a failed
    // page is asked for again. Any other tab sends the oldest 300 ids of this lap.
    ApiQuery query = feedQuery(m_tab);
    if (m_tab == QLatin1String("following"))
        query.append({QStringLiteral("page"), QString::number(m_page + 1)});
    else
        query.append({QStringLiteral("skip"), m_seen.mid(0, kFeedSkipIds).join(QLatin1Char(','))});
    getFeed(query)->then(this, [this, generation, before](const ApiResult &reply) {
        const auto rows = reply.ok() ? FeedReply::rows(reply.value()) : std::nullopt;
        if (generation != m_generation || !rows) {
            m_loading = false; // dropped or failed: the next page change asks again
            return;
        }
        ++m_page;
        // Drops repeats the query let through, such as ids past the first 300. append() counts
        // what is left: 10 rows with 5 repeats give 5, fewer than 6, and end the lap.
        const QSet<QString> seen(m_seen.cbegin(), m_seen.cend());
        QList<QJsonObject> fresh;
        for (const QJsonObject &row : *rows) {
            if (!seen.contains(Json::id(row.value(QStringLiteral("id")))))
                fresh << row;
        }
        shuffleAgainst(fresh, QStringLiteral("v"));
        // m_items is set here because the generation still matches: only load() clears the list,
        // and it bumps the number.
        append(*m_items, fresh);
        emit itemsChanged();
        pageDone(generation, before);
    });
}

void HomeFeedState::nextLap(int generation)
{
    const int before = int(m_items->size());
    feedBoth(this, getFeed(feedQuery(m_tab)), getLives(m_tab),
             [this, generation, before](const ApiResult &feed, const ApiResult &lives) {
                 const auto rows = feed.ok() ? FeedReply::rows(feed.value()) : std::nullopt;
                 auto liveRows = lives.ok() ? FeedReply::rows(lives.value()) : std::nullopt;
                 // On failure the old lap stays as it was. m_more is still false, so the next
                 // loadMore() tries for a new lap again.
                 if (generation != m_generation || !rows || !liveRows) {
                     m_loading = false;
                     return;
                 }
                 QList<QJsonObject> videos = *rows;
                 // Both shuffles come before append(), which changes the last item they compare
                 // with. Broadcasts need the check too, as they open the lap when no videos came.
                 shuffleAgainst(videos, QStringLiteral("v"));
                 shuffleAgainst(*liveRows, QStringLiteral("l"));
                 // Raised before append() stamps it on the items: video 815 goes from "v:0:815" to
                 // "v:1:815" and so gets a new page.
                 ++m_lap;
                 // Emptied so that `skip` no longer holds back the videos of the last lap.
                 m_seen.clear();
                 m_lives = *liveRows;
                 m_liveAt = 0;
                 m_sinceLive = 0;
                 m_page = 1;
                 m_more = true;
                 append(*m_items, videos);
                 emit itemsChanged();
                 pageDone(generation, before);
             });
}

void HomeFeedState::pageDone(int generation, int lengthBefore)
{
    // Cleared first, or the loadMore() inside ensureAhead() would return at once.
    m_loading = false;
    // The growth test stops the chain: without it, replies that add nothing would set off one
    // request after another. The generation is checked again because a listener to itemsChanged
    // may have called load().
    if (generation == m_generation && m_items && m_items->size() > lengthBefore)
        ensureAhead();
}

void HomeFeedState::append(QList<FeedItemRef> &list, const QList<QJsonObject> &rows)
{
    // Counts the rows before unacceptable ones are skipped, so those alone do not end the lap.
    if (rows.size() < kFeedFullPage)
        m_more = false;
    if (rows.isEmpty() && m_seen.isEmpty()) {
        appendLives(list, 0);
        return;
    }
    for (const QJsonObject &row : rows) {
        if (!VideoRecord::acceptable(row)) {
            // Skipped by the service from now on, as if it had been shown.
            if (const QString id = Json::id(row.value(QStringLiteral("id"))); !id.isEmpty())
                m_seen << id;
            continue;
        }
        auto item = std::make_shared<FeedItem>();
        item->video = std::make_shared<VideoRecord>(row);
        item->lap = m_lap;
        m_seen << item->video->id();
        list << item;
        // The count carries over between pages. With a broadcast due every 5, a page of 8 videos
        // places one after the fifth and leaves 3, so the next follows the second video of the
        // next page.
        ++m_sinceLive;
        if (m_sinceLive >= m_liveEvery && m_liveAt < m_lives.size()) {
            auto live = std::make_shared<FeedItem>();
            live->isLive = true;
            live->live = m_lives.at(m_liveAt++);
            live->lap = m_lap;
            list << live;
            m_sinceLive = 0;
        }
    }
    // The broadcasts left over close the lap.
    if (!m_more)
        appendLives(list, m_liveAt);
}

void HomeFeedState::appendLives(QList<FeedItemRef> &list, int from)
{
    for (int k = from; k < m_lives.size(); ++k) {
        auto live = std::make_shared<FeedItem>();
        live->isLive = true;
        live->live = m_lives.at(k);
        live->lap = m_lap;
        list << live;
    }
    // Marks them all as used, so a later append() in this lap adds none twice.
    m_liveAt = int(m_lives.size());
}

// Compares ids without the lap, since the same row may return in a new one. If the list ends in
// v:815, a batch of 815, 12, 40 becomes 12, 40, 815. A single row stays, having nothing to change
// places with.
void HomeFeedState::shuffleAgainst(QList<QJsonObject> &rows, const QString &prefix) const
{
    if (m_shuffle)
        m_shuffle(rows);
    // The row that ends the list on screen never opens the next batch.
    if (rows.size() > 1 && m_items && !m_items->isEmpty()
        && m_items->last()->id() == prefix + QLatin1Char(':') + Json::id(rows.first().value(QStringLiteral("id"))))
        rows.move(0, rows.size() - 1);
}

void HomeFeedState::changed(int i)
{
    if (!m_items)
        return;
    m_index = i;
    emit indexChanged();
    preload(i);
    // With 10 items, index 6 is the first to ask for more.
    if (i >= m_items->size() - kFeedAhead)
        loadMore();
}

void HomeFeedState::ensureAhead()
{
    // The same limit as in changed(), for a list that is short before anyone turns a page.
    if (m_items && !m_items->isEmpty() && m_items->size() - 1 - m_index < kFeedAhead)
        loadMore();
}

void HomeFeedState::preload(int from) const
{
    int found = 0;
    for (int k = from + 1; m_items && k < m_items->size() && found < kFeedPreload; ++k) {
        const FeedItemRef &item = m_items->at(k);
        // Broadcasts are passed over uncounted, so the search goes on until two videos are found
        // or the list ends.
        if (item->isLive)
            continue;
        VideoCache::preload(item->video->url());
        ++found;
    }
}

void HomeFeedState::remove(const FeedItem *item)
{
    if (!m_items)
        return;
    QList<FeedItemRef> &list = *m_items;
    const auto at = std::find_if(list.begin(), list.end(), [item](const FeedItemRef &i) { return i.get() == item; });
    if (at == list.end())
        return;
    const int pos = int(at - list.begin());
    // Taken before the removals, which may free the item. Copies in later places go too, while
    // earlier ones stay. Walking from the back keeps `pos` and the places still to visit
    // unchanged.
    const QString id = item->id();
    for (int k = int(list.size()) - 1; k > pos; --k) {
        if (list.at(k)->id() == id)
            list.removeAt(k);
    }
    list.removeAt(pos);
    // The index number stays if it still fits, so the item after a removed current one takes its
    // place. Removing the last of 3 at index 2 gives 1; an empty list gives 0.
    if (m_index >= list.size())
        m_index = std::max(0, int(list.size()) - 1);
    emit itemsChanged();
    emit indexChanged();
}

void HomeFeedState::setEntering(bool entering)
{
    if (m_entering == entering)
        return;
    m_entering = entering;
    emit enteringChanged();
}

} // namespace tamvo::app
