// The profile area's pages and sheets as the live room opens them.
#include "live/LiveRoomLinks.h"
#include "profile/MiniProfile.h"
#include "profile/Report.h"
#include "profile/ShareSheet.h"
#include "profile/UserProfile.h"
#include "profile/UserProfileParts.h"

#include <QCoreApplication>

namespace tamvo::app {

namespace {

// Fills the hooks of the shared LiveRoomLinks, through which the live room reaches these sheets
// and pages. It runs during static initialisation, before main when linked in at start, so it may
// only store the functions: creating a widget here would come before the application object.
void installLiveRoomLinks()
{
    LiveRoomLinks &links = LiveRoomLinks::instance();
    links.openMini = [](QWidget *context, const QString &liveId, const QJsonObject &user,
                        const LiveRoomLinks::Mini &mini, std::function<void(bool)> done) {
        // Only these four fields are carried over; the other options keep their defaults.
        MiniProfile::Options options;
        options.moderation = mini.moderation;
        options.onFollow = mini.onFollow;
        options.onMention = mini.onMention;
        options.onWatch = mini.onWatch;
        MiniProfile::open(context, liveId, user, options, std::move(done));
    };
    links.showSafety = [](QWidget *context, const QString &name, const QString &userId, const QString &liveId,
                          const std::optional<QString> &message, std::function<void(bool)> done) {
        Report::Where where;
        where.liveId = liveId;
        // Without a message the field keeps its default, and the report carries only the
        // broadcast's id.
        if (message)
            where.message = *message;
        Report::showSafety(context, name, userId, where, std::move(done));
    };
    links.share = [](QWidget *context, const QString &copied, const QString &text, const QString &link,
                     std::function<void()> onShared) { showShareSheet(context, copied, text, link, std::move(onShared)); };
    links.openProfile = [](QWidget *context, const QString &username) {
        openPage(context, new UserProfile(username));
    };
    // Read anew on each call, so the caller gets the value of that moment.
    links.blocked = [] { return Report::blockedNow()->value(); };
    links.watchBlocked = [](QObject *context, std::function<void()> changed) {
        // The returned connection lets the caller stop watching early; otherwise it ends when
        // context is destroyed.
        return QObject::connect(Report::blockedNow(), &BlockedNow::changed, context, std::move(changed));
    };
}

// Set when the library loads, before any room can open.
Q_CONSTRUCTOR_FUNCTION(installLiveRoomLinks)

} // namespace

} // namespace tamvo::app
