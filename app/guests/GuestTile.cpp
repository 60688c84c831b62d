/*
 * Keeps seat widgets in step with the values handed to them and paints them. guestSeatOf turns a
 * guest's state and feed into a GuestSeat; GuestTile::set stores it, rebuilds or hides the video,
 * avatar, notice and badge, and finishes with place, which sizes and stacks them. A tile paints in
 * two passes: its own paintEvent draws the background and glow beneath the children, and
 * GuestTileFront calls paintFront above the video and avatar. Taps go back to the owner through
 * the callbacks stored in those values.
 */
#include "guests/GuestTile.h"

#include "guests/GuestFeeds.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "engine/media/VideoRenderer.h"
#include "engine/media/VideoView.h"
#include "ui/Theme.h"
#include "ui/UiAvatar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>

namespace tamvo::app {

namespace {
constexpr char16_t kSeatGlyphMicOff = 0xe02b;
constexpr char16_t kSeatGlyphCoin = 0xe263;
constexpr char16_t kSeatGlyphPause = 0xe034;
constexpr char16_t kSeatGlyphPlus = 0xe145;
// One step turns a spinner 12 degrees, so a full turn takes 30 steps, or 1.2 seconds.
constexpr int kSeatSpinStepMs = 40;

QString seatNickname(const QJsonObject &user) { return Format::safeText(user.value(QStringLiteral("nickname"))); }

// A turning gold arc in `box`.
void paintSeatSpinner(QPainter &p, const QRectF &box, int angle, const QColor &color, qreal width)
{
    p.save();
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
    // Negating the start makes the arc turn clockwise as `angle` grows: 90 gives -1440, which is
    // six o'clock. The box shrinks by half the pen on each side so the stroke stays inside it.
    p.drawArc(box.adjusted(width / 2, width / 2, -width / 2, -width / 2), -angle * 16, 270 * 16);
    p.restore();
}

// Draws a chip whose top left corner is `at`, as wide as its content, and returns its box. The
// text gives way first when space is short: with font 12, a glyph and maxWidth 100, the padding
// takes 14.4, the icon 14 and the gap 3, which leaves 68.6 for the elided text. A `glyph` of 0
// means no icon.
QRectF seatPill(QPainter &p, const QPointF &at, const QString &text, char16_t glyph, const QColor &glyphColor,
                const QColor &textColor, qreal font, qreal maxWidth)
{
    const QFont f = AppTheme::body(font, QFont::DemiBold);
    const QFontMetricsF fm(f);
    const qreal pad = font * 0.6;
    const qreal icon = glyph ? font + 2 : 0;
    // The gap only separates a glyph from text, so with one of them missing the chip has no stray
    // space.
    const qreal gap = glyph && !text.isEmpty() ? 3 : 0;
    const qreal room = std::max<qreal>(0, maxWidth - 2 * pad - icon - gap);
    const QString shown = fm.elidedText(text, Qt::ElideRight, room);
    // paintFront repeats this height formula to place the name pill from the bottom edge; change
    // both together.
    const qreal h = fm.height() + font * 0.5;
    const QRectF box(at, QSizeF(2 * pad + icon + gap + fm.horizontalAdvance(shown), h));
    p.setPen(Qt::NoPen);
    p.setBrush(LiveColors::chip);
    p.drawRoundedRect(box, h / 2, h / 2);
    qreal x = box.left() + pad;
    if (glyph) {
        p.setFont(AppTheme::icon(icon));
        p.setPen(glyphColor);
        p.drawText(QRectF(x, box.top(), icon, h), Qt::AlignCenter, QString(QChar(glyph)));
        x += icon + gap;
    }
    p.setFont(f);
    p.setPen(textColor);
    p.drawText(QRectF(x, box.top(), box.right() - pad - x + 1, h), Qt::AlignVCenter | Qt::AlignLeft, shown);
    return box;
}
} // namespace

// Fills two discs, the wide faint halo first and the solid one over it. Neither is hollow: the
// avatar lying on top hides the middle and leaves a ring. A tile avatar 88 wide has r 44, so with
// solid 3 and halo 8 the discs reach 47 and 52. `opacity` fades both and should stay between 0 and
// 1, as only the halo's alpha is clamped.
void paintSpeakingGlow(QPainter &p, const QPointF &centre, qreal r, qreal solid, qreal halo, qreal haloAlpha,
                       qreal opacity)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor h = GuestColors::speaking();
    h.setAlphaF(std::clamp(haloAlpha * opacity, 0.0, 1.0));
    p.setBrush(h);
    p.drawEllipse(centre, r + halo, r + halo);
    QColor s = GuestColors::speaking();
    s.setAlphaF(opacity);
    p.setBrush(s);
    p.drawEllipse(centre, r + solid, r + solid);
    p.restore();
}

