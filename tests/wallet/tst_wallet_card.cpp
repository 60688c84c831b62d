// The card payment against the stand-in service, through the service's real
// card page in the hidden web view: saved cards, a new card to a token, a
// decline keeping the form, token errors, page reuse and disposal.
#include "WalletTest.h"

#include "core/Format.h"
#include "ui/UiFields.h"
#include "wallet/CardPayment.h"
#include "wallet/CardTokenIo.h"
#include "wallet/PayInput.h"
#include "wallet/WaitPurchase.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonDocument>
#include <QLineEdit>
#include <unistd.h>

using namespace tamvo::app;
using wallettest::bodyOf;
using wallettest::Fixture;
using wallettest::press;

// The tests share one Fixture, which begins again before each test, but the hidden token page
// lives on from test to test. Tests that load the page in a given mode, or count pages from a
// known start, therefore close it first and compare against the count taken at that moment. Some
// tests call CardTokenIo directly through token(), and others drive a CardPayment page with
// presses and typed fields.
class TestWalletCard : public QObject {
    Q_OBJECT
    Fixture f;

    // Turns the callback into a plain return by running the event loop until the reply arrives.
    // After 30 seconds it returns an object with neither "ok" nor "error", so a caller comparing
    // either with an expected value fails instead of hanging.
    QJsonObject token(const QJsonObject &data)
    {
        // The optional tells "no answer yet" from an answer that is an empty object.
        std::optional<QJsonObject> reply;
        CardTokenIo::cardToken(data, [&](const QJsonObject &r) { reply = r; });
        if (!QTest::qWaitFor([&] { return reply.has_value(); }, 30000))
            return {{"timedOut", true}};
        return *reply;
    }

    // Whether this process maps the web engine's library.
    static bool webEngineMapped()
    {
        // On Linux this file lists each library mapped into the process, so it shows whether the
        // engine was really loaded, not just linked for later. A file that cannot be opened counts
        // as not mapped.
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
    }

    // The token call takes raw values: a four-digit year and a document of digits only. The form
    // in fill() holds the same data as 12/31 and 529.982.247-25.
    static QJsonObject card(const QString &number)
    {
        return {{"bank", "b"}, {"account", "a"}, {"sandbox", true}, {"number", number}, {"cvv", "123"},
                {"month", "12"}, {"year", "2031"}, {"holderName", "ANA SOUZA"}, {"holderDocument", "52998224725"},
                {"reuse", false}};
    }

    // Returns null when the page has not loaded within 5 seconds. When given, result stays empty
    // until the page finishes, then holds true for a paid purchase and false for going back, so
    // tests wait for has_value() before reading it.
    CardPayment *openCard(std::optional<QVariant> *result = nullptr)
    {
        auto *page = f.open(new CardPayment({{"CreditPackageId", 1}}, 70, 449), result);
        if (!QTest::qWaitFor([&] { return page->isLoaded(); }, 5000))
            return nullptr;
        return page;
    }

    // Fills in a complete new card, so a test can then change one field and know what caused the
    // outcome. The state goes in as "sp" to show that the field turns it into upper case.
    void fill(CardPayment *page, const QString &number)
    {
        auto set = [&](const char *name, const QString &text) { page->field(name)->setText(text); };
        set("cardNumber", DigitsMask::format(PayInput::cardPattern, number));
        set("cardExpiry", "12/31");
        set("cardCvv", "123");
        set("cardHolder", "ANA SOUZA");
        set("cardCpf", "529.982.247-25");
        set("cardBirth", "31/12/1990");
        set("cardStreet", "Rua A");
        set("cardNumberAddr", "10");
        set("cardDistrict", "Centro");
        set("cardCity", "São Paulo");
        set("cardUf", "sp");
        // The postal code goes last because a complete one starts a lookup whose answer may
        // replace the address. Here "Rua A" becomes "Avenida Paulista", as newCardDeclinedThenPaid
        // checks.
        page->field("cardCep")->setText("01310-100");
    }

private slots:
    // The order matters: the check that the engine is not mapped must come before the first token
    // call, which loads it for the rest of the process. The language is set to Portuguese because
    // the expected messages are compared word for word.
    void initTestCase()
    {
        QVERIFY2(f.start(), qPrintable(f.service.error()));
        I18n::instance()->set("pt");
        Timers::setScale(1);
        QVERIFY(f.begin());
        // The web engine comes with the first card page, not before.
        QVERIFY(!webEngineMapped());
        QCOMPARE(token(card("4111111111111111")).value("ok").toBool(), true);
        QVERIFY(webEngineMapped());
        // Drops the page but not the engine's library, so the tests start without a page.
        CardTokenIo::closeCardToken();
    }
    // Runs before each test and undoes what the last one left, such as the 0.2 guard scale from
    // tokenFailures.
    void init()
    {
        // The page's load and call waits keep their full length unless a test
        // is about them: a busy machine may take seconds to load the page.
        Timers::setGuardScale(1);
        QVERIFY(f.begin());
    }

