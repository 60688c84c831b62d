/*
 * Lays out the seats of a battle or joint broadcast, receives the other broadcasts' video and
 * keeps the scores and the countdown current. setInputs() is the way in: it stores the new inputs,
 * adjusts the clock offset, opens and closes receivers to match the record, and then redraws.
 * Receiver events and a half-second timer lead to the same redraw, which runs build(). build()
 * works everything out again from the stored inputs and the feeds, reusing seats by live id and
 * deleting those no longer placed. Receivers that fail are replaced after growing pauses, and each
 * callback first checks that its receiver is still the current one.
 */
#include "guests/BattleStage.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "core/Timers.h"
#include "live/Level.h"
#include "look/FxVideo.h"
#include "media/LiveMediaViewer.h"

#include <QPainter>
#include <QResizeEvent>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace tamvo::app {

namespace {
constexpr int kStageGap = 2;
// With the 4 pixels above the row this makes the 48 that build() sets aside below the seats.
constexpr int kStageMvpRow = 44;

QString stageLiveOf(const QJsonObject &m) { return battleIdText(m.value(QStringLiteral("liveId"))); }

// Another broadcast's picture: its received video, else a dark box with the
// streamer's avatar (no feed, failed, or hidden) or a spinner (connecting).
class BattleFeedView : public QWidget {
public:
    explicit BattleFeedView(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("battleFeedView"));
        // Qt does not clear the background of an opaque widget, so paintEvent() must fill the
        // whole rectangle, even under a video.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setProperty("battleSeatOwned", true);
    }
    void set(media::VideoRenderer *renderer, const QJsonObject &streamer, bool spinner)
    {
        m_streamer = streamer;
        // A picture wins over the spinner, so both are never shown together.
        m_spinner = spinner && !renderer;
        if (renderer && !m_video) {
            m_video = new FxVideo(renderer, LiveFxState(), false, this);
            m_video->setObjectName(QStringLiteral("battleOtherVideo"));
            m_video->setGeometry(rect());
            m_video->show();
        } else if (!renderer && m_video) {
            delete m_video;
            m_video = nullptr;
        }
        update();
    }
    bool showsVideo() const { return m_video != nullptr; }
    bool spinning() const { return m_spinner; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // The video is not in a layout and has to follow the size by hand.
        if (m_video)
            m_video->setGeometry(rect());
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), BattleColors::dark);
        if (m_video)
            return;
        p.setRenderHint(QPainter::Antialiasing);
        // A box of 56 by 56 in the middle: the avatar fills it, the spinner uses the inner 28 by
        // 28.
        const QRectF box(width() / 2.0 - 28, height() / 2.0 - 28, 56, 56);
        if (m_spinner) {
            p.setPen(QPen(LiveColors::stroke, 3, Qt::SolidLine, Qt::RoundCap));
            // QPainter counts angles in sixteenths of a degree, so 5760 is a full turn and 270 *
            // 16 a three-quarter arc. One step per 4 milliseconds makes a turn of about 23
            // seconds, and the minus sign makes it clockwise. The angle comes from the time of
            // day, so no state is kept between paints.
            const int turn = int((QDateTime::currentMSecsSinceEpoch() / 4) % 5760);
            p.drawArc(box.adjusted(14, 14, -14, -14), -turn, 270 * 16);
            return;
        }
        const QJsonValue pic = m_streamer.value(QStringLiteral("pictureUrl"));
        BadgePaint::avatar(p, this, box, Format::safeText(m_streamer.value(QStringLiteral("nickname"))),
                           pic.isString() ? pic.toString() : QString(), 0, 0);
    }

private:
    FxVideo *m_video = nullptr;
    QJsonObject m_streamer;
    bool m_spinner = false;
};
} // namespace

