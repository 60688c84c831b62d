// Home for `./dev shot`: the side rail with the broadcasts on air of the
// service, and the bottom bar of a narrow window.
#include "App.h"
#include "shell/Home.h"
#include "Shots.h"
#include "ui/Navigator.h"

namespace {

void showHome(const QSize &window)
{
    tamvo::app::Navigator *nav = tamvo::app::App::navigator();
    // Home is what a signed-in user sees.
    if (!nav || !tamvo::app::shots::signInDemo())
        return;
    if (window.isValid())
        tamvo::app::shots::resizeWindow(nav->window(), window);
    nav->replaceAll(new tamvo::app::Home);
}

} // namespace

TAMVO_SHOT("home-wide") { showHome({}); }

TAMVO_SHOT("home-narrow") { showHome({420, 820}); }
