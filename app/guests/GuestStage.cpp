/*
 * Turns guest state into positioned child widgets for three seat layouts. Each layout's set()
 * reads the state, reuses or replaces its child widgets and ends in a place() that assigns
 * geometry; resize events run that geometry step again. GuestGrid and GuestSide match tiles to
 * guests by id, whereas TalkStage reuses seats by position and lets each TalkSeat decide whether
 * its avatar must be rebuilt. TalkStage also stores its state and inputs, because a new height can
 * change how many seats it draws, so it rebuilds rather than only repositions on resize.
 */
#include "guests/GuestStage.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "ui/Theme.h"
#include "ui/UiAvatar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace tamvo::app {

namespace {
constexpr qreal kGridGap = 2;
constexpr char16_t kStageGlyphMic = 0xe029;
constexpr char16_t kStageGlyphMicOff = 0xe02b;
constexpr char16_t kStageGlyphCoin = 0xe263;
constexpr char16_t kStageGlyphPlus = 0xe145;
// Seats are widgets: a stage asked for thousands draws no more than this.
constexpr int kTalkSeatsAtMost = 64;

// Clamps negative sizes to zero, so a box smaller than its gaps yields empty cells instead of
// inverted rectangles.
QRectF gridCell(qreal x, qreal y, qreal w, qreal h) { return QRectF(x, y, std::max<qreal>(0, w), std::max<qreal>(0, h)); }

// `count` cells side by side in a row.
void gridRow(QList<QRectF> &out, qreal x, qreal y, qreal w, qreal h, int count)
{
    // The gaps come off before dividing, so the row ends exactly at w: 360 wide with 3 cells gives
    // (360 - 4) / 3, about 118.67 each. The count must be at least 1.
    const qreal cw = (w - kGridGap * (count - 1)) / count;
    for (int i = 0; i < count; ++i)
        out << gridCell(x + i * (cw + kGridGap), y, cw, h);
}

// A missing or null id becomes an empty string, which TalkStage::build then uses as its lookup key
// for the streamer.
QString stageUserId(const QJsonObject &user)
{
    const QJsonValue id = user.value(QStringLiteral("id"));
    return id.isUndefined() || id.isNull() ? QString() : Format::plain(id);
}

QSizeF stageScreen(const QWidget *context)
{
    // A window that has no width yet is skipped, so the size falls back to the screen and finally
    // to a fixed 360 by 640. Callers therefore get a usable width even without a context widget.
    if (const QWidget *w = context ? context->window() : nullptr; w && w->width() > 0)
        return w->size();
    if (const QScreen *s = context && context->screen() ? context->screen() : nullptr)
        return s->size();
    return {360, 640};
}
} // namespace

void GuestStageArea::resizeEvent(QResizeEvent *)
{
    // The callback is optional; an area without one simply changes its geometry.
    if (onResize)
        onResize();
}

void GuestStageArea::moveEvent(QMoveEvent *)
{
    if (onResize)
        onResize();
}

// ---- GuestGrid

GuestGrid::GuestGrid(QWidget *parent) : QWidget(parent), m_host(new GuestTile(this))
{
    setObjectName(QStringLiteral("guestGrid"));
    m_host->setObjectName(QStringLiteral("guestGridHost"));
}

// Rounds up to a layout that cells() can draw: 5 becomes 6, 7 becomes 9, and anything from 2 down,
// zero included, becomes 2.
int GuestGrid::arrangement(int size)
{
    if (size <= 2)
        return 2;
    if (size <= 4)
        return 4;
    if (size <= 6)
        return 6;
    return 9;
}

