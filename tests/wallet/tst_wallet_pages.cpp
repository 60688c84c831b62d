// The wallet with conversion, purchases reopening a pending payment,
// statement paging, withdrawals for the three owners, and the store path
// (off on the desktop, and with a fake store).
#include "WalletTest.h"
#include "support/Contrast.h"
#include "support/SeenByUser.h"

#include "core/Format.h"
#include "ui/Theme.h"
#include "ui/UiFields.h"
#include "wallet/BoletoPayment.h"
#include "wallet/BuyCoins.h"
#include "wallet/PixPayment.h"
#include "wallet/Statement.h"
#include "wallet/StorePurchase.h"
#include "wallet/Wallet.h"
#include "wallet/Withdraw.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>

using namespace tamvo::app;
using wallettest::bodyOf;
using wallettest::Fixture;
using wallettest::press;
using wallettest::queryOf;

namespace {
// Drives the wallet pages as a user would, by pressing widgets and answering dialogs, and then
// checks both what the window shows and which requests reached the test service. The fixture signs
// an account in, opens a page and gives access to the service's request log, canned replies and
// settings. Pages load asynchronously, so a test waits for a signal or a state before it compares.
// The store tests need no page: they put this fake client into the shared StorePurchase object,
// push updates through the callback it was given, and look at the events and completed
// transactions that follow.
class FakeStore : public StoreClient {
public:
    // Empty until subscribe() has run, so a test must check it before calling it; calling an empty
    // std::function throws.
    std::function<void(const QList<StoreUpdate> &)> deliver;
    QList<QString> completed;
    int bought = 0;
    bool platformTest() const override { return true; }
    void subscribe(std::function<void(const QList<StoreUpdate> &)> onUpdates) override { deliver = std::move(onUpdates); }
    // Answers before it returns and knows any id it is asked for, always at the same price text.
    void products(const QStringList &ids, std::function<void(const QMap<QString, StoreProduct> &)> done) override
    {
        QMap<QString, StoreProduct> out;
        for (const QString &id : ids)
            out.insert(id, {id, QStringLiteral("US$ 0.99")});
        done(out);
    }
    // Counts the call and answers at once with no value. It delivers no update by itself; a test
    // that wants one has to call deliver.
    void buy(const StoreProduct &, const QString &, std::function<void(const std::optional<QString> &)> done) override
    {
        ++bought;
        done(std::nullopt);
    }
    void complete(const StoreUpdate &u) override { completed << u.transactionId; }
};
} // namespace

// The fixture is shared by the tests, and init() calls begin() before each test function and each
// data row. A test that needs another account calls begin() again with its address before it opens
// a page.
class TestWalletPages : public QObject {
    Q_OBJECT
    Fixture f;

    // Returns null when no balance has arrived within five seconds. The QVERIFY macros return
    // without a value and so cannot be used in a helper like this; the caller has to check the
    // pointer.
    Wallet *openWallet()
    {
        auto *w = f.open(new Wallet);
        if (!QTest::qWaitFor([&] { return w->balance().has_value(); }, 5000))
            return nullptr;
        return w;
    }

    // Waits for the page's first load, for at most five seconds, and returns null on a timeout.
    // The spy is attached after open() returns, so the load has to finish later than that to be
    // seen.
    Withdraw *openWithdraw(const QString &owner, const QString &agency = {})
    {
        auto *w = f.open(new Withdraw(owner, agency, "Saque"));
        QSignalSpy loaded(w, &Withdraw::loaded);
        if (!loaded.wait(5000))
            return nullptr;
        return w;
    }

    // Submits an amount and accepts the confirmation, returning whether that dialog could be
    // answered. The service's reply comes later, so callers still have to wait for its message or
    // its row.
    bool request(Withdraw *w, const QString &amount)
    {
        w->field("withdrawAmount")->setText(amount);
        press(w->findChild<QWidget *>("withdrawSubmit"));
        return f.confirm(true);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(f.start(), qPrintable(f.service.error()));
        // The tests look for Portuguese text on the pages, so the language is fixed before any
        // page is opened.
        I18n::instance()->set("pt");
    }
    void init() { QVERIFY(f.begin()); }

