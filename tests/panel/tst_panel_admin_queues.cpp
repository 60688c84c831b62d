// The administrators' reports and withdrawal requests against the stand-in
// service: resolving, dismissing and blocking; authorising, rejecting and
// marking paid, one call per card however often it is tapped; and lists that
// show only their newest reply under quick chip taps.
#include "AdminTest.h"

#include "panel/AdminReports.h"
#include "panel/AdminWithdrawals.h"
#include "ui/UiButtons.h"

using namespace paneltest;
using namespace admintest;

// Drives the administrators' report and withdrawal pages through their cards and dialogs, then
// judges them by the requests the service recorded and the rows left on the page. A test opens a
// page with open(), finds a card by row id with cardOf() and a button in it with buttonOf(),
// clicks, and answers the dialog that follows. A decision that succeeds is expected to send its
// PUT and then load the list again, so the counts of both are compared. One fixture serves the
// whole class: started once, begun again before each test. Tests that slow the service down or
// change its answers set those keys back to null at their end.
class TestPanelAdminQueues : public QObject {
    Q_OBJECT
    Fixture f;

    // Pushes a new page and returns it once its first load has ended, so callers can read rows and
    // cards at once. If the load never ends, the failure is recorded but the page is still
    // returned.
    template <typename T> T *open()
    {
        auto *page = new T;
        f.nav->push(page);
        // On failure QTRY_VERIFY leaves with a bare `return;`, which would not compile in a
        // function that returns a pointer. The lambda gives it a void function to leave.
        [&] { QTRY_VERIFY(!page->isLoading()); }();
        return page;
    }