QList<QRectF> GuestGrid::cells(int arrangement, const QSizeF &box)
{
    const qreal w = box.width();
    const qreal h = box.height();
    QList<QRectF> out;
    switch (arrangement) {
    case 2:
        gridRow(out, 0, 0, w, h, 2);
        break;
    case 6: {
        // The streamer's cell takes two thirds of each direction once one gap is removed. In a 302
        // by 302 box it is 200 by 200, the two cells beside it are 100 by 99, and a row of three,
        // 100 high, starts at y 202.
        const qreal upper = (h - kGridGap) * 2 / 3;
        const qreal lower = h - kGridGap - upper;
        const qreal hostW = (w - kGridGap) * 2 / 3;
        const qreal colW = w - kGridGap - hostW;
        const qreal half = (upper - kGridGap) / 2;
        // The order of the list matters: place() pairs it with m_order by index, and the streamer
        // is first in both. The second side cell takes the remaining height, so the column ends
        // level with the streamer's cell.
        out << gridCell(0, 0, hostW, upper) << gridCell(hostW + kGridGap, 0, colW, half)
            << gridCell(hostW + kGridGap, half + kGridGap, colW, upper - half - kGridGap);
        gridRow(out, 0, upper + kGridGap, w, lower, 3);
        break;
    }
    case 9: {
        const qreal rh = (h - 2 * kGridGap) / 3;
        for (int r = 0; r < 3; ++r)
            gridRow(out, 0, r * (rh + kGridGap), w, rh, 3);
        break;
    }
    // The two by two layout also serves any value without a case of its own.
    default: {
        const qreal rh = (h - kGridGap) / 2;
        gridRow(out, 0, 0, w, rh, 2);
        gridRow(out, 0, rh + kGridGap, w, rh, 2);
        break;
    }
    }
    return out;
}

qreal GuestGrid::heightOn(int arrangement, const QSizeF &screen)
{
    const bool two = arrangement == 2;
    // The smaller limit wins, so a wide screen cannot make the grid too tall. On 360 by 640 the
    // pair gets min(280.8, 268.8) = 268.8 and the other layouts min(367.2, 332.8) = 332.8.
    return std::min(screen.width() * (two ? 0.78 : 1.02), screen.height() * (two ? 0.42 : 0.52));
}

void GuestGrid::set(const GuestsState &state, const Inputs &in)
{
    m_arrangement = arrangement(state.gridSize());
    m_host->set(in.host);
    // The order is rebuilt from scratch as streamer, guests, then empty seats, because place()
    // assigns cells by this index.
    m_order = {m_host};
    QHash<QString, GuestTile *> kept;
    const QList<GuestInfo> shown = state.shown();
    for (const GuestInfo &g : shown) {
        // The streamer already counts here, so an arrangement of 4 takes at most three guests.
        if (m_order.size() >= m_arrangement)
            break;
        // Taking a tile out of m_tiles marks it as still in use; whatever remains in the hash
        // after the loop belongs to guests no longer drawn.
        GuestTile *tile = m_tiles.take(g.id());
        if (!tile || kept.contains(g.id())) {
            tile = new GuestTile(this);
            tile->setObjectName(QStringLiteral("guestGridTile"));
        }
        // Without a tileOf callback the tile is set from the guest's user data alone.
        tile->set(in.tileOf ? in.tileOf(g) : GuestSeat{g.user});
        tile->show();
        kept.insert(g.id(), tile);
        m_order << tile;
    }
    // Must run after the loop and before m_tiles is replaced, since only then does the hash hold
    // just the leftover tiles.
    qDeleteAll(m_tiles);
    m_tiles = kept;
    // Empty seats fill what the streamer and guests leave: an arrangement of 6 with two guests
    // needs 6 - 3 = 3. They belong to nobody, so only their number is adjusted and existing ones
    // are reused.
    const int free = m_arrangement - int(m_order.size());
    while (m_empty.size() > free)
        delete m_empty.takeLast();
    while (m_empty.size() < free) {
        auto *seat = new EmptySeat(this);
        seat->setObjectName(QStringLiteral("guestGridEmpty"));
        seat->show();
        m_empty << seat;
    }
    for (EmptySeat *seat : m_empty) {
        seat->set(in.emptySeat ? in.emptySeat() : EmptySeatLook{});
        m_order << seat;
    }
    // Called directly because new or reordered seats need geometry even when the grid's own size
    // stays the same.
    place();
}

void GuestGrid::fit(const QRect &area, const QSizeF &screen)
{
    // The height depends on m_arrangement, so set() has to run first for the grid to get the
    // height of the current layout. The area's own height remains the upper limit.
    setGeometry(area.x(), area.y(), area.width(), std::min(area.height(), int(heightOn(m_arrangement, screen))));
}

