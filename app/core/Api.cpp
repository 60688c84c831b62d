/*
 * Carries the app's HTTP calls to its server and turns each outcome into one ApiResult. The static
 * Api functions build a body and options and hand them to the single ApiClient, whose send()
 * returns an ApiCall at once and fills it in later from the event loop. Timeouts, cancellation and
 * size limits note their reason on the call and abort the reply; onFinished then reads that
 * reason, the status and the body. ApiCall::finish settles the call, tells the action handler
 * about session-wide refusals, and schedules the call's own deletion. Version, build, push token
 * and handler are file-wide state, so Api::init has to run before the first request for the
 * headers to carry real values.
 */
#include "core/Api.h"

#include "core/ApiDecode.h"
#include "core/I18n.h"
#include "core/Network.h"
#include "core/Platform.h"
#include "core/Session.h"
#include "core/Timers.h"

#include "core/Tls.h"
#include "engine/BuildInfo.h"
#include "engine/platform/AppInfo.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace tamvo::app {

using namespace std::chrono_literals;

namespace {

// The connect limit runs until the first sign of a working connection. After that a receive limit
// takes over, and it measures silence rather than total time, because progress restarts it.
constexpr auto kConnectTimeout = 20s;
constexpr auto kReceiveTimeout = 30s;
constexpr auto kStreamReceiveTimeout = 120s;

QString s_version;
QString s_build;
QString s_pushToken;
Api::ActionHandler s_onAction;

QString noConnectionText()
{
    return t(QStringLiteral("Sem conexão com o Tamvo. Confira sua internet e tente de novo."));
}

QString unexpectedErrorText()
{
    return t(QStringLiteral("Opa, deu um erro inesperado. Tente de novo em instantes."));
}

// Parameters after the semicolon are dropped before comparing, so "application/problem+json;
// charset=utf-8" counts as JSON through its "+json" ending.
bool isJsonType(const QByteArray &contentType)
{
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    return type == "application/json" || (type.startsWith("application/") && type.endsWith("+json"));
}

// The text form of a record value the server meant as text.
QString queryValueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return QJsonValue(value).toVariant().toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    default:
        // Null and undefined give a null string; the callers here test for both first and keep
        // their fallback text instead.
        return {};
    }
}