    // The card of the row with this id, and a named button in it.
    static QWidget *cardOf(AdminListBody *body, const QJsonArray &rows, const QString &id)
    {
        // Cards and rows are matched by position: the card at index i belongs to rows[i]. Pass the
        // rows the page holds now, since an older copy could point at another card. A row without
        // a card gives null.
        for (int i = 0; i < rows.size(); ++i)
            if (rows.at(i).toObject().value("id") == id)
                return cardsOf(body).value(i);
        return nullptr;
    }
    // A null card is passed through as a null button, so buttonOf(cardOf(...)) can be written in
    // one go even when the row is gone.
    static PillButton *buttonOf(QWidget *card, const QString &name)
    {
        return card ? card->findChild<PillButton *>(name) : nullptr;
    }
    // A click where a user clicks: whatever lies there (or nothing, for a
    // button that is off) takes it.
    static void tap(QWidget *w)
    {
        // A failed check returns from tap() only: the calling test runs on, with the failure
        // recorded.
        QVERIFY(w);
        QTRY_VERIFY(w->isVisible());
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // A confirmation open besides `other`.
    static QDialog *lateConfirm(QDialog *other)
    {
        // Two confirmations open together carry the same object name, so a search by name alone
        // could return the one already known. Leaving out `other` by pointer tells them apart.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d != other && d->isVisible() && d->objectName() == "confirmDialog")
                return d;
        return nullptr;
    }
    // The row as the page holds it, or an empty object for an unknown id. Tests hand it straight
    // to authorize() and finish(), going round the buttons.
    static QJsonObject rowOf(const QJsonArray &rows, const QString &id)
    {
        for (const QJsonValue &r : rows)
            if (r.toObject().value("id") == id)
                return r.toObject();
        return {};
    }

private slots:
    // A failure here makes Qt Test skip every test of the class, so a service that did not start
    // is reported once, with its own error text.
    void initTestCase() { QVERIFY2(f.start(), qPrintable(f.service.error())); }
    // Qt Test calls this before each data row as well as each plain test. The tests count requests
    // in absolute numbers, the first list load being 1, and so depend on this fresh beginning.
    void init() { QVERIFY(f.begin()); }

    // Reports --------------------------------------------------------------------

    void reportCards()
    {
        auto *page = open<AdminReports>();
        // The load made by opening the page already carries the filter of the first chip.
        QCOMPARE(queryOf(f.service.requests("GET", "/report/admin").first()), (QJsonObject{{"status", "OPEN"}}));
        // An unknown reason shows as sent; a missing account as "?".
        QCOMPARE(textsOf(page->body(), "reportReason"),
                 (QStringList{"Assédio, ofensa ou discurso de ódio", "Spam", "Golpe ou fraude", "COPYRIGHT"}));
        QCOMPARE(textsOf(page->body(), "reportTarget"), (QStringList{"Denunciado: @bia", "Denunciado: @caio", "Denunciado: @rafa", "Denunciado: @?"}));
        // With no account behind the report there is nobody to block, so the card stays but its
        // block button is off.
        QWidget *orphan = cardOf(page->body(), page->reports(), "r4");
        QVERIFY(!buttonOf(orphan, "reportBlock")->isEnabled());
        QVERIFY(!orphan->findChild<QWidget *>("reportMessage")); // an empty message adds nothing
        // Both marks of a report made during a live about a video.
        QWidget *both = cardOf(page->body(), page->reports(), "r3");
        QVERIFY(both->findChild<QWidget *>("reportLive"));
        press(buttonOf(both, "reportVideo"));
        // Video 202 comes from the report's row; the request for it is the proof that the button
        // opened the right one.
        QTRY_COMPARE(f.service.requests("GET", "/video/202").size(), 1);
        // The press left another page on the navigator; an empty widget takes the place of all of
        // them before the next test.
        f.nav->replaceAll(new QWidget);
    }

    void reportOutcomes_data()
    {
        // `status` is both what the page must send and the chip the report is looked for under
        // afterwards. Blocking also ends as RESOLVED, so `blocks` is what tells that row from a
        // plain resolve.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("blocks");
        QTest::newRow("dismissed") << "reportDismiss" << "DISMISSED" << false;
        QTest::newRow("resolved") << "reportResolve" << "RESOLVED" << false;
        QTest::newRow("blocked") << "reportBlock" << "RESOLVED" << true;
    }
    void reportOutcomes()
    {
        QFETCH(QString, button);
        QFETCH(QString, status);
        QFETCH(bool, blocks);
        auto *page = open<AdminReports>();
        QWidget *card = cardOf(page->body(), page->reports(), "r1");
        // Blocking asks first. The question is answered with no once, which must leave the account
        // alone, and the same button is then pressed again to show that the card still works.
        if (blocks) {
            press(buttonOf(card, button));
            QVERIFY(tamvo::test::answerConfirm(f.nav, false));
            // Lets the event loop turn once, so that whatever the cancelled answer set off has run
            // before the calls are counted.
            QTest::qWait(0);
            QCOMPARE(f.service.requests("PUT", "/user/admin/5/permission").size(), 0);
        }
        press(buttonOf(card, button));
        if (blocks)
            QVERIFY(tamvo::test::answerConfirm(f.nav, true));
        QTRY_COMPARE(f.service.requests("PUT", "/report/admin/r1").size(), 1);
        QCOMPARE(bodyOf(f.service.requests("PUT", "/report/admin/r1").first()), (QJsonObject{{"status", status}}));
        // The second GET is the reload after the decision. It has to be awaited before
        // isLoading(): until the reload starts the page is idle with its old rows, and the check
        // for the missing card would run too early.
        QTRY_COMPARE(f.service.requests("GET", "/report/admin").size(), 2);
        QTRY_VERIFY(!page->isLoading());
        QVERIFY(!cardOf(page->body(), page->reports(), "r1"));
        // Logging in as the reported account asks the service itself whether the block took hold,
        // apart from what the page shows: 403 when blocked, 200 otherwise.
        int login = 0;
        f.service.call("POST", "/user/login", {{"login", "bia@tamvo.test"}, {"password", "tamvo123"}}, &login);
        if (blocks) {
            QCOMPARE(bodyOf(f.service.requests("PUT", "/user/admin/5/permission").first()), (QJsonObject{{"permission", -2}}));
            QCOMPARE(login, 403);
        } else {
            QCOMPARE(login, 200);
        }
        // Under its new chip, without buttons.
        page->choose(status);
        // Loading and card are polled as one condition, so a moment when the page is idle but
        // still without the row does not count.
        QTRY_VERIFY(!page->isLoading() && cardOf(page->body(), page->reports(), "r1"));
        // The wait above has shown that the card exists. Without it a missing card would give a
        // null button too, and this check would pass for the wrong reason.
        QVERIFY(!buttonOf(cardOf(page->body(), page->reports(), "r1"), "reportResolve"));
    }

    void failedBlockLeavesTheReportOpen()
    {
        // The key is the route pattern, with :id in place of a number, so the call fails with 500
        // whichever account is blocked.
        f.service.set({{"fail", QJsonObject{{"/user/admin/:id/permission", 500}}}});
        auto *page = open<AdminReports>();
        press(buttonOf(cardOf(page->body(), page->reports(), "r2"), "reportBlock"));
        QVERIFY(tamvo::test::answerConfirm(f.nav, true));
        // Blocking takes two calls, the account first and the report after it. The first one fails
        // here, so the second must not go out, or the report would be closed with its author still
        // active.
        QTRY_COMPARE(f.service.requests("PUT", "/user/admin/4/permission").size(), 1);
        QTRY_VERIFY(tamvo::test::shown("Opa, deu um erro inesperado. Tente de novo em instantes."));
        // Counted only after the error text is up: by then the page has dealt with the failed
        // reply, so a report call that was going to follow would have been made.
        QCOMPARE(f.service.requests("PUT", "/report/admin/r2").size(), 0);
        QCOMPARE(f.service.requests("GET", "/report/admin").size(), 1);
        f.service.set({{"fail", QJsonValue::Null}});
    }

    // Withdrawals ------------------------------------------------------------------

    void withdrawalOutcomes_data()
    {
        // `serviceAnswers` is the state the service is told to give an authorised request, empty
        // to leave its setting alone. `notice` is read only in the rows that authorise; the others
        // compare `note` in the body sent.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("serviceAnswers");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("notice");
        QTest::newRow("authorised, paid at once") << "withdrawalAuthorize" << "PAID" << "" << "PAID" << "Pix enviado e saque pago!";
        QTest::newRow("authorised, on its way")
            << "withdrawalAuthorize" << "SENDING" << "" << "SENDING" << "Pix autorizado. O saque fica como pago quando o Efí confirmar.";
        // The spaces around the note are part of the case: trimming them anywhere on the way would
        // make the body differ.
        QTest::newRow("rejected with a note") << "withdrawalReject" << "" << "  Chave de outra pessoa " << "REJECTED" << "";
        QTest::newRow("rejected without a note") << "withdrawalReject" << "" << "" << "REJECTED" << "";
        QTest::newRow("paid outside") << "withdrawalPaid" << "" << "" << "PAID" << "";
    }
    void withdrawalOutcomes()
    {
        QFETCH(QString, button);
        QFETCH(QString, serviceAnswers);
        QFETCH(QString, note);
        QFETCH(QString, status);
        QFETCH(QString, notice);
        if (!serviceAnswers.isEmpty())
            f.service.set({{"adminAuthorize", serviceAnswers}});
        auto *page = open<AdminWithdrawals>();
        // The limit is compared as the text "100" because query values arrive as strings.
        QCOMPARE(queryOf(f.service.requests("GET", "/wallet/admin/withdrawals").first()), (QJsonObject{{"status", "PENDING"}, {"limit", "100"}}));
        QCOMPARE(textsOf(page->body(), "withdrawalOwner"), (QStringList{"Plataforma", "Agência", "Streamer"}));
        // Key kinds by their names, never as the service spells them.
        QCOMPARE(textsOf(page->body(), "withdrawalPix"),
                 (QStringList{"Pix E-mail: financeiro@tamvo.test", "Pix CNPJ: 11.222.333/0001-81", "Pix CPF: 529.982.247-25"}));
        press(buttonOf(cardOf(page->body(), page->rows(), "4002"), button));
        // Authorising has an address of its own, a plain confirmation and an empty body. Rejecting
        // and marking paid share the other address and a form, and tell the service which of the
        // two it was by the status in the body.
        if (button == "withdrawalAuthorize") {
            QVERIFY(tamvo::test::answerConfirm(f.nav, true));
            QTRY_COMPARE(f.service.requests("PUT", "/wallet/admin/withdrawal/4002/authorize").size(), 1);
            QCOMPARE(bodyOf(f.service.requests("PUT", "/wallet/admin/withdrawal/4002/authorize").first()), QJsonObject());
            QTRY_VERIFY(tamvo::test::shown(notice));
        } else {
            QDialog *d = formDialog("withdrawalDialog");
            QVERIFY(d);
            // The form either takes a note or shows a warning, and must have one of the two. In
            // the row marked paid the note is empty, which is also what the body must carry when
            // no field was shown.
            if (auto *field = d->findChild<Field *>("withdrawalDialogNote"))
                field->setText(note);
            else
                QVERIFY(d->findChild<QWidget *>("withdrawalDialogWarning"));
            QVERIFY(answerForm("withdrawalDialog", true));
            QTRY_COMPARE(f.service.requests("PUT", "/wallet/admin/withdrawal/4002").size(), 1);
            // The note exactly as typed.
            QCOMPARE(bodyOf(f.service.requests("PUT", "/wallet/admin/withdrawal/4002").first()), (QJsonObject{{"status", status}, {"note", note}}));
        }
        QTRY_COMPARE(f.service.requests("GET", "/wallet/admin/withdrawals").size(), 2);
        QTRY_VERIFY(!page->isLoading());
        // Decided, the request no longer belongs under the pending chip; below it must turn up
        // under the chip of its new status.
        QVERIFY(!cardOf(page->body(), page->rows(), "4002"));
        page->choose(status);
        QTRY_VERIFY(!page->isLoading() && cardOf(page->body(), page->rows(), "4002"));
        QWidget *card = cardOf(page->body(), page->rows(), "4002");
        // None of the three outcomes leaves anything to decide, SENDING included, so no button may
        // remain. Only SENDING carries the extra mark.
        QVERIFY(card->findChildren<PillButton *>().isEmpty());
        QCOMPARE(bool(card->findChild<QWidget *>("withdrawalSending")), status == "SENDING");
        f.service.set({{"adminAuthorize", QJsonValue::Null}});
    }

    void doubleTapSendsOneAuthorisation()
    {
        auto *page = open<AdminWithdrawals>();
        // This card is used again after the cancelled question, which does not rebuild the list.
        // The reload at the end does, so the pointer is not touched after that.
        QWidget *card = cardOf(page->body(), page->rows(), "4001");
        // A cancelled confirmation gives the buttons back and sends nothing.
        press(buttonOf(card, "withdrawalAuthorize"));
        QVERIFY(tamvo::test::answerConfirm(f.nav, false));
        QTRY_VERIFY(buttonOf(card, "withdrawalAuthorize")->isEnabled());

        // Holding the reply for 1.5 seconds opens a gap in which the card can be looked at while
        // its call is out.
        f.service.set({{"delayMs", QJsonObject{{"/wallet/admin/withdrawal/:id/authorize", 1500}}}});
        press(buttonOf(card, "withdrawalAuthorize"));
        QVERIFY(tamvo::test::answerConfirm(f.nav, true));
        // The service records a request when it arrives, not when it answers, so a count of 1 here
        // means the delayed reply is still to come.
        QTRY_COMPARE(f.service.requests("PUT", "/wallet/admin/withdrawal/4001/authorize").size(), 1);
        // While the reply is on its way every button of the card is off.
        for (const char *name : {"withdrawalAuthorize", "withdrawalReject", "withdrawalPaid"})
            QVERIFY2(!buttonOf(card, name)->isEnabled(), name);
        buttonOf(card, "withdrawalAuthorize")->click();
        QVERIFY(!tamvo::test::openDialog("confirmDialog"));
        QTRY_VERIFY(tamvo::test::shown("Pix autorizado. O saque fica como pago quando o Efí confirmar."));
        QTRY_COMPARE(f.service.requests("GET", "/wallet/admin/withdrawals").size(), 2);
        QTRY_VERIFY(!page->isLoading());
        // Counted again after the reload, when a call from the second tap would have shown up as
        // 2.
        QCOMPARE(f.service.requests("PUT", "/wallet/admin/withdrawal/4001/authorize").size(), 1);
        f.service.set({{"delayMs", QJsonValue::Null}});
    }

    // While 4001's authorisation is out its card stays off through every
    // rebuild of the list, and nothing else is sent for it.
    void authorisationOutSurvivesRebuilds_data()
    {
        QTest::addColumn<QString>("rebuild");
        QTest::newRow("its chip tapped again") << "chip";
        QTest::newRow("another card refused") << "refusal";
        QTest::newRow("the page opened anew") << "page";
    }
    void authorisationOutSurvivesRebuilds()
    {
        QFETCH(QString, rebuild);
        // Three seconds must cover the rebuild and the checks after it. A shorter delay could let
        // the call end first, and the card would be gone before it was looked at.
        f.service.set({{"delayMs", QJsonObject{{"/wallet/admin/withdrawal/:id/authorize", 3000}}}});
        auto *page = open<AdminWithdrawals>();
        tap(buttonOf(cardOf(page->body(), page->rows(), "4001"), "withdrawalAuthorize"));
        QVERIFY(tamvo::test::answerConfirm(f.nav, true));
        QTRY_COMPARE(f.service.requests("PUT", "/wallet/admin/withdrawal/4001/authorize").size(), 1);
        // Taken as a base, so that each kind of rebuild can be awaited as exactly one load more.
        const qsizetype loads = f.service.requests("GET", "/wallet/admin/withdrawals").size();
        if (rebuild == "chip") {
            tap(page->findChild<QWidget *>("withdrawalChips_PENDING"));
        } else if (rebuild == "refusal") {
            // Deciding 4002 reloads the whole list, which makes a new card for 4001 as well.
            tap(buttonOf(cardOf(page->body(), page->rows(), "4002"), "withdrawalReject"));
            QVERIFY(answerForm("withdrawalDialog", true));
            QTRY_COMPARE(f.service.requests("PUT", "/wallet/admin/withdrawal/4002").size(), 1);
        } else {
            // The new page has nothing from the old one, so it can only show 4001 as busy if the
            // call still out is known outside the page object.
            page = new AdminWithdrawals;
            f.nav->replaceAll(page);
        }
        QTRY_COMPARE(f.service.requests("GET", "/wallet/admin/withdrawals").size(), loads + 1);
        QTRY_VERIFY(!page->isLoading());
        QWidget *card = cardOf(page->body(), page->rows(), "4001");
        QVERIFY(card);
        QVERIFY(f.service.requests("PUT", "/wallet/admin/withdrawal/4001/authorize").size() == 1); // still out
        for (const char *name : {"withdrawalPaid", "withdrawalReject", "withdrawalAuthorize"}) {
            QVERIFY2(!buttonOf(card, name)->isEnabled(), name);
            tap(buttonOf(card, name));
        }
        // Nor does the page itself take them.
        page->authorize(rowOf(page->rows(), "4001"));
        page->finish(rowOf(page->rows(), "4001"), "PAID");
        QVERIFY(!tamvo::test::openDialog("confirmDialog") && !tamvo::test::openDialog("withdrawalDialog"));
        // The first call ends and every page hears of it: the request leaves the list.
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading() && !cardOf(page->body(), page->rows(), "4001"), 10000);
        QCOMPARE(f.service.requests("PUT", "/wallet/admin/withdrawal/4001/authorize").size(), 1);
        // The address finish() would have used: a count of 0 shows that neither the taps nor the
        // direct call got through.
        QCOMPARE(f.service.requests("PUT", "/wallet/admin/withdrawal/4001").size(), 0);
        f.service.set({{"delayMs", QJsonValue::Null}});
    }

