// The agency page against the stand-in: the administrators' review, the
// team, streamer and invite operations by rights, the split editor and the
// earnings adjustment; a streamer's own agency following agency:changed;
// the courtesy coins.
#include "AgencyTest.h"

#include "support/SignedIn.h"

#include "agency/AgencyDetail.h"
#include "agency/AgencyReview.h"
#include "agency/AgencySignup.h"
#include "agency/MyAgency.h"
#include "chat/Chat.h"
#include "core/Format.h"
#include "core/Realtime.h"
#include "panel/PanelSession.h"
#include "panel/WalletAdmin.h"

#include <QCheckBox>
#include <QPlainTextEdit>

using namespace agencytest;

// Drives the agency, wallet and streamer pages through their real widgets against one running test
// service. A test signs in with f.begin, pushes a page on f.nav, presses buttons and answers
// dialogs, then checks three things: the record or state the page holds, the text on screen, and
// the requests the service logged. Replies arrive through the event loop, so results are awaited
// with QTRY macros or waitFor. Request counts show both what was sent and what was held back.
class TestAgencyPages : public QObject {
    Q_OBJECT
    Fixture f;

    // Pushes the page and waits up to 5 seconds for both its record and its built column, since
    // the record alone does not prove that there are widgets to press. Returns null on timeout, so
    // callers check it before use.
    AgencyDetail *openDetail(const QString &id, const QString &section = {})
    {
        auto *page = new AgencyDetail(id, section);
        f.nav->push(page);
        if (!QTest::qWaitFor([&] { return page->record().has_value() && page->findChild<QWidget *>("detailColumn"); }, 5000))
            return nullptr;
        // Lets events already queued run, so callers look for widgets after the page has settled.
        QTest::qWait(0);
        return page;
    }

    // The newest record the page shows once a call has replaced it.
    static bool waitFor(AgencyDetail *page, std::function<bool(const QJsonObject &)> test)
    {
        // The record is tested for presence first, because it is dereferenced in the same
        // expression. It is read afresh on each poll, so a replaced record is seen.
        return QTest::qWaitFor([&] { return page->record() && test(*page->record()); }, 5000);
    }

private slots:
    // The service starts once for the whole class, and the tests then sign in with f.begin.
    void initTestCase() { QVERIFY2(f.start(), qPrintable(f.service.error())); }

