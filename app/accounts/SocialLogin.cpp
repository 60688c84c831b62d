/*
 * Signs the user in with Google or Apple through the system browser and hands the outcome to a
 * callback. Each sign-in is one flow object that belongs to nobody and deletes itself in finish().
 * Google sends the browser back to a listener on this machine, and the code it brings is exchanged
 * for an id token. Apple answers the service instead, so that flow polls the service with the
 * state it put in the address. The outcome holds an account, an error, or neither when the user
 * gave up or the time ran out.
 */
#include "accounts/SocialLogin.h"

#include "core/Api.h"
#include "core/Clock.h"
#include "core/I18n.h"
#include "core/Platform.h"
#include "core/Timers.h"
#include "core/Tls.h"
#include "engine/BuildInfo.h"
#include "engine/platform/UrlLauncher.h"
#include "ui/Message.h"
#include "ui/Theme.h"

#include <QCryptographicHash>
#include <QDialog>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <memory>

// Build settings of the sign-in providers (CMake cache entries); the
// environment overrides them at run time.
#ifndef TAMVO_OAUTH_AUTH_URL
#define TAMVO_OAUTH_AUTH_URL "https://accounts.google.com/o/oauth2/v2/auth"
#endif
#ifndef TAMVO_OAUTH_TOKEN_URL
#define TAMVO_OAUTH_TOKEN_URL "https://oauth2.googleapis.com/token"
#endif
#ifndef TAMVO_OAUTH_CLIENT_ID
#define TAMVO_OAUTH_CLIENT_ID ""
#endif
#ifndef TAMVO_OAUTH_CLIENT_SECRET
#define TAMVO_OAUTH_CLIENT_SECRET ""
#endif
#ifndef TAMVO_APPLE_AUTH_URL
#define TAMVO_APPLE_AUTH_URL "https://appleid.apple.com/auth/authorize"
#endif
#ifndef TAMVO_APPLE_CLIENT_ID
#define TAMVO_APPLE_CLIENT_ID ""
#endif

namespace tamvo::app {

namespace {

// The pause starts after the previous reply, so a slow service spreads the polls further apart and
// they never overlap.
constexpr std::chrono::milliseconds kApplePoll{2000};
// 300 * 1000 ms is five minutes, which leaves room for at most about 150 polls at two seconds
// each.
constexpr qint64 kAppleDeadlineMs = 300 * 1000;
// 16384 bytes. It bounds what serve() collects from a client that never ends its headers.
constexpr qsizetype kMaxRedirectRequest = 16 * 1024;

// A variable that is set but empty counts as not set, so the environment can replace a built value
// but not blank it out.
QString setting(const char *env, const char *built)
{
    const QString over = qEnvironmentVariable(env);
    return over.isEmpty() ? QString::fromUtf8(built) : over;
}

// This alphabet uses '-' and '_' and the padding is left off, so the result fits in an address
// without escaping.
QString base64url(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// `count` must be a multiple of 4, because the generator fills whole 32-bit words: 16 bytes are 4
// words and 32 are 8. With 18 the last two bytes would stay uninitialized.
QByteArray secureBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    // The system generator draws from the operating system's secure source.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(out.data()),
                                         reinterpret_cast<quint32 *>(out.data()) + count / 4);
    return out;
}

// Makes the error that both flows report. The code takes the place of {0}, so the user sees it in
// brackets after the sentence.
ApiException failure(bool google, const QString &code)
{
    const QString text = google ? t(QStringLiteral("Não foi possível entrar com o Google. Tente de novo. ({0})"), {code})
                                : t(QStringLiteral("Não foi possível entrar com a Apple. Tente de novo. ({0})"), {code});
    return ApiException(text, QStringLiteral("#MSG"), 0);
}

// "Continue no navegador": the only way back while the browser is open.
QDialog *waitDialog(QWidget *context, const QString &text)
{
    // Without a context there is no dialog, and the flow goes on without one; that is why both
    // flows test the pointer.
    if (!context)
        return nullptr;
    QVBoxLayout *column = nullptr;
    QDialog *dialog = Message::dialog(context, QStringLiteral("browserWaitDialog"), &column);
    auto *title = new QLabel(t(QStringLiteral("Continue no navegador")), dialog);
    title->setObjectName(QStringLiteral("browserWaitTitle"));
    title->setFont(AppTheme::display(Tokens::textLg));
    title->setTextFormat(Qt::PlainText);
    column->addWidget(title);
    auto *body = new QLabel(text, dialog);
    body->setObjectName(QStringLiteral("browserWaitText"));
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setFont(AppTheme::body(Tokens::textMd));
    body->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::muted().name()));
    body->setMinimumWidth(320);
    column->addWidget(body);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = new QPushButton(t(QStringLiteral("Cancelar")), dialog);
    cancel->setObjectName(QStringLiteral("browserWaitCancel"));
    cancel->setFlat(true);
    // reject() ends in the finished signal the flows listen to, so this button and Escape reach
    // them by the same path.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addWidget(cancel);
    column->addLayout(row);
    // Does not block: the listener or the polling goes on while the dialog is open.
    dialog->open();
    return dialog;
}

