#pragma once

// Signing a demo account in against the stand-in service, with the realtime
// channel connected, as the benchmarks on the app's screens start.
#include "BenchStats.h"
#include "support/ServiceFixture.h"

#include "core/Api.h"
#include "core/Realtime.h"
#include "core/Session.h"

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

} // namespace tamvo::bench
