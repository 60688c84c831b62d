#include "TestEnv.h"

#include <QDir>

namespace tamvo::test {

TestEnv::TestEnv()
{
    const QString root = m_dir.path();
    for (const char *sub : {"config", "cache", "data", "state", "runtime"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                 | QFileDevice::ExeOwner);
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (root + "/cache").toUtf8());
    qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
    qputenv("XDG_STATE_HOME", (root + "/state").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // GStreamer keeps its plugin registry in the cache folder: a fresh one for
    // each program would scan every plugin again, seconds of a core each time.
    // The suite shares one beside its programs; GStreamer replaces the file
    // whole and rescans only plugins that changed.
    if (qEnvironmentVariableIsEmpty("GST_REGISTRY"))
        qputenv("GST_REGISTRY", QDir::cleanPath(QStringLiteral(TAMVO_BIN_DIR "/../gstreamer-registry.bin")).toUtf8());
    qputenv("LANG", "C.UTF-8");
    qputenv("LC_ALL", "C.UTF-8");
    // Tests never reach the real service.
    qunsetenv("TAMVO_API_URL");
    qunsetenv("TAMVO_DOWNLOADS_URL");
    qunsetenv("TAMVO_CA_FILE");
}

} // namespace tamvo::test
