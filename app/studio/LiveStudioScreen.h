#pragma once

#include <QJsonObject>
#include <QWidget>
#include <optional>

class QLineEdit;

namespace tamvo::app {

class EntryBanner;
class FloatingHearts;
class FxVideo;
class GiftBanner;
class GiftPlusBadge;
class GoalsPanel;
class GradientButton;
class GuestGrid;
struct GuestInfo;
struct GuestSeat;
class GuestSide;
class GuestTile;
class HiddenAudio;
class IconView;
class LikesCount;
class LiveChatInput;
class LiveChatList;
class LiveClearSwipe;
class LiveHide;
class LiveRoundButton;
class BattleStage;
class LiveShade;
class LiveStudio;
class PinnedBar;
class StageBackground;
class StudioControlsScroll;
class TalkStage;
class TextView;
class TopGifters;
class ViewersPill;

// What the streamer sees: the camera preview with the title and the go-live
// button, then the on-air screen (own video, top bar, pills, banners, chat,
// controls). It keeps no state of its own; render() draws the studio's.
class LiveStudioScreen : public QWidget {
    Q_OBJECT
public:
    explicit LiveStudioScreen(LiveStudio *studio);
    void render();
    void burstHearts(int n);
    QLineEdit *chatField() const;
    // The streamer's guest sheet and the menu on one seated guest.
    static void openGuests(LiveStudio *studio);
    static void tapGuest(LiveStudio *studio, const GuestInfo &info);
    // "away", "trouble" or empty for the seated guest `id`.
    static QString guestStatus(LiveStudio *studio, const QString &id);

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *buildControls(bool onAir);
    void buildPreview();
    void buildOnAir();
    void renderControls();
    void renderPreview();
    void renderOnAir();
    void placeLayers();
    void fitControls();
    void followBattle();
    void renderBattle();
    // The guest seats (LiveStudioScreenStage.cpp).
    void buildStage();
    void renderStage();
    void placeStage();
    // The battle stage's height: the stage limit above its footer.
    int battleHeight() const;
    GuestSeat hostSeat() const;
    GuestSeat guestSeat(const GuestInfo &info, bool compact) const;

    LiveStudio *m_studio;
    FxVideo *m_video = nullptr;
    BattleStage *m_battleStage = nullptr;
    FxVideo *m_battleVideo = nullptr;
    QList<QPointer<GuestTile>> m_battleGuests;
    QWidget *m_invitePill = nullptr;
    QWidget *m_waitPill = nullptr;
    LiveHide *m_inviteHide = nullptr;
    LiveHide *m_waitHide = nullptr;
    StageBackground *m_stage = nullptr;
    QWidget *m_cameraOff = nullptr;
    LiveShade *m_shade = nullptr;
    GiftPlusBadge *m_hostPlus = nullptr;
    QWidget *m_waiting = nullptr;
    QWidget *m_cameraError = nullptr;
    // Preview.
    QWidget *m_preview = nullptr;
    QWidget *m_previewControls = nullptr;
    QLineEdit *m_title = nullptr;
    GradientButton *m_go = nullptr;
    TextView *m_note = nullptr;
    // On air.
    LiveClearSwipe *m_swipe = nullptr;
    QWidget *m_onAir = nullptr;
    LiveHide *m_topHide = nullptr;
    TextView *m_duration = nullptr;
    LikesCount *m_likes = nullptr;
    TopGifters *m_top = nullptr;
    ViewersPill *m_viewers = nullptr;
    QWidget *m_liveBadge = nullptr;
    QWidget *m_reconnecting = nullptr;
    LiveHide *m_goalsHide = nullptr;
    GoalsPanel *m_goals = nullptr;
    LiveHide *m_lowerHide = nullptr;
    GiftBanner *m_banner = nullptr;
    EntryBanner *m_entry = nullptr;
    PinnedBar *m_pinned = nullptr;
    LiveChatList *m_chat = nullptr;
    QWidget *m_airControls = nullptr;
    StudioControlsScroll *m_airScroll = nullptr;
    LiveChatInput *m_input = nullptr;
    LiveHide *m_heartsHide = nullptr;
    FloatingHearts *m_hearts = nullptr;
    QWidget *m_stageArea = nullptr;
    GuestGrid *m_grid = nullptr;
    TalkStage *m_talk = nullptr;
    GuestSide *m_side = nullptr;
    QList<HiddenAudio *> m_hidden;
    std::optional<QJsonObject> m_pinnedShown;
    bool m_pinnedSet = false;
    QString m_battleState; // the battle's state the column last followed
};

} // namespace tamvo::app