    void adminRefusesThenApproves()
    {
        QVERIFY(f.begin("admin@tamvo.test"));
        // Starting from 0 makes the 2 expected after the refusal proof that the count was fetched
        // again.
        pendingAgencies()->set(0);
        AgencyDetail *page = openDetail("8");
        QVERIFY(page);
        QCOMPARE(page->title(), QString("Nova Onda"));
        auto *review = page->findChild<AgencyReview *>();
        QVERIFY(review);
        QVERIFY(tamvo::test::shown("O nome da conta não aparece entre os sócios na Receita. Confira no contrato social."));
        // The expected time goes through the same formatter as the page, so the check does not
        // depend on how a date is written.
        QVERIFY(tamvo::test::shown("Selfie sem prova de vida: foto simples (" + Format::dateTime(QJsonValue("2026-02-10T15:20:00Z")) + ")."));
        // The documents: PDF button and pictures, loaded once.
        press(f.shown("reviewSeeDocs"));
        QTRY_VERIFY(review->links().has_value());
        QTRY_VERIFY(f.shown("reviewDocPdf"));
        QTRY_COMPARE(page->findChildren<QWidget *>("reviewDocPicture").size(), 2);
        // One request must serve the PDF button and both pictures.
        QCOMPARE(f.service.requests("GET", "/agency/8/documents").size(), 1);

        // A blank reason sends nothing.
        press(f.shown("reviewRefuse"));
        QDialog *d = formDialog("refuseDialog");
        QVERIFY(d);
        d->findChild<QPlainTextEdit *>("refuseReason")->setPlainText("   ");
        QVERIFY(answerForm("refuseDialog", true));
        QTRY_VERIFY(tamvo::test::shown("Informe o motivo da recusa"));
        // The form is accepted with three blanks, so the check happens after the dialog closes and
        // before any request.
        QCOMPARE(f.service.requests("PUT", "/agency/8/review").size(), 0);

        press(f.shown("reviewRefuse"));
        formDialog("refuseDialog")->findChild<QPlainTextEdit *>("refuseReason")->setPlainText("  Contrato ilegível. ");
        QVERIFY(answerForm("refuseDialog", true));
        QVERIFY(waitFor(page, [](const QJsonObject &r) { return r.value("status") == "REJECTED"; }));
        // The reason is sent trimmed: the blanks typed around it are gone from the body.
        QCOMPARE(bodyOf(f.service.requests("PUT", "/agency/8/review").first()), (QJsonObject{{"approve", false}, {"reason", "Contrato ilegível."}}));
        QTRY_VERIFY(tamvo::test::shown("Cadastro recusado. A pessoa foi avisada."));
        QTRY_COMPARE(pendingAgencies()->value(), 2);
        QTRY_VERIFY(f.shown("reviewReason"));
        QVERIFY(!f.shown("reviewRefuse"));
        QVERIFY(review->links().has_value()); // the links stay

        // The refusal has already fetched the count, so the approval is measured against this
        // number and not against a fixed total.
        const int counts = f.service.requests("GET", "/agency/pending/count").size();
        press(f.shown("reviewApprove"));
        QVERIFY(f.answer(true));
        QVERIFY(waitFor(page, [](const QJsonObject &r) { return r.value("status") == "APPROVED"; }));
        // An approval carries no reason key at all. The last request is taken because the first
        // one is the refusal above.
        QCOMPARE(bodyOf(f.service.requests("PUT", "/agency/8/review").last()), (QJsonObject{{"approve", true}}));
        QTRY_COMPARE(f.service.requests("GET", "/agency/pending/count").size(), counts + 1);
        QTRY_VERIFY(!f.shown("reviewApprove"));

        // The owner opens the agency panel from the approved view (the
        // service keeps the decision: no reset here).
        QVERIFY(tamvo::test::signInAs(f.service, "rafa@tamvo.test"));
        auto *signup = new AgencySignup;
        f.nav->push(signup);
        QCOMPARE(signup->id().value_or(""), QString()); // approved: not chosen
        // With an explicit id the approved agency does open, although the page without one does
        // not choose it.
        auto *own = new AgencySignup("8");
        f.nav->push(own);
        QTRY_COMPARE(own->view(), AgencySignup::View::Approved);
        QTest::qWait(0);
        press(f.shown("signupOpenPanel"));
        QTRY_VERIFY(qobject_cast<PanelShell *>(f.nav->currentWidget()));
    }

    void memberSeesByRights()
    {
        QVERIFY(f.begin("theo@tamvo.test")); // canFinance only
        AgencyDetail *page = openDetail("7");
        QVERIFY(page);
        QVERIFY(!page->rights().manage);
        QVERIFY(f.shown("detailStatement") && f.shown("detailDashboard"));
        // The finance right opens the figures only: withdrawing, adjusting and editing the split
        // stay hidden.
        QVERIFY(!f.shown("detailWithdraw") && !f.shown("detailAdjust") && !f.shown("detailEditSplit"));
        QVERIFY(f.shown("detailStreamers"));
        QVERIFY(!f.shown("streamersInvite") && !f.shown("inviteCancel") && !f.shown("streamerRemove"));
        QVERIFY(!f.shown("teamAdd") && !f.shown("memberRemove"));
        auto *chip = f.shown<QPushButton>("memberChip_canFinance");
        // A right is still displayed to someone who cannot manage the team, as a checked chip that
        // is disabled.
        QVERIFY(chip && chip->isChecked() && !chip->isEnabled());
        // Closing a finance page loads the agency again.
        const int loads = f.service.requests("GET", "/agency/7").size();
        press(f.shown("detailStatement"));
        // The statement must be on top before pop is called, otherwise the pop would act on the
        // detail page itself.
        QTRY_VERIFY(f.nav->currentWidget() != page);
        f.nav->pop();
        QTRY_COMPARE(f.service.requests("GET", "/agency/7").size(), loads + 1);

        // A section shows one slice.
        AgencyDetail *team = openDetail("7", "team");
        QCOMPARE(team->title(), QString("Equipe"));
        QVERIFY(!team->findChild<QWidget *>("detailData") && !team->findChild<QWidget *>("detailStreamers"));
        QVERIFY(!team->findChild<QWidget *>("detailStatement"));
    }

