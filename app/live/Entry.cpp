/*
 * Shows entry records one after another. The queue hands a record to its callback, waits for that
 * record's show time and moves on, and passes an empty value once nothing is left. The banner
 * slides the picture of the previous record out while the new one slides in, and runs a looping
 * shine from level 35. Measuring and painting add up the same parts separately, so sizeOf and
 * paintEntry must change together. The pill is kept in a memo that has to be cleared whenever its
 * content changes; the shine is painted over it on each repaint.
 */
#include "live/Entry.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "core/Timers.h"
#include "live/Level.h"
#include "live/LiveChat.h"
#include "live/LiveIcons.h"
#include "live/Member.h"
#include "ui/Relabel.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>
#include <cmath>

namespace tamvo::app {

namespace {

constexpr qreal kEntryHeight = 30;
constexpr qreal kEntryNameMax = 170;

QJsonObject entryUser(const QJsonObject &record) { return record.value(QStringLiteral("user")).toObject(); }

int entryMemberLevel(const QJsonObject &member)
{
    return Json::wholeInt(member.value(QStringLiteral("level")), 1);
}

// Elides the nickname to 170 pixels and reports the width of the elided text, not of the full one.
// Both sizeOf and paintEntry ask here, so the name gets exactly the room measured for it.
QString entryName(const QJsonObject &record, qreal *width)
{
    const QFontMetricsF fm(AppTheme::body(13, QFont::ExtraBold));
    const QString name =
        fm.elidedText(Format::safeText(entryUser(record).value(QStringLiteral("nickname"))), Qt::ElideRight, kEntryNameMax);
    if (width)
        *width = fm.horizontalAdvance(name);
    return name;
}

} // namespace

EntryQueue::EntryQueue(std::function<void(const std::optional<QJsonObject> &)> onShow, QObject *parent)
    : QObject(parent), m_onShow(std::move(onShow))
{
}

int EntryQueue::showTimeOf(const QJsonObject &record)
{
    return Level::levelOf(entryUser(record)) < 35 ? 2800 : 3600;
}

void EntryQueue::add(const QJsonObject &record)
{
    m_pending.append(record);
    // The oldest waiting record gives way: with four waiting, a fifth pushes out the first. The
    // record on show has already left the list and is not affected.
    while (m_pending.size() > maxPending)
        m_pending.removeFirst();
    if (!m_busy)
        next();
}

void EntryQueue::next()
{
    // This may run from the timer's own callback, so the timer is released later rather than
    // deleted on the spot.
    if (m_timer) {
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    if (m_pending.isEmpty()) {
        // Idle before the callback, so a record added from inside it is shown at once.
        m_busy = false;
        if (m_onShow)
            m_onShow(std::nullopt);
        return;
    }
    // Busy before the callback, so a record added from inside it only waits and does not start a
    // second round.
    m_busy = true;
    const QJsonObject record = m_pending.takeFirst();
    if (m_onShow)
        m_onShow(record);
    m_timer = Timers::singleShot(this, std::chrono::milliseconds(showTimeOf(record)), [this] { next(); });
}

void EntryQueue::clear()
{
    m_pending.clear();
    dispose();
    // With the timer gone nothing else would reset this, and later records would wait forever. The
    // callback is not called: what is on show stays until the holder changes it.
    m_busy = false;
}

void EntryQueue::dispose()
{
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
}

EntryBanner::EntryBanner(QWidget *parent)
    : QWidget(parent), m_swap(new QVariantAnimation(this)), m_shine(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("entryBanner"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_swap->setDuration(swapMs);
    m_swap->setStartValue(0.0);
    m_swap->setEndValue(1.0);
    m_shine->setDuration(shineMs);
    m_shine->setStartValue(0.0);
    m_shine->setEndValue(1.0);
    m_shine->setLoopCount(-1);
    // The kept drawing holds the texts, the club's name and the theme's
    // colours: a change of any of them draws it anew.
    const auto redraw = [this] {
        m_memo.clear();
        m_entrySize = m_record ? sizeOf(*m_record) : QSizeF();
        updateGeometry();
        update();
    };
    Relabel::onChange(this, redraw);
    connect(LiveClub::instance(), &LiveClub::changed, this, redraw);
    for (QVariantAnimation *a : {m_swap, m_shine})
        connect(a, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

std::pair<QColor, QColor> EntryBanner::colorsOf(const QJsonObject &record)
{
    const QJsonObject user = entryUser(record);
    const int level = Level::levelOf(user);
    const auto member = Member::memberOf(user);
    if (!member || level >= 25)
        return GifterLevel::colorsOf(level);
    return MemberLevel::colorsOf(entryMemberLevel(*member));
}

// Adds each part with the gap after it, in painting order. At level 0 without membership, a name
// 60 wide and a word 40 wide give 12 + 60 + 4 + 40 + 14 = 130.
QSizeF EntryBanner::sizeOf(const QJsonObject &record)
{
    const QJsonObject user = entryUser(record);
    const int level = Level::levelOf(user);
    qreal w = 12;
    if (level >= 50)
        w += 18 + 4;
    if (level > 0)
        w += LevelBadge::widthOf(level, 18) + 6;
    if (const auto member = Member::memberOf(user))
        w += MemberBadge::widthOf(MemberBadge::lookOf(*member, {std::nullopt, false, true}), 18) + 6;
    qreal nameWidth = 0;
    entryName(record, &nameWidth);
    w += nameWidth + 4 + QFontMetricsF(AppTheme::body(13)).horizontalAdvance(t(QStringLiteral("entrou"))) + 14;
    return {w, kEntryHeight};
}

void EntryBanner::paintEntry(QPainter &p, const QWidget *place, const QJsonObject &record, qreal shine)
{
    const QJsonObject user = entryUser(record);
    const int level = Level::levelOf(user);
    const auto member = Member::memberOf(user);
    const auto [first, second] = colorsOf(record);
    const QRectF box(QPointF(0, 0), sizeOf(record));
    QPainterPath pill;
    pill.addRoundedRect(box.adjusted(1, 1, -1, -1), box.height() / 2, box.height() / 2);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (level >= 35) {
        QColor glow = second;
        glow.setAlphaF(0.5);
        // The widest ring comes first and is the faintest: 7.5 wide at alpha 0.125, then 5 at
        // about 0.17, then 2.5 at 0.25. Overlapping, they brighten towards the pill's edge.
        for (int i = 3; i >= 1; --i) {
            QColor ring = glow;
            ring.setAlphaF(0.5 / (i + 1));
            p.setPen(QPen(ring, i * 2.5));
            p.setBrush(Qt::NoBrush);
            p.drawPath(pill);
        }
    }
    QLinearGradient bg(box.topLeft(), box.topRight());
    QColor a = second;
    a.setAlphaF(0.85);
    QColor b = first;
    b.setAlphaF(0.35);
    bg.setColorAt(0, a);
    bg.setColorAt(1, b);
    p.setPen(level >= 50 ? QPen(TamvoPalette::of(place).yellow, 1.2) : Qt::NoPen);
    p.setBrush(bg);
    p.drawPath(pill);
    qreal x = 12;
    const qreal mid = box.height() / 2;
    if (level >= 50) {
        BadgePaint::icon(p, QRectF(x, mid - 9, 18, 18), LiveIcons::premium, TamvoPalette::of(place).yellow);
        x += 18 + 4;
    }
    if (level > 0) {
        LevelBadge::paint(p, QPointF(x, mid - 9), level, 18);
        x += LevelBadge::widthOf(level, 18) + 6;
    }
    if (member) {
        const MemberBadge::Look look = MemberBadge::lookOf(*member, {std::nullopt, false, true});
        MemberBadge::paint(p, QPointF(x, mid - 9), look, 18);
        x += MemberBadge::widthOf(look, 18) + 6;
    }
    qreal nameWidth = 0;
    const QString name = entryName(record, &nameWidth);
    const QFont nameFont = AppTheme::body(13, QFont::ExtraBold);
    // Centres the capital letters on the middle line: a cap height of 10 puts the baseline at 15 +
    // 5 = 20.
    const qreal baseline = mid + QFontMetricsF(nameFont).capHeight() / 2;
    // The banner's lighter end lies over the video: the chat's shadow keeps
    // the white readable on a bright picture.
    BadgePaint::shadowedText(p, QPointF(x, baseline), name, nameFont, Qt::white, ChatColors::shadowAlpha,
                             ChatColors::shadowBlur, ChatColors::contourAlpha);
    x += nameWidth + 4;
    BadgePaint::shadowedText(p, QPointF(x, baseline), t(QStringLiteral("entrou")), AppTheme::body(13), Qt::white,
                             ChatColors::shadowAlpha, ChatColors::shadowBlur, ChatColors::contourAlpha);
    p.restore();
    if (level >= 35 && shine >= 0)
        paintShine(p, box.size(), shine);
}

// At shine 0.5 the centre is 0 and the band covers 30% to 70% of the width. At 0 it ends at -5%
// and at 1 it starts at 105%, both outside the banner, so the loop restarts without a visible
// jump.
void EntryBanner::paintShine(QPainter &p, const QSizeF &size, qreal shine)
{
    const QRectF box(QPointF(0, 0), size);
    // The band's centre runs from -1.5 to 1.5 across the banner (-1..1).
    const qreal centre = 3 * shine - 1.5;
    const auto toX = [&](qreal u) { return box.left() + (u + 1) / 2 * box.width(); };
    QLinearGradient band(QPointF(toX(centre - 0.4), 0), QPointF(toX(centre + 0.4), 0));
    band.setColorAt(0, QColor(255, 255, 255, 0));
    band.setColorAt(0.5, QColor(255, 255, 255, 115));
    band.setColorAt(1, QColor(255, 255, 255, 0));
    // Clear beyond the band: only the band's stretch of the pill is filled.
    const QRectF lit = QRectF(QPointF(std::floor(toX(centre - 0.4)), box.top()),
                              QPointF(std::ceil(toX(centre + 0.4)), box.bottom())) & box;
    if (lit.isEmpty())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(lit, Qt::IntersectClip);
    p.setPen(Qt::NoPen);
    p.setBrush(band);
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), box.height() / 2, box.height() / 2);
    p.restore();
}

bool EntryBanner::shining() const { return m_shine->state() == QAbstractAnimation::Running; }

QSize EntryBanner::sizeHint() const
{
    if (!m_record)
        return {0, int(kEntryHeight)};
    // The size is rounded to whole pixels, so the two extra leave room for a lost fraction of the
    // width.
    return sizeOf(*m_record).toSize() + QSize(2, 0);
}

void EntryBanner::setRecord(const std::optional<QJsonObject> &record)
{
    const auto idOf = [](const std::optional<QJsonObject> &r) {
        return r ? Format::plain(r->value(QStringLiteral("id"))) : QStringLiteral("none");
    };
    // Presence is compared as well as the id, so a record whose id is literally "none" still
    // differs from no record.
    const bool sameIdentity = idOf(record) == idOf(m_record) && record.has_value() == m_record.has_value();
    if (!sameIdentity && isVisible() && width() > 0) {
        // Must happen before m_record changes, because the grab paints the widget as it stands.
        // The same id with other fields skips this and is redrawn in place.
        m_outgoing = grab();
        m_swap->stop();
        m_swap->start();
    }
    if (record != m_record) {
        m_memo.clear();
        m_entrySize = record ? sizeOf(*record) : QSizeF();
    }
    m_record = record;
    // Between two records of level 35 or above the shine runs on instead of starting over.
    const bool shine = record && Level::levelOf(entryUser(*record)) >= 35;
    if (shine && m_shine->state() != QAbstractAnimation::Running)
        m_shine->start();
    else if (!shine)
        m_shine->stop();
    updateGeometry();
    update();
}

void EntryBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool swapping = m_swap->state() == QAbstractAnimation::Running;
    // Outside a swap this is 1: full opacity and no offset. At 0.5 the old picture has moved left
    // by 0.6 of its width at half opacity, and the new one is still 0.6 of its own width left of
    // its place.
    const qreal v = swapping ? QEasingCurve(QEasingCurve::OutCubic).valueForProgress(m_swap->currentValue().toReal()) : 1;
    if (swapping && !m_outgoing.isNull()) {
        p.save();
        p.setOpacity(1 - v);
        p.drawPixmap(QPointF(-1.2 * m_outgoing.deviceIndependentSize().width() * v, 0), m_outgoing);
        p.restore();
    }
    // The old picture is already drawn by now, so the last banner still slides out when no record
    // follows.
    if (!m_record)
        return;
    p.setOpacity(v);
    p.translate(-1.2 * m_entrySize.width() * (1 - v), 0);
    // Over video this repaints with every frame: the banner is drawn once,
    // its shine over it.
    m_memo.paint(p, size(), devicePixelRatioF(), [this](QPainter &on) {
        on.translate(0, (height() - kEntryHeight) / 2);
        paintEntry(on, this, *m_record, -1);
    });
    if (shining()) {
        // The same vertical offset as inside the memo, or the shine would not lie on the pill when
        // the widget is taller than 30.
        p.translate(0, (height() - kEntryHeight) / 2);
        paintShine(p, m_entrySize, m_shine->currentValue().toReal());
    }
}

} // namespace tamvo::app
