/*
 * Hands page factories and callbacks to the registries of the panel, the sign-in screen and the
 * profile, so that they can open pages they do not include themselves. install() fills the panel's
 * table first and then the agency hooks. The factories build a new widget when they are called, so
 * no page exists yet after installation; the two unread notifiers, in contrast, are fetched from
 * Chat right away.
 */
#include "shell/PageLinks.h"

#include "accounts/Login.h"
#include "agency/AgencyDetail.h"
#include "agency/AgencyRecord.h"
#include "agency/AgencySignup.h"
#include "agency/AgencyWelcome.h"
#include "agency/MyAgency.h"
#include "chat/Activity.h"
#include "chat/Chat.h"
#include "chat/Inbox.h"
#include "room/LivePage.h"
#include "panel/PanelLinks.h"
#include "profile/PageRegistry.h"
#include "profile/UserProfile.h"
#include "videos/VideoSettings.h"
#include "videos/VideoViewer.h"

#include <QJsonValue>

namespace tamvo::app::PageLinks {

namespace {

// The sign-in screen and the profile reach the agency pages.
void linkAgency()
{
    // The pending flag stays in AgencyIntent; the sign-in screen reads and clears it through the
    // second and third hook.
    Login::setAgencyHooks({[]() -> QWidget * { return new AgencyWelcome; }, [] { return AgencyIntent::pending(); },
                           [] { AgencyIntent::setPending(false); }});
    PageRegistry::setAgencyPages([]() -> QWidget * { return new MyAgency; }, []() -> QWidget * { return new AgencySignup; });
    // UniqueConnection keeps a repeated install() from publishing a chat event twice. Qt
    // recognises duplicates only between member functions, so a lambda in place of publish would
    // lose this protection.
    QObject::connect(Chat::instance(), &Chat::events, AgencyEvents::instance(), &AgencyEvents::publish, Qt::UniqueConnection);
}

// The panel reaches the live room, profiles, agencies, videos and messaging.
void linkPanel()
{
    PanelLinks links;
    links.openLive = [](QWidget *context, const QString &liveId, bool ghost, std::function<void()> closed) {
        LivePage::open(context, liveId, {}, ghost, std::move(closed));
    };
    links.userProfile = [](const QString &username) -> QWidget * { return new UserProfile(username); };
    links.agencyDetail = [](const QString &agencyId, const QString &section) -> QWidget * {
        return new AgencyDetail(agencyId, section);
    };
    links.agencySignup = [](const QString &agencyId) -> QWidget * { return new AgencySignup(agencyId); };
    links.agencyStatusChip = [](const QJsonValue &status) -> QWidget * { return new AgencyStatusChip(status); };
    links.openVideo = [](QWidget *context, const QString &videoId) { openVideo(context, videoId); };
    links.activityPage = []() -> QWidget * { return new ActivityPage; };
    links.inboxPage = []() -> QWidget * { return new InboxPage; };
    links.videoSettings = []() -> QWidget * { return new VideoSettings; };
    // These are the notifier objects, not their present numbers, so later changes of the counts
    // reach the panel too.
    links.activityUnread = Chat::instance()->activityUnread();
    links.inboxUnread = Chat::instance()->inboxUnread();
    PanelLinks::set(std::move(links));
}

} // namespace

void install()
{
    linkPanel();
    linkAgency();
}

} // namespace tamvo::app::PageLinks
