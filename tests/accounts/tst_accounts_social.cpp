// Google through the stand-in identity provider (loopback redirect, PKCE) and
// Apple through the browser and polling.
#include "support/TestEnv.h"

#include "AccountsTestUtil.h"

#include "accounts/Login.h"
#include "accounts/NewUserParts.h"
#include "accounts/SocialLogin.h"
#include "accounts/SocialProfile.h"
#include "core/Clock.h"
#include "core/I18n.h"
#include "core/Platform.h"
#include "core/Timers.h"
#include "engine/platform/UrlLauncher.h"
#include "ui/SocialButtons.h"
#include "ui/Theme.h"
#include "ui/UiButtons.h"
#include "ui/UiFields.h"

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QUrlQuery>

using namespace tamvo::app;
using tamvo::test::AccountsRig;
using tamvo::test::browse;

// Drives social sign-in from the login page to home against the rig's own service. The app's
// request to open a browser is caught in a list instead, and the test then plays the browser: for
// Google it fetches the provider page and follows the redirect to the loopback address, for Apple
// it posts the callback to the service while the app polls. Results are read back from the
// requests the service recorded, the session and the navigation stack. The rig has to be started
// and the URL signal connected before a page is opened, and the cleanup after a test empties the
// list so that a late URL can't reach the next one.
class TestAccountsSocial : public QObject {
    Q_OBJECT

    AccountsRig rig;
    // Filled by the connection made in initTestCase, oldest first, and drained by waitOpened.
    QList<QUrl> opened;

    // rig.open() comes first because the page is pushed onto the rig's navigation stack. A
    // successful sign-in replaces the page, so a test that looks at it afterwards has to hold the
    // pointer in a QPointer.
    Login *openLogin()
    {
        rig.open();
        auto *login = new Login;
        rig.nav->push(login);
        return login;
    }
    // Keeps the event loop running for up to 5 s until a URL arrives. A timeout gives an empty,
    // invalid QUrl. The URL is removed from the list, so a later size of 0 means that nothing else
    // was opened.
    QUrl waitOpened()
    {
        if (!QTest::qWaitFor([this] { return !opened.isEmpty(); }, 5000))
            return {};
        return opened.takeFirst();
    }
    // Full decoding turns "%3A%2F%2F" back into "://", so that redirect_uri can be compared with
    // plain text. A key that is absent gives an empty string.
    QString param(const QUrl &url, const char *key)
    {
        return QUrlQuery(url).queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    }
    // Looks once and does not wait: null means that no such dialog exists at this moment, which
    // lets the tests check for its absence too.
    QDialog *waitDialog()
    {
        return rig.window->findChild<QDialog *>(QStringLiteral("browserWaitDialog"));
    }

private slots:
    void initTestCase()
    {
        AppTheme::loadFonts();
        I18n::instance()->set(QStringLiteral("pt"));
        QVERIFY2(rig.start(), qPrintable(rig.service.error()));
        connect(Platform::urls(), &tamvo::UrlLauncher::opened, this, [this](const QUrl &u) { opened << u; });
    }
    void cleanup()
    {
        opened.clear();
        // appleEnds speeds the timers up. A failed check leaves a test at once, so the scale is
        // put back here, where it also happens after a failure.
        Timers::setScale(1.0);
        rig.reset();
    }

