#pragma once

#include "EngineExport.h"

#include <QString>
#include <QUrl>

namespace tamvo {

// What the build was made with, and the run-time overrides of the hosts.
struct TAMVO_ENGINE_EXPORT BuildInfo {
    static QString version();      // "1.0.0"
    static QString buildNumber();  // "100"
    static QString domain();       // shown in the About dialog
    // TAMVO_API_URL / TAMVO_DOWNLOADS_URL when set, else the build's own hosts.
    static QUrl apiUrl();
    static QUrl downloadsUrl();
    // TAMVO_CA_FILE: extra certificate authorities to trust, or empty.
    static QString caFile();
    // An address the app may fetch media from: http(s) with a host, and
    // https whenever the API is (plain http only for a local service).
    static bool isFetchable(const QUrl &url);
    // The address's scheme, host and port are the API's or the downloads
    // host's.
    static bool isServiceOrigin(const QUrl &url);
};

} // namespace tamvo
