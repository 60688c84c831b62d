#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QVariantAnimation;

namespace tamvo::app {

// Notable gifts of any broadcast (`live:announce`), shown one at a time as a
// narrow bar near the top of the page registered last; a tap opens the
// broadcast where the gift was sent. Listens only while a page is registered.
class GiftAnnounce {
public:
    static constexpr int maxQueued = 5;
    static constexpr int defaultTop = 98;
    static constexpr int waitLimitMs = 45000;

    // `liveId`: the broadcast the page shows (none for the studio); without
    // `onOpen` the bars are not tappable on this page.
    static void attach(QWidget *page, const std::optional<QString> &liveId = std::nullopt,
                       std::function<void(const QString &liveId)> onOpen = {}, int top = defaultTop);
    static void detach(QWidget *page);
    // The handler of `live:announce`: queues a payload while a page is registered.
    static void receive(const QJsonValue &payload);

    // Tests.
    static int queued();
    static bool busy();
    static bool listening();
    static class AnnounceBar *bar();
};

// One announcement: slides in from the left, scrolls its sentence when it is
// too long, slides out to the right.
class AnnounceBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int slideMs = 500;
    static constexpr int holdMs = 1300;
    static constexpr int scrollEndHoldMs = 1400;
    static constexpr int shortHoldMs = 2700;
    static constexpr int pixelsPerSecond = 38;
    static constexpr int maxWidth = 520;
    static constexpr int barHeight = 24;

    AnnounceBar(QWidget *window, const QJsonObject &payload, int top, std::function<void()> onOpen,
                std::function<void()> onDone);
    // How long the sentence scrolls for an overflow in pixels; 0 when it fits.
    static int scrollMsFor(qreal overflow);
    // The sentence as pieces: the text and whether it is a value, the gift text.
    struct Piece {
        QString text;
        int placeholder = -1; // -1 for literal text, else 0, 1 or 2
    };
    static QList<Piece> pieces(const QJsonObject &payload);
    static QString giftText(const QJsonObject &payload);

    bool tappable() const { return bool(m_onOpen); }
    QString sentence() const;
    qreal overflow() const;
    void tap();
    void leave();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void afterHold();
    qreal sentenceWidth() const;
    QRectF stripRect() const;

    QJsonObject m_payload;
    QList<Piece> m_pieces;
    int m_top;
    std::function<void()> m_onOpen;
    std::function<void()> m_onDone;
    QVariantAnimation *m_slide;
    QVariantAnimation *m_scroll;
    bool m_leaving = false;
    bool m_tapped = false;
};

} // namespace tamvo::app
