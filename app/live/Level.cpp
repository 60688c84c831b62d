/*
 * Turns level numbers into colours, perk lists and painted badges. A level is first mapped to a
 * tier, the tier indexes a colour table, and the badge and avatar painters below take their
 * gradients from that result. Two scales exist side by side: gifter levels step every five, member
 * levels every ten, and from level 50 both end in the same four-colour gradient. The BadgePaint
 * functions draw with the caller's painter, so the same code serves widgets and lines that draw
 * badges inline. Pictures load in the background, and a later repaint picks them up from memory.
 */
#include "live/Level.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "core/FileCache.h"
#include "core/Json.h"
#include "live/GiftCatalog.h"
#include "live/LiveIcons.h"
#include "ui/SoftShadow.h"
#include "ui/Ui.h"
#include "ui/UiAvatar.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace tamvo::app {

namespace {
// The contour's blur: tight enough to stay a line around each letter.
constexpr qreal kContourBlur = 1;

// Two opaque colours of one tier as 0xAARRGGBB, kept as plain numbers so the tables can be
// constexpr.
struct TierPair {
    QRgb first;
    QRgb second;
};

// Indexed by GifterLevel::tierOf(), whose results run from 0 to 10, so the table needs exactly
// eleven rows. The last row reaches the screen through colorsOf() only, because gradientOf()
// switches to the shared top gradient at level 50.
constexpr TierPair kGifterTiers[] = {
    {0xFF9AA3B5, 0xFF5E6778}, {0xFF2EE59D, 0xFF12A36A}, {0xFF38D6F5, 0xFF1A8FD1}, {0xFF6B9BFF, 0xFF3550D9},
    {0xFFA77BFF, 0xFF6A3BE0}, {0xFFD86BFF, 0xFF9B2FD6}, {0xFFFF6FC0, 0xFFFF2E93}, {0xFFFF7272, 0xFFFF2D3D},
    {0xFFFFA64D, 0xFFFF7A1A}, {0xFFFFDD70, 0xFFFFB020}, {0xFFFFE3A3, 0xFFFF2E93},
};

// Indexed by MemberLevel::tierOf(), which yields 0 to 5: six rows, the last again for colorsOf()
// alone.
constexpr TierPair kMemberTiers[] = {
    {0xFFFF8FC8, 0xFFFF4FA3}, {0xFFB98BFF, 0xFF7A45F0}, {0xFF5FD0FF, 0xFF2A7BEA},
    {0xFF3BE8B0, 0xFF13A375}, {0xFFFFB25C, 0xFFFF6A1F}, {0xFFFFE3A3, 0xFFFF2E93},
};

// The ends are given relative to the box's centre, so -1 and 1 are its edges and the gradient runs
// corner to corner at whatever size it is laid over.
TamvoGradient diagonalOf(const TierPair &pair)
{
    return {{{0, QColor::fromRgba(pair.first)}, {1, QColor::fromRgba(pair.second)}}, {-1, -1}, {1, 1}};
}

// Measuring and painting both take the font from here; a different font in one of them would make
// the number miss the width reserved for it.
QFont levelNumberFont(qreal size)
{
    QFont f = AppTheme::body(0.66 * size, QFont::Black);
    return f;
}

} // namespace

int Level::levelOf(const QJsonObject &user) { return levelIn(user.value(QStringLiteral("level")), 0); }

int Level::levelIn(const QJsonValue &value, int absent)
{
    // The bound is applied after the fallback, so `absent` is clamped too.
    constexpr int bound = 1'000'000'000;
    return std::clamp(Json::wholeInt(value, absent), -bound, bound);
}

void Level::setTop(QList<QJsonObject> &rows, const QJsonObject &record, const std::function<void(int)> &total)
{
    const QJsonValue top = record.value(QStringLiteral("top"));
    if (!top.isArray())
        return;
    // Cleared only once `top` is known to be a list, so a record without one leaves the earlier
    // rows standing and `total` uncalled. An empty list does empty them.
    rows.clear();
    // An entry that is not an object becomes an empty object rather than being dropped, so it
    // still counts in the fallback total.
    for (const QJsonValue &row : top.toArray())
        rows.append(row.toObject());
    const QJsonValue count = record.value(QStringLiteral("count"));
    if (total)
        total(Json::wholeInt(count, int(rows.size())));
}