QString queryText(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

// Such a value leaves its parameter out of the query altogether, while an empty string still goes
// out as "key=".
bool isNullValue(const QVariant &value) { return !value.isValid() || value.isNull(); }

// A header value with a line break or another control character could add
// headers of its own; such a value is not sent.
bool headerSafe(const QString &value)
{
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

// Failures of the transfer itself, as opposed to the error statuses Qt also
// reports as errors (4xx and 5xx, which still carry a status and a body).
bool isTransportError(QNetworkReply::NetworkError error)
{
    // This leans on the numeric order of Qt's enum, where connection and proxy errors come before
    // ContentAccessDenied. ProtocolInvalidOperationError is left out on purpose: Qt reports it for
    // a 400, which has a body worth reading.
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
           || error == QNetworkReply::ProtocolFailure || error == QNetworkReply::ProtocolUnknownError;
}

} // namespace

// The single network manager and the protocol around it.
class ApiClient : public QObject {
public:
    // The client is created on first use as a child of the application object, so a
    // QCoreApplication must exist by then, and the pointer must not be used once that object is
    // gone.
    static ApiClient *instance()
    {
        static ApiClient *single = new ApiClient;
        return single;
    }

    QNetworkAccessManager *network() { return &m_network; }

    // The kind decides which fields count: data for Json and Bytes, stream and length for Stream.
    // A length of -1 means unknown. The owned stream makes the struct move-only.
    struct Body {
        enum Kind { None, Json, Bytes, Stream } kind = None;
        QByteArray data;
        std::unique_ptr<QIODevice> stream;
        qint64 length = -1;
    };

    ApiCall *send(const QByteArray &method, const QString &path, Body body, const ApiOptions &options);

private:
    ApiClient() : QObject(QCoreApplication::instance())
    {
        Network::endWithApplication(&m_network);
        // Requests carry the session token in a header, so a redirect is followed only to the same
        // scheme, host and port.
        m_network.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        m_tls = appTls();
    }

    // Finishing one event loop turn later lets the caller attach then() to the returned call
    // first. The call is the timer's context, so nothing fires if it is deleted meanwhile.
    void failLater(ApiCall *call, ApiException error)
    {
        QTimer::singleShot(0, call, [call, error] { call->finish(ApiResult::failure(error)); });
    }
    void onFinished(ApiCall *call, QNetworkReply *reply);
    static void markConnected(ApiCall *call);
    static void restartTimer(ApiCall *call, std::chrono::milliseconds duration);

    QNetworkAccessManager m_network;
    QSslConfiguration m_tls;
};

// ---- ApiCancel / ApiCall ----------------------------------------------------

void ApiCancel::cancel()
{
    if (m_cancelled)
        return;
    // The flag is set before the signal, so a slot that asks isCancelled() sees true. It is never
    // reset, which makes the object good for one cancellation.
    m_cancelled = true;
    emit cancelled();
}

ApiCall::ApiCall(QObject *parent) : QObject(parent) {}

ApiCall::~ApiCall()
{
    // The reply reads the stream until it is gone: it goes first.
    delete m_reply.data();
}

// Works before and after the call has finished, and the handler is not run from inside then()
// itself. The context bounds the handler's life: once it is destroyed the handler is dropped, and
// a null context means it is not registered.
ApiCall *ApiCall::then(QObject *context, Handler fn)
{
    if (!context)
        return this;
    if (m_finished) {
        // The finished signal has already gone out, so the stored result is replayed. It is copied
        // into the lambda because the call may be deleted before the timer fires.
        QTimer::singleShot(0, context, [fn = std::move(fn), result = m_result] {
            try {
                fn(result);
            } catch (...) {
            }
        });
        return this;
    }
    connect(this, &ApiCall::finished, context, [fn = std::move(fn)](const ApiResult &result) {
        try {
            fn(result);
        } catch (...) {
            // A screen's continuation must not take the event loop down.
        }
    });
    return this;
}

// The first result wins and later ones are ignored, so a timeout, a cancellation and a real reply
// cannot both be delivered. Whoever holds the call must not keep the pointer past this point,
// since deleteLater() ends it.
void ApiCall::finish(ApiResult result)
{
    if (m_finished)
        return;
    // Set before any outside code runs, so a handler that leads back here returns at once.
    m_finished = true;
    m_result = std::move(result);
    if (m_timer)
        m_timer->stop();
    if (!m_result.ok()) {
        const QString &action = m_result.error().action();
        // A refusal of a session already gone says nothing of the current one.
        const bool stale = action == QLatin1String("#LOGOUT") && m_sessionToken != Session::instance()->token();
        if (s_onAction && !stale
            && (action == QLatin1String("#LOGOUT") || action == QLatin1String("#UPGRADE")
                || action == QLatin1String("#VERIFY"))) {
            try {
                s_onAction(action, m_result.error().message());
            } catch (...) {
            }
        }
    }
    // The action handler has already run by now, so continuations see whatever state it left
    // behind.
    emit finished(m_result);
    deleteLater();
}

// ---- the protocol -------------------------------------------------------------

void ApiClient::markConnected(ApiCall *call)
{
    // Several signals can report the connection first; only the earliest one swaps the connect
    // limit for the receive limit.
    if (call->m_connected || call->m_finished)
        return;
    call->m_connected = true;
    restartTimer(call, call->m_receiveTimeout);
}

void ApiClient::restartTimer(ApiCall *call, std::chrono::milliseconds duration)
{
    // Each call keeps one timer and rearms it. setInterval knows nothing of the Timers scaling, so
    // the duration is scaled here by hand.
    if (call->m_timer) {
        call->m_timer->setInterval(Timers::scaled(duration, Timers::Guard));
        call->m_timer->start();
        return;
    }
    call->m_timer = Timers::singleShot(call, duration, [call] {
        if (call->m_finished || !call->m_reply)
            return;
        // The reason has to be in place before abort(), because aborting finishes the reply and
        // onFinished reads m_abort to choose the error.
        call->m_abort = ApiCall::Abort::TimedOut;
        call->m_reply->abort();
    }, Timers::Guard);
}

// Builds and starts one request. The returned call belongs to the client and deletes itself after
// finishing. Errors found here also arrive through the call, so callers have a single path to
// handle.
ApiCall *ApiClient::send(const QByteArray &method, const QString &path, Body body,
                         const ApiOptions &options)
{
    auto *call = new ApiCall(this);
    call->m_onProgress = options.onProgress;
    call->m_length = body.length;

    // The path must already be encoded and hold no query or fragment. Api::path returns an empty
    // string when its values do not fit, and that ends up here as an ordinary failure without
    // touching the network.
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('?'))
        || path.contains(QLatin1Char('#'))) {
        failLater(call, ApiException(unexpectedErrorText(), QStringLiteral("#MSG"), 0));
        return call;
    }

    QUrl url = BuildInfo::apiUrl();
    QString basePath = url.path(QUrl::FullyEncoded);
    // Trailing slashes go because the path brings its own: "/v1/" and "/user/me" join as
    // "/v1/user/me".
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path, QUrl::StrictMode);
    QStringList pairs;
    for (const auto &[key, v] : options.query) {
        if (isNullValue(v))
            continue;
        // A list repeats its key, so tag with [a, b] becomes "tag=a&tag=b". Null items are skipped
        // and an empty list adds nothing.
        const QVariantList values = v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList
                                        ? v.toList()
                                        : QVariantList{v};
        for (const QVariant &one : values) {
            if (isNullValue(one))
                continue;
            // Key and value are encoded before joining, so an "&" inside a value becomes %26 and
            // cannot split the pair.
            pairs << QString::fromLatin1(QUrl::toPercentEncoding(key) + '='
                                         + QUrl::toPercentEncoding(queryText(one)));
        }
    }
    if (!pairs.isEmpty())
        url.setQuery(pairs.join(QLatin1Char('&')), QUrl::StrictMode);

    QNetworkRequest request(url);
    request.setSslConfiguration(m_tls);
    // Remembered for finish(), which compares it with the token current when the answer arrives.
    call->m_sessionToken = Session::instance()->token();
    for (const auto &[name, value] : Api::headers())
        request.setRawHeader(name, value);
    if (body.kind == Body::Bytes)
        request.setRawHeader("content-length", QByteArray::number(body.data.size()));
    if (body.kind == Body::Stream && body.length >= 0)
        request.setRawHeader("content-length", QByteArray::number(body.length));
    request.setRawHeader("content-type", options.contentType.isEmpty()
                                             ? QByteArrayLiteral("application/json")
                                             : options.contentType.toUtf8());
    // Only a stream of known length gets the longer silence limit; one of unknown length is held
    // to 30 seconds like any other request.
    if (body.kind == Body::Stream && body.length >= 0)
        call->m_receiveTimeout = kStreamReceiveTimeout;
    else
        call->m_receiveTimeout = kReceiveTimeout;

    QNetworkReply *reply = nullptr;
    if (body.kind == Body::Stream) {
        // The call takes ownership before sending, since the reply reads from this device for as
        // long as it lives.
        call->m_stream = std::move(body.stream);
        reply = m_network.sendCustomRequest(request, method, call->m_stream.get());
    } else if (body.kind == Body::None) {
        reply = m_network.sendCustomRequest(request, method);
    } else {
        reply = m_network.sendCustomRequest(request, method, body.data);
    }
    // With the call as parent, the reply stays readable in onFinished and goes away together with
    // the call.
    reply->setParent(call);
    call->m_reply = reply;

    restartTimer(call, kConnectTimeout);
    connect(reply, &QNetworkReply::requestSent, call, [call] { markConnected(call); });
    connect(reply, &QNetworkReply::metaDataChanged, call, [call] { markConnected(call); });
    connect(reply, &QNetworkReply::uploadProgress, call, [call](qint64 sent, qint64 total) {
        // Qt closes an upload with a (0, 0) report that means nothing.
        if (sent == 0 && total == 0 && call->m_connected)
            return;
        // Bytes going out prove the connection is up. Each report restarts the limit, so an upload
        // of ten minutes is fine as long as no single pause reaches the limit.
        if (sent > 0) {
            if (call->m_connected)
                restartTimer(call, call->m_receiveTimeout);
            else
                markConnected(call);
        }
        // The declared length stands in when Qt does not know the total: 512 sent of a declared
        // 2048 gives 0.25. With neither known the fraction stays 0.
        double fraction = 0;
        if (total >= 1)
            fraction = double(sent) / double(total);
        else if (call->m_length >= 1)
            fraction = double(sent) / double(call->m_length);
        emit call->progress(fraction);
        if (call->m_onProgress) {
            try {
                call->m_onProgress(fraction);
            } catch (...) {
            }
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, call, [call](qint64 received, qint64 total) {
        // Testing the announced total as well stops an oversized reply before its body is
        // downloaded; an unknown total is -1 and passes. An abort reason already set is kept.
        if (received > Api::kMaxReplyBytes || total > Api::kMaxReplyBytes) {
            if (call->m_abort == ApiCall::Abort::None && call->m_reply) {
                call->m_abort = ApiCall::Abort::TooLarge;
                call->m_reply->abort();
            }
            return;
        }
        if (received > 0 && call->m_connected)
            restartTimer(call, call->m_receiveTimeout);
    });
    connect(reply, &QNetworkReply::finished, call, [this, call, reply] { onFinished(call, reply); });

    if (options.cancel) {
        if (options.cancel->isCancelled()) {
            call->m_abort = ApiCall::Abort::Cancelled;
            // Put off by one turn so the caller can still attach then() before the failure is
            // delivered.
            QTimer::singleShot(0, reply, [reply] { reply->abort(); });
        } else {
            // The call is the connection's context, so one ApiCancel can serve several calls and
            // outlive them.
            connect(options.cancel, &ApiCancel::cancelled, call, [call] {
                if (call->m_finished || !call->m_reply)
                    return;
                call->m_abort = ApiCall::Abort::Cancelled;
                call->m_reply->abort();
            });
        }
    }
    return call;
}

// Turns a finished reply into a result, and the order of the tests matters. A local abort also
// shows up as a transport error, so Cancelled and TooLarge must be ruled out first or both would
// read as a lost connection.
void ApiClient::onFinished(ApiCall *call, QNetworkReply *reply)
{
    if (call->m_finished)
        return;
    const QString msg = QStringLiteral("#MSG");
    if (call->m_abort == ApiCall::Abort::Cancelled) {
        call->finish(ApiResult::failure(ApiException(t(QStringLiteral("Envio cancelado.")), msg, 0)));
        return;
    }
    // Without an HTTP status the attribute is invalid and converts to 0, which is treated below as
    // no answer.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (call->m_abort == ApiCall::Abort::TooLarge) {
        call->finish(ApiResult::failure(ApiException(unexpectedErrorText(), msg, status)));
        return;
    }
    // A reply cut short (the link closed before the declared length, a
    // broken transfer) is no reply, whatever status and part of a body came.
    if (call->m_abort == ApiCall::Abort::TimedOut || status == 0 || isTransportError(reply->error())) {
        // Dropping the kept connections makes the next attempt start with a fresh one.
        if (status == 0 && reply->error() == QNetworkReply::SslHandshakeFailedError)
            m_network.clearConnectionCache();
        call->finish(ApiResult::failure(ApiException(noConnectionText(), msg, 0)));
        return;
    }
    // Only what arrived: read(n) reserves n bytes first, and an 8 MiB block
    // per reply leaves the allocator serving every smaller one from the heap.
    const QByteArray raw = reply->read(std::min(reply->bytesAvailable(), Api::kMaxReplyBytes + 1));
    // Reading up to one byte past the limit is what tells the cases apart: a body of exactly
    // kMaxReplyBytes passes, one byte more fails.
    if (raw.size() > Api::kMaxReplyBytes) {
        call->finish(ApiResult::failure(ApiException(unexpectedErrorText(), msg, status)));
        return;
    }
    // Left unset only when a JSON reply does not decode. An empty body without a JSON type becomes
    // null, so a bare 204 still succeeds, and any other type is handed over as a string.
    std::optional<QJsonValue> body;
    if (isJsonType(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()))
        body = decodeJsonReply(raw);
    else if (raw.isEmpty())
        body = QJsonValue(QJsonValue::Null);
    else
        body = QJsonValue(QString::fromUtf8(raw));

    if (status >= 200 && status <= 299) {
        if (!body)
            call->finish(ApiResult::failure(ApiException(unexpectedErrorText(), msg, status)));
        else
            call->finish(ApiResult::success(*body));
        return;
    }
    // The generic text and "#MSG" hold unless the server supplies better, each on its own. A 403
    // with {"$error":{"msg":"X","action":"#VERIFY"}} yields X and "#VERIFY", which finish() passes
    // to the action handler; with msg alone the action stays "#MSG".
    QString message = unexpectedErrorText();
    QString action = msg;
    if (body && body->isObject()) {
        const QJsonValue error = body->toObject().value(QStringLiteral("$error"));
        if (error.isObject()) {
            const QJsonObject record = error.toObject();
            const QJsonValue m = record.value(QStringLiteral("msg"));
            if (!m.isUndefined() && !m.isNull())
                message = queryValueText(m);
            const QJsonValue a = record.value(QStringLiteral("action"));
            if (!a.isUndefined() && !a.isNull())
                action = queryValueText(a);
        }
    }
    call->finish(ApiResult::failure(ApiException(message, action, status)));
}

