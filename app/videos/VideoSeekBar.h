#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QTimer;
class QVariantAnimation;

namespace tamvo::media {
class VideoPlayer;
}

namespace tamvo::app {

// The seek bar of a video page. A click jumps to its point, a drag moves the
// position the player had at the press by the dragged share of the
// duration, wheel steps move 20 ms a pixel; all hold the page (hold(true))
// while they last. Seeks go out one at a time, the newest target next, each
// waited for at most 400 ms.
class VideoSeekBar : public QWidget {
    Q_OBJECT
public:
    VideoSeekBar(media::VideoPlayer *player, std::function<void(bool)> hold, int height, bool compact,
                 QWidget *parent = nullptr);
    ~VideoSeekBar() override;

    std::optional<qint64> shownPosition() const { return m_shown; }
    bool isSeeking() const { return m_seeking; }
    int seeksSent() const { return m_sent; }
    // Where a target lands: 0 at least, 50 ms before the end at most.
    static qint64 clampTarget(qint64 us, qint64 duration);
    // The track's drawn thickness, and the 120 ms glide between the idle and
    // the hot one.
    double trackThickness() const { return m_thick; }
    QVariantAnimation *thicknessAnimation() const { return m_thickness; }
    // The control bar's fade.
    void setFade(double opacity);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 duration() const;
    qint64 playerPosition() const;
    double widthForFractions() const { return width() > 0 ? width() : 1.0; }
    void seek(qint64 target);
    void seekNext();
    void endPress();
    double targetThickness() const;
    void refresh();

    QPointer<media::VideoPlayer> m_player;
    std::function<void(bool)> m_hold;
    bool m_compact;
    std::optional<QPointF> m_press;
    qint64 m_atPress = 0;
    std::optional<qint64> m_shown;
    std::optional<double> m_pressFraction;
    bool m_dragging = false;
    bool m_hovered = false;
    std::optional<double> m_hoverFraction;
    bool m_seeking = false;
    std::optional<qint64> m_pending;
    int m_seekGeneration = 0;
    int m_sent = 0;
    QTimer *m_wheelTimer = nullptr;
    QVariantAnimation *m_thickness = nullptr;
    double m_thick = 0;
    double m_fade = 1;
};

} // namespace tamvo::app
