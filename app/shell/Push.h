#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace tamvo::app {

// The data map of a push message: texts by key ("type", "liveId",
// "conversationId", "activityId", "kind", "username", "videoId",
// "commentId", "agencyId").
using PushData = QMap<QString, QString>;

struct PushMessage {
    bool hasNotification = false;
    QString title; // null when the notification has none
    QString body;
    PushData data;
};

// What the messaging service is set up with, from the configuration list.
struct PushOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString storageBucket;
    QString bundleId;
    QString clientId;
};

enum class PushPermission { denied, granted, provisional, notDetermined };

// The platform's push messaging service. Answers arrive on the GUI thread.
class PushProvider : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool hasApp() const = 0;
    // Sets the service up; false when it refuses the options.
    virtual bool initialize(const PushOptions &options) = 0;
    virtual void requestPermission(QObject *context, std::function<void(PushPermission)> done) = 0;
    // The device's token, or an error text.
    virtual void token(QObject *context, std::function<void(const QString &token, const QString &error)> done) = 0;
    // The message whose notification launched the app, if any.
    virtual void initialMessage(QObject *context, std::function<void(std::optional<PushMessage>)> done) = 0;

signals:
    void tokenRefreshed(const QString &token);
    void foreground(const tamvo::app::PushMessage &message);
    void opened(const tamvo::app::PushMessage &message);
};

// This desktop has no push service: it sets up, and the permission is denied.
class DesktopPushProvider : public PushProvider {
    Q_OBJECT
public:
    using PushProvider::PushProvider;
    bool hasApp() const override { return m_ready; }
    bool initialize(const PushOptions &) override;
    void requestPermission(QObject *context, std::function<void(PushPermission)> done) override;
    void token(QObject *context, std::function<void(const QString &, const QString &)> done) override;
    void initialMessage(QObject *context, std::function<void(std::optional<PushMessage>)> done) override;

private:
    bool m_ready = false;
};

// Push notifications: sets the messaging service up from the configuration
// list that ships with the app, asks to notify, keeps the token (sent by the
// API client as "fcm-token") and hands messages to the entry's handlers.
// Registration runs once per signed-in session, from Home.
class Push {
public:
    using Foreground = std::function<void(const QString &title, const QString &body, const PushData &data)>;
    using Open = std::function<void(const PushData &data)>;

    static QString token();
    static bool started();
    static void setOnForeground(Foreground handler);
    static void setOnOpen(Open handler);

    static void start();
    // Keeps a new token and tells the service at once when signed in.
    static void send(const QString &token);

    static bool ensureFirebase();
    static std::optional<PushOptions> firebaseOptions();
    // The configuration list as key -> text.
    static QMap<QString, QString> applePlist();
    static QMap<QString, QString> parsePlist(const QByteArray &xml);

    // The provider; the desktop one unless a test puts its own.
    static PushProvider *provider();
    static void setProvider(PushProvider *provider);
    // The configuration list's text; the shipped asset unless replaced.
    static void setConfig(const std::optional<QByteArray> &xml);
};

} // namespace tamvo::app
