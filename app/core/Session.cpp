/*
 * Holds who is signed in: the token in memory, its stored copy and the user record that refresh()
 * loads. Both start() and restore() put a token in m_token first, then let refresh() prove it
 * against the service before reporting success. Signing out, and a restore refused with 401 or
 * 403, end in clear(), which empties memory, closes the realtime link and removes the stored
 * token. Results go back through deliver(), which checks that the caller's context still exists.
 */
#include "core/Session.h"

#include "core/Api.h"
#include "core/I18n.h"
#include "core/Realtime.h"
#include "core/TokenStore.h"

#include <QCoreApplication>
#include <QPointer>

namespace tamvo::app {

namespace {

// Runs `done` only while `context` (when given) still exists.
template <typename Fn, typename... Args> void deliver(const QPointer<QObject> &context, bool hadContext, const Fn &done, Args &&...args)
{
    // A null QPointer can mean that no context was given or that it has been destroyed; hadContext
    // tells the two apart, and only the second stops the call.
    if (!done || (hadContext && !context))
        return;
    // An exception from a callback ends here instead of unwinding into the event loop or the
    // signal code that called it.
    try {
        done(std::forward<Args>(args)...);
    } catch (...) {
    }
}

} // namespace

Session *Session::instance()
{
    // The constructor takes the application object as parent, so the first call has to come after
    // QCoreApplication is created.
    static Session *single = new Session;
    return single;
}

Session::Session() : QObject(QCoreApplication::instance()), m_store(new TokenStore(this)) {}

void Session::patchUser(const QString &key, const QJsonValue &value)
{
    // Without a record nothing is written, so m_user stays empty while m_hasUser is false. A
    // patched field lasts until the next refresh() replaces the whole record.
    if (m_hasUser)
        m_user.insert(key, value);
}

bool Session::isAdmin() const
{
    // Only a JSON true counts: a missing field, the number 1 or the string "true" all give false.
    return m_user.value(QStringLiteral("isAdmin")) == QJsonValue(true);
}

bool Session::isStreamer() const
{
    return m_user.value(QStringLiteral("isStreamer")) == QJsonValue(true);
}

QList<QJsonObject> Session::agencies() const
{
    QList<QJsonObject> list;
    const QJsonValue value = m_user.value(QStringLiteral("agencies"));
    if (!value.isArray())
        return list;
    for (const QJsonValue &entry : value.toArray())
        if (entry.isObject())
            list.append(entry.toObject());
    return list;
}

bool Session::acceptableToken(const QString &token)
{
    // Length counts UTF-16 units, so 4096 pass and 4097 are refused.
    if (token.isEmpty() || token.size() > kMaxTokenChars)
        return false;
    for (const QChar c : token)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

void Session::start(const QJsonValue &reply, QObject *context, Done done)
{
    const QPointer<QObject> ctx(context);
    const bool hadContext = context != nullptr;
    const QJsonValue token = reply.toObject().value(QStringLiteral("securityToken"));
    const ApiException unexpected(t(QStringLiteral("Opa, deu um erro inesperado. Tente de novo.")),
                                  QStringLiteral("#MSG"), 0);
    if (!token.isString() || !acceptableToken(token.toString())) {
        m_token = QString();
        // Queued so that the caller gets its answer after start() has returned, as with the
        // network path.
        QMetaObject::invokeMethod(this, [=] { deliver(ctx, hadContext, done, ApiResult::failure(unexpected)); },
                                  Qt::QueuedConnection);
        return;
    }
    // The token is kept only once the service has taken it for "/user/me":
    // a start that fails leaves nothing stored and nothing in memory.
    const QString started = token.toString();
    m_token = started;
    // The context is this session, not the caller's: storing or removing the token must still
    // happen when the caller is destroyed during the request.
    refresh(this, [this, ctx, hadContext, done, started, unexpected](const ApiResult &result) {
        // A logout or a second start() during the request changes m_token. The store then belongs
        // to that later step, so this one must neither write nor remove.
        const bool current = m_token == started;
        if (result.ok() && current) {
            m_store->write(started, [ctx, hadContext, done, result] { deliver(ctx, hadContext, done, result); });
            return;
        }
        const ApiResult failed = result.ok() ? ApiResult::failure(unexpected) : result;
        if (!current) {
            // Signed out or started again meanwhile: this start is over.
            deliver(ctx, hadContext, done, failed);
            return;
        }
        m_token = QString();
        m_store->remove([ctx, hadContext, done, failed] { deliver(ctx, hadContext, done, failed); });
    });
}

void Session::restore(QObject *context, Done done)
{
    const QPointer<QObject> ctx(context);
    const bool hadContext = context != nullptr;
    m_store->read([this, ctx, hadContext, done](const QString &stored) {
        m_token = stored;
        // TokenStore::read() turns an empty value into a null string, so null is the one sign that
        // nothing is stored.
        if (stored.isNull()) {
            deliver(ctx, hadContext, done, ApiResult::success(false));
            return;
        }
        refresh(this, [this, ctx, hadContext, done](const ApiResult &result) {
            if (result.ok()) {
                deliver(ctx, hadContext, done, ApiResult::success(true));
                return;
            }
            const int status = result.error().status();
            // Only these two statuses mean the token was refused. After any other failure, such as
            // a 500, m_token also stays set, so a later refresh() can try again.
            if (status == 401 || status == 403) {
                clear(this, [ctx, hadContext, done, result] { deliver(ctx, hadContext, done, result); });
                return;
            }
            deliver(ctx, hadContext, done, result);
        });
    });
}

void Session::refresh(QObject *context, Done done)
{
    const QPointer<QObject> ctx(context);
    const bool hadContext = context != nullptr;
    Api::get(QStringLiteral("/user/me"))->then(this, [this, ctx, hadContext, done](const ApiResult &result) {
        if (!result.ok()) {
            deliver(ctx, hadContext, done, result);
            return;
        }
        // A successful answer that is not an object counts as a failure and leaves the previous
        // record untouched.
        if (!result.value().isObject()) {
            const ApiException error(t(QStringLiteral("Opa, deu um erro inesperado. Tente de novo.")),
                                     QStringLiteral("#MSG"), 0);
            deliver(ctx, hadContext, done, ApiResult::failure(error));
            return;
        }
        m_user = result.value().toObject();
        m_hasUser = true;
        emit changed();
        deliver(ctx, hadContext, done, result);
    });
}

void Session::logout(QObject *context, std::function<void()> done)
{
    const QPointer<QObject> ctx(context);
    const bool hadContext = context != nullptr;
    // The token stays in memory until the request finishes; clear() then runs on success and
    // failure alike.
    Api::post(QStringLiteral("/user/logout"))->then(this, [this, ctx, hadContext, done](const ApiResult &) {
        clear(this, [ctx, hadContext, done] { deliver(ctx, hadContext, done); });
    });
}

void Session::clear(QObject *context, std::function<void()> done)
{
    const QPointer<QObject> ctx(context);
    const bool hadContext = context != nullptr;
    // The order matters to listeners: during clearing() the token is already null and the realtime
    // link closed, but user() still returns the old record. By changed(), which waits for the
    // store, both are gone.
    m_token = QString();
    Realtime::instance()->close();
    emit clearing();
    m_user = QJsonObject();
    m_hasUser = false;
    m_store->remove([this, ctx, hadContext, done] {
        emit changed();
        deliver(ctx, hadContext, done);
    });
}

} // namespace tamvo::app