    // A switched-off agency invites no one, even for its owner.
    void inactiveAgencyInvitesNoOne()
    {
        QVERIFY(f.begin("luna@tamvo.test"));
        int status = 0;
        // This sign-in goes straight to the service and only yields a token. The app stays signed
        // in as the owner while the administrator's call switches the agency off.
        const QJsonObject admin = f.service.call("POST", "/user/login", {{"login", "admin@tamvo.test"}, {"password", "tamvo123"}}, &status);
        f.service.call("PUT", "/agency/7/active", {{"isActive", false}}, &status, admin.value("securityToken").toString().toUtf8());
        // The second call overwrites the status, so this 200 belongs to the switch-off and not to
        // the sign-in.
        QCOMPARE(status, 200);
        AgencyDetail *page = openDetail("7");
        QVERIFY(page);
        // The right itself is unchanged; the hidden button below therefore depends on isActive as
        // well as on rights.
        QVERIFY(page->rights().invite);
        QCOMPARE(page->record()->value("isActive"), QJsonValue(false));
        QVERIFY(f.shown("detailStreamers"));
        QVERIFY(!f.shown("streamersInvite"));
    }

    void ownerManagesTeamStreamersAndInvites()
    {
        QVERIFY(f.begin("luna@tamvo.test"));
        AgencyDetail *page = openDetail("7");
        QVERIFY(page);
        // Adding a member with no rights ticked sends them false.
        press(f.shown("teamAdd"));
        QDialog *d = formDialog("addMemberDialog");
        QVERIFY(d);
        d->findChild<Field *>("memberLogin")->setText("caio@tamvo.test");
        QVERIFY(answerForm("addMemberDialog", true));
        // Three means the two members present before plus the new one. The wait also makes sure
        // the page holds the new record before the next step reads it.
        QVERIFY(waitFor(page, [](const QJsonObject &r) { return r.value("members").toArray().size() == 3; }));
        QCOMPARE(bodyOf(f.service.requests("POST", "/agency/7/members").first()),
                 (QJsonObject{{"login", "caio@tamvo.test"}, {"canFinance", false}, {"canWithdraw", false}, {"canStreamers", false}}));
        // One chip: one key.
        QTest::qWait(0);
        // Three members give only two withdraw chips, so chip positions do not match positions in
        // the members array. The last chip and the last member are the pair used here.
        QTRY_COMPARE(page->findChildren<QPushButton *>("memberChip_canWithdraw").size(), 2);
        QPushButton *withdraw = page->findChildren<QPushButton *>("memberChip_canWithdraw").last();
        withdraw->click();
        // Read straight after the click, before the event loop can deliver a reply: the chip shows
        // what the service has confirmed, not what was asked.
        QVERIFY(!withdraw->isChecked()); // until the reply
        QVERIFY(waitFor(page, [](const QJsonObject &r) { return r.value("members").toArray().last().toObject().value("canWithdraw") == true; }));
        // The member's id comes from the current record to build the path. The body holds only the
        // key that changed, so the other rights are not resent.
        QCOMPARE(bodyOf(f.service.requests("PUT", "/agency/7/members/" + page->record()->value("members").toArray().last().toObject().value("id").toString()).first()),
                 (QJsonObject{{"canWithdraw", true}}));
        // The chip is looked up again instead of going through the pointer above, because a new
        // record may have rebuilt the row.
        QTRY_VERIFY(page->findChildren<QPushButton *>("memberChip_canWithdraw").last()->isChecked());
        // Removing asks first.
        QTest::qWait(0);
        press(page->findChildren<QWidget *>("memberRemove").last());
        QVERIFY(f.answer(true));
        QVERIFY(waitFor(page, [](const QJsonObject &r) { return r.value("members").toArray().size() == 2; }));

        // Inviting: blanks send nothing, an unknown login is refused, a known one waits.
        QTest::qWait(0);
        press(f.shown("streamersInvite"));
        formDialog("inviteDialog")->findChild<Field *>("inviteLogin")->setText("   ");
        QVERIFY(answerForm("inviteDialog", true));
        // That nothing is sent cannot be waited for, so a stray request gets 50 ms to show up
        // before the count is checked.
        QTest::qWait(50);
        QCOMPARE(f.service.requests("POST", "/agency/7/streamers").size(), 0);
        press(f.shown("streamersInvite"));
        formDialog("inviteDialog")->findChild<Field *>("inviteLogin")->setText("@ninguem");
        QVERIFY(answerForm("inviteDialog", true));
        QTRY_VERIFY(tamvo::test::shown("Não encontramos essa conta."));
        press(f.shown("streamersInvite"));
        formDialog("inviteDialog")->findChild<Field *>("inviteLogin")->setText("  @rafa ");
        QVERIFY(answerForm("inviteDialog", true));
        // The service already holds invite i71, so the new one makes two.
        QVERIFY(waitFor(page, [](const QJsonObject &r) { return r.value("invites").toArray().size() == 2; }));
        // Blanks around the login are trimmed but the @ is kept. The last request is read because
        // the unknown login was sent too.
        QCOMPARE(bodyOf(f.service.requests("POST", "/agency/7/streamers").last()), (QJsonObject{{"login", "@rafa"}}));
        QTRY_VERIFY(tamvo::test::shown("Convite enviado! Avisamos quando o streamer responder."));
        // A pending invite does not count as a streamer, so the heading keeps its number.
        QTRY_VERIFY(tamvo::test::shown("Streamers (2)"));

        // Cancelling an invite and taking a streamer out both ask.
        QTest::qWait(0);
        press(page->findChildren<QWidget *>("inviteCancel").first());
        // Answering no must leave the invite alone, so the same button can be pressed again
        // afterwards.
        QVERIFY(f.answer(false));
        QTest::qWait(50);
        QCOMPARE(f.service.requests("DELETE", "/agency/7/invites/i71").size(), 0);
        press(page->findChildren<QWidget *>("inviteCancel").first());
        QVERIFY(f.answer(true));
        QVERIFY(waitFor(page, [](const QJsonObject &r) { return r.value("invites").toArray().size() == 1; }));
        QTest::qWait(0);
        // Taking out the last of the two streamers leaves one in the record, and the heading must
        // follow from 2 to 1.
        press(page->findChildren<QWidget *>("streamerRemove").last());
        QVERIFY(f.answer(true));
        QVERIFY(waitFor(page, [](const QJsonObject &r) { return r.value("streamers").toArray().size() == 1; }));
        QTRY_VERIFY(tamvo::test::shown("Streamers (1)"));
    }

