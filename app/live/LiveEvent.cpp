/*
 * Turns realtime JSON into chat lines and keeps the bounded list they are shown from. from()
 * checks the payload once and stores its parts, and the accessors work out names, ids and coin
 * totals from the stored objects on demand. addLiveEvent() then either appends a line or, with
 * sameGiftAs(), counts a repeated gift on the last one.
 */
#include "live/LiveEvent.h"

#include "core/Format.h"
#include "core/Json.h"
#include "live/GiftCatalog.h"
#include "live/Level.h"
#include "live/Member.h"

#include <cmath>

namespace tamvo::app {

namespace {

quint64 s_systemCounter = 0;

// Absent and null both become empty text, so callers need only test for emptiness.
QString textOfValue(const QJsonValue &v)
{
    return v.isUndefined() || v.isNull() ? QString() : Format::plain(v);
}

std::optional<QJsonObject> mapOrNone(const QJsonValue &v)
{
    if (!v.isObject())
        return std::nullopt;
    return v.toObject();
}

// The fallback when absent; none for a value of another kind, which makes
// the whole event unreadable.
std::optional<int> wholeNumberOr(const QJsonValue &v, int fallback)
{
    return v.isUndefined() || v.isNull() ? fallback : Json::wholeInt(v);
}

} // namespace

// Wrong kinds in the other fields do not drop the event: a "gift" or "to" that is not an object
// becomes none, and a flag is set only by a JSON true, so 1 or "true" reads as false.
std::optional<LiveEvent> LiveEvent::from(const QJsonValue &value, const QDateTime &at)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject m = value.toObject();
    const QJsonValue user = m.value(QStringLiteral("user"));
    if (!user.isUndefined() && !user.isNull() && !user.isObject())
        return std::nullopt;
    const auto quantity = wholeNumberOr(m.value(QStringLiteral("quantity")), 1);
    const auto level = wholeNumberOr(m.value(QStringLiteral("level")), 0);
    if (!quantity || !level)
        return std::nullopt;
    LiveEvent e;
    e.id = textOfValue(m.value(QStringLiteral("id")));
    const QString type = textOfValue(m.value(QStringLiteral("type")));
    // Without a type the line keeps the default "chat".
    if (!type.isEmpty())
        e.type = type;
    e.text = textOfValue(m.value(QStringLiteral("text")));
    e.streamer = m.value(QStringLiteral("streamer")) == QJsonValue(true);
    // An absent or null user becomes an empty object, which gives an empty userId().
    e.user = user.toObject();
    e.gift = mapOrNone(m.value(QStringLiteral("gift")));
    e.quantity = *quantity;
    e.toLevel = *level;
    e.mod = m.value(QStringLiteral("mod")) == QJsonValue(true);
    e.to = mapOrNone(m.value(QStringLiteral("to")));
    e.joined = m.value(QStringLiteral("joined")) == QJsonValue(true);
    e.at = at;
    return e;
}

LiveEvent LiveEvent::system(const QString &text)
{
    ++s_systemCounter;
    LiveEvent e;
    e.id = QStringLiteral("system-%1").arg(s_systemCounter);
    e.type = QStringLiteral("system");
    e.text = text;
    e.at = QDateTime::currentDateTime();
    return e;
}

QString LiveEvent::userId() const { return textOfValue(user.value(QStringLiteral("id"))); }

QString LiveEvent::toId() const { return to ? textOfValue(to->value(QStringLiteral("id"))) : QString(); }

quint64 LiveEvent::nextSerial()
{
    static quint64 serials = 0;
    return ++serials;
}

QString LiveEvent::nickname() const
{
    return Format::shown(textOfValue(user.value(QStringLiteral("nickname"))), LiveParts::shownNameLimit);
}

QString LiveEvent::toName() const
{
    return to ? Format::shown(textOfValue(to->value(QStringLiteral("nickname"))), LiveParts::shownNameLimit)
              : QString();
}

QString LiveEvent::giftName() const
{
    return gift ? GiftCatalog::nameOf(*gift) : QString();
}

// The total for the whole merged line. The price is truncated before multiplying: 9.9 coins,
// quantity 3 and repeat 2 give 9 * 3 * 2 = 54. A price that is not a finite number counts as 0.
qint64 LiveEvent::coins() const
{
    if (!gift)
        return 0;
    const QJsonValue c = gift->value(QStringLiteral("coins"));
    if (!c.isDouble() || !std::isfinite(c.toDouble()))
        return 0;
    // Multiplied in double: a huge price times the count stays in range.
    return Json::whole(QJsonValue(std::trunc(c.toDouble()) * double(quantity) * double(repeat)), 0);
}

int LiveEvent::level() const { return Level::levelOf(user); }

std::optional<QJsonObject> LiveEvent::member() const { return Member::memberOf(user); }

bool LiveEvent::sameGiftAs(const LiveEvent &other) const
{
    if (!isGift() || !other.isGift())
        return false;
    if (userId() != other.userId())
        return false;
    const QJsonValue mine = gift ? gift->value(QStringLiteral("id")) : QJsonValue(QJsonValue::Undefined);
    const QJsonValue theirs = other.gift ? other.gift->value(QStringLiteral("id")) : QJsonValue(QJsonValue::Undefined);
    if (textOfValue(mine) != textOfValue(theirs))
        return false;
    if (toId() != other.toId())
        return false;
    // coins() multiplies one quantity by the repeat count, so merging gifts of different
    // quantities would falsify the total.
    if (quantity != other.quantity)
        return false;
    // Whole seconds, truncated toward zero.
    const qint64 seconds = at.msecsTo(other.at) / 1000;
    // 5.999 s truncates to 5 and still merges, 6 s does not. The absolute value accepts either
    // order of the two times.
    return std::abs(seconds) <= 5;
}

bool LiveParts::addLiveEvent(QList<LiveEvent> &list, const LiveEvent &event)
{
    if (event.isGift() && !list.isEmpty() && list.last().sameGiftAs(event)) {
        // The line keeps its first time, so the window does not slide: of equal gifts at 0, 4 and
        // 8 s the second merges and the third starts a new line. Only the last line is compared,
        // so any line in between also ends the merging.
        ++list.last().repeat;
        return false;
    }
    list.append(event);
    // Drops the oldest lines from the front.
    if (list.size() > chatLineBound)
        list.remove(0, list.size() - chatLineBound);
    return true;
}

} // namespace tamvo::app
