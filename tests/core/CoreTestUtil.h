#pragma once

#include "core/Api.h"

#include <QtTest>
#include <optional>

namespace tamvo::test {

// The failure text of a call that cannot reach the service.
inline const QString kNoConnection = QStringLiteral("Sem conexão com o Tamvo. Confira sua internet e tente de novo.");

// The result of one API call, waited for on the event loop.
inline std::optional<app::ApiResult> awaitCall(app::ApiCall *call, int timeoutMs = 15000)
{
    std::optional<app::ApiResult> out;
    QObject context;
    call->then(&context, [&out](const app::ApiResult &r) { out = r; });
    (void)QTest::qWaitFor([&out] { return out.has_value(); }, timeoutMs);
    return out;
}

} // namespace tamvo::test
