#pragma once

// Stand-ins for the guest-seat and battle pieces (the Guests and battles
// issue) and for the gift pieces still being built (the gifts issue) that the
// live room uses. Each does the least that keeps the room working and is
// named after what replaces it; its callers switch to the real one when it
// lands and the stand-in here is deleted.

#include "guests/GuestsState.h"
#include "live/LiveEvent.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace tamvo::media {
class VideoRenderer;
}

namespace tamvo::app {

// Receivers of the seated guests' media: none yet.
class GuestFeeds : public QObject {
    Q_OBJECT
public:
    explicit GuestFeeds(std::function<void()> onChange, QObject *parent = nullptr);
    void sync(const std::optional<GuestsState> &state, const QString &skip);
    void showVideo(bool on) { m_video = on; }
    bool videoShown() const { return m_video; }
    media::VideoRenderer *rendererOf(const QString &) const { return nullptr; }
    bool troubled(const QString &) const { return false; }
    void levels(std::function<void(const QHash<QString, double> &)> done) const { done({}); }
    void clear() {}
    void dispose() { m_disposed = true; }
    int syncs() const { return m_syncs; }

private:
    std::function<void()> m_onChange;
    bool m_video = true;
    bool m_disposed = false;
    int m_syncs = 0;
};

// My own publishing while seated: not available yet, so its start fails.
class GuestSelf : public QObject {
    Q_OBJECT
public:
    GuestSelf(const QString &liveId, std::function<void()> onChange,
              std::function<void(const std::optional<QString> &)> onEnd, QObject *parent = nullptr);
    // The reason of a failure, or none once publishing began.
    void start(const std::optional<GuestsState> &state, std::function<void(std::optional<QString> failure)> done);
    void apply(const GuestsState &) {}
    void setAway(bool away) { m_away = away; }
    bool away() const { return m_away; }
    bool started() const { return m_started; }
    bool micOn() const { return false; }
    bool cameraOn() const { return false; }
    void stop();
    void end(const std::optional<QString> &text = std::nullopt);
    void leave();

private:
    QString m_liveId;
    std::function<void()> m_onChange;
    std::function<void(const std::optional<QString> &)> m_onEnd;
    bool m_started = false;
    bool m_stopped = false;
    bool m_ended = false;
    bool m_away = false;
};

// Who is speaking on the seats: nobody yet.
class SpeakingWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void start() {}
    bool has(const QString &) const { return false; }
    void dispose() {}
};

namespace Battles {
// The opponents' broadcast ids; none yet.
QStringList otherLiveIds(const std::optional<QJsonObject> &battle, const QString &liveId);
QHash<QString, GuestsState> othersGuests(const QJsonValue &many, const QJsonValue &one);
QJsonObject streamerOf(const std::optional<QJsonObject> &battle, const QString &liveId);
bool scoring(const std::optional<QJsonObject> &battle);
void resultLine(QList<LiveEvent> &chat, const std::optional<QJsonObject> &battle, const QString &liveId);
void frozenLines(QList<LiveEvent> &chat, const std::optional<QJsonObject> &before,
                 const std::optional<QJsonObject> &after, const QJsonObject &payload, const QString &liveId);
} // namespace Battles

} // namespace tamvo::app