// ---- Api ------------------------------------------------------------------------

ApiCall *Api::get(const QString &path, const ApiQuery &query)
{
    ApiOptions options;
    options.query = query;
    return ApiClient::instance()->send("GET", path, {}, options);
}

namespace {
// An empty object is still sent, as "{}", so POST, PUT and DELETE from here always have a body.
ApiClient::Body jsonBody(const QJsonObject &body)
{
    ApiClient::Body b;
    b.kind = ApiClient::Body::Json;
    b.data = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return b;
}
} // namespace

ApiCall *Api::post(const QString &path, const QJsonObject &body)
{
    return ApiClient::instance()->send("POST", path, jsonBody(body), {});
}

ApiCall *Api::put(const QString &path, const QJsonObject &body)
{
    return ApiClient::instance()->send("PUT", path, jsonBody(body), {});
}

ApiCall *Api::del(const QString &path, const QJsonObject &body)
{
    return ApiClient::instance()->send("DELETE", path, jsonBody(body), {});
}

// The path is fixed, and the contentType argument replaces whatever the options hold.
ApiCall *Api::upload(const QByteArray &bytes, const QString &contentType, const ApiOptions &options)
{
    ApiClient::Body b;
    b.kind = ApiClient::Body::Bytes;
    b.data = bytes;
    ApiOptions o = options;
    o.contentType = contentType;
    return ApiClient::instance()->send("POST", QStringLiteral("/user/me/picture"), std::move(b), o);
}