    // A second page still listing 4001 had its confirmation open while the
    // first page decided it; answered after that call ended, it sends nothing.
    void decidedRequestIsNeverSentAgain_data()
    {
        QTest::addColumn<QString>("decision");
        QTest::newRow("authorised") << "withdrawalAuthorize";
        QTest::newRow("marked paid") << "withdrawalPaid";
    }
    void decidedRequestIsNeverSentAgain()
    {
        QFETCH(QString, decision);
        auto *first = open<AdminWithdrawals>();
        // A parent outside the navigator keeps the second page alive beside the first. It lives on
        // the stack and takes the page with it when the test ends.
        QWidget elsewhere;
        auto *second = new AdminWithdrawals(&elsewhere);
        QTRY_VERIFY(!second->isLoading() && cardOf(second->body(), second->rows(), "4001"));
        tap(buttonOf(cardOf(first->body(), first->rows(), "4001"), decision));
        const QString firstDialog = decision == "withdrawalPaid" ? "withdrawalDialog" : "confirmDialog";
        QDialog *asked = formDialog(firstDialog);
        QVERIFY(asked);
        second->authorize(rowOf(second->rows(), "4001"));
        QDialog *late = nullptr;
        // Polled until the second confirmation is up; the assignment inside the condition keeps
        // the dialog that ended the wait.
        QTRY_VERIFY((late = lateConfirm(asked)) != nullptr);
        const int loads = int(f.service.requests("GET", "/wallet/admin/withdrawals").size());
        // Clicked through the pointer kept from before. With two confirmations open, a search by
        // name could answer the wrong one.
        asked->findChild<QPushButton *>(decision == "withdrawalPaid" ? "dialogAccept" : "confirmAccept")->click();
        // The first call ends and both pages load again.
        QTRY_COMPARE(f.service.requests("GET", "/wallet/admin/withdrawals").size(), loads + 2);
        QTRY_VERIFY(!first->isLoading() && !second->isLoading());
        const qsizetype sent = f.service.requests("PUT", "/wallet/admin/withdrawal/4001/authorize").size();
        // Marking paid goes to the other address, so in that row no authorisation has been sent so
        // far, and the late answer must not add the first.
        QCOMPARE(sent, decision == "withdrawalAuthorize" ? 1 : 0);
        late->findChild<QPushButton *>("confirmAccept")->click();
        // Another load after the answer: the calls go out in order on the one client.
        second->load();
        QTRY_COMPARE(f.service.requests("GET", "/wallet/admin/withdrawals").size(), loads + 3);
        QTRY_VERIFY(!second->isLoading());
        QCOMPARE(f.service.requests("PUT", "/wallet/admin/withdrawal/4001/authorize").size(), sent);
    }