// The time comes from a replaceable function, which the offset in sync() is measured against. The
// timer is only set up here; setInputs() starts it, as there is nothing to count down before.
BattleStage::BattleStage(QWidget *parent)
    : QWidget(parent), m_clock([] { return QDateTime::currentDateTimeUtc(); }), m_bar(new BattleScoreBar(this)),
      m_multi(new BattleMultiScoreBar(this)), m_mvpLeft(new BattleMvps(28, true, this)), m_mvpRight(new BattleMvps(28, true, this))
{
    setObjectName(QStringLiteral("battleStage"));
    m_mvpLeft->setObjectName(QStringLiteral("battleMvpsLeft"));
    m_mvpRight->setObjectName(QStringLiteral("battleMvpsRight"));
    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // A hidden stage skips the work, and showEvent() builds it again when it comes back.
        if (isVisible())
            redraw();
    });
}

BattleStage::~BattleStage()
{
    // The timer and the receivers are shut down while the stage's members still exist, because
    // their callbacks use them.
    m_timer.stop();
    for (Feed &f : m_feeds)
        release(f);
    if (m_theirFeeds)
        m_theirFeeds->dispose();
}

QSize BattleStage::sizeHint() const { return {360, m_in.height > 0 ? m_in.height : 320}; }

// The order matters: the old record is kept before the move so that sync() can compare the two,
// and the receivers are matched before redraw() because the seats read them. Calling it again with
// a changed copy is the normal way to update the stage.
void BattleStage::setInputs(Inputs inputs)
{
    const BattleRecord before = m_in.battle;
    const bool first = !m_built;
    m_in = std::move(inputs);
    m_built = true;
    sync(first ? BattleRecord() : before);
    connectAll();
    // Receivers that were kept must follow a changed showVideo; new ones already got it in
    // connectFeed().
    for (Feed &f : m_feeds)
        if (f.viewer)
            f.viewer->showVideo(m_in.showVideo);
    // Created once and then kept, so later inputs only sync the guests. Without exactly one other
    // broadcast theirGuests() is empty.
    if (!m_theirFeeds)
        m_theirFeeds = new GuestFeeds([this] {
            if (isVisible())
                redraw();
        }, this);
    m_theirFeeds->showVideo(m_in.showVideo);
    m_theirFeeds->sync(theirGuests(), QString());
    if (!m_timer.isActive())
        m_timer.start();
    redraw();
}

// A record with a new `now` sets the offset; a copy with the same `now` keeps it.
void BattleStage::sync(const BattleRecord &before)
{
    // Measuring again from an old `now` would turn the clock back. If `now` is 12:00:00 and the
    // local clock says 11:59:58, the offset is +2000 milliseconds; taking the same record again
    // ten seconds later would give -8000.
    const QJsonValue now = m_in.battle ? m_in.battle->value(QStringLiteral("now")) : QJsonValue();
    if (before && before->value(QStringLiteral("now")) == now)
        return;
    // A `now` that cannot be read leaves the previous offset in place.
    if (const auto at = Format::parseDate(now))
        m_offsetMs = m_clock().msecsTo(*at);
}

QDateTime BattleStage::serviceNow() const { return m_clock().addMSecs(m_offsetMs); }
int BattleStage::secondsLeft() const { return battleSecondsLeft(m_in.battle, serviceNow()); }
QString BattleStage::clockText() const { return battleClockText(m_in.battle, serviceNow()); }

BattleClock BattleStage::clock() const
{
    // The end text replaces the time once the status is "RESULT". The second value is set during
    // the last 20 seconds and stays set after the end.
    const bool ended = m_in.battle && m_in.battle->value(QStringLiteral("status")) == QJsonValue(QStringLiteral("RESULT"));
    const int left = secondsLeft();
    return {ended ? t(QStringLiteral("Fim")) : clockText(), ended || left <= 20, ended};
}

QStringList BattleStage::others() const { return battleOtherLiveIds(m_in.battle, m_in.myLiveId); }

