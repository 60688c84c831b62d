// The words of guest seats: chat lines of seat changes, joined names and a
// guest's media in words, each as a table of states.
#include "support/TestEnv.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "guests/GuestDialogs.h"
#include "guests/GuestLines.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace tamvo::app;

namespace {
// "live|LAYOUT|id:nick,id:nick" (an empty nick is a guest without one).
std::optional<GuestsState> linesState(const QString &text)
{
    // An empty text means there is no earlier state, which the entering rows use for their
    // previous column. The next column must not be empty, because lines() dereferences that result
    // without a check.
    if (text.isEmpty())
        return std::nullopt;
    const QStringList parts = text.split(QLatin1Char('|'));
    QJsonArray guests;
    // Skipping empty parts turns "L|SIDE|" into a state with no guests; without it the blank piece
    // would become one guest with an empty id.
    for (const QString &g : parts.value(2).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // "1:Ana" gives id 1 and nickname Ana, while "1:" gives id 1 and an empty nickname, which
        // the nameless rows build on.
        const QStringList idNick = g.split(QLatin1Char(':'));
        guests.append(QJsonObject{{"status", "ACTIVE"},
                                  {"user", QJsonObject{{"id", idNick[0]}, {"nickname", idNick.value(1)}}}});
    }
    return GuestsState::from(QJsonObject{{"liveId", parts[0]}, {"layout", parts.value(1)}, {"guests", guests}});
}

// JSON that does not parse becomes an empty object here, so a typo in a row shows up as a wrong
// text and not as a parse error.
GuestInfo qualityGuest(const char *json)
{
    return GuestInfo::from(QJsonDocument::fromJson(json).object());
}
} // namespace

class TestGuestLines : public QObject {
    Q_OBJECT

private slots:
    // The expected texts are Portuguese, so the language is set before the first row runs.
    void initTestCase() { I18n::instance()->set("pt"); }

    void lines_data()
    {
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QStringList>("lines");
        const QString me = "9";
        QTest::newRow("entering, two guests") << "" << "L|GRID4|1:Ana,2:Bia" << QStringList{"Ana e Bia estão nas janelinhas"};
        QTest::newRow("entering, conversation") << "" << "L|TALK|1:Ana,2:Bia" << QStringList{"Ana e Bia estão na conversa"};
        QTest::newRow("entering, one guest") << "" << "L|SIDE|1:Ana" << QStringList{"Ana está na janelinha"};
        // Id 9 is the viewer in each row, as lines() passes "9", so a state that seats nobody else
        // gives no line at all.
        QTest::newRow("entering, only me seated") << "" << "L|SIDE|9:Eu" << QStringList{};
        QTest::newRow("entering, nameless guest skipped") << "" << "L|SIDE|1:,2:Bia" << QStringList{"Bia está na janelinha"};
        // Guests are matched by id: 3 is new, 1 is gone and 2 is in both states, so Bia gets no
        // line. The lists are compared in order, which puts the arrival before the departure.
        QTest::newRow("one came, one left") << "L|SIDE|1:Ana,2:Bia" << "L|SIDE|2:Bia,3:Caio"
                                            << QStringList{"Caio entrou na janelinha", "Ana saiu da janelinha"};
        // Ana sat in a SIDE layout but leaves the "conversa", because the words come from the next
        // state, which is TALK.
        QTest::newRow("leaving worded by the new layout") << "L|SIDE|1:Ana,2:Bia" << "L|TALK|2:Bia"
                                                          << QStringList{"Ana saiu da conversa"};
        QTest::newRow("layout change alone") << "L|GRID4|1:Ana,2:Bia" << "L|TALK|1:Ana,2:Bia" << QStringList{};
        // The viewer's arrival as 9 is left out, while Ana's departure in the same change is still
        // told.
        QTest::newRow("my own coming and going") << "L|SIDE|1:Ana" << "L|SIDE|9:Eu" << QStringList{"Ana saiu da janelinha"};
        QTest::newRow("nameless guest leaving") << "L|SIDE|1:" << "L|SIDE|" << QStringList{};
        // The live ids K and L differ, so the guests are not compared: Ana's absence gets no line
        // and Bia and Caio are summed up as on entering.
        QTest::newRow("another broadcast: summary only") << "K|SIDE|1:Ana" << "L|SIDE|2:Bia,3:Caio"
                                                         << QStringList{"Bia e Caio estão nas janelinhas"};
    }
    void lines()
    {
        QFETCH(QString, previous);
        QFETCH(QString, next);
        QFETCH(QStringList, lines);
        QCOMPARE(guestLines(linesState(previous), *linesState(next), "9"), lines);
    }

