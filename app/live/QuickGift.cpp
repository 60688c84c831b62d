#include "live/QuickGift.h"

#include "core/I18n.h"
#include "core/Timers.h"
#include "live/GiftCatalog.h"
#include "live/GiftImage.h"
#include "live/GiftSend.h"
#include "live/LiveOverlay.h"
#include "ui/Theme.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QJsonArray>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace tamvo::app {

namespace {

const QColor kQuickGold = QColor::fromRgba(0xFFFFC24A);
const QColor kQuickPink = QColor::fromRgba(0xFFFF2E93);
constexpr int kQuickFace = 44;
constexpr int kQuickFaceCombo = 52;
constexpr int kQuickRing = 56;
constexpr int kQuickCountPopMs = 260;

qint64 quickCoinsOf(const QJsonObject &gift)
{
    const QJsonValue coins = gift.value(QStringLiteral("coins"));
    return coins.isDouble() ? qint64(std::trunc(coins.toDouble())) : 0;
}

QVariantAnimation *quickAnimation(QObject *owner, int ms)
{
    auto *animation = new QVariantAnimation(owner);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(std::max(1, int(Timers::scaled(std::chrono::milliseconds(ms)).count())));
    return animation;
}

} // namespace

QuickGiftButton::QuickGiftButton(const QString &toId, const QString &liveId, std::function<void()> onBuyCoins,
                                 QWidget *parent)
    : QWidget(parent), m_toId(toId), m_liveId(liveId), m_onBuyCoins(std::move(onBuyCoins)),
      m_ring(quickAnimation(this, comboMs)), m_bump(quickAnimation(this, bumpMs)),
      m_countPop(quickAnimation(this, kQuickCountPopMs)), m_glow(new QGraphicsDropShadowEffect(this))
{
    setObjectName(QStringLiteral("quickGift"));
    // The combo's pink glow spreads past the button, as a shadow does.
    QColor glow = kQuickPink;
    glow.setAlphaF(0.55);
    m_glow->setColor(glow);
    m_glow->setBlurRadius(18);
    m_glow->setOffset(0);
    m_glow->setEnabled(false);
    setGraphicsEffect(m_glow);
    setCursor(Qt::PointingHandCursor);
    for (auto *animation : {m_ring, m_bump, m_countPop})
        connect(animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_ring, &QVariantAnimation::finished, this, [this] {
        if (combo())
            GiftCombo::current()->set(std::nullopt);
    });
    connect(GiftCombo::current(), &GiftComboValue::changed, this, &QuickGiftButton::changed);

    QPointer<QuickGiftButton> self(this);
    GiftCatalog::load(this, [self](const ApiResult &r) {
        if (!self || !r.ok())
            return;
        QList<QJsonObject> gifts;
        for (const QJsonValue &gift : r.value().toArray())
            if (gift.toObject().value(QStringLiteral("member")) != QJsonValue(true))
                gifts << gift.toObject();
        if (gifts.isEmpty())
            return;
        std::stable_sort(gifts.begin(), gifts.end(),
                         [](const QJsonObject &a, const QJsonObject &b) { return quickCoinsOf(a) < quickCoinsOf(b); });
        self->m_default = gifts.first();
        if (!self->combo())
            self->setToolTip(t(QStringLiteral("Enviar {0} com um toque"), {GiftCatalog::nameOf(self->m_default)}));
        self->updateGeometry();
        self->update();
    });
    if (combo())
        m_ring->start();
}

QuickGiftButton::~QuickGiftButton()
{
    // Leaving the room ends its combo.
    disconnect(GiftCombo::current(), nullptr, this, nullptr);
    if (combo())
        GiftCombo::current()->set(std::nullopt);
}

std::optional<GiftCombo> QuickGiftButton::combo() const
{
    const auto &current = GiftCombo::current()->value();
    if (current && current->liveId == m_liveId)
        return current;
    return std::nullopt;
}

qreal QuickGiftButton::timeLeft() const
{
    return combo() ? 1.0 - m_ring->currentValue().toReal() : 0.0;
}

