/*
 * Turns a classified link into the text and glyph of its card and into the page it opens. The
 * one-argument chatLinkOf() hands the build's API host and web domain to the three-argument
 * parser, and the kind that comes back decides what label(), icon() and openChatLink() do. Links
 * opened inside the app go by their key, outside ones by their URL.
 */
#include "chat/ChatLinks.h"

#include "core/I18n.h"
#include "core/Platform.h"
#include "engine/BuildInfo.h"
#include "engine/platform/UrlLauncher.h"
#include "room/LivePage.h"
#include "profile/UserProfile.h"
#include "ui/Navigator.h"
#include "ui/ShellIcons.h"
#include "videos/VideoViewer.h"

#ifndef TAMVO_WEB_DOMAIN
// A string literal is needed here, because chatWebDomain() wraps the macro in QStringLiteral.
#define TAMVO_WEB_DOMAIN "tamvo.app"
#endif

namespace tamvo::app {

namespace {
constexpr char16_t chatLinkPlayGlyph = 0xe037;    // play_arrow
constexpr char16_t chatLinkOutsideGlyph = 0xe89e; // open_in_new
} // namespace

QString ChatLink::label() const
{
    switch (kind) {
    case Kind::live:
        return t(QStringLiteral("Abrir a live"));
    case Kind::video:
        return t(QStringLiteral("Ver o vídeo"));
    case Kind::profile:
        return t(QStringLiteral("Ver o perfil"));
    case Kind::outside:
        return url.host();
    case Kind::none:
        break;
    }
    return {};
}

char16_t ChatLink::icon() const
{
    switch (kind) {
    case Kind::live:
        return ShellIcons::sensors;
    case Kind::video:
        return chatLinkPlayGlyph;
    case Kind::profile:
        return ShellIcons::person;
    default:
        // Kind::none lands here too, so the glyph does not tell that there is no link; label() is
        // empty for it.
        return chatLinkOutsideGlyph;
    }
}

ChatLink chatLinkOf(const QString &text) { return chatLinkOf(text, BuildInfo::apiUrl().host(), chatWebDomain()); }

QString chatWebDomain()
{
    // Read again at each call; a variable set to nothing counts as unset.
    const QString set = qEnvironmentVariable("TAMVO_WEB_DOMAIN");
    return set.isEmpty() ? QStringLiteral(TAMVO_WEB_DOMAIN) : set;
}

void openChatLink(QWidget *context, const ChatLink &link)
{
    switch (link.kind) {
    case ChatLink::Kind::live:
        LivePage::open(context, link.key, {}, false);
        break;
    case ChatLink::Kind::video:
        openVideo(context, link.key);
        break;
    case ChatLink::Kind::profile:
        // The profile is created once a navigator is found, so none is left without an owner.
        if (Navigator *nav = Navigator::nearest(context))
            nav->push(new UserProfile(link.key));
        break;
    case ChatLink::Kind::outside:
        // A failure to open is not the user's problem to read about.
        if (UrlLauncher *urls = Platform::urls())
            urls->open(link.url);
        break;
    case ChatLink::Kind::none:
        break;
    }
}

} // namespace tamvo::app
