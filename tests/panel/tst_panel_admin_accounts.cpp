// The administrators' accounts and agencies lists against the stand-in
// service: search on submit, the user editor's ordered changes and a failure
// half-way, the agency filters, search and on/off switch.
#include "AdminTest.h"

#include "panel/AdminAgencies.h"
#include "panel/AdminUsers.h"
#include "panel/PanelSession.h"

#include <QCheckBox>
#include <QComboBox>

using namespace paneltest;
using namespace admintest;

// Opens the real user and agency pages in the app window, works them with clicks and keys, and
// checks both the requests the service received and the cards the page then shows. One fixture
// serves the whole class: it starts once, and before each test it signs in again, resets the
// service and leaves a blank page, so request counts are compared as totals of the running test.
// The steps wait first for a request to arrive and then for the page to stop loading, because the
// cards change after the answer. Two table tests call static functions of the users page and need
// no page.
class TestPanelAdminAccounts : public QObject {
    Q_OBJECT
    Fixture f;

    AdminUsers *openUsers()
    {
        auto *page = new AdminUsers;
        f.nav->push(page);
        // QTRY_VERIFY leaves its function with a bare return on failure, which a function
        // returning a pointer can't compile. The lambda takes that return, so after a timeout the
        // failure is recorded but the page is still handed back.
        [&] { QTRY_VERIFY(!page->isLoading()); }();
        return page;
    }

    // Opens the editor of the listed account `username` by tapping its card.
    QDialog *openEditor(AdminUsers *page, const QString &username)
    {
        // Relies on row i and card i being the same account: the index found in the rows is used
        // to press the card.
        const QJsonArray rows = page->rows();
        for (int i = 0; i < rows.size(); ++i)
            if (rows.at(i).toObject().value("username") == username)
                press(cardsOf(page->body()).at(i));
        // With no matching username nothing is pressed, and this waits up to five seconds before
        // it returns null, so callers check the result.
        return formDialog("userEditor");
    }

    // A failed check here returns from this helper alone; the calling test runs on with the choice
    // not made. The check for an enabled box also makes the order of picks matter, as the agency
    // box stays disabled until a streamer level is chosen.
    static void pick(QDialog *editor, const QString &name, const QVariant &data)
    {
        auto *combo = editor->findChild<QComboBox *>(name);
        QVERIFY(combo && combo->isEnabled());
        const int at = combo->findData(data);
        QVERIFY(at >= 0);
        combo->setCurrentIndex(at);
        // Setting the index from code doesn't emit activated, which Qt keeps for choices made by
        // the user, so the signal is sent by hand.
        emit combo->activated(at);
    }

private slots:
    void initTestCase() { QVERIFY2(f.start(), qPrintable(f.service.error())); }
    // Runs before every data row too, so each row also starts from a fresh sign-in and a reset
    // service.
    void init() { QVERIFY(f.begin()); }

    void searchRunsOnSubmit()
    {
        AdminUsers *page = openUsers();
        // Opening lists with an empty search.
        QCOMPARE(queryOf(f.service.requests("GET", "/user/admin").first()), (QJsonObject{{"search", ""}, {"limit", "50"}}));
        QVERIFY(page->rows().size() > 5);

        tamvo::test::type(page->search()->lineEdit(), "lu");
        QCoreApplication::processEvents();
        QCOMPARE(f.service.requests("GET", "/user/admin").size(), 1); // typing alone asks nothing
        QTest::keyClick(page->search()->lineEdit(), Qt::Key_Return);
        // The count rises when the service receives the request, while the page still shows the
        // old rows. The wait for loading to end must follow before any card text is read.
        QTRY_COMPARE(f.service.requests("GET", "/user/admin").size(), 2);
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(queryOf(f.service.requests("GET", "/user/admin").last()), (QJsonObject{{"search", "lu"}, {"limit", "50"}}));
        QCOMPARE(textsOf(page->body(), "adminUserName"), QStringList{"Luna  @luna"});
        QCOMPARE(textsOf(page->body(), "adminUserDetail"), QStringList{"luna@tamvo.test · Agência Estrela"});
        QCOMPARE(textsOf(page->body(), "adminUserLevel"), QStringList{"Streamer"});
    }

    // The label needs a number that matches a level exactly: 1 gives "Streamer", while 1.5, the
    // text "1", the unused 2 and a missing value all give an empty label instead of the nearest
    // level.
    void levelLabels_data()
    {
        QTest::addColumn<QJsonValue>("permission");
        QTest::addColumn<QString>("label");
        QTest::newRow("user") << QJsonValue(0) << "Usuário";
        QTest::newRow("streamer") << QJsonValue(1) << "Streamer";
        QTest::newRow("admin") << QJsonValue(3) << "Administrador";
        QTest::newRow("blocked") << QJsonValue(-2) << "Bloqueado";
        QTest::newRow("no level 2") << QJsonValue(2) << "";
        QTest::newRow("fraction") << QJsonValue(1.5) << "";
        QTest::newRow("text") << QJsonValue("1") << "";
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "";
    }
    void levelLabels()
    {
        QFETCH(QJsonValue, permission);
        QFETCH(QString, label);
        QCOMPARE(AdminUsers::levelLabel(permission), label);
    }

