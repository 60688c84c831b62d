/*
 * Paints a battle on screen: the top gifters, the two score bars and the seat that frames one
 * broadcast's video. Each widget is fed whole through its set(), which stores the new values,
 * starts an animation when something it moves has changed, and asks for a repaint; the paint code
 * then reads the stored values alone. The seat stacks the video, a transparent layer of marks, the
 * gifters, a notice and the MVP's avatar, and place() restores that order after each change. A
 * result takes over the seat: it hides gifters and notice and springs its text into view. Taps
 * travel back through the callback given to set().
 */
#include "guests/BattleSeat.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "guests/Battle.h"
#include "guests/GuestTile.h"
#include "live/Level.h"
#include "ui/Theme.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tamvo::app {

namespace {
constexpr int kBattleBarHeight = 26;
const QColor kBattleRankText = QColor::fromRgba(0xFF1C0A04);
const QColor kBattleEmptyBadge = QColor::fromRgba(0xFF3A3A48);

QString battleNick(const QJsonObject &user) { return Format::safeText(user.value(QStringLiteral("nickname"))); }
QString battlePicture(const QJsonObject &user)
{
    const QJsonValue v = user.value(QStringLiteral("pictureUrl"));
    return v.isString() ? v.toString() : QString();
}

// A dark pill holding one line of text, cut to `maxWidth`; its width.
qreal battlePill(QPainter &p, const QPointF &at, const QString &text, const QFont &font, const QColor &color,
                 qreal maxWidth, std::optional<QColor> dot = std::nullopt)
{
    const QFontMetricsF fm(font);
    const qreal pad = 7;
    const qreal dotW = dot ? 10 : 0;
    // The padding and the dot come off the width before the text is cut. With a `maxWidth` of 88
    // and a dot, 88 - 14 - 10 leaves 64 for the text; the floor of 10 keeps the width positive on
    // a very narrow seat.
    const QString shown = fm.elidedText(text, Qt::ElideRight, std::max<qreal>(10, maxWidth - 2 * pad - dotW));
    const QRectF box(at, QSizeF(fm.horizontalAdvance(shown) + 2 * pad + dotW, fm.height() + 4));
    p.setPen(Qt::NoPen);
    p.setBrush(LiveColors::panel);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    if (dot) {
        p.setBrush(*dot);
        p.drawEllipse(QPointF(box.left() + pad + 3, box.center().y()), 3, 3);
    }
    p.setFont(font);
    p.setPen(color);
    p.drawText(box.adjusted(pad + dotW, 0, -pad, 0), Qt::AlignVCenter | Qt::AlignLeft, shown);
    // The value handed back is the pill's height, which the seat's marks use to place the score
    // pill under the name.
    return box.height();
}

QLinearGradient battleResultFill(const QString &outcome, const QRectF &r)
{
    // An outcome other than "win" or "tie" gets the grey fill, "lose" included.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    if (outcome == QLatin1String("win")) {
        g.setColorAt(0, BattleColors::gold);
        g.setColorAt(1, TamvoPalette::brandOrange());
    } else if (outcome == QLatin1String("tie")) {
        g.setColorAt(0, Qt::white);
        g.setColorAt(1, LiveColors::silver);
    } else {
        g.setColorAt(0, QColor::fromRgba(0xFF9AA3B5));
        g.setColorAt(1, QColor::fromRgba(0xFF5E6778));
    }
    return g;
}

void battleScoreText(QPainter &p, const QRectF &r, const QString &text, Qt::Alignment align)
{
    p.setFont(AppTheme::body(12, QFont::Bold));
    p.setPen(Qt::white);
    p.drawText(r.adjusted(8, 0, -8, 0), align | Qt::AlignVCenter, text);
}
} // namespace

QColor BattleColors::palette(int index)
{
    static const QColor colors[] = {red, blue, green, purple};
    // The double remainder keeps negative indexes in range: 5 gives 1, blue, and -1 gives 3,
    // purple.
    return colors[((index % 4) + 4) % 4];
}

