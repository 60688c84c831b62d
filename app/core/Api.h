#pragma once

#include "core/ApiException.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace tamvo::app {

// Cancels the calls it was handed to. Owned by the caller (a screen member,
// say); cancelling ends those calls with "Envio cancelado." and status 0.
class ApiCancel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void cancel();
    bool isCancelled() const { return m_cancelled; }

signals:
    void cancelled();

private:
    bool m_cancelled = false;
};

// One request in flight. It belongs to the API client and deletes itself
// after `finished`; keep it in a QPointer if it must be reached later.
class ApiCall : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const ApiResult &)>;

    // Calls `fn` with the result once the call ends, but only while `context`
    // still exists, so a closed screen never hears back.
    ApiCall *then(QObject *context, Handler fn);
    bool isFinished() const { return m_finished; }
    const ApiResult &result() const { return m_result; }

signals:
    void progress(double fraction);
    void finished(const tamvo::app::ApiResult &result);

private:
    friend class ApiClient;
    explicit ApiCall(QObject *parent);
    ~ApiCall() override;
    void finish(ApiResult result);

    enum class Abort { None, Cancelled, TimedOut, TooLarge };
    QPointer<QNetworkReply> m_reply;
    QPointer<QTimer> m_timer;
    std::unique_ptr<QIODevice> m_stream;
    Abort m_abort = Abort::None;
    bool m_connected = false;
    bool m_finished = false;
    qint64 m_length = -1;
    std::chrono::milliseconds m_receiveTimeout{30000};
    QString m_sessionToken; // the session the call was made in
    std::function<void(double)> m_onProgress;
    ApiResult m_result;
};

// A query string's entries in the caller's order.
using ApiQuery = QList<std::pair<QString, QVariant>>;

// Optional parts of a request.
struct ApiOptions {
    // Sent as the query string in this order; entries whose value is null
    // are left out.
    ApiQuery query;
    ApiCancel *cancel = nullptr;
    std::function<void(double)> onProgress;
    QString contentType;
};

// The one client of the service's HTTPS JSON interface. Every call adds the
// app's headers, completes with the decoded reply of a 2xx status and turns
// every other outcome into an ApiException carried in the result.
class Api {
public:
    // The largest reply body a call takes; a longer one is cut off as it
    // arrives and fails.
    static constexpr qint64 kMaxReplyBytes = 8 * 1024 * 1024;

    static ApiCall *get(const QString &path, const ApiQuery &query = {});
    static ApiCall *post(const QString &path, const QJsonObject &body = {});
    static ApiCall *put(const QString &path, const QJsonObject &body);
    static ApiCall *del(const QString &path, const QJsonObject &body = {});
    // POST "/user/me/picture" with the raw image bytes.
    static ApiCall *upload(const QByteArray &bytes, const QString &contentType,
                           const ApiOptions &options = {});
    // PUT of a stream the call takes over; `length` below 0 when unknown.
    static ApiCall *uploadStream(const QString &path, std::unique_ptr<QIODevice> stream,
                                 qint64 length, const QString &contentType,
                                 const ApiOptions &options = {});

    // The failure of a call that got no reply: "Sem conexão com o Tamvo...",
    // action "#MSG", status 0.
    static ApiException noConnectionError();

    // The confirmation text of a successful reply ("$success".msg), else the
    // fallback, else "Tudo certo!".
    static QString successMessage(const QJsonValue &reply, const QString &fallback = {});

    // Reads the app's version and build number.
    static void init();
    static QString version();
    static QString build();

    // The handler of the service's "#LOGOUT", "#UPGRADE" and "#VERIFY".
    using ActionHandler = std::function<void(const QString &action, const QString &message)>;
    static void setOnAction(ActionHandler handler);
    // The push token, once known; sent as "fcm-token".
    static void setPushToken(const QString &token);

    // The one place request paths are built: every "{}" in `pattern` takes the
    // next value encoded as a single path segment, so a value holding "/",
    // "?", "#" or ".." stays inside its segment. A value that is empty, "."
    // or ".." gives an empty path, which the client refuses to send.
    static QString path(const QString &pattern, const QStringList &values);
    static QString segment(const QString &value);

    // The headers of a request, in the order they are sent.
    static QList<std::pair<QByteArray, QByteArray>> headers();
    // The API client's network manager (one for the whole run).
    static QNetworkAccessManager *network();
};

} // namespace tamvo::app