// ---- PresenceNotice

PresenceNotice::PresenceNotice(QWidget *parent) : QWidget(parent), m_spin(new QTimer(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spin->setInterval(kSeatSpinStepMs);
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 12) % 360;
        update();
    });
}

// Builds the text for a status: "away" gets its own lines and a still icon, while other values
// count as a bad connection with a spinner. The compact form has one line, the full form two. The
// size hint follows the lines, so the owner has to lay the notice out again afterwards, as
// GuestTile::set does through place.
void PresenceNotice::set(const QString &status, const std::optional<QString> &name, bool compact)
{
    m_status = status;
    m_compact = compact;
    if (away()) {
        // No name, or one that comes out empty, leads to the line without a name.
        const QString who = name ? Format::safeText(*name) : QString();
        m_lines = {who.isEmpty() ? t(QStringLiteral("Volta logo")) : t(QStringLiteral("{0} volta logo"), {who})};
        if (!compact)
            m_lines << t(QStringLiteral("Saiu do app por um instante."));
    } else if (compact) {
        m_lines = {t(QStringLiteral("Reconectando..."))};
    } else {
        m_lines = {t(QStringLiteral("Problema na conexão")), t(QStringLiteral("Tentando reconectar..."))};
    }
    // A hidden notice leaves its timer alone here; showEvent starts it if the status still needs a
    // spinner.
    if (isVisible())
        away() ? m_spin->stop() : m_spin->start();
    updateGeometry();
    update();
}

// Font sizes, icon and padding repeat the numbers in paintEvent and must change with them. In
// compact form the fixed parts add up to 2 * 8 + 14 + 8 = 38. The two spare pixels matter because
// paintEvent insets the box by half a pixel on each side; without them the widest line could be
// elided at its own preferred size.
QSize PresenceNotice::sizeHint() const
{
    const qreal font = m_compact ? 10.5 : 13;
    const QFontMetricsF bold(AppTheme::body(font, QFont::Bold));
    const QFontMetricsF plain(AppTheme::body(font - 1.5));
    qreal w = 0;
    // The first line is measured in the bold font and the next in the smaller plain one, just as
    // they are drawn.
    for (int i = 0; i < m_lines.size(); ++i)
        w = std::max(w, (i ? plain : bold).horizontalAdvance(m_lines[i]));
    const qreal icon = m_compact ? 14 : 20;
    const qreal pad = m_compact ? 8 : 14;
    const qreal h = bold.height() + (m_lines.size() > 1 ? plain.height() + 2 : 0) + (m_compact ? 8 : 16);
    // A pixel to spare: the text's room is measured from the drawn outline.
    return {int(std::ceil(2 * pad + icon + 8 + w)) + 2, int(std::ceil(h))};
}

void PresenceNotice::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 153));
    const qreal r = m_compact ? box.height() / 2 : 14;
    p.drawRoundedRect(box, r, r);
    const qreal font = m_compact ? 10.5 : 13;
    const qreal icon = m_compact ? 14 : 20;
    const qreal pad = m_compact ? 8 : 14;
    const QRectF iconBox(box.left() + pad, box.center().y() - icon / 2, icon, icon);
    if (away()) {
        p.setFont(AppTheme::icon(icon));
        p.setPen(GuestColors::gold());
        p.drawText(iconBox, Qt::AlignCenter, QString(QChar(kSeatGlyphPause)));
    } else {
        paintSeatSpinner(p, iconBox.adjusted(2, 2, -2, -2), m_angle, GuestColors::gold(), m_compact ? 1.6 : 2.2);
    }
    const qreal x = iconBox.right() + 8;
    const qreal w = box.right() - pad - x;
    const QFont bold = AppTheme::body(font, QFont::Bold);
    const QFont plain = AppTheme::body(font - 1.5);
    const qreal h1 = QFontMetricsF(bold).height();
    const qreal h2 = m_lines.size() > 1 ? QFontMetricsF(plain).height() + 2 : 0;
    // One or two lines are centred as a block; h2 is 0 for a single line, which then sits level
    // with the icon.
    qreal y = box.center().y() - (h1 + h2) / 2;
    p.setPen(Qt::white);
    p.setFont(bold);
    // value(0) yields an empty string if the notice is painted before set has filled the lines,
    // where plain indexing would be out of range.
    p.drawText(QRectF(x, y, w, h1), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(bold).elidedText(m_lines.value(0), Qt::ElideRight, w));
    if (m_lines.size() > 1) {
        p.setFont(plain);
        p.setPen(QColor(255, 255, 255, 200));
        p.drawText(QRectF(x, y + h1 + 2, w, h2), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(plain).elidedText(m_lines[1], Qt::ElideRight, w));
    }
}