// ---- gifters ----------------------------------------------------------------

BattleMvps::BattleMvps(int size, bool withCoins, QWidget *parent) : QWidget(parent), m_size(size), m_withCoins(withCoins)
{
    setObjectName(QStringLiteral("battleMvps"));
    setAttribute(Qt::WA_TranslucentBackground);
    // sizeHint() reads both members set in the initializer list, so the widget has its final size
    // from the start, even outside a layout.
    resize(sizeHint());
}

QSize BattleMvps::sizeHint() const
{
    // With coins a cell is at least 40 wide to leave room for the number. Size 20 gives 72 x 20
    // without coins and 120 x 36 with them. slotRect() repeats this cell width, and the two must
    // stay equal or the last disc leaves the widget.
    const int cell = m_withCoins ? std::max(40, m_size) : m_size + 4;
    return {cell * 3, m_size + (m_withCoins ? 16 : 0)};
}

void BattleMvps::set(const QList<QJsonObject> &entries, const QColor &color, BattleTap onTap)
{
    m_entries = entries.mid(0, 3);
    m_color = color;
    m_onTap = std::move(onTap);
    update();
}

QRectF BattleMvps::slotRect(int i) const
{
    const qreal cell = m_withCoins ? std::max(40, m_size) : m_size + 4;
    return {i * cell + (cell - m_size) / 2, 0, qreal(m_size), qreal(m_size)};
}

void BattleMvps::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    static const QColor ranks[] = {BattleColors::gold, BattleColors::silver, BattleColors::bronze};
    // Three places are drawn whatever the number of entries; those without a gifter get a faint
    // disc and a grey rank badge.
    for (int i = 0; i < 3; ++i) {
        const QRectF r = slotRect(i);
        const bool filled = i < m_entries.size();
        p.setPen(QPen(filled ? m_color : QColor(255, 255, 255, 60), 1));
        p.setBrush(QColor(0, 0, 0, 110));
        p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
        if (filled) {
            const QJsonObject user = battleMap(m_entries[i].value(QStringLiteral("user")));
            BadgePaint::avatar(p, this, r.adjusted(2, 2, -2, -2), battleNick(user), battlePicture(user), 0, 0);
        } else {
            BadgePaint::icon(p, r.adjusted(r.width() / 4, r.height() / 4, -r.width() / 4, -r.height() / 4), 0xe7fd,
                             QColor(255, 255, 255, 70));
        }
        const qreal b = 0.46 * m_size;
        const QRectF badge(r.right() - b * 0.7, r.top() - b * 0.2, b, b);
        p.setPen(Qt::NoPen);
        p.setBrush(filled ? ranks[i] : kBattleEmptyBadge);
        p.drawEllipse(badge);
        QFont f = AppTheme::body(b * 0.7, QFont::Black);
        p.setFont(f);
        p.setPen(filled ? kBattleRankText : QColor(255, 255, 255, 90));
        p.drawText(badge, Qt::AlignCenter, QString::number(i + 1));
        if (m_withCoins && filled) {
            const qreal cell = std::max(40, m_size);
            const QRectF line(i * cell, m_size + 1, cell, 14);
            QFont cf = AppTheme::body(10, QFont::Bold);
            const QString coins = Format::compact(m_entries[i].value(QStringLiteral("coins")));
            const qreal w = QFontMetricsF(cf).horizontalAdvance(coins);
            if (w > cell)
                cf.setPixelSize(std::max(6, int(10 * cell / w)));
            p.setFont(cf);
            p.setPen(BattleColors::gold);
            p.drawText(line, Qt::AlignCenter, coins);
        }
    }
}

