#include "guests/GuestPending.h"

#include "App.h"
#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "ui/Navigator.h"
#include "ui/ShellIcons.h"
#include "ui/UiText.h"

#include <QJsonArray>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
QString seatText(const QJsonValue &v, const QString &fallback)
{
    return v.isString() ? v.toString() : fallback;
}
bool seatTrue(const QJsonValue &v) { return v.isBool() && v.toBool(); }
bool seatNotFalse(const QJsonValue &v) { return !(v.isBool() && !v.toBool()); }
qint64 seatCoins(const QJsonValue &v) { return v.isDouble() ? qint64(v.toDouble()) : 0; }
} // namespace

GuestInfo GuestInfo::from(const QJsonObject &map)
{
    GuestInfo g;
    g.user = map.value(QStringLiteral("user")).toObject();
    g.status = seatText(map.value(QStringLiteral("status")), {});
    g.mic = seatTrue(map.value(QStringLiteral("mic")));
    g.cam = seatTrue(map.value(QStringLiteral("cam")));
    g.hostMic = seatNotFalse(map.value(QStringLiteral("hostMic")));
    g.hostCam = seatNotFalse(map.value(QStringLiteral("hostCam")));
    g.tier = seatText(map.value(QStringLiteral("tier")), QStringLiteral("off"));
    g.away = seatTrue(map.value(QStringLiteral("away")));
    g.reconnecting = seatTrue(map.value(QStringLiteral("reconnecting")));
    g.coins = seatCoins(map.value(QStringLiteral("coins")));
    return g;
}

QString GuestInfo::id() const
{
    const QJsonValue id = user.value(QStringLiteral("id"));
    return id.isUndefined() || id.isNull() ? QString() : Format::plain(id);
}

std::optional<GuestsState> GuestsState::from(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject map = value.toObject();
    GuestsState s;
    const QJsonValue id = map.value(QStringLiteral("liveId"));
    s.liveId = id.isUndefined() || id.isNull() ? QString() : Format::plain(id);
    s.layout = seatText(map.value(QStringLiteral("layout")), QStringLiteral("SOLO"));
    const QJsonObject host = map.value(QStringLiteral("host")).toObject();
    s.hostTier = seatText(host.value(QStringLiteral("tier")), QStringLiteral("full"));
    s.hostMic = seatNotFalse(host.value(QStringLiteral("mic")));
    s.hostCam = seatNotFalse(host.value(QStringLiteral("cam")));
    s.hostAway = seatTrue(host.value(QStringLiteral("away")));
    s.hostReconnecting = seatTrue(host.value(QStringLiteral("reconnecting")));
    s.hostCoins = seatCoins(host.value(QStringLiteral("coins")));
    for (const QJsonValue &g : map.value(QStringLiteral("guests")).toArray())
        if (g.isObject())
            s.guests.append(GuestInfo::from(g.toObject()));
    return s;
}

const GuestInfo *GuestsState::of(const QString &userId) const
{
    for (const GuestInfo &g : guests)
        if (!userId.isEmpty() && g.id() == userId)
            return &g;
    return nullptr;
}

GuestInfo *GuestsState::of(const QString &userId)
{
    for (GuestInfo &g : guests)
        if (!userId.isEmpty() && g.id() == userId)
            return &g;
    return nullptr;
}

GuestFeeds::GuestFeeds(std::function<void()> onChange, QObject *parent)
    : QObject(parent), m_onChange(std::move(onChange))
{
}

void GuestFeeds::sync(const std::optional<GuestsState> &, const QString &)
{
    if (!m_disposed)
        ++m_syncs;
}

GuestSelf::GuestSelf(const QString &liveId, std::function<void()> onChange,
                     std::function<void(const std::optional<QString> &)> onEnd, QObject *parent)
    : QObject(parent), m_liveId(liveId), m_onChange(std::move(onChange)), m_onEnd(std::move(onEnd))
{
}

void GuestSelf::start(const std::optional<GuestsState> &, std::function<void(std::optional<QString>)> done)
{
    // Publishing from a seat comes with the guest seats.
    done(t(QStringLiteral("A janelinha ainda não está disponível.")));
}

void GuestSelf::stop()
{
    m_stopped = true;
}

void GuestSelf::end(const std::optional<QString> &text)
{
    if (m_ended)
        return;
    m_ended = true;
    stop();
    if (m_onEnd)
        m_onEnd(text);
}

void GuestSelf::leave()
{
    Api::post(Api::path(QStringLiteral("/live/{}/guests/leave"), {m_liveId}));
    end();
}

namespace GuestDialogs {
void showGuestInvite(QWidget *, const QJsonObject &, std::function<void(bool)> done) { done(false); }
void showGuestCard(QWidget *, const QJsonObject &, bool, bool, std::function<void(std::optional<QString>)> done)
{
    done(std::nullopt);
}
void showGuestSelfSheet(QWidget *, bool, bool, bool, std::function<void(std::optional<QString>)> done)
{
    done(std::nullopt);
}
} // namespace GuestDialogs

namespace Battles {
QStringList guestLines(const std::optional<GuestsState> &, const GuestsState &, const QString &) { return {}; }
} // namespace Battles

QString joinNames(const QStringList &names)
{
    QStringList items = names.mid(0, 5);
    if (names.size() > 5)
        items.append(QStringLiteral("+%1").arg(names.size() - 5));
    if (items.size() <= 1)
        return items.value(0);
    return t(QStringLiteral("{0} e {1}"), {items.mid(0, items.size() - 1).join(QStringLiteral(", ")), items.last()});
}

} // namespace tamvo::app
