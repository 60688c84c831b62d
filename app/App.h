#pragma once

#include <QPointer>
#include <QString>

class QWidget;

namespace tamvo {
class Engine;
}

namespace tamvo::app {

class Navigator;

// The app object: runs the entry's start-up and holds the app's navigator.
class App {
public:
    static QWidget *start(Engine *engine, QWidget *parent);
    static Navigator *navigator();
    // The page a signed-in user lands on. The sign-in screens reach Home
    // through here, so they need not know the shell that holds them.
    static QWidget *homePage();
    // The handler of the service's "#LOGOUT", "#UPGRADE" and "#VERIFY".
    static void serverAction(const QString &action, const QString &message);
};

} // namespace tamvo::app
