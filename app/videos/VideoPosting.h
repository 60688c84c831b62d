#pragma once

#include "engine/media/VideoPlayer.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace tamvo::media {
class VideoRenderer;
} // namespace tamvo::media

namespace tamvo::app {

class ApiCancel;
class Field;
class GhostButton;
class GradientButton;
class NewVideoPreview;
class NewVideoProgress;

// Asks for the posting limits, lets the user pick a video and pushes the
// NewVideo page for it.
void postVideo(QWidget *context);

// Picks a video file: `done` gets its path, an empty path when nothing was
// picked, or `failed` when the picker could not open. The app's picker is a
// file dialog; tests put their own.
using VideoPicker = std::function<void(QWidget *context, int maxSeconds,
                                       std::function<void(const QString &path, bool failed)> done)>;
void setVideoPicker(VideoPicker picker);

// The limits of a GET /video/limits reply with their defaults.
namespace VideoLimits {
int maxSeconds(const QJsonObject &limits); // 60
int maxMb(const QJsonObject &limits);      // 300
QString perDay(const QJsonObject &limits); // as sent, "10" when absent
} // namespace VideoLimits

// The page that posts one picked video: a looping preview, its length
// against the limit, a caption, and publishing (create the record, stream
// the file with progress and cancel). While open it covers what plays
// below; closing it cancels an upload still running.
class NewVideo : public QWidget {
    Q_OBJECT
public:
    NewVideo(const QString &path, const QJsonObject &limits, QWidget *parent = nullptr);
    ~NewVideo() override;

    void publish();
    void stopSending();
    void togglePreview();

    // State, as the page and tests read it.
    media::VideoPlayer *player() const { return m_player; }
    media::VideoRenderer *renderer() const { return m_renderer; }
    const std::optional<QString> &status() const { return m_status; }
    bool isSending() const { return m_status.has_value(); }
    double progress() const { return m_progress; }
    qint64 lengthUs() const;
    bool isOverLimit() const;
    QString lengthText() const;
    QString percentText() const;

private:
    void open();
    void resumePreview();
    void failed(const std::optional<class ApiException> &error);
    void upload(const QString &id, qint64 size);
    void setStatus(const std::optional<QString> &status);
    void redraw();
    void close();

    QString m_path;
    QJsonObject m_limits;
    QPointer<media::VideoPlayer> m_player;
    media::VideoRenderer *m_renderer = nullptr;
    std::optional<QString> m_status;
    double m_progress = 0;
    ApiCancel *m_cancel = nullptr;
    qint64 m_keptLength = 0;
    int m_openGeneration = 0;
    bool m_stopped = false;
    bool m_closed = false;
    NewVideoPreview *m_preview = nullptr;
    QLabel *m_length = nullptr;
    Field *m_caption = nullptr;
    GradientButton *m_publish = nullptr;
    QWidget *m_sending = nullptr;
    QLabel *m_statusLabel = nullptr;
    NewVideoProgress *m_bar = nullptr;
    QLabel *m_percent = nullptr;
    GhostButton *m_stop = nullptr;
};

} // namespace tamvo::app
