// The parts dashboards are built from: the bar chart, the tiles, the
// overview's rows and cards, headings and panels.
#include "panel/Dashboard.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "panel/PanelIcons.h"
#include "panel/PanelUi.h"
#include "ui/CachedPicture.h"
#include "ui/PaintCache.h"
#include "ui/SafeText.h"
#include "ui/Theme.h"
#include "ui/UiAvatar.h"
#include "ui/UiBase.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"
#include "wallet/WalletUi.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QAbstractButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

namespace tamvo::app {

namespace {

// Draws and arranges the pieces a dashboard is assembled from. The bar chart keeps its points and
// their largest total and works out bars, labels and tooltips from them whenever asked, so
// hovering and painting agree. The tile grid measures and places its children with one routine. A
// row copies its data into members, replaces its child widgets only when what they were made from
// changes, and draws its texts through a cache that setData clears when they differ. The card
// stacks a title and such rows, and the last functions make small ready-styled widgets.
constexpr int kDashTileGap = 10;
constexpr int kDashHeadingGap = 12;
constexpr int kDashAxisGap = 8;
constexpr int kDashEmptyHeight = 120;
constexpr int kDashPicture = 36;

// Shared by measuring and drawing: the axis height in sizeHint() is right only while paintEvent
// uses this same font.
QFont dashSmall()
{
    return AppTheme::body(Tokens::textXs, QFont::DemiBold);
}

} // namespace

// ---- BarSeries ----------------------------------------------------------------------------

BarSeries::BarSeries(const QJsonArray &series, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("barSeries"));
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setSeries(series);
    followTheme(this);
}

// The maximum starts at 0, so a series without a positive total keeps 0 and bars() then gives no
// heights. heading() and bars() both read it, so m_series must not change without this recount.
void BarSeries::setSeries(const QJsonArray &series)
{
    m_series = series;
    m_max = 0;
    for (const QJsonValue &point : m_series)
        m_max = std::max(m_max, DashData::numberOf(point.toObject().value(QStringLiteral("total"))));
    // The height depends on whether there are points: 120 for the empty notice, otherwise heading,
    // chart and axis. It therefore has to be set after m_series.
    setFixedHeight(sizeHint().height());
    update();
}

// Adds up the strips in the order paintEvent draws them. chartArea() and the axis rectangle repeat
// the same fonts and gaps, so a change to one has to be made in the others or the strips no longer
// fit the fixed height.
QSize BarSeries::sizeHint() const
{
    if (m_series.isEmpty())
        return {300, kDashEmptyHeight};
    const int heading = QFontMetrics(AppTheme::body(Tokens::textMd, QFont::Bold)).height();
    const int axis = QFontMetrics(dashSmall()).height();
    return {300, heading + kDashHeadingGap + chartHeight + kDashAxisGap + axis};
}

QString BarSeries::heading() const
{
    return m_series.isEmpty() ? t(QStringLiteral("Sem movimento no período."))
                              : t(QStringLiteral("Maior dia: {0}"), {DashData::moneyOf(m_max)});
}

QRectF BarSeries::chartArea() const
{
    const int heading = QFontMetrics(AppTheme::body(Tokens::textMd, QFont::Bold)).height();
    return {0, qreal(heading + kDashHeadingGap), qreal(width()), qreal(chartHeight)};
}

// One rectangle per point, in series order, which is what lets tooltipAt() use the same index for
// both. The width is shared out evenly up to maxSlot, and a short series is centred in what
// remains. With 30 points on 300 pixels, and maxSlot no smaller than 10, a slot is 10 wide and its
// bar 6, starting 2 pixels in.
QList<QRectF> BarSeries::bars() const
{
    QList<QRectF> out;
    if (m_series.isEmpty())
        return out;
    const QRectF area = chartArea();
    const qreal slot = std::min<qreal>(area.width() / m_series.size(), maxSlot);
    const qreal left = area.left() + (area.width() - slot * m_series.size()) / 2;
    for (int i = 0; i < m_series.size(); ++i) {
        const double total = DashData::numberOf(m_series[i].toObject().value(QStringLiteral("total")));
        // While some day has a positive total, a day of zero or less is lifted to minShare.
        // Testing m_max first avoids dividing by zero when no day has one; the share is then 0 and
        // paintEvent skips the bar.
        const qreal share = m_max <= 0 ? 0 : std::clamp(total / m_max, minShare, 1.0);
        const qreal h = chartHeight * share;
        // Two pixels are left free on both sides; the lower bound keeps a slot narrower than 4
        // from giving a negative width.
        out.append(QRectF(left + i * slot + 2, area.bottom() - h, std::max<qreal>(0, slot - 4), h));
    }
    return out;
}