// Keeps a pool of at most three tiles, filled by position and not by guest, so a tile may show
// someone else after a guest leaves. With shown false the list is empty and the pool is emptied.
QList<QWidget *> BattleStage::theirTiles(bool shown, bool compact, bool scoring)
{
    const std::optional<GuestsState> theirs = shown ? theirGuests() : std::nullopt;
    const QList<GuestInfo> guests = theirs ? theirs->guests.mid(0, 3) : QList<GuestInfo>();
    // Trimming first means that the pool is never longer than the guest list, so in the loop below
    // a missing tile is always the next one to append.
    while (m_theirTiles.size() > guests.size())
        delete m_theirTiles.takeLast();
    QList<QWidget *> out;
    for (int i = 0; i < guests.size(); ++i) {
        const GuestInfo &g = guests[i];
        if (i == m_theirTiles.size()) {
            auto *tile = new GuestTile(this);
            tile->setObjectName(QStringLiteral("battleTheirGuest"));
            m_theirTiles.append(tile);
        }
        GuestSeat seat = guestSeatOf(g, m_theirFeeds, {compact, true, scoring, BattleColors::blue});
        const QJsonObject user = g.user;
        // The user is copied into the callback because the guest list ends with this call, while
        // onTapAvatar is read at the tap and so is the latest one.
        seat.onTap = [this, user] {
            if (m_in.onTapAvatar)
                m_in.onTapAvatar(user);
        };
        m_theirTiles[i]->set(seat);
        out << m_theirTiles[i];
    }
    // The tiles' guests whose video is not drawn are still heard.
    HiddenAudio::keep(m_theirHidden, m_theirFeeds ? m_theirFeeds->unseen(guests) : QList<media::VideoRenderer *>(), this);
    return out;
}

std::optional<GuestsState> BattleStage::theirGuests() const
{
    // Guests are drawn only next to a single opponent; with two or three others, or an unknown
    // guest state, there is no value.
    const QStringList ids = others();
    if (ids.size() != 1 || !m_in.othersGuests.contains(ids.first()))
        return std::nullopt;
    return m_in.othersGuests.value(ids.first());
}

// Null when the broadcast is not being received. The pointer leads into m_feeds, so use it at once
// and do not keep it across connectAll() or connectFeed().
const BattleStage::Feed *BattleStage::feed(const QString &liveId) const
{
    auto it = m_feeds.constFind(liveId);
    return it == m_feeds.constEnd() ? nullptr : &*it;
}

BattleSeat *BattleStage::seatOf(const QString &liveId) const { return m_seats.value(liveId); }

// ---- receiving the other broadcasts -------------------------------------------

void BattleStage::release(Feed &feed)
{
    // A feed already released has no viewer, so a second call does nothing.
    if (!feed.viewer)
        return;
    // The callbacks are cut before dispose(), so shutting down cannot lead back into retry() or
    // redraw(). The object itself goes later, from the event loop.
    feed.viewer->onVideo = nullptr;
    feed.viewer->onStall = nullptr;
    feed.viewer->onFailed = nullptr;
    feed.viewer->dispose();
    feed.viewer->deleteLater();
    feed.viewer = nullptr;
}

void BattleStage::connectAll()
{
    const QStringList wanted = others();
    // Drops receivers whose broadcast left the record; erase() returns the next entry, so the loop
    // advances only in the other case.
    for (auto it = m_feeds.begin(); it != m_feeds.end();) {
        if (!wanted.contains(it.key())) {
            release(*it);
            it = m_feeds.erase(it);
        } else {
            ++it;
        }
    }
    // Feeds that exist are left alone, including failed ones, so new inputs do not interrupt a
    // running picture or cut short a retry pause.
    for (const QString &id : wanted)
        if (!m_feeds.contains(id))
            connectFeed(id, 0);
}

