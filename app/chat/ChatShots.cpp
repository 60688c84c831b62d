// Screens of messaging for `./dev shot`, against the stand-in's demo data.
#include "Shots.h"

#include "App.h"
#include "chat/Activity.h"
#include "chat/Chat.h"
#include "chat/ChatBubbles.h"
#include "chat/ChatPage.h"
#include "chat/Inbox.h"
#include "chat/Messages.h"
#include "core/Api.h"
#include "ui/Navigator.h"

#include <QPlainTextEdit>
#include <memory>

namespace tamvo::app {

namespace {
// Gives null when there is no navigator or the demo sign-in fails, so callers test the result
// before using the page. The outcome of settle() is not looked at: a non-null page has been
// pushed, but conversation() may still be unset if the wait ran out.
ChatPage *shotChat(const QString &id)
{
    Navigator *nav = App::navigator();
    if (!nav || !shots::signInDemo())
        return nullptr;
    Chat::instance()->start();
    auto *page = new ChatPage(id, {});
    nav->push(page);
    shots::settle([page] { return page->conversation().has_value(); }, 4000);
    return page;
}
} // namespace

TAMVO_SHOT("chat-messages")
{
    Navigator *nav = App::navigator();
    if (!nav || !shots::signInDemo())
        return;
    Chat::instance()->start();
    auto *page = new Messages(true);
    nav->push(page);
    // Both conditions have to hold, the loaded list and an activity count above zero. With no
    // unread activity in the data, the wait would end only at its limit.
    shots::settle([page] { return page->isLoaded() && Chat::instance()->activityUnread()->value() > 0; }, 4000);
}

// Link cards, day labels, the receipt and the other person typing.
TAMVO_SHOT("chat-conversation")
{
    if (ChatPage *page = shotChat(QStringLiteral("c1"))) {
        // Emits Chat's own signal by hand, so no other person has to type. The page has to be
        // listening by then, hence the call to shotChat() first, and the id has to be the one that
        // page was opened with.
        emit Chat::instance()->events({{QStringLiteral("event"), QStringLiteral("chat:typing")},
                                       {QStringLiteral("conversationId"), QStringLiteral("c1")}});
        shots::settle([page] { return page->otherTyping(); }, 1000);
    }
}

// A fan's message request waiting for an answer.
TAMVO_SHOT("chat-request") { shotChat(QStringLiteral("c4")); }

TAMVO_SHOT("chat-new")
{
    Navigator *nav = App::navigator();
    if (!nav || !shots::signInDemo())
        return;
    auto *page = new NewChat;
    nav->push(page);
    // An empty result is accepted here, since only the end of loading counts.
    shots::settle([page] { return !page->isLoading(); }, 3000);
}

TAMVO_SHOT("chat-activity")
{
    Navigator *nav = App::navigator();
    if (!nav || !shots::signInDemo())
        return;
    auto *page = new ActivityPage;
    nav->push(page);
    // The end of loading alone would also accept an empty page, so the wait asks for items too.
    shots::settle([page] { return !page->isLoading() && !page->items().isEmpty(); }, 4000);
}

TAMVO_SHOT("inbox-list")
{
    Navigator *nav = App::navigator();
    // Put in the environment before signInDemo() runs; it stays set for the rest of the process.
    qputenv("TAMVO_SHOT_LOGIN", "admin@tamvo.test");
    if (!nav || !shots::signInDemo())
        return;
    auto *page = new InboxPage;
    nav->push(page);
    shots::settle([page] { return page->rows().has_value(); }, 4000);
}

// A reply the channel refused, with its reason under it.
TAMVO_SHOT("inbox-chat")
{
    Navigator *nav = App::navigator();
    qputenv("TAMVO_SHOT_LOGIN", "admin@tamvo.test");
    if (!nav || !shots::signInDemo())
        return;
    // Shared and not a plain local: the reply may come after the wait has given up and this
    // function has returned, and the callback still writes to the flag.
    auto set = std::make_shared<bool>(false);
    Api::post(QStringLiteral("/__test/set"), {{QStringLiteral("inboxSendFails"), QStringLiteral("Número fora do WhatsApp.")}})
        ->then(nav, [set](const ApiResult &) { *set = true; });
    shots::settle([set] { return *set; }, 2000);
    auto *page = new InboxChat(QStringLiteral("i1"));
    nav->push(page);
    shots::settle([page] { return page->conversation().has_value(); }, 4000);
    // The field pointer starts out null, so a conversation without an answer field ends the shot
    // here.
    if (!page->field())
        return;
    page->field()->setPlainText(QStringLiteral("Pode mandar de novo o comprovante?"));
    page->send();
    // Waits for the end of sending and not for success, as this reply is set up to fail.
    shots::settle([page] { return !page->isSending(); }, 4000);
}

} // namespace tamvo::app
