/*
 * Names the plugins' keys once as compile-time strings and lists them again in registration order,
 * so code can use one key or walk them all. A new plugin needs both its constant and its entry in
 * inOrder; the compiler does not notice a constant left out of the list.
 */
#pragma once

namespace tamvo::PluginKeys {

// The host's plugins, in the order it registers them; each key is the
// plugin's class name.
inline constexpr const char *appLinks = "AppLinksPlugin";
inline constexpr const char *audioPlayer = "AudioPlayerPlugin";
inline constexpr const char *fileSelector = "FileSelectorPlugin";
inline constexpr const char *auth = "AuthPlugin";
inline constexpr const char *cloudCore = "CloudCorePlugin";
inline constexpr const char *push = "PushPlugin";
inline constexpr const char *webView = "WebViewPlugin";
inline constexpr const char *webRtc = "WebRtcPlugin";
inline constexpr const char *location = "LocationPlugin";
inline constexpr const char *googleSignIn = "GoogleSignInPlugin";
inline constexpr const char *storePurchase = "StorePurchasePlugin";
inline constexpr const char *appInfo = "AppInfoPlugin";
// The key has a prefix its constant lacks, so keys cannot be derived from the constants' names.
inline constexpr const char *fx = "TamvoFxPlugin";
inline constexpr const char *share = "SharePlugin";
inline constexpr const char *preferences = "PreferencesPlugin";
inline constexpr const char *urlLauncher = "UrlLauncherPlugin";
inline constexpr const char *videoCompress = "VideoCompressPlugin";
inline constexpr const char *videoPlayer = "VideoPlayerPlugin";
inline constexpr const char *wakeLock = "WakeLockPlugin";

// Built from the constants, so a changed key string carries over by itself. The order matters and
// no null ends the array: walk it with a range-for.
inline constexpr const char *inOrder[] = {
    appLinks, audioPlayer, fileSelector, auth, cloudCore, push, webView,
    webRtc, location, googleSignIn, storePurchase, appInfo, fx, share,
    preferences, urlLauncher, videoCompress, videoPlayer, wakeLock,
};

} // namespace tamvo::PluginKeys
