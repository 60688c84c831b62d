#include "accounts/EmailVerify.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace tamvo::app {

// Kept apart from the service so the link check can be fuzzed on its own.
std::optional<QString> EmailVerify::tokenOf(const QUrl &link)
{
    QString candidate;
    const QUrlQuery query(link);
    const QStringList segments = link.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (query.hasQueryItem(QStringLiteral("verificar")))
        candidate = query.queryItemValue(QStringLiteral("verificar"), QUrl::FullyDecoded);
    else if (link.scheme() == QLatin1String("tamvo") && link.host() == QLatin1String("verificar") && !segments.isEmpty())
        candidate = segments.first();
    else if (segments.size() >= 2 && segments.first() == QLatin1String("verificar"))
        candidate = segments.at(1);
    candidate = candidate.toLower();
    // Anchored as a whole: "$" alone would also accept a final line break.
    static const QRegularExpression token(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}")));
    if (!token.match(candidate).hasMatch())
        return std::nullopt;
    return candidate;
}

} // namespace tamvo::app