// The timer runs only while the notice is on screen and not "away"; hideEvent stops it in either
// state.
void PresenceNotice::showEvent(QShowEvent *)
{
    if (!away())
        m_spin->start();
}

void PresenceNotice::hideEvent(QHideEvent *) { m_spin->stop(); }

// ---- GuestTile

// The layer over the video and avatar: it draws the tile's front.
class GuestTileFront : public QWidget {
public:
    explicit GuestTileFront(GuestTile *tile) : QWidget(tile), m_tile(tile)
    {
        // Mouse events pass through this layer to the tile, whose mouseReleaseEvent handles the
        // tap.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        m_tile->paintFront(p);
    }

private:
    GuestTile *m_tile;
};

// The tile is the parent of its layers, animation and timer, so they are destroyed with it. The
// notice and badge start hidden, and the avatar and video do not exist until set is called.
GuestTile::GuestTile(QWidget *parent)
    : QWidget(parent), m_front(new GuestTileFront(this)), m_notice(new PresenceNotice(this)),
      m_plus(new GiftPlusBadge(this)), m_glow(new QVariantAnimation(this)), m_spin(new QTimer(this))
{
    setObjectName(QStringLiteral("guestTile"));
    m_notice->setObjectName(QStringLiteral("guestTileNotice"));
    m_notice->hide();
    m_plus->setObjectName(QStringLiteral("guestTilePlus"));
    m_plus->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_plus->hide();
    m_glow->setDuration(200);
    m_glow->setStartValue(0.0);
    m_glow->setEndValue(1.0);
    // The glow belongs to the tile's own paintEvent, so the tile is updated here, while the
    // spinner's timer below updates m_front, where the spinner is drawn.
    connect(m_glow, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_spin->setInterval(kSeatSpinStepMs);
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 12) % 360;
        m_front->update();
    });
}

// Takes 44 percent of the side, rounded down and held between 26 and 96: a side of 155 gives 68,
// 50 gives 26 and 300 gives 96.
int GuestTile::avatarSize(int side) { return std::clamp(int(side * 0.44), 26, 96); }

// A radius given by the seat wins, even 0; otherwise compact seats get 10 and full ones square
// corners.
qreal GuestTile::radius() const { return m_seat.radius.value_or(m_seat.compact ? 10 : 0); }

// While the guest is away the view is kept but hidden, and the avatar takes its place. The view
// can return without being rebuilt.
bool GuestTile::videoShown() const { return m_video && m_seat.status != QLatin1String("away"); }

