#include "App.h"

#include "activity/StartPage.h"
#include "component/Navigator.h"
#include "util/DesktopMenu.h"
#include "util/I18n.h"
#include "util/Theme.h"

namespace tamvo::app {

namespace {
QPointer<Navigator> s_navigator;
}

QWidget *App::start(Engine *, QWidget *parent)
{
    I18n::instance()->init();
    AppTheme::loadFonts();
    AppTheme::instance()->init();
    AppTheme::instance()->watchPlatform();
    TamvoTheme::install();

    auto *navigator = new Navigator(parent);
    s_navigator = navigator;
    DesktopMenu::instance()->init(navigator);
    navigator->push(new StartPage);
    return navigator;
}

Navigator *App::navigator()
{
    return s_navigator;
}

} // namespace tamvo::app
