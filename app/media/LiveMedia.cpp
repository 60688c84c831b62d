/*
 * Translates between the live service's data and the media engine. Rates and tier names become
 * encoder limits, and the ICE server list becomes a connection configuration. In the other
 * direction, connection statistics become one audio level and media errors become API results.
 * Nothing is remembered between calls except a fallback engine, created when no other is found.
 */
#include "media/LiveMedia.h"

#include "core/Json.h"
#include "engine/Engine.h"
#include "engine/media/MediaEngine.h"
#include "engine/media/PeerConnection.h"
#include "engine/platform/PluginKeys.h"
#include "engine/platform/PluginRegistry.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

namespace tamvo::app {

KbpsMap LiveQuality::kbpsOf(const QJsonValue &rates, int full)
{
    const QJsonObject m = rates.isObject() ? rates.toObject() : QJsonObject();
    KbpsMap out;
    // The loop runs over these five keys and not over the service's object, so each key is present
    // in the result and unknown ones are dropped.
    const std::pair<const char *, int> keys[] = {{"full", full}, {"half", 500}, {"quad", 300}, {"small", 120}, {"audio", 32}};
    for (const auto &[key, fallback] : keys) {
        const QJsonValue v = m.value(QLatin1String(key));
        // A rate that is not a number keeps its default.
        out.insert(QString::fromLatin1(key), Json::wholeInt(v, fallback));
    }
    return out;
}

// `scaleDown` divides both sides of the picture: 720x1280 becomes about 540x960 for "half",
// 360x640 for "quad" and 180x320 for "small".
LiveQuality::Row LiveQuality::row(const QString &tier)
{
    if (tier == QLatin1String("full"))
        return {30, 1.0, QStringLiteral("maintain-resolution")};
    if (tier == QLatin1String("half"))
        return {30, 1.333, QStringLiteral("balanced")};
    if (tier == QLatin1String("quad"))
        return {24, 2.0, QStringLiteral("balanced")};
    if (tier == QLatin1String("small"))
        return {15, 4.0, QStringLiteral("balanced")};
    // "off" still sends one frame a second at an eighth of the size, so the video stream does not
    // stop.
    if (tier == QLatin1String("off"))
        return {1, 8.0, QStringLiteral("balanced")};
    return {15, 4.0, QStringLiteral("balanced")};
}

// "off" also gets 30 here, not the 1 of its row; applyQuality writes the row's value once the
// connection is negotiated.
double LiveQuality::publishFramerate(const QString &tier)
{
    if (tier == QLatin1String("full") || tier == QLatin1String("half") || tier == QLatin1String("quad")
        || tier == QLatin1String("small"))
        return row(tier).maxFramerate;
    return 30;
}

int LiveQuality::videoKbps(const QString &tier, const KbpsMap &kbps)
{
    // The map has no "off" key, so without this step "off" would fall through to the "full" rate.
    const QString key = tier == QLatin1String("off") ? QStringLiteral("small") : tier;
    if (kbps.contains(key))
        return kbps.value(key);
    if (kbps.contains(QStringLiteral("full")))
        return kbps.value(QStringLiteral("full"));
    return 1500;
}

namespace LiveMedia {

media::MediaEngine *engine()
{
    if (Engine *e = Engine::instance())
        if (auto *m = e->registry()->service<media::MediaEngine>(QString::fromUtf8(PluginKeys::webRtc)))
            return m;
    if (auto *m = media::MediaEngine::instance())
        return m;
    // Made on first need and owned by the application object. The QPointer turns null if it is
    // destroyed, so no dangling engine is returned.
    static QPointer<media::MediaEngine> local;
    if (!local)
        local = new media::MediaEngine(QCoreApplication::instance());
    return local;
}

std::optional<QVariantMap> rtcConfig(const QJsonValue &iceServers, QString *error)
{
    QVariantList servers;
    // Null or undefined is no error: the configuration is then built with an empty server list.
    if (!iceServers.isNull() && !iceServers.isUndefined()) {
        if (!iceServers.isArray()) {
            if (error)
                *error = QStringLiteral("the ICE server list is not a list");
            return std::nullopt;
        }
        for (const QJsonValue &v : iceServers.toArray()) {
            if (!v.isObject()) {
                if (error)
                    *error = QStringLiteral("an ICE server is not an object");
                return std::nullopt;
            }
            servers.append(v.toObject().toVariantMap());
        }
    }
    return QVariantMap{{QStringLiteral("iceServers"), servers},
                       {QStringLiteral("bundlePolicy"), QStringLiteral("max-bundle")},
                       {QStringLiteral("sdpSemantics"), QStringLiteral("unified-plan")}};
}

namespace {
QString kindOf(const media::StatsReport &r)
{
    // "kind" is preferred and "mediaType" read when it is absent.
    for (const char *key : {"kind", "mediaType"})
        if (r.contains(QLatin1String(key)))
            return r.value(QLatin1String(key)).toString();
    return {};
}
} // namespace

std::optional<double> audioLevelOf(const QList<media::StatsReport> &reports, bool local)
{
    std::optional<double> best;
    for (const auto &r : reports) {
        if (kindOf(r) != QLatin1String("audio"))
            continue;
        const QString type = r.value(QStringLiteral("type")).toString();
        const QVariant remoteSource = r.value(QStringLiteral("remoteSource"));
        // A "track" report tells its side by `remoteSource` alone, so one without a boolean there
        // counts for neither side.
        const bool isTrack = type == QLatin1String("track") && remoteSource.typeId() == QMetaType::Bool;
        const bool counts = local ? (type == QLatin1String("media-source") || (isTrack && !remoteSource.toBool()))
                                  : (type == QLatin1String("inbound-rtp") || (isTrack && remoteSource.toBool()));
        if (!counts || !r.contains(QStringLiteral("audioLevel")))
            continue;
        bool ok = false;
        const QVariant v = r.value(QStringLiteral("audioLevel"));
        // Read through text, so a number and a numeric text both work: 0.2 and "0.5" give 0.5 as
        // the highest, while a text such as "n/a" is skipped.
        const double level = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            continue;
        if (!best || level > *best)
            best = level;
    }
    return best;
}

void liveAudioLevel(media::PeerConnection *peer, bool local, QObject *context,
                    std::function<void(std::optional<double>)> done)
{
    if (!peer) {
        // Without a connection `done` runs before this function returns, so callers must be ready
        // for a direct call.
        done(std::nullopt);
        return;
    }
    QPointer<QObject> ctx(context);
    peer->getStats([ctx, local, done](const QList<media::StatsReport> &reports, const media::MediaError &error) {
        // Once the context is gone `done` is not called at all, since what it captured may be gone
        // too.
        if (!ctx)
            return;
        done(error.isNull() ? audioLevelOf(reports, local) : std::nullopt);
    });
}

ApiResult mediaFailure(const media::MediaError &error)
{
    return ApiResult::failure(ApiException(error.toString(), QStringLiteral("#MEDIA"), 0));
}

ApiResult mediaFailure(const QString &message)
{
    return ApiResult::failure(ApiException(message, QStringLiteral("#MEDIA"), 0));
}

} // namespace LiveMedia

} // namespace tamvo::app
