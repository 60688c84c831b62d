// The chat service against the stand-in: counters after bursts of events,
// payloads it must ignore, the conversation on screen across reconnects and
// sign-ins, and the badge.
#include "ChatTest.h"

#include <limits>

using namespace tamvo::app;
using chattest::Fixture;
using chattest::roomOf;

class TestChatService : public QObject {
    Q_OBJECT
    Fixture f;

    // Each refresh reads /chat/unread once, so the number of logged reads is the number of
    // refreshes. Signing in accounts for the first.
    int counterReads() { return f.service.requests("GET", "/chat/unread").size(); }

private slots:
    void initTestCase() { QVERIFY2(f.start(), qPrintable(f.service.error())); }
    void init() { QVERIFY(f.begin()); }

    void startReadsCountersAndBadge()
    {
        Chat *chat = Chat::instance();
        QTRY_COMPARE(chat->chatUnread()->value(), 3);
        QTRY_COMPARE(chat->activityUnread()->value(), 3);
        // Three unread chats plus three unread activities.
        QCOMPARE(chat->badge()->value(), 6);
        // Not an administrator: the inbox is never asked for.
        QVERIFY(f.service.requests("GET", "/inbox/unread").isEmpty());
        // Even a count forced into the inbox leaves the badge at 6 for someone who is not an
        // administrator.
        chat->inboxUnread()->set(9);
        QCOMPARE(chat->badge()->value(), 6);

        QVERIFY(f.begin("admin@tamvo.test"));
        QTRY_COMPARE(chat->inboxUnread()->value(), 6);
        // The administrator's six inbox items are counted, but the badge does not include them.
        QCOMPARE(chat->badge()->value(), 0);
    }

    void burstOfEventsGivesOneRefresh()
    {
        QTRY_COMPARE(counterReads(), 1);
        QSignalSpy events(Chat::instance(), &Chat::events);
        for (const char *name : {"chat:message", "chat:read", "chat:changed"}) {
            f.service.emitEvent(name, QJsonObject{{"conversationId", "c1"}}, roomOf(1));
            QTest::qWait(200);
        }
        QTRY_COMPARE(events.count(), 3);
        // Some 600 ms after the first event nothing has been read yet: the refresh is held back
        // until the burst is over.
        QCOMPARE(counterReads(), 1);
        QTRY_COMPARE(counterReads(), 2);
        // Long enough for a second, late refresh to show up if the burst had caused one.
        QTest::qWait(700);
        QCOMPARE(counterReads(), 2);
        // Typing is published but refreshes nothing.
        f.service.emitEvent("chat:typing", QJsonObject{{"conversationId", "c1"}}, roomOf(1));
        QTRY_COMPARE(events.count(), 4);
        // What is published is the payload with the event's name added under "event".
        QCOMPARE(events.last().first().toJsonObject(),
                 QJsonObject({{"event", "chat:typing"}, {"conversationId", "c1"}}));
        QTest::qWait(700);
        QCOMPARE(counterReads(), 2);
    }

