#pragma once

// The three stages of guest seats: the grid layouts, the side column beside a
// full-screen streamer and the audio-only conversation. Each is set from the
// broadcast's guest state and its owner's seat values, keeps its seat
// widgets between settings and draws only as many seats as it has room for.

#include "guests/GuestTile.h"
#include "guests/GuestsState.h"

#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QWidget>

namespace tamvo::app {

class Avatar;

// The room a screen leaves for its stage; its seats follow its size.
class GuestStageArea : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Called when the area moves or changes size.
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent *) override;
    void moveEvent(QMoveEvent *) override;
};

// The guest seats of a grid: the streamer, the guests on screen, free seats.
class GuestGrid : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        GuestSeat host;
        std::function<GuestSeat(const GuestInfo &)> tileOf;
        std::function<EmptySeatLook()> emptySeat;
    };
    explicit GuestGrid(QWidget *parent = nullptr);
    void set(const GuestsState &state, const Inputs &inputs);

    // The arrangement drawn for a grid of `size` cells: 2, 4, 6 or 9 (other
    // sizes take the next larger one, 9 at most).
    static int arrangement(int size);
    // The cells of an arrangement inside `box`, the streamer's first.
    static QList<QRectF> cells(int arrangement, const QSizeF &box);
    // The grid's height on a screen (it takes the full width).
    static qreal heightOn(int arrangement, const QSizeF &screen);
    QList<QWidget *> seats() const { return m_order; }
    // Takes the top of `area` at the height the grid has on `screen`.
    void fit(const QRect &area, const QSizeF &screen);

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void place();
    int m_arrangement = 4;
    GuestTile *m_host;
    QHash<QString, GuestTile *> m_tiles;
    QList<EmptySeat *> m_empty;
    QList<QWidget *> m_order;
};

// The column of small seats beside the full-screen streamer.
class GuestSide : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        std::function<GuestSeat(const GuestInfo &)> tileOf;
        std::optional<EmptySeatLook> emptySeat;
        std::function<void()> onMore;
    };
    static constexpr int pillHeight = 28;
    static constexpr int gap = 5;
    explicit GuestSide(QWidget *parent = nullptr);
    void set(const GuestsState &state, const Inputs &inputs);
    // The column's width on a screen `screenWidth` wide.
    static qreal widthOf(qreal screenWidth);
    static qreal widthOf(const QWidget *context);
    // Guests beyond the three seats, counted on the pill; 0 without a pill.
    int moreCount() const { return m_more; }
    QList<GuestTile *> tiles() const;
    bool emptyShown() const;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void place();
    qreal m_width = 56;
    int m_more = 0;
    QList<QJsonObject> m_pillUsers;
    QList<Avatar *> m_pillAvatars;
    QHash<QString, GuestTile *> m_tiles;
    QStringList m_order;
    EmptySeat *m_empty;
    std::function<void()> m_onMore;
};

class TalkSeat;

// The audio-only conversation: the streamer above a grid of round seats.
class TalkStage : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QJsonObject host;
        QString title;
        // The streamer's seat gets no GuestInfo.
        std::function<void(const QJsonObject &user, const std::optional<GuestInfo> &guest)> onTap;
        QString emptyLabel;
        std::function<void()> onEmpty;
        QHash<QString, GiftPlus> plus;
        std::function<QString(const QString &userId)> statusOf;
        QSet<QString> speaking;
        // The "+N" seat: the guests that found no seat.
        std::function<void()> onMore = {};
    };
    static constexpr int perRow = 4;
    explicit TalkStage(QWidget *parent = nullptr);
    void set(const GuestsState &state, const Inputs &inputs);

    // How the seats sit in a grid of `room` height and `width`, four a row:
    // every guest's seat, free seats up to the number asked for; on a short
    // stage the rows get lower and the avatars smaller before a free seat is
    // left out, and guests that still find no room are counted on the last
    // seat ("+N"), never dropped unseen.
    struct Fit {
        int drawn = 0;
        int avatar = 54;
        qreal cellHeight = 0;
        int more = 0; // guests counted on the last seat
    };
    static constexpr int smallestAvatar = 28;
    // Seats the state asks for (never fewer than its guests), and whether
    // they are drawn dense.
    static int seatCount(const GuestsState &state);
    static bool dense(int seats) { return seats > 8; }
    static Fit fit(int seats, int guests, qreal width, qreal room);
    int seatsDrawn() const { return m_fit.drawn; }
    const Fit &fitted() const { return m_fit; }
    QList<TalkSeat *> seatWidgets() const { return m_seats; }
    TalkSeat *hostSeat() const { return m_host; }

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void build();
    void place();
    GuestsState m_state;
    Inputs m_in;
    TalkSeat *m_host;
    QList<TalkSeat *> m_seats;
    Fit m_fit;
    int m_titleHeight = 0;
};

// One round seat of the conversation: avatar in its speaking ring with the
// microphone badge, gift badge, name, notice line and (for the streamer) coins.
class TalkSeat : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QJsonObject user;
        bool free = false;
        bool mic = false;
        int avatar = 54;
        std::optional<GiftPlus> plus;
        QString status;
        std::optional<qint64> coins;
        QString emptyLabel;
        std::function<void()> onTap;
        bool speaking = false;
        int more = 0; // the overflow sign: guests without a seat of their own
    };
    // A seat's height beyond its avatar: the ring's room and two lines.
    static constexpr int extraHeight = 55;
    explicit TalkSeat(QWidget *parent = nullptr);
    ~TalkSeat() override;
    void set(const Look &look);
    const Look &look() const { return m_look; }
    SpeakingRing *ring() const { return m_ring; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void moveEvent(QMoveEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void place();
    Look m_look;
    QString m_avatarKey;
    SpeakingRing *m_ring = nullptr;
    QPointer<GiftPlusBadge> m_plus;
};

} // namespace tamvo::app
