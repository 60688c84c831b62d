// The program as it starts: the host window, the app library loaded by the
// engine, and the menu items talking to the app over `tamvo/menu`.
#include "support/TestEnv.h"

#include "runner/AppDelegate.h"
#include "runner/MainWindow.h"

#include "core/I18n.h"
#include "engine/EngineView.h"
#include "engine/platform/Preferences.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

using namespace tamvo;

// Starts the host's window with the real app inside and follows the menu titles through three
// stages: built-in Portuguese, English from the saved setting, Spanish after a change at run time.
// The delegate owns the about and update items, while the window owns quit, minimize and full
// screen. Titles travel from the app to the host, and a triggered item travels back and opens a
// dialog. The language must be saved before the window starts the app.
class TestMenuE2e : public QObject {
    Q_OBJECT

private:
    // Hidden windows are skipped, so a dialog counts only once it is on screen. Null when there is
    // none, which lets callers poll.
    static QWidget *topLevel(const QString &name)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible())
                return w;
        return nullptr;
    }

    // The items the host makes itself, as the menu bar shows them.
    static QStringList hostTitles(const host::MainWindow &window)
    {
        // The order is quit, window menu, minimize, full screen, and the expected lists below
        // follow it.
        auto *windowMenu = window.findChild<QMenu *>("windowMenu");
        return {window.findChild<QAction *>("menuQuit")->text(), windowMenu ? windowMenu->title() : QString(),
                window.findChild<QAction *>("menuMinimize")->text(), window.findChild<QAction *>("menuFullScreen")->text()};
    }

private slots:
    void initTestCase()
    {
        // The app starts in English: its titles replace the built-in ones.
        Preferences(Preferences::defaultFilePath()).setString("tamvo.lang", "en");
    }

    void menuFollowsTheApp()
    {
        host::AppDelegate delegate;
        QStringList titlesAtInstall;
        // Connected before the window wakes, and the titles are copied inside the handler: read
        // later, they could already be the app's English ones.
        connect(&delegate, &host::AppDelegate::menuItemsInstalled, this, [&] {
            titlesAtInstall = {delegate.aboutItem()->text(), delegate.checkItem()->text()};
        });
        host::MainWindow window;
        const QRect frame = window.geometry();
        window.awakeFromNib();
        window.show();
        // Only the size is compared, since the window system may place the window elsewhere.
        QCOMPARE(window.geometry().size(), frame.size());

        QSignalSpy started(window.engineView(), &EngineView::started);
        QVERIFY(started.wait(10000));
        QCOMPARE(started.first().first().toBool(), true);
        QVERIFY(window.engineView()->appRoot());

        QTRY_VERIFY(!titlesAtInstall.isEmpty());
        QCOMPARE(titlesAtInstall, (QStringList{"Sobre o Tamvo", "Verificar se há atualizações\u2026"}));
        // The first title is polled because it arrives after the start; once it has changed, the
        // others are expected to be in place too.
        QTRY_COMPARE(delegate.aboutItem()->text(), QStringLiteral("About Tamvo"));
        QCOMPARE(delegate.checkItem()->text(), QStringLiteral("Check for updates..."));
        QCOMPARE(hostTitles(window), (QStringList{"Quit Tamvo", "Window", "Minimize", "Full screen"}));

        delegate.aboutItem()->trigger();
        // The item only sends a message to the app, so the dialog may appear later.
        QTRY_VERIFY(topLevel("aboutDialog"));
        QWidget *about = topLevel("aboutDialog");
        auto *version = about->findChild<QLabel *>("aboutVersion");
        QVERIFY(version);
        QVERIFY(version->text().startsWith(QStringLiteral("Version ")));
        about->close();

        // A change of language re-sends the titles.
        tamvo::app::I18n::instance()->set(QStringLiteral("es"));
        QTRY_COMPARE(delegate.aboutItem()->text(), QStringLiteral("Acerca de Tamvo"));
        QCOMPARE(delegate.checkItem()->text(), QStringLiteral("Buscar actualizaciones..."));
        QCOMPARE(hostTitles(window), (QStringList{"Salir de Tamvo", "Ventana", "Minimizar", "Pantalla completa"}));
    }
};

TAMVO_TEST_MAIN(TestMenuE2e)
#include "tst_menu_e2e.moc"
