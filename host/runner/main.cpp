#include "AppDelegate.h"
#include "MainWindow.h"

#include "engine/Engine.h"
#include "engine/platform/AppLinks.h"
#include "engine/platform/HeapTuning.h"
#include "engine/platform/PluginKeys.h"
#include "engine/platform/PluginRegistry.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    // The installer's check of a new copy before it drops the old one: the
    // program runs, its libraries load, and it ends without a window.
    if (argc == 2 && std::strcmp(argv[1], "--start-check") == 0) {
        QCoreApplication check(argc, argv);
        QString error;
        if (tamvo::Engine::appLoads(&error))
            return 0;
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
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
