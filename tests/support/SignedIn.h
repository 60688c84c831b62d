/*
 * Signs the app's session in without its screens: the fixture logs in over its own connection and
 * the session starts from that reply.
 */
#pragma once

#include "support/ServiceFixture.h"
#include "support/Waits.h"

#include "core/Api.h"
#include "core/Session.h"

#include <QTest>

namespace tamvo::test {

// Signs the app's session in as one of the stand-in's demo users.
inline bool signInAs(ServiceFixture &service, const QString &who)
{
    using tamvo::app::ApiResult;
    using tamvo::app::Session;
    if (!doneWithin(5000, [](auto done) { Session::instance()->clear(nullptr, done); }))
        return false;
    int status = 0;
    const QJsonObject reply = service.call("POST", "/user/login", {{"login", who}, {"password", "tamvo123"}}, &status);
    if (status != 200)
        return false;
    // No answer within ten seconds and an answer that is an error both read as false.
    const auto started =
        answerWithin<ApiResult>(10000, [&](auto done) { Session::instance()->start(reply, nullptr, done); });
    return started && started->ok();
}

} // namespace tamvo::test
