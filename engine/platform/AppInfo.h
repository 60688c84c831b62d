/*
 * Answers with a fixed name and package name inline, while version and build number are defined in
 * AppInfo.cpp, which keeps BuildInfo out of this header.
 */
#pragma once

#include "PlatformService.h"

namespace tamvo {

// App version and build information.
class TAMVO_ENGINE_EXPORT AppInfo : public PlatformService {
    Q_OBJECT
public:
    using PlatformService::PlatformService;
    QString appName() const { return QStringLiteral("Tamvo"); }
    QString packageName() const { return QStringLiteral("app.tamvo.desktop"); }
    QString version() const;
    QString buildNumber() const;
};

} // namespace tamvo
