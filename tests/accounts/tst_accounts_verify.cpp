// E-mail confirmation: link forms, the hand-over to the sign-in screen, the
// confirmation outcomes, the gate and the prompt.
#include "support/TestEnv.h"

#include "AccountsTestUtil.h"

#include "accounts/Login.h"
#include "accounts/LoginParts.h"
#include "core/I18n.h"
#include "engine/platform/AppLinks.h"
#include "ui/SafeText.h"
#include "ui/Theme.h"
#include "ui/UiFields.h"

#include <QDialog>
#include <QPushButton>

using namespace tamvo::app;
using tamvo::test::AccountsRig;

namespace {
// Follows an e-mail confirmation link from its text to the dialog that reports the outcome. The
// tests get tokens from the service, feed links in where the system would deliver them, and count
// the recorded requests to see what was sent. A link is held until start-up is marked ready. After
// that, a signed-out user is led to the sign-in page, while one signed in to a different account
// is asked first. EmailVerify is a single shared object, so the test that needs it not ready yet
// has to stay ahead of those that call ready().
const QString kHex = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
}

class TestAccountsVerify : public QObject {
    Q_OBJECT

    AccountsRig rig;

    // Has the service issue a token for the address, already out of date if `expired` is set. If
    // the reply holds no token, the result is an empty string.
    QString linkToken(const char *email, bool expired = false)
    {
        return rig.service.call("POST", "/__test/verify-link", {{"email", email}, {"expired", expired}})
            .value("token")
            .toString();
    }
    // Goes round the sign-in page: it posts the password directly and hands the reply to the
    // session, so the page under test stays where it is.
    void signIn(const char *email)
    {
        int status = 0;
        const QJsonObject reply = rig.service.call("POST", "/user/login", {{"login", email}, {"password", "tamvo123"}}, &status);
        QCOMPARE(status, 200);
        bool done = false;
        Session::instance()->start(reply, nullptr, [&done](const ApiResult &) { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        // The callback sets `done` whatever its result was, so this check is what tells a
        // successful start from a failed one.
        QVERIFY(Session::instance()->hasUser());
    }
    // Waits until a dialog with this name exists and gives null on a timeout. The result of the
    // wait is dropped because `d` already says the same.
    QDialog *dialog(const char *name = "verifyDialog")
    {
        QDialog *d = nullptr;
        (void)QTest::qWaitFor([&] { return (d = rig.window->findChild<QDialog *>(QString::fromLatin1(name))) != nullptr; },
                              tamvo::test::mediaWaitMs(8000));
        return d;
    }
    QString title(QDialog *d) { return d->findChild<SafeText *>("verifyTitle")->text(); }
    // Enters through the same AppLinks object the app listens to, so the parsing, the ready check
    // and the handling of repeated links all take part.
    void deliver(const QString &link) { EmailVerify::appLinks()->deliver(QUrl(link)); }
    // Confirmation calls only: once signed in, Home's own requests come and go.
    int verifyGets()
    {
        int n = 0;
        for (const QJsonValue &r : rig.service.requests())
            if (r["path"].toString().startsWith(QLatin1String("/user/verify/")))
                ++n;
        return n;
    }

private slots:
    void initTestCase()
    {
        AppTheme::loadFonts();
        // Titles and notices below are compared as Portuguese text.
        I18n::instance()->set(QStringLiteral("pt"));
        QVERIFY2(rig.start(), qPrintable(rig.service.error()));
    }
    void cleanup() { rig.reset(); }

    void tokenOf_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("token");
        const QString up = kHex.toUpper();
        // kHex has the 64 digits a token needs. In the query form the path plays no part.
        QTest::newRow("query, any host") << "https://tamvo.app/qualquer?verificar=" + kHex << kHex;
        QTest::newRow("app link, upper case") << "tamvo://verificar/" + up << kHex;
        QTest::newRow("web path") << "https://www.tamvo.app/verificar/" + kHex + "/extra" << kHex;
        QTest::newRow("query wins over path") << "https://x.test/verificar/" + kHex + "?verificar=" + QString(64, QLatin1Char('b'))
                                              << QString(64, QLatin1Char('b'));
        QTest::newRow("63 digits") << "tamvo://verificar/" + kHex.left(63) << "";
        // A token that is too long is refused, not cut down to its first 64 digits.
        QTest::newRow("65 digits") << "tamvo://verificar/" + kHex + "a" << "";
        QTest::newRow("not hex") << "tamvo://verificar/" + kHex.left(63) + "g" << "";
        // Found by fuzzing: a final line break passed the check with the token.
        QTest::newRow("final line break") << "tamvo://verificar/" + kHex + "\n" << "";
        // "%0A" turns into a line break when the query is decoded, so the check has to hold for
        // the decoded value.
        QTest::newRow("encoded line break") << "https://tamvo.app/?verificar=" + kHex + "%0A" << "";
        QTest::newRow("other host") << "tamvo://perfil/" + kHex << "";
        QTest::newRow("path needs a second segment") << "https://tamvo.app/verificar" << "";
    }
    void tokenOf()
    {
        QFETCH(QString, link);
        QFETCH(QString, token);
        QCOMPARE(EmailVerify::tokenOf(QUrl(link)).value_or(QString()), token);
    }

    // Runs before anything marks start-up done.
    void linksBeforeReadyWaitForIt()
    {
        rig.open();
        // A plain page, so that finding a Login on top later proves that the link opened it.
        rig.nav->push(new QWidget);
        QVERIFY(!EmailVerify::instance()->isReady());
        const QString first = linkToken("theo@tamvo.test");
        const QString second = linkToken("theo@tamvo.test");
        deliver(QStringLiteral("tamvo://verificar/") + first);
        deliver(QStringLiteral("https://tamvo.app/verificar/") + second);
        // Gives a request sent too early the time to show up before the counts are checked.
        QTest::qWait(500);
        // There is room for one waiting link, and the later one takes the place of the earlier.
        QCOMPARE(EmailVerify::instance()->pendingToken().value_or(QString()), second);
        // Also shows that the linkToken calls above are not among the recorded requests.
        QCOMPARE(rig.service.requests().size(), 0);
        EmailVerify::instance()->ready();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<Login *>(rig.nav->current()), 8000);
        QCOMPARE(rig.service.requests("GET", "/user/verify/" + second).size(), 1);
        QCOMPARE(rig.service.requests("GET", "/user/verify/" + first).size(), 0);
    }

