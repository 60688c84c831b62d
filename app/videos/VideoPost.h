#pragma once

#include "engine/media/VideoPlayer.h"
#include "videos/VideoRecord.h"

#include <QPainterPath>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QPainter;
class QTimer;
class QTouchEvent;

namespace tamvo::media {
class VideoPlayer;
class VideoRenderer;
} // namespace tamvo::media

namespace tamvo::app {

class VideoPostControls;
class ZoomState;
class ZoomTouch;

// The page that plays one short video: a page of the feed's pager and of the
// viewer. Only an active page makes a player and plays; it plays while not
// paused, not held by the seek bar, the app is resumed and no screen covers
// it beyond the cover level it saw when it first decided. Every page shares
// the app-wide switches of VideoState.
class VideoPost : public QWidget {
    Q_OBJECT
public:
    VideoPost(VideoRef video, bool active, std::function<void()> onRemoved, bool openComments = false,
              const QString &focusId = {}, QWidget *parent = nullptr);
    ~VideoPost() override;

    const VideoRef &video() const { return m_video; }
    bool isActive() const { return m_active; }
    void setActive(bool active);

    // The last active page that built; null when it was released.
    static VideoPost *current();
    // The current page's keys, while it is active; false when not handled.
    static bool handleKey(QKeyEvent *event);
    static bool zoomedNow();

    // Actions the layouts bind to controls.
    void tap();
    void doubleTap();
    void togglePause();
    void hold(bool pressed);
    void skip(int seconds);
    void like(bool only = false);
    void comments(const QString &focusId = {});
    void share();
    void options();
    void togglePop(const QString &panel);
    void toggleTheater();
    void showFlash(const QString &text, double x = 0);
    void retry();
    void stepSpeed(bool faster);
    bool onKey(QKeyEvent *event);
    void openAuthor();

    // State, as the layouts and tests read it.
    media::VideoPlayer *player() const { return m_player; }
    media::VideoRenderer *renderer() const { return m_renderer; }
    bool isReady() const;
    bool hasFailed() const { return m_failed; }
    bool isPaused() const { return m_paused; }
    bool isHeld() const { return m_held; }
    bool isViewed() const { return m_viewed; }
    bool heartShown() const { return m_heart; }
    bool captionOpen() const { return m_captionOpen; }
    void toggleCaption();
    QString flashText() const { return m_flashText; }
    double flashX() const { return m_flashX; }
    QString pop() const { return m_pop; }
    bool hovered() const { return m_hovered; }
    ZoomState *zoom() const { return m_zoom; }
    int level() const { return m_level; }
    // The cover level of the screen that holds the page (the count at
    // construction until told): it plays while no screen covers it.
    void setLevel(int level);
    bool shouldPlay() const;
    // The wide card's picture proportions and the surface's fit.
    double aspect() const;
    bool coverFit() const;
    bool wide() const;

    // Opens the comments of a video instead of the comments sheet (tests).
    using CommentsOpener = std::function<void(VideoPost *page, const QString &focusId)>;
    static void setCommentsOpener(CommentsOpener opener);

signals:
    // The page's own state changed (the layouts redraw).
    void stateChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    friend class VideoPostControls;
    void start();
    void stop();
    void sync();
    void markViewed();
    void redraw();
    void onPlayerChanged();
    void updatePicture();
    // An active page nothing covers becomes the one the keys reach.
    void claimCurrent();
    void setHovered(bool on);
    void applyVolume();
    void applySpeed();
    void editCaption();
    void removeAfter();
    void deleteVideo();
    void report();
    void onLifecycle();
    QRectF surfaceRect() const;
    // A point of the page as fractions (0..1) of the video surface.
    QPointF surfaceFraction(QPointF local) const;
    bool onTouch(QTouchEvent *event);
    void releasedAt(QPointF at);

    VideoRef m_video;
    bool m_active = false;
    std::function<void()> m_onRemoved;
    QString m_focusId;
    QPointer<media::VideoPlayer> m_player;
    media::VideoRenderer *m_renderer = nullptr;
    VideoPostControls *m_controls = nullptr;
    ZoomState *m_zoom = nullptr;
    QTimer *m_viewTimer = nullptr;
    QTimer *m_tapTimer = nullptr;
    bool m_paused = false;
    bool m_failed = false;
    bool m_viewed = false;
    bool m_resumed = true;
    bool m_heart = false;
    bool m_captionOpen = false;
    bool m_held = false;
    bool m_hovered = false;
    bool m_watchingWindow = false;
    int m_generation = 0;
    int m_flashSeq = 0;
    QString m_pop;
    QString m_flashText;
    double m_flashX = 0;
    int m_level = 0;
    std::optional<QPointF> m_panPoint;
    std::unique_ptr<ZoomTouch> m_touch;
    // Where a one-finger touch came down, while it may still be a tap.
    std::optional<QPointF> m_touchTap;
    QImage m_cover;
    struct PlayerLook {
        bool ready = false;
        bool playing = false;
        QSize size;
        bool operator==(const PlayerLook &) const = default;
    };
    PlayerLook m_playerLook;
    // What lies under and over the picture is drawn once per look and kept,
    // so a new frame repaints the picture and copies the rest: the wide stage
    // (backdrop and the card's shadow) and the meta block (shade and texts).
    struct StageLook {
        QSize size;
        QRectF box;
        bool theater = false;
        bool dark = false;
        bool blurred = false;
        qreal dpr = 1;
        bool operator==(const StageLook &) const = default;
    };
    struct MetaLook {
        QRectF box;
        bool wide = false;
        bool theater = false;
        bool clean = false;
        bool captionOpen = false;
        double lift = 0;
        QString views;
        QString caption;
        QString name;
        qreal dpr = 1;
        bool operator==(const MetaLook &) const = default;
    };
    StageLook m_stageLook;
    QImage m_stage;
    // The card's corners outside its rounding, where the stage shows: the
    // stage's pixels there, each with where it goes.
    QList<std::pair<QPoint, QImage>> m_corners;
    MetaLook m_metaLook;
    QImage m_meta;
    QPointF m_metaAt;
    void paintStage(QPainter &p, const QRectF &box, bool theater, const QRegion &dirty);
    void paintMeta(QPainter &p, const QRectF &box, bool isWide, bool theater);
    void dropLayers();
};

} // namespace tamvo::app