    void summaryCleansNicknames()
    {
        // A nickname made of marks alone must not pile them on the text.
        const QString nick = QString::fromUtf8("A\u0301\u0301");
        // This payload has neither a status nor a layout, and the guest must still count as seated
        // for the one expected line to appear.
        QJsonObject payload{{"liveId", "L"},
                            {"guests", QJsonArray{QJsonObject{{"user", QJsonObject{{"id", "1"}, {"nickname", nick}}}}}}};
        const QStringList lines = guestLines(std::nullopt, *GuestsState::from(payload), "9");
        QCOMPARE(lines.size(), 1);
        // Only the start is compared, so the test depends on how the nickname is cleaned and not
        // on the words that follow it.
        QVERIFY(lines[0].startsWith(Format::safeText(nick)));
    }

    void joined_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QStringList{} << "";
        QTest::newRow("one") << QStringList{"A"} << "A";
        QTest::newRow("two") << QStringList{"A", "B"} << "A e B";
        QTest::newRow("three") << QStringList{"A", "B", "C"} << "A, B e C";
        QTest::newRow("five") << QStringList{"A", "B", "C", "D", "E"} << "A, B, C, D e E";
        // At most five names are written out and the rest are counted, with the "e" moved in front
        // of the count: six names give +1, seven give +2.
        QTest::newRow("six") << QStringList{"A", "B", "C", "D", "E", "F"} << "A, B, C, D, E e +1";
        QTest::newRow("seven") << QStringList{"N1", "N2", "N3", "N4", "N5", "N6", "N7"} << "N1, N2, N3, N4, N5 e +2";
    }
    void joined()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, text);
        QCOMPARE(joinNames(names), text);
    }

    void joinedInEnglish()
    {
        I18n::instance()->set("en");
        QCOMPARE(joinNames({"A", "B", "C"}), QString("A, B and C"));
        // The language is shared by the whole program, and the quality rows that run after this
        // expect Portuguese again.
        I18n::instance()->set("pt");
    }

    void quality_data()
    {
        QTest::addColumn<QByteArray>("guest");
        QTest::addColumn<bool>("talk");
        QTest::addColumn<QString>("text");
        // The status is looked at before the media: with cam on and tier "full" this guest would
        // otherwise read as having video.
        QTest::newRow("connecting, whatever the media")
            << QByteArray(R"({"status":"WAITING","cam":true,"mic":true,"tier":"full"})") << false << "Ligando a câmera...";
        QTest::newRow("video") << QByteArray(R"({"status":"ACTIVE","cam":true,"tier":"small"})") << false << "Com vídeo";
        // A tier of "off" outweighs the camera flag, and the microphone then makes it audio.
        QTest::newRow("camera on, tier off") << QByteArray(R"({"status":"ACTIVE","cam":true,"tier":"off","mic":true})")
                                             << false << "Só áudio";
        // In a conversation the camera does not count even at tier "full"; the microphone alone
        // chooses between audio and photo.
        QTest::newRow("conversation, mic on") << QByteArray(R"({"status":"ACTIVE","cam":true,"tier":"full","mic":true})")
                                              << true << "Só áudio";
        QTest::newRow("conversation, mic off") << QByteArray(R"({"status":"ACTIVE","cam":true,"tier":"full"})") << true
                                               << "Só foto";
        // No mic is given here and the text still speaks of audio, so the limit is named whatever
        // the microphone says.
        QTest::newRow("held by the video limit") << QByteArray(R"({"status":"ACTIVE","cam":true,"limited":true})") << true
                                                 << "Só áudio (limite de vídeo)";
        // Fields missing from the JSON count as off.
        QTest::newRow("nothing on") << QByteArray(R"({"status":"ACTIVE"})") << false << "Só foto";
    }
    void quality()
    {
        QFETCH(QByteArray, guest);
        QFETCH(bool, talk);
        QFETCH(QString, text);
        QCOMPARE(guestQualityText(qualityGuest(guest.constData()), talk), text);
    }
};

TAMVO_TEST_MAIN(TestGuestLines)
#include "tst_guest_lines.moc"