void GuestGrid::place()
{
    const QList<QRectF> boxes = cells(m_arrangement, size());
    // toAlignedRect grows each cell to whole pixels, which can narrow a gap: in a row of three at
    // 360 wide, the first cell ends at 119 and the second starts at 120.
    for (int i = 0; i < m_order.size() && i < boxes.size(); ++i)
        m_order[i]->setGeometry(boxes[i].toAlignedRect().adjusted(0, 0, 0, 0));
}

void GuestGrid::resizeEvent(QResizeEvent *) { place(); }

// ---- GuestSide

GuestSide::GuestSide(QWidget *parent) : QWidget(parent), m_empty(new EmptySeat(this))
{
    setObjectName(QStringLiteral("guestSide"));
    m_empty->setObjectName(QStringLiteral("guestSideEmpty"));
    m_empty->hide();
}

// Between the limits the width follows the screen: 360 gives 61.2, while 300 is raised to 56 and
// 400 or more stays at 68.
qreal GuestSide::widthOf(qreal screenWidth) { return std::clamp(screenWidth * 0.17, 56.0, 68.0); }

qreal GuestSide::widthOf(const QWidget *context) { return widthOf(stageScreen(context).width()); }

QList<GuestTile *> GuestSide::tiles() const
{
    QList<GuestTile *> out;
    // Goes through m_order because the hash has no dependable order; the result runs from the top
    // seat down.
    for (const QString &id : m_order)
        out << m_tiles.value(id);
    return out;
}

// isVisibleTo asks whether the seat would show if the column were shown, so the answer holds even
// while the column itself is hidden.
bool GuestSide::emptyShown() const { return m_empty->isVisibleTo(this); }

void GuestSide::set(const GuestsState &state, const Inputs &in)
{
    m_width = widthOf(this);
    m_onMore = in.onMore;
    const QList<GuestInfo> shown = state.shown();
    // Three guests get tiles and the rest are counted: five guests give 2. The pill shows avatars
    // for the fourth and fifth guests at most, however high the count.
    m_more = shown.size() > 3 ? int(shown.size()) - 3 : 0;
    QList<QJsonObject> pill;
    for (int i = 3; i < shown.size() && i < 5; ++i)
        pill << shown[i].user;
    // The avatars are recreated only when the user data of these guests differs, so other state
    // updates leave them in place.
    if (pill != m_pillUsers) {
        m_pillUsers = pill;
        qDeleteAll(m_pillAvatars);
        m_pillAvatars.clear();
        for (const QJsonObject &u : pill) {
            auto *a = new Avatar({u.value(QStringLiteral("nickname")).toString(),
                                  u.value(QStringLiteral("pictureUrl")).toString(), 18, 0, 0, true},
                                 this);
            a->setObjectName(QStringLiteral("guestSidePillAvatar"));
            // Lets clicks on an avatar fall through to the column, whose mouseReleaseEvent handles
            // the whole pill.
            a->setAttribute(Qt::WA_TransparentForMouseEvents);
            a->show();
            m_pillAvatars << a;
        }
    }
    QHash<QString, GuestTile *> kept;
    m_order.clear();
    for (int i = 0; i < shown.size() && i < 3; ++i) {
        const GuestInfo &g = shown[i];
        // Same reuse scheme as in GuestGrid::set: a taken tile survives, and those left in the
        // hash are deleted after the loop.
        GuestTile *tile = m_tiles.take(g.id());
        if (!tile || kept.contains(g.id())) {
            tile = new GuestTile(this);
            tile->setObjectName(QStringLiteral("guestSideTile"));
        }
        tile->set(in.tileOf ? in.tileOf(g) : GuestSeat{g.user});
        tile->show();
        kept.insert(g.id(), tile);
        m_order << g.id();
    }
    qDeleteAll(m_tiles);
    m_tiles = kept;
    // The empty seat needs a look from the owner, room in the state and fewer than three guests
    // shown, so it never appears together with the pill.
    const bool empty = in.emptySeat && state.hasRoom() && shown.size() < 3;
    if (empty)
        m_empty->set(*in.emptySeat);
    m_empty->setVisible(empty);
    updateGeometry();
    // sizeHint() reads m_width, m_more, m_order and the empty seat's visibility, so all of them
    // must be settled by now. place() follows explicitly because a resize to the same size sends
    // no event.
    resize(sizeHint());
    place();
    update();
}