void BattleStage::connectFeed(const QString &liveId, int attempt)
{
    // On a retry the old receiver is still in the map and has to be released before its entry
    // goes.
    if (m_feeds.contains(liveId)) {
        release(m_feeds[liveId]);
        m_feeds.remove(liveId);
    }
    if (liveId.isEmpty())
        return;
    auto *viewer = new LiveViewer({}, this);
    viewer->showVideo(m_in.showVideo);
    // The feed starts without video, so its seat shows the spinner until onVideo; the attempt
    // number is carried over for the next pause.
    m_feeds.insert(liveId, Feed{liveId, viewer, false, false, false, attempt});
    // Each callback acts only while this receiver is still the one kept.
    auto current = [this, liveId, viewer]() -> Feed * {
        auto it = m_feeds.find(liveId);
        return it != m_feeds.end() && it->viewer == viewer ? &*it : nullptr;
    };
    viewer->onVideo = [this, current] {
        if (Feed *f = current()) {
            f->hasVideo = true;
            redraw();
        }
    };
    viewer->onStall = [this, current](bool stalled) {
        // Repeated reports of the same state cause no redraw.
        if (Feed *f = current(); f && f->stalled != stalled) {
            f->stalled = stalled;
            redraw();
        }
    };
    viewer->onFailed = [this, liveId, viewer] { retry(liveId, viewer); };
    // The viewer reports a closed watch even after it went with this stage.
    viewer->watch(liveId, false, true, [self = QPointer<BattleStage>(this), liveId, viewer, current](const ApiResult &r) {
        // The guard must come before current(), which reads the stage's own map.
        if (!self)
            return;
        Feed *f = current();
        if (!f)
            return;
        // A successful start sets the count back, so a later failure begins again with the 2
        // second pause.
        if (r.ok())
            f->attempt = 0;
        else
            self->retry(liveId, viewer);
    });
}

// Tries again after 2, 4, 6 and 8 seconds; then the seat shows the avatar.
void BattleStage::retry(const QString &liveId, LiveViewer *viewer)
{
    // Both onFailed and a failed watch end up here; a report from a receiver that was replaced or
    // dropped is ignored.
    auto it = m_feeds.find(liveId);
    if (it == m_feeds.end() || it->viewer != viewer)
        return;
    // The first connection is attempt 0 and waits 2 * (0 + 1) = 2 seconds, attempt 3 waits 8. When
    // attempt 4 fails too, five connections have been tried and the feed is marked failed, which
    // ends the spinner.
    if (it->attempt >= 4) {
        it->failed = true;
        redraw();
        return;
    }
    const int attempt = it->attempt;
    // The feed may change during the pause, so the receiver is compared once more. This also
    // covers two failures from one receiver: the first timer replaces it, and the second finds
    // another one and does nothing.
    Timers::singleShot(this, std::chrono::seconds(2 * (attempt + 1)), [this, liveId, viewer, attempt] {
        auto again = m_feeds.find(liveId);
        if (again != m_feeds.end() && again->viewer == viewer)
            connectFeed(liveId, attempt + 1);
    });
}

// ---- drawing ------------------------------------------------------------------

QColor BattleStage::colorOf(const QJsonObject &member, const std::optional<QJsonObject> &me,
                            const QList<QJsonObject> &order) const
{
    const QString id = stageLiveOf(member);
    // Without two sides each broadcast gets the palette color of its position in the order, and
    // gold if it is not listed.
    if (!battleTwoSided(m_in.battle)) {
        for (qsizetype i = 0; i < order.size(); ++i)
            if (stageLiveOf(order[i]) == id)
                return BattleColors::palette(int(i));
        return BattleColors::gold;
    }
    // When the own broadcast is not among the members, the first in the order takes red and the
    // rest blue.
    if (!me)
        return !order.isEmpty() && stageLiveOf(order.first()) == id ? BattleColors::red : BattleColors::blue;
    if (battleTeamOf(member) != battleTeamOf(*me))
        return BattleColors::blue;
    // Teammates share red only in a team battle; otherwise just the own broadcast is red, even if
    // another carries the same team number.
    if (battleTeams(m_in.battle))
        return BattleColors::red;
    return id == stageLiveOf(*me) ? BattleColors::red : BattleColors::blue;
}

QWidget *BattleStage::otherVideo(BattleSeat *seat, const QString &liveId, const QJsonObject &streamer)
{
    // Reuses the seat's view if it already has one, so a running video is not rebuilt at each
    // redraw.
    auto *view = dynamic_cast<BattleFeedView *>(seat->video());
    if (!view)
        view = new BattleFeedView(seat);
    const auto guests = m_in.othersGuests.constFind(liveId);
    // An unknown guest state counts as visible; only a known one with the host's camera off or the
    // host away hides the picture.
    const bool hidden = guests != m_in.othersGuests.constEnd() && (!guests->hostCam || guests->hostAway);
    const Feed *f = feed(liveId);
    const bool shows = f && f->hasVideo && !hidden && m_in.showVideo && f->viewer;
    // The spinner means that video may still come: the feed exists, has not failed or shown
    // anything yet, and is not hidden. In the other cases without a picture the avatar stays.
    view->set(shows ? f->viewer->renderer() : nullptr, streamer, f && !f->failed && !hidden && !f->hasVideo);
    return view;
}