    void splitEditorAndEarningsAdjustment()
    {
        QVERIFY(f.begin("admin@tamvo.test"));
        AgencyDetail *page = openDetail("7");
        QVERIFY(page);
        press(f.shown("detailEditSplit"));
        QDialog *d = formDialog("splitDialog");
        d->findChild<Field *>("splitAgency")->setText("12,5");
        d->findChild<Field *>("splitStreamer")->setText("");
        QVERIFY(answerForm("splitDialog", true));
        QVERIFY(waitFor(page, [](const QJsonObject &r) { return r.value("customSplit") == true; }));
        // The typed decimal comma becomes the JSON number 12.5. The emptied field is sent as an
        // explicit null and not left out or turned into 0.
        QCOMPARE(bodyOf(f.service.requests("PUT", "/agency/7/split").first()),
                 (QJsonObject{{"agencyPercent", 12.5}, {"streamerPercent", QJsonValue::Null}}));
        QTRY_VERIFY(tamvo::test::shown("Percentual próprio desta agência."));
        QTRY_VERIFY(tamvo::test::shown(Format::percent(12.5)));
        // A value that is not a number is refused before sending.
        QTest::qWait(0);
        press(f.shown("detailEditSplit"));
        d = formDialog("splitDialog");
        // The editor fills the field with a decimal point although a comma was typed, so both
        // forms have to be readable.
        QCOMPARE(d->findChild<Field *>("splitAgency")->text(), QString("12.5"));
        d->findChild<Field *>("splitAgency")->setText("doze");
        QVERIFY(answerForm("splitDialog", true));
        QTRY_VERIFY(tamvo::test::shown("Opa, deu um erro inesperado. Tente de novo."));
        // Still one request, the earlier save: "doze" stopped the form before sending.
        QCOMPARE(f.service.requests("PUT", "/agency/7/split").size(), 1);

        // Earnings: removed 10,50 from R$ 8.000,00.
        press(f.shown("detailAdjust"));
        d = formDialog("adjustDialog");
        QVERIFY(d);
        // Amounts are in centavos: 800000 is R$ 8.000,00.
        QVERIFY(tamvo::test::shown("Ganhos agora: " + Format::money(800000)));
        d->findChild<QPushButton *>("adjustRemove")->click();
        // A sign is no amount: the chip says which way it goes.
        d->findChild<Field *>("adjustAmount")->setText("-10,50");
        d->findChild<Field *>("adjustReason")->setText("Correção");
        QVERIFY(answerForm("adjustDialog", true));
        QTRY_VERIFY(tamvo::test::shown("Informe o valor"));
        // The reason was valid and the remove chip pressed, so the sign alone holds the request
        // back.
        QCOMPARE(f.service.requests("POST", "/wallet/admin/adjustment").size(), 0);
        press(f.shown("detailAdjust"));
        d = formDialog("adjustDialog");
        QVERIFY(d);
        d->findChild<QPushButton *>("adjustRemove")->click();
        d->findChild<Field *>("adjustAmount")->setText("10,50");
        d->findChild<Field *>("adjustReason")->setText("  Correção  ");
        QVERIFY(answerForm("adjustDialog", true));
        // 10,50 is 1050 centavos, and 800000 - 1050 = 798950.
        QTRY_VERIFY(tamvo::test::shown("Ajuste feito. Ganhos agora: " + Format::money(798950) + "."));
        // The remove chip turns the amount negative, and the reason is sent without its outer
        // blanks.
        QCOMPARE(bodyOf(f.service.requests("POST", "/wallet/admin/adjustment").first()),
                 (QJsonObject{{"AgencyId", "7"}, {"amountCentavos", -1050}, {"reason", "Correção"}}));
    }

