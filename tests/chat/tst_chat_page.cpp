// The conversation page against the stand-in, with a second demo user as
// the other side: messages both ways in real time, read receipts and the
// app's lifecycle, typing both ways, older pages, requests and their states,
// delete, block, and link cards.
#include "support/SeenByUser.h"
#include "ChatTest.h"
#include "support/Contrast.h"

#include "accounts/EmailVerify.h"
#include "chat/ChatBubbles.h"
#include "chat/ChatLinks.h"
#include "chat/ChatPage.h"
#include "core/Platform.h"
#include "engine/platform/UrlLauncher.h"
#include "ui/BottomSheet.h"
#include "ui/Theme.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>

using namespace tamvo::app;
using chattest::Fixture;
using chattest::roomOf;

class TestChatPage : public QObject {
    Q_OBJECT
    Fixture f;

    ChatPage *open(const QString &id, const QJsonObject &user = {})
    {
        auto *page = new ChatPage(id, user);
        f.nav->push(page);
        if (!QTest::qWaitFor([&] { return page->conversation().has_value() || page->error().has_value(); }, 8000))
            return nullptr;
        return page;
    }

    static QString receiptOf(ChatPage *page)
    {
        ChatMessageModel *model = page->messages();
        return page->list()->bubbles()->geometryOf(model->index(model->rowCount() - 1)).receiptText;
    }