    void signedOutLinkOpensSignInThenConfirms()
    {
        rig.open();
        rig.nav->push(new QWidget);
        EmailVerify::instance()->ready();
        const QString token = linkToken("theo@tamvo.test");
        // Bad forms never reach the service.
        const int before = verifyGets();
        deliver(QStringLiteral("tamvo://verificar/") + token.left(63));
        deliver(QStringLiteral("tamvo://verificar/") + token + QStringLiteral("0"));
        deliver(QStringLiteral("tamvo://verificar/") + token.toUpper());
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<Login *>(rig.nav->current()), 8000);
        // Three links were delivered, with 63, 65 and 64 digits, and just the last one counts. It
        // was sent in upper case but is requested in lower case.
        QCOMPARE(verifyGets(), before + 1);
        QCOMPARE(rig.service.requests("GET", "/user/verify/" + token).size(), 1);
        auto *login = qobject_cast<Login *>(rig.nav->current());
        // The sign-in page replaced the plain page instead of being stacked on it.
        QCOMPARE(rig.nav->count(), 1);
        QCOMPARE(login->link().token, token);
        // The link carries nothing but the token, so the address can only have come from the
        // service's reply.
        QCOMPARE(login->findChild<Field *>("loginField")->text(), QStringLiteral("theo@tamvo.test"));
        QCOMPARE(login->findChild<auth::NoticeCardView *>()->text(),
                 QStringLiteral("Entre na conta theo@tamvo.test para confirmar o seu e-mail."));

        login->findChild<Field *>("loginPassword")->setText(QStringLiteral("tamvo123"));
        login->submit();
        QTRY_VERIFY_WITH_TIMEOUT(rig.atHome(), tamvo::test::mediaWaitMs(10000));
        QDialog *d = dialog();
        QVERIFY(d);
        QCOMPARE(title(d), QStringLiteral("E-mail confirmado!"));
        // The session's copy of the user has to change as well, since the gate and the banner go
        // by the signed-in user.
        QCOMPARE(Session::instance()->user().value("emailVerified"), QJsonValue(true));
        d->reject();

