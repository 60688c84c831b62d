// libFuzzer target for a message's link card: any text gives no card, a
// card for an outside web address, or one of the service's own links with
// its key.

#include "chat/ChatLinks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tamvo::app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const ChatLink link = chatLinkOf(text, QStringLiteral("api.tamvo.test"), QStringLiteral("tamvo.app"));
    if (link.kind == ChatLink::Kind::none)
        return 0;
    const QString scheme = link.url.scheme().toLower();
    if (!link.url.isValid() || link.url.host().isEmpty() || (scheme != "http" && scheme != "https")) {
        std::fprintf(stderr, "link_card_fuzz: a card for an address that is not a web one\n");
        std::abort();
    }
    const QString host = link.url.host().toLower();
    const bool own = host == "api.tamvo.test" || host == "tamvo.app" || host.endsWith(".tamvo.app");
    if (link.kind != ChatLink::Kind::outside && (!own || link.key.isEmpty())) {
        std::fprintf(stderr, "link_card_fuzz: an inside card for another host or without a key\n");
        std::abort();
    }
    return 0;
}
