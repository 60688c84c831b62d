/*
 * Brings the app up and carries out the orders the service sends back. start() readies audio,
 * effects, language and theme, creates the navigator, connects the API, e-mail, push and chat
 * handlers to it, and ends by pushing the splash screen. The navigator is kept in a guarded
 * pointer that reads as null once the widget is destroyed, so navigator() may return null and
 * serverAction() does nothing then.
 */
#include "App.h"

#include "accounts/EmailVerify.h"
#include "accounts/Login.h"
#include "chat/Chat.h"
#include "core/Api.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "live/GiftFx.h"
#include "look/LiveFxLook.h"
#include "media/LiveAudio.h"
#include "shell/DesktopMenu.h"
#include "shell/Home.h"
#include "shell/PageLinks.h"
#include "shell/Push.h"
#include "shell/PushRouting.h"
#include "shell/Splash.h"
#include "shell/UpdateRequired.h"
#include "ui/Navigator.h"
#include "ui/Theme.h"

namespace tamvo::app {

namespace {
QPointer<Navigator> s_navigator;
}

QWidget *App::start(Engine *, QWidget *parent)
{
    // The order matters: the handlers below read the language and the theme.
    LiveAudio::init();
    LiveLook::bridgePublisher();
    GiftFx::init();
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
    // The connection joins Chat to a static handler and does not depend on the navigator. A second
    // start() must not repeat it, or liveMessage would run twice for one event.
    if (!alerts) {
        alerts = true;
        QObject::connect(Chat::instance(), &Chat::events, Chat::instance(),
                         &PushRouting::liveMessage);
    }
    PageLinks::install();
    DesktopMenu::instance()->init(navigator);
    navigator->push(new Splash);
    return navigator;
}

QWidget *App::homePage()
{
    return new Home;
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
