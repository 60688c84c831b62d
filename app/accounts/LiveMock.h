#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QTimer;

namespace tamvo::app {

class AuthLayout;
class OnScreen;

// The showcase of the wide account screens: a headline with a short pitch
// and three feature chips beside a drawn phone that plays a canned live
// broadcast in a loop. Nothing in it talks to the service.
class LiveMock : public QWidget {
    Q_OBJECT
public:
    static constexpr int tickMs = 1800;
    static constexpr int floatMs = 7000;
    static constexpr QSize design{980, 700};

    explicit LiveMock(QWidget *parent = nullptr);

    // Puts a showcase into the left pane of the frame, now and whenever the
    // frame rebuilds its wide layout.
    static void attach(AuthLayout *layout);

    int tick() const { return m_tick; }
    void setTick(int tick);
    // The scale the showcase is drawn at: fits its place, never above 1.
    qreal scale() const;

    struct Gift {
        QString handle;
        QString name; // translated when shown
        QString count;
    };
    struct ChatRow {
        int id; // the tick number v the row belongs to
        bool gift;
        QString handle;
        QString text;
    };
    static const QList<Gift> &gifts();
    static Gift featuredGift(int tick);
    static bool giftShown(int tick);
    static QString viewers(int tick, bool english);
    static QList<ChatRow> chatRows(int tick);

    // Whether the animation runs: only while the showcase can be seen.
    bool animating() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    // A still part drawn once into a pixmap at the current size and pixel
    // ratio; drawn again only when its key changes.
    struct Layer {
        QPixmap pixmap;
        QRect at;
        QString key;
    };
    const Layer &ensureLayer(Layer &layer, const QString &key, const QTransform &toWidget, const QRectF &box,
                             const std::function<void(QPainter &)> &paint);
    void drawLayer(QPainter &p, Layer &layer, const QString &key, const QTransform &toWidget, const QRectF &box,
                   QPoint shift, const std::function<void(QPainter &)> &paint);
    QTransform designTransform() const;
    QRectF stageRect() const;
    void onScreenChanged(bool visible);
    void frame();

    // What moves: the gift card and the chat while they slide after a tick.
    bool sliding() const;
    void paintPitch(QPainter &p, const QRectF &box);
    void paintStage(QPainter &p, const QRectF &stage, const QTransform &m);
    void paintPhoneBody(QPainter &p, const QRectF &phone);
    void paintPhone(QPainter &p, const QRectF &phone);
    void paintTickParts(QPainter &p, const QRectF &phone, bool still);
    void paintScreen(QPainter &p, const QRectF &screen);
    void paintGiftCard(QPainter &p);
    void paintChat(QPainter &p, const QRectF &screen);
    QRectF floatCardRect(const QPointF &at, const QString &title, const QString &subtitle, bool anchorRight) const;
    void paintFloatCard(QPainter &p, const QPointF &at, char16_t icon, bool highlighted, bool equalizer,
                        const QString &title, const QString &subtitle, bool anchorRight);
    void paintEqualizer(QPainter &p, const QRectF &box);
    qreal floatPhase() const;
    qreal sinceTick() const;
    qreal blink() const;

    int m_tick = 0;
    QTimer *m_ticker;
    QTimer *m_frames;
    int m_frameCount = 0;
    OnScreen *m_onScreen;
    QElapsedTimer m_clock;
    qint64 m_tickAt = 0;
    // Where the pitch's blinking dot and the live tag's dot sit, in design
    // and screen units; found while the still layers are drawn.
    QPointF m_pitchDot, m_liveDot;
    Layer m_pitchLayer, m_phoneLayer, m_phoneStillLayer;
    Layer m_cardLayers[3];
    struct Picture {
        QImage image;
        QString key;
    };
    Picture m_giftCard;
    struct ChatPictures {
        QList<QImage> rows;
        QString key;
    };
    ChatPictures m_chatRows;
};

} // namespace tamvo::app
