// Gift announcements, the fan club sheet and gift goals against the
// stand-in service: the announcement queue with its five newest, the page
// that shows bars, taps, detaching and attaching again; joining and lighting
// as a viewer, the owner's pages and rename; the goals panel's bars and the
// editor saving and removing.
#include "GiftTestPage.h"
#include "support/ServiceFixture.h"
#include "support/SignedIn.h"
#include "support/TestEnv.h"
#include "support/WidgetTestUtil.h"

#include "core/Api.h"
#include "core/I18n.h"
#include "core/Realtime.h"
#include "core/Session.h"
#include "core/Timers.h"
#include "live/GiftAnnounce.h"
#include "live/GiftCatalog.h"
#include "live/Goals.h"
#include "live/Member.h"
#include "live/MembersSheet.h"
#include "ui/Navigator.h"

#include <QAbstractButton>
#include <QDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

using namespace tamvo::app;
using tamvo::test::ShownTexts;
using tamvo::test::openDialog;

// Drives the gift announcement bar, the goals panel and editor and the fan club sheet, and checks
// both what the widgets show and what requests the service recorded. The service starts once for
// the whole run, while a test that needs an account calls begin, which fills the navigator and the
// page the widgets open on. Tests that wait for pushed events also need connected, after begin.
// Exact request counts, such as the single POST to /wallet/gift in two different tests, hold only
// because begin leaves an empty record to count from. The remaining tests call static rules and
// need no account.
class TestGiftClub : public QObject {
    Q_OBJECT
    tamvo::test::ServiceFixture service;
    std::unique_ptr<Navigator> nav;
    // Filled by begin and not cleared by cleanup, so a test has to call begin before it uses this
    // pointer.
    QWidget *page = nullptr;

    // The default account is the viewer; the tests of the streamer's side pass luna. It returns a
    // bool instead of checking by itself because QVERIFY returns from the function it stands in,
    // so only the test's own body can end the test.
    bool begin(const QString &who = "ana@tamvo.test")
    {
        return tamvo::test::openSignedInPage(service, who, nav, page);
    }

    // Waits in a running event loop for up to ten seconds, since the connection is made
    // asynchronously. Events emitted before this returns true could be missed.
    bool connected()
    {
        Realtime::instance()->connect();
        return QTest::qWaitFor([] { return Realtime::instance()->isConnected(); }, 10000);
    }

    // Streamer and gift stay the same, so a test varies just the broadcast, the sender and the
    // quantity; the sender's name is what tells queued announcements apart.
    static QJsonObject announcement(const QString &liveId, const QString &who, int quantity = 1)
    {
        return {{"liveId", liveId},
                {"user", QJsonObject{{"nickname", who}}},
                {"streamer", QJsonObject{{"nickname", "Luna"}}},
                {"gift", QJsonObject{{"id", 12}, {"name", "Diamond"}}},
                {"quantity", quantity}};
    }

    // Gives null when no child has that name, which lets a test use the result itself as a check
    // that the text is there.
    static TextView *text(QWidget *in, const QString &name) { return in->findChild<TextView *>(name); }

private slots:
    void initTestCase()
    {
        AppTheme::loadFonts();
        QVERIFY2(service.start(), qPrintable(service.error()));
        // The service has to be running before its environment is exported, and the export comes
        // before Api::init so that the client is set up with this service's values.
        service.exportEnvironment();
        Api::init();
        // The expected sentences in these tests are written in Portuguese, so the language is
        // fixed here and not left to the machine's locale.
        I18n::instance()->set("pt");
    }

    // Qt runs this after each test, also after a failed one. A failed check returns early from the
    // test, so restoring the timer scale at the end of a test would not be enough to protect the
    // next one.
    void cleanup()
    {
        Timers::setScale(1);
        nav.reset();
    }

    void scrollTimes_data()
    {
        QTest::addColumn<qreal>("overflow");
        QTest::addColumn<int>("ms");
        // An overflow as small as 4 counts as fitting and gives no scrolling. The other rows agree
        // with 38 pixels a second: 76 / 38 is 2 s, 190 / 38 is 5 s, and 1900 / 38 would be 50 s
        // but is held at 30 s.
        QTest::newRow("fits") << 4.0 << 0;
        QTest::newRow("minimum") << 76.0 << 2000;
        QTest::newRow("between") << 190.0 << 5000;
        QTest::newRow("maximum") << 1900.0 << 30000;
    }

