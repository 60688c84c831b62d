// The Messages tab, NewChat, the activity feed and the support inbox against
// the stand-in: reloads on events, requests, search, paging, seen, follow
// back, filters, the reply window, a failed send and a realtime reload.
#include "support/SeenByUser.h"
#include "ChatTest.h"

#include "chat/Activity.h"
#include "chat/Inbox.h"
#include "chat/Messages.h"
#include "ui/UiFields.h"

#include <QLineEdit>
#include <QPlainTextEdit>

using namespace tamvo::app;
using chattest::Fixture;
using chattest::roomOf;

// Opens each messaging page on the fixture's navigator and follows it through its own getters and
// the service's record of requests. Events are pushed into a user's room, or caused by calls made
// outside the page, and the tests count how many reloads follow. Since many reloads are delayed on
// purpose, a fixed wait shows that nothing happens, and a QTRY macro waits for what must happen.
// Before each test init signs in as Ana with fresh data, and the tests that need an administrator
// begin again as one.
class TestChatLists : public QObject {
    Q_OBJECT
    Fixture f;

    // Counts the conversation list requests recorded so far. The tab test compares plain totals,
    // so it relies on a record with none of them when the test starts.
    int chatLoads() { return f.service.requests("GET", "/chat").size(); }

private slots:
    void initTestCase() { QVERIFY2(f.start(), qPrintable(f.service.error())); }
    void init() { QVERIFY(f.begin()); }
    // Takes the test's pages down to the root page, so they do not stay to react to the next
    // test's events. The navigator is tested first because it may not be there.
    void cleanup()
    {
        while (f.nav && f.nav->count() > 1)
            f.nav->pop();
    }

    void messagesTabReloadsOnEvents()
    {
        auto *tab = new Messages(false);
        f.nav->push(tab);
        // Hidden: events cost nothing; showing the tab loads once.
        f.service.emitEvent("chat:changed", QJsonObject{{"conversationId", "c1"}}, roomOf(1));
        // Longer than the 500 ms reload delay, so a reload started by the event would have shown
        // up by now.
        QTest::qWait(800);
        QCOMPARE(chatLoads(), 0);
        // The page takes this property as the sign that its tab is on screen, and the first load
        // hangs on it.
        tab->setProperty("active", true);
        QTRY_VERIFY(tab->isLoaded());
        QTRY_COMPARE(chatLoads(), 1);
        // The count has already reached 1; this short wait would reveal a second load started by
        // the same change.
        QTest::qWait(100);
        QCOMPARE(chatLoads(), 1);
        QCOMPARE(tab->conversations().size(), 3);
        QCOMPARE(tab->requests().size(), 1);
        QCOMPARE(tab->bubbles().size(), 5);
        QVERIFY(f.find("conversationRow_c1") && f.find("bubble_3"));
        // Typing never reloads; a burst of others reloads once, 500 ms after the last.
        f.service.emitEvent("chat:typing", QJsonObject{{"conversationId", "c1"}}, roomOf(1));
        // The events go out at about 0, 150 and 300 ms, and each one starts the 500 ms again. The
        // loop ends near 450 ms with nothing loaded, and the single reload is due near 800 ms.
        for (int i = 0; i < 3; ++i) {
            f.service.emitEvent("chat:read", QJsonObject{{"conversationId", "c1"}}, roomOf(1));
            QTest::qWait(150);
        }
        QCOMPARE(chatLoads(), 1);
        QTRY_COMPARE(chatLoads(), 2);
        // Again longer than the delay, so three events that had queued three reloads would be seen
        // here.
        QTest::qWait(700);
        QCOMPARE(chatLoads(), 2);
    }

