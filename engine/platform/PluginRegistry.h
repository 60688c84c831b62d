#pragma once

#include "../EngineExport.h"
#include "../channel/BinaryMessenger.h"
#include "PlatformService.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace tamvo {

class PluginRegistry;

// What a plugin gets when it registers: the host end of the messenger, for
// its channels, and a place to publish the service the app calls directly.
class TAMVO_ENGINE_EXPORT PluginRegistrar {
public:
    QString key() const { return m_key; }
    BinaryMessenger *messenger() const;
    // The registry takes ownership.
    void publish(PlatformService *service);

private:
    friend class PluginRegistry;
    PluginRegistrar(PluginRegistry *registry, const QString &key) : m_registry(registry), m_key(key) {}
    PluginRegistry *m_registry;
    QString m_key;
};

// Plugins in the order they registered, each under its key (its class name).
class TAMVO_ENGINE_EXPORT PluginRegistry : public QObject {
    Q_OBJECT
public:
    PluginRegistry(BinaryMessenger *hostMessenger, QObject *parent = nullptr);
    ~PluginRegistry() override;

    // One registrar per key; the key is recorded in registration order.
    PluginRegistrar *registrarFor(const QString &key);
    bool hasPlugin(const QString &key) const;
    QStringList keys() const;

    PlatformService *service(const QString &key) const;
    template <typename T> T *service(const QString &key) const
    {
        auto *s = qobject_cast<T *>(service(key));
        return s && s->isSupported() ? s : nullptr;
    }

    BinaryMessenger *messenger() const { return m_messenger; }

private:
    friend class PluginRegistrar;
    struct Entry {
        QString key;
        PluginRegistrar *registrar = nullptr;
        PlatformService *service = nullptr;
    };
    Entry *find(const QString &key);
    const Entry *find(const QString &key) const;

    QPointer<BinaryMessenger> m_messenger;
    QList<Entry> m_entries;
};

} // namespace tamvo
