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

namespace GuestDialogs {
// Each answers "no" at once until the seat dialogs exist.
void showGuestInvite(QWidget *context, const QJsonObject &streamer, std::function<void(bool accept)> done);
void showGuestCard(QWidget *context, const QJsonObject &user, bool mayGift, bool mayRemove,
                   std::function<void(std::optional<QString>)> done);
void showGuestSelfSheet(QWidget *context, bool camera, bool mic, bool talk,
                        std::function<void(std::optional<QString>)> done);
} // namespace GuestDialogs

namespace Battles {
// The chat lines of seat changes; none yet.
QStringList guestLines(const std::optional<GuestsState> &before, const GuestsState &after, const QString &myId);
} // namespace Battles

// Names as one short enumeration: "A, B e C", at most five and "+N".
QString joinNames(const QStringList &names);

} // namespace tamvo::app