// Tests the full height of the chart rather than the bar, so a low day can be hovered as easily as
// a high one. Points above or below the chart, or beside a centred series, give an empty text.
QString BarSeries::tooltipAt(const QPointF &point) const
{
    const QList<QRectF> all = bars();
    const QRectF area = chartArea();
    for (int i = 0; i < all.size(); ++i) {
        // Adds back the 2 pixels bars() took from both sides, so neighbouring columns touch and
        // the tip does not vanish in the gaps. On a shared edge the earlier day wins, because the
        // loop returns at its first match.
        const QRectF column(all[i].left() - 2, area.top(), all[i].width() + 4, area.height());
        if (column.contains(point)) {
            const QJsonObject p = m_series[i].toObject();
            return Format::date(p.value(QStringLiteral("day"))) + QStringLiteral(": ")
                   + DashData::moneyOf(DashData::numberOf(p.value(QStringLiteral("total"))));
        }
    }
    return {};
}

QString BarSeries::firstLabel() const
{
    return m_series.isEmpty() ? QString() : Format::date(m_series.first().toObject().value(QStringLiteral("day"))).left(5);
}

QString BarSeries::lastLabel() const
{
    return m_series.isEmpty() ? QString() : Format::date(m_series.last().toObject().value(QStringLiteral("day"))).left(5);
}

bool BarSeries::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = tooltipAt(help->pos());
        // Off the columns the tip is hidden at once, or the one of the last day would linger.
        // Returning true afterwards marks the event as handled, so QWidget does not show a tooltip
        // of its own.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

void BarSeries::paintEvent(QPaintEvent *)
{
    const TamvoPalette &pal = TamvoPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // heading() supplies the notice here too; nothing below may run for an empty series.
    if (m_series.isEmpty()) {
        p.setFont(AppTheme::body(Tokens::textMd));
        p.setPen(pal.muted);
        p.drawText(rect(), Qt::AlignCenter, heading());
        return;
    }
    const QFont headFont = AppTheme::body(Tokens::textMd, QFont::Bold);
    p.setFont(headFont);
    p.setPen(pal.text);
    p.drawText(QRectF(0, 0, width(), QFontMetrics(headFont).height()), Qt::AlignLeft | Qt::AlignVCenter, heading());
    const QRectF area = chartArea();
    // The gradient spans the chart, not the single bar, so a colour stands for a height: a bar of
    // a quarter of the chart starts three quarters of the way towards the red.
    QLinearGradient fill(0, area.top(), 0, area.bottom());
    fill.setColorAt(0, pal.orange);
    fill.setColorAt(1, TamvoPalette::brandRed());
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    for (const QRectF &bar : bars()) {
        if (bar.height() <= 0 || bar.width() <= 0)
            continue;
        // Rounded top corners only.
        const qreal r = std::min<qreal>({6, bar.width() / 2, bar.height()});
        // The radius is limited by half the width and by the height, so the two curves cannot
        // cross: a bar 8 wide and 50 high gets 4 instead of 6, and one 3 high gets 3.
        QPainterPath shape;
        shape.moveTo(bar.bottomLeft());
        shape.lineTo(bar.left(), bar.top() + r);
        shape.quadTo(bar.topLeft(), {bar.left() + r, bar.top()});
        shape.lineTo(bar.right() - r, bar.top());
        shape.quadTo(bar.topRight(), {bar.right(), bar.top() + r});
        shape.lineTo(bar.bottomRight());
        shape.closeSubpath();
        p.drawPath(shape);
    }
    p.setFont(dashSmall());
    p.setPen(pal.dim);
    const QRectF axis(0, area.bottom() + kDashAxisGap, width(), QFontMetrics(dashSmall()).height());
    p.drawText(axis, Qt::AlignLeft | Qt::AlignVCenter, firstLabel());
    p.drawText(axis, Qt::AlignRight | Qt::AlignVCenter, lastLabel());
}

// ---- DashTiles ---------------------------------------------------------------------------

