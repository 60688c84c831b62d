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

namespace Battles {
QStringList otherLiveIds(const std::optional<QJsonObject> &, const QString &) { return {}; }
QHash<QString, GuestsState> othersGuests(const QJsonValue &, const QJsonValue &) { return {}; }
QJsonObject streamerOf(const std::optional<QJsonObject> &, const QString &) { return {}; }
bool scoring(const std::optional<QJsonObject> &) { return false; }
void resultLine(QList<LiveEvent> &, const std::optional<QJsonObject> &, const QString &) {}
void frozenLines(QList<LiveEvent> &, const std::optional<QJsonObject> &, const std::optional<QJsonObject> &,
                 const QJsonObject &, const QString &)
{
}
} // namespace Battles

} // namespace tamvo::app
