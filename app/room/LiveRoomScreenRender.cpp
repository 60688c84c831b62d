// How a viewer's room follows its state: what shows in the preview and the
// entered room, the bars, the battle and where the layers go.
#include "room/LiveRoomScreen.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "core/Realtime.h"
#include "guests/BattleStage.h"
#include "guests/GuestStage.h"
#include "live/Entry.h"
#include "live/GiftImage.h"
#include "live/GiftSend.h"
#include "live/Goals.h"
#include "live/GiftQueue.h"
#include "live/LiveChat.h"
#include "live/LiveChatInput.h"
#include "live/LiveFocus.h"
#include "live/LiveIcons.h"
#include "live/LiveOverlay.h"
#include "live/LiveSpinner.h"
#include "live/LivePeople.h"
#include "room/LiveRoom.h"
#include "room/RoomLook.h"
#include "live/LiveStatus.h"
#include "live/Likes.h"
#include "live/Member.h"
#include "live/QuickGift.h"
#include "live/StageBackground.h"
#include "look/FxVideo.h"
#include "guests/GuestSelf.h"
#include "media/AudioSettings.h"
#include "media/LiveAudio.h"
#include "media/LiveMediaPublisher.h"
#include "media/LiveMediaViewer.h"
#include "ui/Navigator.h"
#include "ui/ShellIcons.h"
#include "ui/Theme.h"
#include "ui/UiAvatar.h"
#include "ui/UiButtons.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {

// The page on the navigator that holds a widget, if any.
QWidget *routeOf(QWidget *w)
{
    // Climbs until the parent is a Navigator, so the result is the navigator's direct child and
    // not the widget that was passed in. A null start, or a chain that ends at a top-level widget,
    // gives null.
    for (; w && w->parentWidget(); w = w->parentWidget())
        if (qobject_cast<Navigator *>(w->parentWidget()))
            return w;
    return nullptr;
}

} // namespace

// Decides whether the host's picture may be drawn, both for the full-screen video and for the
// host's place in a battle. Without guest data a running video is enough; with it, the camera must
// be on, the tier must not be "off" and the host must not be away.
bool LiveRoomScreen::hostShows() const
{
    const LiveRoomState &s = m_room->state();
    if (!m_room->viewer() || !s.hasVideo)
        return false;
    if (!s.guests)
        return true;
    return s.guests->hostCam && s.guests->hostTier != QLatin1String("off") && !s.guests->hostAway;
}

// Away wins over trouble when both hold. A stalled stream counts as trouble even without guest
// data, and an empty string means there is nothing to report.
QString LiveRoomScreen::hostNotice() const
{
    const LiveRoomState &s = m_room->state();
    if (s.guests && s.guests->hostAway)
        return QStringLiteral("away");
    if ((s.guests && s.guests->hostReconnecting) || s.stalled)
        return QStringLiteral("trouble");
    return {};
}

void LiveRoomScreen::render()
{
    const LiveRoomState &s = m_room->state();
    const bool active = m_room->params().active;
    // Keyed by the room, and set again on each render, so the hold is dropped once the room is
    // inactive, left or ended. An error alone does not drop it.
    KeepAwake::set(m_room, active && s.entered && !s.ended);
    QWidget *route = routeOf(m_room);
    // Registration needs a page on a navigator. If that or another condition fails, the entry for
    // the same level and room is forgotten instead, so each render settles it one way or the
    // other.
    if (active && s.entered && !s.ended && route)
        LiveFocus::liveRoute(s.level, m_room, route,
                             t(QStringLiteral("{0} ao vivo"), {Format::safeText(m_room->streamer().value(QStringLiteral("nickname")))}));
    else
        LiveFocus::forgetRoute(s.level, m_room);
    // Visibility is switched before the render call because placeLayers(), at the end of both
    // paths, asks whether the preview is visible to choose the stacking order.
    m_preview->setVisible(!s.entered);
    m_roomView->setVisible(s.entered);
    // Each part repaints itself where it changed: a repaint of the whole
    // screen here would redraw the video and every layer for each like.
    if (!s.entered)
        renderPreview();
    else
        renderRoom();
}

