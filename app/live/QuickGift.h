#pragma once

#include "ui/PaintCache.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QPainter;
class QVariantAnimation;

namespace tamvo::app {

struct GiftCombo;
class OverflowLayer;

// The round button beside the room's gift button: one tap sends the cheapest
// gift (after the confirmation); after any send it repeats that gift to the
// same recipient without asking for 4 seconds after each tap, counting them.
class QuickGiftButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int comboMs = 4000;
    static constexpr int bumpMs = 220;

    QuickGiftButton(const QString &toId, const QString &liveId, std::function<void()> onBuyCoins,
                    QWidget *parent = nullptr);
    ~QuickGiftButton() override;

    const std::optional<QJsonObject> &defaultGift() const { return m_default; }
    // The running combo when it belongs to this broadcast.
    std::optional<GiftCombo> combo() const;
    // What is left of the combo window, 1 to 0.
    qreal timeLeft() const;
    void tap();

    QSize sizeHint() const override;
    // Where the combo's glow and count, which reach past the button, are
    // drawn: an ancestor with room around the button (the nearest until set).
    void setOverhangHost(QWidget *host);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void changed();
    // The face's box, bumped after a send, in the button's coordinates.
    QRectF faceBox() const;
    void paintGlow(QPainter &p) const;
    void paintFace(QPainter &p) const;
    void paintCount(QPainter &p) const;
    void placeLayers();

    QString m_toId;
    QString m_liveId;
    std::function<void()> m_onBuyCoins;
    std::optional<QJsonObject> m_default;
    PaintMemo m_idle; // the face with no combo running
    bool m_asking = false;
    QVariantAnimation *m_ring;
    QVariantAnimation *m_bump;
    QVariantAnimation *m_countPop;
    int m_lastCount = 0;
    QPointer<OverflowLayer> m_glowLayer;
    QPointer<OverflowLayer> m_countLayer;
};

} // namespace tamvo::app