    // Texts far past any real one (a 200,000-character holder, key and
    // note) are cut to what their places show, in the card and in the
    // confirmation, before anything is laid out.
    void longTextsAreCut()
    {
        const QString huge(200000, QLatin1Char('x'));
        int status = 0;
        const QByteArray token = Session::instance()->token().toUtf8();
        // The request is made straight on the service with the session's own token, past any limit
        // the panel's forms might set on these texts.
        const QJsonObject made = f.service.call("POST", "/wallet/withdrawal",
                                                {{"ownerType", "PLATFORM"}, {"amountCentavos", 5000}, {"pixKeyType", huge},
                                                 {"pixKey", huge}, {"holderName", huge}, {"holderDocument", "11222333000181"}},
                                                &status, token);
        QCOMPARE(status, 200);
        f.service.call("PUT", "/wallet/admin/withdrawal/4002", {{"status", "REJECTED"}, {"note", huge}}, &status, token);
        QCOMPARE(status, 200);
        auto *page = open<AdminWithdrawals>();
        QWidget *card = cardOf(page->body(), page->rows(), made.value("id").toString());
        QVERIFY(card);
        // The holder keeps its first 60 characters and gains one ellipsis, 61 in all.
        QCOMPARE(card->findChild<TextView *>("withdrawalHolder")->text(), QString(60, QLatin1Char('x')) + QChar(0x2026));
        // Key kind and key are both 200,000 characters here and share this line, so each of them
        // has to be cut to stay under 200.
        QVERIFY(card->findChild<TextView *>("withdrawalPix")->text().size() < 200);
        tap(buttonOf(card, "withdrawalAuthorize"));
        QDialog *asked = formDialog("confirmDialog");
        QVERIFY(asked);
        QVERIFY(asked->findChild<QLabel *>("confirmBody")->text().size() < 400);
        QVERIFY(tamvo::test::answerConfirm(f.nav, false));
        page->choose("REJECTED");
        QTRY_VERIFY(!page->isLoading() && cardOf(page->body(), page->rows(), "4002"));
        QCOMPARE(cardOf(page->body(), page->rows(), "4002")->findChild<TextView *>("withdrawalNote")->text().size(), 501);
    }