    void viewerWithEarningsConverts()
    {
        QVERIFY(f.begin("theo@tamvo.test"));
        Wallet *w = openWallet();
        QVERIFY(w);
        // This account has earnings but no right to withdraw: the card and the note appear, the
        // withdraw button does not.
        QVERIFY(f.find("walletEarnCard") && f.find("walletOnlyStreamers") && !f.find("walletWithdraw"));
        QVERIFY(f.find("linkEarnings"));
        // 1000 centavos at 7 with 10 %: R$ 9,94 for 142 + 14 coins.
        press(f.find("walletConvert"));
        QTRY_VERIFY(f.shows("Trocar " + Format::money(994) + " dos seus ganhos por 156 moedas?"));
        QVERIFY(f.confirm(true));
        QTRY_VERIFY(f.shows("156 moedas entraram na sua carteira."));
        // The page sends no amount or price, only the wish to convert everything; the sum is left
        // to the service.
        QCOMPARE(bodyOf(f.service.requests("POST", "/wallet/convert").first()), (QJsonObject{{"all", true}}));
        // 142 coins at 7 centavos cost 994 of the 1000. The 14 bonus coins cost nothing, so 6
        // centavos stay behind.
        QTRY_COMPARE(w->balance()->value("earningCentavos").toInt(), 6);
        QVERIFY(!f.find("walletConvert")); // 6 centavos buy no coin
    }

