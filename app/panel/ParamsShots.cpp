// The screenshots of the platform parameters: each settings tab (general,
// payments, integrations, comms) inside the platform panel, and the two
// history lists, with the stand-in's demo data.
#include "App.h"
#include "Shots.h"
#include "panel/ParamHistory.h"
#include "panel/ParamsForm.h"
#include "panel/Panels.h"
#include "panel/PanelShell.h"
#include "panel/SettingsPage.h"
#include "ui/Navigator.h"

#include <QScrollArea>
#include <QScrollBar>

namespace tamvo::app {

namespace {

// Waits until `ready` holds, then a little more for the last paint.
void paramsShotSettle(const std::function<bool()> &ready)
{
    shots::settle(ready, 8000);
    shots::settle([] { return false; }, 400);
}

template <typename T> bool paramsShotLoaded()
{
    for (auto *page : App::navigator()->findChildren<T *>())
        if (page->isLoaded())
            return true;
    return false;
}

void paramsShot(const QString &tab, const QSize &window = {1400, 1000})
{
    Navigator *nav = App::navigator();
    if (!nav)
        return;
    shots::resizeWindow(nav->window(), {window});
    qputenv("TAMVO_SHOT_LOGIN", "admin@tamvo.test");
    if (!shots::signInDemo())
        return;
    openPlatformPanel(nav->current());
    if (auto *shell = qobject_cast<PanelShell *>(nav->current()))
        shell->go(QStringLiteral("settings:") + tab);
    paramsShotSettle([] { return paramsShotLoaded<ParamsForm>() || paramsShotLoaded<HistoryList>(); });
}

} // namespace

TAMVO_SHOT("params-general")
{
    paramsShot(QStringLiteral("general"));
}

TAMVO_SHOT("params-payments")
{
    paramsShot(QStringLiteral("payments"));
}

// The Efí and Stripe end of the payments section.
TAMVO_SHOT("params-payments-providers")
{
    paramsShot(QStringLiteral("payments"));
    for (auto *scroll : App::navigator()->findChildren<QScrollArea *>(QStringLiteral("paramsScroll")))
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    shots::settle([] { return false; }, 300);
}

TAMVO_SHOT("params-comms")
{
    paramsShot(QStringLiteral("comms"));
}

TAMVO_SHOT("params-integrations")
{
    paramsShot(QStringLiteral("integrations"));
}

TAMVO_SHOT("params-history")
{
    paramsShot(QStringLiteral("history"));
}

TAMVO_SHOT("params-ghost-history")
{
    paramsShot(QStringLiteral("history"));
    for (auto *views : App::navigator()->findChildren<TwoViews *>())
        views->choose(1);
    paramsShotSettle([] { return paramsShotLoaded<GhostHistory>(); });
}

} // namespace tamvo::app
