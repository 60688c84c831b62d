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

namespace RoomGlyphs {
constexpr char16_t gift = 0xe8f6;       // card_giftcard
constexpr char16_t sensorsOff = 0xe51f; // sensors_off
constexpr char16_t info = 0xe88e;
constexpr char16_t personAdd = 0xe7fe;
constexpr char16_t hourglass = 0xe88b;
constexpr char16_t mic = 0xe029;
constexpr char16_t micOff = 0xe02b;
constexpr char16_t touch = 0xe913; // touch_app
constexpr char16_t visibilityOff = 0xe8f5;
constexpr char16_t equalizer = 0xe01d;
} // namespace RoomGlyphs

const QColor kRoomOrange = QColor::fromRgba(0xFFFF9F43);
const QColor kRoomAmber = QColor::fromRgba(0xFFFFC24A);
const QColor kRoomPill = QColor(0, 0, 0, 102);
const QColor kRoomGreenEnd = QColor::fromRgba(0xFF12B886);

// A rounded translucent box behind its children.
class RoomPill : public QWidget {
public:
    RoomPill(const QColor &color, qreal radius, QWidget *parent) : QWidget(parent), m_color(color), m_radius(radius) {}
    std::function<void()> onTap;
    std::optional<TamvoGradient> gradient;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        if (gradient)
            p.setBrush(gradient->over(QRectF(rect())));
        else
            p.setBrush(m_color);
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            onTap();
        else
            QWidget::mouseReleaseEvent(event);
    }

private:
    QColor m_color;
    qreal m_radius;
};

TextView *roomText(const QString &text, qreal size, int weight, QWidget *parent, const QColor &color = Qt::white)
{
    auto *view = new TextView(text, parent);
    view->setTextFont(AppTheme::body(size, weight));
    view->setRole(ColorRole::custom, color);
    return view;
}

IconView *roomIcon(char16_t glyph, int size, const QColor &color, QWidget *parent)
{
    auto *icon = new IconView(glyph, size, ColorRole::custom, parent);
    icon->setRole(ColorRole::custom, color);
    return icon;
}

// The page on the navigator that holds a widget, if any.
QWidget *routeOf(QWidget *w)
{
    for (; w && w->parentWidget(); w = w->parentWidget())
        if (qobject_cast<Navigator *>(w->parentWidget()))
            return w;
    return nullptr;
}

} // namespace

LiveRoomScreen::LiveRoomScreen(LiveRoom *room) : QWidget(room), m_room(room)
{
    setObjectName(QStringLiteral("liveRoomScreen"));
    buildPreview();
    buildRoom();
}

QLineEdit *LiveRoomScreen::chatField() const { return m_input ? m_input->field() : nullptr; }

void LiveRoomScreen::burstHearts(int n)
{
    if (m_hearts && n > 0 && m_hearts->isVisible())
        m_hearts->burst(n);
}

