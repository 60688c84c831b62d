#pragma once

#include "../EngineExport.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

namespace tamvo {

// One end of the engine's message pipe. A message sent from one end reaches
// the handler its channel has on the other end, always on a later turn of the
// event loop; the reply comes back the same way. A channel without a handler
// on the far end (or with no far end at all) answers with an empty reply.
//
// Both ends live on the GUI thread and are used from it only. Nothing is
// delivered to, or on behalf of, an end that has been destroyed. A reply
// called more than once is delivered once; a reply never called is dropped
// with the handler's copy of it. Exceptions thrown by a handler or a reply
// callback are caught here and never reach the event loop.
class TAMVO_ENGINE_EXPORT BinaryMessenger : public QObject {
    Q_OBJECT
public:
    using Reply = std::function<void(const QByteArray &reply)>;
    using Handler = std::function<void(const QByteArray &message, Reply reply)>;

    explicit BinaryMessenger(QObject *parent = nullptr);
    ~BinaryMessenger() override;

    // Joins this end to `peer` one way; the engine joins both ends both ways.
    void connectTo(BinaryMessenger *peer);

    // onReply may be empty when no answer is wanted.
    void send(const QString &channel, const QByteArray &message, Reply onReply = {});
    // An empty handler removes the channel's handler.
    void setMessageHandler(const QString &channel, Handler handler);
    bool hasHandler(const QString &channel) const;

signals:
    // Every message sent from this end (replies excepted); lets tests watch a channel.
    void messageSent(const QString &channel, const QByteArray &message);

private:
    void deliver(const QString &channel, const QByteArray &message, Reply reply);

    QPointer<BinaryMessenger> m_peer;
    QHash<QString, Handler> m_handlers;
};

} // namespace tamvo
