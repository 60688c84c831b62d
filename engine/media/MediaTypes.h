#pragma once

#include "../EngineExport.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <optional>

namespace tamvo::media {

// One capture or playback device as the device monitor lists it. `kind` is
// "audioinput", "audiooutput" or "videoinput"; `groupId` may be empty.
struct MediaDevice {
    QString id;
    QString groupId;
    QString label;
    QString kind;
    bool operator==(const MediaDevice &o) const
    {
        return id == o.id && groupId == o.groupId && label == o.label && kind == o.kind;
    }
};

// A failure of the media stack. `name` follows the usual WebRTC error names
// ("NotFoundError", "NotReadableError", "InvalidStateError",
// "OperationError", "TypeError"); `message` says what happened.
struct MediaError {
    QString name;
    QString message;
    bool isNull() const { return name.isEmpty(); }
    QString toString() const { return name + ": " + message; }
};

// A raw camera frame handed to a frame processor on the capture thread. The
// planes may be written in place; the frame is I420 unless `format` says
// otherwise.
struct VideoFrameView {
    QString format;
    int width = 0;
    int height = 0;
    int planeCount = 0;
    int strides[4] = {0, 0, 0, 0};
    uint8_t *planes[4] = {nullptr, nullptr, nullptr, nullptr};
    int64_t timestampNs = -1;
    // The caps say the full 0-255 range (a camera's JPEG-style YUV); else the
    // video range.
    bool fullRange = false;
};

// Runs on the streaming thread of a local camera track, once per frame,
// before the encoder; answers whether it changed the frame.
using FrameProcessor = std::function<bool(VideoFrameView &frame)>;

// One send encoding of an RTP sender. Unset values leave the stack's default.
struct RtpEncoding {
    bool active = true;
    std::optional<int> maxBitrate;         // bits per second
    std::optional<double> maxFramerate;    // frames per second
    std::optional<double> scaleResolutionDownBy;
    std::optional<int> numTemporalLayers;
    QString priority;                      // "very-low", "low", "medium", "high"
};

struct RtpParameters {
    QList<RtpEncoding> encodings;
    // "maintain-framerate", "maintain-resolution", "balanced"
    QString degradationPreference;
};

// A statistics report: its "type" ("outbound-rtp", "inbound-rtp",
// "media-source", ...), "id", "kind" and the values the report carries, with
// names in lower camel case ("bytesSent", "framesEncoded", "audioLevel").
using StatsReport = QVariantMap;

} // namespace tamvo::media