    // What an editor save sends for a record and the choice made.
    void changes_data()
    {
        // The level, agency and review columns are the choices left in the editor; paths and
        // bodies are the expected requests, paired by position.
        QTest::addColumn<QJsonObject>("user");
        QTest::addColumn<int>("level");
        QTest::addColumn<QJsonValue>("agency");
        QTest::addColumn<bool>("review");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QJsonArray>("bodies");
        const QJsonObject ana{{"id", "1"}, {"permission", 0}, {"AgencyId", QJsonValue::Null}};
        // Level 2 has no label, yet it equals the stored level, so saving must not touch it. The
        // record also lacks an agency and a review flag, which count as null and false and so give
        // no change either.
        QTest::newRow("untouched level outside the table")
            << QJsonObject{{"id", "9"}, {"permission", 2}} << 2 << QJsonValue(QJsonValue::Null) << false << QStringList() << QJsonArray();
        // Level 0 becomes 1 and a null agency becomes "7", which gives two requests. The order is
        // part of the result.
        QTest::newRow("streamer with an agency: level first")
            << ana << 1 << QJsonValue("7") << false
            << QStringList{"/user/admin/1/permission", "/user/admin/1/agency"}
            << QJsonArray{QJsonObject{{"permission", 1}}, QJsonObject{{"AgencyId", "7"}}};
        // The level equals the stored 0, so its request is left out, but the agency differs and is
        // sent. The agency change depends on the difference alone, not on the chosen level.
        QTest::newRow("agency kept after the level went back")
            << ana << 0 << QJsonValue("7") << false << QStringList{"/user/admin/1/agency"}
            << QJsonArray{QJsonObject{{"AgencyId", "7"}}};
        QTest::newRow("no agency for one without") << ana << 0 << QJsonValue(QJsonValue::Null) << false << QStringList() << QJsonArray();
        // The record holds the number 7 and the choice the text "7". A strict JSON comparison
        // would see a change and send a needless request.
        QTest::newRow("numeric agency id compared as text")
            << QJsonObject{{"id", 3}, {"permission", 1}, {"AgencyId", 7}} << 1 << QJsonValue("7") << false << QStringList() << QJsonArray();
        // The slash in the id must become %2F, or "a/b" would split into two path segments. All
        // three values differ here: 1 to -2, "7" to null and true to false.
        QTest::newRow("all three, id escaped")
            << QJsonObject{{"id", "a/b"}, {"permission", 1}, {"AgencyId", "7"}, {"reviewAccount", true}} << -2
            << QJsonValue(QJsonValue::Null) << false
            << QStringList{"/user/admin/a%2Fb/permission", "/user/admin/a%2Fb/agency", "/user/admin/a%2Fb/review"}
            << QJsonArray{QJsonObject{{"permission", -2}}, QJsonObject{{"AgencyId", QJsonValue::Null}}, QJsonObject{{"reviewAccount", false}}};
    }
    void changes()
    {
        QFETCH(QJsonObject, user);
        QFETCH(int, level);
        QFETCH(QJsonValue, agency);
        QFETCH(bool, review);
        QFETCH(QStringList, paths);
        QFETCH(QJsonArray, bodies);
        QStringList gotPaths;
        QJsonArray gotBodies;
        for (const auto &[path, body] : AdminUsers::changesOf(user, {level, agency, review})) {
            gotPaths << path;
            gotBodies << body;
        }
        // String lists compare element by element, so the right paths in the wrong order fail as
        // well.
        QCOMPARE(gotPaths, paths);
        QCOMPARE(gotBodies, bodies);
    }