    // The panel and the convert button follow separate rules. Earnings or the right to withdraw
    // bring up the panel; the button also needs a price above zero and earnings that cover at
    // least one coin.
    void earningsPanelRules_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("panel");
        QTest::addColumn<bool>("convert");
        QTest::newRow("streamer, nothing earned") << QJsonObject{{"coins", 1}, {"canWithdraw", true}} << true << false;
        QTest::newRow("5 at 7") << QJsonObject{{"earningCentavos", 5}, {"coinPriceCentavos", 7}} << true << false;
        // A fractional amount must not upset the comparison: 7.9 still covers one coin at 7.
        QTest::newRow("7 at 7, as a real") << QJsonObject{{"earningCentavos", 7.9}, {"coinPriceCentavos", 7}} << true << true;
        QTest::newRow("no earnings, no right") << QJsonObject{{"coins", 3}} << false << false;
        QTest::newRow("price 0") << QJsonObject{{"earningCentavos", 500}, {"coinPriceCentavos", 0}} << true << false;
        QTest::newRow("price below 0") << QJsonObject{{"earningCentavos", 500}, {"coinPriceCentavos", -7}} << true << false;
        // Numbers that arrive as strings count like real ones, so 700 centavos at 7 can be
        // converted.
        QTest::newRow("numbers as text") << QJsonObject{{"earningCentavos", "700"}, {"coinPriceCentavos", "7"}} << true << true;
    }
    void earningsPanelRules()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, panel);
        QFETCH(bool, convert);
        // The canned reply has to be in place before the wallet opens, because the page asks for
        // its balance on opening.
        f.service.set({{"walletReplies", QJsonObject{{"/wallet", reply}}}});
        Wallet *w = openWallet();
        QVERIFY(w);
        QCOMPARE(f.find("walletEarnCard") != nullptr, panel);
        QCOMPARE(f.find("linkEarnings") != nullptr, panel);
        QCOMPARE(f.find("walletConvert") != nullptr, convert);
        if (!convert) {
            // Calls the method directly, since there is no button to press: convert() must itself
            // refuse, not rely on the button being hidden.
            w->convert();
            // A request that is never sent gives no signal to wait for, so a stray one gets a
            // short time to show up before the log is read.
            QTest::qWait(50);
            QVERIFY(f.service.requests("POST", "/wallet/convert").isEmpty());
        }
    }

    void walletReloadsAfterShop()
    {
        Wallet *w = openWallet();
        const int before = f.service.requests("GET", "/wallet").size();
        press(f.find("walletBuy"));
        BuyCoins *shop = nullptr;
        QTRY_VERIFY((shop = f.find<BuyCoins>("buyCoins")) != nullptr);
        // The shop closes with an empty result, so the wallet has to reload even when the shop
        // reports nothing bought.
        shop->finish(QVariant());
        QTRY_COMPARE(f.service.requests("GET", "/wallet").size(), before + 1);
        Q_UNUSED(w);
    }

    void purchasesReopenPendingPix()
    {
        // The purchases are made straight at the service with the session's own token, so they
        // belong to the account whose page is opened next.
        const QByteArray token = Session::instance()->token().toUtf8();
        const QJsonObject pix = f.service.call("POST", "/wallet/purchase/site", {{"CreditPackageId", 1}, {"method", "PIX"}}, nullptr, token);
        f.service.call("POST", "/wallet/purchase/site", {{"CreditPackageId", 1}, {"method", "CARD"}, {"card", QJsonObject{{"id", "c1"}}}},
                       nullptr, token);
        // The list comes newest first: the card purchase, made second, is row 0 and the Pix is row
        // 1.
        auto *page = f.open(new Purchases);
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(page->rows().size(), 2);
        QVERIFY(f.shows("Cartão · " + Format::dateTime(page->rows().at(0).value("createdAt"))));
        page->open(0); // paid card purchase: nothing opens
        QVERIFY(!f.find<PixPayment>("pixPayment"));
        page->open(1);
        PixPayment *p = nullptr;
        QTRY_VERIFY((p = f.find<PixPayment>("pixPayment")) != nullptr);
        // Settles the payment at the service while its page is open. The change must find its way
        // back into row 1 of the list.
        f.service.call("POST", "/__test/wallet/settle", {{"id", pix["id"].toString()}, {"status", "PAID"}});
        QTRY_COMPARE(page->rows().at(1).value("status").toString(), QString("PAID"));
        // Still a single list request: the row was updated in place, without loading the list
        // again.
        QCOMPARE(f.service.requests("GET", "/wallet/purchases").size(), 1);
    }

    void paidWithAndStatus()
    {
        // The provider wins over the method, and with neither of them the label falls back to the
        // app's own name.
        QCOMPARE(Purchases::paidWith({{"provider", "GOOGLE"}, {"method", "PIX"}}), QString("Google"));
        QCOMPARE(Purchases::paidWith({{"method", "WALLET"}}), QString("Google Pay ou Apple Pay"));
        QCOMPARE(Purchases::paidWith({}), QString("Tamvo"));
        // A status without a label of its own is shown as the service sent it.
        QCOMPARE(Purchases::statusLabel("FAILED"), QString("FAILED"));
        QCOMPARE(Purchases::statusLabel("REFUNDED"), QString("Reembolsado"));
    }

    // 65 entries: 30, 60, 65; a refresh reloads page 1 only.
    void statementPaging()
    {
        auto *page = f.open(new Statement("Extrato das moedas", "/wallet/statement", "COIN", true));
        QSignalSpy loaded(page, &Statement::loaded);
        QTRY_COMPARE(page->rows().size(), 30);
        QCOMPARE(page->total(), 65);
        // Its rows part with the app's hairline, not a full-contrast rule.
        auto *rule = f.find("statementRule");
        // The rule must really be on screen before the window is grabbed, or the pixels read below
        // would belong to something else.
        TAMVO_TRY_VERIFY_SEEN(rule);
        const QImage shot = f.window()->grab().toImage();
        const qreal dpr = shot.devicePixelRatio();
        const QPoint mid = rule->mapTo(f.window(), rule->rect().center());
        // mapTo gives logical coordinates while the grabbed image is in device pixels, hence the
        // factor: at a ratio of 2, the point (100, 40) is read at (200, 80).
        const QColor line = shot.pixelColor(mid * dpr);
        // Three logical pixels above the middle of the rule lies the plain background it is
        // compared with.
        const QColor beside = shot.pixelColor((mid - QPoint(0, 3)) * dpr);
        // Equal colours have a contrast of 1, so staying below 1.6 keeps the line faint.
        QVERIFY2(tamvo::test::contrast(line, beside) < 1.6, qPrintable(line.name() + " on " + beside.name()));
        QCOMPARE(queryOf(f.service.requests("GET", "/wallet/statement").first()),
                 (QJsonObject{{"kind", "COIN"}, {"page", "1"}, {"limit", "30"}}));
        press(f.find("statementMore"));
        QTRY_COMPARE(page->rows().size(), 60);
        press(f.find("statementMore"));
        // The last page brings the 5 entries left of 65. With the total reached, the button for
        // more must go.
        QTRY_COMPARE(page->rows().size(), 65);
        QVERIFY(!f.find("statementMore"));
        QVERIFY(f.shows("+50") && f.shows("-10"));
        // Loading with true replaces the rows with page 1 instead of appending, which takes the
        // list from 65 back to 30.
        page->load(true);
        QTRY_COMPARE(page->rows().size(), 30);
        QCOMPARE(queryOf(f.service.requests("GET", "/wallet/statement").last()).value("page").toString(), QString("1"));
    }

    void statementWithoutKind()
    {
        QVERIFY(f.begin("admin@tamvo.test"));
        auto *page = f.open(new Statement("Extrato da plataforma", "/wallet/platform/statement", QString(), false));
        QTRY_COMPARE(page->rows().size(), 30);
        // With no kind given, the key is left out of the query altogether, not sent with an empty
        // value.
        QVERIFY(!queryOf(f.service.requests("GET", "/wallet/platform/statement").first()).contains("kind"));
    }

    // The flag chooses between bare coins and money in centavos. For money the sign stands before
    // the formatted absolute amount, so -500 is "-" followed by the text for 500, and zero carries
    // no sign.
    void valueText()
    {
        QCOMPARE(Statement::valueText(50, true), QString("+50"));
        QCOMPARE(Statement::valueText(-10, true), QString("-10"));
        QCOMPARE(Statement::valueText(1250, false), "+" + Format::money(1250));
        QCOMPARE(Statement::valueText(-500, false), "-" + Format::money(500));
        QCOMPARE(Statement::valueText(0, false), Format::money(0));
    }

    // The user's page: balance by the earnings statement, the service's
    // refusals, then a request that lands in the list.
    void userWithdrawal()
    {
        QVERIFY(f.begin("luna@tamvo.test"));
        Withdraw *w = openWithdraw("USER");
        QVERIFY(w);
        // Amounts are in centavos: a balance of R$ 2.500,00, a minimum of R$ 50,00 and a daily
        // limit of R$ 1.000,00. The amounts requested below are picked against these three.
        QCOMPARE(w->balance(), 250000);
        QCOMPARE(w->minimum(), 5000);
        QCOMPARE(w->dailyLimit().value_or(-1), 100000);
        QCOMPARE(queryOf(f.service.requests("GET", "/wallet/statement").first()), (QJsonObject{{"kind", "EARNING"}, {"limit", "1"}}));
        QCOMPARE(queryOf(f.service.requests("GET", "/wallet/withdrawals").first()), (QJsonObject{{"ownerType", "USER"}}));
        // A sign is no amount: refused here, never read as R$ 50,00.
        w->field("withdrawAmount")->setText("-50");
        press(w->findChild<QWidget *>("withdrawSubmit"));
        QVERIFY(f.shows("Informe o valor"));
        // The dialog is looked for in both places it could be, to show that a bad amount stops
        // before the confirmation.
        QVERIFY(!tamvo::test::openDialog("confirmDialog") && !f.find<QDialog>("confirmDialog"));
        w->field("withdrawAmount")->setText("abc");
        press(w->findChild<QWidget *>("withdrawSubmit"));
        QVERIFY(f.shows("Informe o valor"));
        // R$ 10,00 is a readable amount, so the page lets it through to the confirmation and the
        // service turns it down for being under the minimum.
        QVERIFY(request(w, "10"));
        QTRY_VERIFY(f.shows("O valor mínimo do saque é R$ 50,00."));
        // The message can appear before the page is idle again; waiting here makes the next submit
        // start from a page that accepts it.
        QTRY_VERIFY(!w->isBusy());
        // A refused amount stays in the field so that the user can correct it. After a success it
        // is cleared, as checked at the end.
        QCOMPARE(w->field("withdrawAmount")->text(), QString("10"));
        // 150000 centavos is within the balance of 250000 but over the daily limit of 100000, so
        // only the limit can be the reason.
        QVERIFY(request(w, "1.500,00"));
        QTRY_VERIFY(f.shows("Esse valor passa do limite diário de saque."));
        QTRY_VERIFY(!w->isBusy());
        QVERIFY(request(w, "0,5"));
        // Three posts for "10", "1.500,00" and "0,5"; the "-50" and "abc" before them never left
        // the page.
        QTRY_COMPARE(f.service.requests("POST", "/wallet/withdrawal").size(), 3);
        QTRY_VERIFY(!w->isBusy());
        // Exactly the minimum, which is allowed: "50" is sent as 5000 centavos.
        QVERIFY(request(w, "50"));
        QTRY_VERIFY(f.shows("Saque pedido! Depois de autorizado, o Pix é enviado e você recebe um aviso."));
        QTRY_COMPARE(w->rows().size(), 1);
        const QJsonObject body = bodyOf(f.service.requests("POST", "/wallet/withdrawal").last());
        // A user's request still carries AgencyId, as an explicit null.
        QCOMPARE(body, (QJsonObject{{"ownerType", "USER"}, {"AgencyId", QJsonValue()}, {"amountCentavos", 5000}}));
        QVERIFY(f.shows("Aguardando autorização"));
        QCOMPARE(w->field("withdrawAmount")->text(), QString());
    }

    void agencyWithdrawal()
    {
        QVERIFY(f.begin("luna@tamvo.test"));
        Withdraw *w = openWithdraw("AGENCY", "7");
        QVERIFY(w);
        QCOMPARE(w->balance(), 800000);
        QCOMPARE(queryOf(f.service.requests("GET", "/wallet/withdrawals").first()), (QJsonObject{{"ownerType", "AGENCY"}, {"AgencyId", "7"}}));
        QCOMPARE(queryOf(f.service.requests("GET", "/wallet/agency/7/statement").first()).value("kind").toString(), QString("EARNING"));
        // R$ 9.000,00 is more than the agency's R$ 8.000,00, so the refusal names the balance.
        QVERIFY(request(w, "9.000,00"));
        QTRY_VERIFY(f.shows("Saldo insuficiente para esse saque."));
        QVERIFY(request(w, "100"));
        QTRY_COMPARE(w->rows().size(), 1);
        QCOMPARE(bodyOf(f.service.requests("POST", "/wallet/withdrawal").last()).value("AgencyId").toString(), QString("7"));
    }

    void agencyWithoutDailyLimit()
    {
        // These public parameters hold a minimum but no daily limit. The page must then report no
        // limit at all, not a limit of zero, and show the general note about authorization.
        f.service.set({{"walletReplies", QJsonObject{{"/param/public", QJsonObject{{"minWithdrawalCentavos", 5000}}}}}});
        QVERIFY(f.begin("luna@tamvo.test"));
        f.service.set({{"walletReplies", QJsonObject{{"/param/public", QJsonObject{{"minWithdrawalCentavos", 5000}}}}}});
        Withdraw *w = openWithdraw("AGENCY", "7");
        QVERIFY(w && !w->dailyLimit());
        QVERIFY(f.shows("Todo saque é conferido e autorizado antes do Pix."));
    }

    void platformWithdrawal()
    {
        QVERIFY(f.begin("admin@tamvo.test"));
        Withdraw *w = openWithdraw("PLATFORM");
        QVERIFY(w && !w->dailyLimit());
        QCOMPARE(w->statementPath(), QString("/wallet/platform/statement"));
        // The confirmation still opens with the Pix key and holder left empty; the message about
        // them comes after it is accepted.
        QVERIFY(request(w, "100"));
        QTRY_VERIFY(f.shows("Informe a chave Pix, o titular e o documento."));
        auto *type = w->findChild<QComboBox *>("withdrawKeyType");
        // It reads as a choice, not a text field: a chevron at its end.
        TAMVO_TRY_VERIFY_SEEN(type);
        const QImage box = f.window()->grab().toImage();
        const qreal dpr = box.devicePixelRatio();
        const QPoint at = type->mapTo(f.window(), QPoint());
        // The last 36 logical pixels of the combo box, scaled to the image, where the chevron is
        // expected.
        const QRect end((at + QPoint(type->width() - 36, 0)) * dpr, QSize(36, type->height()) * dpr);
        // The box's own fill, read 6 pixels in from the left edge at half height, is the colour
        // the chevron must stand out from.
        const QColor fill = box.pixelColor((at + QPoint(6, type->height() / 2)) * dpr);
        QVERIFY2(tamvo::test::mostContrast(box, end, fill) >= 3.0, qPrintable(fill.name()));
        // Index 2 is the e-mail key type, sent as EMAIL in the body below.
        type->setCurrentIndex(2);
        // The spaces around these three values must be trimmed before sending, while the
        // punctuation inside the document number is kept.
        w->field("withdrawPixKey")->setText("  pix@tamvo.test ");
        w->field("withdrawHolder")->setText(" Tamvo Ltda ");
        w->field("withdrawHolderDoc")->setText(" 12.345.678/0001-95 ");
        QVERIFY(request(w, "100"));
        QTRY_COMPARE(w->rows().size(), 1);
        QCOMPARE(bodyOf(f.service.requests("POST", "/wallet/withdrawal").last()),
                 (QJsonObject{{"ownerType", "PLATFORM"}, {"AgencyId", QJsonValue()}, {"amountCentavos", 10000},
                              {"pixKeyType", "EMAIL"}, {"pixKey", "pix@tamvo.test"}, {"holderName", "Tamvo Ltda"},
                              {"holderDocument", "12.345.678/0001-95"}}));
    }

    void unconfirmedEmailSendsNothing()
    {
        QVERIFY(f.begin("theo@tamvo.test"));
        Withdraw *w = openWithdraw("USER");
        QVERIFY(w);
        // R$ 100,00 is a valid amount above the minimum, so the amount itself gives no reason to
        // hold the request back.
        w->field("withdrawAmount")->setText("100");
        press(w->findChild<QWidget *>("withdrawSubmit"));
        QTest::qWait(100);
        QVERIFY(f.service.requests("POST", "/wallet/withdrawal").isEmpty());
    }

    void withdrawalRows()
    {
        QVERIFY(f.begin("luna@tamvo.test"));
        Withdraw *w = openWithdraw("USER");
        QVERIFY(request(w, "60"));
        QTRY_COMPARE(w->rows().size(), 1);
        // A request just made awaits authorization and is shown in yellow. The colour is taken
        // from the page's own palette, so the check holds in whichever theme is active.
        QCOMPARE(w->findChild<TextView *>("withdrawalStatus")->color(), TamvoPalette::of(w).yellow);
    }

    // The store path is off on the desktop: nothing is subscribed or offered.
    void storeOffOnDesktop()
    {
        // No store client has been set at this point, so init() has nothing to subscribe to.
        StorePurchase::instance()->init();
        QVERIFY(!StorePurchase::instance()->isSubscribed());
        bool called = false;
        // The callback has to run before products() returns, because the flag is checked right
        // after the call. It gets an empty map, so callers need no separate path for a platform
        // without a store.
        StorePurchase::instance()->products({"coins_70"}, [&](const QMap<QString, StoreProduct> &p) {
            called = true;
            QVERIFY(p.isEmpty());
        });
        QVERIFY(called);
    }

    void storeUpdatesWithFakeStore()
    {
        auto fake = std::make_unique<FakeStore>();
        // Ownership moves to StorePurchase on the next line; this plain pointer keeps the fake
        // reachable and is valid until the client is replaced.
        FakeStore *store = fake.get();
        StorePurchase::instance()->setClient(std::move(fake));
        // The client must be set before init(), which is what subscribes it and fills in deliver.
        StorePurchase::instance()->init();
        QVERIFY(store->deliver);
        QSignalSpy events(StorePurchase::instance(), &StorePurchase::event);
        store->deliver({{StoreUpdate::Status::purchased, "1001", true}});
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(events.at(0).at(0).toBool(), true);
        // The transaction is completed after the service has accepted the purchase. The repeat
        // below is refused, so the count stays at one.
        QCOMPARE(store->completed, QList<QString>{"1001"});
        // The same again: the service refuses; not completed.
        store->deliver({{StoreUpdate::Status::purchased, "1001", true}});
        QTRY_COMPARE(events.size(), 2);
        QCOMPARE(events.at(1).at(0).toBool(), false);
        QCOMPARE(events.at(1).at(1).toString(), QString("Compra da loja não reconhecida."));
        QCOMPARE(store->completed.size(), 1);
        store->deliver({{StoreUpdate::Status::canceled, "1002", true}});
        QTRY_COMPARE(events.size(), 3);
        // A cancelled purchase is an event without a message, since there is nothing to tell the
        // user, but its transaction is completed all the same.
        QCOMPARE(events.at(2).at(1).toString(), QString());
        QCOMPARE(store->completed.size(), 2);
        // Signed out: skipped entirely.
        bool cleared = false;
        // Clearing the session finishes asynchronously, so the test waits for the callback before
        // it delivers another update.
        Session::instance()->clear(nullptr, [&] { cleared = true; });
        QTRY_VERIFY(cleared);
        store->deliver({{StoreUpdate::Status::purchased, "1003", true}});
        QTest::qWait(100);
        QCOMPARE(events.size(), 3);
        // StorePurchase outlives the test, so the fake is taken out again; this destroys it, and
        // store must not be used afterwards.
        StorePurchase::instance()->setClient(nullptr);
    }
};

WALLET_TEST_MAIN(TestWalletPages)
#include "tst_wallet_pages.moc"
