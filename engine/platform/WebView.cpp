/*
 * Loads a page with no view through a web engine module opened at run time, and runs scripts in it
 * whose results may come late. A call is stored under a number, its script leaves the outcome in a
 * box inside the page, and a timer empties the box and hands each outcome to the callback with
 * that number. A load settles once, as loaded or as failed. Certificate chains are checked with
 * OpenSSL against the authorities of a file the caller names.
 */
#include "WebView.h"

#include "WebPageBackend.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>
#include <QSslCertificate>
#include <QTimer>

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <dlfcn.h>
#include <unistd.h>

// Qt's own setter of the share context (QtGui exports it; its header is private).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace tamvo {

namespace {

int portOf(const QUrl &url)
{
    // A missing port counts as the scheme's default, so an https address without a port equals the
    // same one with port 443.
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

// The share context must exist before the web engine starts: it is made
// here, not at start-up, as it maps the GL driver (tens of MB).
void shareGlContext()
{
    if (QOpenGLContext::globalShareContext())
        return;
    auto *context = new QOpenGLContext(QCoreApplication::instance());
    context->create(); // where there is no GL the engine goes without it
    qt_gl_set_global_share_context(context);
}

// The web engine's module beside this library, opened once for good.
WebPageFactory pageFactory(QString *error)
{
    // The first try decides for the whole process: after a failure later pages get the same stored
    // reason, with no new attempt.
    static WebPageFactory factory = nullptr;
    static QString why;
    static bool tried = false;
    if (!tried) {
        tried = true;
        Dl_info self{};
        // Asks the loader which file this very function came from, so the module is found beside
        // the library whatever the working folder is.
        dladdr(reinterpret_cast<void *>(&pageFactory), &self);
        const QString dir = self.dli_fname ? QFileInfo(QString::fromLocal8Bit(self.dli_fname)).absolutePath()
                                           : QCoreApplication::applicationDirPath();
        shareGlContext();
        QLibrary module(dir + QStringLiteral("/libtamvo_webpage.so"));
        // The factory pointer outlives this local QLibrary, so the module's code has to stay
        // mapped.
        module.setLoadHints(QLibrary::PreventUnloadHint);
        if (module.load())
            factory = reinterpret_cast<WebPageFactory>(module.resolve(kWebPageEntrySymbol));
        if (!factory)
            why = module.errorString();
    }
    if (error)
        *error = why;
    return factory;
}

// Where finished calls wait to be collected, in the page's own world (the
// page's functions live there).
const char *kCallScript = R"JS(
(function () {
  const id = %1;
  // The box is looked up when the call ends: a collection meanwhile
  // replaces it.
  const put = function (r) { (window.__tamvoCalls || (window.__tamvoCalls = {}))[id] = r; };
  Promise.resolve().then(async function () {
    return await (async function (%2) { %3 })(%4);
  }).then(function (v) {
    put(v === null || v === undefined ? { kind: 'null' }
      : { kind: 'value', text: typeof v === 'string' ? v : JSON.stringify(v) });
  }, function () {
    put({ kind: 'error' });
  });
  return true;
})()
)JS";

// Reading and emptying the box are one script run, so no call can end between the two and lose its
// result.
const char *kCollectScript = R"JS(
(function () {
  const box = window.__tamvoCalls || {};
  window.__tamvoCalls = {};
  return JSON.stringify(box);
})()
)JS";

} // namespace

HeadlessPage::HeadlessPage(const QUrl &url, const QString &extraCaFile, QObject *parent)
    : QObject(parent), m_address(url)
{
    m_poll = new QTimer(this);
    m_poll->setInterval(5);
    connect(m_poll, &QTimer::timeout, this, &HeadlessPage::poll);
    QString why;
    WebPageFactory create = pageFactory(&why);
    if (!create) {
        // Told once the caller could connect.
        QTimer::singleShot(0, this, [this, why] { fail(QStringLiteral("the web engine did not load: %1").arg(why)); });
        return;
    }
    m_page = create(url, extraCaFile, this);
    // Only the first result counts: a later load, good or bad, ends in fail(), which does nothing
    // once the page has settled.
    connect(m_page, &WebPageBackend::loadFinished, this, [this](bool ok) {
        if (ok && !m_settled) {
            m_settled = true;
            m_loaded = true;
            emit loaded();
        } else {
            fail(QStringLiteral("the page did not load"));
        }
    });
}

HeadlessPage::~HeadlessPage()
{
    // Calls still waiting are dropped without an answer, and the page goes while this object's
    // members still exist, not later with the QObject base.
    m_calls.clear();
    delete m_page;
    m_page = nullptr;
}

void HeadlessPage::fail(const QString &reason)
{
    if (m_settled)
        return;
    m_settled = true;
    emit loadFailed(reason);
}

bool HeadlessPage::sameAddress(const QUrl &a, const QUrl &b)
{
    // Query and fragment are left out: /a?x=1 and /a#y both match /a, while /a/ does not.
    return a.scheme() == b.scheme() && a.host() == b.host() && portOf(a) == portOf(b) && a.path() == b.path();
}

bool HeadlessPage::onOwnAddress() const
{
    return m_page && sameAddress(m_page->url(), m_address);
}

