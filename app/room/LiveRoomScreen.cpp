// How a viewer's room is laid out: the preview card and the entered room's
// layers, bars, chat and actions.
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
#include "ui/PaintCache.h"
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

// A rounded translucent box behind its children.
class RoomPill : public QWidget {
public:
    RoomPill(const QColor &color, qreal radius, QWidget *parent) : QWidget(parent), m_color(color), m_radius(radius) {}
    // Left empty, the pill takes no taps and passes the release on to QWidget.
    std::function<void()> onTap;
    // When set, it replaces the plain colour; the pills that use it are therefore built with an
    // empty QColor.
    std::optional<TamvoGradient> gradient;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The memo is given the size and the pixel ratio but not the colour or the gradient, so
        // changing those after the first paint needs more than an update().
        m_memo.paint(painter, size(), devicePixelRatioF(), [this](QPainter &p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            if (gradient)
                p.setBrush(gradient->over(QRectF(rect())));
            else
                p.setBrush(m_color);
            p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
        });
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must fall inside the pill, so pressing and then dragging off cancels the
        // tap.
        if (onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            onTap();
        else
            QWidget::mouseReleaseEvent(event);
    }

private:
    QColor m_color;
    qreal m_radius;
    PaintMemo m_memo; // the gradient is set once, before the first paint
};

// The custom role makes the label use the colour passed in, white by default, instead of one
// belonging to a theme role.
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
    // The constructor takes only the role, so the colour itself is supplied by this second call.
    icon->setRole(ColorRole::custom, color);
    return icon;
}

} // namespace

// Builds both views once, up front. m_room is set in the initialiser list because both builders
// read the streamer from it. The room is also this widget's parent, so the buttons below can hold
// a plain pointer to it: they are destroyed along with the room.
LiveRoomScreen::LiveRoomScreen(LiveRoom *room) : QWidget(room), m_room(room)
{
    setObjectName(QStringLiteral("liveRoomScreen"));
    buildPreview();
    buildRoom();
}

// Callers must be ready for null, which is the answer when there is no chat input.
QLineEdit *LiveRoomScreen::chatField() const { return m_input ? m_input->field() : nullptr; }

// A count of zero or less does nothing, as when onLikes finds no likes from others. While the
// hearts are hidden the burst is dropped, not saved for later.
void LiveRoomScreen::burstHearts(int n)
{
    if (m_hearts && n > 0 && m_hearts->isVisible())
        m_hearts->burst(n);
}

// Lays out the card from top to bottom: the live badge, a gap, the streamer chip, the message
// panel with its retry button, and the pill inviting a tap. The parts that may change later are
// kept in members; this method does not decide which of them are visible.
void LiveRoomScreen::buildPreview()
{
    m_preview = new QWidget(this);
    m_preview->setObjectName(QStringLiteral("livePreview"));
    // Created before the other children, so it is drawn beneath them. It is not part of the
    // column, which means its geometry has to be set separately.
    m_previewShade = new LiveShade(m_preview);
    auto *column = new QVBoxLayout(m_preview);
    column->setContentsMargins(16, 52, 16, 28);
    column->setSpacing(12);
    auto *badge = new LiveBadge(m_preview);
    column->addWidget(badge, 0, Qt::AlignLeft);
    // Takes up the spare height, which keeps the badge at the top and pushes the rest to the
    // bottom.
    column->addStretch(1);

    const QJsonObject s = m_room->streamer();
    auto *chip = new RoomPill(LiveColors::chip, 24, m_preview);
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

    auto *panel = new RoomPill(LiveColors::panel, 16, m_preview);
    panel->setObjectName(QStringLiteral("previewPanel"));
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(16, 14, 16, 14);
    // Starts with no text; the message has to be filled in through m_previewText.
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
    // The pill only looks like a button. With no onTap of its own, it lets the mouse through to
    // the preview beneath, so a tap on it acts like a tap beside it.
    pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(14, 8, 16, 8);
    pillRow->addWidget(roomIcon(RoomGlyphs::touch, 18, Qt::white, pill));
    pillRow->addWidget(roomText(t(QStringLiteral("Toque para entrar")), 14, QFont::Bold, pill));
    m_previewTap = pill;
    column->addWidget(pill, 0, Qt::AlignLeft);
}

