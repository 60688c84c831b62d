/*
 * Draws and drives a round button that sends gifts by single taps. Its state has two halves: the
 * resting gift, read from the catalogue into m_default, and the combo, which lives in the shared
 * GiftCombo::current() value. tap() writes that value and sends; changed() answers its signal by
 * restarting the animations, and the ring animation clears the value when it runs out. At rest the
 * button paints a cached face, while in a combo two overlay layers paint it so that glow and count
 * can pass its box.
 */
#include "live/QuickGift.h"

#include "core/I18n.h"
#include "core/Json.h"
#include "core/Timers.h"
#include "live/GiftCatalog.h"
#include "live/GiftImage.h"
#include "live/GiftSend.h"
#include "live/LiveOverlay.h"
#include "ui/Overflow.h"
#include "ui/Theme.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QPointer>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace tamvo::app {

namespace {

constexpr int kQuickFace = 44;
constexpr int kQuickFaceCombo = 52;
constexpr int kQuickRing = 56;
constexpr int kQuickCountPopMs = 260;
// The glow: a blur of 18 is a Gaussian of this sigma.
constexpr qreal kQuickGlowSigma = 18 * 0.57735 + 0.5;
// How far the glow and the count reach past the button's box.
constexpr int kQuickOverhang = 36;

qint64 quickCoinsOf(const QJsonObject &gift)
{
    return Json::whole(gift.value(QStringLiteral("coins")), 0);
}

// A 0 to 1 progress owned by `owner`. The clamp keeps at least 1 ms when scaling shrinks the
// duration to nothing.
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
      m_countPop(quickAnimation(this, kQuickCountPopMs))
{
    setObjectName(QStringLiteral("quickGift"));
    setCursor(Qt::PointingHandCursor);
    // The layers are separate widgets, so updating the button alone would leave them showing the
    // previous step.
    for (auto *animation : {m_ring, m_bump, m_countPop})
        connect(animation, &QVariantAnimation::valueChanged, this, [this] {
            update();
            for (QWidget *layer : {m_glowLayer.data(), m_countLayer.data()})
                if (layer)
                    layer->update();
        });
    // stop() before the end does not emit finished, so the restarts in changed() never end a
    // combo. The combo() check leaves another broadcast's combo alone.
    connect(m_ring, &QVariantAnimation::finished, this, [this] {
        if (combo())
            GiftCombo::current()->set(std::nullopt);
    });
    connect(GiftCombo::current(), &GiftComboValue::changed, this, &QuickGiftButton::changed);
    // The cached face may hold an earlier picture of the gift, so it is dropped.
    connect(GiftPictures::instance(), &GiftPictures::changed, this, [this] {
        m_idle.clear();
        update();
    });

    QPointer<QuickGiftButton> self(this);
    // Until this answer brings a gift, m_default stays empty: the button takes no space and tap()
    // only continues a running combo.
    GiftCatalog::load(this, [self](const ApiResult &r) {
        if (!self || !r.ok())
            return;
        QList<QJsonObject> gifts;
        // Only a JSON true excludes a gift; one without the field stays in.
        for (const QJsonValue &gift : r.value().toArray())
            if (gift.toObject().value(QStringLiteral("member")) != QJsonValue(true))
                gifts << gift.toObject();
        if (gifts.isEmpty())
            return;
        // A stable sort keeps the catalogue's order among equal prices: of 5, 1, 1 the first gift
        // costing 1 becomes the default.
        std::stable_sort(gifts.begin(), gifts.end(),
                         [](const QJsonObject &a, const QJsonObject &b) { return quickCoinsOf(a) < quickCoinsOf(b); });
        self->m_default = gifts.first();
        self->m_idle.clear();
        if (!self->combo())
            self->setToolTip(t(QStringLiteral("Enviar {0} com um toque"), {GiftCatalog::nameOf(self->m_default)}));
        // The size hint has just grown from 0 by 0, so the layout has to ask again.
        self->updateGeometry();
        self->update();
    });
    // During a combo the glow lies under the row that holds the button, the
    // face and count over it, reaching past the button's box.
    const QMargins overhang(kQuickOverhang, kQuickOverhang, kQuickOverhang, kQuickOverhang);
    m_glowLayer = new OverflowLayer(this, {overhang,
                                           [this](QPainter &p, const QRectF &box) {
                                               // The paint methods use the button's own
                                               // coordinates, so the origin moves to the button's
                                               // corner within the layer.
                                               p.translate(box.topLeft());
                                               paintGlow(p);
                                           },
                                           true});
    m_glowLayer->setObjectName(QStringLiteral("quickGiftGlow"));
    m_countLayer = new OverflowLayer(this, {overhang, [this](QPainter &p, const QRectF &box) {
                                                p.translate(box.topLeft());
                                                paintFace(p);
                                                paintCount(p);
                                            }});
    m_countLayer->setObjectName(QStringLiteral("quickGiftFront"));
    // A combo may already be running when the button is built; its ring then starts with the full
    // window.
    if (combo())
        m_ring->start();
    placeLayers();
}

QuickGiftButton::~QuickGiftButton()
{
    // Leaving the room ends its combo.
    disconnect(GiftCombo::current(), nullptr, this, nullptr);
    // The disconnect has to come first, or this change would call back into changed() during
    // destruction.
    if (combo())
        GiftCombo::current()->set(std::nullopt);
    // The layers' paint callbacks hold this button, so they must not outlive it. A layer that is
    // already gone reads as null, which delete accepts.
    delete m_glowLayer.data();
    delete m_countLayer.data();
}

std::optional<GiftCombo> QuickGiftButton::combo() const
{
    const auto &current = GiftCombo::current()->value();
    if (current && current->liveId == m_liveId)
        return current;
    return std::nullopt;
}

// One second into an unscaled window of four this gives 0.75.
qreal QuickGiftButton::timeLeft() const
{
    return combo() ? 1.0 - m_ring->currentValue().toReal() : 0.0;
}

void QuickGiftButton::changed()
{
    const auto now = combo();
    if (!now) {
        m_ring->stop();
        m_ring->setCurrentTime(0);
        m_lastCount = 0;
    } else {
        // start() does nothing on a running animation, so each one is stopped first to begin again
        // from 0.
        m_ring->stop();
        m_ring->start();
        m_bump->stop();
        m_bump->start();
        // Counts 1, 2, 3 pop at 2 and 3 only, since paintCount() draws no label for 1.
        if (now->count != m_lastCount && now->count > 1) {
            m_countPop->stop();
            m_countPop->start();
        }
        m_lastCount = now->count;
    }
    setToolTip(now ? t(QStringLiteral("Toque de novo para enviar mais"))
                   : (m_default ? t(QStringLiteral("Enviar {0} com um toque"), {GiftCatalog::nameOf(m_default)})
                                : QString()));
    placeLayers();
    update();
}

void QuickGiftButton::tap()
{
    QPointer<QuickGiftButton> self(this);
    if (const auto running = combo()) {
        GiftCombo next = *running;
        next.count += 1;
        // The count rises before the send has answered. A failed send ends the whole combo, not
        // just its last step. Gift and recipient come from the combo, so they may differ from
        // m_default and m_toId.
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
        // Cleared before the answer is looked at, so that a refusal lets the next tap ask again.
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
    // On a narrow layout the 56 wide ring passes the 46 wide box by 5 on each side, which the
    // layers' overhang takes in.
    return {LiveParts::liveNarrow(this) ? 46 : kQuickRing, kQuickRing};
}

void QuickGiftButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

QRectF QuickGiftButton::faceBox() const
{
    const bool running = combo().has_value();
    qreal face = running ? kQuickFaceCombo : kQuickFace;
    // The bump starts at its largest and settles: 52 × 1.14 is about 59.3, and halfway through,
    // with the curve at 0.875, about 52.9.
    if (running && m_bump->state() == QAbstractAnimation::Running)
        face *= 1.0 + 0.14 * (1.0 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(m_bump->currentValue().toReal()));
    const QPointF centre = QRectF(rect()).center();
    return {centre.x() - face / 2, centre.y() - face / 2, face, face};
}

void QuickGiftButton::paintEvent(QPaintEvent *)
{
    // During a combo the layers draw the button, past its box.
    if (combo() && m_countLayer && m_countLayer->isVisible())
        return;
    QPainter p(this);
    if (!combo()) {
        // At rest over video it repaints with every frame: drawn once.
        m_idle.paint(p, size(), devicePixelRatioF(), [this](QPainter &on) {
            on.setRenderHint(QPainter::Antialiasing);
            paintFace(on);
        });
        return;
    }
    // Reached when a combo runs but the front layer is not visible; the button then draws face and
    // count within its own box.
    p.setRenderHint(QPainter::Antialiasing);
    paintFace(p);
    paintCount(p);
}

void QuickGiftButton::paintGlow(QPainter &p) const
{
    // A Gaussian blur of the face's disc, drawn as a ramp across its edge.
    const QRectF face = faceBox();
    const qreal r = face.width() / 2;
    // With a face of 52 the reach is 26 + 32.7 = 58.7, about 31 past the 56 box and so inside the
    // overhang of 36.
    const qreal reach = r + 3 * kQuickGlowSigma;
    QRadialGradient glow(face.center(), reach);
    // Stops lie half a sigma apart, from 2 sigma inside the edge to 3 outside. Opacity falls from
    // about 0.54 through 0.275 at the edge to almost 0, and the last stop lands exactly on 1.
    for (int i = -4; i <= 6; ++i) {
        const qreal d = i * kQuickGlowSigma / 2;
        QColor c = TamvoPalette::pink();
        c.setAlphaF(0.55 * 0.5 * std::erfc(d / (kQuickGlowSigma * M_SQRT2)));
        glow.setColorAt(std::max(0.0, (r + d) / reach), c);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(face.center(), reach, reach);
}

void QuickGiftButton::paintFace(QPainter &p) const
{
    const auto running = combo();
    const std::optional<QJsonObject> gift = running ? std::optional<QJsonObject>(running->gift) : m_default;
    if (!gift)
        return;
    const QPointF centre = QRectF(rect()).center();
    if (running) {
        // The time left, a gold arc on a faint track.
        const QRectF ring(centre.x() - (kQuickRing - 3) / 2.0, centre.y() - (kQuickRing - 3) / 2.0, kQuickRing - 3,
                          kQuickRing - 3);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 40), 3));
        p.drawEllipse(ring);
        p.setPen(QPen(LiveColors::gold, 3, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, anticlockwise for positive spans. From the
        // top, a quarter of the time left draws 1440, or 90 degrees.
        p.drawArc(ring, 90 * 16, int(360 * 16 * timeLeft()));
    }
    const QRectF box = faceBox();
    if (running) {
        p.setBrush(TamvoPalette::brandGradient().over(box));
        p.setPen(QPen(LiveColors::stroke, 2));
    } else {
        p.setBrush(LiveColors::pill);
        p.setPen(QPen(QColor(255, 255, 255, 50), 1));
    }
    p.drawEllipse(box);
    // The picture keeps this size during the bump; only the disc grows.
    const qreal image = running ? 32 : 26;
    GiftImage::paint(p, QRectF(centre.x() - image / 2, centre.y() - image / 2, image, image), gift);
}

void QuickGiftButton::paintCount(QPainter &p) const
{
    const auto running = combo();
    if (!running || running->count <= 1)
        return;
    const QFont font = TamvoTheme::display(17);
    const QString label = QStringLiteral("x") + QString::number(running->count);
    const QFontMetricsF metrics(font);
    const QRectF face = faceBox();
    // Over the face's top-right corner, spilling past it; it pops from 1.7.
    const QPointF centre(face.right() - 16 + metrics.horizontalAdvance(label) / 2, face.top());
    const qreal scale =
        m_countPop->state() == QAbstractAnimation::Running ? 1.7 - 0.7 * m_countPop->currentValue().toReal() : 1.0;
    p.save();
    // Moving the origin to the label's centre makes the pop grow from its middle.
    p.translate(centre);
    p.scale(scale, scale);
    QPainterPath text;
    // Puts the baseline below the centre: ascent 16 and descent 4 give 6, so the text spans -10 to
    // 10.
    text.addText(-metrics.horizontalAdvance(label) / 2, (metrics.ascent() - metrics.descent()) / 2, font, label);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 160));
    p.drawPath(text.translated(1, 1));
    p.setBrush(LiveColors::gold);
    p.drawPath(text);
    p.restore();
}

void QuickGiftButton::setOverhangHost(QWidget *host)
{
    for (OverflowLayer *layer : {m_glowLayer.data(), m_countLayer.data()})
        if (layer)
            layer->setHost(host);
}

// Shows the layers only during a combo, and repaints the button because paintEvent() depends on
// their visibility.
void QuickGiftButton::placeLayers()
{
    for (OverflowLayer *layer : {m_glowLayer.data(), m_countLayer.data()})
        if (layer)
            layer->setWanted(combo().has_value());
    update();
}

} // namespace tamvo::app
