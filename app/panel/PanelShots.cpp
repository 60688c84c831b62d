// The screenshots of the panels and dashboards: the platform panel wide with
// the full and the compact menu and narrow with the drawer open, the
// settings page as a list and as chips, the overview, the platform's
// finances and the streamer's "Meus ganhos", with the stand-in's demo data.
#include "App.h"
#include "Shots.h"
#include "core/I18n.h"
#include "panel/Dashboards.h"
#include "panel/Overview.h"
#include "panel/PanelShell.h"
#include "panel/Panels.h"
#include "ui/Navigator.h"

namespace tamvo::app {

namespace {

bool panelShotSignIn(const QString &login, const QSize &window)
{
    Navigator *nav = App::navigator();
    if (!nav)
        return false;
    shots::resizeWindow(nav->window(), {window});
    qputenv("TAMVO_SHOT_LOGIN", login.toUtf8());
    return shots::signInDemo();
}

// The platform panel on `window`, once its first dashboard has its figures.
PanelShell *panelShotPlatform(const QSize &window, const QString &key = {})
{
    if (!panelShotSignIn(QStringLiteral("admin@tamvo.test"), window))
        return nullptr;
    openPlatformPanel(App::navigator()->current());
    auto *shell = qobject_cast<PanelShell *>(App::navigator()->current());
    if (!shell)
        return nullptr;
    if (!key.isEmpty())
        shell->go(key);
    shots::settle([] {
        for (auto *d : App::navigator()->findChildren<DashboardBase *>())
            if (!d->data())
                return false;
        return true;
    }, 8000);
    shots::settle([] { return false; }, 400);
    return shell;
}

} // namespace

TAMVO_SHOT("panel-wide")
{
    panelShotPlatform({1400, 900});
}

TAMVO_SHOT("panel-compact")
{
    panelShotPlatform({1100, 820});
}

TAMVO_SHOT("panel-narrow-drawer")
{
    if (PanelShell *shell = panelShotPlatform({760, 900})) {
        shell->openDrawer();
        shots::settle([] { return false; }, 200);
    }
}

TAMVO_SHOT("panel-settings-list")
{
    panelShotPlatform({1400, 900}, QStringLiteral("settings:catalog"));
}

TAMVO_SHOT("panel-settings-chips")
{
    panelShotPlatform({720, 900}, QStringLiteral("settings:catalog"));
}

TAMVO_SHOT("panel-overview")
{
    if (!panelShotSignIn(QStringLiteral("admin@tamvo.test"), {1400, 1000}))
        return;
    auto *overview = new Overview({});
    App::navigator()->push(new DashboardPage(t(QStringLiteral("Início")), overview));
    shots::settle([overview] { return overview->data().has_value(); }, 8000);
    shots::settle([] { return false; }, 400);
}

TAMVO_SHOT("panel-finance")
{
    panelShotPlatform({1400, 1000}, QStringLiteral("finance"));
}

TAMVO_SHOT("panel-earnings")
{
    if (!panelShotSignIn(QStringLiteral("luna@tamvo.test"), {900, 1000}))
        return;
    QWidget *page = streamerDashboardPage();
    App::navigator()->push(page);
    auto *dashboard = page->findChild<DashboardBase *>();
    shots::settle([dashboard] { return dashboard->data().has_value(); }, 8000);
    shots::settle([] { return false; }, 400);
}

} // namespace tamvo::app
