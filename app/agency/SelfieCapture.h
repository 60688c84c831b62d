#pragma once

#include "look/LiveFx.h"

#include "engine/media/MediaStream.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QTimer;

namespace tamvo::media {
class VideoRenderer;
class VideoView;
} // namespace tamvo::media

namespace tamvo::app {

class FaceTracker;

// The photo the selfie page hands back.
struct SelfieShot {
    QByteArray bytes;
    QString contentType;
    bool live = false;
};

// The rules of the liveness steps: "center" first, then "turn", "tilt" and
// "near" in a shuffled order, each watched through lists of face boxes.
class SelfieSteps {
public:
    // A new attempt; `order` is the three later steps in their order.
    void begin(const QStringList &order);
    // One list of faces; true when a step was completed by it.
    bool onFaces(const QList<FaceBox> &faces);

    const QStringList &steps() const { return m_steps; }
    int step() const { return m_step; }
    bool reached() const { return m_reached; }
    int steady() const { return m_steady; }
    qreal baseWidth() const { return m_baseWidth; }
    const QString &hint() const { return m_hint; }
    bool done() const { return m_step >= m_steps.size() && !m_steps.isEmpty(); }
    // The instruction for the current step (no shot taken).
    QString ask() const;

    // The three later steps in a shuffled order from a secure source.
    static QStringList shuffled();
    static bool frontal(const FaceBox &face);

private:
    void next();

    QStringList m_steps;
    int m_step = 0;
    bool m_reached = false;
    int m_steady = 0;
    qreal m_baseWidth = 0;
    QString m_hint;
};

// Takes one photo of the person responsible for an agency with the default
// camera, shows it for review and hands it back. Always dark. Without a
// frame from the camera, a picture file can be picked instead.
class SelfieCapture : public QWidget {
    Q_OBJECT
public:
    explicit SelfieCapture(QWidget *parent = nullptr);
    ~SelfieCapture() override;

    void open();
    void take(bool live = false);
    void again();
    // Closes the page with its shot, or with nothing.
    void finish(const std::optional<SelfieShot> &shot);

    bool isReady() const { return m_ready; }
    bool isBusy() const { return m_busy; }
    const QString &error() const { return m_error; }
    const std::optional<SelfieShot> &shot() const { return m_shot; }
    media::MediaStream *stream() const { return m_stream; }
    media::VideoRenderer *renderer() const { return m_renderer; }

    // The image-file pick that stands in for the system's camera picker;
    // tests put in their own.
    using Fallback = std::function<void(QWidget *context, std::function<void(std::optional<SelfieShot>)> done)>;
    static void setFallback(Fallback fallback);

signals:
    void changed();
    // Once, as the page closes: the shot, or nothing.
    void finished(const std::optional<tamvo::app::SelfieShot> &shot);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The liveness mode: steps watched by face tracking, the photo taken by
    // itself at the end. Only reached when `m_liveness` is on.
    void begin();
    void arm();
    void onFaces(const QList<FaceBox> &faces);
    void plain();
    void redraw();
    void release();
    QWidget *controls();
    QString instruction() const;

    QPointer<media::MediaStream> m_stream;
    media::VideoRenderer *m_renderer = nullptr;
    media::VideoView *m_view = nullptr;
    QWidget *m_box = nullptr;
    QWidget *m_guide = nullptr;
    QWidget *m_veil = nullptr;
    QWidget *m_still = nullptr;
    QWidget *m_progress = nullptr;
    QWidget *m_texts = nullptr;
    QWidget *m_controls = nullptr;
    QString m_error;
    bool m_ready = false;
    bool m_busy = false;
    std::optional<SelfieShot> m_shot;
    // The liveness mode stays off: nothing sets it on this desktop.
    bool m_liveness = false;
    SelfieSteps m_steps;
    FaceTracker *m_tracker = nullptr;
    QPointer<QTimer> m_stepTimer;
    int m_failures = 0;
    bool m_finished = false;
};

} // namespace tamvo::app

Q_DECLARE_METATYPE(std::optional<tamvo::app::SelfieShot>)