void BattleMvps::mouseReleaseEvent(QMouseEvent *event)
{
    // Empty places do not react. A tap that hits no gifter, or comes while no callback is set,
    // goes on to the base class. The hit area is the square around the disc, the same slotRect()
    // that painting uses.
    for (int i = 0; i < m_entries.size(); ++i)
        if (slotRect(i).contains(event->position()) && m_onTap) {
            m_onTap(battleMap(m_entries[i].value(QStringLiteral("user"))));
            return;
        }
    QWidget::mouseReleaseEvent(event);
}

// ---- bars -------------------------------------------------------------------

void battleClockPill(QPainter &p, const QRectF &bar, const QString &clock, bool gold, bool ended)
{
    const QFont f = TamvoTheme::display(11);
    const QFontMetricsF fm(f);
    // The pill grows with its text but is never narrower than 44, so short clock texts share one
    // width.
    const qreal w = std::max<qreal>(44, fm.horizontalAdvance(clock) + 18);
    const QRectF pill(bar.center().x() - w / 2, bar.top() + 3, w, bar.height() - 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 153));
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    p.setFont(f);
    p.setPen(gold || ended ? BattleColors::gold : Qt::white);
    p.drawText(pill, Qt::AlignCenter, clock);
}

BattleScoreBar::BattleScoreBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("battleScoreBar"));
    setFixedHeight(kBattleBarHeight);
    m_anim.setDuration(450);
    m_anim.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_share = v.toDouble();
        update();
    });
}

void BattleScoreBar::set(qint64 mine, qint64 theirs, const BattleClock &clock)
{
    m_mine = mine;
    m_theirs = theirs;
    m_clock = clock;
    const double target = battleRedShare(mine, theirs);
    // The comparison is with the last target, not with the share on screen, so calls that change
    // just the clock leave a running move alone. A new target starts from the share shown at that
    // moment, which avoids a jump.
    if (!qFuzzyCompare(target, m_target)) {
        m_target = target;
        m_anim.stop();
        m_anim.setStartValue(m_share);
        m_anim.setEndValue(target);
        m_anim.start();
    }
    update();
}

void BattleScoreBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QLinearGradient blue(r.topLeft(), r.topRight());
    blue.setColorAt(0, BattleColors::blue);
    blue.setColorAt(1, QColor::fromRgba(0xFF1550C8));
    // Blue covers the whole bar and red is laid over its left part, so no gap can open between
    // them. At a width of 200 and a share of 0.6 the border lies at 120, where the glow is
    // centred.
    p.fillRect(r, blue);
    const qreal x = r.width() * m_share;
    QLinearGradient red(r.topLeft(), QPointF(x, 0));
    red.setColorAt(0, QColor::fromRgba(0xFFB90F35));
    red.setColorAt(1, BattleColors::red);
    p.fillRect(QRectF(0, 0, x, r.height()), red);
    QRadialGradient glow(QPointF(x, r.height() / 2), 10);
    glow.setColorAt(0, QColor(255, 255, 255, 230));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(x - 5, 0, 10, r.height()), glow);
    // The numbers show the real scores at once; only the border between the colours is animated.
    battleScoreText(p, r, Format::compact(double(m_mine)), Qt::AlignLeft);
    battleScoreText(p, r, Format::compact(double(m_theirs)), Qt::AlignRight);
    battleClockPill(p, r, m_clock.text, m_clock.gold, m_clock.ended);
}

BattleMultiScoreBar::BattleMultiScoreBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("battleMultiScoreBar"));
    setFixedHeight(kBattleBarHeight);
    m_anim.setDuration(450);
    m_anim.setEasingCurve(QEasingCurve::OutCubic);
    // The animation runs a plain fraction from 0 to 1, which the handler applies to each segment:
    // from 0.25 to 0.75, a fraction of 0.5 shows 0.5. A segment without a starting share stays at
    // its target.
    m_anim.setStartValue(0.0);
    m_anim.setEndValue(1.0);
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const double t = v.toDouble();
        for (qsizetype i = 0; i < m_shown.size(); ++i)
            m_shown[i] = m_from.value(i, m_to[i]) + (m_to[i] - m_from.value(i, m_to[i])) * t;
        update();
    });
}

