// libFuzzer target for the Pix code check of a purchase reply: whatever the
// service sends, a shown code is short printable text and is the one sent.

#include "wallet/PixCode.h"

#include <QJsonDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tamvo::app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // As a reply's text, and as a whole reply.
    const QString text = QString::fromUtf8(bytes);
    const QString shown = PixCode::of(QJsonObject{{"pixCopiaECola", text}});
    const QString fromReply = PixCode::of(QJsonDocument::fromJson(bytes).object());
    for (const QString &code : {shown, fromReply}) {
        if (code.isEmpty())
            continue;
        if (code.toUtf8().size() > PixCode::maxBytes) {
            std::fprintf(stderr, "pix_code_fuzz: a code over the size passed\n");
            std::abort();
        }
        for (const QChar c : code)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
                std::fprintf(stderr, "pix_code_fuzz: a control character passed\n");
                std::abort();
            }
    }
    if (!shown.isEmpty() && shown != text) {
        std::fprintf(stderr, "pix_code_fuzz: the shown code is not the one sent\n");
        std::abort();
    }
    return 0;
}