    void pkceAndStateShapes()
    {
        const QString state = SocialLogin::randomState();
        QCOMPARE(state.size(), 22);
        // The state travels in a URL query, hence the alphabet without "+", "/" and "=". 22 such
        // characters are what 16 bytes need without padding: 128 bits / 6, rounded up.
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{22}$")).match(state).hasMatch());
        QVERIFY(state != SocialLogin::randomState());
        const QString verifier = SocialLogin::randomVerifier();
        // 43 characters is the shortest verifier PKCE allows, and what 32 bytes give in unpadded
        // base64url.
        QCOMPARE(verifier.size(), 43);
        // The example pair of the PKCE standard.
        QCOMPARE(SocialLogin::challengeOf(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
                 QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
        QCOMPARE(SocialLogin::codeText(QString(300, QLatin1Char('x'))).size(), 120);
        // With both optionals empty, "name" is still sent as an explicit null, while "appleState"
        // is left out altogether.
        SocialAccount google{QStringLiteral("tok"), std::nullopt, std::nullopt};
        QCOMPARE(google.body(), (QJsonObject{{"idToken", "tok"}, {"name", QJsonValue::Null}}));
    }

    void googleSignsInToHome()
    {
        // The service already knows this e-mail, so one POST leads straight home without the
        // profile page.
        rig.service.set({{"googleAccount", QJsonObject{{"email", "ana@tamvo.test"}, {"name", "Ana Souza"}}}});
        Login *login = openLogin();
        QTest::mouseClick(login->findChild<SocialButton *>("loginGoogle"), Qt::LeftButton);
        const QUrl authorize = waitOpened();
        QVERIFY(authorize.isValid());
        QCOMPARE(param(authorize, "code_challenge_method"), QStringLiteral("S256"));
        QCOMPARE(param(authorize, "response_type"), QStringLiteral("code"));
        QVERIFY(param(authorize, "redirect_uri").startsWith(QStringLiteral("http://127.0.0.1:")));
        QVERIFY(login->isBusy());
        QVERIFY(waitDialog());

        // The browser: the provider redirects to the loopback address.
        const auto [status, location] = browse(authorize, rig.service.caFile());
        // browse() hands back the redirect instead of following it, so the test can look at the
        // target before it calls the loopback listener itself.
        QCOMPARE(status, 302);
        QCOMPARE(location.host(), QStringLiteral("127.0.0.1"));
        const auto [loopStatus, none] = browse(location, rig.service.caFile());
        QCOMPARE(loopStatus, 200);
        // The listener's 200 ends the browser's part only. The sign-in goes on after it, so home
        // has to be awaited.
        QTRY_VERIFY_WITH_TIMEOUT(rig.atHome(), 10000);
        QCOMPARE(Session::instance()->user().value("email").toString(), QStringLiteral("ana@tamvo.test"));
        const auto social = rig.bodies("POST", "/user/social");
        QCOMPARE(social.size(), 1);
        QVERIFY(!social[0].value("idToken").toString().isEmpty());
        QCOMPARE(social[0].value("name").toString(), QStringLiteral("Ana Souza"));
        QVERIFY(!social[0].contains("appleState"));
        // One redirect only: the listener has closed.
        QCOMPARE(browse(location, rig.service.caFile()).first, 0);
    }

    void googleNewAccountCompletesProfile()
    {
        Login *login = openLogin();
        login->social(SocialLogin::withGoogle);
        const QUrl authorize = waitOpened();
        // The inner call gets the provider's redirect, the outer one delivers it to the loopback
        // listener.
        browse(browse(authorize, rig.service.caFile()).second, rig.service.caFile());
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<SocialProfile *>(rig.nav->current()), 10000);
        QCOMPARE(rig.nav->count(), 2);
        // The first POST did not start a session: that waits until the missing profile data has
        // been sent.
        QVERIFY(Session::instance()->token().isEmpty());
        auto *screen = qobject_cast<SocialProfile *>(rig.nav->current());
        QCOMPARE(screen->findChild<Field *>("socialProfileName")->text(), QStringLiteral("Nova Pessoa"));
        screen->findChild<Field *>("socialProfileHandle")->setText(QStringLiteral("nova.pessoa"));
        screen->findChild<Field *>("socialProfilePhone")->setText(QStringLiteral("11 98888-7777"));
        screen->findChild<BirthDateTile *>()->setDate(QDate(2000, 6, 1));
        screen->findChild<QCheckBox *>("termsBox")->setChecked(true);
        QTest::mouseClick(screen->findChild<GradientButton *>("socialProfileSubmit"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(rig.atHome(), 10000);
        const auto social = rig.bodies("POST", "/user/social");
        // The second POST repeats the idToken of the first and adds the profile fields, so the
        // user isn't sent through the browser again.
        QCOMPARE(social.size(), 2);
        const QJsonObject b = social[1];
        QVERIFY(!b.contains("appleState"));
        QCOMPARE(b.value("idToken"), social[0].value("idToken"));
        // No nickname was entered: "Nova" is the first word of the name "Nova Pessoa".
        QCOMPARE(b.value("nickname").toString(), QStringLiteral("Nova"));
        QCOMPARE(b.value("birthDate").toString(), QStringLiteral("2000-06-01"));
        QCOMPARE(b.value("acceptTerms").toBool(), true);
    }

    void googleCancelOrForeignRedirectLeavesScreenUsable()
    {
        rig.service.set({{"googleAccount", QJsonObject{{"cancel", true}}}});
        Login *login = openLogin();
        login->social(SocialLogin::withGoogle);
        QUrl authorize = waitOpened();
        const QUrl back = browse(authorize, rig.service.caFile()).second;
        QCOMPARE(param(back, "error"), QStringLiteral("access_denied"));
        // A refusal is also a proper answer to this sign-in, so the listener accepts it with 200
        // and the page becomes free.
        QCOMPARE(browse(back, rig.service.caFile()).first, 200);
        QTRY_VERIFY(!login->isBusy());
        QVERIFY(!waitDialog());

        // A redirect with somebody else's state is refused and changes nothing;
        // closing the page leaves only the dialog's "Cancelar".
        rig.service.set({{"googleAccount", QJsonObject{{"email", "ana@tamvo.test"}}}});
        login->social(SocialLogin::withGoogle);
        authorize = waitOpened();
        QUrl forged = browse(authorize, rig.service.caFile()).second;
        QUrlQuery q(forged);
        // The old state has to go first. addQueryItem appends, so the genuine value would
        // otherwise stay in the query beside the forged one.
        q.removeAllQueryItems(QStringLiteral("state"));
        q.addQueryItem(QStringLiteral("state"), QStringLiteral("forged"));
        forged.setQuery(q);
        QCOMPARE(browse(forged, rig.service.caFile()).first, 400);
        // Still busy after the 400: a redirect with the wrong state must not end the sign-in that
        // is waiting for the right one.
        QVERIFY(login->isBusy());
        QTest::mouseClick(waitDialog()->findChild<QPushButton *>("browserWaitCancel"), Qt::LeftButton);
        QTRY_VERIFY(!login->isBusy());
        // Counts both attempts, the one cancelled at the provider and the one cancelled in the
        // dialog. Neither shows a notice either.
        QCOMPARE(rig.service.requests("POST", "/user/social").size(), 0);
        QCOMPARE(rig.notice(), QString());
        QCOMPARE(rig.nav->current(), login);
    }

    void appleEnds_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("ready") << "ready";
        QTest::newRow("canceled") << "canceled";
        QTest::newRow("deadline") << "deadline";
    }
    void appleEnds()
    {
        QFETCH(QString, answer);
        Timers::setScale(0.1); // polls every 200 ms
        qint64 now = 1'000'000;
        // The lambda reads `now` by reference, so changing the variable moves the app's clock. The
        // override is declared after `now` and is therefore destroyed before it.
        const Clock::Override clock([&now] { return now; });
        // The sign-in replaces the page once the account is ready.
        QPointer<Login> login = openLogin();
        QTest::mouseClick(login->findChild<SocialButton *>("loginApple"), Qt::LeftButton);
        const QUrl page = waitOpened();
        const QString state = param(page, "state");
        QCOMPARE(state.size(), 22);
        QVERIFY(!state.contains(QLatin1Char('=')));
        QStringList keys;
        for (const auto &item : QUrlQuery(page).queryItems())
            keys << item.first;
        QCOMPARE(keys, (QStringList{"client_id", "redirect_uri", "response_type", "response_mode", "scope", "state"}));
        // Apple's answer goes to the service and not to a loopback address, which is why the app
        // has to poll for it.
        QCOMPARE(param(page, "redirect_uri"), rig.service.apiUrl().toString() + QStringLiteral("/user/apple/callback"));
        QVERIFY(waitDialog());
        // A tap on a social button while one runs does nothing.
        QTest::mouseClick(login->findChild<SocialButton *>("loginApple"), Qt::LeftButton);
        QCOMPARE(opened.size(), 0);

        // One poll must have been seen before the answer is given, so that the answer meets a
        // sign-in that is already waiting.
        QTRY_VERIFY_WITH_TIMEOUT(rig.service.requests("GET", "/user/apple/status").size() >= 1, 5000);
        // The deadline row sends no answer: it moves the clock 301 s ahead at once instead of
        // waiting that long.
        if (answer == QLatin1String("ready"))
            rig.service.call("POST", "/user/apple/callback", {{"state", state}, {"email", "ana@tamvo.test"}});
        else if (answer == QLatin1String("canceled"))
            rig.service.call("POST", "/user/apple/callback", {{"state", state}, {"error", "user_cancelled_authorize"}});
        else
            now += 301 * 1000;
        // `login` turns null once home has replaced the page, so it is tested before isBusy() is
        // called.
        QTRY_VERIFY_WITH_TIMEOUT(rig.atHome() || (login && !login->isBusy()), 5000);
        QTRY_VERIFY(!waitDialog());
        const auto social = rig.bodies("POST", "/user/social");
        if (answer == QLatin1String("ready")) {
            QTRY_VERIFY_WITH_TIMEOUT(rig.atHome(), 10000);
            QCOMPARE(social.size(), 1);
            // The state from the page's URL ties this request to the callback posted above.
            QCOMPARE(social[0], (QJsonObject{{"idToken", ""}, {"name", QJsonValue::Null}, {"appleState", state}}));
        } else {
            QCOMPARE(social.size(), 0);
            const int polls = rig.service.requests("GET", "/user/apple/status").size();
            // At one poll every 200 ms, 500 ms leaves room for two more, so an unchanged count
            // shows that polling has stopped.
            QTest::qWait(500);
            QCOMPARE(rig.service.requests("GET", "/user/apple/status").size(), polls);
            QCOMPARE(rig.nav->current(), login.data());
            QCOMPARE(rig.notice(), QString());
        }
    }
};

TAMVO_TEST_MAIN(TestAccountsSocial)
#include "tst_accounts_social.moc"
