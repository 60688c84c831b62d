/*
 * Wires two messengers into a two-way pipe and starts the app from a shared library. The
 * constructor joins the ends before it builds the plugin registry on the host end. Running the app
 * and checking that it loads share one lookup of the library's entry, and the run then passes this
 * engine to that entry.
 */
#include "Engine.h"

#include "channel/BinaryMessenger.h"
#include "platform/PluginRegistry.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QWidget>

namespace tamvo {

namespace {
Engine *s_instance = nullptr;
}

Engine::Engine(QObject *parent)
    : QObject(parent), m_host(new BinaryMessenger(this)), m_app(new BinaryMessenger(this))
{
    m_host->setObjectName(QStringLiteral("host"));
    m_app->setObjectName(QStringLiteral("app"));
    // connectTo joins one direction, so both calls are needed for messages to flow both ways.
    m_host->connectTo(m_app);
    m_app->connectTo(m_host);
    m_registry = new PluginRegistry(m_host, this);
    s_instance = this;
}

Engine::~Engine()
{
    // A newer engine may have taken the slot, and destroying an older one must not clear it.
    if (s_instance == this)
        s_instance = nullptr;
}

Engine *Engine::instance()
{
    return s_instance;
}

QString Engine::defaultAppLibraryPath()
{
    const QString fromEnv = qEnvironmentVariable("TAMVO_APP_LIBRARY");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libtamvo_app.so");
}

namespace {
// The app library's entry, or null with the reason in *error.
AppEntry appEntry(QString *error)
{
    QLibrary library(Engine::defaultAppLibraryPath());
    // The app's code and its Qt objects live for the whole process.
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        if (error)
            *error = library.errorString();
        return nullptr;
    }
    // A library that loads but lacks the symbol also counts as a failure, with the reason taken
    // from QLibrary.
    auto entry = reinterpret_cast<AppEntry>(library.resolve(kAppEntrySymbol));
    if (!entry && error)
        *error = library.errorString();
    return entry;
}
} // namespace

bool Engine::appLoads(QString *error)
{
    return appEntry(error) != nullptr;
}

QWidget *Engine::runApp(QWidget *parent, QString *error)
{
    const AppEntry entry = appEntry(error);
    if (!entry)
        return nullptr;
    QWidget *root = entry(this, parent);
    if (!root && error)
        *error = QStringLiteral("the app library returned no view");
    return root;
}

} // namespace tamvo