QSize GuestSide::sizeHint() const
{
    // Seats are three wide by four high. At width 60 a cell is 80, so three guests with the pill
    // need 3 * 80 + 2 * 5 + 28 + 5 = 283.
    const qreal cell = m_width * 4 / 3;
    const int cells = int(m_order.size()) + (m_empty->isVisibleTo(this) ? 1 : 0);
    qreal h = cells * cell + std::max(0, cells - 1) * gap;
    if (m_more > 0)
        h += pillHeight + gap;
    return {int(std::ceil(m_width)), int(std::ceil(h))};
}

void GuestSide::place()
{
    const int w = int(std::ceil(m_width));
    const int cell = int(std::round(m_width * 4 / 3));
    int y = 0;
    if (m_more > 0) {
        // Avatars are 18 wide but only 11 apart, so the second overlaps the first by 7 pixels. The
        // same numbers return in paintEvent and must change together.
        for (int i = 0; i < m_pillAvatars.size(); ++i)
            m_pillAvatars[i]->setGeometry(6 + i * 11, (pillHeight - 18) / 2, 18, 18);
        y += pillHeight + gap;
    }
    for (const QString &id : m_order) {
        m_tiles.value(id)->setGeometry(0, y, w, cell);
        y += cell + gap;
    }
    if (m_empty->isVisibleTo(this))
        m_empty->setGeometry(0, y, w, cell);
    for (int i = 0; i < m_pillAvatars.size(); ++i)
        m_pillAvatars[i]->setVisible(m_more > 0);
}

void GuestSide::resizeEvent(QResizeEvent *) { place(); }

