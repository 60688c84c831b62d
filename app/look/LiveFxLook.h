#pragma once

#include "look/LiveFxCatalog.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace tamvo {
class BinaryMessenger;
class MethodChannel;
namespace media {
class MediaTrack;
}
} // namespace tamvo

namespace tamvo::app {

// The streamer's camera look: beauty, makeup, preset, filter, sticker and
// background, with the saved and recent presets. One instance for the whole
// process; stored as the JSON record "tamvo.look" plus the background photo
// file. Also the app's end of `tamvo/fx`, the host's effects renderer.
// GUI thread only.
class LiveLook : public QObject {
    Q_OBJECT
public:
    static LiveLook *instance();

    // The switched-off paths of this build.
    static constexpr bool kGpxOn = false;
    static constexpr bool kDeepArOn = false;

    QMap<QString, double> beauty;
    QMap<QString, double> gpx;
    QString makeup = QStringLiteral("none");
    double makeupAmount = 0.8;
    QMap<QString, LookPart> parts;
    bool gloss = false;
    QString browShape = QStringLiteral("natural");
    QString effect = QStringLiteral("none");
    QStringList saved;
    QStringList recent;
    QString filter = QStringLiteral("none");
    double filterAmount = 0.8;
    QString sticker = QStringLiteral("none");
    QString background = QStringLiteral("none");
    QString deepar = QStringLiteral("none");
    std::optional<QByteArray> photoBytes;
    QString photoKey;
    double photoAspect = 0.5625;
    bool loaded = false;

    static constexpr int kRecentMax = 15;
    // The longest side of a background photo the host's renderer takes.
    static constexpr int kPhotoMaxSide = 4096;

    // Storage.
    void load();
    void save() const;
    // Reads a stored record; false when reading stopped at a malformed value
    // (the fields read before it keep their new values).
    bool fromMap(const QJsonObject &map);
    // The stored record's JSON text, keys in their fixed order.
    QByteArray toJson() const;
    static QString photoPath();

    // Changes.
    void applyLook(const QString &id);
    void setPart(const QString &part, int index, double amount);
    void toggleSaved(const QString &id);
    void applyEffect(const QString &id);
    bool setBackgroundPhoto(const QByteArray &bytes);
    void resetBeauty();
    void resetGpx();
    void toggleGloss();
    void setBrowShape(const QString &shape);
    // "custom" while some part or gloss is on, else "none".
    void recomputeMakeup();

    bool anyMakeup() const;
    bool anyGpx() const;
    bool anyBeauty() const;
    bool any() const;
    LookPart part(const QString &name) const { return parts.value(name); }

    // Gives the live publisher its way to the renderer (at start-up).
    static void bridgePublisher();
    // Bridge to the host's renderer.
    // done(true): the renderer now draws the look into that track.
    void attach(media::MediaTrack *track, std::function<void(bool)> done = {});
    void attach(const QString &trackId, std::function<void(bool)> done = {});
    void detach(const QString &trackId);
    void apply();
    void compare(bool on);
    // Keeps the host's renderer ready while nothing is drawn (the effects
    // panel is open), or lets it go again once idle.
    void standby(bool on);
    QVariantMap toNative() const;
    QSet<QString> attachedTracks() const { return m_attached; }
    QSet<QString> sentSprites() const { return m_sentSprites; }

    std::optional<QString> slowFx() const { return m_slowFx; }
    void setSlowFx(std::optional<QString> step);

    // Back to the initial values and a fresh bridge (tests).
    void resetForTesting();
    // The makeup atlas as sent ("assets/fx/makeup.png").
    static QByteArray makeupAtlas();

signals:
    void slowFxChanged();

private:
    LiveLook();
    void initValues();
    MethodChannel *channel();
    void installHandler();
    void sendSwitch(const QString &method, bool on);
    void sendSprites(std::function<void(bool ok)> done);
    // The host let these go to stay within its cap.
    void forgetSprites(const QVariantList &ids);
    void sendSprite(const QString &id, const QByteArray &bytes, std::function<void(bool ok)> done);
    QString photoSprite() const { return QStringLiteral("bgphoto:") + photoKey; }
    void adoptPhoto(const QByteArray &bytes, bool *ok);
    void syncDeepAR() {}

    QPointer<MethodChannel> m_channel;
    QPointer<QObject> m_channelMessenger;
    QSet<QString> m_attached;
    QSet<QString> m_sentSprites;
    QSet<QString> m_watched;
    bool m_handlerInstalled = false;
    std::optional<QString> m_slowFx;
};

} // namespace tamvo::app