// Replaces the whole seat, so a field left out of `seat` goes back to its default instead of
// keeping the old value. The order matters: the video is settled before the avatar, because the
// stacking and visibility of the avatar depend on it, and place comes after the visibility changes
// it reads.
void GuestTile::set(const GuestSeat &seat)
{
    // Read before m_seat is overwritten, since the glow below starts only on a change.
    const bool wasSpeaking = m_seat.speaking;
    m_seat = seat;
    // The same source keeps its running view across updates. A view is built again when the source
    // differs, or when there is a source but no view, because the view was destroyed or makeVideo
    // returned null last time.
    if (seat.videoSource != m_videoSource || (seat.videoSource && !m_video)) {
        // m_video is a QPointer, so it reads as null after this delete and stays null when the new
        // seat has no source.
        delete m_video;
        m_videoSource = seat.videoSource;
        if (seat.videoSource && seat.makeVideo) {
            m_video = seat.makeVideo();
            if (m_video) {
                m_video->setParent(this);
                m_video->setAttribute(Qt::WA_TransparentForMouseEvents);
                m_video->stackUnder(m_front);
            }
        }
    }
    // Setting the parent hides a widget in Qt, so a new view needs this call to appear.
    if (m_video)
        m_video->setVisible(videoShown());
    const QString name = m_seat.user.value(QStringLiteral("nickname")).toString();
    const QString picture = m_seat.user.value(QStringLiteral("pictureUrl")).toString();
    const int size = avatarSize(std::min(width(), height()));
    // The null characters keep the parts apart, so that "ab" with "c" and "a" with "bc" give
    // different keys. They also make the key non-empty even for a seat without a user, so the
    // first call builds an avatar and m_avatar can be used below without a check.
    const QString key = name + QChar(0) + picture + QChar(0) + QString::number(size);
    if (key != m_avatarKey) {
        delete m_avatar;
        m_avatarKey = key;
        m_avatar = new Avatar({name, picture, size, 2.5, 2, false}, this);
        m_avatar->setObjectName(QStringLiteral("guestTileAvatar"));
        m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_avatar->stackUnder(m_front);
        // From bottom to top the order becomes avatar, video, front layer.
        if (m_video)
            m_avatar->stackUnder(m_video);
        m_avatar->show();
    }
    m_avatar->setVisible(!videoShown());
    // Changing the direction of a running fade turns it round from its current value, so a quick
    // change of speaker does not jump. A finished fade has to be started again.
    if (seat.speaking != wasSpeaking) {
        m_glow->setDirection(seat.speaking ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
        if (m_glow->state() != QAbstractAnimation::Running)
            m_glow->start();
    }
    const bool notice = !m_seat.status.isEmpty();
    // The tile's size counts as well as the seat's flag: a full seat with a shorter side of 120
    // still gets the one-line notice. No name is passed, as paintFront already draws it in the
    // pill.
    if (notice)
        m_notice->set(m_seat.status, std::nullopt, m_seat.compact || std::min(width(), height()) < 140);
    m_notice->setVisible(notice);
    if (m_seat.plus)
        m_plus->setPlus(*m_seat.plus);
    m_plus->setVisible(m_seat.plus.has_value());
    // A tile that is not yet on screen starts no timer here; showEvent does that later.
    if (spinnerShown() && isVisible())
        m_spin->start();
    else
        m_spin->stop();
    place();
    update();
    m_front->update();
}

// Gives the children their geometry and final stacking. The front is raised first and the notice
// and badge after it, so those two end up above the veil and pills.
void GuestTile::place()
{
    const QRect r = rect();
    m_front->setGeometry(r);
    m_front->raise();
    if (m_video) {
        m_video->setGeometry(r);
        const qreal rad = radius();
        if (rad > 0) {
            // The tile's painter clip has no effect on a child widget, so the video needs a mask
            // of its own to get round corners.
            QPainterPath path;
            path.addRoundedRect(QRectF(r), rad, rad);
            m_video->setMask(QRegion(path.toFillPolygon().toPolygon()));
        } else {
            m_video->clearMask();
        }
    }
    if (m_avatar) {
        const int size = m_avatar->sizeHint().width();
        // QRect::center rounds down for even sizes, and the added 1 makes up for it. In a tile 100
        // wide the centre is 49, so an avatar of 44 starts at 49 - 22 + 1 = 28 and leaves 28 on
        // the right.
        m_avatar->setGeometry(r.center().x() - size / 2 + 1, r.center().y() - size / 2 + 1, size, size);
    }
    // isVisibleTo asks whether the notice would show once the tile does. isVisible would be false
    // for a tile not yet shown and leave the notice without a place.
    if (m_notice->isVisibleTo(this)) {
        // Keeps at least 4 pixels free on either side; a notice cut narrower than its hint elides
        // its text.
        const QSize s = m_notice->sizeHint().boundedTo(QSize(std::max(0, r.width() - 8), r.height()));
        m_notice->setGeometry(QRect(QPoint(0, 0), s).translated(r.center() - QPoint(s.width() / 2, s.height() / 2)));
        m_notice->raise();
    }
    if (m_plus->isVisibleTo(this)) {
        const QSize s = m_plus->sizeHint();
        m_plus->setGeometry(r.center().x() - s.width() / 2, r.center().y() - s.height() / 2, s.width(), s.height());
        m_plus->raise();
    }
}

// Running the whole of set also picks the notice's form again and ends in place. It is given a
// copy because it overwrites m_seat while still reading its argument.
void GuestTile::resizeEvent(QResizeEvent *)
{
    // The avatar's size follows the tile's.
    set(GuestSeat(m_seat));
}

void GuestTile::showEvent(QShowEvent *)
{
    if (spinnerShown())
        m_spin->start();
}

void GuestTile::hideEvent(QHideEvent *) { m_spin->stop(); }

void GuestTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QPainterPath clip;
    clip.addRoundedRect(r, radius(), radius());
    p.setClipPath(clip);
    QLinearGradient bg(r.topLeft(), r.bottomRight());
    bg.setColorAt(0, QColor(0x2A, 0x22, 0x3A));
    bg.setColorAt(1, QColor(0x12, 0x10, 0x1A));
    p.fillRect(r, bg);
    // During a fade the animation gives the strength; otherwise the seat's own state does, so a
    // settled tile does not depend on the animation's last value.
    const qreal glow = m_glow->state() == QAbstractAnimation::Running ? m_glow->currentValue().toReal()
                                                                       : (m_seat.speaking ? 1.0 : 0.0);
    // With the video on screen the glow is left out, and paintFront draws a frame for the speaker
    // instead.
    if (glow > 0 && m_avatar && !videoShown()) {
        const QRectF a = m_avatar->geometry();
        paintSpeakingGlow(p, a.center(), a.width() / 2, 3, 8, 0.22, glow);
    }
}

