#pragma once

#include "engine/channel/BinaryMessenger.h"
#include "engine/channel/MethodChannel.h"
#include "support/TestEnv.h"

#include <QtTest>

#include <memory>
#include <optional>

// Two joined messenger ends, as the engine joins host and app.
struct FxMessengers {
    tamvo::BinaryMessenger host;
    tamvo::BinaryMessenger app;
    FxMessengers()
    {
        host.connectTo(&app);
        app.connectTo(&host);
    }
};

// Calls a method and waits for its reply: none within the bound is a
// time-out, never an answer. The bound grows on a busy machine, where an
// "attach" that builds the renderer takes seconds.
inline std::optional<tamvo::MethodResult> fxCall(tamvo::MethodChannel &channel, const QString &method,
                                                 const QVariant &args = {}, int timeoutMs = 10000)
{
    auto out = std::make_shared<std::optional<tamvo::MethodResult>>();
    channel.invokeMethod(method, args, [out](const tamvo::MethodResult &r) { *out = r; });
    (void)QTest::qWaitFor([&out] { return out->has_value(); }, tamvo::test::mediaWaitMs(timeoutMs));
    return *out;
}
