/*
 * Decides whether a Pix code may be used and reads it from a purchase; a missing, non-string or
 * refused code comes back empty, so callers need one test.
 */
#include "wallet/PixCode.h"

#include <QJsonValue>
#include <algorithm>

namespace tamvo::app::PixCode {

bool usable(const QString &code)
{
    // The cheap length test spares encoding a huge string. The UTF-8 count is still needed: 300
    // letters "é" pass the first test but take 600 bytes.
    if (code.isEmpty() || code.size() > maxBytes || code.toUtf8().size() > maxBytes)
        return false;
    return std::none_of(code.cbegin(), code.cend(), [](QChar c) {
        const QChar::Category kind = c.category();
        return kind == QChar::Other_Control || kind == QChar::Other_Format || kind == QChar::Separator_Line ||
               kind == QChar::Separator_Paragraph;
    });
}

QString of(const QJsonObject &purchase)
{
    const QJsonValue value = purchase.value(QStringLiteral("pixCopiaECola"));
    return value.isString() && usable(value.toString()) ? value.toString() : QString();
}

} // namespace tamvo::app::PixCode