    // The page loads once and serves every later call.
    void tokenPageReused()
    {
        // With no page left over, the load happens inside this test, so both the count of before +
        // 1 and the single page request hold.
        CardTokenIo::closeCardToken();
        const int before = CardTokenIo::pagesCreated();
        const QJsonObject first = token(card("4111111111111111"));
        QVERIFY2(first.value("ok").toBool(), QJsonDocument(first).toJson().constData());
        QVERIFY(first.value("token").toString().startsWith("tok_"));
        QCOMPARE(first.value("brand").toString(), QString("visa"));
        // The last digit breaks the Luhn check: the sum is 31, where the number ending in 1 gives
        // 30.
        QCOMPARE(token(card("4111 1111 1111 1112")).value("error").toString(), QString("invalid_card_number"));
        // This number passes the Luhn check with a sum of 30, so the brand is what gets refused.
        QCOMPARE(token(card("9000000000071234")).value("error").toString(), QString("invalid_brand"));
        // Two refused cards did not cost the page: a refusal is a proper answer, not a broken
        // page.
        QCOMPARE(CardTokenIo::pagesCreated(), before + 1);
        QVERIFY(CardTokenIo::hasPage());
        QCOMPARE(f.service.requests("GET", "/public/pay/card.html").size(), 1);
    }