void LiveRoomScreen::buildPreview()
{
    m_preview = new QWidget(this);
    m_preview->setObjectName(QStringLiteral("livePreview"));
    m_previewShade = new LiveShade(m_preview);
    auto *column = new QVBoxLayout(m_preview);
    column->setContentsMargins(16, 52, 16, 28);
    column->setSpacing(12);
    auto *badge = new LiveBadge(m_preview);
    column->addWidget(badge, 0, Qt::AlignLeft);
    column->addStretch(1);

    const QJsonObject s = m_room->streamer();
    auto *chip = new RoomPill(QColor(0, 0, 0, 115), 24, m_preview);
    chip->setObjectName(QStringLiteral("previewStreamer"));
    chip->onTap = [room = m_room] { room->openStreamerProfile(); };
    auto *chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(6, 6, 14, 6);
    Avatar::Options ao;
    ao.name = Format::plain(s.value(QStringLiteral("nickname")));
    ao.pictureUrl = Format::plain(s.value(QStringLiteral("pictureUrl")));
    ao.size = 36;
    ao.ringWidth = 0;
    chipRow->addWidget(new Avatar(ao, chip));
    auto *name = roomText(Format::safeText(s.value(QStringLiteral("nickname"))), 15, QFont::Bold, chip);
    name->setMaxLines(1);
    name->setObjectName(QStringLiteral("previewStreamerName"));
    chipRow->addWidget(name, 0, Qt::AlignVCenter);
    m_previewName = name;
    m_previewChip = chip;
    column->addWidget(chip, 0, Qt::AlignLeft);

    auto *panel = new RoomPill(QColor(0, 0, 0, 140), 16, m_preview);
    panel->setObjectName(QStringLiteral("previewPanel"));
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(16, 14, 16, 14);
    m_previewText = roomText({}, 14, QFont::DemiBold, panel);
    m_previewText->setObjectName(QStringLiteral("previewText"));
    panelColumn->addWidget(m_previewText);
    auto *retry = new GhostButton(t(QStringLiteral("Tentar de novo")), [room = m_room] { room->tryAgain(); }, panel);
    retry->setObjectName(QStringLiteral("previewRetry"));
    panelColumn->addWidget(retry, 0, Qt::AlignLeft);
    m_previewRetry = retry;
    m_previewPanel = panel;
    column->addWidget(panel);

    auto *pill = new RoomPill({}, 20, m_preview);
    pill->setObjectName(QStringLiteral("previewEnter"));
    pill->gradient = TamvoPalette::brandGradient();
    pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(14, 8, 16, 8);
    pillRow->addWidget(roomIcon(RoomGlyphs::touch, 18, Qt::white, pill));
    pillRow->addWidget(roomText(t(QStringLiteral("Toque para entrar")), 14, QFont::Bold, pill));
    m_previewTap = pill;
    column->addWidget(pill, 0, Qt::AlignLeft);
}

