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
