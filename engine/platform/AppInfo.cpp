/*
 * Passes version and build number on from BuildInfo, unchanged.
 */
#include "AppInfo.h"

#include "../BuildInfo.h"

namespace tamvo {

QString AppInfo::version() const { return BuildInfo::version(); }
QString AppInfo::buildNumber() const { return BuildInfo::buildNumber(); }

} // namespace tamvo