// One Google sign-in: loopback listener, browser, code exchange.
class GoogleFlow : public QObject {
public:
    GoogleFlow(QWidget *context, SocialLogin::Done done) : m_context(context), m_done(std::move(done)) {}

    // The listener has to be up before the address is put together, as the redirect carries its
    // port, and before the browser opens, as the answer may come at once. Each early exit goes
    // through fail(), which also deletes the flow.
    void start()
    {
        const QString clientId = SocialLogin::googleClientId();
        if (clientId.isEmpty()) {
            fail(QStringLiteral("Exception: Google"));
            return;
        }
        m_server = new QTcpServer(this);
        // Loopback only, on a port the system picks.
        if (!m_server->listen(QHostAddress::LocalHost, 0)) {
            fail(SocialLogin::codeText(QStringLiteral("Exception: loopback")));
            return;
        }
        // One signal may stand for several waiting connections, so the loop takes them until none
        // is left.
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server ? m_server->nextPendingConnection() : nullptr)
                serve(socket);
        });
        // The state lets handle() recognise the answer to this very attempt. The verifier stays in
        // the program: the browser gets its hash, and exchange() shows the verifier itself, so an
        // intercepted code is of no use without it.
        m_state = SocialLogin::randomState();
        m_verifier = SocialLogin::randomVerifier();
        // exchange() has to send this same string again, since OAuth compares the two. handle()
        // accepts its path "/" and no other.
        m_redirect = QStringLiteral("http://127.0.0.1:%1/").arg(m_server->serverPort());

        QUrl url(SocialLogin::googleAuthUrl());
        // Starts from the query the configured address already has, so its items are kept next to
        // the ones added here.
        QUrlQuery q(url);
        q.addQueryItem(QStringLiteral("client_id"), clientId);
        q.addQueryItem(QStringLiteral("redirect_uri"), m_redirect);
        q.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
        q.addQueryItem(QStringLiteral("scope"), QStringLiteral("openid email profile"));
        q.addQueryItem(QStringLiteral("state"), m_state);
        q.addQueryItem(QStringLiteral("code_challenge"), SocialLogin::challengeOf(m_verifier));
        q.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
        q.addQueryItem(QStringLiteral("prompt"), QStringLiteral("select_account"));
        url.setQuery(q);
        if (!Platform::urls()->open(url)) {
            fail(QStringLiteral("Exception: navegador"));
            return;
        }
        m_dialog = waitDialog(m_context, t(QStringLiteral("Termine o login na página do Google que abriu no navegador. Depois é só voltar para cá.")));
        if (m_dialog) {
            // Once a redirect has been accepted, closing the dialog no longer cancels and the
            // exchange runs to its end. finish() cuts this connection before it closes the dialog,
            // so that close does not come back here.
            connect(m_dialog, &QDialog::finished, this, [this] {
                // Closed by the user before the browser came back.
                if (!m_exchanging)
                    finish({});
            });
        }
    }

