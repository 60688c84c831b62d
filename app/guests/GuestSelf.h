#pragma once

#include "guests/GuestsState.h"
#include "guests/MediaFlags.h"

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

class QTimer;

namespace tamvo::app {

class LivePublisher;

// My own side of a guest seat: publishes my camera and microphone as a guest
// of the broadcast, keeps the seat alive with a heartbeat, publishes again
// after a media failure and follows what the streamer allows. Owned by the
// room while I am seated; a stopped seat is never restarted.
class GuestSelf : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kBeat{20000};
    static constexpr int kRepublishTries = 5;

    GuestSelf(const QString &liveId, std::function<void()> onChange,
              std::function<void(const std::optional<QString> &)> onEnd, QObject *parent = nullptr);
    ~GuestSelf() override;

    // Opens the devices and publishes; `done` gets none once publishing
    // began, else the reason to show (the devices text only when they could
    // not be opened). Nothing is called back when the seat stopped meanwhile.
    void start(const std::optional<GuestsState> &state, std::function<void(std::optional<QString> failure)> done);
    // Takes the broadcast's newest guest state.
    void apply(const GuestsState &state);
    // My own switches; `context` is the screen that asked (for notices).
    void setCamera(QWidget *context, const GuestInfo &me, bool cam);
    void setMic(QWidget *context, const GuestInfo &me, bool mic);
    void setAway(bool away);
    void leave();
    void end(const std::optional<QString> &text = std::nullopt);
    void stop();

    QString liveId() const { return m_liveId; }
    LivePublisher *publisher() const { return m_publisher; }
    bool away() const { return m_away; }
    bool started() const { return m_started; }
    bool stopped() const { return m_stopped; }
    bool republishing() const { return m_republishing; }
    bool micOn() const;
    bool cameraOn() const;
    const std::optional<GuestsState> &last() const { return m_last; }
    // Media calls that touched the connection (publish and republish), so
    // tests can see that work did not run twice.
    int publishes() const { return m_publishes; }

signals:
    void republished();

private:
    void heartbeat();
    void republish();
    void republishTry(int attempt);
    // My flags to the service, in the order they changed.
    void tell(const QJsonObject &body, MediaFlags::Done done = {});
    void confirmed(const QJsonValue &reply);
    void settled();
    int fullKbps(const KbpsMap &kbps) const;
    // One publish at a time: apply's camera add, own camera adds and the
    // republish loop share this slot; work asked for while it is taken runs
    // once it frees.
    void publishNow(int full, std::function<void(const ApiResult &)> done);
    void freeSlot();
    void addCameraAndPublish(int full, std::function<void(std::optional<QString> failure)> done);

    QString m_liveId;
    std::function<void()> m_onChange;
    std::function<void(const std::optional<QString> &)> m_onEnd;
    LivePublisher *m_publisher;
    MediaFlags *m_flags;
    QTimer *m_beat = nullptr;
    QJsonValue m_iceServers;
    std::optional<GuestsState> m_last;
    bool m_started = false;
    bool m_stopped = false;
    bool m_republishing = false;
    bool m_busy = false;
    bool m_republishWanted = false;
    bool m_settleWanted = false;
    bool m_away = false;
    int m_micChanges = 0;
    int m_camChanges = 0;
    int m_publishes = 0;
};

} // namespace tamvo::app