// Integer division gives the tier: 4 is tier 0, 5 is tier 1, 49 is tier 9 and 50 is tier 10. The
// two guards keep the result a valid index into kGifterTiers for any int.
int GifterLevel::tierOf(int level)
{
    if (level < 0)
        return 0;
    if (level > 50)
        return 10;
    return level / 5;
}

QString GifterLevel::rangeOf(int tier)
{
    if (tier >= 10)
        return QStringLiteral("50");
    // Tier 0 starts at 1 because level 0 carries no badge. Tier 0 reads 1–4 and tier 3 reads
    // 15–19.
    const int first = tier <= 0 ? 1 : 5 * tier;
    return QStringLiteral("%1\u2013%2").arg(first).arg(5 * std::max(tier, 0) + 4);
}

std::pair<QColor, QColor> GifterLevel::colorsOf(int level)
{
    const TierPair &pair = kGifterTiers[tierOf(level)];
    return {QColor::fromRgba(pair.first), QColor::fromRgba(pair.second)};
}

TamvoGradient GifterLevel::gradientOf(int level)
{
    if (level >= 50)
        return MemberLevel::topGradient();
    return diagonalOf(kGifterTiers[tierOf(level)]);
}

// Below level 40 there is no colour, and the caller keeps its own. Level 40 is tier 8, so it gets
// the first colour of the ninth row.
std::optional<QColor> GifterLevel::nameColor(int level)
{
    if (level < 40)
        return std::nullopt;
    return colorsOf(level).first;
}

// Lists what is new in a tier, not what has been gathered up to it: a perk appears only in the
// tier whose levels include its starting level. Tier 7 covers 35 to 39 and so lists the animated
// entrance, while tier 8 lists the coloured name but not that entrance. An `entryLevel` of 0 falls
// in no tier, which leaves the entry notice out.
QList<GifterLevel::Perk> GifterLevel::perksOf(int tier, int entryLevel)
{
    const int first = tier <= 0 ? 1 : 5 * tier;
    const int last = tier >= 10 ? 50 : 5 * tier + 4;
    const auto holds = [&](int level) { return first <= level && level <= last; };
    QList<Perk> perks{{LiveIcons::diamond, t(QStringLiteral("Selo com a cor da faixa"))}};
    if (holds(entryLevel))
        perks.append({LiveIcons::wavingHand, t(QStringLiteral("Aviso de entrada na live para todos"))});
    if (holds(35))
        perks.append({LiveIcons::sparkles, t(QStringLiteral("Entrada com efeito animado"))});
    if (holds(40))
        perks.append({LiveIcons::coloredText, t(QStringLiteral("Nome colorido no chat"))});
    if (holds(45))
        perks.append({LiveIcons::accountCircle, t(QStringLiteral("Moldura na foto"))});
    if (tier >= 10)
        perks.append({LiveIcons::premium, t(QStringLiteral("Selo e entrada exclusivos"))});
    return perks;
}

// Clamping first keeps the index within kMemberTiers: 9 gives 0, 10 gives 1, and 50 or more gives
// 5.
int MemberLevel::tierOf(int level) { return std::clamp(level, 1, 50) / 10; }

std::pair<QColor, QColor> MemberLevel::colorsOf(int level)
{
    const TierPair &pair = kMemberTiers[tierOf(level)];
    return {QColor::fromRgba(pair.first), QColor::fromRgba(pair.second)};
}

// `lit` is tested before the level, so an unlit badge is grey even at level 50.
TamvoGradient MemberLevel::gradientOf(int level, bool lit)
{
    if (!lit)
        return unlitGradient();
    if (level >= 50)
        return topGradient();
    return diagonalOf(kMemberTiers[tierOf(level)]);
}

const TamvoGradient &MemberLevel::topGradient()
{
    static const TamvoGradient g{{{0, LiveColors::gold},
                                  {1.0 / 3, TamvoPalette::brandOrange()},
                                  {2.0 / 3, TamvoPalette::brandRed()},
                                  {1, TamvoPalette::pink()}},
                                 {-1, 0},
                                 {1, 0}};
    return g;
}

