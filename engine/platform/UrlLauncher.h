#pragma once

#include "PlatformService.h"

#include <QUrl>

namespace tamvo {

// Opens addresses in the system's browser or handler.
class TAMVO_ENGINE_EXPORT UrlLauncher : public PlatformService {
    Q_OBJECT
public:
    using PlatformService::PlatformService;
    bool canOpen(const QUrl &url) const;
    bool open(const QUrl &url);
    // Shows a local file or folder in the desktop's file manager.
    bool openLocal(const QString &path);

signals:
    // Every address handed to the system, so tests can see it.
    void opened(const QUrl &url);
};

} // namespace tamvo
