#pragma once

#include "support/ServiceFixture.h"
#include "support/WidgetTestUtil.h"

#include "accounts/EmailVerify.h"
#include "core/Session.h"
#include "shell/Home.h"
#include "ui/Navigator.h"
#include "ui/UiText.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace tamvo::test {

// A window with the app's navigator, pointed at a fresh stand-in service.
struct AccountsRig {
    ServiceFixture service;
    std::unique_ptr<QWidget> window;
    app::Navigator *nav = nullptr;

    bool start()
    {
        if (!service.start())
            return false;
        service.exportEnvironment();
        const QString api = service.apiUrl().toString();
        qputenv("TAMVO_OAUTH_AUTH_URL", (api + QStringLiteral("/oauth/google/authorize")).toUtf8());
        qputenv("TAMVO_OAUTH_TOKEN_URL", (api + QStringLiteral("/oauth/google/token")).toUtf8());
        qputenv("TAMVO_OAUTH_CLIENT_ID", "tamvo-desktop.apps.test");
        qputenv("TAMVO_APPLE_AUTH_URL", (api + QStringLiteral("/oauth/apple/authorize")).toUtf8());
        qputenv("TAMVO_APPLE_CLIENT_ID", "app.tamvo.signin");
        return true;
    }

    // A new window of the given size holding a navigator.
    void open(QSize size = {480, 820})
    {
        window = std::make_unique<QWidget>();
        window->setObjectName(QStringLiteral("testWindow"));
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new app::Navigator(window.get());
        layout->addWidget(nav);
        window->resize(size);
        window->show();
        ShownTexts::instance()->texts.clear();
        app::EmailVerify::instance()->init(nav);
    }

    // Signs out (without telling the service) and clears the service's state.
    void reset()
    {
        bool cleared = false;
        app::Session::instance()->clear(nullptr, [&cleared] { cleared = true; });
        QTRY_VERIFY_WITH_TIMEOUT(cleared, 5000);
        window.reset();
        nav = nullptr;
        service.reset();
    }

    bool atHome() const
    {
        return nav && nav->count() == 1 && qobject_cast<app::Home *>(nav->current());
    }

    // The text of the bottom notice now shown, or empty.
    QString notice() const
    {
        if (!window)
            return {};
        QStringList out;
        for (app::TextView *l : window->findChildren<app::TextView *>(QStringLiteral("noticeTitle")))
            out << l->text();
        return out.join(QLatin1Char('|'));
    }

    // Whether a notice read `text` since the window opened: with shortened
    // timers it may be gone before a poll looks.
    bool noticed(const QString &text) const
    {
        return notice().split(QLatin1Char('|')).contains(text) || ShownTexts::instance()->texts.contains(text);
    }

    // The bodies the service received for a method and path.
    QList<QJsonObject> bodies(const QString &method, const QString &path)
    {
        QList<QJsonObject> out;
        for (const QJsonValue &r : service.requests(method, path))
            out << r.toObject().value(QStringLiteral("body")).toObject();
        return out;
    }
};

// What a browser does with an address: follows nothing by itself; returns the
// status and the Location header.
inline std::pair<int, QUrl> browse(const QUrl &url, const QString &caFile)
{
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(caFile));
    request.setSslConfiguration(tls);
    QNetworkReply *reply = nam.get(request);
    QSignalSpy done(reply, &QNetworkReply::finished);
    done.wait(10000);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl location = reply->header(QNetworkRequest::LocationHeader).toUrl();
    reply->deleteLater();
    return {status, location};
}

} // namespace tamvo::test
