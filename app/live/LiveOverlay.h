#pragma once

#include "ui/PaintCache.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QTimer;
class QVariantAnimation;
class QGraphicsOpacityEffect;

namespace tamvo::app {

// What the window reserves at its edges. The desktop has no on-screen
// keyboard and no safe areas, so the real provider reports 0 everywhere;
// tests inject other values.
struct WindowInsets {
    qreal keyboard = 0;    // the on-screen keyboard at the bottom
    qreal safeTop = 0;
    qreal safeBottom = 0;
    qreal viewTop = 0;     // physical insets, independent of the keyboard
    qreal viewBottom = 0;
};
namespace LiveWindow {
WindowInsets insetsOf(const QWidget *place);
// Replaces the provider; an empty function restores the real one.
void setInsetsProvider(std::function<WindowInsets(const QWidget *)> provider);
} // namespace LiveWindow

namespace LiveParts {
inline constexpr int narrowBelow = 380;
bool liveNarrow(const QWidget *place);
// "mm:ss" under an hour, else "hh:mm:ss"; "00:00" without a start.
QString liveDuration(const std::optional<QDateTime> &start, const QDateTime &now = QDateTime::currentDateTime());
// The swipe's direction: +1 right, -1 left, 0 none.
int swipeDirection(qreal distance, qreal velocity);
// The clear level after a swipe, or none when it stays.
std::optional<int> clearAfter(int level, int direction);
// How far the chat rises over a keyboard, and its height then.
qreal keyboardLift(qreal keyboard, qreal safeBottom, qreal gap);
qreal liftedHeight(qreal available, qreal lift, qreal windowHeight, qreal keyboard, qreal safeTop, qreal offset);
} // namespace LiveParts

// The height limit of the seat and battle stage; never below 0.
qreal stageMaxHeight(qreal windowHeight, const WindowInsets &insets, qreal footer = 0);
qreal stageMaxHeight(const QWidget *place, qreal footer = 0);

// An icon of the font on a round touch area.
class LiveIconButton : public QAbstractButton {
    Q_OBJECT
public:
    LiveIconButton(char16_t glyph, int iconSize, int touchSize, QWidget *parent = nullptr);
    void setGlyph(char16_t glyph, const QColor &color = Qt::white);
    char16_t glyph() const { return m_glyph; }
    QColor color() const { return m_color; }
    void setTouchSize(int size);
    QSize sizeHint() const override { return {m_touch, m_touch}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    char16_t m_glyph;
    int m_icon;
    int m_touch;
    QColor m_color = Qt::white;
};

// The round overlay button: 40 across on narrow screens, else 44.
class LiveRoundButton : public QAbstractButton {
    Q_OBJECT
public:
    LiveRoundButton(char16_t glyph, const QString &label, std::function<void()> onTap,
                    std::optional<TamvoGradient> gradient = std::nullopt, QWidget *parent = nullptr);
    int diameter() const;
    QSize sizeHint() const override { return {diameter(), diameter()}; }
    // A new look for a button whose state changed (the seat button's three).
    void setLook(char16_t glyph, const QString &label, std::optional<TamvoGradient> gradient);
    char16_t glyph() const { return m_glyph; }
    bool highlighted() const { return m_gradient.has_value(); }

protected:
    void paintEvent(QPaintEvent *) override;
    bool hitButton(const QPoint &pos) const override;
    bool event(QEvent *event) override;

private:
    char16_t m_glyph;
    std::optional<TamvoGradient> m_gradient;
    PaintMemo m_memo;
};

// The dark gradient over the video, under the controls; takes no touches.
class LiveShade : public QWidget {
    Q_OBJECT
public:
    explicit LiveShade(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PaintMemo m_memo;
};

// Horizontal drags anywhere over the overlay clear it away or bring it
// back; clicks and other gestures still reach the children. A tap on the
// overlay's empty space (no control took it) goes to `onTap`, in global
// coordinates, so the layer under the overlay can answer it.
class LiveClearSwipe : public QWidget {
    Q_OBJECT
public:
    // Further than this from the press, a press is a drag, not a tap.
    static constexpr int tapSlop = 18;
    // Held this long without moving, a press is a tap already.
    static constexpr int tapDownMs = 100;
    // The property a container sets when a press it lets go (ignores) falls
    // through to the video; plain containers need none.
    static constexpr const char *tapThrough = "tamvoTapThrough";

    LiveClearSwipe(int level, std::function<void(int)> onClear, QWidget *parent = nullptr);
    void setLevel(int level) { m_level = level; }
    int level() const { return m_level; }
    void setChild(QWidget *child);
    void setOnTap(std::function<void(QPoint)> onTap) { m_onTap = std::move(onTap); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void release(qreal velocity);
    bool bare(QWidget *hit) const;
    void tapNow();
    std::function<void(QPoint)> m_onTap;
    std::optional<QPoint> m_tapAt;
    QTimer *m_tapDown = nullptr;
    int m_level;
    std::function<void(int)> m_onClear;
    QPointer<QWidget> m_child;
    bool m_dragging = false;
    qreal m_distance = 0;
    qreal m_lastX = 0;
    QElapsedTimer m_clock;
    qint64 m_lastMs = 0;
    qreal m_velocity = 0;
};

// Slides its child out sideways and fades it while the clear level is not 0.
class LiveHide : public QWidget {
    Q_OBJECT
public:
    static constexpr int durationMs = 260;
    explicit LiveHide(QWidget *child, QWidget *parent = nullptr);
    void setLevel(int level);
    int level() const { return m_level; }
    QWidget *child() const { return m_child; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int w) const override;

protected:
    void resizeEvent(QResizeEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place(qreal t);
    QWidget *m_child;
    int m_level = 0;
    int m_from = 0;
    QVariantAnimation *m_anim;
    QGraphicsOpacityEffect *m_fade = nullptr;
};

// Keeps the chat above an on-screen keyboard while the chat field has focus.
class LiveKeyboardLift : public QWidget {
    Q_OBJECT
public:
    LiveKeyboardLift(QWidget *focus, qreal gap, qreal offset, QWidget *child, QWidget *parent = nullptr);
    qreal lift() const;
    void relayout();

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QPointer<QWidget> m_focus;
    qreal m_gap;
    qreal m_offset;
    QWidget *m_child;
};

} // namespace tamvo::app
