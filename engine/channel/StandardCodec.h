#pragma once

#include "../EngineExport.h"
#include "EncodableValue.h"

#include <QByteArray>
#include <optional>

namespace tamvo {

// The standard message codec: a tagged binary form of the values in
// EncodableValue.h. Kinds it cannot carry are written as null.
//
// Reading is strict: a message that is truncated, declares more bytes than it
// holds, carries an unknown type byte or text that is not valid UTF-8 (refused,
// not replaced), nests lists/maps more than 64 deep, or has bytes left over is
// malformed. Sizes are checked against the remaining bytes before anything is
// allocated.
class TAMVO_ENGINE_EXPORT StandardCodec {
public:
    static QByteArray encode(const QVariant &value);
    // nullopt for a malformed, truncated or over-deep message, or one with
    // bytes left over after the value.
    static std::optional<QVariant> decode(const QByteArray &bytes);

    // Building blocks for the method codec.
    static void write(QByteArray &out, const QVariant &value);
    // Reads one value at *pos and advances it; false when malformed.
    static bool read(const QByteArray &in, qsizetype *pos, QVariant *value);
};

struct MethodCall {
    QString method;
    QVariant arguments;
};

// The outcome of a method call as the caller sees it.
struct TAMVO_ENGINE_EXPORT MethodResult {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    QVariant value;     // Success
    QString code;       // Error
    QString message;    // Error
    QVariant details;   // Error

    static MethodResult success(const QVariant &value = {});
    static MethodResult error(const QString &code, const QString &message = {},
                              const QVariant &details = {});
    static MethodResult notImplemented();

    bool isSuccess() const { return kind == Kind::Success; }
    bool isError() const { return kind == Kind::Error; }
    bool isNotImplemented() const { return kind == Kind::NotImplemented; }
};

// Method calls and their reply envelopes over the standard codec.
// An empty reply means "not implemented" (no handler, or the handler declined).
class TAMVO_ENGINE_EXPORT StandardMethodCodec {
public:
    static QByteArray encodeCall(const MethodCall &call);
    static std::optional<MethodCall> decodeCall(const QByteArray &bytes);
    static QByteArray encodeResult(const MethodResult &result);
    // A malformed envelope decodes as an Error with code "malformed-reply".
    static MethodResult decodeResult(const QByteArray &bytes);
};

} // namespace tamvo
