#pragma once

// Stand-ins for the guest-seat and battle pieces (the Guests and battles
// issue) and for the gift pieces still being built (the gifts issue) that the
// live room uses. Each does the least that keeps the room working and is
// named after what replaces it; its callers switch to the real one when it
// lands and the stand-in here is deleted.

#include "guests/GuestsState.h"
#include "live/LiveEvent.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace tamvo::media {
class VideoRenderer;
}

namespace tamvo::app {

namespace Battles {
// The opponents' broadcast ids; none yet.
QStringList otherLiveIds(const std::optional<QJsonObject> &battle, const QString &liveId);
QHash<QString, GuestsState> othersGuests(const QJsonValue &many, const QJsonValue &one);
QJsonObject streamerOf(const std::optional<QJsonObject> &battle, const QString &liveId);
bool scoring(const std::optional<QJsonObject> &battle);
void resultLine(QList<LiveEvent> &chat, const std::optional<QJsonObject> &battle, const QString &liveId);
void frozenLines(QList<LiveEvent> &chat, const std::optional<QJsonObject> &before,
                 const std::optional<QJsonObject> &after, const QJsonObject &payload, const QString &liveId);
} // namespace Battles

} // namespace tamvo::app
