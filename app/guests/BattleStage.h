#pragma once

// The stage of a broadcast linked with others: every accepted broadcast in
// its own seat, the score bar and clock while a battle scores, the best
// gifters of each side, each seat's result. The other broadcasts' video is
// received here as previews that count no viewer; the owner hands in the
// record and its own pieces at every change.

#include "guests/Battle.h"
#include "guests/BattleSeat.h"
#include "guests/GuestFeeds.h"
#include "guests/GuestTile.h"
#include "guests/GuestsState.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace tamvo::app {

class LiveViewer;

class BattleStage : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        BattleRecord battle;
        QString myLiveId;
        // What the owner's own seat shows; the stage keeps it as a child
        // while it is handed in and gives it back with the next one.
        QPointer<QWidget> myVideo;
        BattleTap onTapAvatar;
        std::function<void(const QString &liveId)> onTapOther;
        // The owner's first three guest tiles, laid over its seat.
        QList<QPointer<QWidget>> myGuestTiles;
        QHash<QString, GuestsState> othersGuests;
        QString myStatus;
        bool showVideo = true;
        int height = 0;
    };
    // One other broadcast's receiver.
    struct Feed {
        QString liveId;
        LiveViewer *viewer = nullptr;
        bool hasVideo = false;
        bool failed = false;
        bool stalled = false;
        int attempt = 0;
    };

    explicit BattleStage(QWidget *parent = nullptr);
    ~BattleStage() override;

    // The local clock (UTC), for tests that skew it.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return m_in; }

    // What the stage reads and shows, for its owner and tests.
    QStringList others() const;
    std::optional<GuestsState> theirGuests() const;
    const Feed *feed(const QString &liveId) const;
    BattleSeat *seatOf(const QString &liveId) const;
    int secondsLeft() const;
    QString clockText() const;
    BattleClock clock() const;
    qint64 offsetMs() const { return m_offsetMs; }
    int seatRowHeight() const { return m_rowHeight; }
    QSize sizeHint() const override;

    // Redraws now, as the 500 ms timer does.
    void redraw();

protected:
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    void sync(const BattleRecord &before);
    void connectAll();
    void connectFeed(const QString &liveId, int attempt);
    void retry(const QString &liveId, LiveViewer *viewer);
    void release(Feed &feed);
    QDateTime serviceNow() const;
    QColor colorOf(const QJsonObject &member, const std::optional<QJsonObject> &me, const QList<QJsonObject> &order) const;
    BattleSeat *seat(const QJsonObject &member, std::optional<QColor> color, bool showScore, bool withMvps, qreal nameSize);
    QWidget *otherVideo(BattleSeat *seat, const QString &liveId, const QJsonObject &streamer);
    // The other broadcast's first three guests as tiles; none unless `shown`
    // (a one-against-one link) and the other side has guests.
    QList<QWidget *> theirTiles(bool shown, bool compact, bool scoring);
    void build();

    Inputs m_in;
    std::function<QDateTime()> m_clock;
    qint64 m_offsetMs = 0;
    QHash<QString, Feed> m_feeds;
    QHash<QString, BattleSeat *> m_seats;
    QTimer m_timer;
    GuestFeeds *m_theirFeeds = nullptr;
    QList<GuestTile *> m_theirTiles;
    QList<HiddenAudio *> m_theirHidden;
    BattleScoreBar *m_bar;
    BattleMultiScoreBar *m_multi;
    BattleMvps *m_mvpLeft;
    BattleMvps *m_mvpRight;
    int m_rowHeight = 0;
    bool m_built = false;
};

} // namespace tamvo::app
