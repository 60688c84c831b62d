#pragma once

namespace tamvo {
class AppInfo;
class AudioPlayer;
class BinaryMessenger;
class FileSelector;
class Preferences;
class UrlLauncher;
class WebView;
}

namespace tamvo::app::Platform {

// The platform services the host registered, reached directly. Where no host
// is around (tests of a single service), a process-local stand-in answers.
Preferences *preferences();
AppInfo *appInfo();
UrlLauncher *urls();
// The sound players (gift sounds).
AudioPlayer *audio();
// The headless web view (the card page).
WebView *webView();
// The system's file selector.
FileSelector *files();
// The app's end of the engine's messenger, or null without an engine.
BinaryMessenger *messenger();

} // namespace tamvo::app::Platform
