#pragma once

#include "support/ServiceFixture.h"

#include "core/Api.h"
#include "core/Session.h"

#include <QTest>

namespace tamvo::test {

// Signs the app's session in as one of the stand-in's demo users.
inline bool signInAs(ServiceFixture &service, const QString &who)
{
    using tamvo::app::ApiResult;
    using tamvo::app::Session;
    bool cleared = false;
    Session::instance()->clear(nullptr, [&] { cleared = true; });
    QTest::qWaitFor([&] { return cleared; }, 5000);
    int status = 0;
    const QJsonObject reply = service.call("POST", "/user/login", {{"login", who}, {"password", "tamvo123"}}, &status);
    if (status != 200)
        return false;
    std::optional<bool> ok;
    Session::instance()->start(reply, nullptr, [&](const ApiResult &r) { ok = r.ok(); });
    return QTest::qWaitFor([&] { return ok.has_value(); }, 10000) && *ok;
}

} // namespace tamvo::test
