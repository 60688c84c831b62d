#pragma once

#include "media/LiveMedia.h"

#include <QPointer>

#include "engine/media/MediaStream.h"
#include "engine/media/PeerConnection.h"
#include "engine/media/RtpSender.h"
#include "engine/media/VideoRenderer.h"

namespace tamvo::app {

// The receiving end of live media: a whole broadcast, or with a guest id the
// feed of one seated guest. Asks the API to watch, answers the service's
// offer and shows what arrives in `renderer`. It reports through its three
// callbacks and never retries by itself; the owner does.
class LiveViewer : public QObject {
    Q_OBJECT
public:
    explicit LiveViewer(const QString &guestId = {}, QObject *parent = nullptr);
    ~LiveViewer() override;

    QString guestId() const { return m_guestId; }
    media::VideoRenderer *renderer() const { return m_renderer; }
    bool rendererReady = false;
    media::PeerConnection *peer() const { return m_peer; }
    media::MediaStream *localStream() const { return m_localStream; }
    QString liveId() const { return m_liveId; }
    std::optional<QString> previewToken() const { return m_previewToken; }
    bool counted() const { return m_counted; }
    bool videoShown() const { return m_videoShown; }

    std::function<void()> onVideo;
    std::function<void(bool stalled)> onStall;
    std::function<void()> onFailed;

    // (Re)connects. `done` gets an empty success once the answer is posted,
    // or the error. `ghost` and `preview` are ignored for a guest feed.
    void watch(const QString &liveId, bool ghost, bool preview, LiveDone done);
    // Promotes a preview or invisible watch to a counted one; the result's
    // value is true when it did.
    void enter(LiveDone done);
    void showVideo(bool on);
    void audioLevel(std::function<void(std::optional<double>)> done);
    void dispose();

private:
    void closePeer();
    void onTrack(media::MediaTrack *track, const QList<media::MediaStream *> &streams);

    QString m_guestId;
    media::VideoRenderer *m_renderer;
    QPointer<media::PeerConnection> m_peer;
    QPointer<media::MediaStream> m_localStream;
    QString m_liveId;
    std::optional<QString> m_previewToken;
    bool m_counted = false;
    bool m_videoShown = true;
    bool m_disposed = false;
};

} // namespace tamvo::app
