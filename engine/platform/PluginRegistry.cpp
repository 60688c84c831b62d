/*
 * Keeps one entry per plugin key, in the order the keys first came, and gives each plugin a
 * registrar that leads back here for the messenger and for publishing. Both publishing and reading
 * a service go through the same linear search by key, so a service can only land under a key that
 * is registered.
 */
#include "PluginRegistry.h"

#include "../channel/BinaryMessenger.h"

namespace tamvo {

BinaryMessenger *PluginRegistrar::messenger() const
{
    return m_registry->messenger();
}

void PluginRegistrar::publish(PlatformService *service)
{
    PluginRegistry::Entry *entry = m_registry->find(m_key);
    if (!entry || !service)
        return;
    service->setParent(m_registry);
    delete entry->service;
    entry->service = service;
}

PluginRegistry::PluginRegistry(BinaryMessenger *hostMessenger, QObject *parent)
    : QObject(parent), m_messenger(hostMessenger)
{
}

PluginRegistry::~PluginRegistry()
{
    // Registrars have no QObject parent and are freed by hand; published services are children of
    // the registry and go with it.
    for (Entry &e : m_entries)
        delete e.registrar;
}

PluginRegistrar *PluginRegistry::registrarFor(const QString &key)
{
    if (Entry *e = find(key))
        return e->registrar;
    m_entries.append(Entry{key, new PluginRegistrar(this, key), nullptr});
    return m_entries.last().registrar;
}

bool PluginRegistry::hasPlugin(const QString &key) const
{
    return find(key) != nullptr;
}

QStringList PluginRegistry::keys() const
{
    QStringList out;
    for (const Entry &e : m_entries)
        out << e.key;
    return out;
}

PlatformService *PluginRegistry::service(const QString &key) const
{
    const Entry *e = find(key);
    return e ? e->service : nullptr;
}

// The pointer leads into the list itself: use it before the next append, which may move the
// entries.
PluginRegistry::Entry *PluginRegistry::find(const QString &key)
{
    for (Entry &e : m_entries)
        if (e.key == key)
            return &e;
    return nullptr;
}

const PluginRegistry::Entry *PluginRegistry::find(const QString &key) const
{
    return const_cast<PluginRegistry *>(this)->find(key);
}

} // namespace tamvo