DashTiles::DashTiles(QList<QWidget *> tiles, Columns columns, int tileHeight, QWidget *parent)
    : QWidget(parent), m_tiles(std::move(tiles)), m_columns(std::move(columns)), m_tileHeight(tileHeight)
{
    setObjectName(QStringLiteral("dashTiles"));
    // Reparenting makes this widget the owner of the tiles, which are deleted with it. Their order
    // in the list is the order in the grid, left to right and then down.
    for (QWidget *tile : m_tiles)
        tile->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a layout would go by the size hint and not ask heightForWidth(), although
    // the number of rows changes with the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Exactly 600 still gives two columns; 601 gives three.
int DashTiles::financeColumns(int width)
{
    return width > 600 ? 3 : 2;
}

// Layouts ask for the same width repeatedly, so the result is kept per width. A kept height is
// right only as long as the tiles' own heights stay the same.
int DashTiles::heightForWidth(int width) const
{
    if (!m_heights.contains(width))
        m_heights.insert(width, arrange(width, false));
    return m_heights.value(width);
}

void DashTiles::resizeEvent(QResizeEvent *)
{
    arrange(width(), true);
}

// Measures when apply is false and also places the tiles when it is true. Both go through the same
// arithmetic, so the height promised to the layout is the height the tiles take up.
int DashTiles::arrange(int width, bool apply) const
{
    // At least one column, because the next line divides by it. With 3 columns in 630 pixels, two
    // gaps take 20 and a tile gets 610 / 3 = 203, so the second tile starts at 213.
    const int columns = std::max(1, m_columns(width));
    const int tileWidth = std::max(0, (width - (columns - 1) * kDashTileGap) / columns);
    int y = 0;
    for (int start = 0; start < m_tiles.size(); start += columns) {
        int rowHeight = 0;
        for (int i = start; i < std::min<int>(start + columns, m_tiles.size()); ++i) {
            QWidget *tile = m_tiles[i];
            // A positive m_tileHeight wins. Otherwise a tile that wraps is asked for its height at
            // this width, and one that does not gives its size hint, though not less than its
            // minimum.
            const int h = m_tileHeight > 0 ? m_tileHeight
                                           : (tile->hasHeightForWidth() ? tile->heightForWidth(tileWidth)
                                                                        : std::max(tile->sizeHint().height(), tile->minimumHeight()));
            if (apply)
                tile->setGeometry((i - start) * (tileWidth + kDashTileGap), y, tileWidth, h);
            // The tallest tile sets where the next row begins; shorter ones keep their own height
            // and stay at the top of the row.
            rowHeight = std::max(rowHeight, h);
        }
        y += rowHeight + kDashTileGap;
    }
    // The loop adds a gap after the last row as well, which is taken off here: 5 tiles of 80 in 2
    // columns make 3 * 90 - 10 = 260. Without tiles the bound turns -10 into 0.
    return std::max(0, y - kDashTileGap);
}

// ---- DashLine ------------------------------------------------------------------------------

namespace {

constexpr int kDashRankWidth = 22;

// The round icon button at the end of a row.
class DashActionButton : public QAbstractButton {
public:
    DashActionButton(char16_t glyph, const QString &tip, QWidget *parent) : QAbstractButton(parent), m_glyph(glyph)
    {
        setObjectName(QStringLiteral("dashLineAction"));
        setToolTip(tip);
        setFixedSize(32, 32);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const TamvoPalette &pal = TamvoPalette::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isDown() || underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(pal.surface2);
            p.drawEllipse(QRectF(rect()));
        }
        p.setFont(AppTheme::icon(18));
        p.setPen(pal.orange);
        p.drawText(QRectF(rect()), Qt::AlignCenter, QString(QChar(m_glyph)));
    }

private:
    char16_t m_glyph;
};

// The picture of a gift row: the image fitted in its square, a gift icon
// on a faint rounded background without one, the icon alone when it fails.
QWidget *dashGiftPicture(const QString &address, QWidget *parent)
{
    CachedPicture::Look look;
    // Captures nothing and gets the picture as an argument, so it can be kept by the widget after
    // this function returns. The state is read at each call, so the icon gives way once the image
    // is shown.
    look.backdrop = [](QPainter &p, const CachedPicture &picture) {
        if (picture.state() == CachedPicture::State::Shown)
            return;
        const TamvoPalette &pal = TamvoPalette::of(&picture);
        const QRectF box(picture.rect());
        if (picture.state() != CachedPicture::State::Failed) {
            QColor faint = pal.orange;
            faint.setAlphaF(0.12);
            p.setPen(Qt::NoPen);
            p.setBrush(faint);
            p.drawRoundedRect(box, Tokens::radiusXs, Tokens::radiusXs);
        }
        p.setFont(AppTheme::icon(20));
        p.setPen(pal.orange);
        p.drawText(box, Qt::AlignCenter, QString(QChar(PanelIcons::giftCard)));
    };
    auto *picture = new CachedPicture(address, std::move(look), parent);
    picture->setFixedSize(kDashPicture, kDashPicture);
    return picture;
}

} // namespace

