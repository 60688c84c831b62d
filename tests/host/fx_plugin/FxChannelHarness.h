#pragma once

#include "engine/channel/BinaryMessenger.h"
#include "engine/channel/MethodChannel.h"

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

// Calls a method and waits for its reply.
inline std::optional<tamvo::MethodResult> fxCall(tamvo::MethodChannel &channel, const QString &method,
                                                 const QVariant &args = {}, int timeoutMs = 10000)
{
    auto out = std::make_shared<std::optional<tamvo::MethodResult>>();
    channel.invokeMethod(method, args, [out](const tamvo::MethodResult &r) { *out = r; });
    QElapsedTimer clock;
    clock.start();
    while (!out->has_value() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return *out;
}