void LiveRoomScreen::renderPreview()
{
    const LiveRoomState &s = m_room->state();
    // Tests whether an error is present, not its text, so an error with an empty message still
    // counts as failed.
    const bool failed = s.ended || s.error;
    m_previewChip->setVisible(!failed);
    // The name gets at most 60 percent of the card: 400 pixels of width allow 240.
    m_previewName->setMaximumWidth(std::max(0, int(width() * 0.6)));
    m_previewPanel->setVisible(failed);
    m_previewTap->setVisible(!failed);
    m_previewText->setText(s.ended ? t(QStringLiteral("Esta live terminou")) : s.error.value_or(QString()));
    // Retry is offered for an error only; a broadcast that has ended cannot be tried again.
    m_previewRetry->setVisible(failed && !s.ended);
    if (m_room->viewer() && s.hasVideo) {
        if (!m_video) {
            m_video = new FxVideo(m_room->viewer()->renderer(), s.fx, false, this);
            m_video->setObjectName(QStringLiteral("roomVideo"));
        }
        // The video may still sit in the room view from an earlier entry. Qt hides a widget when
        // its parent changes, so the show() below is needed as well.
        m_video->setParent(this);
        m_video->setRenderer(m_room->viewer()->renderer());
        m_video->setState(s.fx);
        m_video->show();
        m_video->lower();
    } else if (m_video) {
        m_video->hide();
    }
    m_spinner->setParent(this);
    m_spinner->setVisible(!(m_room->viewer() && s.hasVideo) && s.running && !failed);
    placeLayers();
}

