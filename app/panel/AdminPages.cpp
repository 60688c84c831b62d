/*
 * Turns a panel key into a new list page by exact, case-sensitive comparison. Gifts and packages
 * share one editor class and differ in the configuration handed to it. No parent is passed, so the
 * caller must take ownership of the page.
 */
#include "panel/AdminPages.h"

#include "panel/AdminAgencies.h"
#include "panel/AdminReports.h"
#include "panel/AdminUsers.h"
#include "panel/AdminWithdrawals.h"
#include "panel/CatalogEditor.h"

namespace tamvo::app {

QWidget *adminListPage(const QString &key)
{
    if (key == QLatin1String("users"))
        return new AdminUsers;
    if (key == QLatin1String("agencies"))
        return new AdminAgencies;
    if (key == QLatin1String("withdrawals"))
        return new AdminWithdrawals;
    if (key == QLatin1String("reports"))
        return new AdminReports;
    if (key == QLatin1String("gifts"))
        return new CatalogEditor(CatalogEditor::gifts());
    if (key == QLatin1String("packages"))
        return new CatalogEditor(CatalogEditor::packages());
    return nullptr;
}

} // namespace tamvo::app
