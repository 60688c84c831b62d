/*
 * Builds paths to the model files, working the folder out again on each call.
 */
#include "FxResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace fx {

QString resourceDir()
{
    const QString env = qEnvironmentVariable("TAMVO_FX_RESOURCES");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    QString exeDir;
    // applicationDirPath() needs the application object; without one, the Linux link to the
    // running binary gives the folder.
    if (QCoreApplication::instance())
        exeDir = QCoreApplication::applicationDirPath();
    else
        exeDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
    return QDir(exeDir).filePath(QStringLiteral("tamvo_fx_resources"));
}

QString resourcePath(const QString &name)
{
    return QDir(resourceDir()).filePath(name);
}

} // namespace fx
