#include "live/GiftImage.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "live/GiftCatalog.h"
#include "live/Level.h"
#include "live/LiveIcons.h"
#include "ui/Theme.h"
#include "ui/UiMisc.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

namespace tamvo::app {

namespace {


// No gift counts as 1 coin, the same number handed to Json::whole as its fallback.
qint64 priceOf(const std::optional<QJsonObject> &gift)
{
    return gift ? Json::whole(gift->value(QStringLiteral("coins")), 1) : 1;
}

// Measuring and drawing both take the font from here; if they differed, the amount would no longer
// fit its pill.
QFont giftValueFont() { return AppTheme::body(11, QFont::ExtraBold); }

// The widest digit, so that amounts do not jitter as they change.
qreal digitCell(const QFontMetricsF &fm)
{
    qreal w = 0;
    for (char c = '0'; c <= '9'; ++c)
        w = std::max(w, fm.horizontalAdvance(QLatin1Char(c)));
    return w;
}

// Adds up the text character by character, the way GiftValue::paint advances: with a cell of 7 px,
// "11" and "88" are both 14 px wide. The two loops have to stay in step.
qreal tabularWidth(const QString &text, const QFontMetricsF &fm)
{
    const qreal cell = digitCell(fm);
    qreal w = 0;
    for (QChar c : text)
        w += c.isDigit() ? cell : fm.horizontalAdvance(c);
    return w;
}

} // namespace

// Fills the outline once per brush, in list order, so a later fill covers an earlier one. Brushes
// are given in the 100-unit square, not in box coordinates, because the painter's scale applies to
// them too. A box that is not square stretches the glyph. The outline cache is static and has no
// lock, so calls must stay on one thread.
void paintGlyph(QPainter &p, const QRectF &box, char16_t glyph, const QList<QBrush> &fills)
{
    // The glyph's outline is made once at 100 px and scaled to each box, so
    // animated sizes do not rasterise a new glyph every frame.
    static QHash<char16_t, QPainterPath> outlines;
    constexpr qreal unit = 100;
    auto it = outlines.find(glyph);
    if (it == outlines.end()) {
        const QFont f = AppTheme::icon(unit);
        const QFontMetricsF fm(f);
        QPainterPath path;
        path.addText(0, 0, f, QString(QChar(glyph)));
        // addText puts the baseline at y = 0. This centres the advance width and the line height
        // in the square: with height 110 and ascent 90 the baseline lands at -5 + 90 = 85.
        path.translate((unit - fm.horizontalAdvance(QChar(glyph))) / 2, (unit - fm.height()) / 2 + fm.ascent());
        it = outlines.insert(glyph, path);
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    p.scale(box.width() / unit, box.height() / unit);
    for (const QBrush &fill : fills)
        p.fillPath(*it, fill);
    p.restore();
}

void paintGradientGlyph(QPainter &p, const QRectF &box, char16_t glyph)
{
    // The gradient is opaque: it takes the white glyph's place entirely.
    paintGlyph(p, box, glyph, {QBrush(TamvoPalette::brandGradient().over(QRectF(0, 0, 100, 100)))});
}

// Decides in a fixed order: a gift with an address is a picture until loading it has failed, then
// an icon, and is never tried as logo or member gift. Only gifts without an address reach those
// two checks.
GiftImage::Kind GiftImage::kindOf(const std::optional<QJsonObject> &gift)
{
    const QString address = addressOf(gift);
    if (!address.isEmpty() && GiftPictures::instance()->stateOf(address) != GiftPictures::State::failed)
        return Kind::picture;
    if (!address.isEmpty())
        return Kind::icon;
    if (LiveParts::isTamvoGift(gift))
        return Kind::logo;
    // Only a JSON boolean true matches; a missing key, a number or the text "true" does not.
    if (gift && gift->value(QStringLiteral("member")) == QJsonValue(true))
        return Kind::member;
    return Kind::icon;
}

// Empty for no gift, for a missing key and for a value that is not a string, so callers need a
// single isEmpty test.
QString GiftImage::addressOf(const std::optional<QJsonObject> &gift)
{
    if (!gift)
        return {};
    const QJsonValue v = gift->value(QStringLiteral("imageUrl"));
    return v.isString() ? v.toString() : QString();
}

void GiftImage::paint(QPainter &p, const QRectF &box, const std::optional<QJsonObject> &gift)
{
    switch (kindOf(gift)) {
    case Kind::picture: {
        // Kind::picture also covers one that is still loading. The image is null then and the box
        // stays empty, until the owner repaints on GiftPictures::changed.
        const QImage image = GiftPictures::instance()->image(addressOf(gift));
        if (!image.isNull()) {
            p.save();
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // Fits the whole picture in without distortion: 200 x 100 in a 32 x 32 box becomes 32
            // x 16, with 8 px free above and below.
            const QSizeF fitted = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
            p.drawImage(QRectF(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2,
                               fitted.width(), fitted.height()),
                        image);
            p.restore();
        }
        return;
    }
    case Kind::logo: {
        static QHash<int, QImage> logos;
        // The logo is made at twice the box's height and scaled down while drawing. The rounded-up
        // height is the cache key, so a 32 px box uses the entry 64 and equal heights share one
        // image.
        const int h = int(std::ceil(box.height() * 2));
        if (!logos.contains(h))
            logos.insert(h, TamvoLogo::art(h, false));
        const QImage &logo = logos[h];
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSizeF fitted = QSizeF(logo.size()).scaled(box.size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2,
                           fitted.width(), fitted.height()),
                    logo);
        p.restore();
        return;
    }
    case Kind::member:
        MemberGiftIcon::paint(p, box);
        return;
    case Kind::icon:
        paintGradientGlyph(p, box, LiveParts::giftIcon(priceOf(gift)));
        return;
    }
}

GiftImage::GiftImage(const std::optional<QJsonObject> &gift, int size, QWidget *parent)
    : QWidget(parent), m_gift(gift), m_size(size)
{
    setObjectName(QStringLiteral("giftImage"));
    setFixedSize(size, size);
    const QString address = addressOf(gift);
    if (!address.isEmpty()) {
        // Connected before the request, so a change signalled while request runs is not lost. The
        // signal covers every picture, hence the comparison with this widget's own address.
        connect(GiftPictures::instance(), &GiftPictures::changed, this, [this, address](const QString &changed) {
            if (changed == address)
                update();
        });
        GiftPictures::instance()->request(address);
    }
}

void GiftImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, QRectF(0, 0, m_size, m_size), m_gift);
}

