// libFuzzer target for the API client's reply decoding: any body decodes to
// a JSON value or to nothing, never a crash; what decodes reads back as the
// client reads an error record.

#include "core/ApiDecode.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>

using namespace tamvo::app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QJsonValue> value = decodeJsonReply(body);
    if (!value || !value->isObject())
        return 0;
    const QJsonValue error = value->toObject().value(QStringLiteral("$error"));
    if (error.isObject()) {
        const QJsonObject record = error.toObject();
        (void)record.value(QStringLiteral("msg")).toVariant().toString();
        (void)record.value(QStringLiteral("action")).toVariant().toString();
    }
    (void)QJsonDocument(value->toObject()).toJson(QJsonDocument::Compact);
    return 0;
}
