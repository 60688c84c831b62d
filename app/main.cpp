#include "App.h"

#include "engine/Engine.h"

#include <QWidget>
#include <exception>

// The entry the engine calls with its handle; returns the app's root view.
extern "C" Q_DECL_EXPORT QWidget *tamvo_app_main(tamvo::Engine *engine, QWidget *parent)
{
    try {
        return tamvo::app::App::start(engine, parent);
    } catch (const std::exception &e) {
        qWarning("Tamvo: the app failed to start: %s", e.what());
    } catch (...) {
        qWarning("Tamvo: the app failed to start");
    }
    return nullptr;
}
