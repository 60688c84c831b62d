/*
 * Builds the main window in two phases. The constructor sets name, size and menus, and hands the
 * menu bar to the current AppDelegate; awakeFromNib() then creates the engine view, registers the
 * plugins and opens the menu and face channels. The delegate therefore has to exist before the
 * window, as it does in main().
 */
#include "MainWindow.h"

#include "AppDelegate.h"
#include "FaceChannel.h"
#include "MenuChannel.h"
#include "PluginRegistrant.h"

#include "engine/Engine.h"
#include "engine/EngineView.h"
#include "engine/channel/MethodChannel.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

namespace tamvo::host {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Tamvo"));
    resize(1280, 820);
    buildMenus();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("mainMenu"));

    // The application menu, as a desktop's standard one comes: a standard
    // About entry and Quit.
    QMenu *app = bar->addMenu(QStringLiteral("Tamvo"));
    app->setObjectName(QStringLiteral("applicationMenu"));
    QAction *standardAbout = app->addAction(QStringLiteral("Sobre"));
    standardAbout->setObjectName(QStringLiteral("menuStandardAbout"));
    // The role lets macOS move the entry into its own application menu; on other desktops it stays
    // where it was added.
    standardAbout->setMenuRole(QAction::AboutRole);
    connect(standardAbout, &QAction::triggered, this,
            [this] { QMessageBox::about(this, QStringLiteral("Tamvo"), QStringLiteral("Tamvo")); });
    app->addSeparator();
    QAction *quit = app->addAction(QStringLiteral("Sair do Tamvo"), qApp, &QApplication::quit);
    quit->setObjectName(QStringLiteral("menuQuit"));
    quit->setMenuRole(QAction::QuitRole);
    quit->setShortcut(QKeySequence::Quit);

    QMenu *window = bar->addMenu(QStringLiteral("Janela"));
    window->setObjectName(QStringLiteral("windowMenu"));
    QAction *minimize = window->addAction(QStringLiteral("Minimizar"), this, &QWidget::showMinimized);
    minimize->setObjectName(QStringLiteral("menuMinimize"));
    minimize->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    QAction *fullScreen = window->addAction(QStringLiteral("Tela cheia"), this, [this] {
        // Decided from the window's present state, so it also toggles correctly after the desktop
        // itself changed that state.
        isFullScreen() ? showNormal() : showFullScreen();
    });
    fullScreen->setObjectName(QStringLiteral("menuFullScreen"));
    fullScreen->setShortcut(QKeySequence::FullScreen);

    // The bar is offered only here; without a delegate at this moment it is not handed over later.
    if (AppDelegate *delegate = AppDelegate::current())
        delegate->setMainMenu(bar);
}

void MainWindow::awakeFromNib()
{
    // A second call does nothing, so the engine view, the plugins and the channels are not created
    // twice.
    if (m_engineView)
        return;
    // The engine's view starts its engine now and runs the app code on the
    // next turn of the event loop.
    m_engineView = new EngineView(this);
    // Read before the view goes in, because new central content can make the window resize.
    const QRect frame = geometry();
    setCentralWidget(m_engineView);
    // The window keeps the size and place it was given.
    setGeometry(frame);

    // Plugins and both handlers must be in place before control returns to the event loop, since
    // the app code starts there and may call them at once.
    Engine *engine = m_engineView->engine();
    registerPlugins(engine->registry());

    auto *menu = new MethodChannel(engine->hostMessenger(), QStringLiteral("tamvo/menu"), this);
    menu->setMethodCallHandler(&handleMenuCall);
    setMenuChannel(menu);

    auto *face = new MethodChannel(engine->hostMessenger(), QStringLiteral("tamvo/face"), this);
    face->setMethodCallHandler(&handleFaceCall);
    setFaceChannel(face);

    // Queued, so the items are installed once the event loop runs. The delegate is looked up at
    // that time, and a null one is skipped.
    QMetaObject::invokeMethod(
        qApp,
        [] {
            if (AppDelegate *delegate = AppDelegate::current())
                delegate->installMenuItems();
        },
        Qt::QueuedConnection);
}

} // namespace tamvo::host