// Builds the entered room in layers. Siblings created later lie on top, so the order is: backdrop,
// stage background, spinner, shade, like layer, plus badge and finally the swipe overlay, whose
// child m_front carries all bars, chat and actions in one column. Moving a creation line changes
// what covers what. The layers under m_roomView get no layout here, so they need their geometry
// set elsewhere.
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
    // Purely decorative, so it must not catch the mouse. It also starts hidden.
    m_stageBg->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_stageBg->hide();
    m_spinner = new LiveSpinner(m_roomView);
    m_spinner->setObjectName(QStringLiteral("roomSpinner"));
    m_shade = new LiveShade(m_roomView);
    // Taps on this layer end in room->like(), whether they arrive directly or are forwarded by the
    // overlay further down.
    m_likeLayer = new LikeLayer([room = m_room] { room->like(); }, m_roomView);
    m_likeLayer->setObjectName(QStringLiteral("roomLikeLayer"));
    m_hostPlus = new GiftPlusBadge(m_roomView);
    m_hostPlus->setObjectName(QStringLiteral("roomHostPlus"));
    // The badge lies above the like layer; without this it would swallow taps meant as likes.
    m_hostPlus->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The swipe level is stored in the room's state, not in this widget, and the redraw then
    // brings the view into line with it.
    m_swipe = new LiveClearSwipe(0, [this](int level) {
        m_room->m_s.clear = level;
        m_room->redraw();
    }, m_roomView);
    // The overlay covers the like layer: taps on its empty space are likes.
    m_swipe->setOnTap([this](QPoint global) {
        // The overlay reports the point in global coordinates, and the like layer expects its own,
        // hence the mapping. While the like layer is hidden, the tap is ignored.
        if (m_likeLayer->isVisible())
            m_likeLayer->tap(m_likeLayer->mapFromGlobal(global));
    });
    m_front = new QWidget;
    m_front->setObjectName(QStringLiteral("roomFront"));
    // m_front was created without a parent; from here on it is the content that the overlay
    // carries.
    m_swipe->setChild(m_front);
    auto *column = new QVBoxLayout(m_front);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    // Top bar: the streamer chip, then the gifters, viewers and buttons.
    auto *top = new QWidget;
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->setSpacing(6);
    auto *chip = new RoomPill(LiveColors::pill, 22, top);
    chip->setObjectName(QStringLiteral("roomStreamer"));
    // streamer() is called at the moment of the tap, so the mini profile opens with the data the
    // room holds then, not with the copy read while building.
    chip->onTap = [room = m_room] { room->openMini(room->streamer()); };
    m_chipRow = new QHBoxLayout(chip);
    m_chipRow->setContentsMargins(4, 4, 8, 4);
    m_chipRow->setSpacing(6);
    // Reuses the backdrop's options with the same name and picture; only the size changes, from
    // 110 to 34.
    ao.size = 34;
    m_chipRow->addWidget(new Avatar(ao, chip));
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    m_name = roomText(Format::safeText(s.value(QStringLiteral("nickname"))), 13, QFont::Bold, chip);
    m_name->setObjectName(QStringLiteral("roomStreamerName"));
    m_name->setMaxLines(1);
    // Limits a long nickname, which would otherwise widen the chip and squeeze the gifters,
    // viewers and buttons in the same row.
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
    // The pill holds both this word and the plus sign below, each in its own member so that they
    // can be switched separately. The tooltip names the action in either case.
    m_followText = roomText(t(QStringLiteral("Seguir")), 12, QFont::Bold, follow);
    followRow->addWidget(m_followText);
    m_followPlus = roomIcon(ShellIcons::add, 18, Qt::white, follow);
    followRow->addWidget(m_followPlus, 0, Qt::AlignCenter);
    m_follow = follow;
    m_chipRow->addWidget(follow);
    topRow->addWidget(chip);
    // Keeps the streamer chip at the left and moves everything added after it to the right edge.
    topRow->addStretch(1);
    m_top = new TopGifters({}, [room = m_room] {
        // The sheet calls back later, when a user is picked, so the callback holds a guarded
        // pointer and does nothing if the room is gone by then.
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
            // Called even when the room no longer exists, so the sheet gets its answer either way.
            done(false);
        });
    }, top);
    m_viewers->setObjectName(QStringLiteral("roomViewers"));
    topRow->addWidget(m_viewers);
    // A seated guest picks the microphone and the speaker here.
    m_audio = new LiveRoundButton(RoomGlyphs::equalizer, t(QStringLiteral("Som da live")), [room = m_room] {
        QPointer<LiveRoom> self(room);
        showAudioSettings(room, [self](std::function<void()> done) {
            // Each link can be null: the room may be gone, the viewer may hold no seat, or the
            // seat may have no publisher yet. In those cases there is no running input to change,
            // and done() is still called.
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
    m_close = new LiveRoundButton(LiveIcons::close, t(QStringLiteral("Fechar")), [room = m_room] { room->askToLeave(); }, std::nullopt, top);
    m_close->setObjectName(QStringLiteral("roomClose"));
    topRow->addWidget(m_close);
    // The column receives the wrapper and not the row itself, so the row can slide away as a unit.
    // The second row, the gift banner, the chat and the actions are wrapped in the same way.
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
    // Read once from the parameters the room was opened with; a later title has to be set through
    // m_title.
    m_title = roomText(Format::safeText(m_room->params().live.value(QStringLiteral("title"))), 13, QFont::DemiBold, pills);
    m_title->setObjectName(QStringLiteral("roomTitle"));
    pillsColumn->addWidget(m_title);
    // On the right, the gift goals; a tap on one opens the sheet on its gift.
    auto *secondRow = new QWidget;
    auto *secondLayout = new QHBoxLayout(secondRow);
    secondLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch gives the pills and the title all the width that the goals on the right do not
    // need.
    secondLayout->addWidget(pills, 1, Qt::AlignTop);
    m_goals = new GoalsPanel({}, [room = m_room](const QJsonObject &gift) {
        room->openGifts(Format::plain(gift.value(QStringLiteral("id"))));
    }, secondRow);
    secondLayout->addWidget(m_goals, 0, Qt::AlignTop | Qt::AlignRight);
    m_pillsHide = new LiveHide(secondRow);
    column->addWidget(m_pillsHide);
    // The stage of guest seats takes the room between; it does not slide away.
    buildStage();
    // The only entry in this column with a stretch, so it absorbs the free height and holds the
    // bars at the top and bottom. buildStage() has to come first: neither m_stageArea nor m_side,
    // used further down, is created in this method.
    column->addWidget(m_stageArea, 1);

    // Lower area: banners, pinned message, chat with the hearts beside it.
    m_banner = new GiftBanner(Format::plain(s.value(QStringLiteral("id"))), Format::plain(s.value(QStringLiteral("nickname"))));
    m_banner->setObjectName(QStringLiteral("roomGiftBanner"));
    m_bannerHide = new LiveHide(m_banner);
    // Aligned left so the banner keeps its own width instead of filling the row.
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
        // System notices cannot be reported, so a long press on one does nothing.
        if (!line.isNotice())
            room->reportMessage(line);
    };
    callbacks.onTapUser = [room = m_room](const LiveEvent &line) { room->openMini(line.user); };
    m_chat = new LiveChatList(callbacks, Format::plain(s.value(QStringLiteral("id"))), Format::plain(s.value(QStringLiteral("nickname"))),
                              chatArea);
    m_chat->setObjectName(QStringLiteral("roomChat"));
    m_chat->setProperty(LiveClearSwipe::tapThrough, true); // its empty space and system lines
    chatRow->addWidget(m_chat, 1);
    // The hearts rise from the row's bottom over what lies above it: a layer
    // of their own, so their height does not lift the chat (placeStage).
    m_hearts = new FloatingHearts;
    m_hearts->setObjectName(QStringLiteral("roomHearts"));
    // Its parent is m_front directly, and it is added to no layout; its position therefore has to
    // be set by hand.
    m_heartsHide = new LiveHide(m_hearts, m_front);
    // The hearts float above the chat, so taps must pass through to what lies under them.
    m_heartsHide->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Reserves a strip as wide as the hearts at the right of the chat, so the messages do not run
    // beneath them.
    chatRow->addSpacing(m_hearts->width());
    chatColumn->addLayout(chatRow);
    m_chatHide = new LiveHide(chatArea);
    // The guests' side column stays when the chat slides away.
    auto *lowerRow = new QHBoxLayout;
    lowerRow->setSpacing(6);
    lowerRow->addWidget(m_chatHide, 1);
    lowerRow->addWidget(m_side, 0, Qt::AlignBottom);
    column->addLayout(lowerRow);

    // Bottom: the ended or failed panel, the ghost bar, or the actions.
    auto *panel = new RoomPill(LiveColors::panel, 16, m_front);
    panel->setObjectName(QStringLiteral("roomEndPanel"));
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(16, 16, 16, 16);
    panelColumn->setAlignment(Qt::AlignHCenter);
    m_endIcon = roomIcon(RoomGlyphs::sensorsOff, 40, RoomColors::orange, panel);
    m_endIcon->setObjectName(QStringLiteral("roomEndIcon"));
    panelColumn->addWidget(m_endIcon, 0, Qt::AlignHCenter);
    // The text and the hint below start empty, because the same panel serves more than one
    // outcome.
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
    // The panel, the ghost bar and the actions are all added to the column; this method hides none
    // of them, so the choice between them has to be made when the state is applied.
    column->addWidget(panel);

    auto *ghost = new RoomPill(QColor(0, 0, 0, 130), 20, m_front);
    ghost->setObjectName(QStringLiteral("roomGhostBar"));
    auto *ghostRow = new QHBoxLayout(ghost);
    ghostRow->setContentsMargins(14, 10, 14, 10);
    ghostRow->addWidget(roomIcon(RoomGlyphs::visibilityOff, 18, LiveColors::gold, ghost));
    auto *ghostText = roomText(t(QStringLiteral("Invisível: ninguém vê que você está aqui")), 13, QFont::DemiBold, ghost);
    ghostText->setMaxLines(1);
    // The stretch gives the text the rest of the bar, where it is held to a single line.
    ghostRow->addWidget(ghostText, 1);
    m_ghostBar = ghost;
    column->addWidget(ghost);

    m_seat = new LiveRoundButton(RoomGlyphs::personAdd, t(QStringLiteral("Pedir para entrar")), [room = m_room] { room->guestButton(); });
    m_seat->setObjectName(QStringLiteral("roomSeat"));
    auto *shareButton = new LiveRoundButton(ShellIcons::share, t(QStringLiteral("Compartilhar")), [room = m_room] { room->share(); });
    shareButton->setObjectName(QStringLiteral("roomShare"));
    auto *quickGift = new QuickGiftButton(Format::plain(s.value(QStringLiteral("id"))), m_room->liveId(),
                                          [room = QPointer<LiveRoom>(m_room)] {
                                              // This callback tests a guarded pointer, unlike the
                                              // neighbouring buttons, so a request for coins that
                                              // comes after the room is gone opens nothing.
                                              if (room)
                                                  openBuyCoins(room);
                                          });
    quickGift->setOverhangHost(m_front);
    m_quickGift = quickGift;
    TamvoGradient giftGradient;
    // The stops run from pink at 0 to orange at 1.
    giftGradient.stops = {{0, TamvoPalette::pink()}, {1, RoomColors::orange}};
    // Opens the sheet without naming a gift, whereas a tap on a goal passes that gift's id.
    m_gifts = new LiveRoundButton(RoomGlyphs::gift, t(QStringLiteral("Presentes")), [room = m_room] { room->openGifts(); }, giftGradient);
    m_gifts->setObjectName(QStringLiteral("roomGifts"));
    LiveChatInput::Options io;
    // The input's done callback is moved on to sendChat, which becomes responsible for reporting
    // whether the message went out.
    io.onSend = [room = m_room](const QString &text, std::function<void(bool)> done) { room->sendChat(text, std::move(done)); };
    // The four buttons belong to the input's row and not to the column, so they slide away
    // together with the text field.
    io.actions = {m_seat, shareButton, m_quickGift, m_gifts};
    m_input = new LiveChatInput(io);
    m_input->setObjectName(QStringLiteral("roomChatInput"));
    // The same widget under a second name: hiding or moving m_actions affects m_input as well.
    m_actions = m_input;
    m_actionsHide = new LiveHide(m_input);
    column->addWidget(m_actionsHide);
}

} // namespace tamvo::app
