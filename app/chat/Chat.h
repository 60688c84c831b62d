#pragma once

#include "ui/Ui.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

class QTimer;

namespace tamvo::app {

// The app's chat service: the unread counters of direct messages, activity
// and the support inbox, the badge of the Messages tab, the conversation on
// screen, and the permanent realtime handlers of chat, activity, inbox and
// agency events, which it republishes on `events` for everyone else.
class Chat : public QObject {
    Q_OBJECT
public:
    static Chat *instance();

    // Registers the handlers once, then connects, re-announces the open
    // conversation and refreshes the counters (on every call).
    void start();
    bool started() const { return m_started; }
    // Reads the counters (after the read on its way, if one is); every
    // failure is swallowed.
    void refresh();
    // One refresh 600 ms after the last call.
    void refreshSoon();
    // The conversation on screen; an empty id withdraws it.
    void open(const QString &conversationId);
    void typingIn(const QString &conversationId);
    // On sign-out: counters to 0, no conversation on screen.
    void clear();

    QString openId() const { return m_openId; }
    IntNotifier *chatUnread() { return &m_chatUnread; }
    IntNotifier *activityUnread() { return &m_activityUnread; }
    IntNotifier *inboxUnread() { return &m_inboxUnread; }
    // Direct messages plus activity; the inbox is not part of it.
    IntNotifier *badge() { return &m_badge; }

signals:
    // One map per event: `event` with the name, then the payload's entries.
    // Delivered queued, after the realtime handler has returned.
    void events(const QJsonObject &event);

private:
    Chat();
    void received(const QString &name, const QJsonValue &payload);
    void publish(const QString &name, const QJsonValue &payload);

    IntNotifier m_chatUnread;
    IntNotifier m_activityUnread;
    IntNotifier m_inboxUnread;
    IntNotifier m_badge;
    QString m_openId;
    bool m_started = false;
    QTimer *m_refreshTimer = nullptr;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
};

} // namespace tamvo::app