void BattleMultiScoreBar::set(const QList<qint64> &scores, const QList<QColor> &colors, const BattleClock &clock)
{
    m_scores = scores;
    m_colors = colors;
    m_clock = clock;
    const QList<double> to = battleShares(scores);
    if (to != m_to) {
        // When the number of segments changes, old and new shares no longer pair up, so the bar
        // jumps to the new ones. In both cases `m_shown` ends up as long as `m_to`, which the
        // animation handler relies on when indexing.
        m_from = m_shown.size() == to.size() ? m_shown : to;
        m_to = to;
        m_shown = m_from;
        // start() does nothing on a running animation, so it is stopped first to begin again at 0.
        m_anim.stop();
        m_anim.start();
    }
    update();
}

void BattleMultiScoreBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF r = rect();
    qreal x = 0;
    for (qsizetype i = 0; i < m_shown.size(); ++i) {
        // The last segment takes what is left of the width, so rounding in the shares leaves no
        // strip unpainted.
        const qreal w = i + 1 == m_shown.size() ? r.width() - x : r.width() * m_shown[i];
        const QRectF seg(x, 0, w, r.height());
        const QColor c = m_colors.value(i, BattleColors::gold);
        QLinearGradient g(seg.topLeft(), seg.topRight());
        g.setColorAt(0, c.darker(133));
        g.setColorAt(1, c);
        p.fillRect(seg, g);
        battleScoreText(p, seg, Format::compact(double(m_scores.value(i))),
                        i + 1 == m_shown.size() ? Qt::AlignRight : Qt::AlignLeft);
        x += w;
    }
    // Smoothing is switched on for the pill alone; the segments are filled without it, which keeps
    // their shared edges from blending.
    p.setRenderHint(QPainter::Antialiasing);
    battleClockPill(p, r, m_clock.text, m_clock.gold, m_clock.ended);
}

// ---- the seat -----------------------------------------------------------------