BattleSeat *BattleStage::seat(const QJsonObject &member, std::optional<QColor> color, bool showScore, bool withMvps,
                              qreal nameSize)
{
    // Finds the seat by live id or creates it, so a seat keeps its video when the order changes. A
    // missing opponent has an empty id and gets the seat under the empty key.
    const QString liveId = stageLiveOf(member);
    BattleSeat *s = m_seats.value(liveId);
    if (!s) {
        s = new BattleSeat(this);
        s->setObjectName(liveId.isEmpty() ? QStringLiteral("battleSeatEmpty") : QStringLiteral("battleSeat_") + liveId);
        m_seats.insert(liveId, s);
        s->show();
    }
    // The check for an empty id keeps an empty seat from passing as the own one when myLiveId is
    // empty too.
    const bool mine = !liveId.isEmpty() && liveId == m_in.myLiveId;
    BattleSeat::Look look;
    look.streamer = battleMap(member.value(QStringLiteral("streamer")));
    look.color = color;
    look.outcome = battleOutcomeOf(m_in.battle, member);
    // The place is shown only without two sides, and only when it is a number.
    const QJsonValue place = member.value(QStringLiteral("place"));
    if (!battleTwoSided(m_in.battle) && place.isDouble())
        look.place = Json::wholeInt(place, 0);
    if (member.value(QStringLiteral("mvp")).isObject())
        look.mvp = member.value(QStringLiteral("mvp")).toObject();
    if (showScore)
        look.score = battleScore(member);
    if (withMvps) {
        QList<QJsonObject> top;
        for (const QJsonValue &v : member.value(QStringLiteral("top")).toArray())
            if (v.isObject())
                top.append(v.toObject());
        look.mvps = top;
    }
    look.nameSize = nameSize;
    if (mine) {
        // The own seat takes its status and picture straight from the inputs; there is no feed for
        // it.
        look.status = m_in.myStatus;
        s->setVideo(m_in.myVideo);
    } else if (!liveId.isEmpty()) {
        const auto guests = m_in.othersGuests.constFind(liveId);
        const Feed *f = feed(liveId);
        // Away goes before trouble, and trouble covers both a reconnecting host and a stalled
        // receiver.
        if (guests != m_in.othersGuests.constEnd() && guests->hostAway)
            look.status = QStringLiteral("away");
        else if ((guests != m_in.othersGuests.constEnd() && guests->hostReconnecting) || (f && f->stalled))
            look.status = QStringLiteral("trouble");
        s->setVideo(otherVideo(s, liveId, look.streamer));
    } else {
        s->setVideo(otherVideo(s, liveId, look.streamer));
    }
    BattleTap tap;
    // The own seat and an empty one get no tap. For the others onTapOther comes first and receives
    // the live id; without it the tap goes to onTapAvatar.
    if (!mine && !liveId.isEmpty()) {
        if (m_in.onTapOther)
            tap = [cb = m_in.onTapOther, liveId](const QJsonObject &) { cb(liveId); };
        else
            tap = m_in.onTapAvatar;
    }
    s->set(look, tap);
    return s;
}

void BattleStage::redraw()
{
    build();
    update();
}

void BattleStage::resizeEvent(QResizeEvent *) { build(); }
void BattleStage::showEvent(QShowEvent *) { build(); }