    void editorSendsInOrder()
    {
        AdminUsers *page = openUsers();
        QDialog *editor = openEditor(page, "ana");
        QVERIFY(editor);
        QCOMPARE(editor->findChild<QLabel *>("dialogTitle")->text(), QString("Ana"));
        // The agency can be chosen only for a streamer.
        QVERIFY(!editor->findChild<QComboBox *>("userEditorAgency")->isEnabled());
        // The level comes first because it enables the agency box; picking the agency before it
        // would fail the enabled check in pick.
        pick(editor, "userEditorLevel", 1);
        pick(editor, "userEditorAgency", "7");
        editor->findChild<QCheckBox *>("userEditorReview")->click();
        // Taken just before the save, this is the index from which pathsOf starts reading, so
        // earlier requests can't enter the order check.
        const int before = f.service.requests().size();
        QVERIFY(answerForm("userEditor", true));
        // The second list request is the reload after the save, so by then the changes have been
        // sent and their order can be read.
        QTRY_COMPARE(f.service.requests("GET", "/user/admin").size(), 2);
        QCOMPARE(pathsOf(f.service, "PUT", before),
                 (QStringList{"/user/admin/1/permission", "/user/admin/1/agency", "/user/admin/1/review"}));
        QCOMPARE(bodyOf(f.service.requests("PUT", "/user/admin/1/agency").first()), (QJsonObject{{"AgencyId", "7"}}));
        QTRY_VERIFY(!page->isLoading());
        QTRY_COMPARE(textsOf(page->body(), "adminUserDetail").first(), QString("ana@tamvo.test · Agência Estrela"));
        QCOMPARE(textsOf(page->body(), "adminUserReview").first(), QString("Revisão"));
    }

    void failureHalfWayStops()
    {
        // Makes the service refuse the agency change, the middle one of three, with status 400.
        // That leaves one change before it to succeed and one after it that must not be sent.
        f.service.set({{"fail", QJsonObject{{"/user/admin/:id/agency", QJsonObject{{"status", 400}, {"msg", "Agência fechada."}}}}}});
        AdminUsers *page = openUsers();
        QDialog *editor = openEditor(page, "ana");
        QVERIFY(editor);
        pick(editor, "userEditorLevel", 1);
        pick(editor, "userEditorAgency", "7");
        editor->findChild<QCheckBox *>("userEditorReview")->click();
        const int before = f.service.requests().size();
        QVERIFY(answerForm("userEditor", true));
        // The message joins the name of the step that failed with the service's own text, so the
        // user learns which part wasn't saved.
        QTRY_VERIFY(tamvo::test::shown("Não foi possível salvar \"Agência do streamer\": Agência fechada."));
        // Reloaded to show what the service holds: the level went, the review never did.
        QTRY_COMPARE(f.service.requests("GET", "/user/admin").size(), 2);
        QCOMPARE(pathsOf(f.service, "PUT", before), (QStringList{"/user/admin/1/permission", "/user/admin/1/agency"}));
        QTRY_VERIFY(!page->isLoading());
        // The level saved before the failure stays saved; nothing is sent to take it back.
        QTRY_COMPARE(textsOf(page->body(), "adminUserLevel").first(), QString("Streamer"));
        // textsOf skips cards without the named child, so an empty list means that no card shows
        // the review mark.
        QCOMPARE(textsOf(page->body(), "adminUserReview"), QStringList());
        f.service.set({{"fail", QJsonValue::Null}});
    }

    void cancelSendsNothing()
    {
        AdminUsers *page = openUsers();
        QDialog *editor = openEditor(page, "luna");
        QVERIFY(editor);
        // Luna has an agency, so choosing none is a real change. If cancel sent anything, this
        // would produce a request.
        pick(editor, "userEditorAgency", QVariant());
        QVERIFY(answerForm("userEditor", false));
        QTest::qWait(0);
        QCOMPARE(f.service.requests("PUT", "/user/admin/3/agency").size(), 0);
        // "Sem agência" for Luna, saved: null.
        editor = openEditor(page, "luna");
        pick(editor, "userEditorAgency", QVariant());
        // The same choice, now accepted, sends one request, which proves that the zero above came
        // from cancelling and not from an unchanged value.
        QVERIFY(answerForm("userEditor", true));
        QTRY_COMPARE(f.service.requests("PUT", "/user/admin/3/agency").size(), 1);
        QCOMPARE(bodyOf(f.service.requests("PUT", "/user/admin/3/agency").first()), (QJsonObject{{"AgencyId", QJsonValue::Null}}));
    }

    void earningsFromTheEditor()
    {
        AdminUsers *page = openUsers();
        QVERIFY(openEditor(page, "luna"));
        press(formDialog("userEditor")->findChild<QWidget *>("userEditorEarnings"));
        QDialog *adjust = formDialog("adjustDialog");
        QVERIFY(adjust);
        QVERIFY(tamvo::test::shown("Luna (@luna)"));
        QCOMPARE(queryOf(f.service.requests("GET", "/wallet/admin/balance").first()), (QJsonObject{{"UserId", "3"}}));
        QVERIFY(answerForm("adjustDialog", false));
    }

    // Agencies -------------------------------------------------------------------