void QuickGiftButton::changed()
{
    const auto now = combo();
    m_glow->setEnabled(now.has_value());
    if (!now) {
        m_ring->stop();
        m_ring->setCurrentTime(0);
        m_lastCount = 0;
    } else {
        m_ring->stop();
        m_ring->start();
        m_bump->stop();
        m_bump->start();
        if (now->count != m_lastCount && now->count > 1) {
            m_countPop->stop();
            m_countPop->start();
        }
        m_lastCount = now->count;
    }
    setToolTip(now ? t(QStringLiteral("Toque de novo para enviar mais"))
                   : (m_default ? t(QStringLiteral("Enviar {0} com um toque"), {GiftCatalog::nameOf(m_default)})
                                : QString()));
    update();
}

void QuickGiftButton::tap()
{
    QPointer<QuickGiftButton> self(this);
    if (const auto running = combo()) {
        GiftCombo next = *running;
        next.count += 1;
        GiftCombo::current()->set(next);
        LiveExtras::sendGift(this, next.gift, next.liveId, m_onBuyCoins, next.to, [](bool ok) {
            if (!ok)
                GiftCombo::current()->set(std::nullopt);
        });
        return;
    }
    if (!m_default || m_asking)
        return;
    m_asking = true;
    const QJsonObject gift = *m_default;
    GiftConfirm::confirm(this, gift, QString(), [self, gift](bool yes) {
        if (!self)
            return;
        self->m_asking = false;
        if (!yes)
            return;
        GiftCombo::start(gift, self->m_liveId, self->m_toId);
        LiveExtras::sendGift(self, gift, self->m_liveId, self->m_onBuyCoins, self->m_toId, [](bool ok) {
            if (!ok)
                GiftCombo::current()->set(std::nullopt);
        });
    });
}

QSize QuickGiftButton::sizeHint() const
{
    if (!m_default && !combo())
        return {0, 0};
    return {LiveParts::liveNarrow(this) ? 46 : kQuickRing, kQuickRing};
}

void QuickGiftButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

void QuickGiftButton::paintEvent(QPaintEvent *)
{
    const auto running = combo();
    const std::optional<QJsonObject> gift = running ? std::optional<QJsonObject>(running->gift) : m_default;
    if (!gift)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    if (running) {
        // The time left, a gold arc on a faint track.
        const QRectF ring(centre.x() - (kQuickRing - 3) / 2.0, centre.y() - (kQuickRing - 3) / 2.0, kQuickRing - 3,
                          kQuickRing - 3);
        p.setPen(QPen(QColor(255, 255, 255, 40), 3));
        p.drawEllipse(ring);
        p.setPen(QPen(kQuickGold, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(ring, 90 * 16, int(360 * 16 * timeLeft()));
    }
    const qreal bump = running ? 1.0 + 0.14 * (1.0 - QEasingCurve(QEasingCurve::OutCubic)
                                                         .valueForProgress(m_bump->currentValue().toReal()))
                               : 1.0;
    const qreal face = (running ? kQuickFaceCombo : kQuickFace) * (m_bump->state() == QAbstractAnimation::Running ? bump : 1.0);
    const QRectF box(centre.x() - face / 2, centre.y() - face / 2, face, face);
    if (running) {
        p.setBrush(TamvoPalette::brandGradient().over(box));
        p.setPen(QPen(QColor(255, 255, 255, 200), 2));
    } else {
        p.setBrush(QColor(0, 0, 0, 102));
        p.setPen(QPen(QColor(255, 255, 255, 50), 1));
    }
    p.drawEllipse(box);
    const qreal image = running ? 32 : 26;
    GiftImage::paint(p, QRectF(centre.x() - image / 2, centre.y() - image / 2, image, image), gift);
    if (running && running->count > 1) {
        const qreal pop = 1.7 - 0.7 * m_countPop->currentValue().toReal();
        const qreal scale = m_countPop->state() == QAbstractAnimation::Running ? pop : 1.0;
        QFont font = TamvoTheme::display(17);
        const QString label = QStringLiteral("x") + QString::number(running->count);
        const QFontMetricsF metrics(font);
        const qreal labelWidth = metrics.horizontalAdvance(label);
        p.save();
        // Over the face's top-right corner, its top inside the element.
        p.translate(std::min(box.right() - 8, width() - labelWidth - 1), std::max(box.top(), 0.0) + metrics.ascent() * 0.8);
        p.scale(scale, scale);
        QPainterPath text;
        text.addText(0, 0, font, label);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 160));
        p.drawPath(text.translated(1, 1));
        p.setBrush(kQuickGold);
        p.drawPath(text);
        p.restore();
    }
}

} // namespace tamvo::app