void BattleStage::build()
{
    // May run from a resize or show event before the first inputs, so the record can be absent and
    // the order empty.
    const QList<QJsonObject> order = battleOrder(m_in.battle, m_in.myLiveId);
    const int lives = int(order.size());
    const bool scoring = battleScoring(m_in.battle);
    const bool twoSided = battleTwoSided(m_in.battle);
    const auto me = battleMe(m_in.battle, m_in.myLiveId);
    const int myTeam = me ? battleTeamOf(*me) : 0;
    const BattleClock clk = clock();

    QList<QWidget *> mine;
    // Guest tiles are shown only with two lives, at most three of them; pointers to deleted tiles
    // are skipped.
    for (const QPointer<QWidget> &w : m_in.myGuestTiles)
        if (w && mine.size() < 3)
            mine.append(w);
    if (lives != 2)
        mine.clear();
    // These tiles come in with the inputs, so the surplus is hidden and not deleted.
    for (const QPointer<QWidget> &w : m_in.myGuestTiles)
        if (w && !mine.contains(w.data()))
            w->hide();
    const auto theirs = theirGuests();
    const int theirCount = lives == 2 && theirs ? int(std::min<qsizetype>(3, theirs->guests.size())) : 0;
    // The larger side decides for both, so the height and the compact form match left and right.
    const int tiles = std::max(int(mine.size()), theirCount);
    const QList<QWidget *> their = theirTiles(lives == 2, tiles >= 2, scoring);

    const int w = width();
    const int maxH = m_in.height > 0 ? m_in.height : height();
    const qreal r = tiles == 1 || lives > 2 ? 1.0 : 0.89;
    // The smallest of three limits wins: a share of the width, 46 percent of the window, and the
    // height left after the 28 for the bar and the 48 for the fans. With a width of 480, a window
    // of 860, a height of 560 and no guests, these are 427.2, 395.6 and 484, so h is 395.
    int h = int(std::min({w * r, window()->height() * 0.46, qreal(maxH - (scoring ? 28 : 0) - (scoring && twoSided ? 48 : 0))}));
    // The floor of 140 wins even if the given height is smaller.
    h = std::max(h, 140);
    m_rowHeight = h;

    int y = 0;
    m_bar->setVisible(scoring && twoSided);
    m_multi->setVisible(scoring && !twoSided);
    if (scoring) {
        if (twoSided) {
            // The teams other than the own one are added up as the other side: totals of 900 and
            // 1150 with own team 0 give 900 against 1150.
            const QMap<int, qint64> teams = battleTeamScores(m_in.battle);
            qint64 theirsScore = 0;
            for (auto it = teams.begin(); it != teams.end(); ++it)
                if (it.key() != myTeam)
                    theirsScore += it.value();
            m_bar->set(teams.value(myTeam), theirsScore, clk);
            m_bar->setGeometry(0, y, w, 26);
        } else {
            // Both lists are filled in the same pass, so a score and its color share an index.
            QList<qint64> scores;
            QList<QColor> colors;
            for (const QJsonObject &m : order) {
                scores.append(battleScore(m));
                colors.append(colorOf(m, me, order));
            }
            m_multi->set(scores, colors, clk);
            m_multi->setGeometry(0, y, w, 26);
        }
        y += 26 + kStageGap;
    }

    QSet<BattleSeat *> used;
    // A width of 480 gives halves of 239, with the right one starting at x = 241.
    const int half = (w - kStageGap) / 2;
    auto column = [&](const QList<QJsonObject> &members, int x) {
        // At least 1, so an empty column does not divide by zero. Two members in a height of 395
        // get (395 - 2) / 2 = 196 each, the second starting 198 below the first.
        const int n = std::max<int>(1, int(members.size()));
        const int cellH = (h - kStageGap * (n - 1)) / n;
        for (int i = 0; i < members.size(); ++i) {
            const std::optional<QColor> color = scoring ? std::optional(colorOf(members[i], me, order)) : std::nullopt;
            BattleSeat *s = seat(members[i], color, scoring && !twoSided, scoring && !twoSided, 10.5);
            s->setGeometry(x, y + i * (cellH + kStageGap), half, cellH);
            used.insert(s);
        }
    };
    QList<QJsonObject> left;
    QList<QJsonObject> right;
    if (lives <= 2) {
        // value() answers an empty object for a missing member, which becomes the empty seat.
        const QJsonObject first = order.value(0);
        const QJsonObject second = order.value(1);
        left = {first};
        right = {second};
        auto place = [&](const QJsonObject &m, int x, std::optional<QColor> color, const QList<QWidget *> &guestTiles) {
            BattleSeat *s = seat(m, color, false, false, 11.5);
            used.insert(s);
            if (guestTiles.size() == 1) {
                // A single guest gets the lower half under the seat: of 395 the seat takes 196 and
                // the tile the remaining 197.
                const int sh = (h - kStageGap) / 2;
                s->setGeometry(x, y, half, sh);
                guestTiles.first()->setParent(this);
                guestTiles.first()->setGeometry(x, y + sh + kStageGap, half, h - sh - kStageGap);
                // Changing the parent hides a widget, so it is shown again, and raised because a
                // seat may have been created after it.
                guestTiles.first()->show();
                guestTiles.first()->raise();
                return;
            }
            s->setGeometry(x, y, half, h);
            // Two or three guests lie over the bottom of the seat, two per row, filled from the
            // top. A half of 239 gives tiles of 74 by 98; with three of them and h = 395 the rows
            // start at 395 - 6 - 196 - 4 = 189 and 395 - 6 - 98 = 291.
            const int tileW = int((0.64 * half - 4) / 2);
            const int tileH = tileW * 4 / 3;
            for (int i = 0; i < guestTiles.size(); ++i) {
                const int row = i / 2;
                const int rows = int((guestTiles.size() + 1) / 2);
                guestTiles[i]->setParent(this);
                guestTiles[i]->setGeometry(x + 6 + (i % 2) * (tileW + 4), y + h - 6 - (rows - row) * tileH - (rows - row - 1) * 4, tileW, tileH);
                guestTiles[i]->show();
                guestTiles[i]->raise();
            }
        };
        place(first, 0, scoring ? std::optional(BattleColors::red) : std::nullopt, mine);
        place(second, half + kStageGap, scoring ? std::optional(BattleColors::blue) : std::nullopt,
              their);
    } else {
        if (lives == 3 && battleTeams(m_in.battle)) {
            // The own team goes left whatever its size, so the split may be one and two or two and
            // one.
            for (const QJsonObject &m : order)
                (battleTeamOf(m) == myTeam ? left : right).append(m);
        } else if (lives == 3) {
            left = order.mid(0, 1);
            right = order.mid(1);
        } else {
            // Four lives are split by position, so battleOrder() decides who shares a column.
            left = order.mid(0, 2);
            right = order.mid(2);
        }
        column(left, 0);
        column(right, half + kStageGap);
    }
    // Seats are deleted only after the new ones are placed, since only then is it known which were
    // used.
    for (auto it = m_seats.begin(); it != m_seats.end();) {
        if (!used.contains(*it)) {
            delete *it;
            it = m_seats.erase(it);
        } else {
            ++it;
        }
    }
    y += h;

    const bool mvpRow = scoring && twoSided;
    m_mvpLeft->setVisible(mvpRow);
    m_mvpRight->setVisible(mvpRow);
    if (mvpRow) {
        QList<QJsonObject> l;
        QList<QJsonObject> rgt;
        for (const QJsonObject &m : order) {
            // In a team battle the own team is on the left; otherwise it is the first broadcast in
            // the order, just as the seats are placed.
            const bool onLeft = battleTeams(m_in.battle) ? battleTeamOf(m) == myTeam : stageLiveOf(m) == stageLiveOf(order.first());
            (onLeft ? l : rgt).append(m);
        }
        m_mvpLeft->set(battleMergeTop(l), BattleColors::red, m_in.onTapAvatar);
        m_mvpRight->set(battleMergeTop(rgt), BattleColors::blue, m_in.onTapAvatar);
        // The left size serves both sides, which keeps the two rows mirrored 4 pixels from each
        // edge.
        const QSize ms = m_mvpLeft->sizeHint();
        m_mvpLeft->setGeometry(4, y + 4, ms.width(), ms.height());
        m_mvpRight->setGeometry(w - ms.width() - 4, y + 4, ms.width(), ms.height());
        y += 4 + kStageMvpRow;
    }
    // Seats created during this pass lie above older widgets, so the bars are brought to the front
    // again.
    m_bar->raise();
    m_multi->raise();
}

} // namespace tamvo::app
