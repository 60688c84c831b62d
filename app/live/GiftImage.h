#pragma once

#include "live/LiveEvent.h"
#include "ui/PaintCache.h"

#include <QBrush>
#include <QJsonObject>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <optional>

class QVariantAnimation;

namespace tamvo::app {

// A gift's picture, or in its place the product logo, the member heart or
// the icon of its price.
class GiftImage : public QWidget {
    Q_OBJECT
public:
    enum class Kind { picture, logo, member, icon };
    GiftImage(const std::optional<QJsonObject> &gift, int size, QWidget *parent = nullptr);
    Kind kind() const { return kindOf(m_gift); }
    QSize sizeHint() const override { return {m_size, m_size}; }

    // What draws now: a picture that failed to load gives the price icon,
    // one still loading an empty box (reported as a picture).
    static Kind kindOf(const std::optional<QJsonObject> &gift);
    static QString addressOf(const std::optional<QJsonObject> &gift);
    static void paint(QPainter &p, const QRectF &box, const std::optional<QJsonObject> &gift);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::optional<QJsonObject> m_gift;
    int m_size;
};

// The fan-club gift's heart in the brand gradient.
class MemberGiftIcon : public QWidget {
    Q_OBJECT
public:
    explicit MemberGiftIcon(int size, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }
    static void paint(QPainter &p, const QRectF &box);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_size;
};

// A glyph of the icon font filled with each brush in turn (brushes in the
// coordinates of a 100 x 100 box), and filled with the brand gradient.
void paintGlyph(QPainter &p, const QRectF &box, char16_t glyph, const QList<QBrush> &fills);
void paintGradientGlyph(QPainter &p, const QRectF &box, char16_t glyph);

// A coin amount on a small gold pill.
class GiftValue : public QWidget {
    Q_OBJECT
public:
    GiftValue(qint64 coins, bool plus, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    static QSizeF sizeOf(qint64 coins, bool plus);
    static void paint(QPainter &p, const QPointF &topLeft, qint64 coins, bool plus);
    static QString textOf(qint64 coins, bool plus);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    qint64 m_coins;
    bool m_plus;
};

// The coins a gift was worth, over its recipient for a moment; `seq` makes
// two equal amounts in a row two values.
struct GiftPlus {
    qint64 coins = 0;
    int seq = 0;
    bool operator==(const GiftPlus &o) const { return coins == o.coins && seq == o.seq; }
};

class GiftPlusBadge : public QWidget {
    Q_OBJECT
public:
    static constexpr int durationMs = 1700;
    explicit GiftPlusBadge(QWidget *parent = nullptr);
    // A value with a new seq plays the rise from the start.
    void setPlus(const GiftPlus &plus);
    GiftPlus plus() const { return m_plus; }
    // Rise, opacity and scale at progress t.
    static qreal riseAt(qreal t);
    static qreal opacityAt(qreal t);
    static qreal scaleAt(qreal t);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    GiftPlus m_plus;
    std::optional<int> m_shownSeq;
    QVariantAnimation *m_anim;
    PaintMemo m_pill; // the value's pill at full size
};

// The banner of the received gift on show.
class GiftBanner : public QWidget {
    Q_OBJECT
public:
    GiftBanner(const QString &streamerId, const QString &streamerName, QWidget *parent = nullptr);
    void setLine(const std::optional<LiveEvent> &line, int combo = 1);
    const std::optional<LiveEvent> &line() const { return m_line; }
    int combo() const { return m_combo; }
    // The second line of text ("enviou {0} para {1}").
    QString sentText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void paintBanner(QPainter &p, qreal imageScale, qreal comboScale);
    QString m_streamerId;
    QString m_streamerName;
    std::optional<LiveEvent> m_line;
    int m_combo = 1;
    QPixmap m_outgoing;
    PaintMemo m_memo; // the banner at rest
    QVariantAnimation *m_swap;
    QVariantAnimation *m_image;
    QVariantAnimation *m_pop;
};

} // namespace tamvo::app
