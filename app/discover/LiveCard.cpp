/*
 * Lays out and paints broadcast tiles and the grid that holds them. A LiveCard reads its texts
 * from the JSON record in the constructor and keeps them as child widgets above a cover it paints
 * itself. That cover is rendered once into m_cover; a resize or an arriving picture drops it and
 * the next paint builds it again. LiveGrid derives columns and tile height from its width, with
 * the same arithmetic in heightForWidth and resizeEvent, so the height it asks for fits the tiles
 * it places.
 */
#include "discover/LiveCard.h"

#include "core/FileCache.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "ui/SafeText.h"
#include "ui/Theme.h"
#include "ui/Ui.h"
#include "ui/UiPanels.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

namespace tamvo::app {

namespace {

constexpr char16_t kCardEyeGlyph = 0xe8f4;   // visibility
constexpr char16_t kCardPlaceGlyph = 0xe55f; // place
constexpr int kCardRadius = 16;
constexpr int kCardPicturePixels = 640;

// These texts lie on the darkened cover, so they are white through the custom role instead of
// taking a theme colour.
SafeText *cardText(QWidget *parent, const QString &name, const QString &text, qreal size, int weight, qreal alpha,
                   int lines)
{
    auto *view = new SafeText(text, parent);
    view->setObjectName(name);
    view->setTextFont(AppTheme::body(size, weight));
    QColor white = TamvoPalette::white();
    white.setAlphaF(alpha);
    view->setRole(ColorRole::custom, white);
    view->setMaxLines(lines);
    return view;
}

} // namespace

QString distanceText(const QJsonValue &km)
{
    if (!km.isDouble())
        return {};
    const double value = km.toDouble();
    if (!std::isfinite(value))
        return {};
    // Tested before rounding, so 0.7 reads as less than one and not as 1 km; from there 1.4 gives
    // 1 km and 1.5 gives 2 km.
    if (value < 1)
        return t(QStringLiteral("Menos de 1 km"));
    // std::round takes halves away from zero.
    return t(QStringLiteral("{0} km"), {QString::number(qint64(std::round(value)))});
}

LivePill::LivePill(char16_t icon, const QString &text, QWidget *parent) : QWidget(parent), m_icon(icon), m_text(text)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LivePill::sizeHint() const
{
    const QFontMetricsF fm(AppTheme::body(11.5, QFont::Bold));
    // Padding 8, icon 13, gap 4, text, padding 8: a text 30 wide makes a pill 63 wide. paintEvent
    // draws at the same offsets, so change both together.
    return {int(std::ceil(8 + 13 + 4 + fm.horizontalAdvance(m_text) + 8)), int(std::ceil(std::max(13.0, fm.height()) + 6))};
}

void LivePill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(LiveColors::panel);
    const QRectF box(rect());
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setPen(TamvoPalette::white());
    p.setFont(AppTheme::icon(13));
    p.drawText(QRectF(8, 0, 13, box.height()), Qt::AlignCenter, QString(QChar(m_icon)));
    p.setFont(AppTheme::body(11.5, QFont::Bold));
    p.drawText(QRectF(8 + 13 + 4, 0, box.width() - 25, box.height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

LiveCard::LiveCard(const QJsonObject &live, Action onTap, QWidget *parent) : QWidget(parent), m_tap(std::move(onTap))
{
    setObjectName(QStringLiteral("liveCard_") + Format::plain(live.value(QStringLiteral("id"))));
    setCursor(Qt::PointingHandCursor);
    const QJsonValue streamerValue = live.value(QStringLiteral("streamer"));
    // Anything but an object becomes an empty one, so the lookups below yield empty strings and
    // the card still gets built.
    const QJsonObject streamer = streamerValue.isObject() ? streamerValue.toObject() : QJsonObject();
    const QJsonValue picture = streamer.value(QStringLiteral("pictureUrl"));
    m_address = picture.isString() ? picture.toString() : QString();
    m_initials = Ui::initialsOf(streamer.value(QStringLiteral("nickname")).toString());
    const QString title = live.value(QStringLiteral("title")).isString()
                              ? live.value(QStringLiteral("title")).toString().trimmed()
                              : QString();

    // The card has no layout of its own; place() positions this strip and the bottom one by hand
    // over the cover.
    m_top = new QWidget(this);
    auto *top = new QHBoxLayout(m_top);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(new LiveBadge(m_top));
    top->addStretch(1);
    auto *viewers = new LivePill(kCardEyeGlyph, Format::compact(live.value(QStringLiteral("viewers"))), m_top);
    viewers->setObjectName(QStringLiteral("cardViewers"));
    top->addWidget(viewers);

    m_bottom = new QWidget(this);
    auto *bottom = new QVBoxLayout(m_bottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(2);
    // A distance that is null counts as unknown, just like a missing one, and gets no pill.
    if (live.contains(QStringLiteral("distanceKm")) && !live.value(QStringLiteral("distanceKm")).isNull()) {
        auto *distance = new LivePill(kCardPlaceGlyph, distanceText(live.value(QStringLiteral("distanceKm"))), m_bottom);
        distance->setObjectName(QStringLiteral("cardDistance"));
        bottom->addWidget(distance);
        bottom->addSpacing(4);
    }
    bottom->addWidget(cardText(m_bottom, QStringLiteral("cardStreamer"), streamer.value(QStringLiteral("nickname")).toString(),
                               15, QFont::Bold, 1, 1));
    if (!title.isEmpty()) {
        auto *line = cardText(m_bottom, QStringLiteral("cardTitle"), title, 12.5, QFont::Normal, 0.9, 2);
        line->setLineHeight(1.25);
        bottom->addWidget(line);
    }
}

void LiveCard::loadPicture()
{
    if (m_asked || m_address.isEmpty())
        return;
    // Set before the request and not cleared again, so a card asks once at most; after a failed
    // load it keeps the initials.
    m_asked = true;
    const CachedImage source = FileCache::cachedImage(m_address, kCardPicturePixels);
    // A picture that is already at hand is used in the same paint, because paintEvent calls this
    // before it builds the cover.
    const QImage ready = source.peek();
    if (!ready.isNull()) {
        m_picture = ready;
        return;
    }
    // The card may be gone before the picture arrives, as when a list rebuilds its content.
    QPointer<LiveCard> self(this);
    source.load(this, [self](const QImage &image, const QString &) {
        if (!self || image.isNull())
            return;
        self->m_picture = image;
        // Without dropping the cover, paintEvent would go on drawing the cached initials.
        self->m_cover = QPixmap();
        self->update();
    });
}

void LiveCard::resizeEvent(QResizeEvent *)
{
    m_cover = QPixmap();
    place();
}

void LiveCard::place()
{
    const int topHeight = m_top->sizeHint().height();
    m_top->setGeometry(8, 8, width() - 16, topHeight);
    const int bottomWidth = width() - 20;
    // The title can wrap to a second line, so the strip's height depends on its width; plain
    // sizeHint would not follow that.
    const int bottomHeight = m_bottom->layout()->hasHeightForWidth() ? m_bottom->layout()->totalHeightForWidth(bottomWidth)
                                                                      : m_bottom->sizeHint().height();
    // Anchored to the lower edge: in a card 333 high, a strip of 60 starts at 333 - 10 - 60 = 263
    // and a taller one grows upwards.
    m_bottom->setGeometry(10, height() - 10 - bottomHeight, bottomWidth, bottomHeight);
}

void LiveCard::paintEvent(QPaintEvent *)
{
    // The picture is asked for only once the tile is drawn, so tiles far
    // down a long grid cost nothing until they scroll into view.
    loadPicture();
    // Compared in device pixels, so a move to a screen with another scale rebuilds the cover too:
    // a 240 by 333 tile needs 480 by 666 at a ratio of 2.
    if (m_cover.isNull() || m_cover.size() != size() * devicePixelRatioF()) {
        m_cover = QPixmap(size() * devicePixelRatioF());
        // Set before the painter opens, so the drawing below can use the widget's own coordinates.
        m_cover.setDevicePixelRatio(devicePixelRatioF());
        // A new pixmap has undefined content, and the corners outside the clip are not painted
        // over.
        m_cover.fill(Qt::transparent);
        QPainter c(&m_cover);
        c.setRenderHint(QPainter::Antialiasing);
        c.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF box(rect());
        QPainterPath clip;
        clip.addRoundedRect(box, kCardRadius, kCardRadius);
        c.setClipPath(clip);
        c.fillRect(box, TamvoPalette::of(this).bg2);
        if (!m_picture.isNull()) {
            // Scales the picture to cover the tile and cuts the overhang evenly: a square picture
            // on a 240 by 333 tile becomes 333 by 333, losing 46.5 on either side.
            QRectF target(QPointF(), QSizeF(m_picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding));
            target.moveCenter(box.center());
            c.drawImage(target, m_picture);
        } else {
            c.fillRect(box, TamvoPalette::liveGradient().over(box));
            c.setPen(TamvoPalette::white());
            c.setFont(AppTheme::display(40));
            c.drawText(box, Qt::AlignCenter, m_initials);
        }
        // Dark at the top behind the badge and the viewers, clear from 25 to 55 percent, then down
        // to 80 percent black (204 of 255) behind the streamer and title.
        QLinearGradient shade(box.topLeft(), box.bottomLeft());
        shade.setColorAt(0, LiveColors::pill);
        shade.setColorAt(0.25, QColor(0, 0, 0, 0));
        shade.setColorAt(0.55, QColor(0, 0, 0, 0));
        shade.setColorAt(1, QColor(0, 0, 0, 204));
        c.fillRect(box, shade);
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_cover);
    // Drawn over the cached cover and not into it, so entering and leaving do not cost a rebuild.
    if (m_hover) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(LiveColors::hover);
        p.drawRoundedRect(QRectF(rect()), kCardRadius, kCardRadius);
    }
}

void LiveCard::mouseReleaseEvent(QMouseEvent *event)
{
    // The press keeps the mouse with the card, so a release can come from outside it; dragging off
    // before letting go cancels the tap.
    if (event->button() == Qt::LeftButton && m_tap && rect().contains(event->position().toPoint()))
        m_tap();
}

void LiveCard::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void LiveCard::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

LiveGrid::LiveGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("liveGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a parent layout would not ask for heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LiveGrid::add(LiveCard *card)
{
    card->setParent(this);
    // setParent leaves a widget hidden, so it has to be shown again.
    card->show();
    m_cards.append(card);
    // Another card can add a row. Its geometry is set in resizeEvent, so cards belong in the grid
    // before it is laid out.
    updateGeometry();
}

int LiveGrid::columnsFor(int width) const
{
    // Each column counts with one gap: 490 / 250 rounds up to 2 columns of 240, and 510 / 250 to 3
    // of about 163. The lower limit of 1 keeps a width of 0 from causing a division by zero.
    return std::max(1, int(std::ceil(double(width) / (maxTile + gap))));
}

int LiveGrid::heightForWidth(int width) const
{
    if (m_cards.isEmpty())
        return 0;
    const int columns = columnsFor(width);
    const double tile = double(width - gap * (columns - 1)) / columns;
    // Rounds up, so 7 cards in 3 columns take (7 + 2) / 3 = 3 rows.
    const int rows = int((m_cards.size() + columns - 1) / columns);
    // Three cards at a width of 490 make 2 rows of 333.3 and one gap, 676.7, rounded up to 677 so
    // the last row is not cut.
    return int(std::ceil(rows * (tile / ratio) + (rows - 1) * gap));
}

QSize LiveGrid::sizeHint() const
{
    return {maxTile * 2 + gap, heightForWidth(maxTile * 2 + gap)};
}

void LiveGrid::resizeEvent(QResizeEvent *)
{
    const int columns = columnsFor(width());
    const double tile = double(width() - gap * (columns - 1)) / columns;
    const double tall = tile / ratio;
    for (int i = 0; i < m_cards.size(); ++i) {
        const int row = i / columns;
        const int column = i % columns;
        // Edges are rounded, not sizes, so errors do not add up: at 510 wide with 3 columns the
        // tiles span 0 to 163, 173 to 337 and 347 to 510.
        const int x = int(std::round(column * (tile + gap)));
        const int y = int(std::round(row * (tall + gap)));
        const int right = int(std::round(column * (tile + gap) + tile));
        const int bottom = int(std::round(row * (tall + gap) + tall));
        m_cards[i]->setGeometry(x, y, right - x, bottom - y);
    }
}

} // namespace tamvo::app
