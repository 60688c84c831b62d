/*
 * Carries method calls over a messenger by encoding them to bytes on the way out and decoding the
 * answers on the way back. On the receiving side an installed handler gets the decoded call and a
 * callback that encodes its result. The messenger is held by a guarded pointer, so a channel can
 * outlive it.
 */
#include "MethodChannel.h"

#include "BinaryMessenger.h"

#include <exception>

namespace tamvo {

MethodChannel::MethodChannel(BinaryMessenger *messenger, const QString &name, QObject *parent)
    : QObject(parent)
    , m_messenger(messenger)
    , m_name(name)
{
}

MethodChannel::~MethodChannel()
{
    // The far end then hears "not implemented" instead of a dangling handler.
    if (m_hasHandler && m_messenger)
        m_messenger->setMessageHandler(m_name, {});
}

void MethodChannel::invokeMethod(const QString &method, const QVariant &arguments,
                                 ResultCallback onResult)
{
    if (!m_messenger) {
        if (onResult) {
            // Queued, so the caller's callback never runs inside invokeMethod, as with a real
            // reply. With this channel as context, it is dropped if the channel is destroyed
            // first.
            QMetaObject::invokeMethod(
                this, [onResult] { onResult(MethodResult::notImplemented()); },
                Qt::QueuedConnection);
        }
        return;
    }
    const QByteArray call = StandardMethodCodec::encodeCall({method, arguments});
    // Stays empty when no result is wanted, which tells the messenger not to post an answer.
    BinaryMessenger::Reply onReply;
    if (onResult) {
        onReply = [onResult = std::move(onResult)](const QByteArray &reply) {
            onResult(StandardMethodCodec::decodeResult(reply));
        };
    }
    m_messenger->send(m_name, call, std::move(onReply));
}

void MethodChannel::setMethodCallHandler(CallHandler handler)
{
    if (!m_messenger)
        return;
    if (!handler) {
        m_messenger->setMessageHandler(m_name, {});
        m_hasHandler = false;
        return;
    }
    // The lambda captures the handler but not this channel; the destructor removes it from the
    // messenger through m_hasHandler.
    m_messenger->setMessageHandler(
        m_name, [handler = std::move(handler)](const QByteArray &message,
                                               BinaryMessenger::Reply reply) {
            const std::optional<MethodCall> call = StandardMethodCodec::decodeCall(message);
            if (!call) {
                reply(StandardMethodCodec::encodeResult(MethodResult::error(
                    QStringLiteral("malformed-call"),
                    QStringLiteral("The method call could not be decoded."))));
                return;
            }
            // Holds its own copy of reply, so the handler may keep it and answer after returning.
            ResultCallback result = [reply](const MethodResult &r) {
                reply(StandardMethodCodec::encodeResult(r));
            };
            // A throwing handler answers with an error; if it had already
            // answered, the messenger drops this second reply.
            try {
                handler(*call, result);
            } catch (const std::exception &e) {
                result(MethodResult::error(QStringLiteral("exception"),
                                           QString::fromUtf8(e.what())));
            } catch (...) {
                result(MethodResult::error(QStringLiteral("exception"),
                                           QStringLiteral("Unknown exception")));
            }
        });
    m_hasHandler = true;
}

} // namespace tamvo