    void refusedAuthorisationGivesTheButtonsBack()
    {
        auto *page = open<AdminWithdrawals>();
        // Another administrator got there first.
        int status = 0;
        const QJsonObject login = f.service.call("POST", "/user/login", {{"login", "admin@tamvo.test"}, {"password", "tamvo123"}}, &status);
        // Authorised behind the page's back: its list was loaded earlier and still shows 4003 as
        // waiting, with its buttons on.
        f.service.call("PUT", "/wallet/admin/withdrawal/4003/authorize", {}, &status, login.value("securityToken").toString().toUtf8());
        QCOMPARE(status, 200);
        QWidget *card = cardOf(page->body(), page->rows(), "4003");
        press(buttonOf(card, "withdrawalAuthorize"));
        QVERIFY(tamvo::test::answerConfirm(f.nav, true));
        QTRY_VERIFY(tamvo::test::shown("Este saque não está mais aguardando."));
        // The same card pointer is still good because a refusal does not rebuild the list; the
        // count of loads below confirms it.
        QTRY_VERIFY(buttonOf(card, "withdrawalPaid")->isEnabled());
        QCOMPARE(f.service.requests("GET", "/wallet/admin/withdrawals").size(), 1); // not reloaded
    }

    // Both lists -------------------------------------------------------------------

