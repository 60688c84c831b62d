#pragma once

#include "core/Api.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <functional>

namespace tamvo::app {

// One seat's media flags (away, reconnecting, camera, microphone) on their
// way to the service, one request at a time: flags changed while a request is
// out wait, merged so that each flag's newest value wins, and go together
// once it answered. Requests sent side by side could arrive in either order
// and leave the service with an older value.
class MediaFlags : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const ApiResult &)>;
    explicit MediaFlags(QObject *parent = nullptr) : QObject(parent) {}
    // PUTs `flags` to `path` now or after the request in flight; `done`
    // hears the answer of the request that carried them.
    void send(const QString &path, const QJsonObject &flags, Done done = {});
    bool busy() const { return m_busy; }

private:
    void next();
    bool m_busy = false;
    QString m_path;
    QJsonObject m_pending;
    QList<Done> m_waiting;
};

} // namespace tamvo::app
