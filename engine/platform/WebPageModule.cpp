// The web engine's side of the headless page, built as its own module
// (libtamvo_webpage.so) and opened at run time by WebView: only a program
// that opens a page pays for the web engine.
#include "WebPageBackend.h"
#include "WebView.h"

#include <QSslCertificate>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace tamvo {

namespace {

// The page's own console messages are not ours to keep: they could carry
// what the page was handed. The main frame stays on the address it was
// opened at, and no page opens a window: whatever the page is later handed
// must reach only that address's document.
class QuietPage : public QWebEnginePage {
public:
    QuietPage(const QUrl &address, QWebEngineProfile *profile, QObject *parent)
        : QWebEnginePage(profile, parent), m_address(address)
    {
    }

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        return !isMainFrame || HeadlessPage::sameAddress(url, m_address);
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

private:
    const QUrl m_address;
};

class EnginePage : public WebPageBackend {
public:
    EnginePage(const QUrl &url, const QString &extraCaFile, QObject *parent) : WebPageBackend(parent)
    {
        // No storage name: off the record, cookies and cache in memory only.
        m_profile = new QWebEngineProfile(this);
        m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        m_page = new QuietPage(url, m_profile, this);
        m_page->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, false);
        m_page->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        const QString host = url.host();
        connect(m_page, &QWebEnginePage::certificateError, this, [host, extraCaFile](const QWebEngineCertificateError &e) {
            auto error = e;
            QList<QByteArray> chain;
            for (const QSslCertificate &c : error.certificateChain())
                chain.append(c.toDer());
            if (!extraCaFile.isEmpty() && error.url().host() == host && HeadlessPage::chainTrusted(chain, host, extraCaFile))
                error.acceptCertificate();
            else
                error.rejectCertificate();
        });
        connect(m_page, &QWebEnginePage::loadFinished, this, &WebPageBackend::loadFinished);
        m_page->load(url);
    }
    ~EnginePage() override
    {
        // The page must go before its profile.
        delete m_page;
    }

    QUrl url() const override { return m_page->url(); }
    void runJavaScript(const QString &script, std::function<void(const QVariant &)> done) override
    {
        if (done)
            m_page->runJavaScript(script, [done = std::move(done)](const QVariant &v) { done(v); });
        else
            m_page->runJavaScript(script);
    }

private:
    QWebEngineProfile *m_profile;
    QWebEnginePage *m_page;
};

} // namespace

} // namespace tamvo

extern "C" Q_DECL_EXPORT tamvo::WebPageBackend *tamvo_web_page_create(const QUrl &url, const QString &extraCaFile, QObject *parent)
{
    return new tamvo::EnginePage(url, extraCaFile, parent);
}