void LiveRoomScreen::renderRoom()
{
    const LiveRoomState &s = m_room->state();
    const bool failed = s.ended || s.error.has_value();
    const bool ghost = m_room->params().ghost;
    const bool isMe = m_room->isMe();
    // Without guest data the host has the whole screen. This one flag gates the video, the spinner
    // and the host's plus badge, so they give way together when guests share the stage.
    const bool fullHost = !s.guests || s.guests->fullScreenHost();
    // Drawing writes back to the room here: a clear level left over from watching is reset once
    // the room has ended or failed.
    if (failed && s.clear != 0)
        m_room->m_s.clear = 0;
    // The change of parent hides the video. The setVisible(showVideo) further down brings it back
    // if it is due.
    if (m_video && m_video->parentWidget() != m_roomView) {
        m_video->setParent(m_roomView);
    }
    m_spinner->setParent(m_roomView);
    // A battle draws the host through m_battleVideo, so the full-screen video stays hidden for as
    // long as one is on.
    const bool showVideo = hostShows() && !s.battle && fullHost;
    if (showVideo) {
        if (!m_video) {
            m_video = new FxVideo(m_room->viewer()->renderer(), s.fx, false, m_roomView);
            m_video->setObjectName(QStringLiteral("roomVideo"));
        }
        // Set on each render, so the widget follows if the room's viewer hands out another
        // renderer.
        m_video->setRenderer(m_room->viewer()->renderer());
        m_video->setState(s.fx);
    }
    if (m_video)
        m_video->setVisible(showVideo);
    m_spinner->setVisible(!s.hasVideo && s.running && !failed && !s.battle && fullHost);
    const bool talk = !s.battle && s.guests && s.guests->talk();
    m_stageBg->setVisible(s.battle || (s.guests && (s.guests->talk() || s.guests->grid())));
    m_stageBg->setTalk(talk);
    renderBattle(failed);
    m_likeLayer->setVisible(!failed && !isMe && !ghost);
    // The badges are kept by user id; the streamer's plain id picks the host's own. With no entry
    // the iterator is at the end and must not be read, hence the check before setPlus().
    const auto hostPlus = s.plus.constFind(Format::plain(m_room->streamer().value(QStringLiteral("id"))));
    const bool plusShown = hostPlus != s.plus.constEnd() && !s.battle && fullHost;
    if (plusShown)
        m_hostPlus->setPlus(*hostPlus);
    m_hostPlus->setVisible(plusShown);
    renderBars();
    renderStage();

    // Without a gift queue to ask, the line counts as a combo of 1.
    m_banner->setLine(s.bannerGift, m_room->m_gifts ? m_room->m_gifts->comboOf(s.bannerGift) : 1);
    m_bannerHide->setVisible(s.bannerGift.has_value());
    m_entry->setRecord(failed ? std::nullopt : s.entry);
    m_entry->setVisible(!failed && s.entry.has_value());
    // Only changes reach the parts below: each one lays itself out anew.
    const std::optional<QJsonObject> pinned = failed ? std::nullopt : s.pinned;
    // The moderator flag is compared too, because it decides whether the bar gets an unpin action.
    // The same pin has to be set again when the viewer gains or loses that role.
    if (pinned != m_pinnedShown || s.isMod != m_pinnedMod) {
        m_pinnedShown = pinned;
        m_pinnedMod = s.isMod;
        // Stays empty for anyone who is not a moderator, and the bar receives it that way.
        std::function<void()> unpin;
        if (s.isMod) {
            // The action is kept by the bar and runs later, so it holds a guarded pointer and does
            // nothing once the room is gone.
            QPointer<LiveRoom> room(m_room);
            unpin = [room] {
                if (room)
                    Realtime::instance()->pin(room->liveId(), {}, room, [](const QJsonObject &) {});
            };
        }
        m_pinned->setPinned(pinned, unpin);
    }
    // The chat's share of the height shrinks as the stage needs more. At 800 pixels it gets 144 in
    // a battle, 160 with a talk or grid stage and 240 otherwise.
    const qreal share = s.battle ? 0.18 : (s.guests && (s.guests->talk() || s.guests->grid()) ? 0.2 : 0.3);
    m_chat->setFixedHeight(int(height() * share));
    m_chat->setEvents(s.chat);
    m_chatHide->setVisible(!failed);
    m_heartsHide->setVisible(!failed);

    m_endPanel->setVisible(failed);
    m_endIcon->setGlyph(s.ended ? RoomGlyphs::sensorsOff : RoomGlyphs::info);
    m_endText->setText(s.ended ? t(QStringLiteral("Esta live terminou")) : s.error.value_or(QString()));
    m_endHint->setText(t(QStringLiteral("Siga @{0} para ser avisado da próxima."),
                         {Format::plain(m_room->streamer().value(QStringLiteral("username")))}));
    m_endHint->setVisible(s.ended);
    m_retry->setVisible(!s.ended);
    m_ghostBar->setVisible(!failed && ghost);
    m_actionsHide->setVisible(!failed && !ghost);
    if (s.muted != m_mutedShown) {
        m_mutedShown = s.muted;
        m_input->setMutedHint(s.muted ? std::optional<QString>(t(QStringLiteral("Você foi silenciado nesta live"))) : std::nullopt);
    }
    m_seat->setVisible(!isMe);
    m_quickGift->setVisible(!isMe);
    m_gifts->setVisible(!isMe);
    // The order matters: a viewer who already holds a seat sees the microphone state even if the
    // request still reads REQUESTED. Next comes the waiting look, and the plain invitation to ask
    // is the fallback.
    if (m_room->guestSelf()) {
        TamvoGradient green;
        green.stops = {{0, ChatColors::green}, {1, RoomColors::greenEnd}};
        m_seat->setLook(m_room->guestSelf()->micOn() ? RoomGlyphs::mic : RoomGlyphs::micOff,
                        t(QStringLiteral("Você está na janelinha")), green);
    } else if (s.guestRequest == QStringLiteral("REQUESTED")) {
        TamvoGradient waiting;
        waiting.stops = {{0, TamvoPalette::brandRed()}, {0.5, RoomColors::orange}, {1, LiveColors::gold}};
        m_seat->setLook(RoomGlyphs::hourglass, t(QStringLiteral("Aguardando o streamer")), waiting);
    } else {
        m_seat->setLook(RoomGlyphs::personAdd, t(QStringLiteral("Pedir para entrar")), std::nullopt);
    }
    m_swipe->setLevel(s.clear);
    // The swipe layer and these six parts must get the same level, or some would stay out of step
    // with the swipe. A new part that should clear away with the rest belongs in this list.
    for (LiveHide *hide : {m_topHide, m_pillsHide, m_chatHide, m_actionsHide, m_bannerHide, m_heartsHide})
        hide->setLevel(s.clear);
    placeLayers();
}