    void scrollTimes()
    {
        QFETCH(qreal, overflow);
        QFETCH(int, ms);
        QCOMPARE(AnnounceBar::scrollMsFor(overflow), ms);
    }

    void announcementTexts()
    {
        QCOMPARE(AnnounceBar::giftText(announcement("1", "Ana")), QString("Diamond"));
        // A quantity of 1 adds no suffix; from there on the count follows the name.
        QCOMPARE(AnnounceBar::giftText(announcement("1", "Ana", 3)), QString("Diamond x3"));
        // Each field has a wrong JSON type: a string for the user, a number for the streamer, an
        // array for the gift. The sentence must still come out in its six pieces, with an empty
        // name in front, so that code which indexes the pieces keeps working.
        QJsonObject broken{{"user", "Ana"}, {"streamer", 5}, {"gift", QJsonArray{}}};
        const auto pieces = AnnounceBar::pieces(broken);
        QCOMPARE(pieces.size(), 6);
        QCOMPARE(pieces[0].text, QString());
        QCOMPARE(pieces[1].text, QString(" enviou "));
        QCOMPARE(pieces[2].placeholder, 1);
    }

    void announcementsQueueAndShowOnTheLastPage()
    {
        QVERIFY(begin());
        QVERIFY(connected());
        // Timers run at a twentieth of their length, so a bar that would stay for seconds makes
        // way for the next within the limits below.
        Timers::setScale(0.05);
        QWidget *other = new QWidget(page);
        other->show();
        QStringList opened;
        // Both pages stay registered at once. The later one decides where the bar sits and whether
        // it can be tapped, which is why the two get different broadcast ids and only the second
        // an offset.
        GiftAnnounce::attach(page, QString("101"), [&](const QString &id) { opened << id; });
        GiftAnnounce::attach(other, QString("102"), [&](const QString &id) { opened << id; }, 140);
        QVERIFY(GiftAnnounce::listening());
        service.emitEvent("live:announce", announcement("102", "Ana"));
        QTRY_VERIFY_WITH_TIMEOUT(GiftAnnounce::bar(), 5000);
        // Kept to recognise the first bar later by its address. After the next bar has replaced
        // it, the pointer is compared but no longer followed.
        AnnounceBar *bar = GiftAnnounce::bar();
        QCOMPARE(bar->y(), 140);          // the page registered last, its offset
        QVERIFY(!bar->tappable());        // that page shows this broadcast
        for (int i = 0; i < 7; ++i)
            service.emitEvent("live:announce", announcement("101", QString("V%1").arg(i)));
        // Seven arrive while the first bar is still up, V0 to V6. Five may wait, so V0 and V1 fall
        // out and V2 is next in line.
        QTRY_COMPARE_WITH_TIMEOUT(GiftAnnounce::queued(), 5, 5000);
        // Asking for a bar that differs from the first one skips the gap between two bars, when
        // there may be none at all.
        QTRY_VERIFY_WITH_TIMEOUT(GiftAnnounce::bar() && GiftAnnounce::bar() != bar, 10000);
        QVERIFY(GiftAnnounce::bar()->sentence().startsWith("V2 enviou")); // the two oldest were dropped
        // This one is about broadcast 101 while the page registered last shows 102, so a tap has
        // somewhere to go.
        QVERIFY(GiftAnnounce::bar()->tappable());
        GiftAnnounce::bar()->tap();
        // The second tap must do nothing: the list of opened broadcasts holds 101 once.
        GiftAnnounce::bar()->tap();
        QCOMPARE(opened, QStringList{"101"});

        // Detaching the last page ends everything; attaching again shows the
        // next one at once, not after the wait limit.
        GiftAnnounce::detach(other);
        // One page is still registered, so listening goes on; it ends with the last detach.
        QVERIFY(GiftAnnounce::listening());
        GiftAnnounce::detach(page);
        QVERIFY(!GiftAnnounce::listening());
        QCOMPARE(GiftAnnounce::queued(), 0);
        QVERIFY(!GiftAnnounce::busy());
        // Polled, because the bar may leave on a later turn of the event loop, unlike the queue
        // and the busy flag, which must be clear at once.
        QTRY_VERIFY(!GiftAnnounce::bar());
        // Back at full length, a wait left over from the earlier bars would last its real time
        // instead of slipping by at a twentieth.
        Timers::setScale(1);
        GiftAnnounce::attach(page);
        service.emitEvent("live:announce", announcement("103", "Bia"));
        QTRY_VERIFY_WITH_TIMEOUT(GiftAnnounce::bar(), 5000);
        QVERIFY(!GiftAnnounce::bar()->tappable()); // no opener on this page
        // The registration is held in static state, so it is taken back here before the page goes
        // away with the navigator.
        GiftAnnounce::detach(page);
    }

