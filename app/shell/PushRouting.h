#pragma once

#include "shell/Push.h"

#include <QJsonObject>

namespace tamvo::app::PushRouting {

// The entry's handlers for things that arrive outside the current screen.
// Each does nothing while the app has no navigator.

// A push message while the app is in front: a notice with its action.
void foreground(const QString &title, const QString &body, const PushData &data);
// Opens what a push points to, on top of whatever is shown.
void openFromPush(const PushData &data);
// A chat message during a broadcast: the top notice.
void liveMessage(const QJsonObject &event);
// The Material glyph of a push notice by its type.
char16_t pushIcon(const QString &type);
// The notice's action label by type; empty: no action.
QString actionLabel(const QString &type);

} // namespace tamvo::app::PushRouting