    void requestsTabFollowsTheLastLoad()
    {
        auto *tab = new Messages(true);
        f.nav->push(tab);
        QTRY_VERIFY(tab->isLoaded());
        auto *requestsTab = tab->findChild<QAbstractButton *>("messagesTabRequests");
        // The number in the label is the count of waiting requests; with none left the label is
        // the bare word.
        QCOMPARE(requestsTab->text(), QString("Pedidos (1)"));
        tab->showRequests(true);
        QVERIFY(f.find("conversationRow_c4"));
        // Answered elsewhere: its event reloads the tab, which has no requests
        // any more and goes back to the chats.
        f.as("ana@tamvo.test", "POST", "/chat/c4/accept");
        // The accept is sent with a separate sign-in of the same user, as from another device, so
        // the tab learns of it only through the event.
        QTRY_VERIFY(!tab->showingRequests());
        // The button is looked up anew and not through the earlier pointer, which is not relied on
        // after a reload.
        QTRY_COMPARE(tab->findChild<QAbstractButton *>("messagesTabRequests")->text(), QString("Pedidos"));
        // The accepted request has moved over: the 3 conversations of the demo data and this one.
        QCOMPARE(tab->conversations().size(), 4);
    }

    void newChatSearch()
    {
        auto *page = new NewChat;
        f.nav->push(page);
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(page->followed().size(), 5);
        auto *search = page->findChild<Field *>("newChatSearch");
        // Blanks count as no search: no request goes out, and the followed people stay listed.
        search->setText("   ");
        QTest::qWait(500);
        QVERIFY(f.service.requests("GET", "/user/search").isEmpty());
        QVERIFY(f.find("newChatRow_3"));
        // Both texts are set with no event loop turn between them, so only the last one may reach
        // the service.
        search->setText("fa");
        search->setText("ana");
        QTRY_COMPARE(f.service.requests("GET", "/user/search").size(), 1);
        QCOMPARE(f.service.requests("GET", "/user/search").first().toObject().value("query").toObject().value("q").toString(),
                 QString("ana"));
        // Ana herself never shows.
        QTest::qWait(300);
        // The signed-in user has id 1, the same number that roomOf(1) addresses.
        for (const QJsonObject &row : page->results())
            QVERIFY(row.value("id").toInt() != 1);
    }

    void activityPagingSeenAndFollowBack()
    {
        // Waits for the 3 before the page opens, because opening it brings the counter to 0 and
        // the drop could not be seen otherwise.
        QTRY_COMPARE(Chat::instance()->activityUnread()->value(), 3);
        auto *page = new ActivityPage;
        f.nav->push(page);
        QTRY_VERIFY(!page->isLoading() && !page->items().isEmpty());
        QCOMPARE(page->items().size(), 20);
        QVERIFY(page->more());
        // The page reports the feed as seen once it has loaded, and the badge goes to 0 without
        // the rows being changed.
        QTRY_COMPARE(f.service.requests("POST", "/activity/seen").size(), 1);
        QTRY_COMPARE(Chat::instance()->activityUnread()->value(), 0);
        // Still marked on screen until the next load.
        QVERIFY(!page->items().first().value("seen").toBool());
        // Passing true asks for the next page, which is added to the rows: 20 and 7 make 27. The
        // seen request is not sent again for it.
        page->load(true);
        QTRY_COMPARE(page->items().size(), 27);
        QVERIFY(!page->more());
        QCOMPARE(f.service.requests("POST", "/activity/seen").size(), 1);

        // The actor's name is not part of this text. The number counts the people besides the
        // actor, which is why the verb stays plural even with "1 pessoa".
        QCOMPARE(ActivityPage::actionOf(page->items().at(1)), QString("e mais 12 pessoas curtiram seu vídeo"));
        QCOMPARE(ActivityPage::actionOf(page->items().at(3)), QString("e mais 1 pessoa curtiram seu vídeo"));
        // Following Théo back.
        const QJsonObject theo = page->items().at(2);
        QCOMPARE(theo.value("type").toString(), QString("FOLLOW"));
        page->follow(theo);
        // The row changes in place, with no need to load the feed again.
        QTRY_VERIFY(page->items().at(2).value("isFollowing").toBool());
        QCOMPARE(f.service.requests("POST", "/user/8/follow").size(), 1);

        // A new follower arrives: the feed reloads 700 ms later.
        const int loads = f.service.requests("GET", "/activity").size();
        f.as("rafa@tamvo.test", "POST", "/user/1/follow");
        QTRY_COMPARE(f.service.requests("GET", "/activity").size(), loads + 1);
        // The newest activity comes first, so the follower has to be at the top after the reload.
        QTRY_COMPARE(page->items().first().value("actor").toObject().value("username").toString(), QString("rafa"));
    }

