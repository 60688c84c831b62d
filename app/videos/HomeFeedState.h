#pragma once

#include "core/ApiException.h"
#include "videos/VideoRecord.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace tamvo::app {

// One page of the home feed: a video or a broadcast, with the lap in which it
// was appended.
struct FeedItem {
    bool isLive = false;
    VideoRef video;
    QJsonObject live;
    int lap = 0;

    QString rowId() const;
    // "v:815" or "l:101": the same row whatever the lap.
    QString id() const;
    // "v:2:815": the page's identity, so a row of a later lap gets a fresh page.
    QString key() const;
};
using FeedItemRef = std::shared_ptr<FeedItem>;

// The home feed's list: videos and broadcasts fetched together, a broadcast
// after every `liveEvery` videos, further pages by `skip` ("foryou") or
// `page` ("following"), a new lap when a tab runs dry, the next two videos
// fetched to disk. Replies of a load that another load replaced, or of a
// page asked for a list since replaced, are dropped.
class HomeFeedState : public QObject {
    Q_OBJECT
public:
    // Shuffles rows in place; replaceable so tests can keep the service's order.
    using Shuffle = std::function<void(QList<QJsonObject> &rows)>;

    explicit HomeFeedState(QObject *parent = nullptr);

    const QString &tab() const { return m_tab; }
    // Null while a load runs; empty when nothing came or the load failed.
    const std::optional<QList<FeedItemRef>> &items() const { return m_items; }
    int index() const { return m_index; }
    int liveEvery() const { return m_liveEvery; }
    int lap() const { return m_lap; }
    bool more() const { return m_more; }
    bool isLoading() const { return m_loading; }
    bool entering() const { return m_entering; }
    const FeedItemRef *current() const;
    // Clean mode is on and the current item is a video.
    bool cleanNow() const;

    void load();
    void select(const QString &tab);
    void loadMore();
    void changed(int i);
    void remove(const FeedItem *item);
    void setEntering(bool entering);
    void setShuffle(Shuffle shuffle) { m_shuffle = std::move(shuffle); }

signals:
    // The list was replaced, grew or shrank, or the tab changed.
    void itemsChanged();
    void indexChanged();
    void enteringChanged();
    // A load failed; the screen shows it (no exception: the general text).
    void loadFailed(const std::optional<tamvo::app::ApiException> &error);

private:
    void append(QList<FeedItemRef> &list, const QList<QJsonObject> &rows);
    void appendLives(QList<FeedItemRef> &list, int from);
    void shuffleAgainst(QList<QJsonObject> &rows, const QString &prefix) const;
    void nextLap(int generation);
    void pageDone(int generation, int lengthBefore);
    void ensureAhead();
    void preload(int from) const;

    QString m_tab = QStringLiteral("foryou");
    std::optional<QList<FeedItemRef>> m_items;
    QStringList m_seen;
    QList<QJsonObject> m_lives;
    int m_liveEvery = 5;
    int m_liveAt = 0;
    int m_sinceLive = 0;
    int m_page = 1;
    bool m_more = true;
    bool m_loading = false;
    int m_lap = 0;
    int m_index = 0;
    bool m_entering = false;
    // Bumped by every load: a reply for an older list is dropped.
    int m_generation = 0;
    Shuffle m_shuffle;
};

namespace FeedReply {
// The rows of a reply: absent or null is none; a reply that is not a record,
// or rows that are not a list of records, give nothing (malformed).
std::optional<QList<QJsonObject>> rows(const QJsonValue &reply);
// `liveEvery`: 5 when absent, cut to an integer and clamped to 1..100; one
// that is not a number gives nothing (malformed).
std::optional<int> liveEvery(const QJsonValue &reply);
} // namespace FeedReply

} // namespace tamvo::app