void LiveRoomScreen::buildRoom()
{
    m_roomView = new QWidget(this);
    m_roomView->setObjectName(QStringLiteral("liveRoomView"));
    const QJsonObject s = m_room->streamer();
    Avatar::Options ao;
    ao.name = Format::plain(s.value(QStringLiteral("nickname")));
    ao.pictureUrl = Format::plain(s.value(QStringLiteral("pictureUrl")));
    ao.size = 110;
    ao.ringWidth = 0;
    m_backdrop = new Avatar(ao, m_roomView);
    m_backdrop->setObjectName(QStringLiteral("roomBackdrop"));
    m_stageBg = new StageBackground(false, m_roomView);
    m_stageBg->setObjectName(QStringLiteral("roomStageBackground"));
    m_stageBg->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_stageBg->hide();
    m_spinner = new LiveSpinner(m_roomView);
    m_spinner->setObjectName(QStringLiteral("roomSpinner"));
    m_shade = new LiveShade(m_roomView);
    m_likeLayer = new LikeLayer([room = m_room] { room->like(); }, m_roomView);
    m_likeLayer->setObjectName(QStringLiteral("roomLikeLayer"));
    m_hostPlus = new GiftPlusBadge(m_roomView);
    m_hostPlus->setObjectName(QStringLiteral("roomHostPlus"));
    m_hostPlus->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_swipe = new LiveClearSwipe(0, [this](int level) {
        m_room->m_s.clear = level;
        m_room->redraw();
    }, m_roomView);
    // The overlay covers the like layer: taps on its empty space are likes.
    m_swipe->setOnTap([this](QPoint global) {
        if (m_likeLayer->isVisible())
            m_likeLayer->tap(m_likeLayer->mapFromGlobal(global));
    });
    m_front = new QWidget;
    m_front->setObjectName(QStringLiteral("roomFront"));
    m_swipe->setChild(m_front);
    auto *column = new QVBoxLayout(m_front);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    // Top bar: the streamer chip, then the gifters, viewers and buttons.
    auto *top = new QWidget;
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->setSpacing(6);
    auto *chip = new RoomPill(kRoomPill, 22, top);
    chip->setObjectName(QStringLiteral("roomStreamer"));
    chip->onTap = [room = m_room] { room->openMini(room->streamer()); };
    m_chipRow = new QHBoxLayout(chip);
    m_chipRow->setContentsMargins(4, 4, 8, 4);
    m_chipRow->setSpacing(6);
    ao.size = 34;
    m_chipRow->addWidget(new Avatar(ao, chip));
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    m_name = roomText(Format::safeText(s.value(QStringLiteral("nickname"))), 13, QFont::Bold, chip);
    m_name->setObjectName(QStringLiteral("roomStreamerName"));
    m_name->setMaxLines(1);
    m_name->setMaximumWidth(150);
    names->addWidget(m_name);
    m_likes = new LikesCount(0, 11.5, chip);
    m_likes->setObjectName(QStringLiteral("roomLikes"));
    names->addWidget(m_likes);
    m_chipRow->addLayout(names);
    auto *follow = new RoomPill({}, 14, chip);
    follow->setObjectName(QStringLiteral("roomFollow"));
    follow->gradient = TamvoPalette::brandGradient();
    follow->onTap = [room = m_room] { room->follow(); };
    follow->setToolTip(t(QStringLiteral("Seguir")));
    auto *followRow = new QHBoxLayout(follow);
    followRow->setContentsMargins(10, 4, 10, 4);
    m_followText = roomText(t(QStringLiteral("Seguir")), 12, QFont::Bold, follow);
    followRow->addWidget(m_followText);
    m_followPlus = roomIcon(ShellIcons::add, 18, Qt::white, follow);
    followRow->addWidget(m_followPlus, 0, Qt::AlignCenter);
    m_follow = follow;
    m_chipRow->addWidget(follow);
    topRow->addWidget(chip);
    topRow->addStretch(1);
    m_top = new TopGifters({}, [room = m_room] {
        QPointer<LiveRoom> self(room);
        GiftersSheet::open(room, room->liveId(), [self](const QJsonObject &user) {
            if (self)
                self->openMini(user);
        });
    }, top);
    m_top->setObjectName(QStringLiteral("roomTopGifters"));
    topRow->addWidget(m_top);
    m_viewers = new ViewersPill(0, [room = m_room] {
        QPointer<LiveRoom> self(room);
        ViewersSheet::open(room, room->liveId(), [self](const QJsonObject &user, std::function<void(bool)> done) {
            if (self)
                self->openMini(user);
            done(false);
        });
    }, top);
    m_viewers->setObjectName(QStringLiteral("roomViewers"));
    topRow->addWidget(m_viewers);
    // A seated guest picks the microphone and the speaker here.
    m_audio = new LiveRoundButton(RoomGlyphs::equalizer, t(QStringLiteral("Som da live")), [room = m_room] {
        QPointer<LiveRoom> self(room);
        showAudioSettings(room, [self](std::function<void()> done) {
            if (self && self->guestSelf() && self->guestSelf()->publisher())
                self->guestSelf()->publisher()->changeInput();
            done();
        });
    }, std::nullopt, top);
    m_audio->setObjectName(QStringLiteral("roomAudio"));
    topRow->addWidget(m_audio);
    m_report = new LiveRoundButton(LiveIcons::flag, t(QStringLiteral("Bloquear ou denunciar")), [room = m_room] { room->reportLive(); },
                                   std::nullopt, top);
    m_report->setObjectName(QStringLiteral("roomReport"));
    topRow->addWidget(m_report);
    m_close = new LiveRoundButton(LiveIcons::close, t(QStringLiteral("Fechar")), [room = m_room] {
        if (auto leave = room->leaveAction())
            room->confirmLeave(leave);
    }, std::nullopt, top);
    m_close->setObjectName(QStringLiteral("roomClose"));
    topRow->addWidget(m_close);
    m_topHide = new LiveHide(top);
    column->addWidget(m_topHide);

    // Second row: the live pill, the ranking and the title.
    auto *pills = new QWidget;
    auto *pillsColumn = new QVBoxLayout(pills);
    pillsColumn->setContentsMargins(0, 0, 0, 0);
    auto *pillRow = new QHBoxLayout;
    m_livePill = new LiveNowPill(pills);
    m_livePill->setObjectName(QStringLiteral("roomLivePill"));
    pillRow->addWidget(m_livePill);
    m_ranking = new RankingPill(Format::plain(s.value(QStringLiteral("id"))), [room = m_room] { room->openRanking(); }, pills);
    m_ranking->setObjectName(QStringLiteral("roomRanking"));
    pillRow->addWidget(m_ranking);
    pillRow->addStretch(1);
    pillsColumn->addLayout(pillRow);
    m_title = roomText(Format::safeText(m_room->params().live.value(QStringLiteral("title"))), 13, QFont::DemiBold, pills);
    m_title->setObjectName(QStringLiteral("roomTitle"));
    pillsColumn->addWidget(m_title);
    // On the right, the gift goals; a tap on one opens the sheet on its gift.
    auto *secondRow = new QWidget;
    auto *secondLayout = new QHBoxLayout(secondRow);
    secondLayout->setContentsMargins(0, 0, 0, 0);
    secondLayout->addWidget(pills, 1, Qt::AlignTop);
    m_goals = new GoalsPanel({}, [room = m_room](const QJsonObject &gift) {
        room->openGifts(Format::plain(gift.value(QStringLiteral("id"))));
    }, secondRow);
    secondLayout->addWidget(m_goals, 0, Qt::AlignTop | Qt::AlignRight);
    m_pillsHide = new LiveHide(secondRow);
    column->addWidget(m_pillsHide);
    // The stage of guest seats takes the room between; it does not slide away.
    buildStage();
    column->addWidget(m_stageArea, 1);

    // Lower area: banners, pinned message, chat with the hearts beside it.
    m_banner = new GiftBanner(Format::plain(s.value(QStringLiteral("id"))), Format::plain(s.value(QStringLiteral("nickname"))));
    m_banner->setObjectName(QStringLiteral("roomGiftBanner"));
    m_bannerHide = new LiveHide(m_banner);
    column->addWidget(m_bannerHide, 0, Qt::AlignLeft);
    auto *chatArea = new QWidget;
    auto *chatColumn = new QVBoxLayout(chatArea);
    chatColumn->setContentsMargins(0, 0, 0, 0);
    m_entry = new EntryBanner(chatArea);
    m_entry->setObjectName(QStringLiteral("roomEntry"));
    chatColumn->addWidget(m_entry, 0, Qt::AlignLeft);
    m_pinned = new PinnedBar(chatArea);
    m_pinned->setObjectName(QStringLiteral("roomPinned"));
    chatColumn->addWidget(m_pinned);
    auto *chatRow = new QHBoxLayout;
    LiveChatList::Callbacks callbacks;
    callbacks.onLongPress = [room = m_room](const LiveEvent &line) {
        if (!line.isNotice())
            room->reportMessage(line);
    };
    callbacks.onTapUser = [room = m_room](const LiveEvent &line) { room->openMini(line.user); };
    m_chat = new LiveChatList(callbacks, Format::plain(s.value(QStringLiteral("id"))), Format::plain(s.value(QStringLiteral("nickname"))),
                              chatArea);
    m_chat->setObjectName(QStringLiteral("roomChat"));
    m_chat->setProperty(LiveClearSwipe::tapThrough, true); // its empty space and system lines
    chatRow->addWidget(m_chat, 1);
    m_hearts = new FloatingHearts(chatArea);
    m_hearts->setObjectName(QStringLiteral("roomHearts"));
    chatRow->addWidget(m_hearts, 0, Qt::AlignBottom);
    chatColumn->addLayout(chatRow);
    m_chatHide = new LiveHide(chatArea);
    // The guests' side column stays when the chat slides away.
    auto *lowerRow = new QHBoxLayout;
    lowerRow->setSpacing(6);
    lowerRow->addWidget(m_chatHide, 1);
    lowerRow->addWidget(m_side, 0, Qt::AlignBottom);
    column->addLayout(lowerRow);

    // Bottom: the ended or failed panel, the ghost bar, or the actions.
    auto *panel = new RoomPill(QColor(0, 0, 0, 140), 16, m_front);
    panel->setObjectName(QStringLiteral("roomEndPanel"));
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(16, 16, 16, 16);
    panelColumn->setAlignment(Qt::AlignHCenter);
    m_endIcon = roomIcon(RoomGlyphs::sensorsOff, 40, kRoomOrange, panel);
    m_endIcon->setObjectName(QStringLiteral("roomEndIcon"));
    panelColumn->addWidget(m_endIcon, 0, Qt::AlignHCenter);
    m_endText = roomText({}, 15, QFont::Bold, panel);
    m_endText->setObjectName(QStringLiteral("roomEndText"));
    m_endText->setAlignment(Qt::AlignHCenter);
    panelColumn->addWidget(m_endText);
    m_endHint = roomText({}, 13, QFont::Normal, panel, QColor(255, 255, 255, 190));
    m_endHint->setObjectName(QStringLiteral("roomEndHint"));
    m_endHint->setAlignment(Qt::AlignHCenter);
    panelColumn->addWidget(m_endHint);
    m_retry = new GhostButton(t(QStringLiteral("Tentar de novo")), [room = m_room] { room->tryAgain(); }, panel);
    m_retry->setObjectName(QStringLiteral("roomRetry"));
    panelColumn->addWidget(m_retry, 0, Qt::AlignHCenter);
    m_endPanel = panel;
    column->addWidget(panel);

    auto *ghost = new RoomPill(QColor(0, 0, 0, 130), 20, m_front);
    ghost->setObjectName(QStringLiteral("roomGhostBar"));
    auto *ghostRow = new QHBoxLayout(ghost);
    ghostRow->setContentsMargins(14, 10, 14, 10);
    ghostRow->addWidget(roomIcon(RoomGlyphs::visibilityOff, 18, kRoomAmber, ghost));
    auto *ghostText = roomText(t(QStringLiteral("Invisível: ninguém vê que você está aqui")), 13, QFont::DemiBold, ghost);
    ghostText->setMaxLines(1);
    ghostRow->addWidget(ghostText, 1);
    m_ghostBar = ghost;
    column->addWidget(ghost);

    m_seat = new LiveRoundButton(RoomGlyphs::personAdd, t(QStringLiteral("Pedir para entrar")), [room = m_room] { room->guestButton(); });
    m_seat->setObjectName(QStringLiteral("roomSeat"));
    auto *shareButton = new LiveRoundButton(ShellIcons::share, t(QStringLiteral("Compartilhar")), [room = m_room] { room->share(); });
    shareButton->setObjectName(QStringLiteral("roomShare"));
    auto *quickGift = new QuickGiftButton(Format::plain(s.value(QStringLiteral("id"))), m_room->liveId(),
                                          [room = QPointer<LiveRoom>(m_room)] {
                                              if (room)
                                                  openBuyCoins(room);
                                          });
    quickGift->setOverhangHost(m_front);
    m_quickGift = quickGift;
    TamvoGradient giftGradient;
    giftGradient.stops = {{0, TamvoPalette::pink()}, {1, kRoomOrange}};
    m_gifts = new LiveRoundButton(RoomGlyphs::gift, t(QStringLiteral("Presentes")), [room = m_room] { room->openGifts(); }, giftGradient);
    m_gifts->setObjectName(QStringLiteral("roomGifts"));
    LiveChatInput::Options io;
    io.onSend = [room = m_room](const QString &text, std::function<void(bool)> done) { room->sendChat(text, std::move(done)); };
    io.actions = {m_seat, shareButton, m_quickGift, m_gifts};
    m_input = new LiveChatInput(io);
    m_input->setObjectName(QStringLiteral("roomChatInput"));
    m_actions = m_input;
    m_actionsHide = new LiveHide(m_input);
    column->addWidget(m_actionsHide);
}