// Takes ownership of the stream. A null stream is sent as an empty body, and one not yet open is
// opened for reading. A negative length means unknown: no content-length header is set here and
// the shorter receive limit applies.
ApiCall *Api::uploadStream(const QString &path, std::unique_ptr<QIODevice> stream, qint64 length,
                           const QString &contentType, const ApiOptions &options)
{
    ApiClient::Body b;
    b.kind = ApiClient::Body::Stream;
    b.stream = std::move(stream);
    if (!b.stream)
        b.stream = std::make_unique<QBuffer>();
    if (!b.stream->isOpen())
        b.stream->open(QIODevice::ReadOnly);
    b.length = length;
    ApiOptions o = options;
    o.contentType = contentType;
    return ApiClient::instance()->send("PUT", path, std::move(b), o);
}

QString Api::successMessage(const QJsonValue &reply, const QString &fallback)
{
    // Null and empty differ: a null fallback selects the default text, while an empty one is
    // returned as it is.
    const QString otherwise = fallback.isNull() ? t(QStringLiteral("Tudo certo!")) : fallback;
    if (!reply.isObject())
        return otherwise;
    const QJsonValue success = reply.toObject().value(QStringLiteral("$success"));
    if (!success.isObject())
        return otherwise;
    const QJsonValue msg = success.toObject().value(QStringLiteral("msg"));
    if (msg.isUndefined() || msg.isNull())
        return otherwise;
    return queryValueText(msg);
}

