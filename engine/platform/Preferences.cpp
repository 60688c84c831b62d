#include "Preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace tamvo {

Preferences::Preferences(const QString &filePath, QObject *parent) : PlatformService(parent)
{
    const QString path = filePath.isEmpty() ? defaultFilePath() : filePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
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
