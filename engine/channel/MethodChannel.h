#pragma once

#include "../EngineExport.h"
#include "StandardCodec.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace tamvo {

class BinaryMessenger;

// A named channel of method calls over a messenger, with the standard method
// codec. The handler it installs lives as long as the channel object: delete
// the channel (or its parent) and the far end gets "not implemented". Keep one
// handling channel object per name on each end.
//
// A call that cannot be decoded is answered with the error "malformed-call";
// a handler that throws is answered with the error "exception" (the message is
// the exception's what()), so no exception reaches the event loop. A reply that
// cannot be decoded reaches the caller as the error "malformed-reply".
class TAMVO_ENGINE_EXPORT MethodChannel : public QObject {
    Q_OBJECT
public:
    using ResultCallback = std::function<void(const MethodResult &)>;
    using CallHandler = std::function<void(const MethodCall &call, ResultCallback reply)>;

    MethodChannel(BinaryMessenger *messenger, const QString &name, QObject *parent = nullptr);
    ~MethodChannel() override;

    QString name() const { return m_name; }

    // onResult may be empty: nothing is awaited then.
    void invokeMethod(const QString &method, const QVariant &arguments = {},
                      ResultCallback onResult = {});
    // The handler must call reply exactly once (it may do so later).
    // An empty handler removes it.
    void setMethodCallHandler(CallHandler handler);

private:
    QPointer<BinaryMessenger> m_messenger;
    QString m_name;
    bool m_hasHandler = false;
};

} // namespace tamvo