// Paints from back to front: status veil, spinner, name and coin pills, team strip, and last the
// outline. All but the outline is clipped to the rounded shape.
void GuestTile::paintFront(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QPainterPath clip;
    clip.addRoundedRect(r, radius(), radius());
    p.setClipPath(clip);
    const bool small = m_seat.compact;
    if (!m_seat.status.isEmpty())
        p.fillRect(r, LiveColors::waitVeil);
    if (spinnerShown()) {
        const qreal s = small ? 16 : 22;
        paintSeatSpinner(p, QRectF(r.center().x() - s / 2, r.center().y() - s / 2, s, s), m_angle, Qt::white,
                         small ? 2 : 2.5);
    }
    const qreal inset = small ? 4 : 8;
    const qreal font = small ? 9.5 : 12;
    // An unknown microphone state counts as muted, because an empty optional also differs from
    // true.
    const bool muted = m_seat.mic != true;
    const QString name = m_seat.label.value_or(seatNickname(m_seat.user));
    const qreal pillH = QFontMetricsF(AppTheme::body(font, QFont::DemiBold)).height() + font * 0.5;
    // Placed from the bottom up, and 3 pixels higher if there is a team strip. In a tile 100 high
    // with inset 8 and a pill 24 high, the pill starts at 68, or at 65 above a strip.
    seatPill(p, QPointF(r.left() + inset, r.bottom() - inset - pillH - (m_seat.teamColor ? 3 : 0)), name,
             muted ? kSeatGlyphMicOff : 0, GuestColors::micOff(), Qt::white, font, r.width() - 2 * inset);
    // This tests whether a number was given, not its value, so 0 coins still get a pill.
    if (m_seat.coins)
        seatPill(p, QPointF(r.left() + inset, r.top() + inset), Format::compact(double(*m_seat.coins)), kSeatGlyphCoin,
                 GuestColors::gold(), GuestColors::gold(), font, r.width() - 2 * inset);
    if (m_seat.teamColor)
        p.fillRect(QRectF(r.left(), r.bottom() - 3, r.width(), 3), *m_seat.teamColor);
    // With the clip left on, the soft edge of the outline could be cut at the corners.
    p.setClipping(false);
    p.setBrush(Qt::NoBrush);
    // The speaking frame wins over the plain one, so a framed seat with video changes its outline
    // while the guest talks.
    if (m_seat.speaking && videoShown()) {
        p.setPen(QPen(GuestColors::speaking(), 2));
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), std::max<qreal>(0, radius() - 1), std::max<qreal>(0, radius() - 1));
    } else if (m_seat.framed) {
        p.setPen(QPen(QColor(255, 255, 255, 89), 1.5));
        p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), radius(), radius());
    }
}

