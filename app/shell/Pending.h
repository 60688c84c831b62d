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
// read it). With `back` it offers a way back on its navigator while there is
// a page below it.
class PendingPage : public QWidget {
    Q_OBJECT
public:
    PendingPage(const QString &title, const QString &route, bool back, QWidget *parent = nullptr);
    QString route() const { return m_route; }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    QString m_route;
    QWidget *m_back = nullptr;
};

// Pushes a PendingPage on the app's navigator.
void push(const QString &title, const QString &route);


// Messaging and discovery: the Chat service.
class Chat : public QObject {
    Q_OBJECT
public:
    static Chat *instance();
    void start() {}
    QString openId() const { return {}; }
    IntNotifier *badge() { return &m_badge; }
    IntNotifier *activityUnread() { return &m_activityUnread; }
    IntNotifier *inboxUnread() { return &m_inboxUnread; }

signals:
    void events(const QJsonObject &event);

private:
    using QObject::QObject;
    IntNotifier m_badge;
    IntNotifier m_activityUnread;
    IntNotifier m_inboxUnread;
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


// Agencies: AgencyIntent::resume, MyAgency, AgencyDetail.
void agencyIntentResume(QWidget *context);
void openMyAgency();
void openAgencyDetail(const QString &agencyId);

// The panel's links to the pages above it: the live room's page, profiles,
// and the stand-ins below for the pages that come later. Set at start.
void linkPanel();
// Agencies: AgencyDetail(id, section) and AgencySignup(agencyId).
QWidget *agencyDetailPage(const QString &agencyId, const QString &section);
QWidget *agencySignupPage(const QString &agencyId);
// Admin pages: the administrators' pages and settings tabs by their panel key
// ("users", "agencies", "withdrawals", "reports", "general", "payments",
// "integrations", "comms", "gifts", "packages", "paramHistory",
// "ghostHistory").
QWidget *adminPage(const QString &key);
// Messaging: ActivityPage and InboxPage.
QWidget *activityPage();
QWidget *inboxPage();

} // namespace tamvo::app::pending
