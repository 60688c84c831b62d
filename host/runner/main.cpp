#include "AppDelegate.h"
#include "MainWindow.h"

#include "engine/Engine.h"
#include "engine/platform/AppLinks.h"
#include "engine/platform/HeapTuning.h"
#include "engine/platform/PluginKeys.h"
#include "engine/platform/PluginRegistry.h"

#include <QApplication>

int main(int argc, char **argv)
{
    tamvo::tuneHeap();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tamvo"));
    QApplication::setOrganizationName(QStringLiteral("Tamvo"));
    QApplication::setDesktopFileName(QStringLiteral("tamvo"));
    // Closing the last window quits the program.
    QApplication::setQuitOnLastWindowClosed(true);

    // One program per user: a later start (the desktop opening a tamvo://
    // link, say) hands its links to the running one and ends.
    const QList<QUrl> links = tamvo::AppLinks::linksIn(QApplication::arguments().mid(1));
    if (tamvo::AppLinks::forward(links))
        return 0;

    tamvo::host::AppDelegate delegate;
    tamvo::host::MainWindow window;
    window.awakeFromNib();
    window.show();

    tamvo::Engine *engine = tamvo::Engine::instance();
    auto *appLinks = engine ? engine->registry()->service<tamvo::AppLinks>(
                                  QString::fromUtf8(tamvo::PluginKeys::appLinks))
                            : nullptr;
    if (appLinks) {
        appLinks->listen();
        QObject::connect(appLinks, &tamvo::AppLinks::activated, &window, [&window] {
            window.showNormal();
            window.raise();
            window.activateWindow();
        });
        for (const QUrl &link : links)
            appLinks->deliver(link);
    }
    return app.exec();
}
