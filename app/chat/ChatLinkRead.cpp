// Reading a message's link card: kept apart from the pages the cards open,
// so the parser stands alone (the fuzz target builds it by itself).
#include "chat/ChatLinks.h"

#include <QRegularExpression>

namespace tamvo::app {

QString chatFirstLink(const QString &text)
{
    static const QRegularExpression link(QStringLiteral("https?://[^\\s]+"));
    return link.match(text).captured(0);
}

ChatLink chatLinkOf(const QString &text, const QString &apiHost, const QString &webDomain)
{
    QString raw = chatFirstLink(text);
    static const QRegularExpression trailing(QStringLiteral("[).,!?]+$"));
    raw.remove(trailing);
    if (raw.isEmpty())
        return {};
    const QUrl url(raw, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    ChatLink link;
    link.url = url;
    link.kind = ChatLink::Kind::outside;
    const QString host = url.host().toLower();
    const QString domain = webDomain.toLower();
    // The domain itself or one of its subdomains; a plain suffix would let
    // "eviltamvo.app" pass as ours.
    const bool own = (!apiHost.isEmpty() && host == apiHost.toLower())
                     || (!domain.isEmpty() && (host == domain || host.endsWith(QLatin1Char('.') + domain)));
    if (!own)
        return link;
    const QStringList segments = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.size() < 2)
        return link;
    const QString first = segments.at(0);
    if (first == QLatin1String("live"))
        link.kind = ChatLink::Kind::live;
    else if (first == QLatin1String("v"))
        link.kind = ChatLink::Kind::video;
    else if (first == QLatin1String("u"))
        link.kind = ChatLink::Kind::profile;
    else
        return link;
    link.key = segments.at(1);
    return link;
}

} // namespace tamvo::app
