// The screenshots of the administrators' list pages inside the platform
// panel: the accounts with the editor open, the reports, the withdrawals,
// the agencies and the catalogue, with the stand-in's demo data.
#include "App.h"
#include "Shots.h"
#include "core/I18n.h"
#include "panel/AdminAgencies.h"
#include "panel/AdminReports.h"
#include "panel/AdminUsers.h"
#include "panel/AdminWithdrawals.h"
#include "panel/CatalogEditor.h"
#include "panel/PanelShell.h"
#include "panel/Panels.h"
#include "panel/SettingsPage.h"
#include "ui/Navigator.h"

#include <QLabel>


namespace tamvo::app {

namespace {

// The platform panel on a wide window, at the section `key`, once a page of
// type T inside it has its rows.
template <typename T> T *adminShotPage(const QString &key, const std::function<bool(T *)> &ready)
{
    Navigator *nav = App::navigator();
    if (!nav)
        return nullptr;
    shots::resizeWindow(nav->window(), {1400, 900});
    qputenv("TAMVO_SHOT_LOGIN", QByteArrayLiteral("admin@tamvo.test"));
    if (!shots::signInDemo())
        return nullptr;
    openPlatformPanel(nav->current());
    auto *shell = qobject_cast<PanelShell *>(nav->current());
    if (!shell)
        return nullptr;
    shell->go(key);
    T *page = nullptr;
    shots::settle([&] {
        page = shell->findChild<T *>();
        return page && ready(page);
    }, 8000);
    shots::settle([] { return false; }, 400);
    return page;
}

// The window grab holds no other top-level window: a picture of the open
// dialog goes over the page, on a dimmed backdrop.
void adminShotOverlay(QWidget *dialog)
{
    QWidget *window = App::navigator()->window();
    shots::settle([] { return false; }, 300);
    auto *dim = new QWidget(window);
    dim->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 150);"));
    dim->setGeometry(window->rect());
    dim->show();
    auto *copy = new QLabel(window);
    copy->setPixmap(dialog->grab());
    copy->adjustSize();
    copy->move((window->width() - copy->width()) / 2, (window->height() - copy->height()) / 2);
    copy->show();
    copy->raise();
    shots::settle([] { return false; }, 200);
}

} // namespace

TAMVO_SHOT("admin-users-editor")
{
    AdminUsers *page = adminShotPage<AdminUsers>(QStringLiteral("users"), [](AdminUsers *p) { return !p->isLoading() && !p->rows().isEmpty(); });
    if (!page || page->rows().size() < 3)
        return;
    QWidget *dialog = nullptr;
    QObject::connect(page, &AdminUsers::editorOpened, page, [&dialog](QWidget *d) { dialog = d; });
    page->edit(page->rows().at(2).toObject());
    shots::settle([&dialog] { return dialog != nullptr; }, 5000);
    if (dialog)
        adminShotOverlay(dialog);
}

TAMVO_SHOT("admin-reports")
{
    adminShotPage<AdminReports>(QStringLiteral("reports"), [](AdminReports *p) { return !p->isLoading() && !p->reports().isEmpty(); });
}

TAMVO_SHOT("admin-withdrawals")
{
    adminShotPage<AdminWithdrawals>(QStringLiteral("withdrawals"), [](AdminWithdrawals *p) { return !p->isLoading() && !p->rows().isEmpty(); });
}

TAMVO_SHOT("admin-agencies")
{
    AdminAgencies *page = adminShotPage<AdminAgencies>(QStringLiteral("agencies"), [](AdminAgencies *p) { return !p->isLoading(); });
    // All of them: approved with their switch and the waiting ones.
    if (page) {
        page->filter(QString());
        shots::settle([page] { return !page->isLoading() && page->rows().size() > 1; }, 5000);
        shots::settle([] { return false; }, 300);
    }
}

TAMVO_SHOT("admin-catalog")
{
    adminShotPage<CatalogEditor>(QStringLiteral("settings:catalog"), [](CatalogEditor *p) { return p->isLoaded(); });
}

TAMVO_SHOT("admin-packages-editor")
{
    auto *page = adminShotPage<CatalogEditor>(QStringLiteral("settings:catalog"), [](CatalogEditor *p) { return p->isLoaded(); });
    if (!page)
        return;
    // The second view of the catalogue: the coin packages, one open.
    QWidget *shell = page->window();
    if (auto *views = shell->findChild<TwoViews *>())
        views->choose(1);
    CatalogEditor *packages = nullptr;
    shots::settle([&] {
        for (auto *e : shell->findChildren<CatalogEditor *>())
            if (e->config().path.endsWith(QLatin1String("packages")) && e->isLoaded() && !e->rows().isEmpty())
                packages = e;
        return packages != nullptr;
    }, 5000);
    if (!packages)
        return;
    QWidget *dialog = nullptr;
    QObject::connect(packages, &CatalogEditor::editorOpened, packages, [&dialog](QWidget *d) { dialog = d; });
    packages->edit(packages->rows().at(1).toObject());
    if (dialog)
        adminShotOverlay(dialog);
}

} // namespace tamvo::app
