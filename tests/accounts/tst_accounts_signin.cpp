// Password sign-in, sign-up and password recovery against the stand-in
// service.
#include "support/TestEnv.h"

#include "AccountsTestUtil.h"

#include "accounts/Login.h"
#include "accounts/NewUser.h"
#include "accounts/NewUserParts.h"
#include "accounts/Recovery.h"
#include "core/I18n.h"
#include "core/Platform.h"
#include "core/Session.h"
#include "core/Timers.h"
#include "ui/Theme.h"

#include "engine/platform/Preferences.h"
#include "ui/UiButtons.h"
#include "ui/UiFields.h"
#include "ui/UiPickers.h"
#include "ui/UiText.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace tamvo::app;
using tamvo::test::AccountsRig;

// Qt Test runs each slot once, or once for each row of the slot of the same name ending in _data.
// The service is started once for all of them, while each test opens its own window. The exact
// request counts below depend on cleanup resetting the service between rows.
class TestAccountsSignIn : public QObject {
    Q_OBJECT

    AccountsRig rig;

    // Searches the whole window, not just the page on top. It returns null after the warning, so
    // the log names the widget before a caller trips over it.
    template <typename T> T *find(const char *name) const
    {
        T *w = rig.window->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qWarning("missing %s", name);
        return w;
    }
    Login *openLogin(const LoginLink &link = {})
    {
        rig.open();
        auto *login = new Login(link);
        rig.nav->push(login);
        return login;
    }
    // Sets the text in one call without key events; tests of what a field does to typing send keys
    // to its line edit instead.
    void type(const char *field, const QString &text)
    {
        find<Field>(field)->setText(text);
    }

private slots:
    void initTestCase()
    {
        AppTheme::loadFonts();
        // The expected notices are Portuguese literals, so the language is fixed before a page is
        // built.
        I18n::instance()->set(QStringLiteral("pt"));
        QVERIFY2(rig.start(), qPrintable(rig.service.error()));
    }
    // Runs after each test and each data row, also when a check failed and the test returned
    // early.
    void cleanup() { rig.reset(); }

    void signsInToHome_data()
    {
        QTest::addColumn<QString>("login");
        // What the service must receive: the outer blanks of an e-mail are cut, while the blanks
        // and the hyphen inside a phone number stay.
        QTest::addColumn<QString>("sent");
        QTest::newRow("e-mail with blanks") << " ana@tamvo.test  " << "ana@tamvo.test";
        QTest::newRow("phone") << "+55 11 98765-4321" << "+55 11 98765-4321";
    }
    void signsInToHome()
    {
        QFETCH(QString, login);
        QFETCH(QString, sent);
        openLogin();
        type("loginField", login);
        type("loginPassword", QStringLiteral("tamvo123"));
        QTest::mouseClick(find<GradientButton>("loginEnter"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(rig.atHome(), 10000);
        QVERIFY(!Session::instance()->token().isEmpty());
        // Both rows lead to the same account, so signing in by phone also yields this e-mail.
        QCOMPARE(Session::instance()->user().value("email").toString(), QStringLiteral("ana@tamvo.test"));
        const auto bodies = rig.bodies("POST", "/user/login");
        // One click must send one request, however long the page took to reach home.
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(bodies[0].value("login").toString(), sent);
        QCOMPARE(bodies[0].value("password").toString(), QStringLiteral("tamvo123"));
    }

    void refusesEmptyFieldsWithoutRequest_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        // A login of blanks counts as empty, unlike a password of blanks, which
        // wrongPasswordShowsServiceTextOnce sends to the service.
        QTest::newRow("no login") << "   " << "tamvo123";
        QTest::newRow("no password") << "ana@tamvo.test" << "";
    }
    void refusesEmptyFieldsWithoutRequest()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        openLogin();
        type("loginField", login);
        type("loginPassword", password);
        find<Login>("login")->submit();
        QTRY_COMPARE(rig.notice(), QStringLiteral("Informe e-mail ou telefone e a senha"));
        // Gives a request sent by mistake time to arrive; otherwise the count of 0 could pass too
        // early.
        QTest::qWait(100);
        QCOMPARE(rig.service.requests("POST", "/user/login").size(), 0);
    }

