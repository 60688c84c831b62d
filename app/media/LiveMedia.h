#pragma once

#include "core/ApiException.h"

#include "engine/media/MediaTypes.h"

#include <QJsonValue>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace tamvo::media {
class MediaEngine;
class PeerConnection;
}

namespace tamvo::app {

// Kilobits per second by tier: always the keys full, half, quad, small, audio.
using KbpsMap = QMap<QString, int>;

class LiveQuality {
public:
    // The service's rates over the defaults (full from `full`, half 500,
    // quad 300, small 120, audio 32); values are truncated to integers. A
    // value that is not a number keeps its default rather than failing the
    // broadcast; anything but an object counts as no rates.
    static KbpsMap kbpsOf(const QJsonValue &rates, int full = 1500);

    // The sender settings of a tier ("off" included; unknown tiers get the
    // last row: 15 fps, scaled down by 4).
    struct Row {
        double maxFramerate;
        double scaleDown;
        QString degradation; // "maintain-resolution" or "balanced"
    };
    static Row row(const QString &tier);
    // Frame rate of a tier at publish time (30 for a tier not in the table).
    static double publishFramerate(const QString &tier);
    // The video rate of a tier in kbps: "off" reads "small"; a missing key
    // reads "full", else 1500.
    static int videoKbps(const QString &tier, const KbpsMap &kbps);
};

// The result of an asynchronous media call: the API's reply, or the error
// (an ApiException; media failures carry the action "#MEDIA" and status 0).
using LiveDone = std::function<void(const ApiResult &result)>;

namespace LiveMedia {

// The media engine the host registered, else one for this process.
media::MediaEngine *engine();

// The peer-connection configuration for an ICE server list. Null with
// *error when the list is neither a list nor null, or holds a non-object.
std::optional<QVariantMap> rtcConfig(const QJsonValue &iceServers, QString *error = nullptr);

// The highest audio level among a connection's statistics for one side
// (local: media sources; remote: inbound RTP); none when none counts.
std::optional<double> audioLevelOf(const QList<media::StatsReport> &reports, bool local);
void liveAudioLevel(media::PeerConnection *peer, bool local, QObject *context,
                    std::function<void(std::optional<double>)> done);

// A media error as the result of a call.
ApiResult mediaFailure(const media::MediaError &error);
ApiResult mediaFailure(const QString &message);

} // namespace LiveMedia

} // namespace tamvo::app