void GuestSide::paintEvent(QPaintEvent *)
{
    if (m_more <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF pill(0, 0, m_width, pillHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(LiveColors::panel);
    p.drawRoundedRect(pill, pillHeight / 2.0, pillHeight / 2.0);
    // Starts the count 3 pixels after the last avatar: 27 with one, 38 with two.
    const qreal textLeft = 6 + 18 + 11 * std::max<qreal>(0, m_pillAvatars.size() - 1) + 3;
    p.setPen(Qt::white);
    p.setFont(AppTheme::body(11, QFont::Bold));
    p.drawText(QRectF(textLeft, 0, pill.width() - textLeft - 2, pillHeight), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("+%1").arg(m_more));
}

void GuestSide::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_more > 0 && event->button() == Qt::LeftButton && event->position().y() < pillHeight && m_onMore) {
        // Runs a copy, because the callback may lead to set(), which replaces m_onMore while the
        // function is still executing.
        const auto more = m_onMore;
        more();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// ---- TalkSeat

namespace {
// The round microphone badge at an avatar's lower right.
class TalkMicBadge : public QWidget {
public:
    // The object name set here is how TalkSeat finds the badge again inside its ring.
    // TalkSeat::set then casts the result to this type, so no other child of the ring may use that
    // name.
    explicit TalkMicBadge(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("talkMicBadge"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(20, 20);
    }
    void setOn(bool on)
    {
        m_on = on;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x16, 0x12, 0x1E));
        p.drawEllipse(QRectF(rect()));
        p.setFont(AppTheme::icon(13));
        p.setPen(m_on ? GuestColors::speaking() : GuestColors::micOff());
        p.drawText(rect(), Qt::AlignCenter, QString(QChar(m_on ? kStageGlyphMic : kStageGlyphMicOff)));
    }

private:
    bool m_on = false;
};
} // namespace

// The gift badge is a child of the seat's parent, since a child widget is clipped to its parent
// and this one reaches above the seat. The seat must therefore move, raise and delete it itself.
TalkSeat::TalkSeat(QWidget *parent) : QWidget(parent), m_plus(new GiftPlusBadge(parent ? parent : this))
{
    setObjectName(QStringLiteral("talkSeat"));
    m_plus->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_plus->hide();
}

void TalkSeat::set(const Look &look)
{
    m_look = look;
    // Free seats and the overflow seat have no avatar, hence no ring, microphone badge or gift
    // badge.
    const bool bare = look.free || look.more > 0;
    const QString name = look.user.value(QStringLiteral("nickname")).toString();
    const QString picture = look.user.value(QStringLiteral("pictureUrl")).toString();
    // Holds everything the avatar is built from. The zero characters keep the parts apart, so name
    // "ab" with picture "c" differs from "a" with "bc".
    const QString key = bare ? QString() : name + QChar(0) + picture + QChar(0) + QString::number(look.avatar);
    // Replacing the ring also replaces its avatar and microphone badge. Changes to speaking,
    // microphone, status or coins leave the key alone and only update the existing widgets below.
    if (key != m_avatarKey || (!bare && !m_ring)) {
        delete m_ring;
        m_ring = nullptr;
        m_avatarKey = key;
        if (!bare) {
            auto *avatar = new Avatar({name, picture, look.avatar, 2.5, 0, true});
            avatar->setObjectName(QStringLiteral("talkSeatAvatar"));
            avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_ring = new SpeakingRing(avatar, this);
            m_ring->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto *badge = new TalkMicBadge(m_ring);
            badge->show();
            m_ring->show();
        }
    }
    if (m_ring) {
        m_ring->setSpeaking(look.speaking);
        if (auto *badge = m_ring->findChild<QWidget *>(QStringLiteral("talkMicBadge")))
            static_cast<TalkMicBadge *>(badge)->setOn(look.mic);
    }
    if (look.plus)
        m_plus->setPlus(*look.plus);
    // Visibility has to be decided before place(), which positions the gift badge only when it is
    // not hidden.
    m_plus->setVisible(look.plus.has_value() && !bare);
    setCursor(look.onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    place();
    update();
}

QSize TalkSeat::sizeHint() const
{
    // Counts 16 pixels for the name and for each of the notice and coin lines in use, so a seat
    // with a name and coins asks for 32 below its ring.
    const int lines = 1 + (m_look.status.isEmpty() ? 0 : 1) + (m_look.coins ? 1 : 0);
    return {m_look.avatar + 2 * SpeakingRing::margin, m_look.avatar + 2 * SpeakingRing::margin + lines * 16};
}

void TalkSeat::place()
{
    const int a = m_look.avatar;
    const int x = (width() - a) / 2;
    if (m_ring) {
        // The ring extends by its margin on all sides, so the avatar inside starts at y = margin.
        // paintEvent assumes the same position for its circles and text.
        m_ring->setGeometry(x - SpeakingRing::margin, 0, a + 2 * SpeakingRing::margin, a + 2 * SpeakingRing::margin);
        if (auto *badge = m_ring->findChild<QWidget *>(QStringLiteral("talkMicBadge"))) {
            // The badge is 20 wide and starts 18 before the avatar's edge, so it overhangs the
            // lower right by 2 pixels.
            badge->move(SpeakingRing::margin + a - 18, SpeakingRing::margin + a - 18);
            badge->raise();
        }
    }
    // The badge rises above the avatar, beyond the seat: it sits on the stage.
    if (!m_plus->isHidden()) {
        const QSize s = m_plus->sizeHint();
        // A badge on the seat's parent needs that parent's coordinates, so the seat's position is
        // added; a badge inside the seat starts from zero.
        const QPoint at = m_plus->parentWidget() == this ? QPoint() : pos();
        // Puts the badge's lower edge 10 pixels below the avatar's top, whatever the badge's
        // height.
        m_plus->setGeometry(at.x() + (width() - s.width()) / 2, at.y() + SpeakingRing::margin + 10 - s.height(), s.width(),
                            s.height());
        m_plus->raise();
    }
}

void TalkSeat::resizeEvent(QResizeEvent *) { place(); }

// The gift badge does not travel with the seat when it is a sibling, so each move has to position
// it again.
void TalkSeat::moveEvent(QMoveEvent *) { place(); }

TalkSeat::~TalkSeat()
{
    // A badge owned by the seat goes with its children. A sibling badge may already have been
    // destroyed by the common parent, in which case the QPointer is null and nothing is deleted.
    if (m_plus && m_plus->parentWidget() != this)
        delete m_plus;
}

void TalkSeat::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int a = m_look.avatar;
    const QRectF avatar((width() - a) / 2.0, SpeakingRing::margin, a, a);
    qreal y = avatar.bottom() + 4;
    const QRectF line(2, y, width() - 4, 15);
    const QFont f = AppTheme::body(11.5, QFont::DemiBold);
    const QFontMetricsF fm(f);
    p.setFont(f);
    if (m_look.more > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 40));
        p.drawEllipse(avatar.adjusted(1, 1, -1, -1));
        // The font scales with the avatar down to a floor of 11: a 54 pixel avatar gives 16.2, a
        // 28 pixel one would give 8.4 and gets 11.
        p.setFont(AppTheme::body(std::max(11.0, a * 0.3), QFont::Bold));
        p.setPen(Qt::white);
        p.drawText(avatar, Qt::AlignCenter, QStringLiteral("+%1").arg(m_look.more));
        return;
    }
    // The overflow case above returned early, so it wins if both are set. Only an occupied seat
    // reaches the code after this block; its avatar is a child widget and just the text is painted
    // here.
    if (m_look.free) {
        p.setPen(QPen(QColor(255, 255, 255, 70), 1.2, Qt::DashLine));
        p.setBrush(QColor(255, 255, 255, 12));
        p.drawEllipse(avatar.adjusted(1, 1, -1, -1));
        p.setFont(AppTheme::icon(a * 0.42));
        p.setPen(QColor(255, 255, 255, 170));
        p.drawText(avatar, Qt::AlignCenter, QString(QChar(kStageGlyphPlus)));
        p.setFont(f);
        p.setPen(QColor(255, 255, 255, 150));
        p.drawText(line, Qt::AlignHCenter | Qt::AlignTop, fm.elidedText(m_look.emptyLabel, Qt::ElideRight, line.width()));
        return;
    }
    p.setPen(Qt::white);
    p.drawText(line, Qt::AlignHCenter | Qt::AlignTop,
               fm.elidedText(Format::safeText(m_look.user.value(QStringLiteral("nickname"))), Qt::ElideRight, line.width()));
    y += 16;
    if (!m_look.status.isEmpty()) {
        // Any non-empty status other than "away" shows the reconnecting notice.
        const QString notice = m_look.status == QLatin1String("away") ? t(QStringLiteral("Volta logo"))
                                                                        : t(QStringLiteral("Reconectando..."));
        p.setFont(AppTheme::body(10.5, QFont::DemiBold));
        p.setPen(GuestColors::gold());
        p.drawText(QRectF(2, y, width() - 4, 14), Qt::AlignHCenter | Qt::AlignTop,
                   QFontMetricsF(p.font()).elidedText(notice, Qt::ElideRight, width() - 4));
        // Moves the coins below the notice; without a notice they take its line.
        y += 15;
    }
    if (m_look.coins) {
        const QString coins = Format::compact(double(*m_look.coins));
        const QFont cf = AppTheme::body(11, QFont::Bold);
        // The extra 16 is the icon's 14 plus a gap of 2, so icon and number are centred as one
        // group. A number 30 wide in a 120 wide seat starts its icon at 37 and its text at 53.
        const qreal w = QFontMetricsF(cf).horizontalAdvance(coins) + 16;
        const qreal x = (width() - w) / 2;
        p.setFont(AppTheme::icon(13));
        p.setPen(GuestColors::gold());
        p.drawText(QRectF(x, y, 14, 15), Qt::AlignCenter, QString(QChar(kStageGlyphCoin)));
        p.setFont(cf);
        p.drawText(QRectF(x + 16, y, w, 15), Qt::AlignLeft | Qt::AlignVCenter, coins);
    }
}