ApiException Api::noConnectionError()
{
    return ApiException(noConnectionText(), QStringLiteral("#MSG"), 0);
}

void Api::init()
{
    AppInfo *info = Platform::appInfo();
    s_version = info->version();
    s_build = info->buildNumber();
}

QString Api::version() { return s_version; }
QString Api::build() { return s_build; }

// There is one handler at a time; setting another replaces it, and an empty one turns the notices
// off.
void Api::setOnAction(ActionHandler handler) { s_onAction = std::move(handler); }
void Api::setPushToken(const QString &token) { s_pushToken = token; }

// A slash becomes %2F, so a value containing one stays a single path segment.
QString Api::segment(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Fills each "{}" in order with an encoded value: "/user/{}/chat/{}" with "a b" and "7" gives
// "/user/a%20b/chat/7". Too few or too many values, or one that is not allowed, give a null
// string, which send() refuses.
QString Api::path(const QString &pattern, const QStringList &values)
{
    QString out;
    qsizetype next = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = pattern.indexOf(QLatin1String("{}"), from);
        if (at < 0)
            break;
        if (next >= values.size())
            return {};
        const QString &value = values.at(next++);
        // "." and ".." are dot segments to every URL parser, encoded or not.
        if (value.isEmpty() || value == QLatin1String(".") || value == QLatin1String(".."))
            return {};
        out += pattern.mid(from, at - from);
        out += segment(value);
        // The search goes on in the pattern, not in the output, so a value that itself contains
        // "{}" is not filled again.
        from = at + 2;
    }
    if (next != values.size())
        return {};
    out += pattern.mid(from);
    return out;
}

// Built anew for each request, so a changed session, push token or language takes effect from the
// next one.
QList<std::pair<QByteArray, QByteArray>> Api::headers()
{
    QList<std::pair<QByteArray, QByteArray>> list{
        {"system", "macos"},
        {"version", s_version.toUtf8()},
        {"build", s_build.toUtf8()},
        {"model", "macos"},
    };
    const QString token = Session::instance()->token();
    // A token that fails the check is left out without an error, and the request goes out with no
    // session.
    if (!token.isNull() && headerSafe(token))
        list.append({"security-token", token.toUtf8()});
    if (!s_pushToken.isEmpty() && headerSafe(s_pushToken))
        list.append({"fcm-token", s_pushToken.toUtf8()});
    list.append({"accept-language", I18n::instance()->header().toUtf8()});
    return list;
}

// Shares the manager and its redirect policy, but not the TLS configuration, which send() sets on
// each request.
QNetworkAccessManager *Api::network() { return ApiClient::instance()->network(); }

} // namespace tamvo::app
