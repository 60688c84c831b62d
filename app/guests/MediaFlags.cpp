/*
 * Merges flags per key into one pending object and PUTs it, one request at a time; each answer
 * goes to the senders whose flags it carried and then starts the next round.
 */
#include "guests/MediaFlags.h"

#include <QPointer>
#include <utility>

namespace tamvo::app {

void MediaFlags::send(const QString &path, const QJsonObject &flags, Done done)
{
    m_path = path;
    for (auto it = flags.begin(); it != flags.end(); ++it)
        m_pending.insert(it.key(), it.value());
    if (done)
        m_waiting.append(std::move(done));
    if (!m_busy)
        next();
}

void MediaFlags::next()
{
    if (m_pending.isEmpty()) {
        m_busy = false;
        return;
    }
    m_busy = true;
    // Both are emptied before the request goes out, so flags sent meanwhile gather for the next
    // one.
    const QJsonObject body = std::exchange(m_pending, {});
    QList<Done> waiting = std::exchange(m_waiting, {});
    Api::put(m_path, body)->then(this, [this, waiting](const ApiResult &result) {
        // An answer may end the seat that owns this.
        QPointer<MediaFlags> alive(this);
        for (const Done &done : waiting)
            if (alive)
                done(result);
        if (alive)
            next();
    });
}

} // namespace tamvo::app
