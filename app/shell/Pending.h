#pragma once

// Stand-ins for services and pages of subsystems that have not landed yet.
// Each does the least that keeps the shell working (usually nothing; a page
// is a plain page with its title) and names what replaces it. When the real
// one lands, its callers switch to it and the stand-in here is deleted.

#include "ui/Ui.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>

class QPainter;

namespace tamvo::app::pending {

using tamvo::app::IntNotifier;

// A plain page with its title; `route` names the page it stands for (tests
// read it). With `back` it offers a way back on the navigator.
class PendingPage : public QWidget {
    Q_OBJECT
public:
    PendingPage(const QString &title, const QString &route, bool back, QWidget *parent = nullptr);
    QString route() const { return m_route; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_route;
};

// Pushes a PendingPage on the app's navigator.
void push(const QString &title, const QString &route);

// Live room: LivePage(liveId, live, ghost).
void openLivePage(const QString &liveId, const QJsonObject &live, bool ghost);

// Messaging and discovery: the Chat service.
class Chat : public QObject {
    Q_OBJECT
public:
    static Chat *instance();
    void start() {}
    QString openId() const { return {}; }
    IntNotifier *badge() { return &m_badge; }
    IntNotifier *activityUnread() { return &m_activityUnread; }

signals:
    void events(const QJsonObject &event);

private:
    using QObject::QObject;
    IntNotifier m_badge;
    IntNotifier m_activityUnread;
};
// Messaging and discovery: UnreadBadge, the red count pill ("99+" from 100),
// drawn centred on `center`; nothing for a count below 1.
void paintUnreadBadge(QPainter &p, const QPointF &center, int count);
// Messaging and discovery: Discover, Messages and SearchPage, openActivity,
// ChatPage, InboxChat.
QWidget *discoverPage();
QWidget *messagesPage(bool active);
void openSearch();
void openActivity(const QString &commentId, const QString &kind, const QString &username,
                  const QString &videoId);
void openChat(const QString &conversationId);
void openInboxChat(const QString &conversationId);

// Short videos: HomeFeed, postVideo, homeAgain, videoCleanShown, videoTheater.
QWidget *homeFeed(bool active);
void postVideo(QWidget *context);
IntNotifier *homeAgain();
BoolNotifier *videoCleanShown();
BoolNotifier *videoTheater();

// Live studio: openStudio and GoLive.
void openStudio(QWidget *context, std::function<void()> closed);
void goLive(QWidget *context, std::function<void()> closed);


// Agencies: AgencyIntent::resume, MyAgency, AgencyDetail.
void agencyIntentResume(QWidget *context);
void openMyAgency();
void openAgencyDetail(const QString &agencyId);

// Admin panel and dashboards: refreshPendingAgencies, pendingAgencies,
// openPlatformPanel, openAgencyPanel, MenuAction, MenuFooter.
void refreshPendingAgencies();
IntNotifier *pendingAgencies();
void openPlatformPanel(QWidget *context);
void openAgencyPanel(QWidget *context, const QJsonObject &agency);
struct MenuAction {
    char16_t icon = 0;
    QString label;
    std::function<void()> tap;
    bool selected = false;
    IntNotifier *badge = nullptr;
};
// The footer stand-in lists only the extra actions it is given.
QWidget *menuFooter(bool compact, const QList<MenuAction> &actions);

} // namespace tamvo::app::pending
