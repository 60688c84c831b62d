// The room's guest seats: the grid, the conversation, the side column, the
// streamer's presence notice and the hidden receivers that keep guests heard.
#include "room/LiveRoomScreen.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "engine/media/VideoView.h"
#include "guests/Battle.h"
#include "guests/BattleStage.h"
#include "guests/GuestDialogs.h"
#include "guests/GuestStage.h"
#include "live/Likes.h"
#include "live/LiveChat.h"
#include "live/LiveOverlay.h"
#include "look/FxVideo.h"
#include "media/LiveMediaPublisher.h"
#include "media/LiveMediaViewer.h"
#include "room/LiveRoom.h"

#include <QPointer>

namespace tamvo::app {

namespace {
// Turning the id into plain text here lets one QString serve as the key into plus and m_speaking
// and be compared with guest ids.
QString roomStageId(const QJsonObject &user) { return Format::plain(user.value(QStringLiteral("id"))); }
} // namespace

// The notice is a child of m_roomView from the start, because placeStage positions it in that
// widget's coordinates. The grid and the conversation are not made here; renderStage creates each
// one the first time its layout is needed.
void LiveRoomScreen::buildStage()
{
    auto *area = new GuestStageArea;
    area->setObjectName(QStringLiteral("roomStageArea"));
    area->setProperty(LiveClearSwipe::tapThrough, true);
    // The grid and the conversation take their geometry from placeStage, so it has to run again
    // whenever the area changes size.
    area->onResize = [this] { placeStage(); };
    m_stageArea = area;
    m_side = new GuestSide;
    m_side->setObjectName(QStringLiteral("roomGuestSide"));
    m_side->hide();
    m_hostNotice = new PresenceNotice(m_roomView);
    m_hostNotice->setObjectName(QStringLiteral("roomHostNotice"));
    m_hostNotice->hide();
}

GuestSeat LiveRoomScreen::hostSeat() const
{
    const LiveRoomState &s = m_room->state();
    const QJsonObject streamer = m_room->streamer();
    GuestSeat seat{streamer};
    if (hostShows()) {
        media::VideoRenderer *renderer = m_room->viewer()->renderer();
        seat.videoSource = renderer;
        // The lambda copies the effects as they are now. A view made from it later starts with
        // that copy, and renderStage then hands the current effects to the views it finds in the
        // grid.
        seat.makeVideo = [renderer, fx = s.fx] { return new FxVideo(renderer, fx, false); };
    }
    // Before there is any guest state the streamer's microphone counts as on.
    seat.mic = s.guests ? s.guests->hostMic : true;
    if (s.guests)
        seat.coins = s.guests->hostCoins;
    const QString id = roomStageId(streamer);
    if (s.plus.contains(id))
        seat.plus = s.plus.value(id);
    // The seat may be tapped after the room is gone, hence the QPointer. The streamer is read at
    // the tap, not captured, so the mini profile opens with the data of that moment.
    seat.onTap = [room = QPointer<LiveRoom>(m_room)] {
        if (room)
            room->openMini(room->streamer());
    };
    seat.status = hostNotice();
    seat.speaking = m_room->m_speaking && m_room->m_speaking->has(id);
    return seat;
}

// Starts from what guestSeatOf derives from the guest's info, then replaces parts of it for the
// own seat. The plus entry, tap and speaking mark are set for both kinds. The grid asks for the
// full form and the side column for the compact one.
GuestSeat LiveRoomScreen::guestSeat(const GuestInfo &info, bool compact) const
{
    const LiveRoomState &s = m_room->state();
    const QString id = info.id();
    // Without guestSelf() an entry bearing my id is treated like another guest's and drawn from
    // the received feeds.
    const bool own = m_room->guestSelf() && id == m_room->myId();
    // The own seat shows what this client sends, not what comes back.
    GuestSeat seat = guestSeatOf(info, own ? nullptr : m_room->m_feeds, {compact, s.battle.has_value(), battleScoring(s.battle)});
    if (own) {
        // My own camera, mirrored as the camera is, while it sends video.
        LivePublisher *pub = m_room->guestSelf()->publisher();
        if (pub && pub->video && pub->hasVideo()) {
            media::VideoRenderer *renderer = pub->renderer();
            seat.videoSource = renderer;
            seat.makeVideo = [renderer] {
                auto *view = new media::VideoView;
                view->setRenderer(renderer);
                view->setCover(true);
                view->setMirror(true);
                return view;
            };
        }
        // The local publisher knows these better than the guest list does, so its microphone state
        // wins, and the waiting mark and status text are cleared.
        seat.mic = m_room->guestSelf()->micOn();
        seat.pending = false;
        seat.status.clear();
        seat.label = t(QStringLiteral("Você"));
    }
    if (s.plus.contains(id))
        seat.plus = s.plus.value(id);
    // The info is captured by value, since the reference passed in need not outlive this call
    // while the tap comes later.
    seat.onTap = [room = QPointer<LiveRoom>(m_room), info] {
        if (room)
            room->tapGuest(info);
    };
    seat.speaking = m_room->m_speaking && m_room->m_speaking->has(id);
    return seat;
}

// Brings the stage in line with the room's state and can be called again after each change. Grid,
// conversation and side column all require guest state and no battle, so a battle hides all three.
// The grid and conversation widgets are kept once made and only shown or hidden. Closures handed
// to them hold a QPointer, as they may run after the room has gone.
void LiveRoomScreen::renderStage()
{
    const LiveRoomState &s = m_room->state();
    const bool failed = s.ended || s.error.has_value();
    const bool seated = m_room->guestSelf() != nullptr;
    const bool requested = s.guestRequest == QStringLiteral("REQUESTED");
    const bool mayAsk = !seated && !m_room->isMe() && !m_room->params().ghost;
    QPointer<LiveRoom> room(m_room);
    const bool grid = !s.battle && s.guests && s.guests->grid();
    const bool talk = !s.battle && s.guests && s.guests->talk();
    const bool side = !s.battle && s.guests && s.guests->side();
    // The guests without a seat on the stage are in the list.
    const auto guestList = [this, room] {
        if (!room || !room->state().guests)
            return;
        GuestListSheet::open(this, [room](const GuestInfo &g) {
            if (room)
                room->tapGuest(g);
        }, *room->state().guests);
    };
    if (grid) {
        if (!m_grid)
            m_grid = new GuestGrid(m_stageArea);
        // Being seated takes precedence over a pending request: a seated guest reads "Vaga livre"
        // even while guestRequest is still "REQUESTED".
        const QString label = seated ? t(QStringLiteral("Vaga livre"))
                                     : requested ? t(QStringLiteral("Aguardando o streamer")) : t(QStringLiteral("Pedir para entrar"));
        m_grid->set(*s.guests, {hostSeat(), [this](const GuestInfo &g) { return guestSeat(g, false); },
                                [label, room, ask = !seated && !m_room->isMe()] {
                                    EmptySeatLook look{label};
                                    if (ask)
                                        look.onTap = [room] {
                                            if (room)
                                                room->guestButton();
                                        };
                                    return look;
                                }});
        // The streamer's look follows the room's effects.
        for (FxVideo *video : m_grid->findChildren<FxVideo *>())
            video->setState(s.fx);
    }
    if (m_grid)
        m_grid->setVisible(grid);
    if (talk) {
        if (!m_talk)
            m_talk = new TalkStage(m_stageArea);
        TalkStage::Inputs in;
        in.onMore = guestList;
        in.host = m_room->streamer();
        in.title = Format::plain(m_room->params().live.value(QStringLiteral("title")));
        in.onTap = [room](const QJsonObject &user, const std::optional<GuestInfo> &guest) {
            if (!room)
                return;
            if (guest)
                room->tapGuest(*guest);
            else
                room->openMini(user);
        };
        in.emptyLabel = seated ? t(QStringLiteral("Vaga livre")) : requested ? t(QStringLiteral("Aguardando")) : t(QStringLiteral("Entrar"));
        if (mayAsk)
            in.onEmpty = [room] {
                if (room)
                    room->guestButton();
            };
        in.plus = s.plus;
        const QString hostId = roomStageId(m_room->streamer());
        const QString myId = m_room->myId();
        const QString notice = hostNotice();
        const std::optional<GuestsState> guests = s.guests;
        // Ids, notice and guests are copied, so answers match this render even if the state moves
        // on; only the feeds are looked up at call time. The own id gets no status because its
        // picture and sound are sent from here, not received.
        in.statusOf = [this, hostId, myId, notice, guests](const QString &id) -> QString {
            if (id == hostId)
                return notice;
            if (id == myId || !guests)
                return {};
            const GuestInfo *g = guests->of(id);
            return g ? guestStatusOf(*g, m_room->m_feeds) : QString();
        };
        QStringList ids{hostId};
        for (const GuestInfo &g : s.guests->guests)
            ids << g.id();
        for (const QString &id : ids)
            if (m_room->m_speaking && m_room->m_speaking->has(id))
                in.speaking.insert(id);
        m_talk->set(*s.guests, in);
    }
    if (m_talk)
        m_talk->setVisible(talk);
    // With neither grid nor conversation the area has nothing to tap, so mouse events pass through
    // to what lies beneath it.
    m_stageArea->setAttribute(Qt::WA_TransparentForMouseEvents, !grid && !talk);
    if (side) {
        std::optional<EmptySeatLook> empty;
        // For the streamer and for a seated guest this stays unset, so the column is given no
        // empty seat to draw.
        if (!m_room->isMe() && !seated) {
            EmptySeatLook look{requested ? t(QStringLiteral("Aguardando o streamer")) : t(QStringLiteral("Pedir para entrar")), true};
            look.onTap = [room] {
                if (room)
                    room->guestButton();
            };
            empty = look;
        }
        m_side->set(*s.guests, {[this](const GuestInfo &g) { return guestSeat(g, true); }, empty, guestList});
    }
    m_side->setVisible(side && !failed);

    const QString notice = hostNotice();
    // No guest state counts as the streamer filling the screen. In the grid and the conversation
    // the same notice text travels with the streamer's seat instead, through hostSeat and
    // statusOf.
    const bool fullHost = !s.guests || s.guests->fullScreenHost();
    const bool noticeShown = !notice.isEmpty() && !s.battle && fullHost && !failed;
    if (noticeShown)
        m_hostNotice->set(notice, Format::plain(m_room->streamer().value(QStringLiteral("nickname"))), false);
    m_hostNotice->setVisible(noticeShown);

    // Receivers whose video is not drawn stay heard.
    QList<media::VideoRenderer *> quiet;
    // The streamer's receiver joins the list only when video exists and neither the room nor a
    // battle is showing it.
    if (m_room->viewer() && s.hasVideo && !hostShows() && !s.battle)
        quiet << m_room->viewer()->renderer();
    if (m_room->m_feeds && s.guests)
        quiet << m_room->m_feeds->unseen(s.guests->guests);
    HiddenAudio::keep(m_hidden, quiet, m_roomView);
}

// The battle stage's height: its limit holds the score bar and the gifters' row.
int LiveRoomScreen::battleHeight() const { return std::max(140, int(stageMaxHeight(this))); }

// Works in three coordinate systems: battle stage and hearts are placed within m_front, grid and
// conversation within the stage area, and the notice within m_roomView.
void LiveRoomScreen::placeStage()
{
    if (!m_stageArea)
        return;
    const QRect area = m_stageArea->rect();
    if (m_battleStage)
        m_battleStage->setGeometry(0, m_stageArea->mapTo(m_front, QPoint()).y(), m_front->width(), battleHeight());
    // The hearts at the right of the chat's row, their bottom on its bottom.
    if (m_chat && m_heartsHide) {
        const QWidget *chatArea = m_chat->parentWidget();
        const QRect row(chatArea->mapTo(m_front, QPoint()), chatArea->size());
        const QSize hearts = m_heartsHide->sizeHint();
        // QRect::right() and bottom() name the last pixel inside, hence the + 1. A row from x 0
        // with width 480 has right() 479, so hearts 60 wide start at 420 and end flush with the
        // row.
        m_heartsHide->setGeometry(row.right() + 1 - hearts.width(), row.bottom() + 1 - hearts.height(), hearts.width(),
                                  hearts.height());
    }
    if (m_grid)
        m_grid->fit(area, m_roomView->size());
    if (m_talk)
        m_talk->setGeometry(area);
    if (m_hostNotice->isVisibleTo(m_roomView)) {
        // Leaves at least 12 pixels on either side and caps the height at 200. In a view 400 wide
        // the notice may take 376; one that is 300 wide starts at x 50.
        const QSize s = m_hostNotice->sizeHint().boundedTo(QSize(m_roomView->width() - 24, 200));
        m_hostNotice->setGeometry((m_roomView->width() - s.width()) / 2, int(m_roomView->height() * 0.56), s.width(), s.height());
        m_hostNotice->stackUnder(m_likeLayer);
    }
}

} // namespace tamvo::app
