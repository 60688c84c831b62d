/*
 * Builds a fresh TLS configuration for each call from Qt's default one and a certificate list
 * loaded once.
 */
#include "core/Tls.h"

#include "engine/BuildInfo.h"

#include <QSslCertificate>

namespace tamvo::app {

QSslConfiguration appTls()
{
    static const QList<QSslCertificate> extra = [] {
        const QString file = tamvo::BuildInfo::caFile();
        return file.isEmpty() ? QList<QSslCertificate>() : QSslCertificate::fromPath(file);
    }();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Added to the default authorities, not put in their place.
    if (!extra.isEmpty())
        tls.addCaCertificates(extra);
    return tls;
}

} // namespace tamvo::app
