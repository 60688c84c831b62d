#pragma once

// Signing a demo account in against the stand-in service, with the realtime
// channel connected, as the benchmarks on the app's screens start.
#include "BenchStats.h"
#include "support/ServiceFixture.h"

#include "App.h"
#include "core/Api.h"
#include "core/Realtime.h"
#include "core/Session.h"
#include "core/TokenStore.h"
#include "shell/Splash.h"
#include "ui/Navigator.h"

#include "engine/Engine.h"

#include <optional>

namespace tamvo::bench {

// `login`: a demo e-mail; every demo account has the same password.
inline bool signIn(tamvo::test::ServiceFixture &service, const QString &login)
{
    using namespace tamvo::app;
    const QJsonObject reply = service.call("POST", "/user/login", {{"login", login}, {"password", "tamvo123"}});
    std::optional<bool> ok;
    Session::instance()->start(reply, nullptr, [&](const ApiResult &r) { ok = r.ok(); });
    if (!spin([&] { return ok.has_value(); }, 10000) || !*ok)
        return false;
    Realtime::instance()->connect();
    return spin([] { return Realtime::instance()->isConnected(); }, 10000);
}

// A signed-in account in a phone-sized window (480 x 860) whose first page
// is empty, for benchmarks that push a screen onto it. The window is left to
// the process's end, with the application.
inline tamvo::app::Navigator *signedInWindow(tamvo::test::ServiceFixture &service, const QString &login)
{
    using namespace tamvo::app;
    Api::init();
    signIn(service, login);
    auto *nav = new Navigator;
    nav->resize(480, 860);
    nav->push(new QWidget);
    nav->show();
    return nav;
}

// The whole program (App::start) in a 1280 x 800 window, on its sign-in
// page; the caller owns the window.
inline QWidget *startProgram(tamvo::Engine &engine)
{
    using namespace tamvo::app;
    QWidget *root = App::start(&engine, nullptr);
    root->resize(1280, 800);
    root->show();
    spin([] {
        QWidget *w = App::navigator() ? App::navigator()->currentWidget() : nullptr;
        return w && w->objectName() == QLatin1String("login");
    }, 20000, 50);
    return root;
}

// The whole program (App::start) signed in from a stored token, as at a
// second start: true once Home is shown.
inline bool startOnHome(tamvo::test::ServiceFixture &service, const QString &login)
{
    using namespace tamvo::app;
    const QJsonObject reply = service.call("POST", "/user/login", {{"login", login}, {"password", "tamvo123"}});
    bool stored = false;
    TokenStore store;
    store.write(reply.value("securityToken").toString(), [&] { stored = true; });
    spin([&] { return stored; }, 5000, 50);
    App::navigator()->replaceAll(new Splash);
    return spin([] {
        QWidget *w = App::navigator()->currentWidget();
        return w && w->objectName() == QLatin1String("home");
    }, 20000, 50);
}

} // namespace tamvo::bench
