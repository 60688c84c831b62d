#pragma once

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRandomGenerator>
#include <QWidget>
#include <functional>

class QTimer;

namespace tamvo::app {

// Counts the viewer's taps and sends them in batches 700 ms after the first
// tap of a burst; tells the viewer's own likes from others' in the echoes.
class LikeSender : public QObject {
    Q_OBJECT
public:
    static constexpr int batchMs = 700;
    explicit LikeSender(std::function<void(int)> send, QObject *parent = nullptr);
    void add();
    void flush();
    // The likes of other viewers in an echo of `added` likes.
    int othersIn(int added);
    void dispose();
    int pending() const { return m_pending; }
    int unechoed() const { return m_unechoed; }

private:
    std::function<void(int)> m_send;
    int m_pending = 0;
    int m_unechoed = 0;
    QPointer<QTimer> m_timer;
};

// Animated hearts: a start time and what they look like.
struct HeartSprite {
    qint64 bornMs = 0;
    QColor color;
    qreal phase = 0;
    qreal scale = 1;
    QPointF at;
    qreal tilt = 0;
};

// Hearts rising at the side for the likes of others; 80 by 300, no input.
class FloatingHearts : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxHearts = 24;
    static constexpr int maxBurst = 6;
    static constexpr int stepMs = 140;
    static constexpr int lifeMs = 2000;
    // A heart's colour is one of these, picked at random.
    static constexpr QRgb colors[] = {0xFFFF2E93, 0xFFFF2D3D, 0xFFFF7A1A, 0xFFFFC24A, 0xFFB66BFF, 0xFF5BC8FF};
    explicit FloatingHearts(QWidget *parent = nullptr);
    // The fixed size: the holders that place the layer ask for it.
    QSize sizeHint() const override;
    void burst(int n);
    int count() const { return int(m_hearts.size()); }
    // Where a heart of this look is at progress t (offset from the anchor),
    // its opacity and its size factor.
    static QPointF offsetAt(qreal t, qreal phase);
    static qreal opacityAt(qreal t);
    static qreal sizeAt(qreal t, qreal scale);
    // The heart at a size and colour, drawn once and kept.
    static QPixmap heartPicture(int size, const QColor &color, qreal ratio = 1.0);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void addOne();
    void tick();
    // Where a heart is drawn at `now`.
    QRectF boxOf(const HeartSprite &h, qint64 now) const;
    QMap<int, HeartSprite> m_hearts;
    QRect m_shown; // what the last frame's hearts covered
    // Hearts of bursts still to come, by the time they are due: one count
    // per frame, however many bursts asked (a crowd's likes come in floods).
    QMap<qint64, int> m_due;
    int m_nextId = 0;
    QRandomGenerator m_random{QRandomGenerator::securelySeeded()};
    QElapsedTimer m_clock;
    QTimer *m_frame;
};

// The tap surface over the video: every tap is a like with a big heart.
class LikeLayer : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxHearts = 12;
    static constexpr int lifeMs = 750;
    explicit LikeLayer(std::function<void()> onLike, QWidget *parent = nullptr);
    int count() const { return int(m_hearts.size()); }
    // A tap at a point of the layer, from the layer itself or from an
    // overlay above it that let the press go.
    void tap(const QPointF &at);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    void tick();
    std::function<void()> m_onLike;
    QMap<int, HeartSprite> m_hearts;
    int m_nextId = 0;
    QRandomGenerator m_random{QRandomGenerator::securelySeeded()};
    QElapsedTimer m_clock;
    QTimer *m_frame;
};

// A heart and the like total.
class LikesCount : public QWidget {
    Q_OBJECT
public:
    LikesCount(qint64 likes, qreal size, QWidget *parent = nullptr);
    void setLikes(qint64 likes);
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    // Formats the count once per change (and language) and lays it out.
    void showCount();

    qint64 m_likes;
    qreal m_size;
    QString m_text; // the count as shown, formatted once per change
};

} // namespace tamvo::app
