#pragma once

#include "PlatformService.h"

#include <QStringList>
#include <memory>

class QSettings;

namespace tamvo {

// The key-value preference store (texts and text lists), kept in a file that
// only the user can read.
class TAMVO_ENGINE_EXPORT Preferences : public PlatformService {
    Q_OBJECT
public:
    explicit Preferences(const QString &filePath = {}, QObject *parent = nullptr);
    ~Preferences() override;

    static QString defaultFilePath();

    bool contains(const QString &key) const;
    QString getString(const QString &key, const QString &fallback = {}) const;
    QStringList getStringList(const QString &key) const;
    void setString(const QString &key, const QString &value);
    void setStringList(const QString &key, const QStringList &value);
    void remove(const QString &key);
    QString filePath() const;

private:
    void flush();
    std::unique_ptr<QSettings> m_settings;
};

} // namespace tamvo
