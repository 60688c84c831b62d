/*
 * Hands web, mail and phone addresses, and local paths, to the desktop, or only announces them
 * when TAMVO_TEST is set.
 */
#include "UrlLauncher.h"

#include <QDesktopServices>

namespace tamvo {

bool UrlLauncher::canOpen(const QUrl &url) const
{
    static const QStringList schemes{"https", "http", "mailto", "tel"};
    return url.isValid() && schemes.contains(url.scheme().toLower());
}

bool UrlLauncher::open(const QUrl &url)
{
    if (!canOpen(url))
        return false;
    // Sent before the desktop is asked, so it does not tell whether the opening worked.
    emit opened(url);
    // Tests never hand addresses to the desktop.
    if (qEnvironmentVariableIsSet("TAMVO_TEST"))
        return true;
    return QDesktopServices::openUrl(url);
}

bool UrlLauncher::openLocal(const QString &path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    emit opened(url);
    if (qEnvironmentVariableIsSet("TAMVO_TEST"))
        return true;
    return QDesktopServices::openUrl(url);
}

} // namespace tamvo