    // Choosing English on the sign-in screen puts the open screen into
    // English where it stands: the typed e-mail and the page stay.
    void languageReachesTheOpenSignInScreen()
    {
        Login *login = openLogin();
        type("loginField", QStringLiteral("ana@tamvo.test"));
        // The language belongs to a shared instance and a failed check returns at once, so the
        // guard restores Portuguese for the tests that follow.
        auto back = qScopeGuard([] { I18n::instance()->set(QStringLiteral("pt")); });
        auto *language = login->findChild<LanguageButton *>();
        QVERIFY(language);
        // The menu is built but not shown; triggering its action is enough, and the pointer
        // deletes it at the end.
        std::unique_ptr<QMenu> menu(language->buildMenu());
        menu->findChild<QAction *>("language_en")->trigger();
        QCOMPARE(I18n::instance()->code(), QStringLiteral("en"));
        // The same page object is still on top, so the texts changed in place and no new page was
        // pushed over it.
        QCOMPARE(rig.nav->current(), login);
        QCOMPARE(find<PillButton>("loginEnter")->text(), t(QStringLiteral("Entrar")));
        // The check above would also pass if t gave the Portuguese text back; this one makes sure
        // that it changed.
        QVERIFY(find<PillButton>("loginEnter")->text() != QStringLiteral("Entrar"));
        QCOMPARE(find<PillButton>("loginCreate")->text(), t(QStringLiteral("Criar conta")));
        QCOMPARE(find<TextView>("loginHeadline")->text(), QStringLiteral("Go live."));
        QCOMPARE(find<Field>("loginField")->text(), QStringLiteral("ana@tamvo.test"));
        // And back.
        I18n::instance()->set(QStringLiteral("pt"));
        QCOMPARE(find<PillButton>("loginEnter")->text(), QStringLiteral("Entrar"));
    }

    void wrongPasswordShowsServiceTextOnce()
    {
        Login *login = openLogin();
        type("loginField", QStringLiteral("ana@tamvo.test"));
        // Only blanks: not empty, so it goes to the service as typed.
        type("loginPassword", QStringLiteral("   "));
        login->submit();
        // Checked before the event loop runs again, so submit itself has to set the busy state and
        // not a later reply.
        QVERIFY(login->isBusy());
        // notice joins several notices with a bar, so this comparison also fails while the text is
        // shown twice.
        QTRY_COMPARE_WITH_TIMEOUT(rig.notice(), QStringLiteral("E-mail, telefone ou senha incorretos."), 10000);
        QVERIFY(!login->isBusy());
        QCOMPARE(rig.service.requests("POST", "/user/login").size(), 1);
        // The password arrives with its blanks, as they may be part of it.
        QCOMPARE(rig.bodies("POST", "/user/login")[0].value("password").toString(), QStringLiteral("   "));
        QCOMPARE(find<Field>("loginField")->text(), QStringLiteral("ana@tamvo.test"));
        QVERIFY(Session::instance()->token().isEmpty());
        QCOMPARE(rig.nav->current(), login);
    }