void TalkSeat::mouseReleaseEvent(QMouseEvent *event)
{
    // The release must still be inside the seat, so dragging off it cancels the tap. As in
    // GuestSide, a copy is called because the callback may set this seat anew.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_look.onTap) {
        const auto tap = m_look.onTap;
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// ---- TalkStage

TalkStage::TalkStage(QWidget *parent) : QWidget(parent), m_host(new TalkSeat(this))
{
    setObjectName(QStringLiteral("talkStage"));
    m_host->setObjectName(QStringLiteral("talkHostSeat"));
}

// More guests than requested seats raise the count: 3 seats with 5 guests give 5.
int TalkStage::seatCount(const GuestsState &state) { return std::max(state.seats, int(state.guests.size())); }

TalkStage::Fit TalkStage::fit(int seats, int guests, qreal width, qreal room)
{
    Fit f;
    guests = std::max(0, guests);
    // The limit of 64 applies to requested seats only, so it trims free seats and never guests:
    // 5000 seats with 3 guests want 64, while 70 guests want 70.
    const int wanted = std::max(guests, std::min(seats, kTalkSeatsAtMost));
    const bool isDense = dense(std::max(seats, guests));
    f.avatar = isDense ? 44 : 54;
    // Without seats or width nothing is drawn, which also avoids a division by zero rows below.
    if (wanted <= 0 || width <= 0)
        return f;
    // Rounds up, so five seats take two rows. At width 360 a row is naturally 360 / 4 / 0.92,
    // about 97.8 high, or 85.7 when dense.
    const int rows = (wanted + perRow - 1) / perRow;
    const qreal natural = width / perRow / (isDense ? 1.05 : 0.92);
    f.drawn = wanted;
    f.cellHeight = natural;
    if (rows * natural <= room)
        return f;
    // Lower rows, then smaller avatars.
    f.cellHeight = std::max<qreal>(0, room) / rows;
    // Eight seats in a room of 180 get rows of 90, which leaves an avatar of 90 - 55 = 35. In a
    // room of 150 the rows would be 75 and the avatar 20, below the minimum, so the last step
    // applies.
    const int avatar = int(std::floor(f.cellHeight)) - TalkSeat::extraHeight;
    if (avatar >= smallestAvatar) {
        f.avatar = std::min(f.avatar, avatar);
        return f;
    }
    // The smallest seats: as many rows as fit, at least one.
    f.avatar = smallestAvatar;
    f.cellHeight = smallestAvatar + TalkSeat::extraHeight;
    // Rows are now 83 high, so a room of 150 holds one row of four. One row is kept even when the
    // room is zero or negative.
    const int capacity = std::max(1, int(std::floor(std::max<qreal>(0, room) / f.cellHeight))) * perRow;
    f.drawn = std::min(wanted, capacity);
    // The last seat becomes the counter, so one guest fewer is seated: six guests with a capacity
    // of 4 leave three seated and three counted.
    if (guests > capacity)
        f.more = guests - (capacity - 1);
    return f;
}

void TalkStage::set(const GuestsState &state, const Inputs &in)
{
    // Both are kept so that resizeEvent can build again without the owner. The callbacks must
    // therefore stay callable until the next set().
    m_state = state;
    m_in = in;
    build();
}

// Works from top to bottom: the streamer's look and the title height come first, because fit()
// needs the room they leave for the seats.
void TalkStage::build()
{
    const int seats = seatCount(m_state);
    const bool isDense = dense(seats);
    const QString hostId = stageUserId(m_in.host);
    TalkSeat::Look host;
    host.user = m_in.host;
    host.mic = m_state.hostMic;
    host.avatar = isDense ? 64 : 76;
    host.plus = m_in.plus.contains(hostId) ? std::optional<GiftPlus>(m_in.plus.value(hostId)) : std::nullopt;
    host.status = m_in.statusOf ? m_in.statusOf(hostId) : QString();
    host.coins = m_state.hostCoins;
    host.speaking = m_in.speaking.contains(hostId);
    // The lambda captures copies of the callback and user, so it does not depend on m_in, which
    // set() may replace.
    if (m_in.onTap)
        host.onTap = [tap = m_in.onTap, user = m_in.host] { tap(user, std::nullopt); };
    m_host->set(host);

    const QFontMetricsF title(TamvoTheme::display(16));
    // Caps the title at two lines plus 2 pixels and adds 8 of spacing. paintEvent must use the
    // same font and side margins for the measured height to suit the drawn text.
    m_titleHeight = m_in.title.isEmpty() ? 0
                                         : int(std::ceil(std::min(title.height() * 2 + 2,
                                                                  title.boundingRect(QRectF(0, 0, width() - 32, 1000),
                                                                                     Qt::TextWordWrap, m_in.title)
                                                                      .height()))) + 8;
    const QSize hostSize = m_host->sizeHint();
    // The 12 is the gap below the streamer, repeated in place(); the host look must already be
    // set, since its size hint depends on it.
    const qreal room = height() - m_titleHeight - hostSize.height() - 12;
    m_fit = fit(seats, int(m_state.guests.size()), width(), room);
    // Seats are added and removed at the end only, so the others keep their widgets.
    while (m_seats.size() > m_fit.drawn)
        delete m_seats.takeLast();
    while (m_seats.size() < m_fit.drawn) {
        auto *seat = new TalkSeat(this);
        seat->show();
        m_seats << seat;
    }
    for (int i = 0; i < m_fit.drawn; ++i) {
        // Starting from a fresh look clears what the seat showed before, because the same widget
        // may now hold another guest or none.
        TalkSeat::Look look;
        look.avatar = m_fit.avatar;
        look.emptyLabel = m_in.emptyLabel;
        // Checked before the guest case, since the last seat's index also belongs to a guest when
        // the counter is needed.
        if (m_fit.more > 0 && i == m_fit.drawn - 1) {
            look.more = m_fit.more;
            look.onTap = m_in.onMore;
            m_seats[i]->setObjectName(QStringLiteral("talkMoreSeat"));
        } else if (i < m_state.guests.size()) {
            const GuestInfo g = m_state.guests[i];
            const QString id = g.id();
            look.user = g.user;
            look.mic = g.mic;
            look.plus = m_in.plus.contains(id) ? std::optional<GiftPlus>(m_in.plus.value(id)) : std::nullopt;
            look.status = m_in.statusOf ? m_in.statusOf(id) : QString();
            look.speaking = m_in.speaking.contains(id);
            if (m_in.onTap)
                look.onTap = [tap = m_in.onTap, g] { tap(g.user, g); };
            m_seats[i]->setObjectName(QStringLiteral("talkGuestSeat"));
        } else {
            look.free = true;
            look.onTap = m_in.onEmpty;
            m_seats[i]->setObjectName(QStringLiteral("talkFreeSeat"));
        }
        m_seats[i]->set(look);
    }
    place();
    update();
}

void TalkStage::place()
{
    const QSize hostSize = m_host->sizeHint();
    // At least 120 wide, so the streamer's name and coins have more room than a small avatar would
    // give them.
    m_host->setGeometry((width() - std::max(hostSize.width(), 120)) / 2, m_titleHeight,
                        std::max(hostSize.width(), 120), hostSize.height());
    const qreal top = m_titleHeight + hostSize.height() + 12;
    const qreal cellW = qreal(width()) / perRow;
    const qreal cellH = m_fit.cellHeight;
    // Fills rows from the left: seat 5 goes to column 1 of row 1, at x 90 on a stage 360 wide. The
    // row height comes from m_fit, so build() must have run for the current size.
    for (int i = 0; i < m_seats.size(); ++i)
        m_seats[i]->setGeometry(QRectF((i % perRow) * cellW, top + (i / perRow) * cellH, cellW, cellH).toRect());
}

void TalkStage::resizeEvent(QResizeEvent *)
{
    // How many rows fit follows the height.
    build();
}

void TalkStage::paintEvent(QPaintEvent *)
{
    if (m_in.title.isEmpty())
        return;
    QPainter p(this);
    p.setFont(TamvoTheme::display(16));
    p.setPen(Qt::white);
    const QString shown = Format::safeText(m_in.title);
    // Leaves out the 8 pixels of spacing that build() added to the title height.
    p.drawText(QRectF(16, 0, width() - 32, m_titleHeight - 8), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, shown);
}

} // namespace tamvo::app