MemberGiftIcon::MemberGiftIcon(int size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setObjectName(QStringLiteral("memberGiftIcon"));
    setFixedSize(size, size);
}

void MemberGiftIcon::paint(QPainter &p, const QRectF &box) { paintGradientGlyph(p, box, LiveIcons::favorite); }

void MemberGiftIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, QRectF(0, 0, m_size, m_size));
}

QString GiftValue::textOf(qint64 coins, bool plus)
{
    return (plus ? QStringLiteral("+") : QString()) + Format::coins(double(coins));
}

// The width is 6 px margin, 12 px coin, 3 px gap, the text and 7 px margin; paint starts the text
// at 21 = 6 + 12 + 3. Change the numbers in both places together.
QSizeF GiftValue::sizeOf(qint64 coins, bool plus)
{
    const QFontMetricsF fm(giftValueFont());
    return {6 + 12 + 3 + tabularWidth(textOf(coins, plus), fm) + 7, 18};
}

void GiftValue::paint(QPainter &p, const QPointF &topLeft, qint64 coins, bool plus)
{
    const QRectF box(topLeft, sizeOf(coins, plus));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = LiveColors::gold;
    fill.setAlphaF(0.18);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    BadgePaint::icon(p, QRectF(box.left() + 6, box.top() + 3, 12, 12), LiveIcons::coin, LiveColors::gold);
    const QFont f = giftValueFont();
    const QFontMetricsF fm(f);
    p.setFont(f);
    p.setPen(LiveColors::gold);
    const qreal cell = digitCell(fm);
    qreal x = box.left() + 21;
    // Centres the capital height rather than the line height: 18 px high with capitals of 8 px
    // gives a baseline 13 px below the top.
    const qreal baseline = box.top() + (box.height() + fm.capHeight()) / 2;
    for (QChar c : textOf(coins, plus)) {
        const qreal w = c.isDigit() ? cell : fm.horizontalAdvance(c);
        // Each digit is centred in its cell: a 5 px wide "1" in a 7 px cell gets 1 px on either
        // side.
        p.drawText(QPointF(x + (w - fm.horizontalAdvance(c)) / 2, baseline), QString(c));
        x += w;
    }
    p.restore();
}

GiftValue::GiftValue(qint64 coins, bool plus, QWidget *parent) : QWidget(parent), m_coins(coins), m_plus(plus)
{
    setObjectName(QStringLiteral("giftValue"));
    setFixedSize(sizeHint());
}