    void goalBars_data()
    {
        QTest::addColumn<QJsonObject>("goal");
        QTest::addColumn<qreal>("fill");
        QTest::addColumn<bool>("done");
        // The fill is count over target, held at 1: 3 / 10 gives 0.3, while 12 / 10 would be 1.2
        // and shows as a full bar.
        QTest::newRow("3 of 10") << QJsonObject{{"count", 3}, {"target", 10}} << 0.3 << false;
        QTest::newRow("12 of 10") << QJsonObject{{"count", 12}, {"target", 10}} << 1.0 << true;
        // A target of zero or below counts as reached, which also avoids a division by zero. An
        // empty record is different: with no target given, the bar is empty and not done.
        QTest::newRow("target 0") << QJsonObject{{"count", 0}, {"target", 0}} << 1.0 << true;
        QTest::newRow("negative target") << QJsonObject{{"count", 2}, {"target", -3}} << 1.0 << true;
        QTest::newRow("nothing given") << QJsonObject{} << 0.0 << false;
    }

    void goalBars()
    {
        QFETCH(QJsonObject, goal);
        QFETCH(qreal, fill);
        QFETCH(bool, done);
        QCOMPARE(GoalsPanel::fillOf(goal), fill);
        QCOMPARE(GoalsPanel::doneOf(goal), done);
    }

