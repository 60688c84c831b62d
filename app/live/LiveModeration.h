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
// One entry of such a list: an icon and a title; it reports `key`.
QWidget *moderationEntry(char16_t glyph, const QString &title, const QString &key,
                         const std::function<void(const QString &)> &onPick, QWidget *parent = nullptr);
// The dark sheet the entries sit in; `done` gets the picked key, or an empty
// text when dismissed. `entries` makes the entries for the sheet's panel.
void moderationSheet(QWidget *context, const std::function<QList<QWidget *>(QWidget *panel, std::function<void(const QString &)> pick)> &entries,
                     std::function<void(const QString &key)> done);
// Removes a viewer from the broadcast after the danger-style question;
// `removed` runs (the page's own clean-up) before the notice "{0} saiu da
// live."; `done(true)` when the viewer was removed. Nothing runs on a page
// that closed meanwhile.
void kickViewer(QWidget *context, const QString &liveId, const QString &userId, const QString &name,
                std::function<void()> removed, std::function<void(bool)> done = {});
// Silences a viewer's chat in the broadcast or frees it; `changed` runs
// before the notice; `done` gets the new state, or none on failure.
void muteViewer(QWidget *context, const QString &liveId, const QString &userId, const QString &name, bool muted,
                std::function<void()> changed, std::function<void(std::optional<bool>)> done = {});
// Shows the entries in a dark sheet and runs the chosen callback; `done`
// gets true when the user left the broadcast through it.
void moderationMenu(QWidget *context, const LiveModeration &moderation, const QJsonObject &user,
                    std::function<void(bool)> done);
} // namespace LiveParts

} // namespace tamvo::app