// toSize rounds to the nearest pixel and may round down; the extra pixel keeps the pill's right
// edge from being cut off, as with 61.4, which becomes 62.
QSize GiftValue::sizeHint() const { return sizeOf(m_coins, m_plus).toSize() + QSize(1, 0); }

void GiftValue::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, QPointF(0, 0), m_coins, m_plus);
}

GiftPlusBadge::GiftPlusBadge(QWidget *parent) : QWidget(parent), m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("giftPlusBadge"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setDuration(durationMs);
    connect(m_anim, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // The last repaint comes after the animation has stopped; paintEvent then draws nothing and
    // the badge is gone.
    connect(m_anim, &QVariantAnimation::finished, this, qOverload<>(&QWidget::update));
}

// The seq tells one plus from the next, not the amount: two gifts of equal worth each rise, while
// the same seq handed in again leaves a running animation alone.
void GiftPlusBadge::setPlus(const GiftPlus &plus)
{
    m_plus = plus;
    if (m_shownSeq == plus.seq)
        return;
    m_shownSeq = plus.seq;
    // The memo holds the old amount's text and sizeHint depends on its width, so both are renewed
    // before the new rise.
    m_pill.clear();
    updateGeometry();
    // start does nothing on a running animation; without stop a quick second gift would not begin
    // at the bottom again.
    m_anim->stop();
    m_anim->start();
}

// Pixels above the resting place, fast at first: 0 at t = 0, 33.25 at t = 0.5 and 38 at the end.
// sizeHint reserves the same 38 above the 26 px pill.
qreal GiftPlusBadge::riseAt(qreal t) { return 38 * QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t); }

// Fades in over the first 15 % and out over the last 20 %: t = 0.9 gives 0.1 / 0.2 = 0.5.
qreal GiftPlusBadge::opacityAt(qreal t)
{
    qreal o = 1;
    if (t < 0.15)
        o = t / 0.15;
    else if (t > 0.8)
        o = (1 - t) / 0.2;
    return std::clamp(o, 0.0, 1.0);
}

// Grows from 0.7 through 1.0 at t = 0.1 to just under 1.15, then takes full size from t = 0.15 on.
qreal GiftPlusBadge::scaleAt(qreal t) { return t < 0.15 ? 0.7 + 3 * t : 1.0; }

QSize GiftPlusBadge::sizeHint() const
{
    const QFontMetricsF fm(TamvoTheme::display(13));
    return {int(std::ceil(fm.horizontalAdvance(GiftValue::textOf(m_plus.coins, true)) + 16 + 4 + 20)), 26 + 38};
}

void GiftPlusBadge::paintEvent(QPaintEvent *)
{
    if (m_anim->state() != QAbstractAnimation::Running)
        return;
    const qreal t = m_anim->currentValue().toReal();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacityAt(t));
    const QFont f = TamvoTheme::display(13);
    const QFontMetricsF fm(f);
    const QString text = GiftValue::textOf(m_plus.coins, true);
    const QSizeF pill(fm.horizontalAdvance(text) + 16 + 4 + 20, 26);
    // The pill's centre starts 13 px, half its height, above the bottom edge. In a 64 px high
    // badge it climbs from y = 51 to y = 13, where the pill touches the top.
    const QPointF centre(width() / 2.0, height() - 13 - riseAt(t));
    const auto draw = [&](QPainter &on, const QRectF &box) {
        on.setPen(Qt::NoPen);
        on.setBrush(QColor(0, 0, 0, int(255 * 0.62)));
        on.drawRoundedRect(box, 13, 13);
        BadgePaint::icon(on, QRectF(box.left() + 10, box.top() + 5, 16, 16), LiveIcons::coin, LiveColors::gold);
        on.setFont(f);
        on.setPen(LiveColors::gold);
        on.drawText(QPointF(box.left() + 30, box.center().y() + fm.capHeight() / 2), text);
    };
    const qreal scale = scaleAt(t);
    if (scale != 1.0) {
        p.translate(centre);
        p.scale(scale, scale);
        draw(p, QRectF(-pill.width() / 2, -pill.height() / 2, pill.width(), pill.height()));
        return;
    }
    // Risen to full size it only moves: over video it repaints with every
    // frame, so the pill is drawn once.
    const QSize whole = pill.toSize() + QSize(2, 2);
    // Whole coordinates keep the finished pixmap from being blurred by a fractional position. Its
    // size has 2 px to spare and the pill sits 1 px in, which leaves room for smoothed edges.
    // Opacity lies on the outer painter, so one pixmap serves the fade as well.
    const QPointF at(std::round(centre.x() - whole.width() / 2.0), std::round(centre.y() - whole.height() / 2.0));
    p.drawPixmap(at, m_pill.picture(whole, devicePixelRatioF(), [&](QPainter &on) {
        on.setRenderHint(QPainter::Antialiasing);
        draw(on, QRectF(QPointF(1, 1), pill));
    }));
}