private:
    // Reads one request from a browser connection. It may arrive in pieces, so the pieces gather
    // in a buffer that the lambda shares and keeps alive.
    void serve(QTcpSocket *socket)
    {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        // A client that connects and does not finish within ten seconds is cut off. The socket is
        // the timer's context, so nothing fires on a deleted one.
        Timers::singleShot(socket, std::chrono::seconds(10), [socket] { socket->abort(); }, Timers::Guard);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() > kMaxRedirectRequest) {
                socket->abort();
                return;
            }
            // Waits for the blank line that ends the headers; until then each piece is just
            // stored.
            if (!buffer->contains("\r\n\r\n"))
                return;
            // The first line is all that counts: "GET /?state=x&code=y HTTP/1.1" splits into three
            // parts and the middle one is the target. Any other method or shape passes on an empty
            // target, which handle() answers with 404.
            const QList<QByteArray> line = buffer->left(buffer->indexOf("\r\n")).split(' ');
            handle(socket, line.size() == 3 && line[0] == "GET" ? line[1] : QByteArray());
        });
    }

    void answer(QTcpSocket *socket, int status, const QString &text)
    {
        // Built as UTF-8 bytes first because Content-Length counts bytes: "Você" is 4 characters
        // but 5 bytes.
        const QByteArray body = "<!doctype html><meta charset=\"utf-8\"><title>Tamvo</title><p>"
                                + text.toHtmlEscaped().toUtf8() + "</p>";
        const QByteArray reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Bad Request";
        socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
                      + "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nConnection: close\r\n"
                        "Content-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        // The page must reach the browser even when the sign-in ends first.
        socket->disconnect(this);
        // The flow may delete itself right after this, and a child socket would go with it. The
        // socket still deletes itself on disconnection, since the call above removed just the
        // connections to the flow.
        socket->setParent(nullptr);
        // Closes once the written bytes have gone out, where abort() would throw them away.
        socket->disconnectFromHost();
    }

    // Decides what a request means for the sign-in. Browsers also ask for things such as an icon;
    // those get a 404, and the listener goes on waiting.
    void handle(QTcpSocket *socket, const QByteArray &target)
    {
        const QUrl url(QString::fromLatin1(target));
        if (target.isEmpty() || url.path() != QLatin1String("/")) {
            answer(socket, 404, QStringLiteral("Not found"));
            return;
        }
        const QUrlQuery q(url);
        // A redirect that does not carry our state is somebody else's.
        if (m_exchanging || q.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != m_state) {
            // A wrong state does not end the flow: the listener stays open for the right redirect.
            // The test comes before error and code are read, so a stranger can neither fail nor
            // complete the sign-in.
            answer(socket, 400, QStringLiteral("Bad request"));
            return;
        }
        // One redirect per sign-in: the listener closes now.
        m_server->close();
        // Set before the answer goes out: from here a second request on a connection that is
        // already open gets a 400, and the dialog can no longer cancel.
        m_exchanging = true;
        answer(socket, 200, t(QStringLiteral("Pronto! Você já pode voltar para o Tamvo.")));
        const QString error = q.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
        const QString code = q.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
        // The user said no on Google's page, which counts as a cancel: the outcome is empty and
        // carries no error.
        if (error == QLatin1String("access_denied")) {
            finish({});
            return;
        }
        if (!error.isEmpty() || code.isEmpty()) {
            // The error text comes from the address, so codeText() limits its length. A redirect
            // with neither error nor code is reported as "google no_code".
            fail(SocialLogin::codeText(QStringLiteral("google ") + (error.isEmpty() ? QStringLiteral("no_code") : error)));
            return;
        }
        exchange(code);
    }

    // Trades the code for tokens. The code is bound to the redirect address and the challenge sent
    // earlier, so both the address and the matching verifier go along.
    void exchange(const QString &code)
    {
        QNetworkRequest request{QUrl(SocialLogin::googleTokenUrl())};
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        // 30 seconds without progress end the request, which then arrives below as an ordinary
        // reply error.
        request.setTransferTimeout(30000);
        request.setSslConfiguration(appTls());
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
        form.addQueryItem(QStringLiteral("code"), code);
        form.addQueryItem(QStringLiteral("redirect_uri"), m_redirect);
        form.addQueryItem(QStringLiteral("client_id"), SocialLogin::googleClientId());
        form.addQueryItem(QStringLiteral("code_verifier"), m_verifier);
        // Optional: the field is left out when no secret is set, and the verifier goes along
        // either way.
        const QString secret = setting("TAMVO_OAUTH_CLIENT_SECRET", TAMVO_OAUTH_CLIENT_SECRET);
        if (!secret.isEmpty())
            form.addQueryItem(QStringLiteral("client_secret"), secret);
        // QUrlQuery leaves a '+' as it is, so it is replaced after the encoding: "a+b" becomes
        // "a%2Bb". Done before, the new percent sign might be encoded again.
        QByteArray body = form.toString(QUrl::FullyEncoded).toUtf8();
        // '+' would read as a blank in a form body.
        body.replace('+', "%2B");
        QNetworkReply *reply = Api::network()->post(request, body);
        // As a child of the flow, the reply cannot outlive the object its handler uses.
        reply->setParent(this);
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // A body that is not JSON gives an empty object here, so it ends as a missing token
            // below and needs no case of its own.
            const QJsonObject json = QJsonDocument::fromJson(reply->readAll()).object();
            if (reply->error() != QNetworkReply::NoError) {
                // With an HTTP status the code reads like "google token 400"; a status of 0 means
                // no HTTP answer came, and the network error text is used instead.
                fail(SocialLogin::codeText(status ? QStringLiteral("google token %1").arg(status)
                                                  : QStringLiteral("google ") + reply->errorString()));
                return;
            }
            const QString idToken = json.value(QStringLiteral("id_token")).toString();
            if (idToken.isEmpty()) {
                fail(QStringLiteral("Exception: Google"));
                return;
            }
            SocialAccount account;
            account.idToken = idToken;
            // The display name as the token states it; the service checks the token itself.
            const QList<QByteArray> parts = idToken.toLatin1().split('.');
            // A signed token has three parts separated by dots: header, claims and signature. If
            // the claims cannot be read or have no name, the name stays unset and the sign-in goes
            // on.
            if (parts.size() == 3) {
                const QJsonObject claims = QJsonDocument::fromJson(QByteArray::fromBase64(
                    parts[1], QByteArray::Base64UrlEncoding)).object();
                const QString name = claims.value(QStringLiteral("name")).toString().trimmed();
                if (!name.isEmpty())
                    account.name = name;
            }
            finish({account, std::nullopt});
        });
    }

    void fail(const QString &code) { finish({std::nullopt, failure(true, code)}); }

    // The single way out, and just the first call counts. The dialog is disconnected before it is
    // closed, so closing it does not start another finish(). The callback is moved out and called
    // last, when the flow has nothing left to do; deleteLater() keeps the object valid until
    // control is back in the event loop.
    void finish(const SocialOutcome &outcome)
    {
        if (m_finished)
            return;
        m_finished = true;
        if (m_server)
            m_server->close();
        if (m_dialog) {
            m_dialog->disconnect(this);
            m_dialog->close();
        }
        SocialLogin::Done done = std::move(m_done);
        deleteLater();
        if (done)
            done(outcome);
    }

    QPointer<QWidget> m_context;
    SocialLogin::Done m_done;
    QPointer<QTcpServer> m_server;
    QPointer<QDialog> m_dialog;
    // State, verifier and redirect are made in start() and must stay unchanged until the redirect
    // is checked and the code exchanged.
    QString m_state;
    QString m_verifier;
    QString m_redirect;
    // True from the accepted redirect on and never reset, as a flow serves one sign-in.
    bool m_exchanging = false;
    bool m_finished = false;
};