bool LiveRoomScreen::hostShows() const
{
    const LiveRoomState &s = m_room->state();
    if (!m_room->viewer() || !s.hasVideo)
        return false;
    if (!s.guests)
        return true;
    return s.guests->hostCam && s.guests->hostTier != QLatin1String("off") && !s.guests->hostAway;
}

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
    KeepAwake::set(m_room, active && s.entered && !s.ended);
    QWidget *route = routeOf(m_room);
    if (active && s.entered && !s.ended && route)
        LiveFocus::liveRoute(s.level, m_room, route,
                             t(QStringLiteral("{0} ao vivo"), {Format::safeText(m_room->streamer().value(QStringLiteral("nickname")))}));
    else
        LiveFocus::forgetRoute(s.level, m_room);
    m_preview->setVisible(!s.entered);
    m_roomView->setVisible(s.entered);
    if (!s.entered)
        renderPreview();
    else
        renderRoom();
    update();
}

void LiveRoomScreen::renderPreview()
{
    const LiveRoomState &s = m_room->state();
    const bool failed = s.ended || s.error;
    m_previewChip->setVisible(!failed);
    m_previewName->setMaximumWidth(std::max(0, int(width() * 0.6)));
    m_previewPanel->setVisible(failed);
    m_previewTap->setVisible(!failed);
    m_previewText->setText(s.ended ? t(QStringLiteral("Esta live terminou")) : s.error.value_or(QString()));
    m_previewRetry->setVisible(failed && !s.ended);
    if (m_room->viewer() && s.hasVideo) {
        if (!m_video) {
            m_video = new FxVideo(m_room->viewer()->renderer(), s.fx, false, this);
            m_video->setObjectName(QStringLiteral("roomVideo"));
        }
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
    const bool fullHost = !s.guests || s.guests->fullScreenHost();
    if (failed && s.clear != 0)
        m_room->m_s.clear = 0;
    if (m_video && m_video->parentWidget() != m_roomView) {
        m_video->setParent(m_roomView);
    }
    m_spinner->setParent(m_roomView);
    const bool showVideo = hostShows() && !s.battle && fullHost;
    if (showVideo) {
        if (!m_video) {
            m_video = new FxVideo(m_room->viewer()->renderer(), s.fx, false, m_roomView);
            m_video->setObjectName(QStringLiteral("roomVideo"));
        }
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
    const auto hostPlus = s.plus.constFind(Format::plain(m_room->streamer().value(QStringLiteral("id"))));
    const bool plusShown = hostPlus != s.plus.constEnd() && !s.battle && fullHost;
    if (plusShown)
        m_hostPlus->setPlus(*hostPlus);
    m_hostPlus->setVisible(plusShown);
    renderBars();
    renderStage();

    m_banner->setLine(s.bannerGift, m_room->m_gifts ? m_room->m_gifts->comboOf(s.bannerGift) : 1);
    m_bannerHide->setVisible(s.bannerGift.has_value());
    m_entry->setRecord(failed ? std::nullopt : s.entry);
    m_entry->setVisible(!failed && s.entry.has_value());
    // Only changes reach the parts below: each one lays itself out anew.
    const std::optional<QJsonObject> pinned = failed ? std::nullopt : s.pinned;
    if (pinned != m_pinnedShown || s.isMod != m_pinnedMod) {
        m_pinnedShown = pinned;
        m_pinnedMod = s.isMod;
        std::function<void()> unpin;
        if (s.isMod) {
            QPointer<LiveRoom> room(m_room);
            unpin = [room] {
                if (room)
                    Realtime::instance()->pin(room->liveId(), {}, room, [](const QJsonObject &) {});
            };
        }
        m_pinned->setPinned(pinned, unpin);
    }
    const qreal share = s.battle ? 0.18 : (s.guests && (s.guests->talk() || s.guests->grid()) ? 0.2 : 0.3);
    m_chat->setFixedHeight(int(height() * share));
    m_chat->setEvents(s.chat);
    m_chatHide->setVisible(!failed);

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
    if (m_room->guestSelf()) {
        TamvoGradient green;
        green.stops = {{0, ChatColors::green}, {1, kRoomGreenEnd}};
        m_seat->setLook(m_room->guestSelf()->micOn() ? RoomGlyphs::mic : RoomGlyphs::micOff,
                        t(QStringLiteral("Você está na janelinha")), green);
    } else if (s.guestRequest == QStringLiteral("REQUESTED")) {
        TamvoGradient waiting;
        waiting.stops = {{0, TamvoPalette::brandRed()}, {0.5, kRoomOrange}, {1, kRoomAmber}};
        m_seat->setLook(RoomGlyphs::hourglass, t(QStringLiteral("Aguardando o streamer")), waiting);
    } else {
        m_seat->setLook(RoomGlyphs::personAdd, t(QStringLiteral("Pedir para entrar")), std::nullopt);
    }
    m_swipe->setLevel(s.clear);
    for (LiveHide *hide : {m_topHide, m_pillsHide, m_chatHide, m_actionsHide, m_bannerHide})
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
    m_follow->setVisible(s.following == false && !isMe && !ghost);
    // A narrow window gets the round 28 x 28 button with a plus.
    const bool narrow = LiveParts::liveNarrow(m_room);
    m_followText->setVisible(!narrow);
    m_followPlus->setVisible(narrow);
    m_follow->layout()->setContentsMargins(narrow ? QMargins(5, 5, 5, 5) : QMargins(10, 4, 10, 4));
    m_follow->setMinimumSize(narrow ? QSize(28, 28) : QSize(0, 0));
    m_follow->setMaximumSize(narrow ? QSize(28, 28) : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    const bool memberShown = s.following != false && !isMe && !ghost;
    const QString memberKey = memberShown ? QJsonDocument(s.member.value_or(QJsonObject())).toJson(QJsonDocument::Compact) : QString();
    if (!m_member || memberKey != m_memberKey) {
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
    m_audio->setVisible(m_room->guestSelf() != nullptr);
    m_report->setVisible(!isMe);
    m_close->setVisible(bool(m_room->leaveAction()));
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
    const bool shown = s.battle.has_value() && !failed && m_room->viewer();
    if (!m_battleStage) {
        if (!shown)
            return;
        // In the overlay, so its seats take taps and a swipe over it clears.
        m_battleStage = new BattleStage(m_front);
        m_battleVideo = new FxVideo(m_room->viewer()->renderer(), s.fx, false, m_roomView);
        m_battleVideo->setObjectName(QStringLiteral("roomBattleVideo"));
        m_battleVideo->hide();
        m_battleAvatar = new QWidget(m_roomView);
        m_battleAvatar->setObjectName(QStringLiteral("roomBattleAvatar"));
        m_battleAvatar->setStyleSheet(QStringLiteral("#roomBattleAvatar{background:#101018}"));
        auto *center = new QVBoxLayout(m_battleAvatar);
        const QJsonObject streamer = m_room->streamer();
        const QJsonValue pic = streamer.value(QStringLiteral("pictureUrl"));
        center->addWidget(new Avatar({Format::safeText(streamer.value(QStringLiteral("nickname"))), pic.isString() ? pic.toString() : QString(),
                                      56, 0, 0, true}, m_battleAvatar), 0, Qt::AlignCenter);
        m_battleAvatar->hide();
    }
    m_battleStage->setVisible(shown);
    if (!shown)
        return;
    m_battleVideo->setRenderer(m_room->viewer()->renderer());
    m_battleVideo->setState(s.fx);
    BattleStage::Inputs in;
    in.battle = s.battle;
    in.myLiveId = m_room->liveId();
    in.myVideo = hostShows() ? static_cast<QWidget *>(m_battleVideo) : m_battleAvatar;
    QPointer<LiveRoom> room(m_room);
    in.onTapAvatar = [room](const QJsonObject &user) {
        if (room)
            room->openMini(user);
    };
    in.onTapOther = [room](const QString &id) {
        if (room)
            room->openOtherSide(id);
    };
    in.myGuestTiles = GuestTile::firstThree(m_battleGuests, s.guests,
                                            [this](const GuestInfo &g, bool compact) { return guestSeat(g, compact); }, this);
    in.othersGuests = s.otherGuests;
    if (s.guests && s.guests->hostAway)
        in.myStatus = QStringLiteral("away");
    else if ((s.guests && s.guests->hostReconnecting) || s.stalled)
        in.myStatus = QStringLiteral("trouble");
    in.showVideo = !m_room->audioOnly();
    in.height = int(stageMaxHeight(this));
    m_battleStage->setInputs(in);
}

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
    if (m_battleStage)
        m_battleStage->setGeometry(0, 110, inner.width(), std::max(140, int(stageMaxHeight(this)) + 48));
    m_spinner->move(inner.center().x() - 18, inner.center().y() + 40);
    m_shade->setGeometry(inner);
    m_likeLayer->setGeometry(inner);
    const QSize plusSize = m_hostPlus->sizeHint();
    m_hostPlus->setGeometry((inner.width() - plusSize.width()) / 2, int(inner.height() * 0.32), plusSize.width(), plusSize.height());
    m_swipe->setGeometry(inner);
    placeStage();
    if (m_preview->isVisible()) {
        if (m_video)
            m_video->lower();
        m_spinner->raise();
        m_preview->raise();
    } else {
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

void LiveRoomScreen::resizeEvent(QResizeEvent *) { render(); }

void LiveRoomScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}

void LiveRoomScreen::mousePressEvent(QMouseEvent *event)
{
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