GiftBanner::GiftBanner(const QString &streamerId, const QString &streamerName, QWidget *parent)
    : QWidget(parent), m_streamerId(streamerId), m_streamerName(streamerName), m_swap(new QVariantAnimation(this)),
      m_image(new QVariantAnimation(this)), m_pop(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("giftBanner"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_swap->setDuration(300);
    m_swap->setStartValue(0.0);
    m_swap->setEndValue(1.0);
    m_image->setDuration(700);
    m_image->setStartValue(0.3);
    m_image->setEndValue(1.0);
    m_image->setEasingCurve(QEasingCurve::OutElastic);
    m_pop->setDuration(280);
    m_pop->setStartValue(1.7);
    m_pop->setEndValue(1.0);
    for (QVariantAnimation *a : {m_swap, m_image, m_pop})
        connect(a, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // Any picture's change drops the memo, whichever address it was, since the drawn banner has
    // the picture baked in. The language change below does so for the translated text.
    connect(GiftPictures::instance(), &GiftPictures::changed, this, [this] {
        m_memo.clear();
        update();
    });
    connect(I18n::instance(), &I18n::changed, this, [this] {
        m_memo.clear();
        update();
    });
}

QSize GiftBanner::sizeHint() const { return {300, 44}; }

QString GiftBanner::sentText() const
{
    if (!m_line)
        return {};
    const QString to = LiveParts::giftTo(*m_line, m_streamerId, m_streamerName);
    if (to.isEmpty())
        return t(QStringLiteral("enviou {0}"), {Format::safeText(m_line->giftName())});
    return t(QStringLiteral("enviou {0} para {1}"), {Format::safeText(GiftCatalog::nameOf(m_line->gift)), to});
}

// Lines are compared by id. A new id starts the swap, the picture's bounce and the counter's pop;
// a changed combo on the same line starts only the pop. A combo below 1 counts as 1, and no line
// lets the old one fade away.
void GiftBanner::setLine(const std::optional<LiveEvent> &line, int combo)
{
    const QString oldId = m_line ? m_line->id : QString();
    const QString newId = line ? line->id : QString();
    // has_value is compared too, as a line with an empty id would otherwise equal no line.
    const bool sameLine = m_line.has_value() == line.has_value() && oldId == newId;
    const int oldCombo = m_combo;
    if (!sameLine && (m_line || line) && isVisible() && width() > 0) {
        // grab paints the widget at once, so it must come before m_line is replaced; later it
        // would capture the new line instead of the one leaving.
        m_outgoing = grab();
        m_swap->stop();
        m_swap->start();
    }
    m_line = line;
    m_combo = std::max(1, combo);
    if (!sameLine || m_combo != oldCombo)
        m_memo.clear();
    if (!sameLine && line) {
        m_image->stop();
        m_image->start();
    }
    if (line && (!sameLine || m_combo != oldCombo)) {
        m_pop->stop();
        m_pop->start();
    }
    update();
}

// Draws the banner's content at the painter's origin; the two scales are 1 at rest. paintEvent
// adds the sliding and fading around it.
void GiftBanner::paintBanner(QPainter &p, qreal imageScale, qreal comboScale)
{
    if (!m_line)
        return;
    const LiveEvent &line = *m_line;
    // Widened before multiplying, so the product is not computed in int. Quantity 5 at combo 3
    // shows "×15", and with 10 coins each a plus of 150.
    const qint64 n = qint64(line.quantity) * m_combo;
    const qreal h = 44;
    const QRectF pill(0, 0, std::min<qreal>(300, width()), h);
    QLinearGradient bg(pill.topLeft(), pill.topRight());
    bg.setColorAt(0, QColor::fromRgbF(1, 0x2E / 255.0, 0x93 / 255.0, 0.9));
    bg.setColorAt(0.7, QColor::fromRgbF(1, 0x7A / 255.0, 0x1A / 255.0, 0.55));
    bg.setColorAt(1, QColor::fromRgbF(1, 0x7A / 255.0, 0x1A / 255.0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(pill, h / 2, h / 2);
    // Sender's initials stand in for the picture while it loads.
    const QRectF avatar(7, 7, 30, 30);
    BadgePaint::avatar(p, this, avatar, line.nickname(), line.user.value(QStringLiteral("pictureUrl")).toString(), 0, 0);
    qreal x = avatar.right() + 8;
    const QFont nameFont = AppTheme::body(13, QFont::Bold);
    const QFontMetricsF nfm(nameFont);
    const qreal imageBox = 32;
    // Room is taken from the right: at 300 px the text ends at 220 when a counter follows, the
    // picture spans 224 to 256 and the counter starts at 260. Without a counter the text may reach
    // 260.
    qreal textRight = pill.right() - imageBox - 8 - (n > 1 ? 40 : 0);
    // Keeps 70 px free for the coin amount drawn after the name. From x = 45 to 220 that leaves
    // the name 105 px; the lower bound of 20 holds when the banner is narrow.
    QString name = nfm.elidedText(line.nickname(), Qt::ElideRight, std::max<qreal>(20, textRight - x - 70));
    p.setFont(nameFont);
    p.setPen(Qt::white);
    p.drawText(QPointF(x, 19), name);
    if (line.gift) {
        const qint64 coins = Json::whole(line.gift->value(QStringLiteral("coins")), 0);
        GiftValue::paint(p, QPointF(x + nfm.horizontalAdvance(name) + 6, 5), n * coins, true);
    }
    const QFont sentFont = AppTheme::body(11.5);
    const QFontMetricsF sfm(sentFont);
    p.setFont(sentFont);
    p.setPen(LiveColors::inkSoft);
    p.drawText(QPointF(x, 36), sfm.elidedText(sentText(), Qt::ElideRight, std::max<qreal>(10, textRight - x)));
    const QRectF img(textRight + 4, (h - imageBox) / 2, imageBox, imageBox);
    p.save();
    // With the origin at the picture's centre, the bounce grows it evenly to all sides. The
    // counter below scales from its left edge instead, so it does not pop over the picture.
    p.translate(img.center());
    p.scale(imageScale, imageScale);
    GiftImage::paint(p, QRectF(-imageBox / 2, -imageBox / 2, imageBox, imageBox), line.gift);
    p.restore();
    if (n > 1) {
        const QFont cf = TamvoTheme::display(16);
        p.save();
        p.translate(img.right() + 4, h / 2);
        p.scale(comboScale, comboScale);
        BadgePaint::shadowedText(p, QPointF(0, QFontMetricsF(cf).capHeight() / 2), QStringLiteral("\u00d7%1").arg(n), cf,
                                 LiveColors::gold, 0.5, 3);
        p.restore();
    }
}

// During a swap the snapshot of the old line fades out while the new one slides in beneath the
// same easing. With no new line, only the snapshot is drawn.
void GiftBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool swapping = m_swap->state() == QAbstractAnimation::Running;
    const qreal s = swapping ? QEasingCurve(QEasingCurve::OutCubic).valueForProgress(m_swap->currentValue().toReal()) : 1;
    if (swapping && !m_outgoing.isNull()) {
        p.setOpacity(1 - s);
        p.drawPixmap(0, 0, m_outgoing);
    }
    if (!m_line)
        return;
    p.setOpacity(swapping ? s : 1);
    // The new line starts 35 % of the width to the left: -105 px at a width of 300, and 0 once s
    // reaches 1.
    p.translate(-0.35 * width() * (1 - s), 0);
    const bool imageMoves = m_image->state() == QAbstractAnimation::Running;
    const bool comboMoves = m_pop->state() == QAbstractAnimation::Running;
    // The memo is drawn with both scales at 1, so it may serve only when all three animations
    // rest; used earlier, it would freeze the bounce or the pop.
    if (!swapping && !imageMoves && !comboMoves) {
        // At rest over video it repaints with every frame: drawn once.
        m_memo.paint(p, size(), devicePixelRatioF(), [this](QPainter &on) {
            on.setRenderHint(QPainter::Antialiasing);
            paintBanner(on, 1, 1);
        });
        return;
    }
    paintBanner(p, imageMoves ? m_image->currentValue().toReal() : 1, comboMoves ? m_pop->currentValue().toReal() : 1);
}

} // namespace tamvo::app
