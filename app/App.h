#pragma once

#include <QPointer>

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
};

} // namespace tamvo::app
