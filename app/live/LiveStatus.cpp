/*
 * Keeps a per-user record of broadcasts fed by realtime events, and draws the pill that marks a
 * room as live. Each payload goes from the subscription made in start() to apply(), which updates
 * the map and signals a change; readers then ask liveOf(). A map entry has three states: absent
 * means unknown, an empty optional means known not to be live, and a value is the broadcast's id.
 * The pill shares none of this state.
 */
#include "live/LiveStatus.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "core/Realtime.h"
#include "ui/PaintCache.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QJsonObject>
#include <QPainter>
#include <QRadialGradient>

namespace tamvo::app {

LiveStatus *LiveStatus::instance()
{
    // Allocated once and never deleted, so the subscription's callback can reach it even while
    // other statics are being destroyed.
    static auto *status = new LiveStatus;
    return status;
}

void LiveStatus::start()
{
    if (m_started)
        return;
    m_started = true;
    Realtime::instance()->always(QStringLiteral("live:status"), [](const QJsonValue &payload) {
        LiveStatus::instance()->apply(payload);
    });
}

QString LiveStatus::liveOf(const QString &userId, const QString &fallback) const
{
    if (userId.isEmpty())
        return fallback;
    const auto it = m_lives.constFind(userId);
    if (it == m_lives.constEnd())
        return fallback;
    // The user is known here, so the fallback no longer applies: an ended broadcast gives an empty
    // text, even if the caller passed an older id.
    return it->value_or(QString());
}

namespace {
// An id is a text or a number; anything else counts as absent.
std::optional<QString> statusIdOf(const QJsonValue &value)
{
    if (!value.isString() && !value.isDouble())
        return std::nullopt;
    const QString id = Format::plain(value);
    if (id.isEmpty())
        return std::nullopt;
    return id;
}
} // namespace

// A payload without a usable "UserId" is dropped, while one without a usable "liveId" is kept and
// means the user is not live.
void LiveStatus::apply(const QJsonValue &payload)
{
    if (!payload.isObject())
        return;
    const QJsonObject map = payload.toObject();
    const std::optional<QString> user = statusIdOf(map.value(QStringLiteral("UserId")));
    if (!user)
        return;
    const std::optional<QString> live = statusIdOf(map.value(QStringLiteral("liveId")));
    const auto it = m_lives.find(*user);
    if (it != m_lives.end()) {
        // A repeated status stops here, so listeners don't redraw for nothing.
        if (*it == live)
            return;
        *it = live;
    } else {
        // m_order gets each user once, on first insertion, and later updates leave it alone. Map
        // and list must change together: the 2001st user pushes out the first in the list, who
        // becomes unknown again.
        m_lives.insert(*user, live);
        m_order.append(*user);
        if (m_order.size() > maxUsers)
            m_lives.remove(m_order.takeFirst());
    }
    emit changed();
}

// The pill --------------------------------------------------------------------

namespace {
constexpr qreal kNowPillDot = 6;
constexpr qreal kNowPillGap = 7;
constexpr qreal kNowPillPadX = 10;
constexpr qreal kNowPillPadY = 5;
const QColor kNowPillRed(0xFF, 0x2D, 0x3D);

QFont nowPillFont()
{
    QFont font = AppTheme::body(11, QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    return font;
}
} // namespace

LiveNowPill::LiveNowPill(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("liveNowPill"));
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(I18n::instance(), &I18n::changed, this, [this] {
        updateGeometry();
        update();
    });
}

QSize LiveNowPill::sizeHint() const
{
    const QFontMetricsF fm(nowPillFont());
    const qreal w = kNowPillPadX * 2 + kNowPillDot + kNowPillGap + fm.horizontalAdvance(t(QStringLiteral("AO VIVO")));
    // toSize() rounds to nearest and may round down; the extra pixel keeps the text from being
    // clipped. A width of 80.4 becomes 80, then 81.
    return QSizeF(w, fm.height() + kNowPillPadY * 2).toSize() + QSize(1, 0);
}

void LiveNowPill::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void LiveNowPill::paintEvent(QPaintEvent *)
{
    // Over video this repaints with every frame: drawn once per size and language.
    const QString key = QStringLiteral("liveNowPill|%1|%2").arg(nowPillFont().key(), t(QStringLiteral("AO VIVO")));
    QPainter(this).drawPixmap(0, 0, PaintCache::cached(key, size(), devicePixelRatioF(), [this](QPainter &p) {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        p.setPen(Qt::NoPen);
        p.setBrush(LiveColors::pill);
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);

        // The dot with its glow: the red at 35 % spread 3 around it.
        const QPointF centre(kNowPillPadX + kNowPillDot / 2, box.center().y());
        QColor glow = kNowPillRed;
        glow.setAlphaF(0.35);
        const qreal glowRadius = kNowPillDot / 2 + 3;
        QRadialGradient halo(centre, glowRadius);
        halo.setColorAt(0, glow);
        // The dot's radius is 3 and the glow's is 6, so this stop is at 0.5: full strength up to
        // the dot's edge, then fading to nothing.
        halo.setColorAt(kNowPillDot / 2 / glowRadius, glow);
        halo.setColorAt(1, Qt::transparent);
        p.setBrush(halo);
        p.drawEllipse(centre, glowRadius, glowRadius);
        p.setBrush(kNowPillRed);
        p.drawEllipse(centre, kNowPillDot / 2, kNowPillDot / 2);

        p.setPen(Qt::white);
        p.setFont(nowPillFont());
        const qreal textX = kNowPillPadX + kNowPillDot + kNowPillGap;
        p.drawText(QRectF(textX, 0, box.width() - textX, box.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   t(QStringLiteral("AO VIVO")));
    }));
}

} // namespace tamvo::app
