// The battle invitation dialog (what it shows, closing it from outside and by
// its own timer, two at once), the format choice and the battle menu's rows.
#include "support/TestEnv.h"

#include "core/Timers.h"
#include "guests/BattleDialogs.h"
#include "ui/Theme.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <memory>

using namespace tamvo::app;

namespace {

// Malformed text gives an empty object and no parse error, so a typo in a raw string below
// surfaces as a wrong expected text.
QJsonObject askDoc(const QByteArray &text) { return QJsonDocument::fromJson(text).object(); }

// Linked lives "1".."n" (streamers "A".."D"), "1" hosting.
QJsonObject linkedLives(int n, const QJsonObject &extra = {})
{
    // Slots count from 0 and teams alternate from 1: with n = 3, lives 1, 2 and 3 take slots 0, 1,
    // 2 and teams 1, 0, 1, under the names A, B, C.
    QJsonArray members;
    for (int i = 1; i <= n; ++i)
        members.append(QJsonObject{{"liveId", QString::number(i)},
                                   {"slot", i - 1},
                                   {"team", i % 2},
                                   {"status", "ACCEPTED"},
                                   {"streamer", QJsonObject{{"nickname", QString(QChar('A' + i - 1))}}}});
    // The extra fields go in first, so id, host and members replace any such keys given there;
    // status, kind, winner and request come through as passed.
    QJsonObject b = extra;
    b.insert("id", 5);
    b.insert("host", "1");
    b.insert("members", members);
    return b;
}

} // namespace

// The table-driven tests compare texts and rows computed from a battle record, with no dialog
// open. The others open real dialogs on the window and read the callback's answer, so they depend
// on a fresh window and normal timer speed for each test.
class TestBattleDialogs : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> window;

