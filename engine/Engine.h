#pragma once

#include "EngineExport.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace tamvo {

class BinaryMessenger;
class PluginRegistry;

// The user-interface engine: the two ends of the message pipe (the host's and
// the app's), the plugin registry, and the loading of the app library.
class TAMVO_ENGINE_EXPORT Engine : public QObject {
    Q_OBJECT
public:
    explicit Engine(QObject *parent = nullptr);
    ~Engine() override;

    // The engine of this process (there is one at a time), or null.
    static Engine *instance();

    BinaryMessenger *hostMessenger() const { return m_host; }
    BinaryMessenger *appMessenger() const { return m_app; }
    PluginRegistry *registry() const { return m_registry; }

    // Loads the app library and runs its entry; returns the app's root widget,
    // or null with the reason in *error.
    QWidget *runApp(QWidget *parent, QString *error);
    static QString defaultAppLibraryPath();
    // Whether the app library loads and has its entry, without running it:
    // the start check an installed copy answers before it replaces another.
    static bool appLoads(QString *error);

private:
    BinaryMessenger *m_host;
    BinaryMessenger *m_app;
    PluginRegistry *m_registry;
};

// The entry point every app library exports.
extern "C" {
using AppEntry = QWidget *(*)(Engine *engine, QWidget *parent);
}
inline constexpr const char *kAppEntrySymbol = "tamvo_app_main";

} // namespace tamvo
