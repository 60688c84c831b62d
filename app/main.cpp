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

#include "Shots.h"

// Shows a named screen for a screenshot; false when no such screen exists.
extern "C" Q_DECL_EXPORT bool tamvo_app_shot(const char *name)
{
    try {
        return tamvo::app::shots::show(QString::fromUtf8(name));
    } catch (...) {
        return false;
    }
}

// The names `tamvo_app_shot` knows, separated by spaces.
extern "C" Q_DECL_EXPORT const char *tamvo_app_shot_names()
{
    static QByteArray names = tamvo::app::shots::names().join(QLatin1Char(' ')).toUtf8();
    return names.constData();
}
