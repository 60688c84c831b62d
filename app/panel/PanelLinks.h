#pragma once

#include "ui/Ui.h"

#include <QJsonValue>
#include <QString>
#include <functional>

class QWidget;

namespace tamvo::app {

// The pages and counters of the subsystems above the panel that its pages
// open or show. The shell hands them over at start, so the panel never
// includes the folders that open it.
struct PanelLinks {
    // The live room's page (broadcast id, no record, `ghost`); `closed` runs
    // when it closes.
    std::function<void(QWidget *context, const QString &liveId, bool ghost, std::function<void()> closed)> openLive;
    // The public profile page of an account.
    std::function<QWidget *(const QString &username)> userProfile;
    // The agency page (a section of it, or the whole page for an empty one)
    // and the agency sign-up wizard for an agency.
    std::function<QWidget *(const QString &agencyId, const QString &section)> agencyDetail;
    std::function<QWidget *(const QString &agencyId)> agencySignup;
    // An agency's status chip (the agency pages' own look of a status).
    std::function<QWidget *(const QJsonValue &status)> agencyStatusChip;
    // Loads one short video and shows it full screen.
    std::function<void(QWidget *context, const QString &videoId)> openVideo;
    // The activity feed, the support inbox and the short-video settings.
    std::function<QWidget *()> activityPage;
    std::function<QWidget *()> inboxPage;
    std::function<QWidget *()> videoSettings;
    // Unseen activity and unread support conversations.
    IntNotifier *activityUnread = nullptr;
    IntNotifier *inboxUnread = nullptr;

    static void set(PanelLinks links);
    static const PanelLinks &get();
};

} // namespace tamvo::app
