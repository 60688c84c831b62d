/*
 * Supplies the version strings and service addresses compiled in through TAMVO_ macros, and judges
 * other addresses against them. The two service addresses are read from the environment on each
 * call, and the checks call those getters, so an override affects them as well.
 */
#include "BuildInfo.h"

namespace tamvo {

namespace {
QUrl fromEnvironment(const char *name, const char *fallback)
{
    // An unset variable and an empty one look the same here, and both select the fallback.
    const QString value = qEnvironmentVariable(name);
    QUrl url(value.isEmpty() ? QString::fromUtf8(fallback) : value);
    // Only https is spoken to the service.
    if (!url.isValid() || url.scheme() != QLatin1String("https"))
        url = QUrl(QString::fromUtf8(fallback));
    return url;
}
} // namespace

QString BuildInfo::version() { return QStringLiteral(TAMVO_VERSION); }
QString BuildInfo::buildNumber() { return QStringLiteral(TAMVO_BUILD_NUMBER); }
QString BuildInfo::domain() { return QStringLiteral(TAMVO_DOMAIN); }
QUrl BuildInfo::apiUrl() { return fromEnvironment("TAMVO_API_URL", TAMVO_DEFAULT_API_URL); }
QUrl BuildInfo::downloadsUrl()
{
    return fromEnvironment("TAMVO_DOWNLOADS_URL", TAMVO_DEFAULT_DOWNLOADS_URL);
}
QString BuildInfo::caFile() { return qEnvironmentVariable("TAMVO_CA_FILE"); }

bool BuildInfo::isFetchable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // An override cannot turn this off, since fromEnvironment refuses http; plain http needs a
    // build whose default API address uses it.
    const bool apiSecure = apiUrl().scheme().toLower() != QLatin1String("http");
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && !apiSecure));
}

bool BuildInfo::isServiceOrigin(const QUrl &url)
{
    const auto sameOrigin = [&url](const QUrl &service) {
        const QString scheme = service.scheme().toLower();
        const int port = scheme == QLatin1String("https") ? 443 : 80;
        return url.isValid() && !url.host().isEmpty() && url.scheme().toLower() == scheme
               && url.host().toLower() == service.host().toLower() && url.port(port) == service.port(port);
    };
    return sameOrigin(apiUrl()) || sameOrigin(downloadsUrl());
}

} // namespace tamvo
