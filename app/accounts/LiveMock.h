#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

class QTimer;

namespace tamvo::app {

class AuthLayout;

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

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    void paintPitch(QPainter &p, const QRectF &box);
    void paintStage(QPainter &p, const QRectF &stage);
    void paintPhone(QPainter &p, const QRectF &phone);
    void paintScreen(QPainter &p, const QRectF &screen);
    void paintFloatCard(QPainter &p, const QPointF &at, char16_t icon, bool highlighted, bool equalizer,
                        const QString &title, const QString &subtitle, bool anchorRight);
    void paintEqualizer(QPainter &p, const QRectF &box);
    qreal floatPhase() const;
    qreal sinceTick() const;
    qreal blink() const;

    int m_tick = 0;
    QTimer *m_ticker;
    QTimer *m_frames;
    QElapsedTimer m_clock;
    qint64 m_tickAt = 0;
};

} // namespace tamvo::app
