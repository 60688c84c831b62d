#pragma once

#include "guests/GuestsState.h"

#include <QStringList>
#include <optional>

namespace tamvo::app {

// The chat lines of a change of a broadcast's seats: who came and who left
// within one broadcast, or who is seated when `previous` is none or of
// another broadcast. The signed-in user (`myId`) and guests without a
// nickname never get a line.
QStringList guestLines(const std::optional<GuestsState> &previous, const GuestsState &next, const QString &myId);

// Names as one short enumeration ("A, B e C"), five at most and "+N" for the
// rest. An empty list gives "".
QString joinNames(const QStringList &names);

} // namespace tamvo::app