// The first three places have fixed colours in both light and dark looks; other ranks take the dim
// colour of the palette in use at `place`.
QColor DashLine::rankColor(int rank, const QWidget *place)
{
    switch (rank) {
    case 1:
        return QColor(0xE0, 0xA2, 0x1A);
    case 2:
        return QColor(0x9A, 0xA5, 0xB4);
    case 3:
        return QColor(0xC7, 0x7A, 0x45);
    default:
        return TamvoPalette::of(place).dim;
    }
}

DashLine::DashLine(const DashLineData &s, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dashLine"));
    // `height` is a member of this class that hides QWidget::height(). The vertical arithmetic
    // below relies on it, so a row must keep exactly this height.
    setFixedHeight(height);
    setData(s);
    followTheme(this);
}

// Serves both the first fill and later updates of the same row. The child widgets are kept unless
// what they were built from has changed, and the drawn texts are compared before and after, so
// setting equal data costs no repaint.
void DashLine::setData(const DashLineData &s)
{
    // Lists what paintTexts() depends on; a new drawn value has to be added here or the old
    // picture stays on screen. Of the button only its presence counts, since it moves the right
    // edge while its glyph is painted by the button itself.
    const auto drawn = [this] {
        return QStringList{m_rank ? QString::number(*m_rank) : QString(), m_name, m_second, m_value,
                           QString(QChar(m_valueIcon)), m_detail, m_action ? QStringLiteral("action") : QString()};
    };
    const QStringList before = drawn();
    m_tap = s.onTap;
    m_rank = s.rank;
    m_value = s.value;
    m_valueIcon = s.valueIcon;
    m_detail = s.detail;
    if (m_tap)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QString picture = s.pictureUrl;
    // Names and the second line are cut to what a line shows before any
    // layout; the name is made safe where it is drawn.
    if (s.user) {
        // A user record takes precedence over the plain name and picture.
        m_name = Format::cut(s.user->value(QStringLiteral("nickname")), Format::nameLimit);
        picture = s.user->value(QStringLiteral("pictureUrl")).toString();
    } else {
        m_name = s.name.isEmpty() ? t(QStringLiteral("Conta excluída")) : Format::cutForShow(s.name, Format::nameLimit);
    }
    const bool gift = s.gift && !s.user;
    // Made from what the picture widget is constructed with. The zero character keeps the parts
    // apart, so that "ab" with "c" differs from "a" with "bc".
    const QString pictureKey = QStringList{gift ? QStringLiteral("gift") : QStringLiteral("avatar"), m_name, picture,
                                           s.live ? QStringLiteral("live") : QString()}
                                   .join(QChar(0));
    // An unchanged key keeps the widget, and with it the image it already shows.
    if (!m_picture || pictureKey != m_pictureKey) {
        delete m_picture;
        if (gift)
            m_picture = dashGiftPicture(picture, this);
        else
            m_picture = new Avatar({m_name, picture, kDashPicture, s.live ? 2.0 : 0.0, 2}, this);
        m_pictureKey = pictureKey;
        // Qt keeps a child hidden when it is added to a parent already on screen, which is the
        // case on later updates.
        m_picture->setVisible(true);
    }
    // The handle and the subtitle are each optional: a user "ana" with the subtitle "VIP" gives
    // "@ana · VIP", and either alone stands without the dot.
    QStringList second;
    if (s.user)
        second << QStringLiteral("@") + Format::cut(s.user->value(QStringLiteral("username")), Format::nameLimit);
    if (!s.subtitle.isEmpty())
        second << Format::cutForShow(s.subtitle, Format::noteLimit);
    m_second = Format::safeText(second.join(QStringLiteral(" · ")));
    // Set on each update, even when the button is kept: the click handler reads m_run at the time
    // of the click, so the old button runs the new action. Without an action of its own the button
    // does what the row does.
    m_run = s.onAction ? s.onAction : s.onTap;
    // The glyph is fixed when the button is constructed, so another icon needs another button, and
    // an icon of 0 means none. The pointer is cleared after the delete because the code below
    // tests it.
    if (s.actionIcon != m_actionIcon) {
        delete m_action;
        m_action = nullptr;
        m_actionIcon = s.actionIcon;
        if (m_actionIcon) {
            m_action = new DashActionButton(m_actionIcon, s.actionTooltip, this);
            connect(static_cast<QAbstractButton *>(m_action), &QAbstractButton::clicked, this, [this] {
                // A copy: the action may refresh the overview and so this row.
                if (const auto run = m_run)
                    run();
            });
            m_action->setVisible(true);
        }
    } else if (m_action) {
        m_action->setToolTip(s.actionTooltip);
    }
    // After the rebuilding above, because new children start at the corner, and a rank that came
    // or went moves the picture.
    placeChildren();
    if (drawn() != before) {
        m_painted.clear();
        update();
    }
}

