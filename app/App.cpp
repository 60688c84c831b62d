#include "App.h"

#include "activity/Login.h"
#include "activity/Splash.h"
#include "activity/UpdateRequired.h"
#include "component/Navigator.h"
#include "util/Api.h"
#include "util/DesktopMenu.h"
#include "util/EmailVerify.h"
#include "util/I18n.h"
#include "util/LiveAudio.h"
#include "util/Pending.h"
#include "util/Push.h"
#include "util/PushRouting.h"
#include "util/Session.h"
#include "util/Theme.h"

namespace tamvo::app {

namespace {
QPointer<Navigator> s_navigator;
}

QWidget *App::start(Engine *, QWidget *parent)
{
    // The order matters: the handlers below read the language and the theme.
    LiveAudio::init();
    pending::giftFxInit();
    I18n::instance()->init();
    AppTheme::loadFonts();
    AppTheme::instance()->init();
    AppTheme::instance()->watchPlatform();
    TamvoTheme::install();

    auto *navigator = new Navigator(parent);
    s_navigator = navigator;
    Api::setOnAction(&App::serverAction);
    EmailVerify::instance()->start(navigator);
    Push::setOnForeground(&PushRouting::foreground);
    Push::setOnOpen(&PushRouting::openFromPush);
    // Never cancelled: alerts show for the whole run.
    static bool alerts = false;
    if (!alerts) {
        alerts = true;
        QObject::connect(pending::Chat::instance(), &pending::Chat::events, pending::Chat::instance(),
                         &PushRouting::liveMessage);
    }
    DesktopMenu::instance()->init(navigator);
    navigator->push(new Splash);
    return navigator;
}

Navigator *App::navigator()
{
    return s_navigator;
}

void App::serverAction(const QString &action, const QString &message)
{
    Navigator *navigator = s_navigator;
    if (!navigator)
        return;
    if (action == QLatin1String("#LOGOUT")) {
        // The stored token is gone before the sign-in screen shows.
        Session::instance()->clear(navigator, [] {
            if (s_navigator)
                s_navigator->replaceAll(new Login);
        });
    } else if (action == QLatin1String("#UPGRADE")) {
        navigator->replaceAll(new UpdateRequired(message, {}, {}));
    } else if (action == QLatin1String("#VERIFY")) {
        EmailVerify::instance()->ask(message);
    }
}

} // namespace tamvo::app
