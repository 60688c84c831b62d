// The studio's guest seats: the streamer's own tile and the guests' tiles on
// the grid, the conversation and the side column, the menu on a guest, the
// guest sheet and the hidden receivers that keep guests heard.
#include "studio/LiveStudioScreen.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "guests/BattleStage.h"
#include "guests/GuestDialogs.h"
#include "guests/GuestHostSheet.h"
#include "guests/GuestStage.h"
#include "live/LiveOverlay.h"
#include "look/FxVideo.h"
#include "media/LiveMediaPublisher.h"
#include "studio/LiveStudio.h"
#include "ui/Message.h"

#include <QPointer>

namespace tamvo::app {

// Does nothing unless the studio is on air. The sheet opens on the requests and guests held in the
// state at that moment, plus a flag saying whether a battle is running.
void LiveStudioScreen::openGuests(LiveStudio *studio)
{
    const LiveStudioState &s = studio->state();
    if (!studio->onAir())
        return;
    // The sheet may call back after the studio is destroyed; QPointer then reads null and the tap
    // on a user is dropped.
    QPointer<LiveStudio> self(studio);
    GuestHostSheet::open(studio, s.battle.has_value(), studio->liveId(), [self](const QJsonObject &user) {
        if (self)
            self->openMini(user);
    }, s.requests, s.guests);
}

// Opens the menu on one guest and turns the returned choice into a request or a profile. A menu
// closed without a choice, or a word not matched below, sends nothing.
void LiveStudioScreen::tapGuest(LiveStudio *studio, const GuestInfo &info)
{
    const bool talk = studio->state().guests && studio->state().guests->talk();
    QPointer<LiveStudio> self(studio);
    GuestDialogs::showHostGuestMenu(studio, info, talk, [self, info](const std::optional<QString> &choice) {
        if (!self || !choice)
            return;
        // The live id is read when the choice arrives, while `info` is the copy captured when the
        // menu opened.
        const QString live = self->liveId();
        const QString id = info.id();
        // The menu entry is a toggle, so the request carries the opposite of the captured flag:
        // hostMic true sends mic=false. Only the field being changed is sent, so the camera
        // setting is not part of a mic request.
        if (*choice == QLatin1String("mic"))
            Message::guard(self, Api::put(Api::path(QStringLiteral("/live/{}/guests/media"), {live}),
                                          {{QStringLiteral("UserId"), id}, {QStringLiteral("mic"), !info.hostMic}}));
        else if (*choice == QLatin1String("cam"))
            Message::guard(self, Api::put(Api::path(QStringLiteral("/live/{}/guests/media"), {live}),
                                          {{QStringLiteral("UserId"), id}, {QStringLiteral("cam"), !info.hostCam}}));
        else if (*choice == QLatin1String("profile"))
            self->openMini(info.user);
        else if (*choice == QLatin1String("remove"))
            Message::guard(self, Api::post(Api::path(QStringLiteral("/live/{}/guests/{}/remove"), {live, id})));
    });
}

// A guest found in the state's list gets the status from guestStatusOf(). The feeds alone decide
// only for an id not in that list, and then the answer is "trouble" or empty, never "away".
QString LiveStudioScreen::guestStatus(LiveStudio *studio, const QString &id)
{
    const LiveStudioState &s = studio->state();
    if (const GuestInfo *g = s.guests ? s.guests->of(id) : nullptr)
        return guestStatusOf(*g, studio->m_feeds);
    return studio->m_feeds && studio->m_feeds->troubled(id) ? QStringLiteral("trouble") : QString();
}

// Needs m_onAir to exist, since the side column is its direct child rather than part of the stage
// area. The grid and the conversation are left out here; renderStage() creates them when first
// needed.
void LiveStudioScreen::buildStage()
{
    auto *area = new GuestStageArea;
    area->setObjectName(QStringLiteral("studioStageArea"));
    area->onResize = [this] { placeStage(); };
    m_stageArea = area;
    m_side = new GuestSide(m_onAir);
    m_side->setObjectName(QStringLiteral("studioGuestSide"));
    m_side->hide();
}

// The own tile gets a video source only while the publisher has video and the guests' state does
// not put hostTier at "off". Otherwise both the source and the factory stay unset.
GuestSeat LiveStudioScreen::hostSeat() const
{
    const LiveStudioState &s = m_studio->state();
    LivePublisher *pub = m_studio->publisher();
    GuestSeat seat{Session::instance()->user()};
    if (pub->video && !(s.guests && s.guests->hostTier == QLatin1String("off"))) {
        media::VideoRenderer *renderer = pub->renderer();
        seat.videoSource = renderer;
        // The factory keeps the effects and mirroring as they are now. A video already built does
        // not follow later changes through it; renderStage() pushes those to the grid's videos.
        seat.makeVideo = [renderer, fx = s.fx, mirror = pub->front] { return new FxVideo(renderer, fx, mirror); };
    }
    seat.mic = pub->mic;
    if (s.guests)
        seat.coins = s.guests->hostCoins;
    seat.label = t(QStringLiteral("Você"));
    const QString me = m_studio->myId();
    if (s.plus.contains(me))
        seat.plus = s.plus.value(me);
    seat.speaking = m_studio->m_speaking && m_studio->m_speaking->has(me);
    return seat;
}

GuestSeat LiveStudioScreen::guestSeat(const GuestInfo &info, bool compact) const
{
    const LiveStudioState &s = m_studio->state();
    const QString id = info.id();
    GuestSeat seat = guestSeatOf(info, m_studio->m_feeds, {compact, s.battle.has_value(), battleScoring(s.battle)});
    if (s.plus.contains(id))
        seat.plus = s.plus.value(id);
    // The tap holds a guarded studio pointer and its own copy of the guest, and tapGuest() is
    // static, so it does not depend on this screen.
    seat.onTap = [studio = QPointer<LiveStudio>(m_studio), info] {
        if (studio)
            tapGuest(studio, info);
    };
    seat.speaking = m_studio->m_speaking && m_studio->m_speaking->has(id);
    return seat;
}

// Fills and shows the layout that the guests' state asks for; a battle turns off grid,
// conversation and column alike. Widgets are created once, then hidden and reused. Positions come
// from placeStage(), which moves the column only once it has been made visible here.
void LiveStudioScreen::renderStage()
{
    const LiveStudioState &s = m_studio->state();
    QPointer<LiveStudio> studio(m_studio);
    const bool grid = !s.battle && s.guests && s.guests->grid();
    const bool talk = !s.battle && s.guests && s.guests->talk();
    const bool side = !s.battle && s.guests && s.guests->side();
    auto openSheet = [studio] {
        if (studio)
            openGuests(studio);
    };
    if (grid) {
        if (!m_grid)
            m_grid = new GuestGrid(m_stageArea);
        m_grid->set(*s.guests, {hostSeat(), [this](const GuestInfo &g) { return guestSeat(g, false); },
                                [openSheet] { return EmptySeatLook{t(QStringLiteral("Vaga livre")), false, openSheet}; }});
        // Videos that already exist keep their old effects and mirroring unless told, for example
        // after a switch between front and back camera.
        for (FxVideo *video : m_grid->findChildren<FxVideo *>()) {
            video->setState(s.fx);
            video->setMirror(m_studio->publisher()->front);
        }
    }
    if (m_grid)
        m_grid->setVisible(grid);
    if (talk) {
        if (!m_talk)
            m_talk = new TalkStage(m_stageArea);
        TalkStage::Inputs in;
        in.host = Session::instance()->user();
        in.title = Format::plain(s.live ? s.live->value(QStringLiteral("title")) : QJsonValue());
        in.onTap = [studio](const QJsonObject &, const std::optional<GuestInfo> &guest) {
            if (studio && guest)
                tapGuest(studio, *guest);
        };
        in.emptyLabel = t(QStringLiteral("Vaga livre"));
        in.onEmpty = openSheet;
        in.onMore = openSheet;
        in.plus = s.plus;
        in.statusOf = [studio](const QString &id) { return studio ? guestStatus(studio, id) : QString(); };
        // Without a speaking tracker the set stays empty and nobody is marked. The streamer is not
        // looked up through the guest list, so the own id is checked separately.
        if (m_studio->m_speaking) {
            if (m_studio->m_speaking->has(m_studio->myId()))
                in.speaking.insert(m_studio->myId());
            for (const GuestInfo &g : s.guests->guests)
                if (m_studio->m_speaking->has(g.id()))
                    in.speaking.insert(g.id());
        }
        m_talk->set(*s.guests, in);
    }
    if (m_talk)
        m_talk->setVisible(talk);
    // With neither grid nor conversation shown, the area lets clicks through to what lies beneath.
    // The side column is not its child and still takes taps.
    m_stageArea->setAttribute(Qt::WA_TransparentForMouseEvents, !grid && !talk);
    // The battle stage lies over this area: the column keeps its height free.
    m_stageArea->setMinimumHeight(s.battle ? battleHeight() : 0);
    if (side)
        m_side->set(*s.guests, {[this](const GuestInfo &g) { return guestSeat(g, true); },
                                EmptySeatLook{t(QStringLiteral("Vaga livre")), true, openSheet}, openSheet});
    m_side->setVisible(side);

    // Guests whose video is not drawn stay heard.
    HiddenAudio::keep(m_hidden, m_studio->m_feeds && s.guests ? m_studio->m_feeds->unseen(s.guests->guests)
                                                              : QList<media::VideoRenderer *>(),
                      this);
}

// The fraction is dropped here once, so the height reserved in renderStage() and the one given to
// the battle stage in placeStage() come from the same calculation.
int LiveStudioScreen::battleHeight() const { return int(stageMaxHeight(this, 26)); }

void LiveStudioScreen::placeStage()
{
    // A resize can come before buildStage() has run; past this point the battle stage and the side
    // column must exist too.
    if (!m_stageArea)
        return;
    const QRect area = m_stageArea->rect();
    // The area's top is translated into m_onAir coordinates, which requires the area to sit
    // somewhere inside m_onAir. Only y is taken, so the battle stage spans the full width whatever
    // the area's side margins.
    m_battleStage->setGeometry(0, m_stageArea->mapTo(m_onAir, QPoint()).y(), m_onAir->width(), battleHeight());
    if (m_grid)
        m_grid->fit(area, size());
    if (m_talk)
        m_talk->setGeometry(area);
    // isVisibleTo() also holds while m_onAir itself is not yet on screen, so the column is placed
    // before the first show. With m_onAir 400 wide and the column 90, x is 400 - 90 - 10 = 300.
    if (m_side->isVisibleTo(m_onAir))
        m_side->move(m_onAir->width() - m_side->width() - 10, 70);
    // Siblings created later stack above earlier ones, so the column is lifted again on each
    // placement.
    m_side->raise();
}

} // namespace tamvo::app