void DashLine::resizeEvent(QResizeEvent *)
{
    placeChildren();
}

// A rank reserves 22 + 10 = 32 pixels before the picture; without one the picture starts at 0. The
// button follows the right edge, so this runs on resizing too.
void DashLine::placeChildren()
{
    const int left = m_rank ? kDashRankWidth + 10 : 0;
    m_picture->move(left, (height - kDashPicture) / 2);
    if (m_action)
        m_action->move(width() - m_action->width(), (height - m_action->height()) / 2);
}

void DashLine::paintEvent(QPaintEvent *)
{
    // Shaping and eliding the texts costs more than the rest of a frame, so
    // they are drawn once per change of row, size or look and then copied.
    QPainter p(this);
    m_painted.paint(p, size(), p.device()->devicePixelRatioF(), [this](QPainter &into) { paintTexts(into); });
}

// Works inwards from the right: button, figures, then the texts. In a row 400 wide with the
// button, `right` is 400 - 32 - 6 = 362. With figures of 60 and a rank, the texts run from 78 to
// 292, which leaves them 214.
void DashLine::paintTexts(QPainter &p)
{
    const TamvoPalette &pal = TamvoPalette::of(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (m_rank) {
        p.setFont(AppTheme::body(Tokens::textMd, QFont::Black));
        p.setPen(rankColor(*m_rank, this));
        p.drawText(QRectF(0, 0, kDashRankWidth, height), Qt::AlignCenter, QString::number(*m_rank));
    }
    // The figures at the right, right-aligned, then the texts take what is left.
    const QFont valueFont = AppTheme::body(Tokens::textMd, QFont::Bold);
    const QFont smallFont = dashSmall();
    const QFontMetricsF valueMetrics(valueFont);
    const QFontMetricsF smallMetrics(smallFont);
    const qreal right = width() - (m_action ? m_action->width() + 6 : 0);
    // The 18 pixels are the icon's box of 14 and a gap of 4, matching the rectangle it is drawn in
    // below.
    const qreal valueWidth = valueMetrics.horizontalAdvance(m_value) + (m_valueIcon ? 18 : 0);
    // The wider of value and detail counts, so the name cannot run into either.
    const qreal figures = std::max(valueWidth, m_detail.isEmpty() ? 0.0 : smallMetrics.horizontalAdvance(m_detail));
    const bool twoRows = !m_detail.isEmpty();
    // With a detail the value ends at the middle of the row and the detail starts one pixel under
    // it; alone, the value is centred.
    const qreal valueTop = twoRows ? height / 2.0 - valueMetrics.height() : (height - valueMetrics.height()) / 2;
    p.setFont(valueFont);
    p.setPen(pal.text);
    const QRectF valueBox(right - valueMetrics.horizontalAdvance(m_value), valueTop, valueMetrics.horizontalAdvance(m_value),
                          valueMetrics.height());
    p.drawText(valueBox, Qt::AlignRight | Qt::AlignVCenter, m_value);
    if (m_valueIcon) {
        p.setFont(AppTheme::icon(14));
        p.setPen(pal.muted);
        p.drawText(QRectF(valueBox.left() - 18, valueTop, 14, valueMetrics.height()), Qt::AlignCenter,
                   QString(QChar(m_valueIcon)));
    }
    if (twoRows) {
        p.setFont(smallFont);
        p.setPen(pal.dim);
        p.drawText(QRectF(right - figures, height / 2.0 + 1, figures, smallMetrics.height()), Qt::AlignRight | Qt::AlignTop,
                   m_detail);
    }
    // QRect::right() is the last pixel inside, so 11 leaves a gap of 10 after the picture.
    const qreal left = m_picture->geometry().right() + 11;
    // Held at 0 in a row too narrow for its figures, since a negative width makes no sense for
    // eliding.
    const qreal textWidth = std::max(0.0, right - figures - 10 - left);
    const QFont nameFont = AppTheme::body(Tokens::textMd, QFont::Bold);
    const QFont subFont = AppTheme::body(Tokens::textSm);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF subMetrics(subFont);
    // Name and second line are centred as one block; without a second line the name alone is in
    // the middle.
    const qreal block = nameMetrics.height() + (m_second.isEmpty() ? 0 : subMetrics.height() + 1);
    qreal y = (height - block) / 2;
    p.setFont(nameFont);
    p.setPen(pal.text);
    p.drawText(QRectF(left, y, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               nameMetrics.elidedText(Format::safeText(m_name), Qt::ElideRight, textWidth));
    if (!m_second.isEmpty()) {
        y += nameMetrics.height() + 1;
        p.setFont(subFont);
        p.setPen(pal.muted);
        p.drawText(QRectF(left, y, textWidth, subMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   subMetrics.elidedText(m_second, Qt::ElideRight, textWidth));
    }
}

// A row without onTap ignores the press, so Qt passes it on to the parent widget.
void DashLine::mousePressEvent(QMouseEvent *event)
{
    // Taken, so the release comes here too.
    event->setAccepted(bool(m_tap));
}

// Acts on release and only with the pointer still over the row, so dragging away cancels the tap.
void DashLine::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_tap && rect().contains(event->position().toPoint()))
        m_tap();
}

// ---- DashCard --------------------------------------------------------------------------------

DashCard::DashCard(char16_t icon, const QString &title, const QString &hint, const QString &empty,
                   const QList<DashLineData> &lines, QWidget *child, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dashCard"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new IconView(icon, Tokens::iconSm, ColorRole::orange, content));
    auto *heading = new TextView(title, content);
    heading->setObjectName(QStringLiteral("dashCardTitle"));
    heading->setTextFont(AppTheme::body(Tokens::textMd + 1, QFont::ExtraBold));
    heading->setMaxLines(1);
    // The stretch gives the title the spare width and pushes the hint to the right edge.
    head->addWidget(heading, 1);
    if (!hint.isEmpty()) {
        auto *hintView = new TextView(hint, content);
        hintView->setObjectName(QStringLiteral("dashCardHint"));
        hintView->setTextFont(dashSmall());
        hintView->setRole(ColorRole::dim);
        hintView->setMaxLines(1);
        head->addWidget(hintView);
    }
    column->addLayout(head);
    column->addSpacing(4);
    m_child = child;
    // A child widget replaces the notice for an empty card, but not the lines: if both are given,
    // the lines follow beneath it.
    if (child) {
        column->addWidget(child);
    } else if (lines.isEmpty()) {
        column->addWidget(DashParts::muted(QStringLiteral("dashCardEmpty"), empty));
    }
    for (const DashLineData &line : lines) {
        // Kept in the order given, so an index in m_lines matches the index in `lines`.
        m_lines << new DashLine(line, content);
        column->addWidget(m_lines.last());
    }
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new Panel(content));
}