// One Apple sign-in: the page in the browser, then polling the service.
class AppleFlow : public QObject {
public:
    AppleFlow(QWidget *context, SocialLogin::Done done) : m_context(context), m_done(std::move(done)) {}

    // Opens Apple's page and starts polling. There is no listener: the state is the one link
    // between the browser page and this flow.
    void start()
    {
        // Without its client id Apple's page can only show an error: say so here.
        if (SocialLogin::appleClientId().isEmpty()) {
            finish({std::nullopt, failure(false, QStringLiteral("Exception: Apple"))});
            return;
        }
        m_state = SocialLogin::randomState();
        QUrl url(SocialLogin::appleAuthUrl());
        // Apple sends its answer to the service, so the return address is built from the service's
        // own: a path of "/api/" gives "/api/user/apple/callback". The scheme becomes https
        // whatever the service address uses.
        QUrl callback = BuildInfo::apiUrl();
        callback.setScheme(QStringLiteral("https"));
        QString base = callback.path();
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        callback.setPath(base + QStringLiteral("/user/apple/callback"));
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("client_id"), SocialLogin::appleClientId());
        q.addQueryItem(QStringLiteral("redirect_uri"), callback.toString());
        q.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code id_token"));
        // Apple demands this mode when name or e-mail is asked for; the answer is then a form
        // post, which the service can receive.
        q.addQueryItem(QStringLiteral("response_mode"), QStringLiteral("form_post"));
        q.addQueryItem(QStringLiteral("scope"), QStringLiteral("name email"));
        q.addQueryItem(QStringLiteral("state"), m_state);
        // The query was started empty, so one in the configured address is replaced, unlike in the
        // Google flow.
        url.setQuery(q);
        if (!Platform::urls()->open(url)) {
            finish({std::nullopt, failure(false, QStringLiteral("Exception: navegador"))});
            return;
        }
        m_dialog = waitDialog(m_context, t(QStringLiteral("Termine o login na página da Apple que abriu no navegador. Depois é só voltar para cá.")));
        // Closing the dialog just raises a flag. The polling reads it at its next step, so the
        // outcome follows a little later and not at once.
        if (m_dialog)
            connect(m_dialog, &QDialog::finished, this, [this] { m_cancelled = true; });
        m_deadline = Clock::msecs() + kAppleDeadlineMs;
        next();
    }

