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
    void renderBattle();

    LiveStudio *m_studio;
    FxVideo *m_video = nullptr;
    BattleStage *m_battleStage = nullptr;
    FxVideo *m_battleVideo = nullptr;
    QWidget *m_invitePill = nullptr;
    QWidget *m_waitPill = nullptr;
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
    QWidget *m_reconnecting = nullptr;
    LiveHide *m_goalsHide = nullptr;
    GoalsPanel *m_goals = nullptr;
    LiveHide *m_lowerHide = nullptr;
    GiftBanner *m_banner = nullptr;
    EntryBanner *m_entry = nullptr;
    PinnedBar *m_pinned = nullptr;
    LiveChatList *m_chat = nullptr;
    QWidget *m_airControls = nullptr;
    LiveChatInput *m_input = nullptr;
    LiveHide *m_heartsHide = nullptr;
    FloatingHearts *m_hearts = nullptr;
    std::optional<QJsonObject> m_pinnedShown;
    bool m_pinnedSet = false;
};

} // namespace tamvo::app