// Releasing the button outside the tile cancels the tap. Without a callback the event goes to
// QWidget, which ignores it, so a parent can still react.
void GuestTile::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_seat.onTap) {
        // The owner may rebuild the stage from the tap: call a copy.
        const auto tap = m_seat.onTap;
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// ---- EmptySeat

EmptySeat::EmptySeat(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("emptySeat")); }

void EmptySeat::set(const EmptySeatLook &look)
{
    m_look = look;
    setCursor(look.onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

// Centres the badge, a gap of 6 and the label as one block. A compact seat 80 high with a label 14
// high needs 22 + 6 + 14 = 42, so the badge starts at 19.
void EmptySeat::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal rad = m_look.compact ? 10 : 0;
    p.setPen(QPen(LiveColors::hairline, 1));
    p.setBrush(QColor(255, 255, 255, 14));
    p.drawRoundedRect(r, rad, rad);
    const qreal badge = m_look.compact ? 22 : 30;
    const qreal font = m_look.compact ? 9.5 : 12;
    const QFont f = AppTheme::body(font, QFont::DemiBold);
    const QFontMetricsF fm(f);
    const qreal textW = r.width() - 8;
    const QRectF textBox = fm.boundingRect(QRectF(0, 0, textW, fm.height() * 2 + 2), Qt::AlignHCenter | Qt::TextWordWrap,
                                           m_look.label);
    // Leaves room for two lines at most; the clip rectangle below cuts off what wraps further.
    const qreal textH = std::min(textBox.height(), fm.height() * 2 + 1);
    const qreal total = badge + 6 + textH;
    const qreal top = r.center().y() - total / 2;
    const QRectF b(r.center().x() - badge / 2, top, badge, badge);
    p.setPen(Qt::NoPen);
    p.setBrush(LiveColors::glyphDisc);
    p.drawEllipse(b);
    p.setFont(AppTheme::icon(badge * 0.6));
    p.setPen(Qt::white);
    p.drawText(b, Qt::AlignCenter, QString(QChar(kSeatGlyphPlus)));
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 200));
    p.setClipRect(QRectF(r.left(), b.bottom() + 6, r.width(), textH));
    p.drawText(QRectF(r.left() + 4, b.bottom() + 6, textW, textH), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
               m_look.label);
}