// The marks over the video, above it in stacking order.
class BattleSeat::Marks : public QWidget {
public:
    explicit Marks(BattleSeat *seat) : QWidget(seat), m_seat(seat)
    {
        setObjectName(QStringLiteral("battleSeatMarks"));
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override
    {
        // While a result is shown, a tap on the marks does nothing; the MVP's avatar has its own
        // path through eventFilter().
        if (m_seat->m_onTap && m_seat->m_look.outcome.isEmpty())
            m_seat->m_onTap(m_seat->m_look.streamer);
    }

private:
    BattleSeat *m_seat;
};

void BattleSeat::Marks::paintEvent(QPaintEvent *)
{
    const Look &l = m_seat->m_look;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    if (l.color)
        p.fillRect(QRectF(0, r.height() - 3, r.width(), 3), *l.color);
    if (!l.status.isEmpty() && l.outcome.isEmpty()) {
        p.fillRect(r, QColor(0, 0, 0, 89)); // the notice itself is a child of the seat
    }
    const QFont nameFont = AppTheme::body(l.nameSize, QFont::DemiBold);
    const qreal h = battlePill(p, QPointF(6, 6), battleNick(l.streamer), nameFont, Qt::white, r.width() - 12);
    if (l.score) {
        const QFont sf = AppTheme::body(11, QFont::Bold);
        battlePill(p, QPointF(6, 6 + h + 3), Format::compact(double(*l.score)), sf, BattleColors::gold, r.width() - 12,
                   l.color.value_or(BattleColors::gold));
    }
    if (l.outcome.isEmpty())
        return;
    p.fillRect(r, QColor(0, 0, 0, 89));
    const QString text = m_seat->resultText();
    QFont f = TamvoTheme::display(22);
    const qreal tw = QFontMetricsF(f).horizontalAdvance(text);
    const qreal fit = std::min<qreal>(1.0, (r.width() - 16) / std::max<qreal>(1, tw));
    // The MVP block reserves an 8 gap, the 36 avatar that set() creates and 14 for its tag, 58 in
    // all.
    const qreal mvpH = l.mvp ? 8 + 36 + 14 : 0;
    const qreal blockH = QFontMetricsF(f).height() + mvpH;
    // Text and block shrink to fit but do not grow: a width of 136 and a text of 240 give (136 -
    // 16) / 240 = 0.5. The spring's `m_scale` multiplies that, and the max() calls rule out a
    // division by zero.
    const qreal scale = m_seat->m_scale * std::min<qreal>(fit, (r.height() - 8) / std::max<qreal>(1, blockH));
    p.save();
    // The origin moves to the top centre of the block, so the text can start at -tw / 2 and scale
    // around its middle. It is drawn as a path so that the gradient can fill the letters.
    p.translate(r.center().x(), r.center().y() - blockH * scale / 2);
    p.scale(scale, scale);
    QPainterPath path;
    path.addText(-tw / 2, QFontMetricsF(f).ascent(), f, text);
    p.fillPath(path, battleResultFill(l.outcome, path.boundingRect()));
    p.restore();
    if (m_seat->m_mvpAvatar) {
        // The avatar is a sibling of this layer, but its geometry can be used as it stands, since
        // place() gives the layer the seat's full rectangle.
        const QRect a = m_seat->m_mvpAvatar->geometry();
        const QRectF tag(a.center().x() - 16, a.bottom() - 4, 32, 13);
        QLinearGradient g(tag.topLeft(), tag.topRight());
        g.setColorAt(0, BattleColors::gold);
        g.setColorAt(1, TamvoPalette::brandOrange());
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(tag, 6, 6);
        p.setFont(AppTheme::body(9, QFont::Black));
        p.setPen(Qt::black);
        p.drawText(tag, Qt::AlignCenter, QStringLiteral("MVP"));
    }
}

BattleSeat::BattleSeat(QWidget *parent)
    : QWidget(parent), m_marks(new Marks(this)), m_mvps(new BattleMvps(20, false, this)), m_notice(new PresenceNotice(this))
{
    m_notice->setObjectName(QStringLiteral("battleSeatNotice"));
    m_notice->hide();
    setObjectName(QStringLiteral("battleSeat"));
    // A plain QWidget subclass paints a style sheet background only with this attribute. The
    // selector names the seat, so its children do not inherit the colour.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#battleSeat{background:%1}").arg(TamvoTheme::css(BattleColors::dark)));
    m_mvps->hide();
    m_spring.setDuration(700);
    m_spring.setEasingCurve(QEasingCurve::OutElastic);
    m_spring.setStartValue(0.3);
    m_spring.setEndValue(1.0);
    connect(&m_spring, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_scale = v.toDouble();
        m_marks->update();
    });
}

// A handed-in video must leave before the seat goes, or Qt would delete it along with the other
// children.
BattleSeat::~BattleSeat() { giveBack(); }

// A video the seat made for itself dies with it; one handed in goes back to
// where it came from.
void BattleSeat::giveBack()
{
    // A video that has since been given another parent is no longer the seat's to hide, move or
    // delete.
    if (!m_video || m_video->parent() != this)
        return;
    if (m_video->property("battleSeatOwned").toBool()) {
        m_video->deleteLater();
    } else {
        m_video->hide();
        m_video->setParent(m_videoHome);
    }
}