    // A trickling sign-in, or a session start whose "/user/me" fails: the
    // form ends with the failure's text and no token is left anywhere.
    void failedSignInLeavesNoToken_data()
    {
        // The request that is made to fail; the test later checks that it was really sent.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("setting");
        QTest::addColumn<QString>("text");
        // 3000 bytes at 40 ms each take 120 s, far longer than the scaled deadline.
        QTest::newRow("trickling sign-in")
            << "/user/login"
            << QJsonObject{{"hostile", QJsonObject{{"/user/login", QJsonObject{{"kind", "trickle"}, {"ms", 40}, {"bytes", 3000}}}}}}
            << QStringLiteral("Sem conexão com o Tamvo. Confira sua internet e tente de novo.");
        // Here the sign-in itself succeeds and only the next request hangs, so a token already
        // received has to be dropped again.
        QTest::newRow("trickling session start")
            << "/user/me"
            << QJsonObject{{"hostile", QJsonObject{{"/user/me", QJsonObject{{"kind", "trickle"}, {"ms", 40}, {"bytes", 3000}}}}}}
            << QStringLiteral("Sem conexão com o Tamvo. Confira sua internet e tente de novo.");
        // A plain refusal: the service's own message is shown instead of the text about the
        // connection.
        QTest::newRow("session start refused")
            << "/user/me" << QJsonObject{{"fail", QJsonObject{{"/user/me", QJsonObject{{"status", 500}, {"msg", "Caiu"}}}}}}
            << QStringLiteral("Caiu");
    }
    void failedSignInLeavesNoToken()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, setting);
        QFETCH(QString, text);
        Login *login = openLogin();
        // Set before submit, so the very first request already meets the failure.
        rig.service.set(setting);
        // The 60 s deadline becomes 6 s, room enough for a busy machine to
        // sign in before it; the 2-minute trickle keeps renewing the
        // per-request time-outs, so only the deadline can end the wait.
        Timers::setGuardScale(0.1);
        type("loginField", QStringLiteral("ana@tamvo.test"));
        type("loginPassword", QStringLiteral("tamvo123"));
        login->submit();
        QTRY_VERIFY_WITH_TIMEOUT(rig.noticed(text), 30000);
        // The scale is shared by the whole process, so it goes back to 1 before the remaining
        // checks.
        Timers::setGuardScale(1.0);
        QVERIFY(!login->isBusy());
        // One path is fetched with GET and the other with POST, so either will do. Without this
        // check a failure at an earlier step could pass for the one meant here.
        QVERIFY(!rig.service.requests("GET", path).isEmpty() || !rig.service.requests("POST", path).isEmpty());
        // Checks the copy in memory; the next line checks the stored one, which a later start
        // could otherwise pick up.
        QVERIFY(Session::instance()->token().isNull());
        QVERIFY(Platform::preferences()->getString(QStringLiteral("security-token")).isEmpty());
        QCOMPARE(rig.nav->current(), login);
    }

    void linkArgumentsFillTheForm()
    {
        openLogin({QString(64, QLatin1Char('a')), QStringLiteral("theo@tamvo.test"), true});
        QCOMPARE(find<Field>("loginField")->text(), QStringLiteral("theo@tamvo.test"));
        auto *card = find<QWidget>("loginNotice");
        QVERIFY(card);
        // The notice that comes with these link values has to stay: its card has no close button.
        QVERIFY(card->findChild<QWidget *>("loginNoticeClose") == nullptr);
    }

    void signUpSendsTheBodyAndOpensHome()
    {
        rig.open();
        rig.nav->push(new Login);
        QTest::mouseClick(find<GhostButton>("loginCreate"), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<NewUser *>(rig.nav->current()));
        auto *screen = qobject_cast<NewUser *>(rig.nav->current());

        // The outer blanks and the double blank inside are there for the body check: the name sent
        // keeps the inner pair, and the nickname is its first word.
        type("newUserName", QStringLiteral("  Maria  da Silva "));
        QLineEdit *handle = find<Field>("newUserHandle")->lineEdit();
        // Real key events, so the filter works while typing: the @, the blank and the exclamation
        // mark are dropped.
        QTest::keyClicks(handle, QStringLiteral("@maria s!"));
        QCOMPARE(handle->text(), QStringLiteral("marias"));
        // A paste keeps only the allowed characters, 30 at most.
        handle->clear();
        handle->insert(QStringLiteral("maria.souza_99 #1"));
        emit handle->textEdited(handle->text());
        // The dot, the underscore and the digits stay; the blank and the # go, which joins the 1
        // to the 99.
        QCOMPARE(handle->text(), QStringLiteral("maria.souza_991"));
        handle->setText(QString(30, QLatin1Char('a')));
        QTest::keyClick(handle, Qt::Key_B);
        QCOMPARE(handle->text().size(), 30);
        handle->setText(QStringLiteral("maria.souza"));
        type("newUserEmail", QStringLiteral(" maria@tamvo.test "));
        type("newUserPhone", QStringLiteral(" (11) 91234-5678 "));
        // The blanks around the password must reach the service, unlike those around the e-mail
        // and the phone.
        type("newUserPassword", QStringLiteral(" abc12345 "));

        // Neither the date nor the terms: only the date is asked for.
        screen->submit();
        QTRY_COMPARE(rig.notice(), QStringLiteral("Informe a data de nascimento"));

        // The calendar: 1900 to today, opening twenty years back.
        auto *tile = find<BirthDateTile>("birthDateTile");
        QCOMPARE(tile->shownText(), QStringLiteral("Data de nascimento"));
        QTest::mouseClick(tile, Qt::LeftButton);
        QDialog *dialog = nullptr;
        // The macro repeats the whole expression, assignment included, until the dialog exists.
        // The dialog must also open without blocking, or the click before would not return.
        QTRY_VERIFY((dialog = rig.window->findChild<QDialog *>("birthDateDialog")));
        auto *calendar = dialog->findChild<QCalendarWidget *>("birthDateCalendar");
        QCOMPARE(calendar->minimumDate(), QDate(1900, 1, 1));
        QCOMPARE(calendar->maximumDate(), QDate::currentDate());
        // Always 1 January, not today's day: in 2030 it would open on 1 January 2010.
        QCOMPARE(calendar->selectedDate(), QDate(QDate::currentDate().year() - 20, 1, 1));
        // Day 5 and month 3 differ and have one digit each, so a swap or a missing zero would
        // show, both in the tile and in the ISO date sent.
        calendar->setSelectedDate(QDate(1990, 3, 5));
        QTest::mouseClick(dialog->findChild<QPushButton *>("birthDateOk"), Qt::LeftButton);
        QCOMPARE(tile->shownText(), QStringLiteral("05/03/1990"));

        // With the date given, the same call now stops at the terms.
        screen->submit();
        QTRY_COMPARE(rig.notice(), QStringLiteral("É preciso aceitar os termos de uso"));
        // Neither refused attempt may have reached the service.
        QCOMPARE(rig.service.requests("POST", "/user/register").size(), 0);

        find<QCheckBox>("termsBox")->setChecked(true);
        QTest::mouseClick(find<GradientButton>("newUserSubmit"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(rig.atHome(), 10000);
        const auto bodies = rig.bodies("POST", "/user/register");
        QCOMPARE(bodies.size(), 1);
        const QJsonObject b = bodies[0];
        QCOMPARE(b.value("name").toString(), QStringLiteral("Maria  da Silva"));
        QCOMPARE(b.value("nickname").toString(), QStringLiteral("Maria"));
        QCOMPARE(b.value("username").toString(), QStringLiteral("maria.souza"));
        QCOMPARE(b.value("email").toString(), QStringLiteral("maria@tamvo.test"));
        QCOMPARE(b.value("phone").toString(), QStringLiteral("(11) 91234-5678"));
        QCOMPARE(b.value("password").toString(), QStringLiteral(" abc12345 "));
        QCOMPARE(b.value("birthDate").toString(), QStringLiteral("1990-03-05"));
        QCOMPARE(b.value("acceptTerms").toBool(), true);
        // The eight fields checked above are all there is, so an extra one in the body fails here.
        QCOMPARE(b.keys().size(), 8);
        // The link went to that address.
        QDialog *sent = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((sent = rig.window->findChild<QDialog *>("verifyDialog")), 5000);
        QVERIFY(sent->findChild<QWidget *>("verifyOk"));
        // Closes the dialog before cleanup takes the window away.
        sent->reject();
    }

    void recoveryWithSixDigitCode()
    {
        openLogin();
        // The blanks separate two rules: the recovery page gets the trimmed login, while the
        // sign-in page below keeps the text as typed and still shows it on return.
        type("loginField", QStringLiteral("  ana@tamvo.test "));
        QTest::mouseClick(find<QToolButton>("loginForgot"), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<Recovery *>(rig.nav->current()));
        auto *screen = qobject_cast<Recovery *>(rig.nav->current());
        QCOMPARE(find<Field>("recoveryLogin")->text(), QStringLiteral("ana@tamvo.test"));

        screen->sendCode();
        QTRY_VERIFY_WITH_TIMEOUT(screen->isSent(), 10000);
        // Once a code is out, the login it was sent for can no longer be edited.
        QVERIFY(!find<Field>("recoveryLogin")->isEnabled());
        QCOMPARE(rig.notice(), QStringLiteral("Enviamos um código para o seu e-mail e WhatsApp."));

        QLineEdit *code = find<Field>("recoveryCode")->lineEdit();
        QTest::keyClicks(code, QStringLiteral("12a34567"));
        // The letter is dropped and the seventh digit refused. What remains serves as the wrong
        // code for the first confirm.
        QCOMPARE(code->text(), QStringLiteral("123456"));

        // A wrong code keeps the second step.
        type("recoveryPassword", QStringLiteral("novaSenha1"));
        screen->confirm();
        QTRY_COMPARE_WITH_TIMEOUT(rig.notice(), QStringLiteral("Código inválido ou vencido. Peça outro código."), 10000);
        QVERIFY(screen->isSent());

        // The code would reach a user by message, so the test asks the service for the one it
        // issued.
        const QJsonObject got = rig.service.call("POST", "/__test/reset-code", {{"login", "ana@tamvo.test"}});
        // Only the code is replaced: the new password typed for the failed attempt must still be
        // in its field.
        code->setText(got.value("code").toString());
        screen->confirm();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<Login *>(rig.nav->current()), 10000);
        QCOMPARE(rig.notice(), QStringLiteral("Senha alterada! Entre com a nova senha."));
        QCOMPARE(find<Field>("loginField")->text(), QStringLiteral("  ana@tamvo.test "));
        const auto bodies = rig.bodies("POST", "/user/reset/confirm");
        // Two confirm requests were sent, the refused one and this one, so the last is looked at.
        QCOMPARE(bodies.last().value("password").toString(), QStringLiteral("novaSenha1"));

        // The new password signs in.
        type("loginPassword", QStringLiteral("novaSenha1"));
        // The login field still holds its blanks, which are cut when it is sent.
        find<Login>("login")->submit();
        QTRY_VERIFY_WITH_TIMEOUT(rig.atHome(), 10000);
    }

    void recoveryRefusesEmptyLogin()
    {
        rig.open();
        // An empty login, as when nothing was typed on the sign-in page before.
        auto *screen = new Recovery(QString());
        rig.nav->push(screen);
        screen->sendCode();
        QTRY_COMPARE(rig.notice(), QStringLiteral("Informe o e-mail ou telefone da conta"));
        // The page must stay on its first step, since no code was asked for.
        QVERIFY(!screen->isSent());
        QCOMPARE(rig.service.requests("POST", "/user/reset").size(), 0);
    }
};

// The moc include after this line is needed because the Q_OBJECT class is defined in a source file
// and not in a header.
TAMVO_TEST_MAIN(TestAccountsSignIn)
#include "tst_accounts_signin.moc"
