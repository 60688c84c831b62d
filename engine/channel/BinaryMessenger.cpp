#include "BinaryMessenger.h"

#include "../platform/HandOff.h"

#include <QDebug>
#include <QThread>

#include <exception>
#include <memory>

namespace tamvo {

namespace {

// Runs f, turning any exception into a warning: none may unwind into the
// event loop.
template <typename F>
bool runGuarded(const char *what, const QString &channel, F &&f)
{
    try {
        f();
        return true;
    } catch (const std::exception &e) {
        qWarning().noquote() << "BinaryMessenger:" << what << "on" << channel
                             << "threw:" << e.what();
    } catch (...) {
        qWarning().noquote() << "BinaryMessenger:" << what << "on" << channel
                             << "threw an unknown exception";
    }
    return false;
}

} // namespace

BinaryMessenger::BinaryMessenger(QObject *parent)
    : QObject(parent)
{
}

BinaryMessenger::~BinaryMessenger() = default;

void BinaryMessenger::connectTo(BinaryMessenger *peer)
{
    m_peer = peer;
}

void BinaryMessenger::send(const QString &channel, const QByteArray &message, Reply onReply)
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "BinaryMessenger::send",
               "messengers are used from their own thread only");
    emit messageSent(channel, message);

    // The answer travels back on a later turn with this end as context, so
    // it is dropped if this end is gone by then; it is delivered at most once.
    QPointer<BinaryMessenger> self(this);
    auto answered = std::make_shared<bool>(false);
    Reply reply = [self, answered, channel, onReply = std::move(onReply)](const QByteArray &bytes) {
        if (*answered)
            return;
        *answered = true;
        if (!onReply || !self)
            return;
        postTo(self.data(), [channel, onReply, bytes] {
            runGuarded("reply callback", channel, [&] { onReply(bytes); });
        });
    };

    // Delivery is queued with this end as context too: a message from an end
    // that has been destroyed never arrives.
    QMetaObject::invokeMethod(
        this,
        [this, channel, message, reply = std::move(reply)] {
            if (m_peer)
                m_peer->deliver(channel, message, reply);
            else
                reply({});
        },
        Qt::QueuedConnection);
}

void BinaryMessenger::deliver(const QString &channel, const QByteArray &message, Reply reply)
{
    // A copy: the handler may replace or remove itself while it runs.
    const Handler handler = m_handlers.value(channel);
    if (!handler) {
        reply({});
        return;
    }
    if (!runGuarded("handler", channel, [&] { handler(message, reply); }))
        reply({}); // ignored if the handler had already answered
}

void BinaryMessenger::setMessageHandler(const QString &channel, Handler handler)
{
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

bool BinaryMessenger::hasHandler(const QString &channel) const
{
    return m_handlers.contains(channel);
}

} // namespace tamvo
