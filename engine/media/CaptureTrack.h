#pragma once

// A local camera or microphone track and its capture pipeline (internal).

#include "MediaTrack.h"

#include <gst/gst.h>

namespace tamvo::media {

struct CaptureSource {
    GstDevice *device = nullptr; // borrowed; null for a test source
    QString deviceId;
    int width = 720;             // test sources only: the asked frame
    int height = 1280;
    int fps = 30;
    int pattern = 0;             // test pattern, flipped by a camera switch
    bool voiceProcessing = false;
    bool echoCancel = false;     // only while an echo probe plays somewhere
};

class CaptureTrack : public MediaTrack {
    Q_OBJECT
public:
    CaptureTrack(const QString &kind, const QString &label, QObject *parent = nullptr);
    ~CaptureTrack() override;

    // (Re)starts the capture from this source; the track keeps its id and
    // its senders.
    bool start(const CaptureSource &source, MediaError *error);
    void stop() override;
    CaptureSource source() const { return m_source; }

private:
    GstElement *m_pipeline = nullptr;
    CaptureSource m_source;
    quint64 m_started = 0; // which start a late bus error belongs to
};

} // namespace tamvo::media