    void adjustmentChecks_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("notice");
        QTest::newRow("empty amount") << "" << "Bônus" << "Informe o valor";
        QTest::newRow("not a number") << "abc" << "Bônus" << "Informe o valor";
        // The last point is followed by one digit, so the text is neither clean thousands grouping
        // nor a plain decimal, and it is refused instead of guessed.
        QTest::newRow("ambiguous grouping") << "1.000.5" << "Bônus" << "Informe o valor";
        // The amount is valid here, so the reason check is reached. Once trimmed, " ab " has two
        // letters, which is too short.
        QTest::newRow("two-letter reason") << "10" << " ab " << "Informe o motivo do ajuste";
    }
    void adjustmentChecks()
    {
        QFETCH(QString, amount);
        QFETCH(QString, reason);
        QFETCH(QString, notice);
        QVERIFY(f.begin("admin@tamvo.test"));
        // An empty widget is enough as the page, since the adjustment only needs something to open
        // its dialog on.
        auto *page = new QWidget;
        f.nav->push(page);
        WalletAdmin::adjustEarnings(page, "Caio (@caio)", "4");
        QDialog *d = formDialog("adjustDialog");
        QVERIFY(d);
        d->findChild<Field *>("adjustAmount")->setText(amount);
        d->findChild<Field *>("adjustReason")->setText(reason);
        QVERIFY(answerForm("adjustDialog", true));
        QTRY_VERIFY(tamvo::test::shown(notice));
        QCOMPARE(f.service.requests("POST", "/wallet/admin/adjustment").size(), 0);
        // The balance is read even when the adjustment is refused, and the id goes out as UserId.
        // For an agency the adjustment names AgencyId instead.
        QCOMPARE(queryOf(f.service.requests("GET", "/wallet/admin/balance").first()), (QJsonObject{{"UserId", "4"}}));
    }

    void courtesyCoins()
    {
        QVERIFY(f.begin("admin@tamvo.test"));
        auto *page = new QWidget;
        f.nav->push(page);
        const QJsonObject caio{{"id", 4}, {"nickname", "Caio"}, {"username", "caio"}};
        WalletAdmin::giveCourtesyCoins(page, caio);
        // Three openings follow: an empty one that is refused, one that is cancelled and one with
        // 50 coins. Only the last may reach the service, which is why one request is expected at
        // the end.
        QVERIFY(answerForm("courtesyDialog", true)); // empty: refused
        QTRY_VERIFY(tamvo::test::shown("Informe a quantidade de moedas"));
        WalletAdmin::giveCourtesyCoins(page, caio);
        QVERIFY(answerForm("courtesyDialog", false));
        WalletAdmin::giveCourtesyCoins(page, caio);
        formDialog("courtesyDialog")->findChild<Field *>("courtesyCount")->setText("50");
        QVERIFY(answerForm("courtesyDialog", true));
        // The total in the notice includes the gift: 170 after adding 50.
        QTRY_VERIFY(tamvo::test::shown("50 moedas de cortesia para @caio. Agora tem 170 moedas."));
        QCOMPARE(f.service.requests("POST", "/wallet/admin/courtesy").size(), 1);
        // The numeric id 4 of the user object is sent as the text "4", while the coins stay a
        // number.
        QCOMPARE(bodyOf(f.service.requests("POST", "/wallet/admin/courtesy").first()), (QJsonObject{{"UserId", "4"}, {"coins", 50}}));
    }

    void myAgencyFollowsAgencyChanged()
    {
        QVERIFY(f.begin("bia@tamvo.test"));
        Chat::instance()->start();
        Realtime::instance()->connect();
        // The changes below are made outside the app, so the live connection has to be up before
        // they happen. Connecting gets 10 seconds, longer than the usual wait.
        QTRY_VERIFY_WITH_TIMEOUT(Realtime::instance()->isConnected(), 10000);
        auto *page = new MyAgency;
        f.nav->push(page);
        QTRY_VERIFY(page->state().has_value());
        QTRY_VERIFY(tamvo::test::shown("Convite"));
        QVERIFY(tamvo::test::shown("Você ainda não faz parte de uma agência."));
        // With this token the test acts as the agency's owner, while the app itself stays signed
        // in as the invited streamer.
        const QByteArray luna = tokenOf(f.service, "luna@tamvo.test");

        // The agency cancels: the page hears it and reloads.
        f.service.call("DELETE", "/agency/7/invites/i71", {}, nullptr, luna);
        QTRY_VERIFY(page->state()->value("invites").toArray().isEmpty());
        QTRY_VERIFY(tamvo::test::shown("Você não faz parte de uma agência. Quando uma agência convidar você, o convite aparece aqui."));
        // It invites again: declined.
        f.service.call("POST", "/agency/7/streamers", {{"login", "@bia"}}, nullptr, luna);
        // Waits for the page's own state, so the invite is known to have arrived before its button
        // is looked for.
        QTRY_COMPARE(page->state()->value("invites").toArray().size(), 1);
        QTRY_VERIFY(f.shown("inviteDecline"));
        press(f.shown("inviteDecline"));
        QVERIFY(f.answer(true));
        QTRY_VERIFY(page->state()->value("invites").toArray().isEmpty());
        // And again: accepted, then left.
        f.service.call("POST", "/agency/7/streamers", {{"login", "@bia"}}, nullptr, luna);
        QTRY_VERIFY(f.shown("inviteAccept"));
        press(f.shown("inviteAccept"));
        // The question names the agency and the streamer's share, so the terms are on screen
        // before the yes.
        QTRY_VERIFY(tamvo::test::shown("Aceitar o convite de Agência Estrela? Você fica com 60% de cada presente e a agência acompanha seus ganhos."));
        QVERIFY(f.answer(true));
        QTRY_VERIFY(page->state()->value("agency").isObject());
        QTRY_VERIFY(tamvo::test::shown("Pronto! Agora você faz parte de Agência Estrela."));
        // Joining must also update the signed-in user, which other pages read, and not just this
        // page's state.
        QTRY_COMPARE(Session::instance()->user().value("streamerAgency").toObject().value("tradeName").toString(), QString("Agência Estrela"));
        QTRY_VERIFY(f.shown("myAgencyLeave"));
        press(f.shown("myAgencyLeave"));
        QVERIFY(f.answer(true));
        QTRY_VERIFY(!page->state()->value("agency").isObject());
        // A key that is absent reads as undefined, for which isNull() is false. The user must
        // therefore still hold streamerAgency, set to null.
        QTRY_VERIFY(Session::instance()->user().value("streamerAgency").isNull());
    }
};

TAMVO_TEST_MAIN(TestAgencyPages)
#include "tst_agency_pages.moc"
