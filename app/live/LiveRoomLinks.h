#pragma once

#include <QJsonObject>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "live/LiveModeration.h"

class QObject;
class QWidget;

namespace tamvo::app {

// What the live room opens in the profile area (the mini profile, the safety
// sheet, the share sheet, a public profile) and the blocked-users list it
// follows. The profile area sits above this folder, so it installs these
// when the library loads; until then each does nothing.
struct LiveRoomLinks {
    struct Mini {
        std::optional<LiveModeration> moderation;
        std::function<void(bool following)> onFollow;
        std::function<void(const QString &username)> onMention;
        std::function<void()> onWatch;
    };
    std::function<void(QWidget *context, const QString &liveId, const QJsonObject &user, const Mini &options,
                       std::function<void(bool removed)> done)>
        openMini;
    // `message` null for none; `done(true)` when the user ended up blocked.
    std::function<void(QWidget *context, const QString &name, const QString &userId, const QString &liveId,
                       const std::optional<QString> &message, std::function<void(bool)> done)>
        showSafety;
    // `onShared` runs each time the link went somewhere.
    std::function<void(QWidget *context, const QString &copied, const QString &text, const QString &link,
                       std::function<void()> onShared)>
        share;
    std::function<void(QWidget *context, const QString &username)> openProfile;
    // The users blocked during this run, newest last, and a watch on its
    // changes that lives as long as `context`.
    std::function<QStringList()> blocked;
    std::function<QMetaObject::Connection(QObject *context, std::function<void()> changed)> watchBlocked;
    // The rankings as a page of their own (discovery installs it).
    std::function<QWidget *()> rankingPage;

    static LiveRoomLinks &instance();
};

} // namespace tamvo::app