private:
    // One round: wait, ask, and call itself again from the reply. The next round starts when the
    // last one is over, so one request at most is under way. The deadline is tested between
    // rounds, so a reply that arrives just after it still counts.
    void next()
    {
        if (m_cancelled || Clock::msecs() >= m_deadline) {
            finish({});
            return;
        }
        Timers::singleShot(this, kApplePoll, [this] {
            // The user may have cancelled during the two second wait; this spares a request nobody
            // needs.
            if (m_cancelled) {
                finish({});
                return;
            }
            Api::get(QStringLiteral("/user/apple/status"), {{QStringLiteral("state"), m_state}})
                ->then(this, [this](const ApiResult &r) {
                    // A failed poll is ignored; the deadline ends the wait.
                    const QJsonObject o = r.ok() ? r.value().toObject() : QJsonObject();
                    // A failed poll or a missing key reads as false in both tests, so the flow
                    // falls through to the next round.
                    if (o.value(QStringLiteral("canceled")).toBool(false)) {
                        finish({});
                        return;
                    }
                    if (o.value(QStringLiteral("ready")).toBool(false)) {
                        SocialAccount account;
                        // The state is all this side has to show: the service uses it to find what
                        // Apple sent there.
                        account.appleState = m_state;
                        finish({account, std::nullopt});
                        return;
                    }
                    next();
                });
        });
    }

    // Works like finish() of the Google flow, without a listener to close. A timer or reply still
    // pending has the flow as its context and is dropped with it.
    void finish(const SocialOutcome &outcome)
    {
        if (m_finished)
            return;
        m_finished = true;
        if (m_dialog) {
            m_dialog->disconnect(this);
            m_dialog->close();
        }
        SocialLogin::Done done = std::move(m_done);
        deleteLater();
        if (done)
            done(outcome);
    }

    QPointer<QWidget> m_context;
    SocialLogin::Done m_done;
    QPointer<QDialog> m_dialog;
    QString m_state;
    qint64 m_deadline = 0;
    bool m_cancelled = false;
    bool m_finished = false;
};

} // namespace

// An unknown name goes out as an explicit null, while appleState is left out altogether when there
// is none.
QJsonObject SocialAccount::body() const
{
    QJsonObject o;
    o.insert(QStringLiteral("idToken"), idToken);
    o.insert(QStringLiteral("name"), name ? QJsonValue(*name) : QJsonValue(QJsonValue::Null));
    if (appleState)
        o.insert(QStringLiteral("appleState"), *appleState);
    return o;
}

// Nobody keeps the pointer, as the flow deletes itself. `done` may run before this returns, for
// instance when the client id is empty, so a caller has to be ready for it beforehand.
void SocialLogin::withGoogle(QWidget *context, Done done)
{
    auto *flow = new GoogleFlow(context, std::move(done));
    flow->start();
}

// The same ownership as with Google, and here too `done` can run before the call returns.
void SocialLogin::withApple(QWidget *context, Done done)
{
    auto *flow = new AppleFlow(context, std::move(done));
    flow->start();
}

// 16 random bytes make 22 characters.
QString SocialLogin::randomState()
{
    return base64url(secureBytes(16));
}

// PKCE asks for 43 to 128 characters, so fewer than 32 bytes would make the verifier too short.
QString SocialLogin::randomVerifier()
{
    return base64url(secureBytes(32)); // 43 characters
}

// Hashes the verifier's characters and not the bytes they encode, as the S256 method sent in
// start() requires. The 32-byte hash again gives 43 characters.
QString SocialLogin::challengeOf(const QString &verifier)
{
    return base64url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
}

// Keeps outside error texts from flooding the message: of 200 characters the first 120 stay.
QString SocialLogin::codeText(const QString &text)
{
    return text.size() > 120 ? text.left(120) : text;
}

QString SocialLogin::googleAuthUrl() { return setting("TAMVO_OAUTH_AUTH_URL", TAMVO_OAUTH_AUTH_URL); }
QString SocialLogin::googleTokenUrl() { return setting("TAMVO_OAUTH_TOKEN_URL", TAMVO_OAUTH_TOKEN_URL); }
// Read anew on each call, once for the browser address and once for the exchange; both have to
// give the same id.
QString SocialLogin::googleClientId() { return setting("TAMVO_OAUTH_CLIENT_ID", TAMVO_OAUTH_CLIENT_ID); }
QString SocialLogin::appleAuthUrl() { return setting("TAMVO_APPLE_AUTH_URL", TAMVO_APPLE_AUTH_URL); }
QString SocialLogin::appleClientId() { return setting("TAMVO_APPLE_CLIENT_ID", TAMVO_APPLE_CLIENT_ID); }

} // namespace tamvo::app
