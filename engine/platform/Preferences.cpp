#include "Preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamvo {

Preferences::Preferences(const QString &filePath, QObject *parent) : PlatformService(parent)
{
    const QString path = filePath.isEmpty() ? defaultFilePath() : filePath;
    // The file may hold the session token: its folder is the user's alone
    // and the file exists with owner-only rights before anything is written,
    // so the save (which keeps the rights of the file it replaces) never
    // leaves a readable copy, not even for a moment.
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(QFileInfo(folder).absolutePath());
    const QByteArray folderName = QFile::encodeName(folder);
    ::mkdir(folderName.constData(), 0700);
    // The app's own folder is tightened even when an older build made it;
    // a folder given by a caller is only ever created.
    if (QFileInfo(folder) == QFileInfo(QFileInfo(defaultFilePath()).absolutePath()))
        ::chmod(folderName.constData(), 0700);
    const QByteArray fileName = QFile::encodeName(path);
    const int fd = ::open(fileName.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

Preferences::~Preferences() = default;

QString Preferences::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/tamvo/preferences.ini");
}

QString Preferences::filePath() const
{
    return m_settings->fileName();
}

bool Preferences::contains(const QString &key) const
{
    return m_settings->contains(key);
}

QString Preferences::getString(const QString &key, const QString &fallback) const
{
    const QVariant v = m_settings->value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : fallback;
}

QStringList Preferences::getStringList(const QString &key) const
{
    const QVariant v = m_settings->value(key);
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    // QSettings reads a one-entry list back as a text.
    if (v.typeId() == QMetaType::QString)
        return {v.toString()};
    return {};
}

void Preferences::setString(const QString &key, const QString &value)
{
    m_settings->setValue(key, value);
    flush();
}

void Preferences::setStringList(const QString &key, const QStringList &value)
{
    m_settings->setValue(key, value);
    flush();
}

void Preferences::remove(const QString &key)
{
    m_settings->remove(key);
    flush();
}

void Preferences::flush()
{
    m_settings->sync();
    QFile::setPermissions(m_settings->fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace tamvo
