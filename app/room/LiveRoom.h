#pragma once

#include "live/GiftImage.h"
#include "live/LiveEvent.h"
#include "guests/Battle.h"
#include "guests/GuestFeeds.h"
#include "guests/GuestLines.h"
#include "guests/GuestSelf.h"
#include "live/LiveModeration.h"
#include "look/LiveFx.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;

namespace tamvo::app {

class EntryQueue;
class GiftQueue;
class LikeSender;
class LiveViewer;
class LiveRoomScreen;

// The whole state of a broadcast as a viewer's room keeps it.
struct LiveRoomState {
    bool entered = false;
    int level = 0;
    bool running = false;
    bool ended = false;
    std::optional<QString> error;
    bool hasVideo = false;
    bool stalled = false;
    int tries = 0;
    qint64 viewers = 0;
    bool muted = false;
    std::optional<bool> following;
    QList<LiveEvent> chat;
    std::optional<LiveEvent> bannerGift;
    QList<QJsonObject> top;
    int topCount = 0;
    std::optional<QJsonObject> entry;
    qint64 likes = 0;
    std::optional<QJsonObject> pinned;
    QJsonArray goals;
    std::optional<QJsonObject> battle;
    bool isMod = false;
    std::optional<QJsonObject> member;
    std::optional<GuestsState> guests;
    QHash<QString, GuestsState> otherGuests;
    std::optional<QString> guestRequest;
    QHash<QString, GiftPlus> plus;
    int plusSeq = 0;
    LiveFxState fx;
    bool trayStopped = false;
    bool away = false;
    bool quiet = false;
    QHash<QString, bool> mutedUsers;
    int clear = 0;
};

// The room of one broadcast as a viewer sees it: a full entry inside a
// LivePage, a preview in the feed, or an administrator's invisible entry. It
// joins over the realtime channel, watches the media, keeps the broadcast's
// state, follows its events and leaves cleanly. Whether it runs is the live
// focus registry's call: it runs while nothing covers its level.
class LiveRoom : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QJsonObject live;
        bool active = true;
        bool inFeed = false;
        std::function<void()> onClose;
        std::function<void()> onGone;
        std::function<void()> onTap;
        bool ghost = false;
        // The cover level of the screen that holds the room; the count now when unset.
        std::optional<int> level;
    };
    // The room's events, in the order they are subscribed and removed.
    static const QStringList &events();
    // The texts that mean the broadcast cannot be watched by this viewer.
    static bool isGoneText(const QString &text);

    explicit LiveRoom(Params params, QWidget *parent = nullptr);
    ~LiveRoom() override;

    const Params &params() const { return m_params; }
    const LiveRoomState &state() const { return m_s; }
    LiveViewer *viewer() const;
    GuestSelf *guestSelf() const { return m_guestSelf; }
    GuestFeeds *feeds();
    QString liveId() const;
    QJsonObject streamer() const;
    QString myId() const;
    bool isMe() const;
    bool shouldRun() const;
    bool audioOnly() const;
    int subscriptionCount() const { return int(m_subs.size()); }

    // The feed moved: this room is its current item or not.
    void setActive(bool active);

    // Lifecycle.
    void enter();
    void connect();
    void retry();
    void apply();
    void exit();
    void gone(const QString &text);
    void syncChrome();
    void confirmLeave(std::function<void()> onLeave);
    // The close button's question, when the room can be left; false otherwise.
    bool askToLeave();
    void clearTop();
    void announce();
    void loadGifts();
    void loadFollow();
    void onBlockedNow();
    void leaveBlocked();
    // The window was hidden or minimised (background) or came back.
    void appLifecycle(bool background);
    void stopFromTray();
    void onOtherLive();
    // "Tentar de novo": the room leaves before it enters again.
    void tryAgain();

    // Joining and the feed's preview.
    void joinedRoom(const QJsonObject &snapshot);
    void join();
    void backToPreview();

    // Whether a payload is for this broadcast while the room is shown.
    bool mine(const QJsonValue &payload) const;

    // Actions.
    void share();
    void follow();
    void like();
    void sendChat(const QString &text, std::function<void(bool ok)> done = {});
    void openRanking();
    void reportLive();
    void openStreamerProfile();
    void openMembers();
    void openGifts(const std::optional<QString> &giftId = std::nullopt, const std::optional<QString> &toId = std::nullopt);
    QList<QJsonObject> recipients() const;
    void openMini(const QJsonObject &user);
    // The leave action of the close control, or none.
    std::function<void()> leaveAction();

    // Moderation.
    LiveModeration modTools();
    void modMute(const QString &userId, const QString &name, bool muted, std::function<void(std::optional<bool>)> done = {});
    void modKick(const QString &userId, const QString &name, std::function<void(bool)> done = {});
    void reportMessage(const LiveEvent &line);

    // Guest seats.
    void guestButton();
    void startSelf();
    void openSelf();
    void tapGuest(const GuestInfo &info);
    void openOtherSide(const QString &liveId);

signals:
    // The state changed and the screen was drawn anew.
    void redrawn();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class LiveRoomScreen;
    void redraw();
    bool shown() const { return !m_disposing; }
    EntryQueue *entries();
    GiftQueue *gifts();
    LikeSender *likeSender();
    void subscribe();
    void unsubscribe();
    void addLine(const LiveEvent &line);
    void showPlus(const QString &userId, qint64 coins);
    void setError(const QString &text);
    void disposeViewer(LiveViewer *viewer);

    // Handlers of the room's events.
    void onChat(const QJsonValue &p);
    void onGift(const QJsonValue &p);
    void onViewers(const QJsonValue &p);
    void onEnded(const QJsonValue &p);
    void onKicked(const QJsonValue &p);
    void onMuted(const QJsonValue &p);
    void onRestart(const QJsonValue &p);
    void onFx(const QJsonValue &p);
    void onTop(const QJsonValue &p);
    void onEntered(const QJsonValue &p);
    void onLevelUp(const QJsonValue &p);
    void onMember(const QJsonValue &p);
    void onClub(const QJsonValue &p);
    void onMemberTask(const QJsonValue &p);
    void onLikes(const QJsonValue &p);
    void onPinned(const QJsonValue &p);
    void onGoals(const QJsonValue &p);
    void onMod(const QJsonValue &p);
    void onBattle(const QJsonValue &p);
    void onGuests(const QJsonValue &p);
    void onGuestAccepted(const QJsonValue &p);
    void onGuestInvite(const QJsonValue &p);
    void onGuestDeclined(const QJsonValue &p);
    void onGuestRemoved(const QJsonValue &p);
    void loadOtherGuests(const QString &liveId);
    void postSeatLeave();

    Params m_params;
    LiveRoomState m_s;
    QPointer<LiveViewer> m_viewer;
    QPointer<GuestSelf> m_guestSelf;
    GuestFeeds *m_feeds = nullptr;
    SpeakingWatch *m_speaking = nullptr;
    EntryQueue *m_entries = nullptr;
    GiftQueue *m_gifts = nullptr;
    LikeSender *m_likeSender = nullptr;
    LiveRoomScreen *m_screen = nullptr;
    QList<int> m_subs;
    QMetaObject::Connection m_blockedWatch;
    bool m_answeringInvite = false;
    bool m_disposing = false;
    bool m_redrawQueued = false;
};

} // namespace tamvo::app
