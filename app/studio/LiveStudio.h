#pragma once

#include "core/ApiException.h"
#include "live/GiftImage.h"
#include "live/LiveEvent.h"
#include "live/LiveModeration.h"
#include "guests/Battle.h"
#include "guests/GuestFeeds.h"
#include "guests/GuestLines.h"
#include "guests/GuestSelf.h"
#include "look/LiveFx.h"
#include "ui/Message.h"
#include "ui/Navigator.h"

#include <QDateTime>
#include <chrono>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace tamvo::app {

class EntryQueue;
class FaceTracker;
class GiftQueue;
class LivePublisher;
class LiveStudioScreen;

// Everything the studio page keeps about its broadcast.
struct LiveStudioState {
    QString title;
    int clear = 0;
    std::optional<QJsonObject> live;
    QJsonValue iceServers;
    int videoKbps = 800;
    bool cameraReady = false;
    std::optional<QString> cameraError;
    bool starting = false;
    qint64 viewers = 0;
    std::optional<QDateTime> startedAt;
    QList<LiveEvent> chat;
    std::optional<LiveEvent> giftShown;
    QList<QJsonObject> top;
    int topCount = 0;
    std::optional<QJsonObject> entryShown;
    qint64 lastBeat = 0;
    std::optional<qint64> frozenNoticeAt;
    bool reconnecting = false;
    LiveFxState fx;
    QHash<QString, bool> muted;
    qint64 likes = 0;
    std::optional<QJsonObject> pinned;
    QJsonArray goals;
    QSet<QString> moderators;
    std::optional<QJsonObject> battle;
    std::optional<QJsonObject> pendingBattle;
    std::optional<GuestsState> guests;
    QHash<QString, GuestsState> othersGuests;
    QJsonArray requests;
    QHash<QString, GiftPlus> plus;
    int plusSeq = 0;
    int level = 0;
    std::optional<QString> startNote;
    bool away = false;
    bool done = false;
};

// The streamer's page: the camera preview with a title, going live (create,
// publish, join, all within 30 seconds), the broadcast's events, heartbeat,
// moderation and the end with its summary. Opened only through open().
class LiveStudio : public QWidget, public Navigator::BackHandler {
    Q_OBJECT
public:
    // The app's way in: asks for a profile photo first, then pushes the page
    // (or puts it in place of the current page); `closed` runs once it went.
    static void open(QWidget *context, bool replace = false, std::function<void()> closed = {});

    // How long a start may take (30 s); tests shorten it alone, since the
    // API's own waits are as long.
    static void setStartLimit(std::chrono::milliseconds limit);
    // The studio's events, in the order they are subscribed and removed.
    static const QStringList &events();

    explicit LiveStudio(QWidget *parent = nullptr);
    ~LiveStudio() override;

    const LiveStudioState &state() const { return m_s; }
    LivePublisher *publisher() const { return m_publisher; }
    QString liveId() const;
    QString myId() const;
    bool onAir() const { return m_s.live && !m_s.starting; }
    int subscriptionCount() const { return int(m_subs.size()); }
    FaceTracker *tracker();

    // Going live and the media.
    void openCamera();
    void retryCamera();
    void setTitle(const QString &title) { m_s.title = title; }
    void start();
    void reconnect();
    void tell(const QJsonObject &flags);
    void setMedia(std::optional<bool> cam, std::optional<bool> mic);
    void switchCamera();
    void onCovered();
    // The window was minimised or hidden (background) or came back.
    void appLifecycle(bool background);

    // Heartbeat and end.
    void beatTick();
    void beat();
    void end();
    void finished(const std::optional<QString> &message, const std::optional<QJsonObject> &summary = std::nullopt);
    // Closes the page: back in the preview; on air it asks to end instead.
    void back();
    bool handleBack() override;

    // The camera look.
    void applyFx();
    void sendFx();
    void onFaces(const QList<FaceBox> &faces);
    void onSlowFx();