void LiveRoomScreen::renderBars()
{
    const LiveRoomState &s = m_room->state();
    const bool ghost = m_room->params().ghost;
    const bool isMe = m_room->isMe();
    m_likes->setLikes(s.likes);
    m_likes->setVisible(s.likes > 0);
    // Follow and member buttons exclude each other: this one needs following to equal false,
    // memberShown below needs the opposite. The streamer and a ghost viewer get neither.
    m_follow->setVisible(s.following == false && !isMe && !ghost);
    // A narrow window gets the round 28 x 28 button with a plus.
    const bool narrow = LiveParts::liveNarrow(m_room);
    m_followText->setVisible(!narrow);
    m_followPlus->setVisible(narrow);
    // Margins and both size limits change together. The wide case has to undo the fixed 28 pixels,
    // so the minimum returns to 0 and the maximum to Qt's unlimited value.
    m_follow->layout()->setContentsMargins(narrow ? QMargins(5, 5, 5, 5) : QMargins(10, 4, 10, 4));
    m_follow->setMinimumSize(narrow ? QSize(28, 28) : QSize(0, 0));
    m_follow->setMaximumSize(narrow ? QSize(28, 28) : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    const bool memberShown = s.following != false && !isMe && !ghost;
    const QString memberKey = memberShown ? QJsonDocument(s.member.value_or(QJsonObject())).toJson(QJsonDocument::Compact) : QString();
    // The button takes its data in the constructor, so changed data means a new button. While none
    // is due the pointer stays null and this block runs each time, but it builds nothing.
    if (!m_member || memberKey != m_memberKey) {
        // Deleting a widget also takes it out of its layout, so the row keeps no empty slot.
        // Deleting null, as on the first render, does nothing.
        delete m_member;
        m_member = nullptr;
        m_memberKey = memberKey;
        if (memberShown) {
            m_member = new MemberButton(s.member, [room = m_room] { room->openMembers(); });
            m_member->setObjectName(QStringLiteral("roomMember"));
            m_chipRow->addWidget(m_member);
        }
    }
    m_top->setRows(s.top);
    m_viewers->setViewers(s.viewers);
    // An ended broadcast is no longer on air: no live tag, audience or ranking.
    for (QWidget *onAir : {static_cast<QWidget *>(m_top), static_cast<QWidget *>(m_viewers), m_livePill, m_ranking})
        onAir->setVisible(!s.ended);
    // Offered only while the viewer holds a guest seat.
    m_audio->setVisible(m_room->guestSelf() != nullptr);
    m_report->setVisible(!isMe);
    m_close->setVisible(bool(m_room->leaveAction()));
    // The text is read back from the label itself, so an empty title takes no room. A battle or a
    // talk stage hides it as well.
    m_title->setVisible(!m_title->text().isEmpty() && !s.battle && !(s.guests && s.guests->talk()));
    m_goals->setGoals(s.goals);
    m_goals->setVisible(!s.battle && !s.goals.isEmpty());
    // The streamer and an invisible viewer see the goals but cannot tap them.
    m_goals->setAttribute(Qt::WA_TransparentForMouseEvents, isMe || ghost);
}

// The stage of a link, with the broadcast's own video (or its streamer's
// avatar) in the first seat.
void LiveRoomScreen::renderBattle(bool failed)
{
    const LiveRoomState &s = m_room->state();
    // The viewer is part of the condition because the code below takes its renderer without
    // another check.
    const bool shown = s.battle.has_value() && !failed && m_room->viewer();
    // The battle widgets are built on first need, so a room that never has a battle goes without
    // them. Later battles reuse them, with only the inputs set anew.
    if (!m_battleStage) {
        if (!shown)
            return;
        // In the overlay, so its seats take taps and a swipe over it clears.
        m_battleStage = new BattleStage(m_front);
        // The video and the avatar start hidden; which of them appears is settled by the myVideo
        // input below.
        m_battleVideo = new FxVideo(m_room->viewer()->renderer(), s.fx, false, m_roomView);
        m_battleVideo->setObjectName(QStringLiteral("roomBattleVideo"));
        m_battleVideo->hide();
        m_battleAvatar = new QWidget(m_roomView);
        m_battleAvatar->setObjectName(QStringLiteral("roomBattleAvatar"));
        m_battleAvatar->setStyleSheet(QStringLiteral("#roomBattleAvatar{background:%1}").arg(TamvoTheme::css(LiveColors::seat)));
        auto *center = new QVBoxLayout(m_battleAvatar);
        const QJsonObject streamer = m_room->streamer();
        const QJsonValue pic = streamer.value(QStringLiteral("pictureUrl"));
        center->addWidget(new Avatar({Format::safeText(streamer.value(QStringLiteral("nickname"))), pic.isString() ? pic.toString() : QString(),
                                      56, 0, 0, true}, m_battleAvatar), 0, Qt::AlignCenter);
        m_battleAvatar->hide();
    }
    m_battleStage->setVisible(shown);
    // The stage lies over the area: the column keeps its height free, so the
    // chat starts below the gifters' row.
    m_stageArea->setMinimumHeight(shown ? battleHeight() : 0);
    // A hidden stage gets no new inputs. It keeps the last ones until a battle is shown again.
    if (!shown)
        return;
    m_battleVideo->setRenderer(m_room->viewer()->renderer());
    m_battleVideo->setState(s.fx);
    BattleStage::Inputs in;
    in.battle = s.battle;
    in.myLiveId = m_room->liveId();
    // Both widgets exist by now, so the seat has something to show even when the camera is off or
    // the host is away.
    in.myVideo = hostShows() ? static_cast<QWidget *>(m_battleVideo) : m_battleAvatar;
    // The callbacks outlive this call, as the stage holds them between renders, so they check that
    // the room still exists before they use it.
    QPointer<LiveRoom> room(m_room);
    in.onTapAvatar = [room](const QJsonObject &user) {
        if (room)
            room->openMini(user);
    };
    in.onTapOther = [room](const QString &id) {
        if (room)
            room->openOtherSide(id);
    };
    // m_battleGuests goes in with each render so that tiles can be carried over from one to the
    // next. guestSeat() supplies the data for a guest's tile.
    in.myGuestTiles = GuestTile::firstThree(m_battleGuests, s.guests,
                                            [this](const GuestInfo &g, bool compact) { return guestSeat(g, compact); }, this);
    in.othersGuests = s.otherGuests;
    // Uses the same order as hostNotice(): away first, then trouble. A change to one has to be
    // made in the other, or the two would report different states.
    if (s.guests && s.guests->hostAway)
        in.myStatus = QStringLiteral("away");
    else if ((s.guests && s.guests->hostReconnecting) || s.stalled)
        in.myStatus = QStringLiteral("trouble");
    in.showVideo = !m_room->audioOnly();
    in.height = battleHeight();
    m_battleStage->setInputs(in);
}

// Runs last in both render paths, after the parts have their visibility, parents and content. The
// screen and the room view share one size and origin, so the same rectangle fits the video and
// spinner under either parent.
void LiveRoomScreen::placeLayers()
{
    const QRect r = rect();
    m_preview->setGeometry(r);
    m_previewShade->setGeometry(m_preview->rect());
    m_previewShade->lower();
    m_roomView->setGeometry(r);
    const QRect inner = m_roomView->rect();
    m_backdrop->move(inner.center() - QPoint(55, 55));
    m_stageBg->setGeometry(inner);
    if (m_video)
        m_video->setGeometry(inner);
    m_spinner->move(inner.center().x() - 18, inner.center().y() + 40);
    m_shade->setGeometry(inner);
    m_likeLayer->setGeometry(inner);
    const QSize plusSize = m_hostPlus->sizeHint();
    // Centred across, with its top edge at 32 percent of the height: at 1000 pixels it starts at
    // 320. Its size hint is read anew each time because the badge's content can change.
    m_hostPlus->setGeometry((inner.width() - plusSize.width()) / 2, int(inner.height() * 0.32), plusSize.width(), plusSize.height());
    m_swipe->setGeometry(inner);
    placeStage();
    if (m_preview->isVisible()) {
        if (m_video)
            m_video->lower();
        m_spinner->raise();
        m_preview->raise();
    } else {
        // Built from the bottom up: backdrop, stage background, video, spinner, shade, like layer,
        // plus badge, swipe layer. The calls depend on each other: the spinner goes directly under
        // the shade and so above the video, and the background then goes under whichever of the
        // two is lowest.
        m_backdrop->lower();
        if (m_video)
            m_video->stackUnder(m_shade);
        m_spinner->stackUnder(m_shade);
        m_stageBg->stackUnder(m_video ? static_cast<QWidget *>(m_video) : m_spinner);
        m_shade->raise();
        if (m_battleStage)
            m_battleStage->lower(); // under the overlay's rows
        m_likeLayer->raise();
        m_hostPlus->raise();
        m_swipe->raise();
    }
}

// A full render rather than just placeLayers(), because the preview name's width and the chat's
// height are worked out from the widget's size.
void LiveRoomScreen::resizeEvent(QResizeEvent *) { render(); }

void LiveRoomScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Black shows wherever no layer covers the screen, as before the first video frame.
    p.fillRect(rect(), Qt::black);
}

void LiveRoomScreen::mousePressEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that accepted the press. The base handler ignores it, so
    // without this the tap on a preview card would never reach mouseReleaseEvent().
    if (!m_room->state().entered)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void LiveRoomScreen::mouseReleaseEvent(QMouseEvent *event)
{
    // The preview card's tap area: the feed's action, else promotion. An
    // ended or failed card takes no taps.
    const LiveRoomState &s = m_room->state();
    // The state is checked again at release, since the room may have been entered or have ended
    // while the button was down.
    if (s.entered || s.ended || s.error || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (m_room->params().onTap)
        m_room->params().onTap();
    else
        m_room->join();
}

} // namespace tamvo::app