        // The same link again is ignored.
        const int after = verifyGets();
        deliver(QStringLiteral("tamvo://verificar/") + token);
        // Nothing is expected to happen, so there is no event to wait for: the test allows 600 ms
        // and then compares the counts.
        QTest::qWait(600);
        QCOMPARE(verifyGets(), after);
    }

    void confirmOutcomes_data()
    {
        QTest::addColumn<QString>("tokenOf");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("resend");
        QTest::newRow("404 unknown") << "unknown" << "Link de confirmação" << true;
        // No new link is offered here, as one for the signed-in account would not confirm the
        // other.
        QTest::newRow("409 another account") << "ana" << "Link de outra conta" << false;
        QTest::newRow("410 expired") << "expired" << "Link de confirmação" << true;
    }
    void confirmOutcomes()
    {
        QFETCH(QString, tokenOf);
        QFETCH(QString, title);
        QFETCH(bool, resend);
        rig.open();
        rig.nav->push(new QWidget);
        signIn("theo@tamvo.test");
        // Three sources: kHex, which the service did not issue, a valid token of another account,
        // and an expired one of the signed-in account.
        const QString token = tokenOf == QLatin1String("unknown") ? kHex
                              : tokenOf == QLatin1String("ana") ? linkToken("ana@tamvo.test")
                                                                : linkToken("theo@tamvo.test", true);
        // Called directly, which skips the question that a delivered link of another account
        // raises first, as in linkOfAnotherAccountDeclined.
        EmailVerify::instance()->confirm(token);
        QDialog *d = dialog();
        QVERIFY(d);
        // `this->` is needed because the local `title` hides the method.
        QCOMPARE(this->title(d), title);
        QCOMPARE(d->findChild<QPushButton *>("verifyResend") != nullptr, resend);
        if (resend) {
            QTest::mouseClick(d->findChild<QPushButton *>("verifyResend"), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(rig.notice(), QStringLiteral("Enviamos um link novo para theo@tamvo.test."), 8000);
        } else {
            d->reject();
        }
    }

    void linkOfAnotherAccountDeclined()
    {
        rig.open();
        rig.nav->push(new QWidget);
        signIn("theo@tamvo.test");
        EmailVerify::instance()->ready();
        const QString token = linkToken("ana@tamvo.test");
        deliver(QStringLiteral("https://tamvo.app/?verificar=") + token);
        QDialog *ask = dialog("confirmDialog");
        QVERIFY(ask);
        QTest::mouseClick(ask->findChild<QPushButton *>("confirmCancel"), Qt::LeftButton);
        QTest::qWait(100);
        // Declining keeps the current session.
        QVERIFY(!Session::instance()->token().isEmpty());
        const int after = verifyGets();
        // Same token, but in the other link form: the refusal is remembered by token and not by
        // the text of the link.
        deliver(QStringLiteral("tamvo://verificar/") + token);
        QTest::qWait(600);
        QCOMPARE(verifyGets(), after);
        QVERIFY(!rig.window->findChild<QDialog *>("confirmDialog"));
    }

    void gateAndPrompt()
    {
        rig.open();
        auto *page = new QWidget;
        auto *banner = new EmailVerifyBanner(page);
        (new QVBoxLayout(page))->addWidget(banner);
        rig.nav->push(page);
        // isHidden() reads the banner's own flag. isVisible() would also depend on the page and
        // window around it.
        QVERIFY(banner->isHidden());
        // True lets the action go ahead. With nobody signed in there is no address to confirm, so
        // no dialog appears.
        QVERIFY(EmailVerify::check()); // nobody signed in
        QVERIFY(!rig.window->findChild<QDialog *>());
        signIn("theo@tamvo.test");
        const int before = rig.service.requests().size();
        QVERIFY(!EmailVerify::check());
        // The second call is refused as well but must not open a second dialog over the first.
        QVERIFY(!EmailVerify::check());
        QCOMPARE(rig.window->findChildren<QDialog *>("verifyDialog").size(), 1);
        // The gate decides from the user the session already holds, without asking the service.
        QCOMPARE(rig.service.requests().size(), before);
        QVERIFY(!banner->isHidden());
        QDialog *d = dialog();
        QVERIFY(d->findChild<SafeText *>("verifyText")->text().contains(QStringLiteral("theo@tamvo.test")));
        QTest::mouseClick(d->findChild<QPushButton *>("verifyNotNow"), Qt::LeftButton);
        // The first question has to be over before the account changes.
        QTRY_VERIFY(!EmailVerify::instance()->isAsking());
        // Ana's address is confirmed. The same banner object hides again, so it follows the
        // session and is not set just once when built.
        signIn("ana@tamvo.test");
        QVERIFY(EmailVerify::check());
        QVERIFY(banner->isHidden());
    }
};

TAMVO_TEST_MAIN(TestAccountsVerify)
#include "tst_accounts_verify.moc"
