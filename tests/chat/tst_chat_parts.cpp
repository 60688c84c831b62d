// The pure pieces of messaging: time and day labels (across a daylight-saving
// change), link cards, the message list's merge rule, and the inbox helpers.
#include "support/TestEnv.h"

#include "chat/ChatBubbles.h"
#include "chat/ChatLinks.h"
#include "chat/ChatTime.h"
#include "chat/Inbox.h"
#include "core/I18n.h"

#include <QListView>
#include <QMap>
#include <QtTest>

using namespace tamvo::app;

namespace {
// Runs as the preparation step handed to the test main at the end of the file. Expected texts such
// as "08:05" are Berlin wall-clock times, so they hold only while the process uses this zone.
void berlinTime()
{
    // A zone with daylight saving, so "yesterday" can be 23 hours long.
    qputenv("TZ", "Europe/Berlin");
    // The C library may already have worked out a zone; this makes it read TZ again.
    tzset();
}

// Only an undefined id leaves the key out. A default QJsonValue is null, not undefined, so such a
// message carries "id": null.
QJsonObject msg(const QJsonValue &id, const QString &at, bool mine = false)
{
    QJsonObject m{{"text", "x"}, {"mine", mine}, {"at", at}};
    if (!id.isUndefined())
        m.insert("id", id);
    return m;
}

// Walks count(), the messages, and not rowCount(), which also includes the spinner row. The ids
// come out newest first; a null id reads as an empty string.
QStringList idsOf(const ChatMessageModel &model)
{
    QStringList out;
    for (int i = 0; i < model.count(); ++i)
        out << model.at(i).value("id").toString();
    return out;
}
} // namespace

