#include "guests/GiftPlusShow.h"

#include "core/Timers.h"

namespace tamvo::app {

void showGiftPlus(QObject *owner, GiftPlusShow badges, const QString &userId, qint64 coins, std::function<void()> expired)
{
    if (coins <= 0)
        return;
    const int seq = ++badges.seq;
    badges.plus.insert(userId, {coins, seq});
    if (badges.guests) {
        // The held state is never edited: the holder takes a new one with
        // the coins added.
        GuestsState next = *badges.guests;
        if (GuestInfo *guest = next.of(userId))
            guest->coins += coins;
        else if (userId == badges.hostId)
            next.hostCoins += coins;
        badges.guests = next;
    }
    // The timer dies with its owner, which holds the badges.
    QHash<QString, GiftPlus> *plus = &badges.plus;
    Timers::singleShot(owner, std::chrono::milliseconds(1800), [plus, userId, seq, expired] {
        auto it = plus->find(userId);
        if (it != plus->end() && it->seq == seq) {
            plus->erase(it);
            expired();
        }
    });
}

} // namespace tamvo::app
