#include "AppDelegate.h"
#include "MainWindow.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tamvo"));
    QApplication::setOrganizationName(QStringLiteral("Tamvo"));
    QApplication::setDesktopFileName(QStringLiteral("tamvo"));
    // Closing the last window quits the program.
    QApplication::setQuitOnLastWindowClosed(true);

    tamvo::host::AppDelegate delegate;
    tamvo::host::MainWindow window;
    window.awakeFromNib();
    window.show();
    return app.exec();
}