// Table-driven tests feed the label, link and inbox functions one row at a time, while the message
// tests build their own model and, where sizes matter, a view with a delegate. The language lives
// in a shared instance, so a test that changes it has to put Portuguese back for those that
// follow.
class TestChatParts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { I18n::instance()->set(QStringLiteral("pt")); }

    // Both times carry their own offset, so each row names exact instants. The rows step through
    // the forms of the label: the hour for today, "Ontem", a weekday name, then a full date.
    void chatTimeLabels_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("hour");
        QTest::addColumn<QString>("expected");
        QTest::newRow("today") << "2026-06-10T08:05:00+02:00" << "2026-06-10T20:00:00+02:00" << false << "08:05";
        // Only 31 minutes apart, yet on different calendar days: the date decides, not the elapsed
        // time.
        QTest::newRow("yesterday 23:59") << "2026-06-09T23:59:00+02:00" << "2026-06-10T00:30:00+02:00" << false << "Ontem";
        // Summer time began in the night: midnight minus 24 h is the day before yesterday.
        QTest::newRow("yesterday across DST") << "2026-03-29T00:10:00+01:00" << "2026-03-30T00:30:00+02:00" << false
                                              << "Ontem";
        QTest::newRow("3 days ago") << "2026-06-07T10:00:00+02:00" << "2026-06-10T10:00:00+02:00" << false << "dom.";
        // Seven days back is again a Wednesday, so a weekday name could be taken for today; the
        // full date is expected from here on.
        QTest::newRow("7 days ago") << "2026-06-03T10:00:00+02:00" << "2026-06-10T10:00:00+02:00" << false << "03/06/2026";
        // Same times as the row above: the flag alone turns the date into an hour.
        QTest::newRow("hour always") << "2026-06-03T10:00:00+02:00" << "2026-06-10T10:00:00+02:00" << true << "10:00";
        QTest::newRow("unreadable") << "ontem" << "2026-06-10T10:00:00+02:00" << false << "";
        // An empty value stands for a missing one; the test turns it into a JSON null before the
        // call.
        QTest::newRow("absent") << "" << "2026-06-10T10:00:00+02:00" << false << "";
    }
    void chatTimeLabels()
    {
        QFETCH(QString, value);
        QFETCH(QString, now);
        QFETCH(bool, hour);
        QFETCH(QString, expected);
        // Local time matters because the label compares calendar days: 00:30+02:00 on March 30 is
        // March 30 in Berlin but still March 29 in UTC.
        const QDateTime clock = QDateTime::fromString(now, Qt::ISODate).toLocalTime();
        QCOMPARE(chatTime(value.isEmpty() ? QJsonValue() : QJsonValue(value), hour, clock), expected);
    }

    void dayLabels()
    {
        const QDate today(2026, 3, 30);
        QCOMPARE(chatDayLabel(today, today), QString("Hoje"));
        QCOMPARE(chatDayLabel(QDate(2026, 3, 29), today), QString("Ontem"));
        QCOMPARE(chatDayLabel(QDate(2026, 3, 1), today), QString("1 de março de 2026"));
        // The same date is asked for again, to show that month name and word order follow the
        // language set at the time of the call.
        I18n::instance()->set(QStringLiteral("en"));
        QCOMPARE(chatDayLabel(QDate(2026, 3, 1), today), QString("March 1, 2026"));
        I18n::instance()->set(QStringLiteral("pt"));
    }

    void linkCards_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        using K = ChatLink::Kind;
        // The closing bracket and full stop belong to the sentence, so the key must be 201 and not
        // "201).".
        QTest::newRow("video with ').'") << "olha https://tamvo.app/v/201)." << int(K::video) << "201" << "Ver o vídeo";
        QTest::newRow("broadcast") << "https://www.tamvo.app/live/101!" << int(K::live) << "101" << "Abrir a live";
        // The API host is one of the two hosts linkCards() passes in, and its links open inside
        // the app too.
        QTest::newRow("profile on the API host") << "https://api.tamvo.test/u/bia" << int(K::profile) << "bia"
                                                 << "Ver o perfil";
        // On our own host, but "x" is not a known kind of page, so the card falls back to an
        // outside link labelled with the host.
        QTest::newRow("other first segment") << "https://tamvo.app/x/201" << int(K::outside) << "" << "tamvo.app";
        QTest::newRow("one segment") << "https://tamvo.app/v" << int(K::outside) << "" << "tamvo.app";
        QTest::newRow("foreign host") << "veja http://example.org/a?b=1" << int(K::outside) << "" << "example.org";
        // A plain suffix would let another domain dress up as ours.
        QTest::newRow("lookalike domain") << "https://eviltamvo.app/v/201" << int(K::outside) << "" << "eviltamvo.app";
        QTest::newRow("capital scheme") << "HTTPS://tamvo.app/v/201" << int(K::none) << "" << "";
        QTest::newRow("no link") << "só texto" << int(K::none) << "" << "";
    }
    void linkCards()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, key);
        QFETCH(QString, label);
        const ChatLink link = chatLinkOf(text, QStringLiteral("api.tamvo.test"), QStringLiteral("tamvo.app"));
        QCOMPARE(int(link.kind), kind);
        QCOMPARE(link.key, key);
        QCOMPARE(link.label(), label);
    }

    // The model keeps messages newest first, and every step below builds on the list left by the
    // one before, so the order of the calls matters.
    void messagesMergeByIdAndDate()
    {
        ChatMessageModel model;
        model.take({msg("3", "2026-06-10T10:03:00Z"), msg("2", "2026-06-10T10:02:00Z"), msg("1", "2026-06-10T10:01:00Z")},
                   false);
        QCOMPARE(model.rowCount(), 4); // the spinner row on top
        // A held id is dropped; the same time goes on the newer side.
        QVERIFY(!model.add(msg("2", "2026-06-10T10:02:00Z")));
        // Same time as "2" but a new id: it is placed in front of "2", giving 3, 2b, 2, 1.
        QVERIFY(model.add(msg("2b", "2026-06-10T10:02:00Z")));
        QCOMPARE(idsOf(model), QStringList({"3", "2b", "2", "1"}));
        // No date: newest. No id: never the same message as another without one.
        QVERIFY(model.add(msg("nodate", "")));
        QVERIFY(model.add(msg(QJsonValue(), "2026-06-10T10:04:00Z")));
        QVERIFY(model.add(msg(QJsonValue(), "2026-06-10T10:04:00Z")));
        // Four messages before, plus the undated one and the two without an id.
        QCOMPARE(model.count(), 7);
        // The two 10:04 messages hold places 0 and 1, in front of the undated one.
        QCOMPARE(model.at(2).value("id").toString(), QString("nodate"));
        // Older pages skip held ids and end the paging below 40 rows.
        model.appendOlder({msg("1", "2026-06-10T10:01:00Z"), msg("0", "2026-06-10T10:00:00Z")}, true);
        QCOMPARE(model.oldestId(), QString("0"));
        // "1" was already held, so only "0" is added: 7 + 1 = 8. With paging over, the spinner row
        // is gone and the row count is the same.
        QCOMPARE(model.count(), 8);
        QCOMPARE(model.rowCount(), 8);
    }

    // A huge message lays out only what a bubble shows: its first 4000
    // characters, one unbroken run broken into lines.
    void hugeMessageShowsItsStart()
    {
        QListView view;
        view.resize(400, 600);
        ChatMessageModel model;
        model.take({QJsonObject{{"id", "m1"}, {"text", QString(1000000, QLatin1Char('k'))}, {"at", "2026-05-01T10:00:00Z"}}},
                   true);
        view.setModel(&model);
        // setItemDelegate() does not take ownership, so the view is made the parent and deletes
        // the delegate.
        auto *delegate = new ChatBubbleDelegate(&view);
        view.setItemDelegate(delegate);
        const ChatBubbleGeometry g = delegate->geometryOf(model.index(0));
        QVERIFY(g.bubble.width() <= ChatBubbleDelegate::maxBubbleWidth(400) + 1);
        // The two height limits work together: below 4000 the million characters were not all laid
        // out, and above 1000 the unbroken run was wrapped instead of staying on one line.
        QVERIFY2(g.height < 4000, qPrintable(QString::number(g.height)));
        QVERIFY(g.height > 1000);
    }

    // Rows are measured once per message and width: a message that arrives
    // between held ones or an older page moves rows, never their sizes onto
    // other messages, and a narrower window measures again.
    void rowsKeepTheirOwnSizes()
    {
        QWidget window;
        window.resize(600, 700);
        QListView view(&window);
        view.resize(600, 700);
        ChatMessageModel model;
        view.setModel(&model);
        auto *delegate = new ChatBubbleDelegate(&view);
        view.setItemDelegate(delegate);
        auto text = [](const QString &id, const QString &words, const QString &at) {
            return QJsonObject{{"id", id}, {"text", words}, {"at", at}};
        };
        const QString longText = QString("palavra ").repeated(60);
        // The gap at 10:02 is left for "b", which later lands between these two.
        model.take({text("c", "curta", "2026-06-10T10:03:00Z"), text("a", longText, "2026-06-10T10:01:00Z")}, false);
        // Sizes are keyed by message id because rows shift when messages arrive. A negative
        // message index marks a row that holds no message, such as the spinner.
        auto bubbles = [&](const ChatBubbleDelegate &d) {
            QMap<QString, QSizeF> out;
            for (int row = 0; row < model.rowCount(); ++row)
                if (const int i = model.messageIndexOf(row); i >= 0)
                    out.insert(model.at(i).value("id").toString(), d.geometryOf(model.index(row)).bubble.size());
            return out;
        };
        const QMap<QString, QSizeF> before = bubbles(*delegate);
        // The sizes must differ clearly, or one handed to the wrong message would go unnoticed.
        QVERIFY(before.value("a").height() > 2 * before.value("c").height());
        model.add(text("b", QString("média ").repeated(12), "2026-06-10T10:02:00Z"));
        model.appendOlder({text("0", "oi", "2026-06-10T10:00:00Z")}, true);
        // This delegate has measured nothing yet, so its sizes are the reference for the one that
        // measured before the rows moved.
        ChatBubbleDelegate fresh(&view);
        QMap<QString, QSizeF> after = bubbles(*delegate);
        QCOMPARE(after, bubbles(fresh));
        QCOMPARE(after.value("a"), before.value("a"));
        QCOMPARE(after.value("c"), before.value("c"));
        window.resize(300, 700);
        view.resize(300, 700);
        after = bubbles(*delegate);
        QCOMPARE(after, bubbles(fresh));
        QVERIFY(after.value("a").height() > before.value("a").height());
    }

    void inboxHelpers_data()
    {
        QTest::addColumn<QJsonObject>("conversation");
        QTest::addColumn<QString>("name");
        QTest::newRow("name") << QJsonObject{{"name", " Carla "}, {"username", "c"}} << "Carla";
        // A name of spaces only counts as no name once trimmed.
        QTest::newRow("spaces fall to username") << QJsonObject{{"name", "  "}, {"username", "mari"}} << "@mari";
        QTest::newRow("WhatsApp number") << QJsonObject{{"channel", "WHATSAPP"}, {"externalId", "5511"}} << "+5511";
        QTest::newRow("e-mail address") << QJsonObject{{"channel", "EMAIL"}, {"externalId", "a@b.c"}} << "a@b.c";
    }
    void inboxHelpers()
    {
        QFETCH(QJsonObject, conversation);
        QFETCH(QString, name);
        QCOMPARE(inboxName(conversation), name);
        QCOMPARE(inboxText(QJsonValue("[Reel]")), QString("Reel"));
        // Only known bracketed words lose their brackets; an unknown one stays as it came.
        QCOMPARE(inboxText(QJsonValue("[Outra]")), QString("[Outra]"));
        QCOMPARE(inboxText(QJsonValue()), QString());
        // A channel that is not known gets the e-mail entry.
        QCOMPARE(inboxChannel("SMS").label, QString("E-mail"));
    }
};

TAMVO_TEST_MAIN_PREPARED(TestChatParts, berlinTime)
#include "tst_chat_parts.moc"
