// The pure reading of links, apart from the socket so it can be fuzzed alone.
#include "AppLinks.h"

namespace tamvo {

namespace {
// One link per line; a start hands over a few at most.
constexpr qsizetype kMaxLinkChars = 4096;
} // namespace

bool AppLinks::accepts(const QUrl &link)
{
    if (!link.isValid() || link.toString().size() > kMaxLinkChars)
        return false;
    const QString scheme = link.scheme().toLower();
    return scheme == QLatin1String("tamvo") || scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

QList<QUrl> AppLinks::linksIn(const QStringList &arguments)
{
    QList<QUrl> out;
    for (const QString &arg : arguments) {
        if (!arg.contains(QLatin1String("://")))
            continue;
        const QUrl url(arg, QUrl::StrictMode);
        if (accepts(url))
            out << url;
    }
    return out;
}

QList<QUrl> AppLinks::readMessage(const QByteArray &message)
{
    QList<QUrl> out;
    const QList<QByteArray> lines = message.split('\n');
    for (const QByteArray &line : lines) {
        const QByteArray text = line.trimmed();
        if (text.isEmpty())
            continue;
        const QUrl url = QUrl::fromEncoded(text, QUrl::StrictMode);
        if (accepts(url))
            out << url;
    }
    return out;
}

} // namespace tamvo