    // A click on the link card of the message at `index` (0: the newest),
    // scrolled into view first.
    static void clickCard(ChatPage *page, int index)
    {
        ChatMessageModel *model = page->messages();
        const QModelIndex row = model->index(model->rowCount() - 1 - index);
        page->list()->scrollTo(row);
        QTRY_VERIFY(page->list()->visualRect(row).isValid());
        const QRectF card = page->list()->bubbles()->geometryOf(row).link;
        const QPoint at = (card.center() + page->list()->visualRect(row).topLeft()).toPoint();
        QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, at);
    }

    static void type(ChatPage *page, const QString &text)
    {
        auto *field = page->findChild<QPlainTextEdit *>("chatField");
        QVERIFY(field);
        field->setPlainText(text);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(f.start(), qPrintable(f.service.error()));
        // The program's look: its fields' padding changes what fits.
        TamvoTheme::install();
    }
    void init() { QVERIFY(f.begin()); }
    void cleanup()
    {
        // Back to the first page: open pages close and withdraw themselves.
        while (f.nav && f.nav->count() > 1)
            f.nav->pop();
    }

    void openedByUserThenMessagesBothWays()
    {
        ChatPage *page = open({}, {{"id", 102}, {"nickname", "Fã 02"}, {"username", "fa02"}});
        QVERIFY(page && page->conversation());
        QCOMPARE(f.service.requests("POST", "/chat/with/102").size(), 1);
        const QString id = page->id();
        QVERIFY(!id.isEmpty());
        QTRY_COMPARE(Chat::instance()->openId(), id);
        QVERIFY(f.find("chatEmpty")->isVisible());

        type(page, "  oi, tudo bem?  ");
        page->send();
        QVERIFY(page->isSending());
        QTRY_VERIFY(!page->isSending());
        QCOMPARE(page->messages()->count(), 1);
        QVERIFY(page->findChild<QPlainTextEdit *>("chatField")->toPlainText().isEmpty());
        // The reply and the realtime copy are one message.
        QTest::qWait(300);
        QCOMPARE(page->messages()->count(), 1);
        QCOMPARE(f.service.requests("POST", "/chat/" + id + "/messages").first().toObject().value("body").toObject(),
                 QJsonObject({{"text", "oi, tudo bem?"}}));
        // Not following each other: two more before an answer.
        QCOMPARE(page->conversation()->value("state").toString(), QString("limited"));
        QVERIFY(Fixture::shows("Vocês não se seguem: você pode mandar mais 2 mensagens até Fã 02 aceitar."));
        QCOMPARE(receiptOf(page), QString("Enviado"));

        // The other side answers and reads.
        f.as("fa02@tamvo.test", "POST", "/chat/" + id + "/messages", {{"text", "oi Ana!"}});
        QTRY_COMPARE(page->messages()->count(), 2);
        QVERIFY(!page->messages()->at(0).value("mine").toBool());
        QTRY_COMPARE(f.service.requests("POST", "/chat/" + id + "/read").size(), 1);
        type(page, "que bom");
        page->send();
        QTRY_COMPARE(page->messages()->count(), 3);
        f.as("fa02@tamvo.test", "POST", "/chat/" + id + "/read");
        QTRY_COMPARE(receiptOf(page), QString("Visto"));
    }

    // Typed with the keys: Shift+Enter breaks the line, Enter sends; the
    // limited conversation's note changes after the send while the same
    // field keeps the focus. The field grows to five lines and then scrolls
    // with the caret in view; the placeholder shows while it is empty.
    void composerKeysAndFocus()
    {
        ChatPage *page = open({}, {{"id", 102}, {"nickname", "Fã 02"}, {"username", "fa02"}});
        QVERIFY(page && page->conversation());
        auto *field = page->findChild<QPlainTextEdit *>("chatField");
        TAMVO_TRY_VERIFY_SEEN(field);
        QCOMPARE(field->placeholderText(), QString("Mensagem…"));
        QVERIFY(field->palette().color(QPalette::PlaceholderText) != field->palette().color(QPalette::Base));
        // With the theme's padding the empty field still has room for a line.
        QTRY_VERIFY(field->viewport()->height() >= field->fontMetrics().lineSpacing());
        const int oneLine = field->height();
        QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, field->viewport()->rect().center());
        QCOMPARE(field->window()->focusWidget(), field);
        QTest::keyClicks(field, "oi");
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(field, "tudo bem?");
        QCOMPARE(field->toPlainText(), QString("oi\ntudo bem?"));
        QVERIFY(field->height() > oneLine);
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(page->isSending());
        QTRY_VERIFY(!page->isSending());
        QCOMPARE(f.service.requests("POST", "/chat/" + page->id() + "/messages").last().toObject().value("body").toObject(),
                 QJsonObject({{"text", "oi\ntudo bem?"}}));
        QTRY_VERIFY(Fixture::shows("Vocês não se seguem: você pode mandar mais 2 mensagens até Fã 02 aceitar."));
        QCOMPARE(page->findChild<QPlainTextEdit *>("chatField"), field);
        QCOMPARE(field->window()->focusWidget(), field);
        QVERIFY(field->toPlainText().isEmpty());
        QCOMPARE(field->height(), oneLine);

        // Eight lines: the field stops at five and the caret stays in view.
        for (int i = 0; i < 8; ++i) {
            QTest::keyClicks(field, "linha");
            QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        }
        const int five = field->height();
        QVERIFY(five >= 4 * field->fontMetrics().lineSpacing());
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(field->height(), five);
        QVERIFY(field->viewport()->rect().contains(field->cursorRect()));
    }

    void readReceiptsFollowTheLifecycle()
    {
        ChatPage *page = open("c1");
        QVERIFY(page);
        QTRY_COMPARE(f.service.requests("POST", "/chat/c1/read").size(), 1);
        emit qApp->applicationStateChanged(Qt::ApplicationSuspended);
        QTRY_COMPARE(f.sent("chat:close").size(), 1);
        QVERIFY(Chat::instance()->openId().isNull());
        f.as("luna@tamvo.test", "POST", "/chat/c1/messages", {{"text", "tá aí?"}});
        QTRY_COMPARE(page->messages()->at(0).value("text").toString(), QString("tá aí?"));
        QTest::qWait(600);
        QCOMPARE(f.service.requests("POST", "/chat/c1/read").size(), 1);
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        QTRY_COMPARE(f.service.requests("POST", "/chat/c1/read").size(), 2);
        QCOMPARE(Chat::instance()->openId(), QString("c1"));
        // "Inactive" changes nothing.
        emit qApp->applicationStateChanged(Qt::ApplicationInactive);
        QCOMPARE(Chat::instance()->openId(), QString("c1"));
    }

    // A message read in the open conversation changes the counters once:
    // they are read once for it, whichever events and replies announce it.
    void countersReadOncePerChange()
    {
        ChatPage *page = open("c1");
        QVERIFY(page);
        auto reads = [this] {
            return std::pair(f.service.requests("GET", "/chat/unread").size(),
                             f.service.requests("GET", "/activity/unread").size());
        };
        auto *debounce = Chat::instance()->findChild<QTimer *>();
        QVERIFY(debounce);
        QTRY_COMPARE(f.service.requests("POST", "/chat/c1/read").size(), 1);
        QTRY_VERIFY(!debounce->isActive() && reads().first == reads().second);
        QTest::qWait(300);
        const auto before = reads();
        // The pause covers the page's read of the message and its answer
        // (600 ms against 400 ms and a round trip): on a busy machine the
        // answer came later, a second change the counters were rightly read
        // for. A longer pause keeps this to the one change.
        const auto restore = qScopeGuard([debounce, pause = debounce->interval()] { debounce->setInterval(pause); });
        debounce->setInterval(3000);
        f.as("luna@tamvo.test", "POST", "/chat/c1/messages", {{"text", "chegou?"}});
        QTRY_COMPARE(page->messages()->at(0).value("text").toString(), QString("chegou?"));
        QTRY_COMPARE_WITH_TIMEOUT(reads().first, before.first + 1, 10000);
        QTRY_VERIFY(!debounce->isActive());
        QTest::qWait(300);
        QCOMPARE(reads(), std::pair(before.first + 1, before.second + 1));
    }

    void typingBothWays()
    {
        ChatPage *page = open("c1");
        QVERIFY(page);
        QDateTime now = QDateTime::currentDateTime();
        page->setClock([&now] { return now; });
        const int before = int(f.sent("chat:typing").size());
        type(page, "   "); // blanks send nothing
        for (int ms = 0; ms <= 6000; ms += 500) {
            now = now.addMSecs(500);
            type(page, QStringLiteral("oi").repeated(ms / 500 + 1));
        }
        QTRY_COMPARE(int(f.sent("chat:typing").size()), before + 3);
        QCOMPARE(f.sent("chat:typing").last().second.toObject(), QJsonObject({{"conversationId", "c1"}}));

        // The other side types: "digitando…" until 4 s after the last signal.
        f.service.emitEvent("chat:typing", QJsonObject{{"conversationId", "c1"}}, roomOf(1));
        QTRY_VERIFY(page->otherTyping());
        QCOMPARE(page->subtitle(), QString("digitando…"));
        // Another conversation's typing is not ours.
        f.service.emitEvent("chat:typing", QJsonObject{{"conversationId", "c3"}}, roomOf(1));
        // A message of theirs ends it at once.
        f.as("luna@tamvo.test", "POST", "/chat/c1/messages", {{"text", "pronto"}});
        QTRY_VERIFY(!page->otherTyping());
        QVERIFY(page->subtitle() != QString("digitando…"));
    }

    void olderPagesUntilTheStart()
    {
        ChatPage *page = open("c1");
        QVERIFY(page);
        QCOMPARE(page->messages()->count(), 40);
        QVERIFY(!page->messages()->atStart());
        page->list()->verticalScrollBar()->setValue(0); // the top asks by itself
        QTRY_COMPARE(page->messages()->count(), 80);
        const QJsonArray asked = f.service.requests("GET", "/chat/c1/messages");
        QCOMPARE(asked.first().toObject().value("query").toObject().value("before").toString(), QString("m56"));
        page->older();
        QTRY_COMPARE(page->messages()->count(), 95);
        QVERIFY(page->messages()->atStart());
        page->older(); // nothing older exists
        QTest::qWait(200);
        QCOMPARE(f.service.requests("GET", "/chat/c1/messages").size(), 2);
    }

    void requestStates_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("shown");  // object names that show
        QTest::addColumn<bool>("field");
        QTest::newRow("request to answer") << "c4" << "chatRequest" << true;
        QTest::newRow("waiting") << "c2" << "chatWaitingNote" << false;
    }
    void requestStates()
    {
        QFETCH(QString, id);
        QFETCH(QString, shown);
        QFETCH(bool, field);
        ChatPage *page = open(id);
        QVERIFY(page);
        TAMVO_TRY_VERIFY_SEEN(page->findChild<QWidget *>(shown));
        auto *input = page->findChild<QPlainTextEdit *>("chatField");
        QCOMPARE(input && input->isVisible(), field);
    }

    void acceptAndDecline()
    {
        ChatPage *page = open("c4");
        QVERIFY(page);
        page->accept();
        QTRY_VERIFY(!page->conversation()->value("needsAnswer").toBool());
        QTRY_VERIFY(!page->findChild<QWidget *>("chatRequest"));
        QCOMPARE(f.service.requests("POST", "/chat/c4/accept").size(), 1);

        // Caio declines Ana's request: the page closes; Ana's side is closed.
        QVERIFY(f.begin("caio@tamvo.test"));
        QPointer<ChatPage> caio = open("c2");
        QVERIFY(caio && caio->conversation()->value("needsAnswer").toBool());
        caio->decline();
        QVERIFY(f.confirm(true));
        QTRY_VERIFY(!caio);
        int status = 0;
        const QJsonObject ana = f.as("ana@tamvo.test", "GET", "/chat/c2", {}, &status);
        QCOMPARE(ana.value("conversation").toObject().value("state").toString(), QString("blocked"));
    }

    void deleteForMeAndBlockFromTheMenu()
    {
        QPointer<ChatPage> page = open("c3");
        QVERIFY(page);
        page->menu("clear");
        QVERIFY(f.confirm(true));
        QTRY_VERIFY(!page);
        QCOMPARE(f.service.requests("DELETE", "/chat/c3").size(), 1);
        const QJsonObject list = f.as("ana@tamvo.test", "GET", "/chat");
        for (const QJsonValue &row : list.value("rows").toArray())
            QVERIFY(row.toObject().value("id").toString() != "c3");

        page = open("c1");
        QVERIFY(page);
        page->menu("report");
        QTRY_VERIFY(f.find("safetyBlock"));
        QTest::mouseClick(f.find("safetyBlock"), Qt::LeftButton, {}, f.find("safetyBlock")->rect().center());
        QVERIFY(f.confirm(true));
        QTRY_VERIFY(!page);
        QCOMPARE(f.service.requests("POST", "/user/3/block").size(), 1);
    }

    // In a conversation longer than the list, the newest message stays whole
    // in view (its time and receipt too) after a send, a receipt change and
    // the field growing.
    void newestStaysInViewAfterASend()
    {
        ChatPage *page = open("c1");
        QVERIFY(page);
        ChatMessageList *list = page->list();
        QTRY_VERIFY(list->verticalScrollBar()->maximum() > 0);
        const auto newestWhole = [list] {
            const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 0);
            const QRect row = list->visualRect(last);
            return row.isValid() && list->viewport()->rect().contains(row);
        };
        auto *field = page->findChild<QPlainTextEdit *>("chatField");
        QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, field->viewport()->rect().center());
        QTest::keyClicks(field, "uma mensagem que ocupa uma linha inteira do balao, e mais um pouco");
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(!page->isSending());
        QTRY_COMPARE(receiptOf(page), QString("Enviado"));
        QTRY_VERIFY(newestWhole());
        QTest::qWait(300); // past the slide
        QVERIFY(newestWhole());

        f.as("luna@tamvo.test", "POST", "/chat/c1/read");
        QTRY_COMPARE(receiptOf(page), QString("Visto"));
        QTRY_VERIFY(newestWhole());

        for (int i = 0; i < 4; ++i) {
            QTest::keyClicks(field, "linha");
            QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        }
        QTRY_VERIFY(newestWhole());
    }

    void linkCardsOpen()
    {
        ChatPage *page = open("c1");
        QVERIFY(page);
        ChatMessageModel *model = page->messages();
        // The demo's last lines hold a video, a broadcast, a profile and a foreign link.
        QStringList labels;
        int foreign = -1;
        for (int i = 0; i < 8; ++i) {
            const ChatLink link = chatLinkOf(model->at(i).value("text").toString());
            if (link.kind != ChatLink::Kind::none)
                labels << link.label();
            if (link.kind == ChatLink::Kind::outside)
                foreign = i;
        }
        QCOMPARE(labels, QStringList({"example.org", "Ver o perfil", "Abrir a live", "Ver o vídeo", "Ver o vídeo"}));
        // A tap on the foreign card hands the address to the browser.
        QSignalSpy opened(Platform::urls(), &tamvo::UrlLauncher::opened);
        clickCard(page, foreign);
        QTRY_COMPARE(opened.count(), 1);
        QCOMPARE(opened.first().first().toUrl().host(), QString("example.org"));
    }

    // The time of an own message reads at least 3:1 against the gradient
    // under each part of it, on the window's picture: the bubble of a short
    // message ends in the gradient's yellow.
    void ownTimeReadsOverTheGradient()
    {
        ChatPage *page = open({}, {{"id", 102}, {"nickname", "Fã 02"}, {"username", "fa02"}});
        QVERIFY(page && page->conversation());
        type(page, "oi");
        page->send();
        QTRY_COMPARE(page->messages()->count(), 1);
        ChatMessageModel *model = page->messages();
        const QModelIndex row = model->index(model->rowCount() - 1);
        QTRY_VERIFY(page->list()->visualRect(row).isValid());
        QWidget *viewport = page->list()->viewport();
        const QPoint origin = viewport->mapTo(f.nav.get(), page->list()->visualRect(row).topLeft());
        const QRect time = page->list()->bubbles()->geometryOf(row).time.translated(origin).toAlignedRect();
        const QImage shot = f.nav->grab().toImage();
        // Each column against the gradient just under the time, inside the bubble.
        const auto best = [&](int x) {
            const QColor under = shot.pixelColor(x, time.bottom() + 4);
            double most = 1;
            for (int y = time.top(); y <= time.bottom(); ++y)
                most = std::max(most, tamvo::test::contrast(shot.pixelColor(x, y), under));
            return most;
        };
        int left = -1, right = -1;
        for (int x = time.left(); x <= time.right(); ++x)
            if (best(x) > 1.3) {
                left = left < 0 ? x : left;
                right = x;
            }
        QVERIFY2(left >= 0, "no time drawn");
        const int middle = (left + right) / 2;
        for (const auto &[from, to] : {std::pair{left, middle}, std::pair{middle + 1, right}}) {
            double most = 1;
            for (int x = from; x <= to; ++x)
                most = std::max(most, best(x));
            QVERIFY2(most >= 3, qPrintable(QString("columns %1-%2: %3").arg(from).arg(to).arg(most)));
        }
    }

    // A video card whose video comes with an address the player may not
    // fetch: the click says that it failed, as any failure to open it does,
    // and no viewer opens.
    void videoCardThatCannotOpen()
    {
        ChatPage *page = open("c1");
        QVERIFY(page);
        ChatMessageModel *model = page->messages();
        int video = -1;
        for (int i = 0; i < model->count() && video < 0; ++i)
            if (chatLinkOf(model->at(i).value("text").toString()).kind == ChatLink::Kind::video)
                video = i;
        QVERIFY(video >= 0);
        const QString id = chatLinkOf(model->at(video).value("text").toString()).key;
        f.service.set({{"videoUrl", QJsonObject{{id, "file:///tmp/clip.mp4"}}}});
        clickCard(page, video);
        QTRY_COMPARE(f.service.requests("GET", "/video/" + id).size(), 1);
        QTRY_VERIFY(Fixture::shows("Opa, deu um erro inesperado. Tente de novo."));
        QVERIFY(!f.nav->findChild<QWidget *>("videoViewer"));
    }

    void sendingNeedsAConfirmedEmail()
    {
        QVERIFY(f.begin("theo@tamvo.test"));
        EmailVerify::instance()->init(f.nav.get());
        ChatPage *page = open("c3");
        QVERIFY(page);
        type(page, "oi Ana");
        page->send();
        QVERIFY(EmailVerify::instance()->isAsking());
        QVERIFY(!page->isSending());
        QTest::qWait(200);
        QVERIFY(f.service.requests("POST", "/chat/c3/messages").isEmpty());
        QCOMPARE(page->findChild<QPlainTextEdit *>("chatField")->toPlainText(), QString("oi Ana"));
        if (auto *prompt = f.nav->window()->findChild<QDialog *>("verifyDialog"))
            prompt->reject();
        QTRY_VERIFY(!EmailVerify::instance()->isAsking());
    }

    void firstLoadFailures()
    {
        ChatPage *page = open("nope");
        QVERIFY(page && page->error());
        QCOMPARE(*page->error(), QString("Conversa não encontrada."));
        QVERIFY(f.find("chatError"));
    }
};

TAMVO_TEST_MAIN(TestChatPage)
#include "tst_chat_page.moc"
