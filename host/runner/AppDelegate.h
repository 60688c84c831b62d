#pragma once

#include <QAction>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <optional>

namespace tamvo::host {

// The application delegate: owns the two menu items the host adds to the
// application menu (the first menu of the main menu bar).
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // The program's delegate, like the application's delegate slot; null when
    // none was created.
    static AppDelegate *current();

    void setMainMenu(QMenuBar *menuBar);
    QMenuBar *mainMenu() const { return m_mainMenu; }

    // Installs the About and update items once per process; GUI thread only.
    void installMenuItems();
    // Sets the titles of the items; a title that arrives before the items
    // exist is kept and applied when they are installed.
    void applyLabels(const std::optional<QString> &about, const std::optional<QString> &check);

    // Titles of the host's own items (quit, the window menu and its items),
    // keyed as the app sends them; unknown keys and empty titles change nothing.
    void applyHostTitles(const QVariantMap &titles);

    QAction *aboutItem() const { return m_aboutItem; }
    QAction *checkItem() const { return m_checkItem; }

    static QString builtInAboutTitle();
    static QString builtInCheckTitle();

public slots:
    void showAbout();
    void checkUpdates();

signals:
    void menuItemsInstalled();

private:
    QPointer<QMenuBar> m_mainMenu;
    QPointer<QAction> m_aboutItem;
    QPointer<QAction> m_checkItem;
    bool m_installed = false;
    QString m_pendingAbout;
    QString m_pendingCheck;
};

} // namespace tamvo::host