void EmptySeat::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_look.onTap) {
        // The tap may lead the owner to call set or delete this seat, which would destroy the
        // stored callback while it runs. The copy outlives that.
        const auto tap = m_look.onTap;
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// ---- HiddenAudio

HiddenAudio::HiddenAudio(media::VideoRenderer *renderer, QWidget *parent) : QWidget(parent), m_renderer(renderer)
{
    setObjectName(QStringLiteral("hiddenAudio"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(2, 2);
}

media::VideoRenderer *HiddenAudio::renderer() const { return m_renderer; }

// Compares the renderers in order, so a changed order also rebuilds the keepers. One whose
// renderer was destroyed reads as null and no longer matches a live one. `held` stores plain
// pointers that are read on the next call, so an owner must clear the list if the keepers die with
// `parent`.
void HiddenAudio::keep(QList<HiddenAudio *> &held, const QList<media::VideoRenderer *> &renderers, QWidget *parent)
{
    QList<media::VideoRenderer *> now;
    for (HiddenAudio *h : held)
        now << h->renderer();
    if (now == renderers)
        return;
    qDeleteAll(held);
    held.clear();
    for (media::VideoRenderer *r : renderers) {
        auto *h = new HiddenAudio(r, parent);
        h->show();
        held << h;
    }
}

// Reuses tiles by position, not by guest: when the first guest leaves, the first tile is given the
// next guest's seat. New tiles are neither shown nor placed here, which is left to the caller.
QList<QPointer<QWidget>> GuestTile::firstThree(QList<QPointer<GuestTile>> &held, const std::optional<GuestsState> &state,
                                              const std::function<GuestSeat(const GuestInfo &, bool compact)> &seatOf,
                                              QWidget *parent)
{
    const QList<GuestInfo> guests = state ? state->guests.mid(0, 3) : QList<GuestInfo>();
    // Tiles destroyed elsewhere read as null and must go first, or the count and the positions
    // below would be wrong.
    held.removeAll(nullptr);
    while (held.size() > guests.size())
        delete held.takeLast().data();
    QList<QPointer<QWidget>> out;
    for (int i = 0; i < guests.size(); ++i) {
        // Surplus tiles are already gone, so reaching the end of `held` means this guest has no
        // tile yet.
        if (i == held.size()) {
            auto *tile = new GuestTile(parent);
            tile->setObjectName(QStringLiteral("ownGuestTile"));
            held.append(tile);
        }
        // Compact depends on the full guest list and not on the three taken. `state` can be read
        // here because the loop does not run without it.
        held[i]->set(seatOf(guests[i], state->guests.size() > 1));
        out.append(held[i].data());
    }
    return out;
}

// "away" is tested first and hides a connection problem. Without `feeds` only the guest's own
// reconnecting flag counts.
QString guestStatusOf(const GuestInfo &info, const GuestFeeds *feeds)
{
    if (info.away)
        return QStringLiteral("away");
    if (info.reconnecting || (feeds && feeds->troubled(info.id())))
        return QStringLiteral("trouble");
    return {};
}

GuestSeat guestSeatOf(const GuestInfo &info, const GuestFeeds *feeds, const GuestSeatPlace &place)
{
    const QString id = info.id();
    GuestSeat seat{info.user};
    // A guest who shows video but has no renderer yet keeps an empty source, so the tile falls
    // back to the avatar.
    if (feeds && info.showsVideo())
        if (media::VideoRenderer *renderer = feeds->rendererOf(id))
            seat.showReceived(renderer);
    seat.mic = info.mic;
    if (!place.battle)
        seat.coins = info.coins;
    seat.compact = place.compact;
    // Set even when there is a status; GuestTile::spinnerShown leaves the spinner out while the
    // notice is up.
    seat.pending = !info.active();
    seat.status = guestStatusOf(info, feeds);
    if (place.scoring && !place.compact)
        seat.teamColor = place.side;
    if (place.compact) {
        seat.radius = place.battle ? 8 : 12;
        seat.framed = place.battle;
    }
    return seat;
}

// The renderer serves as the source's identity and is captured as a plain pointer, so it must be
// alive whenever makeVideo is called, which can also happen on a resize. The view is made without
// a parent and belongs to whoever calls makeVideo; GuestTile::set adopts it.
void GuestSeat::showReceived(media::VideoRenderer *renderer)
{
    videoSource = renderer;
    makeVideo = [renderer] {
        auto *view = new media::VideoView;
        view->setRenderer(renderer);
        view->setCover(true);
        return view;
    };
}

// ---- SpeakingRing

SpeakingRing::SpeakingRing(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child), m_pulse(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("speakingRing"));
    m_child->setParent(this);
    m_pulse->setDuration(1000);
    // The pulse starts and ends at 0 with its peak halfway, so the endless loop repeats without a
    // jump.
    m_pulse->setKeyValueAt(0, 0.0);
    m_pulse->setKeyValueAt(0.5, 1.0);
    m_pulse->setKeyValueAt(1, 0.0);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

bool SpeakingRing::pulsing() const { return m_pulse->state() == QAbstractAnimation::Running; }

// Repeating the same state does nothing, so frequent updates do not restart the pulse.
void SpeakingRing::setSpeaking(bool speaking)
{
    if (speaking == m_speaking)
        return;
    m_speaking = speaking;
    if (speaking && !pulsing())
        m_pulse->start();
    else if (!speaking && pulsing())
        m_pulse->stop();
    update();
}

// Adds the margin on both sides: a child of 40 asks for 64. resizeEvent takes the same margin off
// again.
QSize SpeakingRing::sizeHint() const { return m_child->sizeHint() + QSize(2 * margin, 2 * margin); }

void SpeakingRing::resizeEvent(QResizeEvent *)
{
    m_child->setGeometry(rect().adjusted(margin, margin, -margin, -margin));
}

void SpeakingRing::paintEvent(QPaintEvent *)
{
    if (!m_speaking)
        return;
    QPainter p(this);
    const qreal v = pulsing() ? m_pulse->currentValue().toReal() : 0;
    const QRectF c = m_child->geometry();
    // As v goes from 0 to 1 the halo widens from 8 to 11 while its alpha falls from 0.2 to 0.1.
    // The peak of 11 has to stay below `margin`, which is 12, or the widget's edge would cut the
    // glow.
    paintSpeakingGlow(p, c.center(), c.width() / 2, 3, 8 + 3 * v, 0.2 - 0.1 * v);
}

} // namespace tamvo::app