const TamvoGradient &MemberLevel::unlitGradient()
{
    static const TamvoGradient g{{{0, QColor::fromRgba(0xFF6E6880)}, {1, QColor::fromRgba(0xFF45404F)}}, {-1, 0}, {1, 0}};
    return g;
}

void BadgePaint::shadowedText(QPainter &p, const QPointF &baseline, const QString &text, const QFont &font,
                              const QColor &color, qreal shadowAlpha, qreal blur, qreal contourAlpha)
{
    // A blurred shadow of thin letters mostly lies under them: the contour
    // is the same shadow, tight, a pixel out on each side.
    if (contourAlpha > 0)
        for (const QPointF step : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)})
            SoftShadow::paintText(p, baseline + step, text, font, contourAlpha, kContourBlur);
    // Painted after the contour and before the letters, which must come last to stay on top of
    // both.
    SoftShadow::paintText(p, baseline, text, font, shadowAlpha, blur);
    p.setFont(font);
    p.setPen(color);
    p.drawText(baseline, text);
}

// The glyph's size follows the box's height alone; the width only decides where it is centred.
void BadgePaint::icon(QPainter &p, const QRectF &box, char16_t glyph, const QColor &color)
{
    QFont f = AppTheme::icon(box.height());
    p.setFont(f);
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, QString(QChar(glyph)));
}

void BadgePaint::avatar(QPainter &p, const QWidget *place, const QRectF &outer, const QString &name,
                        const QString &pictureUrl, qreal ring, qreal gap)
{
    // Addresses being loaded now. Painting happens far more often than loading, and without this
    // set each repaint before the picture arrives would start another load.
    static QSet<QString> s_asked;
    QImage image;
    if (!pictureUrl.isEmpty()) {
        const CachedImage source = FileCache::cachedImage(pictureUrl, outer.width() * 2);
        image = source.peek();
        if (image.isNull() && !s_asked.contains(source.address())) {
            s_asked.insert(source.address());
            const QString address = source.address();
            // The load is handed the shared GiftPictures object and the callback captures just the
            // address, so no pointer to the widget being painted is held. The address leaves the
            // set before the signal goes out, so a repaint it triggers finds the load finished.
            source.load(GiftPictures::instance(), [address](const QImage &, const QString &) {
                s_asked.remove(address);
                emit GiftPictures::instance()->changed(address);
            });
        }
    }
    const TamvoPalette &pal = TamvoPalette::of(place);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(Qt::NoPen);
    // Ring, gap and picture are filled discs laid over one another from large to small, each
    // shrinking the box for the next. An outer width of 40 with ring 2.5 and gap 2 leaves 31 for
    // the picture. Without a ring the gap is ignored.
    QRectF box = outer;
    if (ring > 0) {
        p.setBrush(TamvoPalette::liveGradient().over(box));
        p.drawEllipse(box);
        box.adjust(ring, ring, -ring, -ring);
        if (gap > 0) {
            p.setBrush(pal.bg);
            p.drawEllipse(box);
            box.adjust(gap, gap, -gap, -gap);
        }
    }
    p.setBrush(pal.bg2);
    p.drawEllipse(box);
    if (!image.isNull()) {
        QPainterPath clip;
        clip.addEllipse(box);
        p.setClipPath(clip);
        // Scaled to cover the circle, then centred, with the clip cutting off the excess: a
        // 200×100 picture in a box of 40 becomes 80×40 and loses 20 on each side.
        const QSizeF scaled = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2, scaled.width(),
                           scaled.height()),
                    image);
    } else {
        p.setPen(pal.yellow);
        p.setFont(AppTheme::body(std::max<qreal>(6, box.width() * 0.38), QFont::ExtraBold));
        p.drawText(box, Qt::AlignCenter, Ui::initialsOf(name));
    }
    p.restore();
}

qreal LevelBadge::widthOf(int level, qreal size)
{
    if (level < 1)
        return 0;
    const QFontMetricsF fm(levelNumberFont(size));
    // Left padding, icon, gap, digits, right padding, in the order paint() advances `x`; the
    // factors must be changed in both places together. At size 20 this is 29.2 plus the digits.
    return 0.32 * size + 0.68 * size + 0.14 * size + fm.horizontalAdvance(QString::number(level)) + 0.32 * size;
}