    void goalsPanelSkipsWhatIsNotAGoal()
    {
        QVERIFY(begin());
        // No entry is an object, so no goal remains and the panel asks for no space at all.
        GoalsPanel empty(QJsonArray{1, "x", QJsonValue::Null});
        QCOMPARE(empty.sizeHint(), QSize(0, 0));
        QList<QJsonObject> tapped;
        // A goal may name its gift by a bare GiftId or carry a nested gift record; both forms must
        // count, and the string between them is skipped without shifting the rows.
        GoalsPanel panel(QJsonArray{QJsonObject{{"GiftId", 2}, {"count", 3}, {"target", 10}}, "x",
                                    QJsonObject{{"gift", QJsonObject{{"id", 5}}}, {"count", 12}, {"target", 10}}},
                         [&](const QJsonObject &gift) { tapped << gift; }, page);
        panel.show();
        QCOMPARE(panel.goalCount(), 2);
        QCOMPARE(panel.doneCount(), 1);
        QCOMPARE(GoalsPanel::giftOf(QJsonObject{{"GiftId", 2}}), (QJsonObject{{"id", 2}}));
        // The header is 30 high and a row 36, so y = 76 lies 10 pixels into the second row, whose
        // gift has id 5.
        QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(50, 30 + 36 + 10));
        QCOMPARE(tapped.size(), 1);
        QCOMPARE(tapped[0].value("id").toInt(), 5);
        // A click at y = 10 hits the header and folds the panel, leaving just the header's 30
        // pixels.
        QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(50, 10));
        QVERIFY(!panel.expanded());
        QCOMPARE(panel.sizeHint().height(), 30);
    }

    void goalsEditorSavesAndRemoves()
    {
        QVERIFY(begin("luna@tamvo.test"));
        QVERIFY(connected());
        std::optional<QJsonObject> joined;
        // The broadcast is joined before anything is saved, because the test later waits for the
        // live:goals event pushed for it.
        Realtime::instance()->join("101", false, page, [&](const QJsonObject &a) { joined = a; });
        QTRY_VERIFY_WITH_TIMEOUT(joined.has_value(), 10000);
        QJsonArray pushed;
        // The flag is needed beside the array: after every goal is removed, an empty array is the
        // right answer and would look the same as no event.
        bool gotGoals = false;
        Realtime::instance()->on("live:goals", page, [&](const QJsonValue &p) {
            pushed = p.toObject().value("goals").toArray();
            gotGoals = true;
        });

        // QPointer turns null if the editor is deleted after closing, so the waits below accept
        // either a null pointer or a closed editor. The stray string in the goals gives no row.
        QPointer<GoalsEditor> editor =
            GoalsEditor::open(page, QJsonArray{QJsonObject{{"GiftId", 1}, {"target", 5}}, "x"}, "101");
        QCOMPARE(editor->rowCount(), 1);
        editor->findChild<QAbstractButton *>("goalsAdd")->click();
        QVERIFY(editor->picking());
        // The picker's entries appear once the catalogue has loaded. The byId(...).value() calls
        // further down depend on this wait, since value() throws on an empty optional.
        QTRY_VERIFY_WITH_TIMEOUT(editor->findChild<QAbstractButton *>("goalsPick_12"), 10000);
        editor->findChild<QAbstractButton *>("goalsPick_1")->click(); // a row already: nothing
        QCOMPARE(editor->rowCount(), 1);
        QVERIFY(editor->picking());
        editor->findChild<QAbstractButton *>("goalsPick_12")->click();
        QCOMPARE(editor->rowCount(), 2);
        QVERIFY(!editor->picking());
        editor->openPicker();
        editor->add(GiftCatalog::byId(2).value());
        editor->openPicker();
        editor->add(GiftCatalog::byId(3).value());
        // Gifts 1, 12, 2 and 3 make four rows, the most the editor takes: the add button goes
        // away, and a direct call to add changes nothing either.
        QCOMPARE(editor->rowCount(), 4);
        QVERIFY(!editor->findChild<QAbstractButton *>("goalsAdd"));
        editor->add(GiftCatalog::byId(4).value());
        QCOMPARE(editor->rowCount(), 4);

        const QList<QLineEdit *> fields = editor->findChildren<QLineEdit *>("goalsTarget");
        QCOMPARE(fields.size(), 4);
        // The first row keeps the target it was opened with; a row added from the picker starts at
        // 10.
        QCOMPARE(fields[0]->text(), QString("5"));
        QCOMPARE(fields[1]->text(), QString("10"));
        fields[2]->setText("abc");
        fields[3]->setText("0012");
        // Text that is no number is sent as 1, and leading zeros are dropped, so 0012 becomes 12.
        QCOMPARE(editor->goalsToSend().at(2).toObject().value("target").toInt(), 1);
        QCOMPARE(editor->goalsToSend().at(3).toObject().value("target").toInt(), 12);
        // Takes out the row with abc, which leaves gifts 1, 12 and 3, the three goals sent below.
        // The field list was read before this, so from here on only fields[1] is used.
        editor->remove(2);
        // Targets below 1 stay in the editor with the field's message.
        for (const char *low : {"0", "-3"}) {
            fields[1]->setText(low);
            tamvo::test::press(editor->findChild<QAbstractButton *>("goalsSave"));
            QVERIFY(editor->findChild<QWidget *>("goalsTargetError"));
            QVERIFY(!editor->isClosed());
        }
        // Neither low target reached the service, so the editor itself stopped both saves.
        QVERIFY(service.requests("PUT", "/live/101/goals").isEmpty());
        fields[1]->setText("10");
        editor->findChild<QAbstractButton *>("goalsSave")->click();
        QTRY_VERIFY_WITH_TIMEOUT(editor.isNull() || editor->isClosed(), 10000);
        QVERIFY(ShownTexts::instance()->texts.contains("Metas salvas!"));
        const QJsonObject sent = service.requests("PUT", "/live/101/goals").at(0).toObject().value("body").toObject();
        QCOMPARE(sent.value("goals").toArray().size(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(gotGoals, 10000);
        // The three goals come back by the pushed event, and the panel must be able to read them
        // in the form the service sends.
        QCOMPARE(pushed.size(), 3);
        GoalsPanel panel(pushed);
        QCOMPARE(panel.goalCount(), 3);

        // The service refuses them too.
        int status = 0;
        // Sent around the editor with the streamer's own token, so that the target of 0 is the
        // reason for the 400 and not a missing right.
        service.call("PUT", "/live/101/goals", {{"goals", QJsonArray{QJsonObject{{"GiftId", 1}, {"target", 0}}}}}, &status,
                     Session::instance()->token().toUtf8());
        QCOMPARE(status, 400);

        // Removing every goal.
        gotGoals = false;
        // Cleared so that the check below can only find a message shown by this second save.
        ShownTexts::instance()->texts.clear();
        editor = GoalsEditor::open(page, pushed, "101");
        // The rows behind the removed one move up, so removing index 0 again and again empties the
        // editor.
        while (editor->rowCount() > 0)
            editor->remove(0);
        // An empty list is a valid save with its own message, not an error.
        editor->save();
        QTRY_VERIFY_WITH_TIMEOUT(editor.isNull() || editor->isClosed(), 10000);
        QVERIFY(ShownTexts::instance()->texts.contains("Metas removidas."));
        QTRY_VERIFY_WITH_TIMEOUT(gotGoals, 10000);
        QVERIFY(pushed.isEmpty());

        // A viewer may not set goals: the guard shows the refusal, the editor stays.
        QVERIFY(begin("ana@tamvo.test"));
        ShownTexts::instance()->texts.clear();
        // begin has just filled page anew for the viewer, so this editor opens on the viewer's
        // page and not on the streamer's.
        editor = GoalsEditor::open(page, {}, "101");
        editor->save();
        QTRY_VERIFY(ShownTexts::instance()->texts.contains("Só quem faz a live pode mudar as metas."));
        QVERIFY(editor && !editor->isClosed());
        editor->dismiss();
    }

    void clubStaticRules()
    {
        // Without a gift in the record the price falls back to one coin, in the singular.
        QCOMPARE(MembersSheet::priceText({}), QString("1 moeda"));
        QCOMPARE(MembersSheet::priceText({{"gift", QJsonObject{{"coins", 1500}}}}), t("{0} moedas", {"1.500"}));
        // Progress is measured within the level: (30 - 10) / (50 - 10) = 0.5.
        QCOMPARE(MembersSheet::progressOf({{"points", 30}, {"current", 10}, {"next", 50}}), 0.5);
        // With no next threshold there is nothing left to reach, so the bar is full.
        QCOMPARE(MembersSheet::progressOf({{"points", 30}, {"current", 10}}), 1.0);
        // Equal thresholds would divide by zero; they give a full bar too.
        QCOMPARE(MembersSheet::progressOf({{"points", 30}, {"current", 40}, {"next", 40}}), 1.0);
        QCOMPARE(MembersSheet::perkText({{"level", 1}}, 20), QString("Selo com o nome do grupo ao lado do seu nome"));
        QCOMPARE(MembersSheet::perkText({{"level", 10}}, 20), QString("Cor nova do selo"));
        QCOMPARE(MembersSheet::perkText({{"level", 20}}, 20),
                 QString("Cor nova do selo · Aviso de entrada na live a partir do nível 20"));
        // The second argument is the level from which entries are announced. With 20 the level 20
        // line carries the notice and the level 10 line does not; with 15 the level 10 line does,
        // and names 15.
        QVERIFY(MembersSheet::perkText({{"level", 10}}, 15).endsWith("nível 15"));
    }

    void viewerJoinsAndLights()
    {
        QVERIFY(begin());
        std::optional<QJsonObject> changed;
        int changes = 0;
        const QJsonObject streamer{{"id", 4}, {"nickname", "Rafa"}};
        QPointer<MembersSheet> sheet = MembersSheet::open(page, QString("102"), [] {}, streamer,
                                                          [&](const std::optional<QJsonObject> &m) {
                                                              changed = m;
                                                              ++changes;
                                                          });
        QVERIFY(sheet->findChild<QWidget *>("membersLoading"));
        QTRY_VERIFY_WITH_TIMEOUT(sheet->findChild<QAbstractButton *>("clubJoin"), 10000);
        // A viewer gets the club's own state but no member list, so that request must not be made.
        QCOMPARE(service.requests("GET", "/member/4/list").size(), 0);
        auto *join = sheet->findChild<QAbstractButton *>("clubJoin");
        sheet->sendHeart();
        sheet->sendHeart(); // busy: one gift
        QTRY_VERIFY_WITH_TIMEOUT(changes == 1, 10000);
        QCOMPARE(service.requests("POST", "/wallet/gift").size(), 1);
        // The gift is booked on the broadcast the sheet was opened from.
        QCOMPARE(service.requests("POST", "/wallet/gift").at(0).toObject().value("body").toObject().value("LiveId").toString(),
                 QString("102"));
        QVERIFY(changed);
        QCOMPARE(changed->value("level").toInt(), 1);
        QVERIFY(ShownTexts::instance()->texts.contains("Agora você é membro de Rafa!"));
        QTRY_VERIFY_WITH_TIMEOUT(sheet->findChild<QWidget *>("clubProgressPanel"), 10000);
        Q_UNUSED(join);
        QCOMPARE(text(sheet, "clubLitText")->text(), QString("Seu selo está aceso hoje"));
        // The joining gift has already lit the badge for today, so no button to light it is
        // offered.
        QVERIFY(!sheet->findChild<QAbstractButton *>("clubLight"));
        QVERIFY(sheet->findChild<QWidget *>("clubTask_watch"));
        QCOMPARE(sheet->findChildren<QWidget *>("clubStep").size(), 6);
        QVERIFY(text(sheet, "clubDecay"));
        sheet->dismiss();

        // No coins: the recharge notice and the shop, nothing sent.
        service.call("POST", "/__test/wallet/set", {{"userId", 1}, {"coins", 0}});
        int bought = 0;
        // Opened without a broadcast this time. The third argument is what runs when the coins do
        // not suffice.
        sheet = MembersSheet::open(page, std::nullopt, [&] { ++bought; }, QJsonObject{{"id", 5}, {"nickname", "Teo"}});
        QTRY_VERIFY_WITH_TIMEOUT(sheet->findChild<QAbstractButton *>("clubJoin"), 10000);
        sheet->sendHeart();
        QTRY_COMPARE_WITH_TIMEOUT(bought, 1, 10000);
        QVERIFY(ShownTexts::instance()->texts.contains("Moedas insuficientes. Recarregue para enviar."));
        // A refused gift has to release the sheet, or its button would stay dead after a recharge.
        QVERIFY(!sheet->busy());
        sheet->dismiss();
    }

    // The join button clicked twice while the club is read again after the
    // gift: still busy, one gift charged.
    void heartBusyUntilReloaded()
    {
        QVERIFY(begin());
        int changes = 0;
        QPointer<MembersSheet> sheet = MembersSheet::open(page, QString("102"), [] {}, QJsonObject{{"id", 4}, {"nickname", "Rafa"}},
                                                          [&](const std::optional<QJsonObject> &) { ++changes; });
        QAbstractButton *join = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((join = sheet->findChild<QAbstractButton *>("clubJoin")), 10000);
        // Set after the first load, so only the second read of the club is slow. That holds open
        // the moment between the accepted gift and the refreshed sheet for 1.5 s.
        service.set({{"delayMs", QJsonObject{{"/member/4", 1500}}}});
        tamvo::test::clickThrough(join, join->rect().center());
        // The change is reported as soon as the gift is accepted, before the club has been read
        // again, so the sheet must still be busy here.
        QTRY_COMPARE_WITH_TIMEOUT(changes, 1, 10000);
        QVERIFY(sheet->busy());
        // Looked up again because the sheet may have rebuilt its contents since the first click.
        join = sheet->findChild<QAbstractButton *>("clubJoin");
        QVERIFY(join);
        tamvo::test::clickThrough(join, join->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(sheet->findChild<QWidget *>("clubProgressPanel"), 10000);
        QVERIFY(!sheet->busy());
        QCOMPARE(service.requests("POST", "/wallet/gift").size(), 1);
        sheet->dismiss();
    }

    void ownerPagesAndRenames()
    {
        QVERIFY(begin("luna@tamvo.test"));
        // The signed-in user is given as the streamer, which turns the sheet into the owner's
        // view, with a member list and without a join panel.
        QPointer<MembersSheet> sheet = MembersSheet::open(page, std::nullopt, {}, Session::instance()->user());
        QTRY_COMPARE_WITH_TIMEOUT(sheet->rowCount(), 5, 10000);
        QVERIFY(!sheet->findChild<QWidget *>("clubJoinPanel"));
        QCOMPARE(text(sheet, "membersTitle")->text(), QString("Seus membros"));
        // Pages count from zero. The first brings five members and page 1 the other three, so
        // afterwards lastPage is 1 and nothing more is offered.
        QCOMPARE(service.requests("GET", "/member/3/list").at(0).toObject().value("query").toObject().value("page").toString(),
                 QString("0"));
        QVERIFY(sheet->more());
        sheet->findChild<QAbstractButton *>("clubMore")->click();
        sheet->loadList(); // a load is running: ignored
        QTRY_COMPARE_WITH_TIMEOUT(sheet->rowCount(), 8, 10000);
        QCOMPARE(sheet->lastPage(), 1);
        QVERIFY(!sheet->more());
        // Two requests for two pages show that the extra loadList call sent nothing.
        QCOMPARE(service.requests("GET", "/member/3/list").size(), 2);

        // A name the service refuses: its message, the name unchanged.
        LiveClub::setName(std::optional<QString>("LUNA"));
        ShownTexts::instance()->texts.clear();
        sheet->findChild<QAbstractButton *>("clubRename")->click();
        QTRY_VERIFY(openDialog("clubRenameDialog"));
        auto *field = openDialog("clubRenameDialog")->findChild<QLineEdit *>("clubRenameField");
        QCOMPARE(field->text(), QString("LUNA")); // a custom name starts the field
        QCOMPARE(field->maxLength(), 8);
        // The outer spaces are trimmed before sending, but the inner one stays, so the service
        // receives "a b" and refuses it.
        field->setText(" a b ");
        openDialog("clubRenameDialog")->findChild<QPushButton *>("clubRenameSave")->click();
        QTRY_VERIFY_WITH_TIMEOUT(
            ShownTexts::instance()->texts.contains("O nome do grupo precisa ter de 2 a 8 letras ou números, sem espaço."), 10000);
        QCOMPARE(service.requests("PUT", "/member/club").at(0).toObject().value("body").toObject().value("name").toString(),
                 QString("a b"));
        QCOMPARE(LiveClub::name(), std::optional<QString>("LUNA"));

        sheet->rename();
        QTRY_VERIFY(openDialog("clubRenameDialog"));
        openDialog("clubRenameDialog")->findChild<QLineEdit *>("clubRenameField")->setText("top1");
        openDialog("clubRenameDialog")->findChild<QPushButton *>("clubRenameSave")->click();
        // The new name is taken over in capitals, TOP1 for top1, and the open sheet must follow
        // without being opened again.
        QTRY_COMPARE_WITH_TIMEOUT(LiveClub::name(), std::optional<QString>("TOP1"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(text(sheet, "clubName")->text(), QString("TOP1"), 10000);

        // Empty: the default name, which the reply carries.
        sheet->rename();
        QTRY_VERIFY(openDialog("clubRenameDialog"));
        openDialog("clubRenameDialog")->findChild<QLineEdit *>("clubRenameField")->clear();
        openDialog("clubRenameDialog")->findChild<QPushButton *>("clubRenameSave")->click();
        QTRY_COMPARE_WITH_TIMEOUT(LiveClub::name(), std::optional<QString>("LUNA"), 10000);
        sheet->dismiss();
    }
};

TAMVO_TEST_MAIN(TestGiftClub)
#include "tst_gift_club.moc"