    // What the page answers, and whether the page is kept or disposed.
    void tokenFailures_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("kept");
        // The one row that keeps its page: null is read as a failed token. The other rows are
        // treated as a broken page, reported as offline and disposed of.
        QTest::newRow("null answer") << "null" << "token" << true;
        QTest::newRow("not JSON") << "text" << "offline" << false;
        QTest::newRow("a JSON list") << "array" << "offline" << false;
        QTest::newRow("no function") << "none" << "offline" << false;
        QTest::newRow("never loads") << "never" << "offline" << false;
        QTest::newRow("never answers") << "hang" << "offline" << false;
    }
    void tokenFailures()
    {
        QFETCH(QString, mode);
        QFETCH(QString, error);
        QFETCH(bool, kept);
        // The mode is set while no page exists, so the page loaded by the next call is the one
        // that misbehaves.
        CardTokenIo::closeCardToken();
        f.service.set({{"cardPage", mode}});
        // Even added together, 5 s and 9 s fit within the 30 seconds token() allows. At full
        // length the 45-second wait would outlast it.
        if (mode == QLatin1String("never") || mode == QLatin1String("hang"))
            Timers::setGuardScale(0.2); // the 25-second load wait in 5 s, the 45-second call wait in 9 s
        const int before = CardTokenIo::pagesCreated();
        const QJsonObject reply = token(card("4111111111111111"));
        // A missing "ok" also reads as false, so the error compared next is what tells the
        // expected failure from a timeout in token().
        QCOMPARE(reply.value("ok").toBool(), false);
        QCOMPARE(reply.value("error").toString(), error);
        QCOMPARE(CardTokenIo::hasPage(), kept);
        // The next call starts a fresh page only after a disposal.
        f.service.set({{"cardPage", "ok"}});
        if (!kept) {
            QCOMPARE(token(card("4111111111111111")).value("ok").toBool(), true);
            // One page for the failed call and one for the good call after it.
            QCOMPARE(CardTokenIo::pagesCreated(), before + 2);
        }
    }

    // A page sent to an http address stays where it is; a page whose
    // address moved by history is not handed the next card, and a fresh
    // page serves the call after.
    void pageKeepsToItsAddress()
    {
        CardTokenIo::closeCardToken();
        const int before = CardTokenIo::pagesCreated();
        f.service.set({{"cardPage", "away"}});
        QCOMPARE(token(card("4111111111111111")).value("ok").toBool(), true);
        // The second call is the real check: it shows that the page is still usable after the
        // attempt to send it away.
        QCOMPARE(token(card("4111111111111111")).value("ok").toBool(), true);
        QCOMPARE(CardTokenIo::pagesCreated(), before + 1);

        CardTokenIo::closeCardToken();
        f.service.set({{"cardPage", "moved"}});
        QCOMPARE(token(card("4111111111111111")).value("ok").toBool(), true);
        // The first call succeeds although the address moves. The change is noticed when the next
        // card is due, and that call fails as offline and drops the page.
        QCOMPARE(token(card("4111111111111111")).value("error").toString(), QString("offline"));
        QVERIFY(!CardTokenIo::hasPage());
        f.service.set({{"cardPage", "ok"}});
        QCOMPARE(token(card("4111111111111111")).value("ok").toBool(), true);
        // One page for the "away" part, one for "moved" and one for the fresh page at the end.
        QCOMPARE(CardTokenIo::pagesCreated(), before + 3);
    }

    // As root with the engine's sandbox on, the engine would end the
    // program: the card path answers with its own message instead.
    void rootWithSandboxRefused()
    {
        // The refusal depends on the real user id, so other users have nothing to test here.
        if (geteuid() != 0)
            QSKIP("runs as root only");
        CardTokenIo::closeCardToken();
        const int before = CardTokenIo::pagesCreated();
        // The variable is put back before the checks, because a failing QCOMPARE returns from the
        // test at once and later tests would then run without it.
        const QByteArray kept = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        const QJsonObject reply = token(card("4111111111111111"));
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", kept);
        QCOMPARE(reply.value("error").toString(), QString("root"));
        // The refusal comes before a page is created, so the engine never gets the chance to end
        // the process.
        QCOMPARE(CardTokenIo::pagesCreated(), before);
        QCOMPARE(CardTokenIo::tokenError("root"),
                 QString("O pagamento com cartão não abre com o Tamvo rodando como root. Abra como seu usuário ou use o Pix."));
    }

    // An "ok" answer is not enough: without a token in it the reply becomes the error "token". The
    // page did answer, so it is kept, as with the null answer in tokenFailures.
    void okWithoutTokenIsTokenError()
    {
        f.service.set({{"cardTokenNoToken", true}});
        const QJsonObject reply = token(card("4111111111111111"));
        QCOMPARE(reply.value("error").toString(), QString("token"));
        QCOMPARE(CardTokenIo::tokenError("token"), QString("Confira os dados do cartão"));
        QVERIFY(CardTokenIo::hasPage());
    }

    // Several codes may share one text: both brand codes do, and the last row expects the same
    // general text that the code "token" gives.
    void tokenErrors_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("brand") << "brand" << "Bandeira do cartão não aceita. Use Visa, Mastercard, Elo, Amex ou Hipercard.";
        QTest::newRow("invalid_brand") << "invalid_brand" << "Bandeira do cartão não aceita. Use Visa, Mastercard, Elo, Amex ou Hipercard.";
        QTest::newRow("number") << "invalid_card_number" << "Número do cartão inválido";
        QTest::newRow("offline") << "offline" << "Sem conexão com o Tamvo. Confira sua internet e tente de novo.";
        QTest::newRow("unauthorized") << "unauthorized_request" << "Cartão indisponível no momento. Use o Pix.";
        QTest::newRow("missing") << "" << "Confira os dados do cartão";
    }
    void tokenErrors()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QCOMPARE(CardTokenIo::tokenError(code), text);
    }

    // The saved card c1 is selected on opening, so paying sends its id alone. The whole body is
    // compared, so an extra field would fail the test.
    void savedCardPaysWithoutTheForm()
    {
        std::optional<QVariant> result;
        CardPayment *page = openCard(&result);
        QVERIFY(page);
        QCOMPARE(page->selected().value_or(""), QString("c1"));
        QCOMPARE(page->field("cardHolder")->text(), QString("ANA SOUZA"));
        QCOMPARE(page->field("cardCpf")->text(), QString("529.982.247-25"));
        // Taken before the press, to show that paying with a saved card creates no token page.
        const int pages = CardTokenIo::pagesCreated();
        press(page->findChild<QWidget *>("cardPay"));
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->toBool(), true);
        QCOMPARE(bodyOf(f.service.requests("POST", "/wallet/purchase/site").first()),
                 (QJsonObject{{"CreditPackageId", 1}, {"method", "CARD"}, {"card", QJsonObject{{"id", "c1"}}}}));
        QCOMPARE(CardTokenIo::pagesCreated(), pages);
    }

    // A new card: validated, a token from the real page, the purchase; a
    // declined card keeps the form as typed; then a good card pays.
    void newCardDeclinedThenPaid()
    {
        std::optional<QVariant> result;
        CardPayment *page = openCard(&result);
        press(page->findChild<QWidget *>("cardOther"));
        QVERIFY(!page->selected());
        fill(page, "4000000000000002");
        // Waits for the lookup started by fill() so that its answer cannot change the address
        // while the payment is under way.
        QTRY_COMPARE(page->field("cardStreet")->text(), QString("Avenida Paulista"));
        QCOMPARE(page->field("cardUf")->text(), QString("SP"));
        press(page->findChild<QWidget *>("cardPay"));
        // The long limit leaves time for the real card page to load and return a token before the
        // purchase is declined.
        QTRY_VERIFY_WITH_TIMEOUT(f.shows("O cartão foi recusado. Confira os dados ou use outro cartão."), 30000);
        QVERIFY(!page->isBusy());
        QCOMPARE(page->field("cardNumber")->text(), QString("4000 0000 0000 0002"));
        QCOMPARE(page->field("cardCvv")->text(), QString("123"));
        // first() is the declined purchase; the paid one is read with last() further down. The
        // form's values are converted on the way: 31/12/1990 becomes 1990-12-31 and 01310-100
        // becomes 01310100.
        const QJsonObject sent = bodyOf(f.service.requests("POST", "/wallet/purchase/site").first()).value("card").toObject();
        QVERIFY(sent.value("token").toString().startsWith("tok_"));
        QCOMPARE(sent.value("state").toString(), QString("SP"));
        QCOMPARE(sent.value("birthDate").toString(), QString("1990-12-31"));
        QCOMPARE(sent.value("zipCode").toString(), QString("01310100"));
        // Only the token leaves the page: no card number, no security code.
        QCOMPARE(sent.value("number").toString(), QString("10"));
        QVERIFY(!sent.contains("cvv"));
        QVERIFY(!QJsonDocument(bodyOf(f.service.requests("POST", "/wallet/purchase/site").first())).toJson().contains("4000000000000002"));
        QCOMPARE(sent.value("save"), QJsonValue(true)); // the box starts ticked
        // Unticked, the card is not kept.
        auto *save = page->findChild<QCheckBox *>("cardSave");
        QVERIFY(save && save->isChecked());
        // Clicks near the left edge, at half height, where the box itself is drawn, rather than in
        // the middle of a wide widget.
        QTest::mouseClick(save, Qt::LeftButton, {}, QPoint(8, save->height() / 2));
        QVERIFY(!save->isChecked());
        // Only the number is replaced. The second payment relies on the declined attempt having
        // kept the other fields, the security code included.
        page->field("cardNumber")->setText("4111 1111 1111 1111");
        press(page->findChild<QWidget *>("cardPay"));
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 30000);
        QCOMPARE(result->toBool(), true);
        const QJsonObject paid = bodyOf(f.service.requests("POST", "/wallet/purchase/site").last()).value("card").toObject();
        QCOMPARE(paid.value("save"), QJsonValue(false));
        QCOMPARE(paid.value("mask").toString(), QString("**** **** **** 1111"));
    }

    // This card number leaves the purchase pending, so the back button appears and the waiter
    // runs. Going back finishes the page with false, not true, since nothing was paid.
    void pendingCardWaitsAndGoesBack()
    {
        std::optional<QVariant> result;
        CardPayment *page = openCard(&result);
        press(page->findChild<QWidget *>("cardOther"));
        fill(page, "4000000000000036");
        press(page->findChild<QWidget *>("cardPay"));
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QWidget *>("cardBack") != nullptr, 30000);
        QVERIFY(page->waiter()->isRunning());
        press(page->findChild<QWidget *>("cardBack"));
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->toBool(), false);
    }

    void validation_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // The expiry rows are worked out from today so that they do not age. A run in January 2030
        // would use 01/30 as this month and 12/29 as last month.
        const QDate today = QDate::currentDate();
        const QString thisMonth = today.toString("MM/yy");
        const QString lastMonth = today.addMonths(-1).toString("MM/yy");
        QTest::newRow("short number") << "cardNumber" << "4111 1111 111" << "Número do cartão inválido";
        // A month out of range gets the format message, not the one for an expired card.
        QTest::newRow("month 13") << "cardExpiry" << "13/30" << "Confira a validade do cartão (MM/AA)";
        QTest::newRow("last month") << "cardExpiry" << lastMonth << "Este cartão está vencido";
        // A card is good through the month printed on it. An empty message in this table means
        // that problem() reports nothing.
        QTest::newRow("this month passes") << "cardExpiry" << thisMonth << "";
        QTest::newRow("cvv") << "cardCvv" << "12" << "Confira o código de segurança (CVV)";
        // Trailing spaces do not make a second word, while the next row shows that extra spaces
        // between two words do no harm.
        QTest::newRow("one word") << "cardHolder" << "ANA   " << "Informe o nome do titular como está no cartão";
        QTest::newRow("two words, many spaces") << "cardHolder" << "ANA     SOUZA" << "";
        // The check digits of this CPF are arithmetically right: the weighted sums 54 and 65,
        // times 10, both leave 1 when divided by 11. Repeated digits therefore need a rule of
        // their own.
        QTest::newRow("cpf") << "cardCpf" << "111.111.111-11" << "CPF inválido";
        // Has the right shape but is not a real date, so checking the pattern alone would let it
        // through.
        QTest::newRow("birth") << "cardBirth" << "31/02/1990" << "Confira a data de nascimento do titular";
        QTest::newRow("cep") << "cardCep" << "0131" << "Confira o CEP";
        QTest::newRow("uf") << "cardUf" << "S" << "Preencha o endereço da fatura do cartão";
        QTest::newRow("street") << "cardStreet" << "  " << "Preencha o endereço da fatura do cartão";
    }
    void validation()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        CardPayment *page = openCard();
        // A saved card is selected on opening; clearing the selection makes problem() judge the
        // typed fields.
        page->select(std::nullopt);
        fill(page, "4111111111111111");
        // Just one field differs from a complete card, so the message must come from this row's
        // value.
        page->field(field)->setText(value);
        QCOMPARE(page->problem().value_or(QString()), message);
    }

    void cepLookupOnceAndUnknown()
    {
        CardPayment *page = openCard();
        page->select(std::nullopt);
        // Real key presses go to the inner line edit, because the test is about what happens as
        // each digit is typed.
        QLineEdit *cep = page->field("cardCep")->lineEdit();
        cep->setFocus();
        // Seven digits are too few for a lookup. The eighth completes 20040002 and sends one
        // request.
        QTest::keyClicks(cep, "2004000");
        QTest::keyClicks(cep, "2");
        QTRY_COMPARE(page->field("cardCity")->text(), QString("Rio de Janeiro"));
        QCOMPARE(f.service.requests("GET", "/wallet/cep/20040002").size(), 1);
        page->field("cardStreet")->setText("Rua B");
        // Deleting and retyping the last digit gives the same code again, which must not be looked
        // up twice.
        QTest::keyClick(cep, Qt::Key_Backspace);
        QTest::keyClicks(cep, "2");
        // Gives an unwanted second request time to reach the service before the count is checked.
        QTest::qWait(100);
        QCOMPARE(f.service.requests("GET", "/wallet/cep/20040002").size(), 1);
        // Return asks again even for a code already looked up, so the count goes from 1 to 2.
        QTest::keyClick(cep, Qt::Key_Return);
        QTRY_COMPARE(f.service.requests("GET", "/wallet/cep/20040002").size(), 2);
        QCOMPARE(page->field("cardStreet")->text(), QString("Rua B")); // an empty street keeps the typed one
        page->field("cardCep")->setText("99999-999");
        QTRY_VERIFY(f.shows("CEP não encontrado."));
    }

    void removeCardAndNoSetup()
    {
        // Set before the page opens, since the page reads its wallet data while loading.
        f.service.set({{"wallet", QJsonObject{{"cardSetup", false}}}});
        CardPayment *page = openCard();
        QVERIFY(!page->hasSetup());
        page->removeCard(page->cards().first());
        QVERIFY(f.confirm(true));
        // The list empties only after the confirmed removal has gone through, so the test waits
        // for it. With no saved card and no card setup there is nothing left to pay with: the page
        // points to Pix and disables the button.
        QTRY_VERIFY(page->cards().isEmpty());
        QCOMPARE(f.service.requests("DELETE", "/wallet/cards/c1").size(), 1);
        QVERIFY(!page->selected());
        QVERIFY(f.shows("Cartão indisponível no momento. Use o Pix."));
        QVERIFY(!page->findChild<GradientButton *>("cardPay")->isEnabled());
    }

    // Four digits must end the mask. "**42" has only two, and an object without a mask has none,
    // so both show four dots instead of a partial number.
    void last4()
    {
        QCOMPARE(CardPayment::last4({{"mask", "**** **** **** 4242"}}), QString("4242"));
        QCOMPARE(CardPayment::last4({{"mask", "**42"}}), QString("••••"));
        QCOMPARE(CardPayment::last4({}), QString("••••"));
    }
};

// The class with Q_OBJECT is declared in a .cpp, so the code moc generates for it has to be
// included below, after the full class.
WALLET_TEST_MAIN(TestWalletCard)
#include "tst_wallet_card.moc"
