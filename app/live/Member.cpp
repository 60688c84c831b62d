/*
 * Draws a viewer's fan-club membership as a badge, a button and a chat line, and holds the club's
 * current name. A JSON record and its options pass through MemberBadge::lookOf, which settles
 * level, name, heart and lit state; widthOf and paint then work from that look alone. The button
 * and the chat line reuse those same static steps, so membership looks alike in all three.
 * LiveClub is the shared state: setting a different name signals the widgets that show it.
 */
#include "live/Member.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "live/GiftImage.h"
#include "live/Level.h"
#include "live/LiveFlow.h"
#include "live/LiveIcons.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace tamvo::app {

namespace {

// Both fonts scale with the badge's height: at size 18 the name is set at 10.44 and the number at
// 11.88.
QFont memberNameFont(qreal size)
{
    QFont f = AppTheme::body(0.58 * size, QFont::ExtraBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
    return f;
}

QFont memberNumberFont(qreal size) { return AppTheme::body(0.66 * size, QFont::Black); }

int memberLevelOf(const QJsonObject &record) { return Level::levelIn(record.value(QStringLiteral("level")), 1); }

const QColor kMemberLineText = QColor::fromRgba(0xFFFF8FC8);
const QColor kMemberHeart = QColor::fromRgba(0xFFFF4FA3);

} // namespace

std::optional<QJsonObject> Member::memberOf(const QJsonObject &user)
{
    const QJsonValue v = user.value(QStringLiteral("member"));
    // A missing, null or otherwise non-object "member" means the user is no member.
    if (!v.isObject())
        return std::nullopt;
    return v.toObject();
}

LiveClub *LiveClub::instance()
{
    static LiveClub *club = new LiveClub;
    return club;
}

void LiveClub::setName(const std::optional<QString> &name)
{
    LiveClub *club = instance();
    // Setting the same name again emits nothing, which spares the badges a new layout.
    if (club->m_name == name)
        return;
    club->m_name = name;
    emit club->changed();
}

void LiveClub::setName(const QJsonValue &value)
{
    // Anything but a string, including a missing field, clears the name.
    setName(value.isString() ? std::optional<QString>(value.toString()) : std::nullopt);
}

MemberBadge::Look MemberBadge::lookOf(const QJsonObject &record, const Options &options)
{
    Look look;
    look.level = memberLevelOf(record);
    // Only an explicit false dims the badge; a record without the field counts as lit.
    look.lit = record.value(QStringLiteral("lit")) != QJsonValue(false);
    if (!options.noName)
        look.name = options.clubName ? *options.clubName : LiveClub::name().value_or(QString());
    look.name = Format::safeText(look.name);
    // Decided after the name has been through safeText, which may leave it empty. A badge without
    // a name gets the heart regardless of the options, so the number never stands alone.
    look.heart = options.alwaysHeart || look.name.isEmpty();
    return look;
}

// Adds up the same steps that paint() walks with x, so a change to a gap or font belongs in both.
// At size 20 with a heart and no name: 5 + 13.2 + 4 + 6 = 28.2, plus the width of the digits.
qreal MemberBadge::widthOf(const Look &look, qreal size)
{
    qreal w = look.heart ? 0.25 * size : 0.3 * size;
    if (look.heart)
        w += 0.66 * size;
    if (look.heart && !look.name.isEmpty())
        w += 0.14 * size;
    if (!look.name.isEmpty())
        w += QFontMetricsF(memberNameFont(size)).horizontalAdvance(look.name);
    w += 0.2 * size;
    w += QFontMetricsF(memberNumberFont(size)).horizontalAdvance(QString::number(look.level));
    return w + 0.3 * size;
}

void MemberBadge::paint(QPainter &p, const QPointF &topLeft, const Look &look, qreal size)
{
    const QRectF box(topLeft, QSizeF(widthOf(look, size), size));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(MemberLevel::gradientOf(look.level, look.lit).over(box));
    p.setPen(QPen(QColor(255, 255, 255, look.lit ? 102 : 51), 0.6));
    // Inset by half the 0.6 pen, so the border stays inside the box and is not cut off at the
    // widget's edge.
    p.drawRoundedRect(box.adjusted(0.3, 0.3, -0.3, -0.3), 0.4 * size, 0.4 * size);
    const QColor ink = look.lit ? QColor(Qt::white) : LiveColors::inkMuted;
    qreal x = box.left() + (look.heart ? 0.25 * size : 0.3 * size);
    if (look.heart) {
        const qreal h = 0.66 * size;
        BadgePaint::icon(p, QRectF(x, box.top() + (size - h) / 2, h, h), LiveIcons::favorite, ink);
        x += h;
        if (!look.name.isEmpty())
            x += 0.14 * size;
    }
    if (!look.name.isEmpty()) {
        const QFont f = memberNameFont(size);
        const QFontMetricsF fm(f);
        // The y is a baseline that centres the capitals: at size 20 with a cap height of 10 it is
        // 15, so the letters span 5 to 15.
        BadgePaint::shadowedText(p, QPointF(x, box.top() + (size + fm.capHeight()) / 2), look.name, f, ink, 0);
        x += fm.horizontalAdvance(look.name);
    }
    x += 0.2 * size;
    const QFont nf = memberNumberFont(size);
    const QFontMetricsF nfm(nf);
    BadgePaint::shadowedText(p, QPointF(x, box.top() + (size + nfm.capHeight()) / 2), QString::number(look.level), nf,
                             ink, 0.38);
    p.restore();
}

MemberBadge::MemberBadge(const std::optional<QJsonObject> &record, qreal size, Options options, QWidget *parent)
    : QWidget(parent), m_record(record), m_size(size), m_options(std::move(options))
{
    setObjectName(QStringLiteral("memberBadge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (m_record)
        setToolTip(t(QStringLiteral("Membro nível {0}"), {memberLevelOf(*m_record)}));
    // Only a badge that takes its name from LiveClub listens. A new name changes the width, hence
    // the new geometry as well as the repaint.
    if (!m_options.clubName && !m_options.noName)
        connect(LiveClub::instance(), &LiveClub::changed, this, [this] {
            updateGeometry();
            update();
        });
}

MemberBadge::Look MemberBadge::look() const { return lookOf(m_record.value_or(QJsonObject()), m_options); }

QSize MemberBadge::sizeHint() const
{
    if (!m_record)
        return {0, 0};
    // Rounded up, so a fractional width never cuts the right edge.
    return {int(std::ceil(widthOf(look(), m_size))), int(std::ceil(m_size))};
}

void MemberBadge::paintEvent(QPaintEvent *)
{
    if (!m_record)
        return;
    QPainter p(this);
    paint(p, QPointF(0, 0), look(), m_size);
}

MemberButton::MemberButton(const std::optional<QJsonObject> &record, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_record(record), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("memberButton"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!m_record)
        setToolTip(t(QStringLiteral("Virar membro")));
    else
        setToolTip(t(QStringLiteral("Membro nível {0}"), {memberLevelOf(*m_record)}));
}

QSize MemberButton::sizeHint() const
{
    if (!m_record)
        return {28, 28};
    // The name is left out, so the width doesn't depend on LiveClub and the button needs no
    // connection to it. The badge is 20 high and painted at y = 4, which centres it in the 28.
    const MemberBadge::Look look = MemberBadge::lookOf(*m_record, {std::nullopt, true, true});
    return {int(std::ceil(MemberBadge::widthOf(look, 20))), 28};
}

void MemberButton::paintEvent(QPaintEvent *)
{
    // Its record is set once: drawn once (over video it repaints with every frame).
    QPainter painter(this);
    m_memo.paint(painter, size(), devicePixelRatioF(), [this](QPainter &p) {
        p.setRenderHint(QPainter::Antialiasing);
        if (!m_record) {
            p.setPen(Qt::NoPen);
            p.setBrush(LiveColors::glyphDisc);
            p.drawEllipse(QRectF(0, 0, 28, 28));
            MemberGiftIcon::paint(p, QRectF(4, 4, 20, 20));
            return;
        }
        MemberBadge::paint(p, QPointF(0, 4), MemberBadge::lookOf(*m_record, {std::nullopt, true, true}), 20);
    });
}

void MemberButton::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the button cancels the tap, and an empty handler is allowed.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

QJsonObject MemberLine::badgeRecord(const std::optional<QJsonObject> &record, int level)
{
    if (record)
        return *record;
    // Without a record the badge is made up from the line's own level and counts as lit.
    return {{QStringLiteral("level"), level}, {QStringLiteral("lit"), true}};
}

QString MemberLine::textOf(bool joined, int level)
{
    return joined ? t(QStringLiteral("virou membro!")) : t(QStringLiteral("subiu para o nível {0} de membro!"), {level});
}

MemberLine::MemberLine(const QString &nickname, const std::optional<QJsonObject> &record, bool joined, int level,
                       QWidget *parent)
    : QWidget(parent), m_nickname(nickname), m_badge(badgeRecord(record, level)), m_joined(joined), m_level(level)
{
    setObjectName(QStringLiteral("memberLine"));
    connect(LiveClub::instance(), &LiveClub::changed, this, qOverload<>(&QWidget::update));
}

// Builds the line afresh for every measurement and paint, so heightForWidth, sizeHint and
// paintEvent agree on its parts and each picks up the current club name.
LiveFlow MemberLine::flowOf(const QString &nickname, const QJsonObject &badge, bool joined, int level)
{
    LiveFlow flow;
    flow.addBox(QSizeF(16, 16), [](QPainter &p, const QRectF &box) {
        // The shadow goes first and 0.8 lower, so the pink heart covers all but its lower edge.
        BadgePaint::icon(p, box.translated(0, 0.8), LiveIcons::favorite, LiveColors::textShadow);
        BadgePaint::icon(p, box, LiveIcons::favorite, kMemberHeart);
    });
    flow.addSpace(6);
    const MemberBadge::Look look = MemberBadge::lookOf(badge, {std::nullopt, false, true});
    // The look is captured by value, because the painter runs after this function has returned.
    flow.addBox(QSizeF(MemberBadge::widthOf(look, 16), 16),
                [look](QPainter &p, const QRectF &box) { MemberBadge::paint(p, box.topLeft(), look, 16); },
                QStringLiteral("memberBadge"));
    flow.addSpace(6);
    // The space is part of the name's run and separates it from the message that follows.
    flow.addUserText(nickname + QLatin1Char(' '),
                     {AppTheme::body(13.5, QFont::ExtraBold), kMemberLineText, 0.87});
    flow.addText(MemberLine::textOf(joined, level), {AppTheme::body(13.5, QFont::Bold), kMemberLineText, 0.87});
    return flow;
}

int MemberLine::heightForWidth(int width) const
{
    LiveFlow flow = flowOf(m_nickname, m_badge, m_joined, m_level);
    return int(std::ceil(flow.layout(width)));
}

QSize MemberLine::sizeHint() const
{
    LiveFlow flow = flowOf(m_nickname, m_badge, m_joined, m_level);
    // So wide that the line is not expected to wrap; usedWidth() then gives its natural width.
    flow.layout(10000);
    return {int(std::ceil(flow.usedWidth())), int(std::ceil(flow.height()))};
}

void MemberLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    LiveFlow flow = flowOf(m_nickname, m_badge, m_joined, m_level);
    flow.layout(width());
    flow.paint(p, QPointF(0, 0));
}

} // namespace tamvo::app
