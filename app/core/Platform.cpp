/*
 * Gives the app its platform services without passing them around. Each getter first asks the
 * running engine's registry and, when that has nothing, makes one local object on first need and
 * keeps returning it. The messenger has no such substitute.
 */
#include "core/Platform.h"

#include "engine/channel/BinaryMessenger.h"
#include "engine/Engine.h"
#include "engine/platform/AppInfo.h"
#include "engine/platform/AudioPlayer.h"
#include "engine/platform/FileSelector.h"
#include "engine/platform/PluginKeys.h"
#include "engine/platform/PluginRegistry.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/UrlLauncher.h"
#include "engine/platform/WebView.h"

#include <QCoreApplication>

namespace tamvo::app::Platform {

namespace {
// Gives null both without an engine and when the registry has nothing under the key. The type must
// be the one registered under that key, as the caller pairs the two by hand.
template <typename T> T *registered(const char *key)
{
    Engine *engine = Engine::instance();
    return engine ? engine->registry()->service<T>(QString::fromUtf8(key)) : nullptr;
}

} // namespace

Preferences *preferences()
{
    // The registry is asked on every call, so a service registered later takes over from the local
    // object; nothing set on the local one is carried across.
    if (auto *p = registered<Preferences>(PluginKeys::preferences))
        return p;
    // Built once, on the first call that finds no registered service, and owned by the application
    // object. The getters below follow the same pattern.
    static auto *local = new Preferences(QString(), QCoreApplication::instance());
    return local;
}

AppInfo *appInfo()
{
    if (auto *p = registered<AppInfo>(PluginKeys::appInfo))
        return p;
    static auto *local = new AppInfo(QCoreApplication::instance());
    return local;
}

UrlLauncher *urls()
{
    if (auto *p = registered<UrlLauncher>(PluginKeys::urlLauncher))
        return p;
    static auto *local = new UrlLauncher(QCoreApplication::instance());
    return local;
}

AudioPlayer *audio()
{
    if (auto *p = registered<AudioPlayer>(PluginKeys::audioPlayer))
        return p;
    static auto *local = new AudioPlayer(QCoreApplication::instance());
    return local;
}

WebView *webView()
{
    if (auto *p = registered<WebView>(PluginKeys::webView))
        return p;
    static auto *local = new WebView(QCoreApplication::instance());
    return local;
}

FileSelector *files()
{
    if (auto *p = registered<FileSelector>(PluginKeys::fileSelector))
        return p;
    static auto *local = new FileSelector(QCoreApplication::instance());
    return local;
}

BinaryMessenger *messenger()
{
    Engine *engine = Engine::instance();
    // Callers have to check for null, as no local messenger is made.
    return engine ? engine->appMessenger() : nullptr;
}

} // namespace tamvo::app::Platform
