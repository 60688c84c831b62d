/*
 * Answers battle questions as if there were no battle: lookups come back empty, scoring() is
 * false, and the arguments are never read. No state is held, so callers get the same result on
 * each call.
 */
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

namespace Battles {
QStringList otherLiveIds(const std::optional<QJsonObject> &, const QString &) { return {}; }
QHash<QString, GuestsState> othersGuests(const QJsonValue &, const QJsonValue &) { return {}; }
QJsonObject streamerOf(const std::optional<QJsonObject> &, const QString &) { return {}; }
bool scoring(const std::optional<QJsonObject> &) { return false; }
// The chat list stays as it came in, even when a battle is passed.
void resultLine(QList<LiveEvent> &, const std::optional<QJsonObject> &, const QString &) {}
void frozenLines(QList<LiveEvent> &, const std::optional<QJsonObject> &, const std::optional<QJsonObject> &,
                 const QJsonObject &, const QString &)
{
}
} // namespace Battles

} // namespace tamvo::app