    // "published" tells whether Chat::events fires. The last two columns are the counters
    // afterwards; they start at 3 and 0, so those values mean the payload changed nothing.
    void payloadsItIgnores_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonValue>("payload");
        QTest::addColumn<bool>("published");
        QTest::addColumn<int>("activity");
        QTest::addColumn<int>("inbox");
        const QJsonObject none;
        QTest::newRow("message as text") << "chat:message" << QJsonValue("hi") << false << 3 << 0;
        QTest::newRow("read as list") << "chat:read" << QJsonValue(QJsonArray{1}) << false << 3 << 0;
        QTest::newRow("agency without payload") << "agency:changed" << QJsonValue() << true << 3 << 0;
        QTest::newRow("activity without unread") << "activity:unread" << QJsonValue(none) << true << 3 << 0;
        // The fraction is cut off, not rounded: 2.9 gives 2. Rounding would give 3, the starting
        // value.
        QTest::newRow("activity 2.9") << "activity:unread" << QJsonValue(QJsonObject{{"unread", 2.9}}) << true << 2 << 0;
        QTest::newRow("activity as text") << "activity:unread" << QJsonValue(QJsonObject{{"unread", "5"}}) << false << 3
                                          << 0;
        // Unlike the activity row above, a count sent as text does not stop this event from being
        // published; only the counter stays as it was.
        QTest::newRow("inbox as text") << "inbox:changed" << QJsonValue(QJsonObject{{"unread", "3"}}) << true << 3 << 0;
        QTest::newRow("inbox 4") << "inbox:changed" << QJsonValue(QJsonObject{{"unread", 4}}) << true << 3 << 4;
        // A count past the integers' range reads as the largest count.
        QTest::newRow("inbox 1e300") << "inbox:changed" << QJsonValue(QJsonObject{{"unread", 1e300}}) << true << 3
                                     << std::numeric_limits<int>::max();
        QTest::newRow("activity 1e300") << "activity:unread" << QJsonValue(QJsonObject{{"unread", 1e300}}) << true
                                        << std::numeric_limits<int>::max() << 0;
    }

    void payloadsItIgnores()
    {
        QFETCH(QString, event);
        QFETCH(QJsonValue, payload);
        QFETCH(bool, published);
        QFETCH(int, activity);
        QFETCH(int, inbox);
        Chat *chat = Chat::instance();
        // The first counters must be in before the event is sent, or their late reply could
        // overwrite what the event set.
        QTRY_COMPARE(chat->activityUnread()->value(), 3);
        QTRY_COMPARE(counterReads(), 1);
        QSignalSpy events(chat, &Chat::events);
        f.service.emitEvent(event, payload, roomOf(1));
        // A marker behind it tells when the app has heard both.
        f.service.emitEvent("chat:typing", QJsonObject{{"conversationId", "marker"}}, roomOf(1));
        QTRY_VERIFY(!events.isEmpty() && events.last().first().toJsonObject().value("conversationId") == "marker");
        // The marker itself is one event, so 2 means the tested event was published and 1 means it
        // was dropped.
        QCOMPARE(events.count(), published ? 2 : 1);
        if (published && payload.isNull())
            QCOMPARE(events.first().first().toJsonObject(), QJsonObject({{"event", event}}));
        QCOMPARE(chat->activityUnread()->value(), activity);
        QCOMPARE(chat->inboxUnread()->value(), inbox);
        // None of these rows may start a refresh, so the delayed one is given time to appear.
        QTest::qWait(700);
        QCOMPARE(counterReads(), 1);
    }

    void openConversationAcrossReconnectsAndSignIns()
    {
        Chat *chat = Chat::instance();
        chat->open({}); // nothing announced yet: nothing to close
        QTest::qWait(100);
        QVERIFY(f.sent("chat:close").isEmpty());
        f.service.disconnectSockets();
        QTRY_VERIFY(!Realtime::instance()->isConnected());
        chat->open("c1"); // only remembered while disconnected
        QTRY_VERIFY(Realtime::instance()->isConnected());
        // The remembered conversation is announced once the connection is back, and only once.
        QTRY_COMPARE(f.sent("chat:open").size(), 1);
        QCOMPARE(f.sent("chat:open").first().second.toObject(), QJsonObject({{"conversationId", "c1"}}));
        chat->typingIn("c1");
        QTRY_COMPARE(f.sent("chat:typing").size(), 1);
        // The handlers outlive the rebuilt connection: a message refreshes the counters.
        const int before = counterReads();
        f.service.emitEvent("chat:message", QJsonObject{{"conversationId", "c1"}}, roomOf(1));
        QTRY_COMPARE(counterReads(), before + 1);
        // This time "c1" has been announced, so leaving it sends a close, unlike the call at the
        // start of the test.
        chat->open({});
        QTRY_COMPARE(f.sent("chat:close").size(), 1);

        // Start twice: handlers once, refreshes twice.
        const int reads = counterReads();
        chat->start();
        QTRY_COMPARE(counterReads(), reads + 1);
        QSignalSpy events(chat, &Chat::events);
        f.service.emitEvent("chat:typing", QJsonObject{{"conversationId", "c1"}}, roomOf(1));
        QTRY_COMPARE(events.count(), 1);
        // Handlers registered twice would publish the event twice; the extra wait lets a second
        // copy arrive before the count is checked.
        QTest::qWait(100);
        QCOMPARE(events.count(), 1);

        // Sign-out clears; a new sign-in hears events without registering again.
        chat->open("c3");
        bool cleared = false;
        Session::instance()->clear(nullptr, [&] { cleared = true; });
        QTRY_VERIFY(cleared);
        QCOMPARE(chat->badge()->value(), 0);
        QVERIFY(chat->openId().isNull());
        QVERIFY(f.begin("luna@tamvo.test"));
        f.service.emitEvent("chat:typing", QJsonObject{{"conversationId", "c1"}}, roomOf(3));
        // The same spy carries on from 1, so one event makes 2; a second registration at sign-in
        // would make 3.
        QTRY_COMPARE(events.count(), 2);
        QTest::qWait(100);
        QCOMPARE(events.count(), 2);
    }
};

TAMVO_TEST_MAIN(TestChatService)
#include "tst_chat_service.moc"
