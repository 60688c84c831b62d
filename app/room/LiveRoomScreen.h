/*
 * Declares the widget that draws a LiveRoom for its viewer. render() is the way in: it picks the
 * preview or the entered room from the room's state and hands on to renderPreview() or
 * renderRoom(), which both end in placeLayers(). renderRoom() runs the battle, bars and stage
 * steps in between. One video widget, m_video, serves both views and changes parent as the viewer
 * enters.
 */
#pragma once

#include <QJsonObject>
#include <QPointer>
#include <optional>
#include <QWidget>

class QLineEdit;
class QVBoxLayout;
class QHBoxLayout;

namespace tamvo::app {

class Avatar;
class BattleStage;
class EntryBanner;
class FloatingHearts;
class FxVideo;
class GiftBanner;
class GoalsPanel;
class GiftPlusBadge;
class GhostButton;
class GuestGrid;
struct GuestInfo;
struct GuestSeat;
class GuestSide;
class GuestTile;
class HiddenAudio;
class IconView;
class LikeLayer;
class LikesCount;
class LiveChatInput;
class LiveChatList;
class LiveClearSwipe;
class LiveHide;
class LiveRoom;
class LiveRoundButton;
class LiveShade;
class PinnedBar;
class PresenceNotice;
class StageBackground;
class TalkStage;
class TextView;
class TopGifters;
class ViewersPill;

// What a viewer sees of a room: the preview card of a feed room that is not
// entered, else the video with the top bar, pills, chat and actions over it.
// It keeps no state of its own; render() draws the room's state.
class LiveRoomScreen : public QWidget {
    Q_OBJECT
public:
    explicit LiveRoomScreen(LiveRoom *room);
    void render();
    void burstHearts(int n);
    QLineEdit *chatField() const;

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void buildRoom();
    void buildPreview();
    void renderRoom();
    void renderPreview();
    void renderBars();
    void placeLayers();
    void renderBattle(bool failed);
    bool hostShows() const;
    QString hostNotice() const;
    // The guest seats (LiveRoomScreenStage.cpp).
    void buildStage();
    void renderStage();
    void placeStage();
    int battleHeight() const;
    GuestSeat hostSeat() const;
    GuestSeat guestSeat(const GuestInfo &info, bool compact) const;

    // The render methods and mouse handlers use it without a null check, so it has to be valid
    // whenever the screen can draw or take events.
    LiveRoom *m_room;
    // Preview card.
    QWidget *m_preview = nullptr;
    LiveShade *m_previewShade = nullptr;
    QWidget *m_previewChip = nullptr;
    TextView *m_previewName = nullptr;
    QWidget *m_previewTap = nullptr;
    QWidget *m_previewPanel = nullptr;
    TextView *m_previewText = nullptr;
    QWidget *m_previewRetry = nullptr;
    // Entered room.
    QWidget *m_roomView = nullptr;
    Avatar *m_backdrop = nullptr;
    StageBackground *m_stageBg = nullptr;
    // Null until the state first has a video to show. It is then kept and only hidden, so code
    // that touches it has to test the pointer.
    FxVideo *m_video = nullptr;
    // Built with m_battleVideo and m_battleAvatar when a battle is first shown, and hidden rather
    // than deleted afterwards. A null here means that none of the three exists yet.
    BattleStage *m_battleStage = nullptr;
    FxVideo *m_battleVideo = nullptr;
    // The pointers are guarded because a tile can be deleted while it is still listed; its entry
    // then reads as null.
    QList<QPointer<GuestTile>> m_battleGuests;
    QWidget *m_battleAvatar = nullptr;
    QWidget *m_spinner = nullptr;
    LiveShade *m_shade = nullptr;
    LikeLayer *m_likeLayer = nullptr;
    GiftPlusBadge *m_hostPlus = nullptr;
    LiveClearSwipe *m_swipe = nullptr;
    QWidget *m_front = nullptr;
    LiveHide *m_topHide = nullptr;
    LiveHide *m_pillsHide = nullptr;
    LiveHide *m_chatHide = nullptr;
    LiveHide *m_actionsHide = nullptr;
    LiveHide *m_bannerHide = nullptr;
    TextView *m_name = nullptr;
    LikesCount *m_likes = nullptr;
    QWidget *m_follow = nullptr;
    TextView *m_followText = nullptr;
    QWidget *m_followPlus = nullptr;
    QHBoxLayout *m_chipRow = nullptr;
    // Null while no member button is shown. renderBars() deletes and rebuilds it, so no other code
    // may hold on to the pointer.
    QWidget *m_member = nullptr;
    TopGifters *m_top = nullptr;
    ViewersPill *m_viewers = nullptr;
    QWidget *m_livePill = nullptr;
    QWidget *m_ranking = nullptr;
    LiveRoundButton *m_report = nullptr;
    LiveRoundButton *m_audio = nullptr;
    LiveRoundButton *m_close = nullptr;
    TextView *m_title = nullptr;
    GiftBanner *m_banner = nullptr;
    EntryBanner *m_entry = nullptr;
    PinnedBar *m_pinned = nullptr;
    LiveChatList *m_chat = nullptr;
    FloatingHearts *m_hearts = nullptr;
    LiveHide *m_heartsHide = nullptr;
    QWidget *m_endPanel = nullptr;
    IconView *m_endIcon = nullptr;
    TextView *m_endText = nullptr;
    TextView *m_endHint = nullptr;
    GhostButton *m_retry = nullptr;
    QWidget *m_ghostBar = nullptr;
    QWidget *m_actions = nullptr;
    LiveChatInput *m_input = nullptr;
    LiveRoundButton *m_seat = nullptr;
    LiveRoundButton *m_gifts = nullptr;
    QWidget *m_quickGift = nullptr;
    GoalsPanel *m_goals = nullptr;
    QWidget *m_stageArea = nullptr;
    GuestGrid *m_grid = nullptr;
    TalkStage *m_talk = nullptr;
    GuestSide *m_side = nullptr;
    PresenceNotice *m_hostNotice = nullptr;
    QList<HiddenAudio *> m_hidden;
    // The member data of the last build as compact JSON, and empty when no button is due. A button
    // without member data has the key {}, which still differs from empty.
    QString m_memberKey;
    // This and the two flags below remember what was last passed on, so that renderRoom() can skip
    // unchanged parts. They start out as no pin, no moderator and not muted, so a first render
    // with those values passes nothing on.
    std::optional<QJsonObject> m_pinnedShown;
    bool m_pinnedMod = false;
    bool m_mutedShown = false;
};

} // namespace tamvo::app