    // The first chip's reply comes late; the chip tapped after it wins.
    void newestReplyWins_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("slow");
        QTest::addColumn<QString>("fast");
        QTest::newRow("reports") << "reports" << "OPEN" << "RESOLVED";
        QTest::newRow("withdrawals") << "withdrawals" << "PENDING" << "PAID";
    }
    void newestReplyWins()
    {
        QFETCH(QString, page);
        QFETCH(QString, slow);
        QFETCH(QString, fast);
        // The delay is keyed by the status asked for, so only the first chip's replies are held
        // and the second chip's come at once.
        f.service.set({{"adminListDelayMs", QJsonObject{{slow, 1200}}}});
        const bool reports = page == "reports";
        QWidget *shown = reports ? static_cast<QWidget *>(new AdminReports) : new AdminWithdrawals;
        f.nav->push(shown);
        const QString path = reports ? "/report/admin" : "/wallet/admin/withdrawals";
        auto rows = [&] { return reports ? static_cast<AdminReports *>(shown)->reports() : static_cast<AdminWithdrawals *>(shown)->rows(); };
        auto statuses = [&] {
            // A set shows a mixture as well: had the late reply been added to the rows rather than
            // put in their place, two statuses would come out.
            QSet<QString> out;
            for (const QJsonValue &r : rows())
                out.insert(r.toObject().value("status").toString());
            return out;
        };
        // The slow request must have reached the service before the other chip is chosen;
        // otherwise there would be no late reply to drop.
        QTRY_COMPARE(f.service.requests("GET", path).size(), 1);
        if (reports)
            static_cast<AdminReports *>(shown)->choose(fast);
        else
            static_cast<AdminWithdrawals *>(shown)->choose(fast);
        QTRY_VERIFY(!rows().isEmpty());
        QCOMPARE(statuses(), QSet<QString>{fast});
        // A request of the slow status sent now answers after the page's.
        std::optional<ApiResult> later;
        // Sent after the page's own slow request and held just as long, so once this reply is here
        // the page's has come as well.
        Api::get(path, {{"status", slow}})->then(shown, [&](const ApiResult &r) { later = r; });
        QTRY_VERIFY_WITH_TIMEOUT(later.has_value(), 5000);
        QCoreApplication::processEvents();
        QCOMPARE(statuses(), QSet<QString>{fast});
        f.service.set({{"adminListDelayMs", QJsonValue::Null}});
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included below;
// without it the class's meta-object would be missing at link time.
TAMVO_TEST_MAIN(TestPanelAdminQueues)
#include "tst_panel_admin_queues.moc"
