/*
 * Fills the engine's plugin registry from a fixed table that pairs each key with a factory.
 * registerPlugins() walks the table in order, and each service is made, named after its key and
 * published before the next one is made. Features this desktop does not offer still get a service,
 * one that carries the reason, so their keys are not left empty.
 */
#include "PluginRegistrant.h"

#include "engine/media/MediaEngine.h"
#include "engine/media/WakeLock.h"
#include "engine/platform/AppInfo.h"
#include "engine/platform/AppLinks.h"
#include "engine/platform/AudioPlayer.h"
#include "engine/platform/FileSelector.h"
#include "engine/platform/PluginKeys.h"
#include "engine/platform/PluginRegistry.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/UrlLauncher.h"
#include "engine/platform/WebView.h"
#include "plugin/TamvoFxPlugin.h"

#include <functional>

namespace tamvo::host {

namespace {

struct Plugin {
    const char *key;
    // A std::function rather than a plain function pointer, because the fx factory captures the
    // registry.
    std::function<PlatformService *()> make;
};

PlatformService *unsupported(const char *why)
{
    return new UnsupportedService(QString::fromUtf8(why));
}

// Location (Qt Positioning) and the video player (the engine's own) are
// reached by the app directly; the key is still registered in its place.
PlatformService *servedByTheApp()
{
    // The plain base class only fills the key; no behaviour is added to it here.
    return new PlatformService;
}

} // namespace

void registerPlugins(PluginRegistry *registry)
{
    using namespace PluginKeys;
    // Building the table creates no service: the factories run in the loop below. The fx factory
    // asks the registry for its own registrar to get a messenger, so that registrar is requested
    // before the service is published on it.
    const Plugin plugins[] = {
        {appLinks, [] { return new AppLinks; }},
        {audioPlayer, [] { return new AudioPlayer; }},
        {fileSelector, [] { return new FileSelector; }},
        {auth, [] { return unsupported("the service verifies identities itself; sign-in runs in the browser"); }},
        {cloudCore, [] { return unsupported("no cloud services on this desktop"); }},
        {push, [] { return unsupported("there is no push service on this desktop"); }},
        {webView, [] { return new WebView; }},
        {webRtc, [] { return new media::MediaEngine; }},
        {location, [] { return servedByTheApp(); }},
        {googleSignIn, [] { return unsupported("Google sign-in runs in the system browser from the app"); }},
        {storePurchase, [] { return unsupported("store purchases are switched off on the desktop"); }},
        {appInfo, [] { return new AppInfo; }},
        {fx, [registry] { return new TamvoFxPlugin(registry->registrarFor(QString::fromUtf8(fx))->messenger()); }},
        {share, [] { return unsupported("there is no system share sheet on this desktop"); }},
        {preferences, [] { return new Preferences; }},
        {urlLauncher, [] { return new UrlLauncher; }},
        {videoCompress, [] { return unsupported("video compression is registered but not used"); }},
        {videoPlayer, [] { return servedByTheApp(); }},
        {wakeLock, [] { return new media::WakeLock; }},
    };
    for (const Plugin &plugin : plugins) {
        PlatformService *service = plugin.make();
        service->setObjectName(QString::fromUtf8(plugin.key));
        // An unsupported service is logged with its reason and then published like the others.
        if (!service->isSupported())
            qInfo("Tamvo: %s: %s", plugin.key, qPrintable(service->unsupportedReason()));
        // The pointer is not kept here after publishing.
        registry->registrarFor(QString::fromUtf8(plugin.key))->publish(service);
    }
}

} // namespace tamvo::host
