// libFuzzer target for incoming tamvo:// links: the hand-over message of a
// later start, a program argument, and the e-mail confirmation link check.
// Only accepted schemes pass, and a token is always 64 lower-case hex digits.

#include "accounts/EmailVerify.h"
#include "engine/platform/AppLinks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "app_link_fuzz: %s\n", what);
    std::abort();
}

void checkLink(const QUrl &link)
{
    if (!tamvo::AppLinks::accepts(link))
        fail("a link of a refused scheme passed");
    const std::optional<QString> token = tamvo::app::EmailVerify::tokenOf(link);
    if (!token)
        return;
    if (token->size() != 64)
        fail("a token that is not 64 characters long");
    for (const QChar c : *token) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            fail("a token with a character other than 0-9 a-f");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QUrl &link : tamvo::AppLinks::readMessage(bytes))
        checkLink(link);
    for (const QUrl &link : tamvo::AppLinks::linksIn({QString::fromUtf8(bytes)}))
        checkLink(link);
    // The check itself sees links of any kind.
    const std::optional<QString> token = tamvo::app::EmailVerify::tokenOf(QUrl(QString::fromUtf8(bytes)));
    if (token && token->size() != 64)
        fail("a token that is not 64 characters long");
    return 0;
}