// ---- DashParts --------------------------------------------------------------------------------

QWidget *DashParts::muted(const QString &name, const QString &text)
{
    auto *view = new TextView(text);
    view->setObjectName(name);
    view->setTextFont(AppTheme::body(Tokens::textMd));
    view->setRole(ColorRole::muted);
    return view;
}

QWidget *DashParts::heading(const QString &text)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 22, 0, 10);
    column->addWidget(new SectionTitle(text, nullptr, box));
    return box;
}

QWidget *DashParts::panel(QWidget *child)
{
    return new Panel(child);
}

QWidget *DashParts::pair(const QString &label, const QString &value)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("dashPair"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    auto *left = new TextView(label, row);
    left->setTextFont(AppTheme::body(Tokens::textMd));
    left->setRole(ColorRole::muted);
    left->setMaxLines(1);
    auto *right = new TextView(value, row);
    right->setObjectName(QStringLiteral("dashPairValue"));
    right->setTextFont(AppTheme::body(Tokens::textMd, QFont::Bold));
    right->setAlignment(Qt::AlignRight | Qt::AlignTop);
    right->setMaxLines(1);
    // The label takes the spare width, which keeps the value at the right edge.
    layout->addWidget(left, 1);
    layout->addWidget(right);
    return row;
}

} // namespace tamvo::app