void HeadlessPage::callAsync(const QString &body, const QString &argName, const QString &argumentJson,
                             std::function<void(const ScriptResult &)> done)
{
    if (!m_page) {
        // Answered from the event loop, so `done` does not run inside this call even when there is
        // no page.
        QTimer::singleShot(0, this, [done = std::move(done)] { done({ScriptResult::Kind::ScriptError, {}}); });
        return;
    }
    const int id = m_nextCall++;
    m_calls.insert(id, std::move(done));
    // The number goes in first, as it is only digits; the other three are filled in one pass, so a
    // %1 or %2 inside the body or the argument stays as written.
    m_page->runJavaScript(QString::fromUtf8(kCallScript).arg(id).arg(argName, body, argumentJson), {});
    m_poll->start();
}

// The engine's answer comes straight back without the box, so a promise is not waited for; use
// callAsync() for that.
void HeadlessPage::evaluate(const QString &expression, std::function<void(const QVariant &)> done)
{
    if (!m_page) {
        QTimer::singleShot(0, this, [done = std::move(done)] { done(QVariant()); });
        return;
    }
    QPointer<HeadlessPage> self(this);
    m_page->runJavaScript(expression, [self, done = std::move(done)](const QVariant &v) {
        if (self && done)
            done(v);
    });
}

void HeadlessPage::poll()
{
    // One collection at a time: ticks that come before the page has answered the last one are
    // skipped.
    if (m_polling)
        return;
    m_polling = true;
    QPointer<HeadlessPage> self(this);
    m_page->runJavaScript(QString::fromUtf8(kCollectScript), [self](const QVariant &v) {
        if (!self)
            return;
        self->m_polling = false;
        const QJsonObject box = QJsonDocument::fromJson(v.toString().toUtf8()).object();
        for (auto it = box.begin(); it != box.end(); ++it) {
            // Taken out before it is run, so a call is answered once. A key that is no number
            // reads as 0, which is never given out as numbers start at 1, and finds nothing.
            auto call = self->m_calls.take(it.key().toInt());
            if (!call)
                continue;
            const QJsonObject r = it.value().toObject();
            ScriptResult result;
            const QString kind = r.value(QStringLiteral("kind")).toString();
            result.kind = kind == QLatin1String("value")  ? ScriptResult::Kind::Value
                          : kind == QLatin1String("null") ? ScriptResult::Kind::Null
                                                          : ScriptResult::Kind::ScriptError;
            result.text = r.value(QStringLiteral("text")).toString();
            call(result);
            // The callback may have deleted the page; no member can be touched after that.
            if (!self)
                return;
        }
        // Checked after the callbacks, so a call started by one of them keeps the timer going.
        if (self->m_calls.isEmpty())
            self->m_poll->stop();
    });
}

// The first certificate of the chain must be the host's own. The rest only help to build the path
// to an authority and are given no trust themselves; an empty chain, an unreadable file or an
// unreadable first certificate gives false.
bool HeadlessPage::chainTrusted(const QList<QByteArray> &derChain, const QString &host, const QString &caFile)
{
    if (derChain.isEmpty())
        return false;
    QFile file(caFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QSslCertificate> authorities = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    X509_STORE *store = X509_STORE_new();
    STACK_OF(X509) *untrusted = sk_X509_new_null();
    X509 *leaf = nullptr;
    auto x509Of = [](const QByteArray &der) {
        // d2i_X509 moves the pointer it is given, so it gets a local one.
        const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
        return d2i_X509(nullptr, &p, long(der.size()));
    };
    for (const QSslCertificate &ca : authorities)
        if (X509 *x = x509Of(ca.toDer())) {
            // The store holds a reference of its own, so ours is released at once.
            X509_STORE_add_cert(store, x);
            X509_free(x);
        }
    for (qsizetype i = 0; i < derChain.size(); ++i) {
        X509 *x = x509Of(derChain.at(i));
        if (!x)
            continue;
        if (i == 0)
            leaf = x;
        else
            sk_X509_push(untrusted, x);
    }
    bool ok = false;
    if (leaf) {
        X509_STORE_CTX *ctx = X509_STORE_CTX_new();
        if (X509_STORE_CTX_init(ctx, store, leaf, untrusted) == 1) {
            X509_VERIFY_PARAM *param = X509_STORE_CTX_get0_param(ctx);
            const QByteArray name = host.toUtf8();
            // A host written as an IP address is matched against the certificate's IP entries, any
            // other host as a DNS name.
            if (QHostAddress(host).isNull())
                X509_VERIFY_PARAM_set1_host(param, name.constData(), size_t(name.size()));
            else
                X509_VERIFY_PARAM_set1_ip_asc(param, name.constData());
            ok = X509_verify_cert(ctx) == 1;
        }
        X509_STORE_CTX_free(ctx);
        X509_free(leaf);
    }
    // Frees the stack with the certificates on it; the first certificate was never pushed and is
    // freed on its own above.
    sk_X509_pop_free(untrusted, X509_free);
    X509_STORE_free(store);
    return ok;
}

QString WebView::unavailableReason()
{
    if (geteuid() != 0)
        return {};
    // A value that is not a number reads as 0 here and does not count as switched off.
    if (qEnvironmentVariableIntValue("QTWEBENGINE_DISABLE_SANDBOX") != 0 ||
        qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox")))
        return {};
    return QStringLiteral("root");
}

HeadlessPage *WebView::open(const QUrl &url, const QString &extraCaFile, QObject *parent)
{
    return new HeadlessPage(url, extraCaFile, parent);
}

} // namespace tamvo
