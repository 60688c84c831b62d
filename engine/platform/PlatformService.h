#pragma once

#include "../EngineExport.h"

#include <QObject>
#include <QString>

namespace tamvo {

// Base of every platform service a plugin publishes. A service that could not
// be provided on this machine says so and why; callers treat it as "not supported".
class TAMVO_ENGINE_EXPORT PlatformService : public QObject {
    Q_OBJECT
public:
    explicit PlatformService(QObject *parent = nullptr) : QObject(parent) {}
    virtual bool isSupported() const { return true; }
    virtual QString unsupportedReason() const { return {}; }
};

// Stands in for a platform service this build does not provide yet.
class TAMVO_ENGINE_EXPORT UnsupportedService : public PlatformService {
    Q_OBJECT
public:
    UnsupportedService(const QString &reason, QObject *parent = nullptr)
        : PlatformService(parent), m_reason(reason) {}
    bool isSupported() const override { return false; }
    QString unsupportedReason() const override { return m_reason; }

private:
    QString m_reason;
};

} // namespace tamvo