void BattleSeat::setVideo(QWidget *video)
{
    // Setting the same video again must stop here: giveBack() would hand it away, or schedule it
    // for deletion if the seat owns it.
    if (m_video == video)
        return;
    // Runs before `m_video` and `m_videoHome` are overwritten, as it needs both to return the old
    // video.
    giveBack();
    m_video = video;
    if (video) {
        // The home is read before setParent() changes it. show() comes after, because setParent()
        // hides a widget.
        m_videoHome = video->parentWidget() == this ? nullptr : video->parentWidget();
        video->setParent(this);
        video->show();
        video->lower();
    }
    place();
}

QString BattleSeat::resultText() const { return battleResultText(m_look.outcome, m_look.place); }

void BattleSeat::set(const Look &look, BattleTap onTapAvatar)
{
    // Compared with the old look, so it must come before the assignment below. Repeating the same
    // outcome does not replay the spring.
    const bool newResult = !look.outcome.isEmpty() && look.outcome != m_look.outcome;
    m_look = look;
    m_onTap = std::move(onTapAvatar);
    if (newResult) {
        m_spring.stop();
        // Set by hand so that a repaint before the first animation step does not show the text at
        // its old scale.
        m_scale = 0.3;
        m_spring.start();
    }
    const bool gifters = look.mvps.has_value() && look.outcome.isEmpty();
    m_mvps->setVisible(gifters);
    if (gifters)
        m_mvps->set(*look.mvps, look.color.value_or(BattleColors::gold), m_onTap);
    const QJsonObject mvpUser = look.mvp && !look.outcome.isEmpty() ? battleMap(look.mvp->value(QStringLiteral("user"))) : QJsonObject();
    // The avatar is rebuilt only when the person's id or picture changes, so ordinary updates keep
    // the widget. Once the result is cleared the key is empty and the avatar is removed.
    const QString key = mvpUser.isEmpty() ? QString() : battleIdText(mvpUser.value(QStringLiteral("id"))) + battlePicture(mvpUser);
    if (key != m_mvpKey) {
        delete m_mvpAvatar;
        m_mvpAvatar = nullptr;
        m_mvpKey = key;
        if (!mvpUser.isEmpty()) {
            m_mvpAvatar = new LevelAvatar(mvpUser, 36, this);
            m_mvpAvatar->setObjectName(QStringLiteral("battleSeatMvp"));
            m_mvpAvatar->setCursor(Qt::PointingHandCursor);
            m_mvpAvatar->installEventFilter(this);
            m_mvpAvatar->show();
        }
    }
    const bool notice = !look.status.isEmpty() && look.outcome.isEmpty();
    if (notice)
        m_notice->set(look.status, std::nullopt, true);
    m_notice->setVisible(notice);
    // Comes after the avatar and the notice text are set, since it measures both.
    place();
    m_marks->update();
}

void BattleSeat::resizeEvent(QResizeEvent *) { place(); }

bool BattleSeat::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_mvpAvatar && event->type() == QEvent::MouseButtonRelease && m_onTap && m_look.mvp)
        m_onTap(battleMap(m_look.mvp->value(QStringLiteral("user"))));
    return QWidget::eventFilter(watched, event);
}

void BattleSeat::place()
{
    if (m_video)
        m_video->setGeometry(rect());
    m_marks->setGeometry(rect());
    // Each raise() puts a widget on top, so the order of these calls is the stacking order. The
    // marks cover the whole seat and would take the taps of gifters and avatar if raised after
    // them.
    m_marks->raise();
    m_mvps->move(6, height() - m_mvps->height() - 8);
    m_mvps->raise();
    const QSize n = m_notice->sizeHint().boundedTo(QSize(width() - 8, height()));
    m_notice->setGeometry(QRect(QPoint((width() - n.width()) / 2, (height() - n.height()) / 2), n));
    m_notice->raise();
    if (m_mvpAvatar) {
        const QSize s = m_mvpAvatar->sizeHint();
        m_mvpAvatar->setGeometry(QRect(QPoint((width() - s.width()) / 2, height() / 2 + 12), s));
        m_mvpAvatar->raise();
    }
}

} // namespace tamvo::app
