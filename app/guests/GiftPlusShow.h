#pragma once

#include "guests/GuestsState.h"
#include "live/GiftImage.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <optional>

namespace tamvo::app {

// The plus-coins badge of a received gift on a broadcast screen: nothing for
// 0 coins; a newer badge for the same recipient takes the place of the one on
// show; each goes after 1800 ms unless a newer one replaced it. A seated
// guest's or the host's coin total grows with it. `expired` redraws.
struct GiftPlusShow {
    QHash<QString, GiftPlus> &plus;
    int &seq;
    std::optional<GuestsState> &guests;
    QString hostId;
};
void showGiftPlus(QObject *owner, GiftPlusShow badges, const QString &userId, qint64 coins, std::function<void()> expired);

} // namespace tamvo::app
