#pragma once

#include "core/ApiException.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <functional>

namespace tamvo::app {

class TokenStore;

// Who is signed in: the session token and the signed-in user's record as the
// service last sent it (GET "/user/me"). Notifies `changed` when either moves.
class Session : public QObject {
    Q_OBJECT
public:
    // Continuations run only while their context object lives.
    using Done = std::function<void(const ApiResult &result)>;

    static Session *instance();

    // Null when signed out.
    QString token() const { return m_token; }
    // Empty when there is no record.
    const QJsonObject &user() const { return m_user; }
    bool hasUser() const { return m_hasUser; }

    // Writes one field of the signed-in user's record in place, without
    // telling listeners (a gift's new `level`); nothing when signed out.
    void patchUser(const QString &key, const QJsonValue &value);

    bool isAdmin() const;
    bool isStreamer() const;
    QList<QJsonObject> agencies() const;

    // Starts a session from a sign-in reply: loads the record with its
    // `securityToken` and stores the token only once that worked; a failed
    // start leaves no token. The result is the refresh's.
    void start(const QJsonValue &reply, QObject *context = nullptr, Done done = {});
    // A token longer than this, empty or holding control characters is refused.
    static constexpr int kMaxTokenChars = 4096;
    static bool acceptableToken(const QString &token);
    // The stored session: value true when it is valid, false when there is
    // none; 401/403 end it, any other failure keeps the stored token.
    void restore(QObject *context = nullptr, Done done = {});
    // Reloads the record from GET "/user/me".
    void refresh(QObject *context = nullptr, Done done = {});
    // Tells the service (its answer does not matter) and clears.
    void logout(QObject *context = nullptr, std::function<void()> done = {});
    void clear(QObject *context = nullptr, std::function<void()> done = {});

signals:
    void changed();
    // Emitted while clearing, after the realtime channel closed: the push
    // registration flag and the chat counters reset themselves here.
    void clearing();

private:
    Session();
    TokenStore *m_store;
    QString m_token;
    QJsonObject m_user;
    bool m_hasUser = false;
};

} // namespace tamvo::app
