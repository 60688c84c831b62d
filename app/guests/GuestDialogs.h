#pragma once

// The small sheets a tap on a guest seat opens, the viewer's list of seated
// guests, and the dialog that answers a streamer's invitation. The choice
// sheets only return a short key ("mic", "cam", "profile", "remove", "gift",
// "leave") or none when dismissed; the screen that opened them acts on it.

#include "guests/GuestsState.h"

#include <QJsonObject>
#include <functional>
#include <optional>

class QWidget;

namespace tamvo::app {

class BottomSheet;

// A guest's media in words; `talk` in the audio-only conversation.
QString guestQualityText(const GuestInfo &guest, bool talk);

using GuestChoice = std::function<void(std::optional<QString>)>;

namespace GuestDialogs {
// The streamer's menu on one seated guest: "mic", "cam" (not in `talk`),
// "profile", "remove".
BottomSheet *showHostGuestMenu(QWidget *context, const GuestInfo &guest, bool talk, GuestChoice done);
// A viewer's card of another guest: "gift" (when `canGift`), "profile",
// "remove" (when `canRemove`).
BottomSheet *showGuestCard(QWidget *context, const QJsonObject &user, bool canGift, bool canRemove, GuestChoice done);
// The seated viewer's own menu: "mic", "cam" (not in `talk`), "leave".
BottomSheet *showGuestSelfSheet(QWidget *context, bool video, bool mic, bool talk, GuestChoice done);
// The invitation to a seat: `done(true)` only for "Entrar". Left alone, it
// closes itself after 29 seconds with false; its timer never touches
// anything else on screen.
QWidget *showGuestInvite(QWidget *context, const QJsonObject &streamer, std::function<void(bool accept)> done);
inline constexpr int inviteSeconds = 29;
} // namespace GuestDialogs

// The viewer's list of every seated guest (also those off screen); a tap
// closes it and then hands the guest to `onTap`.
namespace GuestListSheet {
BottomSheet *open(QWidget *context, std::function<void(const GuestInfo &)> onTap, const GuestsState &state);
}

} // namespace tamvo::app