private slots:
    void initTestCase() { AppTheme::loadFonts(); }
    void init()
    {
        // The scale is shared by the whole process. Setting it here keeps a test that stopped
        // early at a shortened scale from speeding up the next one.
        Timers::setScale(1);
        window = std::make_unique<QWidget>();
        window->resize(420, 800);
        window->show();
    }
    void cleanup() { window.reset(); }

    void askTexts_data()
    {
        QTest::addColumn<QJsonObject>("battle");
        QTest::addColumn<bool>("request");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("teams");
        QTest::addRow("two lives, no seconds")
            << askDoc(R"({"members":[{"liveId":"9","slot":0,"status":"ACCEPTED","streamer":{"nickname":"Bia"}},{"liveId":"1","slot":1,"status":"INVITED"}]})")
            << false << "Convite para batalha" << "Bia chamou você para uma batalha de 5 min." << "" << "";
        // 90 s is 1.5 minutes and is shown as 2. With no member in slot 0 the name is empty, hence
        // the expected text's leading space.
        QTest::addRow("90 s, nobody in slot 0") << askDoc(R"({"seconds":90,"members":[{"liveId":"9","slot":2}]})") << false
                                                << "Convite para batalha" << " chamou você para uma batalha de 2 min." << "" << "";
        QTest::addRow("together, three") << askDoc(R"({"mode":"TOGETHER","size":3,"members":[{"slot":0,"streamer":{"nickname":"Bia"}}]})")
                                         << false << "Convite para live juntos" << "Bia chamou você para fazer live juntos com 3 lives."
                                         << "" << "";
        // Read as live 2, which linkedLives puts in team 0 with live 4 (D); lives 1 and 3 (A and
        // C) are in team 1.
        QTest::addRow("team invitation") << linkedLives(4, {{"kind", "TEAMS"}, {"size", 4}}) << false << "Convite para batalha"
                                         << "A chamou você para uma batalha de 5 min." << "2 contra 2" << "Seu time: D · contra A e C";
        // Read as live 3: the request puts lives 1 and 3 in team 1 and live 2 in team 0, so A is
        // the partner and B the opponent. The winner field turns the title into a rematch.
        QTest::addRow("rematch request, teams asked")
            << linkedLives(3, {{"winner", "TIE"}, {"request", QJsonObject{{"by", 0}, {"kind", "TEAMS"}, {"teams", QJsonObject{{"1", 1}, {"2", 0}, {"3", 1}}}}}})
            << true << "Revanche" << "Bia quer uma revanche de 5 min." << "2 contra 1" << "Seu time: A · contra B";
        // The members still carry teams here, but the request names none, so no team line is
        // expected.
        QTest::addRow("team request without teams")
            << linkedLives(3, {{"request", QJsonObject{{"by", 0}, {"kind", "TEAMS"}}}}) << true << "Batalha"
            << "Bia quer começar uma batalha de 5 min." << "2 contra 1" << "";
    }
    void askTexts()
    {
        QFETCH(QJsonObject, battle);
        QFETCH(bool, request);
        // An invitation is read as live 2 and takes the name from slot 0; a request is read as
        // live 3 and takes it from the asker passed in, which is why Bia appears although the
        // members are A, B and C.
        const BattleAsk ask = BattleAsk::of(battle, request ? "3" : "2",
                                            request ? std::optional(QJsonObject{{"nickname", "Bia"}}) : std::nullopt);
        QTEST(ask.title(), "title");
        QTEST(ask.text(), "text");
        QTEST(ask.formatLine(), "format");
        QTEST(ask.teamLine.value_or(QString()), "teams");
    }

    // Each dialog closes only itself; a close from outside reaches every
    // open dialog of its battle and none of another.
    void twoAtOnce()
    {
        // A positive id records an acceptance, a negative one a refusal or a close from outside.
        QList<int> answers;
        auto open = [&](int id) {
            showBattleInvite(window.get(), askDoc(QByteArray("{\"id\":") + QByteArray::number(id) + "}"), "1", std::nullopt,
                             [&answers, id](bool accept) { answers.append(accept ? id : -id); });
        };
        open(1);
        open(1);
        open(2);
        // Without an id the count covers all battles; with one, only that battle's dialogs.
        QCOMPARE(openBattleAsks(), 3);
        closeBattleAsk("2");
        QCOMPARE(answers, QList<int>{-2});
        QCOMPARE(openBattleAsks("1"), 2);
        closeBattleAsk("1");
        QCOMPARE(answers, (QList<int>{-2, -1, -1}));
        // Closing a battle with no dialog left must not call the callbacks a second time.
        closeBattleAsk("1");
        QCOMPARE(answers.size(), 3);
    }

    void ownTimerClosesOnlyItself()
    {
        QList<int> answers;
        Timers::setScale(0.02); // 29 s in about 0.6 s
        showBattleInvite(window.get(), askDoc(R"({"id":1})"), "1", std::nullopt, [&](bool a) { answers.append(a ? 1 : -1); });
        QTest::qWait(300);
        // Only the first dialog started under the short scale. The second gets its full time, far
        // longer than the 3 s wait below, so the single answer must come from the first.
        Timers::setScale(1);
        showBattleInvite(window.get(), askDoc(R"({"id":2})"), "1", std::nullopt, [&](bool a) { answers.append(a ? 2 : -2); });
        QVERIFY(QTest::qWaitFor([&] { return answers.size() == 1; }, 3000));
        QCOMPARE(answers, QList<int>{-1});
        QCOMPARE(openBattleAsks("2"), 1);
        auto dialogs = window->findChildren<QDialog *>("battleInvite");
        // A closed dialog may still be a child of the window, so only the visible one is clicked.
        for (QDialog *d : dialogs)
            if (d->isVisible())
                d->findChild<QPushButton *>("battleInviteAccept")->click();
        QCOMPARE(answers, (QList<int>{-1, 2}));
    }

    void formatRows_data()
    {
        QTest::addColumn<int>("lives");
        QTest::addColumn<QStringList>("titles");
        QTest::addRow("two") << 2 << QStringList{};
        // After the row where each plays alone come three splits: one for each life that can stand
        // alone. With four lives, there is one for each possible partner.
        QTest::addRow("three") << 3 << QStringList{"Cada um por si (3)", "2 contra 1", "2 contra 1", "2 contra 1"};
        QTest::addRow("four") << 4 << QStringList{"Cada um por si (4)", "2 contra 2", "2 contra 2", "2 contra 2"};
    }
    void formatRows()
    {
        QFETCH(int, lives);
        QStringList titles;
        const auto rows = battleFormatRows(linkedLives(lives), "1");
        for (const BattleFormatRow &r : rows)
            titles.append(r.title);
        // A mismatch returns here, so the indexed rows below exist whenever they are read.
        QTEST(titles, "titles");
        if (lives == 4) {
            QCOMPARE(rows[2].subtitle, QString("Seu time: C"));
            // Lives 1 and 3 share side 0 and lives 2 and 4 side 1, whatever teams the members had:
            // linkedLives puts live 1 in team 1.
            QCOMPARE(rows[2].body, askDoc(R"({"kind":"teams","teams":{"1":0,"2":1,"3":0,"4":1}})"));
        }
        if (lives == 3)
            QCOMPARE(rows[3].subtitle, QString("Você sozinho contra B e C"));
    }

    void formatAtOnceForTwo()
    {
        std::optional<QJsonObject> body;
        showBattleFormat(window.get(), linkedLives(2), "1", [&](std::optional<QJsonObject> b) { body = b; });
        // The callback must have run before the call returned. An empty object means no format to
        // send, which differs from no value at all.
        QVERIFY(body && body->isEmpty());
    }

    void menuRows_data()
    {
        QTest::addColumn<QJsonObject>("battle");
        QTest::addColumn<QString>("me");
        QTest::addColumn<QStringList>("rows");
        QTest::addRow("result with a winner") << linkedLives(2, {{"status", "RESULT"}, {"winner", "1"}}) << "1"
                                              << QStringList{"Revanche", "Tirar o resultado da tela", "Desconectar"};
        QTest::addRow("active, host of three") << linkedLives(3, {{"status", "ACTIVE"}}) << "1"
                                               << QStringList{"Encerrar batalha", "Sair da batalha"};
        QTest::addRow("active, not host of three") << linkedLives(3, {{"status", "ACTIVE"}}) << "2" << QStringList{"Sair da batalha"};
        QTest::addRow("linked") << linkedLives(2, {{"status", "LINKED"}}) << "2" << QStringList{"Iniciar batalha", "Desconectar"};
        // The request's `by` is a slot: 0 is live 1. Live 2 is not in `ready`, so it can still
        // accept.
        QTest::addRow("their request") << linkedLives(2, {{"request", QJsonObject{{"by", 0}, {"ready", QJsonArray{"1"}}}}}) << "2"
                                       << QStringList{"Aceitar a batalha", "Desconectar"};
        // Slot 1 is live 2 itself, here written as text, so the row offers to cancel.
        QTest::addRow("my request") << linkedLives(2, {{"request", QJsonObject{{"by", "1"}}}}) << "2"
                                    << QStringList{"Cancelar pedido de batalha", "Desconectar"};
        // Live 2 is listed in `ready` as a number while `me` is text; the two must still match,
        // which removes the accept row.
        QTest::addRow("already agreed") << linkedLives(3, {{"request", QJsonObject{{"by", 0}, {"ready", QJsonArray{"1", 2}}}}}) << "2"
                                        << QStringList{"Sair da batalha"};
    }
    void menuRows()
    {
        QFETCH(QJsonObject, battle);
        QFETCH(QString, me);
        QStringList titles;
        for (const BattleMenuRow &r : battleMenuRows(battle, me))
            titles.append(r.title);
        QTEST(titles, "rows");
    }

    void menuSheet()
    {
        std::optional<QString> key;
        showBattleMenu(window.get(), linkedLives(3, {{"status", "ACTIVE"}, {"kind", "TEAMS"}}), "1",
                       [&](std::optional<QString> k) { key = k; });
        auto *sheet = window->findChild<QWidget *>("battleMenu");
        QVERIFY(sheet);
        QCOMPARE(sheet->findChild<QLabel *>("battleMenuSubtitle")->text(), QString("Batalha valendo · 2 contra 1"));
        QCOMPARE(sheet->findChild<QLabel *>("battleMenuTitle")->text(), QString("B e C"));
        sheet->findChild<QPushButton *>("battleRow_end")->click();
        // The key may arrive after the click has returned, so the test waits for it.
        QVERIFY(QTest::qWaitFor([&] { return key.has_value(); }, 2000));
        QCOMPARE(*key, QString("end"));
    }
};

TAMVO_TEST_MAIN(TestBattleDialogs)
#include "tst_battle_dialogs.moc"