    // Chat and moderation.
    void sendChat(const QString &text, std::function<void(bool)> done = {});
    void chatOptions(const LiveEvent &line);
    void pin(const LiveEvent &line);
    void unpin();
    void kick(const QString &userId, const QString &name, std::function<void(bool)> done = {});
    void mute(const QString &userId, const QString &name, bool muted, std::function<void(std::optional<bool>)> done = {});
    void setModerator(const QString &userId, const QString &name, bool on, std::function<void()> done = {});
    LiveModeration moderation();
    void openMini(const QJsonObject &user, std::function<void(bool)> done = {});
    void openViewers();
    void openGifters();
    void openMembers();
    void openEffects();
    void openGoals();

    // Battles: the battle button, the pending invitation's pill text.
    void openBattle();
    QString inviteText(const QJsonObject &pending) const;

    // Whether a payload is for this broadcast while the page is shown.
    bool ours(const QJsonValue &payload) const;

signals:
    // The state changed and the screen was drawn anew.
    void redrawn();
    // The summary dialog is up.
    void summaryShown(QWidget *dialog);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class LiveStudioScreen;
    struct StartRun;
    void redraw();
    bool shown() const { return !m_disposing; }
    GiftQueue *gifts();
    EntryQueue *entries();
    void attempt(const std::shared_ptr<StartRun> &run, std::function<void(const ApiResult &)> finish);
    void wentLive();
    void joinRoom();
    void applySnapshot(const QJsonObject &snapshot);
    void listen();
    void unlisten();
    void stop();
    void frozeOut();
    void showSummary(const std::optional<QString> &message, const QJsonObject &summary);
    void closePage();
    void showPlus(const QString &userId, qint64 coins);
    void applyTier();
    void loadModerators();

    // Handlers of the studio's events.
    void onChatLine(const QJsonValue &p);
    void onGift(const QJsonValue &p);
    void onViewers(const QJsonValue &p);
    void onEnded(const QJsonValue &p);
    void onTop(const QJsonValue &p);
    void onEntered(const QJsonValue &p);
    void onClub(const QJsonValue &p);
    void onLikes(const QJsonValue &p);
    void onPinned(const QJsonValue &p);
    void onGoals(const QJsonValue &p);
    void onBattle(const QJsonValue &p);
    void onBattleInvite(const QJsonValue &p);
    void onBattleRequest(const QJsonValue &p);
    void onBattleUpdate(const QJsonValue &p);
    void loadOtherGuests(const QString &otherId);
    void battleCall(const QString &verb, const QJsonObject &body = {}, Message::Guarded done = {});
    // An invitation the service answered with, kept as pending unless a
    // battle is linked already: its event can come before the reply.
    void keepPending(const std::optional<QJsonObject> &battle);
    void onGuests(const QJsonValue &p);
    void onGuestRequests(const QJsonValue &p);
    void onGuestDeclined(const QJsonValue &p);
    void onBlockedNow();

    LiveStudioState m_s;
    LivePublisher *m_publisher = nullptr;
    LiveStudioScreen *m_screen = nullptr;
    GiftQueue *m_gifts = nullptr;
    EntryQueue *m_entries = nullptr;
    FaceTracker *m_tracker = nullptr;
    GuestFeeds *m_feeds = nullptr;
    // The studio's own flags, sent in order.
    MediaFlags *m_flags = nullptr;
    SpeakingWatch *m_speaking = nullptr;
    QTimer *m_beatTimer = nullptr;
    QTimer *m_clockTimer = nullptr;
    std::shared_ptr<StartRun> m_run;
    QList<int> m_subs;
    QMetaObject::Connection m_blockedWatch;
    QMetaObject::Connection m_rejoinWatch;
    bool m_listening = false;
    bool m_disposing = false;
    bool m_redrawQueued = false;
};

} // namespace tamvo::app