void LevelBadge::paint(QPainter &p, const QPointF &topLeft, int level, qreal size)
{
    if (level < 1)
        return;
    const QRectF box(topLeft, QSizeF(widthOf(level, size), size));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(GifterLevel::gradientOf(level).over(box));
    p.setPen(QPen(QColor(255, 255, 255, int(255 * 0.35)), 0.6));
    // Drawn in by 0.3, half the pen's width, so that the outline stays within the box.
    p.drawRoundedRect(box.adjusted(0.3, 0.3, -0.3, -0.3), 0.4 * size, 0.4 * size);
    qreal x = box.left() + 0.32 * size;
    const qreal iconSize = 0.68 * size;
    BadgePaint::icon(p, QRectF(x, box.top() + (size - iconSize) / 2, iconSize, iconSize),
                     level >= 50 ? LiveIcons::premium : LiveIcons::diamond, Qt::white);
    x += iconSize + 0.14 * size;
    const QFont font = levelNumberFont(size);
    const QFontMetricsF fm(font);
    // Centres the digits by capital height rather than by line height, which would include room
    // for descenders that digits lack.
    const qreal baseline = box.top() + (size + fm.capHeight()) / 2;
    BadgePaint::shadowedText(p, QPointF(x, baseline), QString::number(level), font, Qt::white, 0.38);
    p.restore();
}

LevelBadge::LevelBadge(int level, qreal size, QWidget *parent) : QWidget(parent), m_level(level), m_size(size)
{
    setObjectName(QStringLiteral("levelBadge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (level >= 1)
        setToolTip(t(QStringLiteral("Nível {0}"), {level}));
}

QSize LevelBadge::sizeHint() const
{
    if (m_level < 1)
        return {0, 0};
    // Rounded up, so a fraction of a pixel at the edge is not cut off.
    return {int(std::ceil(widthOf(m_level, m_size))), int(std::ceil(m_size))};
}

void LevelBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, QPointF(0, 0), m_level, m_size);
}

LevelAvatar::LevelAvatar(const QJsonObject &user, int size, QWidget *parent)
    : QWidget(parent), m_level(Level::levelOf(user)), m_size(size)
{
    setObjectName(QStringLiteral("levelAvatar"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Frame (2) and room for the glow (6) on every side.
    m_pad = framed() ? 8 : 0;
    auto *avatar = new Avatar({Format::safeText(user.value(QStringLiteral("nickname"))),
                               user.value(QStringLiteral("pictureUrl")).toString(), size, 2.5, 2},
                              this);
    avatar->setObjectName(QStringLiteral("levelAvatarPicture"));
    avatar->setGeometry(m_pad, m_pad, size, size);
    // Must follow the setting of `m_pad`, which sizeHint() reads. A framed avatar of size 40
    // becomes 56 wide, with the picture at (8, 8).
    setFixedSize(sizeHint());
}

QSize LevelAvatar::sizeHint() const { return {m_size + 2 * m_pad, m_size + 2 * m_pad}; }

// Paints only what shows around the picture: the child Avatar is drawn on top of its parent and
// covers the middle of both discs.
void LevelAvatar::paintEvent(QPaintEvent *)
{
    if (!framed())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(width() / 2.0, height() / 2.0);
    const qreal r = m_size / 2.0;
    QColor glow = GifterLevel::colorsOf(m_level).second;
    glow.setAlphaF(0.55);
    QRadialGradient halo(c, r + 8);
    QColor clear = glow;
    clear.setAlpha(0);
    // The glow is strongest at the picture's edge and fades out 8 pixels further. For size 40 the
    // stop lies at 20/28, about 0.71. The frame then covers the first 2 pixels, leaving 6 of
    // visible glow.
    halo.setColorAt(r / (r + 8), glow);
    halo.setColorAt(1, clear);
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(c, r + 8, r + 8);
    const QRectF ring(c.x() - r - 2, c.y() - r - 2, 2 * r + 4, 2 * r + 4);
    p.setBrush(GifterLevel::gradientOf(m_level).over(ring));
    p.drawEllipse(ring);
}

} // namespace tamvo::app
