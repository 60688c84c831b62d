/*
 * Puts an About item and an update item into the first menu of the main menu bar and turns their
 * clicks into menu method calls. setMainMenu() has to come before installMenuItems(), which does
 * its work once. Titles may arrive before or after that: they wait in the pending fields until the
 * items exist.
 */
#include "AppDelegate.h"

#include "MenuChannel.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace tamvo::host {

namespace {
AppDelegate *s_current = nullptr;
}

AppDelegate::AppDelegate(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("appDelegate"));
    s_current = this;
}

AppDelegate::~AppDelegate()
{
    // A newer delegate may have taken the slot, and then it must keep it.
    if (s_current == this)
        s_current = nullptr;
}

AppDelegate *AppDelegate::current()
{
    return s_current;
}

void AppDelegate::setMainMenu(QMenuBar *menuBar)
{
    m_mainMenu = menuBar;
}

QString AppDelegate::builtInAboutTitle()
{
    return QStringLiteral("Sobre o Tamvo");
}

QString AppDelegate::builtInCheckTitle()
{
    return QStringLiteral("Verificar se há atualizações\u2026");
}

void AppDelegate::installMenuItems()
{
    if (m_installed)
        return;
    // m_installed stays false on these early returns, so a later call can still install the items
    // once the menu is there.
    if (!m_mainMenu || m_mainMenu->actions().isEmpty())
        return;
    QMenu *appMenu = m_mainMenu->actions().constFirst()->menu();
    if (!appMenu)
        return;

    // Take over the standard About item, or put a new one at the top.
    QAction *about = nullptr;
    for (QAction *action : appMenu->actions()) {
        if (action->menuRole() == QAction::AboutRole) {
            about = action;
            break;
        }
    }
    if (about) {
        // Cuts every receiver of the old item's signal, or its former action would run along with
        // showAbout().
        about->disconnect(SIGNAL(triggered(bool)));
    } else {
        about = new QAction(appMenu);
        const QList<QAction *> existing = appMenu->actions();
        appMenu->insertAction(existing.isEmpty() ? nullptr : existing.constFirst(), about);
    }
    about->setObjectName(QStringLiteral("menuAbout"));
    about->setText(builtInAboutTitle());
    connect(about, &QAction::triggered, this, &AppDelegate::showAbout);

    auto *check = new QAction(builtInCheckTitle(), appMenu);
    check->setObjectName(QStringLiteral("menuCheckUpdates"));
    check->setShortcut(QKeySequence());
    connect(check, &QAction::triggered, this, &AppDelegate::checkUpdates);
    // Having the menu as parent does not list the new item in it, so these are the items before
    // the insertion. With About at 0 of 3 the new item goes before item 1; with About last, null
    // appends it.
    const QList<QAction *> items = appMenu->actions();
    const qsizetype aboutIndex = items.indexOf(about);
    appMenu->insertAction(aboutIndex + 1 < items.size() ? items.at(aboutIndex + 1) : nullptr, check);

    // Set before applyLabels() runs below, which would otherwise only store the waiting titles
    // again.
    m_aboutItem = about;
    m_checkItem = check;
    m_installed = true;

    // Titles the app sent before the items existed.
    applyLabels(m_pendingAbout.isEmpty() ? std::nullopt : std::optional(m_pendingAbout),
                m_pendingCheck.isEmpty() ? std::nullopt : std::optional(m_pendingCheck));
    emit menuItemsInstalled();
}

// A missing or empty title leaves the item as it is; of several titles sent early, the last one
// wins.
void AppDelegate::applyLabels(const std::optional<QString> &about, const std::optional<QString> &check)
{
    if (about && !about->isEmpty()) {
        if (m_aboutItem)
            m_aboutItem->setText(*about);
        else
            m_pendingAbout = *about;
    }
    if (check && !check->isEmpty()) {
        if (m_checkItem)
            m_checkItem->setText(*check);
        else
            m_pendingCheck = *check;
    }
}

void AppDelegate::applyHostTitles(const QVariantMap &titles)
{
    if (!m_mainMenu)
        return;
    // On the Mac the system titles these in its language; here the app does.
    static const std::pair<const char *, const char *> items[] = {
        {"quit", "menuQuit"},
        {"window", "windowMenu"},
        {"minimize", "menuMinimize"},
        {"fullScreen", "menuFullScreen"},
    };
    for (const auto &[key, name] : items) {
        const QString title = titles.value(QLatin1String(key)).toString();
        if (title.isEmpty())
            continue;
        // The name may belong to a menu or to a plain item, so both are tried; a name found as
        // neither is passed over.
        if (auto *menu = m_mainMenu->findChild<QMenu *>(QLatin1String(name)))
            menu->setTitle(title);
        else if (auto *action = m_mainMenu->findChild<QAction *>(QLatin1String(name)))
            action->setText(title);
    }
}

void AppDelegate::showAbout()
{
    invokeMenuMethod(QStringLiteral("about"));
}

void AppDelegate::checkUpdates()
{
    invokeMenuMethod(QStringLiteral("checkUpdates"));
}

} // namespace tamvo::host