    // An empty "opens" means that nothing may open. A follow depends on the username and a like on
    // the video: the last row has a username and still leads nowhere.
    void openActivityPerKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("opens");
        QTest::newRow("follow") << "FOLLOW" << "luna" << "" << "userProfile";
        QTest::newRow("follow without username") << "FOLLOW" << "" << "" << "";
        QTest::newRow("like") << "LIKE" << "luna" << "201" << "videoViewer";
        QTest::newRow("like without video") << "LIKE" << "luna" << "" << "";
    }
    void openActivityPerKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, username);
        QFETCH(QString, video);
        QFETCH(QString, opens);
        openActivity(f.nav->current(), kind, username, video, {});
        if (opens.isEmpty()) {
            // No page is expected, so there is nothing to wait for: 300 ms are given for one to
            // appear, and the count must still be the root alone.
            QTest::qWait(300);
            QCOMPARE(f.nav->count(), 1);
            return;
        }
        QTRY_COMPARE(f.nav->count(), 2);
        // The name may be on the page or on a widget inside it, and both are accepted.
        QVERIFY(f.nav->current()->objectName() == opens || f.nav->current()->findChild<QWidget *>(opens));
    }

    void inboxIsForAdministrators()
    {
        auto *page = new InboxPage;
        f.nav->push(page);
        // The rows are unset until the first answer. A refusal also sets them, to an empty list,
        // so the page stops waiting and shows its empty state.
        QTRY_VERIFY(page->rows().has_value());
        QVERIFY(page->rows()->isEmpty());
        QVERIFY(Fixture::shows("Só administradores podem fazer isso."));
        QVERIFY(f.find("inboxEmpty"));
    }

    void inboxFiltersSearchAndPaging()
    {
        // Starts over as the administrator, since init has signed in as Ana, who would get no
        // rows.
        QVERIFY(f.begin("admin@tamvo.test"));
        auto *page = new InboxPage;
        f.nav->push(page);
        QTRY_VERIFY(page->rows().has_value());
        QCOMPARE(page->rows()->size(), 30);
        QTRY_COMPARE(Chat::instance()->inboxUnread()->value(), 6);
        page->loadMore();
        QTRY_COMPARE(page->rows()->size(), 36);
        QVERIFY(!page->more());
        const QJsonObject next = f.service.requests("GET", "/inbox").last().toObject().value("query").toObject();
        // The next page is asked for by time and not by number: "before" carries the lastAt of row
        // 29, the last of the first 30.
        QCOMPARE(next.value("before").toString(), page->rows()->at(29).value("lastAt").toString());

        page->setFilter("unread");
        // Changing the filter drops the old rows at once. That makes the wait on the next line a
        // wait for the new answer and not for the rows of the previous filter.
        QVERIFY(!page->rows());
        QTRY_VERIFY(page->rows().has_value());
        // The whole query is compared, so a "before" left over from paging would fail here.
        QCOMPARE(f.service.requests("GET", "/inbox").last().toObject().value("query").toObject(),
                 QJsonObject({{"unread", "1"}}));
        // A channel name travels as "channel", while "unread" had a key of its own; the new filter
        // replaces the old one.
        page->setFilter("EMAIL");
        QTRY_VERIFY(page->rows().has_value());
        for (const QJsonObject &row : *page->rows())
            QCOMPARE(row.value("channel").toString(), QString("EMAIL"));
        // Typing quickly sends one search, 450 ms after the last key.
        const int before = f.service.requests("GET", "/inbox").size();
        // Five changes without a pause between them, so each restarts the wait and only "Alves" is
        // sent.
        for (const char *text : {"A", "Al", "Alv", "Alve", "Alves"})
            page->search()->setText(QString::fromLatin1(text));
        QTRY_COMPARE(f.service.requests("GET", "/inbox").size(), before + 1);
        QTRY_COMPARE(page->rows()->size(), 1);
        // The search narrows the chosen filter and does not replace it, so both keys are sent.
        QCOMPARE(f.service.requests("GET", "/inbox").last().toObject().value("query").toObject(),
                 QJsonObject({{"channel", "EMAIL"}, {"search", "Alves"}}));
        page->search()->setText("zzz");
        // The rows can be unset while the search runs, so they are tested before they are read.
        QTRY_VERIFY(page->rows() && page->rows()->isEmpty());
        QVERIFY(Fixture::shows("Nada encontrado"));

        // A message from outside reloads the list within half a second.
        const int loads = f.service.requests("GET", "/inbox").size();
        // Plays a message arriving from outside; the list learns of it by the event and loads
        // once.
        f.service.call("POST", "/__test/inbox", {{"conversationId", "i2"}, {"text", "oi de novo"}});
        QTRY_COMPARE(f.service.requests("GET", "/inbox").size(), loads + 1);
    }

    void inboxConversationReplyWindowAndFailedSend()
    {
        QVERIFY(f.begin("admin@tamvo.test"));
        auto *chat = new InboxChat("i1");
        f.nav->push(chat);
        QTRY_VERIFY(chat->conversation().has_value());
        QCOMPARE(chat->messages().size(), 4);
        // The window closes in under 6 hours: its line shows.
        QVERIFY(f.find("inboxWindow"));
        QVERIFY(f.find("inboxAccountBox")->isVisible());
        // Makes the service fail the send with this reason, which has to come back under the
        // message.
        f.service.set({{"inboxSendFails", "Número fora do WhatsApp."}});
        chat->field()->setPlainText("   ");
        chat->send();
        // Read right after the call: a text of blanks never starts a send.
        QVERIFY(!chat->isSending());
        chat->field()->setPlainText("Pode mandar de novo?");
        chat->send();
        QVERIFY(chat->isSending());
        QTRY_VERIFY(!chat->isSending());
        // The failed message is kept in the conversation, 4 and 1, so the user can see why it did
        // not go out.
        QCOMPARE(chat->messages().size(), 5);
        QCOMPARE(chat->messages().last().value("status").toString(), QString("FAILED"));
        QVERIFY(Fixture::shows("A mensagem não foi enviada. Veja o motivo embaixo dela."));
        QVERIFY(Fixture::shows("Não enviada: Número fora do WhatsApp."));

        // A message of this conversation from outside reloads it (the send's own
        // event did too); one without a message id does not.
        QTRY_COMPARE(f.service.requests("GET", "/inbox/i1").size(), 2);
        const int loads = f.service.requests("GET", "/inbox/i1").size();
        // Goes to room 2, that of the signed-in administrator, but names no message, so the open
        // conversation has nothing new to fetch.
        f.service.emitEvent("inbox:changed", QJsonObject{{"conversationId", "i1"}}, roomOf(2));
        QTest::qWait(500);
        QCOMPARE(f.service.requests("GET", "/inbox/i1").size(), loads);
        f.service.call("POST", "/__test/inbox", {{"conversationId", "i1"}, {"text", "mandei"}});
        // The 5 messages so far, with the failed one among them, and the one that just arrived.
        QTRY_COMPARE(chat->messages().size(), 6);

        // Past the window: the notice replaces the field.
        auto *closed = new InboxChat("i2");
        f.nav->push(closed);
        QTRY_VERIFY(closed->conversation().has_value());
        // Either way of leaving the field out is accepted: not built at all, or built and hidden.
        QVERIFY(!closed->field() || !closed->field()->isVisible());
        QVERIFY(closed->findChild<QWidget *>("inboxClosed")->isVisible());
    }

    // The answer field is built once: a realtime reload and a send keep the
    // focus and the caret where the user left them; Enter sends.
    void inboxFieldSurvivesReloads()
    {
        QVERIFY(f.begin("admin@tamvo.test"));
        auto *chat = new InboxChat("i1");
        f.nav->push(chat);
        QTRY_VERIFY(chat->conversation().has_value());
        QPlainTextEdit *field = chat->field();
        TAMVO_VERIFY_SEEN(field);
        // The click goes to the viewport because that is the part of a text edit that receives the
        // mouse.
        QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, field->viewport()->rect().center());
        // Asks the window for its focus widget, which works even when the window is not the active
        // one, where hasFocus() would be false.
        QCOMPARE(field->window()->focusWidget(), field);
        QTest::keyClicks(field, "Bom dia");
        QTest::keyClick(field, Qt::Key_Left);
        QTest::keyClick(field, Qt::Key_Left);
        const int caret = field->textCursor().position();
        // "Bom dia" has 7 characters and the caret went left twice, so it stands at 5. A place
        // inside the text shows a field that was refilled, as the caret would then sit at one end.
        QCOMPARE(caret, 5);

        const int shown = int(chat->messages().size());
        f.service.call("POST", "/__test/inbox", {{"conversationId", "i1"}, {"text", "alguém aí?"}});
        QTRY_COMPARE(chat->messages().size(), shown + 1);
        // The same object must still be there: a new field with the same text would have lost
        // focus and caret.
        QCOMPARE(chat->field(), field);
        QCOMPARE(field->window()->focusWidget(), field);
        QCOMPARE(field->toPlainText(), QString("Bom dia"));
        QCOMPARE(field->textCursor().position(), caret);

        // Moves the caret to the end before Enter, which sends the text and adds no line break to
        // it.
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(chat->isSending());
        QTRY_VERIFY(!chat->isSending());
        QCOMPARE(f.service.requests("POST", "/inbox/i1/messages").last().toObject().value("body").toObject(),
                 QJsonObject({{"text", "Bom dia"}}));
        QCOMPARE(chat->field(), field);
        QCOMPARE(field->window()->focusWidget(), field);
        // The send empties the field but keeps the widget and its focus, so the next answer can be
        // typed at once.
        QVERIFY(field->toPlainText().isEmpty());
    }

    void inboxOlderPagesKeepOnReload()
    {
        QVERIFY(f.begin("admin@tamvo.test"));
        auto *chat = new InboxChat("i40");
        f.nav->push(chat);
        QTRY_VERIFY(chat->conversation().has_value());
        QCOMPARE(chat->messages().size(), 30);
        QVERIFY(chat->more());
        chat->loadOlder();
        // The older page adds 15 to the first 30 and is the last one, so more() turns false.
        QTRY_COMPARE(chat->messages().size(), 45);
        QVERIFY(!chat->more());
        chat->load();
        // Connected after load() but in time: the answer needs the event loop, which does not run
        // before the wait below.
        QSignalSpy loaded(chat, &InboxChat::loadedNow);
        QTRY_COMPARE(loaded.count(), 1);
        // A plain reload fetches the newest messages and must not shrink the list back to 30, nor
        // offer the older page again.
        QCOMPARE(chat->messages().size(), 45);
        QVERIFY(!chat->more());
    }
};

TAMVO_TEST_MAIN(TestChatLists)
#include "tst_chat_lists.moc"