    void firstFilter_data()
    {
        // The waiting column is the count known before the page opens. Both rows expect (3) on the
        // chip, so neither the 2 nor the 0 set beforehand may survive the first load.
        QTest::addColumn<int>("waiting");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("chip");
        QTest::newRow("registrations waiting") << 2 << "PENDING" << "Aguardando análise (3)";
        QTest::newRow("none waiting") << 0 << "" << "Aguardando análise (3)";
    }
    void firstFilter()
    {
        QFETCH(int, waiting);
        QFETCH(QString, status);
        QFETCH(QString, chip);
        // Must be set before the page is built, since the page picks its first filter from it: 2
        // opens on PENDING, 0 opens unfiltered.
        pendingAgencies()->set(waiting);
        auto *page = new AdminAgencies;
        f.nav->push(page);
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(page->status(), status);
        // Without a filter the status key is absent from the query, not sent empty, whereas an
        // empty search is sent.
        QJsonObject query{{"search", ""}};
        if (!status.isEmpty())
            query.insert("status", status);
        QCOMPARE(queryOf(f.service.requests("GET", "/agency").first()), query);
        // Every load refreshes the count; the chip follows it.
        QTRY_COMPARE(page->findChild<QPushButton *>("agencyChips_PENDING")->text(), chip);
        // The service holds four agencies, three of them PENDING.
        QCOMPARE(page->rows().size(), status.isEmpty() ? 4 : 3);
    }

    void filterSearchAndSwitch()
    {
        // With nothing waiting the page opens on the ALL chip, which the next press needs in order
        // to be a repeat.
        pendingAgencies()->set(0);
        auto *page = new AdminAgencies;
        f.nav->push(page);
        QTRY_VERIFY(!page->isLoading());
        // The selected chip again asks nothing.
        press(page->findChild<QPushButton *>("agencyChips_ALL"));
        QTest::qWait(0);
        QCOMPARE(f.service.requests("GET", "/agency").size(), 1);

        press(page->findChild<QPushButton *>("agencyChips_APPROVED"));
        QTRY_COMPARE(f.service.requests("GET", "/agency").size(), 2);
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(queryOf(f.service.requests("GET", "/agency").last()), (QJsonObject{{"search", ""}, {"status", "APPROVED"}}));
        QCOMPARE(textsOf(page->body(), "agencySplit"), QStringList{"Streamer 60% · Agência 10%"});

        submit(page->search(), "nova");
        // Pressed right after the search without waiting, so two loads may overlap. The search
        // still carries APPROVED, and the last query must have "nova" and no status, which shows
        // that the chip keeps the search text.
        press(page->findChild<QPushButton *>("agencyChips_ALL"));
        QTRY_COMPARE(queryOf(f.service.requests("GET", "/agency").last()), (QJsonObject{{"search", "nova"}}));
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(textsOf(page->body(), "agencyName"), QStringList{"Nova Onda"});
        QCOMPARE(textsOf(page->body(), "agencySubmitted").size(), 1);
        QVERIFY(cardsOf(page->body()).first()->findChild<QWidget *>("agencyStatus"));

        submit(page->search(), "estrela");
        QTRY_COMPARE(queryOf(f.service.requests("GET", "/agency").last()).value("search"), QJsonValue("estrela"));
        QTRY_VERIFY(!page->isLoading());
        auto *active = cardsOf(page->body()).first()->findChild<QCheckBox *>("agencyActive");
        QVERIFY(active && active->isChecked());
        active->click();
        QVERIFY(active->isChecked()); // until the reloaded row says otherwise
        QTRY_COMPARE(f.service.requests("PUT", "/agency/7/active").size(), 1);
        QCOMPARE(bodyOf(f.service.requests("PUT", "/agency/7/active").first()), (QJsonObject{{"isActive", false}}));
        // The PUT arriving doesn't mean that the list was reloaded, so this waits for the row
        // itself to turn false.
        QTRY_VERIFY(!page->isLoading() && page->rows().first().toObject().value("isActive") == false);
        // The switch is looked up again, as the reload may have replaced the card that `active`
        // points into.
        QVERIFY(!cardsOf(page->body()).first()->findChild<QCheckBox *>("agencyActive")->isChecked());
    }

    void emptyFilters_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("empty");
        QTest::newRow("waiting") << "agencyChips_PENDING" << "Nenhuma agência aguardando análise";
        QTest::newRow("refused") << "agencyChips_REJECTED" << "Nenhuma agência";
    }
    void emptyFilters()
    {
        QFETCH(QString, chip);
        QFETCH(QString, empty);
        pendingAgencies()->set(0);
        auto *page = new AdminAgencies;
        f.nav->push(page);
        QTRY_VERIFY(!page->isLoading());
        submit(page->search(), "ninguém");
        press(page->findChild<QPushButton *>(chip));
        // Three requests are expected: the opening, the search and the chip. Waiting for loading
        // alone could pass before the last one has started.
        QTRY_VERIFY(!page->isLoading() && f.service.requests("GET", "/agency").size() == 3);
        QTRY_VERIFY(tamvo::test::showsNow(empty));
    }
};

TAMVO_TEST_MAIN(TestPanelAdminAccounts)
#include "tst_panel_admin_accounts.moc"
