// Named screens for `./dev shot`: the sign-in screen narrow, wide and in
// English, sign-up and password recovery.
#include "accounts/Login.h"
#include "accounts/NewUser.h"
#include "accounts/Recovery.h"
#include "App.h"
#include "core/I18n.h"
#include "Shots.h"
#include "ui/Navigator.h"
#include "ui/UiFields.h"

#include <functional>

namespace tamvo::app {

namespace {
void showAt(const std::function<QWidget *()> &make, int width, int height)
{
    Navigator *nav = App::navigator();
    if (!nav)
        return;
    I18n::instance()->set(QStringLiteral("pt")); // the demo texts are Portuguese
    shots::resizeWindow(nav->window(), {width, height});
    nav->replaceAll(make());
}
} // namespace

TAMVO_SHOT("login-narrow")
{
    showAt([] { return new Login; }, 440, 900);
}

TAMVO_SHOT("login-wide")
{
    showAt([] { return new Login(LoginLink{QString(64, QLatin1Char('a')), QStringLiteral("ana@tamvo.test"), false}); }, 1400, 860);
}

TAMVO_SHOT("signup")
{
    showAt(
        [] {
            auto *page = new NewUser;
            if (auto *name = page->findChild<Field *>(QStringLiteral("newUserName")))
                name->setText(QStringLiteral("Ana Souza"));
            return page;
        },
        1280, 900);
}

// Switched to English after it opened, as a user does with the language pill.
TAMVO_SHOT("login-english")
{
    showAt([] { return new Login; }, 1400, 860);
    I18n::instance()->set(QStringLiteral("en"));
}

TAMVO_SHOT("recovery")
{
    showAt([] { return new Recovery(QStringLiteral("ana@tamvo.test")); }, 460, 820);
}

} // namespace tamvo::app
