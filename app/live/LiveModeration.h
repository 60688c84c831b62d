#pragma once

#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

namespace tamvo::app {

// The moderation callbacks a broadcast screen hands to the mini profile, the
// viewers sheet and the moderation menu. `isModerator` and `setModerator`
// are given by the streamer's studio only. The record holds no state.
struct LiveModeration {
    std::function<void(const QJsonObject &user, bool muted, std::function<void(std::optional<bool>)> done)> mute;
    std::function<void(const QJsonObject &user, std::function<void(bool)> done)> kick;
    std::function<void(const QJsonObject &user, std::function<void(bool)> done)> report;
    std::function<bool(const QJsonObject &user)> isMuted;
    std::function<std::optional<bool>(const QJsonObject &user)> isModerator;
    std::function<void(const QJsonObject &user, bool on, std::function<void()> done)> setModerator;
    bool modOf(const QJsonObject &user) const { return isModerator && isModerator(user).value_or(false); }
};

namespace LiveParts {
// The entries of the moderation actions, in order: moderator (when `isMod`
// is given), mute, kick, block (when `canBlock`). Each reports its key:
// "mod", "mute", "kick" or "block".
QList<QWidget *> moderationTiles(bool muted, const std::function<void(const QString &)> &onPick, bool canBlock = true,
                                 std::optional<bool> isMod = std::nullopt, QWidget *parent = nullptr);
// Shows the entries in a dark sheet and runs the chosen callback; `done`
// gets true when the user left the broadcast through it.
void moderationMenu(QWidget *context, const LiveModeration &moderation, const QJsonObject &user,
                    std::function<void(bool)> done);
} // namespace LiveParts

} // namespace tamvo::app
