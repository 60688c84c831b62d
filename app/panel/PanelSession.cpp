#include "panel/PanelSession.h"

#include "App.h"
#include "accounts/Login.h"
#include "core/Api.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "core/Session.h"
#include "ui/Message.h"
#include "ui/Navigator.h"

#include <QJsonObject>
#include <cmath>

namespace tamvo::app {

IntNotifier *pendingAgencies()
{
    static auto *count = new IntNotifier;
    return count;
}

void refreshPendingAgencies(std::function<void()> done)
{
    const auto finish = [done] {
        if (done)
            done();
    };
    if (!Session::instance()->isAdmin()) {
        finish();
        return;
    }
    Api::get(QStringLiteral("/agency/pending/count"))->then(pendingAgencies(), [finish](const ApiResult &r) {
        // Every failure keeps the count as it was, without a notice.
        if (r.ok()) {
            if (!r.value().isObject()) {
                pendingAgencies()->set(0);
            } else {
                const QJsonValue pending = r.value().toObject().value(QStringLiteral("pending"));
                if (pending.isNull() || pending.isUndefined())
                    pendingAgencies()->set(0);
                else if (pending.isDouble() && std::isfinite(pending.toDouble()))
                    pendingAgencies()->set(Json::wholeInt(pending, 0));
            }
        }
        finish();
    });
}

void logoutFlow(QWidget *context, std::function<void()> done)
{
    // The asking widget may be rebuilt while the question is open (the rail
    // refreshes on its own), so nothing after the question depends on it.
    Message::confirm(context, t(QStringLiteral("Sair da conta")), t(QStringLiteral("Deseja sair deste aparelho?")),
                     t(QStringLiteral("Sair")), [done](bool yes) {
                         if (!yes) {
                             if (done)
                                 done();
                             return;
                         }
                         Session::instance()->logout(nullptr, [done] {
                             // Nothing stays below the sign-in screen.
                             if (Navigator *nav = App::navigator())
                                 nav->replaceAll(new Login);
                             if (done)
                                 done();
                         });
                     });
}

} // namespace tamvo::app
