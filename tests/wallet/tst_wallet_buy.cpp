// The coin shop against the stand-in service: the region rule, custom
// prices, and the Pix, boleto and checkout roads from the shop to paid.
#include "WalletTest.h"
#include "support/SeenByUser.h"

#include "core/Format.h"
#include "core/Platform.h"
#include "engine/platform/UrlLauncher.h"
#include "ui/UiFields.h"
#include "wallet/BoletoPayment.h"
#include "wallet/BuyCoins.h"
#include "wallet/PaySheet.h"
#include "wallet/PixPayment.h"
#include "wallet/WaitPurchase.h"
#include "wallet/WalletPayment.h"

#include <QClipboard>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <zbar.h>

using namespace tamvo::app;
using wallettest::bodyOf;
using wallettest::Fixture;
using wallettest::press;

namespace {
// What a phone's camera would read from the code on screen (Debian's OpenCV
// carries no QR decoder; zbar reads it).
QString decodeQr(QrView *view)
{
    using namespace zbar;
    // A fixed 32-bit format without alpha, so the drawing below does not depend on what the
    // platform's grab returns.
    const QImage grabbed = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // 80 extra pixels leave 40 on each side. A QR reader needs a light margin around the code to
    // find it, and the widget's own edge may be too narrow.
    QImage shot(grabbed.width() + 80, grabbed.height() + 80, QImage::Format_RGB32);
    shot.fill(Qt::white);
    // The painter is a temporary, so it has finished with `shot` by the end of this statement,
    // before the image is converted.
    QPainter(&shot).drawImage(40, 40, grabbed);
    const QImage gray = shot.convertToFormat(QImage::Format_Grayscale8);
    QByteArray pixels;
    // QImage pads its lines to a multiple of four bytes, while zbar expects them packed. Only the
    // width is copied from each line: at 301 pixels, a line takes 304 bytes in memory and 301
    // here. Handing over the image's own buffer would slant the picture.
    for (int y = 0; y < gray.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(gray.constScanLine(y)), gray.width());
    zbar_image_scanner_t *scanner = zbar_image_scanner_create();
    // ZBAR_NONE as the symbol type applies the setting to all kinds of code at once.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t *image = zbar_image_create();
    // Y800 is one gray byte per pixel, which is what the loop above collected.
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, unsigned(gray.width()), unsigned(gray.height()));
    // No clean-up handler is given, so zbar does not free the data: `pixels` keeps it and must
    // outlive the scan.
    zbar_image_set_data(image, pixels.constData(), unsigned(pixels.size()), nullptr);
    QString text;
    // The scan returns the number of symbols found, 0 for none and a negative number on error. In
    // the last two cases the text stays empty and the caller's comparison fails.
    if (zbar_scan_image(scanner, image) > 0)
        if (const zbar_symbol_t *symbol = zbar_image_first_symbol(image))
            text = QString::fromUtf8(zbar_symbol_get_data(symbol));
    // The symbol's data belongs to the image, so it was copied into `text` before this.
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return text;
}
} // namespace

class TestWalletBuy : public QObject {
    Q_OBJECT
    Fixture f;

    // The page writes to `result` when it closes, so the variable must outlive the page. Null is
    // returned when no offer arrives within five seconds.
    BuyCoins *openShop(std::optional<QVariant> *result = nullptr)
    {
        auto *shop = f.open(new BuyCoins, result);
        if (!QTest::qWaitFor([&] { return shop->offer().has_value(); }, 5000))
            return nullptr;
        return shop;
    }

    // The sheet appears through the event loop after a press. The search stores its find in
    // `sheet`, so the pointer returned is the one that ended the wait.
    PaySheet *paySheet()
    {
        PaySheet *sheet = nullptr;
        return QTest::qWaitFor([&] { return (sheet = f.sheet<PaySheet>()) != nullptr; }, 3000) ? sheet : nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(f.start(), qPrintable(f.service.error()));
        // The tests compare Portuguese texts, so the language is fixed and not taken from the
        // machine.
        I18n::instance()->set("pt");
    }
    void init()
    {
        // Set again before each test, because some tests replace this reader and it would
        // otherwise stay replaced for those that follow.
        BuyCoins::setSystemLocale([] { return QStringLiteral("pt_BR"); });
        QVERIFY(f.begin());
    }

    void region_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("brazil");
        QTest::newRow("pt_BR") << "pt_BR" << true;
        // A country, when there is one, decides alone, whatever its case and whatever the
        // language.
        QTest::newRow("country any case") << "de_br" << true;
        // Only without a country does the language count: "pt" is taken for Brazil, while "pt_PT"
        // below is not.
        QTest::newRow("pt without country") << "pt" << true;
        QTest::newRow("pt of Portugal") << "pt_PT" << false;
        QTest::newRow("en without country") << "en" << false;
        // The encoding after the dot must not become part of the country.
        QTest::newRow("en of Brazil") << "en_BR.UTF-8" << true;
        QTest::newRow("C") << "C" << false;
    }
    void region()
    {
        QFETCH(QString, locale);
        QFETCH(bool, brazil);
        QCOMPARE(BuyCoins::inBrazil(locale), brazil);
    }

    // The shop's own reading of the system: an English system in Brazil
    // still pays by Pix, card or boleto.
    void regionFromTheSystem_data()
    {
        QTest::addColumn<QByteArray>("all");
        QTest::addColumn<QByteArray>("messages");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<bool>("brazil");
        QTest::newRow("English in Brazil") << QByteArray() << QByteArray() << QByteArray("en_BR.UTF-8") << true;
        QTest::newRow("English in the US") << QByteArray() << QByteArray() << QByteArray("en_US.UTF-8") << false;
        // LC_ALL wins over LC_MESSAGES, and that over LANG, as on POSIX systems. The US value
        // hides the Brazilian one.
        QTest::newRow("LC_ALL before LANG") << QByteArray("en_US.UTF-8") << QByteArray() << QByteArray("pt_BR.UTF-8") << false;
        // The empty LC_ALL counts as not set, so the search goes on to LC_MESSAGES.
        QTest::newRow("LC_MESSAGES before LANG") << QByteArray() << QByteArray("en_BR.UTF-8") << QByteArray("de_DE.UTF-8") << true;
    }
    void regionFromTheSystem()
    {
        QFETCH(QByteArray, all);
        QFETCH(QByteArray, messages);
        QFETCH(QByteArray, lang);
        QFETCH(bool, brazil);
        // All three variables are set in each row, empty ones included, so that nothing from the
        // machine's own environment gets into the result.
        const QList<std::pair<const char *, QByteArray>> set{{"LC_ALL", all}, {"LC_MESSAGES", messages}, {"LANG", lang}};
        QList<std::pair<const char *, QByteArray>> before;
        for (const auto &[name, value] : set) {
            before.append({name, qgetenv(name)});
            qputenv(name, value);
        }
        // An empty function removes the fixed locale that init() set, so the shop reads the
        // environment.
        BuyCoins::setSystemLocale({});
        BuyCoins *shop = openShop();
        // The answers are kept in locals and checked only after the environment is restored. A
        // failing check returns from the test at once, and the changed variables would then reach
        // the tests after it.
        const bool site = shop && shop->siteOn();
        const bool custom = f.find("customPanel") != nullptr;
        for (const auto &[name, value] : before)
            qputenv(name, value);
        QVERIFY(shop);
        QCOMPARE(site, brazil);
        QCOMPARE(custom, brazil);
    }

    void customPrice_data()
    {
        QTest::addColumn<qint64>("coins");
        QTest::addColumn<qint64>("price");
        QTest::addColumn<double>("discount");
        QTest::addColumn<qint64>("expected");
        // 100 * 7 = 700 centavos, and 10% off leaves 630.
        QTest::newRow("100 at 7, 10%") << qint64(100) << qint64(7) << 10.0 << qint64(630);
        QTest::newRow("6.3 rounds down") << qint64(1) << qint64(7) << 10.0 << qint64(6);
        // 3 * 5 = 15, less 10% is 13.5; a half goes up.
        QTest::newRow("13.5 rounds up") << qint64(3) << qint64(5) << 10.0 << qint64(14);
        // A coin price of 0 means that there is no price, so the one-centavo minimum does not
        // apply.
        QTest::newRow("no coin price, no price") << qint64(500) << qint64(0) << 10.0 << qint64(0);
        // 1 * 1 less 90% is 0.1, which would round to 0, so the result is raised to 1.
        QTest::newRow("below a centavo still costs one") << qint64(1) << qint64(1) << 90.0 << qint64(1);
        // 8 * 100 = 800, and 12.5% off leaves 700. Cutting the discount to 12 would give 704.
        QTest::newRow("fractional discount") << qint64(8) << qint64(100) << 12.5 << qint64(700);
        // The result does not fit in 32 bits, so the product has to be formed in 64.
        QTest::newRow("nine digits exact") << qint64(999999999) << qint64(7) << 0.0 << qint64(6999999993);
        // The full product is 999998999000001. With 33.33% off, 66.67% of it remains,
        // 666699332633300.6667, which rounds up to the expected value. An error of a single
        // centavo shows here.
        QTest::newRow("large, no double drift") << qint64(999999999) << qint64(999999) << 33.33 << qint64(666699332633301);
    }
    void customPrice()
    {
        QFETCH(qint64, coins);
        QFETCH(qint64, price);
        QFETCH(double, discount);
        QFETCH(qint64, expected);
        QCOMPARE(BuyCoins::customPrice(coins, price, discount), expected);
    }

    void customMethods()
    {
        // The second argument is the smallest amount for a boleto: 499 is one centavo short, and
        // 500 itself is enough.
        QCOMPARE(BuyCoins::customMethods(499, 500), (QStringList{"PIX", "CARD"}));
        QCOMPARE(BuyCoins::customMethods(500, 500), (QStringList{"PIX", "CARD", "BOLETO"}));
        // Without a minimum, boleto is not offered at all, however large the amount.
        QCOMPARE(BuyCoins::customMethods(900000, std::nullopt), (QStringList{"PIX", "CARD"}));
    }

    // A package by Pix: the sheet, the request, the QR code a bank reads,
    // the poll with a shortened clock, and both pages closing with true.
    void pixRoadFromPackage()
    {
        std::optional<QVariant> shopResult;
        BuyCoins *shop = openShop(&shopResult);
        QVERIFY(shop);
        QVERIFY(shop->siteOn());
        QVERIFY(f.find("buyDiscountPanel"));
        press(f.find("package_2"));
        PaySheet *sheet = paySheet();
        QVERIFY(sheet);
        // ["BOLETO", "PIX", "CARD"] shows Pix, card, boleto in that order.
        auto *layout = sheet->body();
        QStringList order;
        // Reads the order from the layout, as the user sees it; searching by name would find the
        // options but not prove their order. Spacers and other widgets are passed over.
        for (int i = 0; i < layout->count(); ++i)
            if (QWidget *w = layout->itemAt(i)->widget(); w && w->objectName().startsWith("payOption_"))
                order << w->objectName().mid(10);
        QCOMPARE(order, (QStringList{"PIX", "CARD", "BOLETO"}));
        press(sheet->findChild<QWidget *>("pay_PIX"));
        PixPayment *pix = nullptr;
        QTRY_VERIFY((pix = f.find<PixPayment>("pixPayment")) != nullptr);
        // The whole body is compared, so an extra key would fail too: the client names the package
        // and the method, and sends no price.
        QCOMPARE(bodyOf(f.service.requests("POST", "/wallet/purchase/site").first()),
                 (QJsonObject{{"CreditPackageId", 2}, {"method", "PIX"}}));
        const QString code = pix->purchase().value("pixCopiaECola").toString();
        // A Pix code follows the EMV layout and opens with field 00, length 02, value 01.
        QVERIFY(code.startsWith("000201"));
        auto *qr = pix->findChild<QrView *>("qrCode");
        QVERIFY(qr);
        // Reads back the drawn pixels, so that a code that looks right but encodes something else
        // is caught.
        QCOMPARE(decodeQr(qr), code);
        // The code's three lines show whole, with no scroll bar.
        auto *codeView = pix->findChild<QTextEdit *>("pixCode");
        QVERIFY(codeView);
        // The text is laid out through the event loop, so the line count is waited for. More than
        // one line shows that the code was wrapped.
        QTRY_VERIFY(codeView->document()->firstBlock().layout()->lineCount() > 1);
        QVERIFY(codeView->document()->firstBlock().layout()->lineCount() <= 3);
        QCOMPARE(codeView->verticalScrollBar()->maximum(), 0);
        QVERIFY(!codeView->verticalScrollBar()->isVisible());
        press(pix->findChild<QWidget *>("pixCopy"));
        QCOMPARE(QGuiApplication::clipboard()->text(), code);
        QVERIFY(f.shows("Código Pix copiado"));
        // The purchase lasts 30 minutes. The label may be read before or after the first second
        // has passed, so both minutes are accepted.
        QVERIFY(pix->findChild<TextView *>("pixCountdown")->text().startsWith("Vence em 29:") ||
                pix->findChild<TextView *>("pixCountdown")->text().startsWith("Vence em 30:"));
        // Still pending: the poll goes on; paid: both pages close with true.
        QTRY_VERIFY(f.service.requests("GET", "/wallet/purchase/" + pix->purchase().value("id").toString()).size() >= 2);
        // Settles the purchase behind the page's back, as a bank would; the page can learn of it
        // only by its next poll.
        f.service.call("POST", "/__test/wallet/settle", {{"id", pix->purchase().value("id").toString()}, {"status", "PAID"}});
        QTRY_VERIFY(shopResult.has_value());
        QCOMPARE(shopResult->toBool(), true);
        QVERIFY(!f.find<PixPayment>("pixPayment"));
    }

    void pixRoadFromCustomAmount()
    {
        BuyCoins *shop = openShop();
        QVERIFY(shop);
        auto *field = f.find<QLineEdit>("customAmount");
        QVERIFY(field);
        auto *button = f.find<GradientButton>("customBuy");
        QCOMPARE(button->label(), QString("Comprar moedas"));
        QVERIFY(!button->isEnabled());
        // With no total to show, the label holds a single space and not an empty string.
        QCOMPARE(f.find<TextView>("customTotal")->text(), QString(" "));
        // Digits only, at most nine.
        QTest::keyClicks(field, "12a34567890");
        QCOMPARE(field->text(), QString("123456789"));
        field->clear();
        QTest::keyClicks(field, "10");
        QVERIFY(!f.find<GradientButton>("customBuy")->isEnabled()); // below 50
        // Adds a digit to the "10" already typed, making 100, which is over the minimum of 50. The
        // total of 630 is the one worked out in the first customPrice() row.
        QTest::keyClicks(field, "0");
        QCOMPARE(f.find<TextView>("customTotal")->text(), "Total: " + Format::money(630));
        QCOMPARE(f.find<GradientButton>("customBuy")->label(), QString("Comprar 100 moedas"));
        QVERIFY(f.find<GradientButton>("customBuy")->isEnabled());
        // The Return key must lead to the same sheet as the button.
        QTest::keyClick(field, Qt::Key_Return);
        PaySheet *sheet = paySheet();
        QVERIFY(sheet && sheet->findChild<QWidget *>("pay_BOLETO"));
        press(sheet->findChild<QWidget *>("pay_PIX"));
        QTRY_VERIFY(f.find<PixPayment>("pixPayment"));
        // A custom amount sends `coins` in place of the package id, and again no price.
        QCOMPARE(bodyOf(f.service.requests("POST", "/wallet/purchase/site").first()),
                 (QJsonObject{{"coins", 100}, {"method", "PIX"}}));
    }

    // On a wide, short window the page scrolls and the intro wraps: the
    // amount field keeps its full height, so the typed number stays readable.
    void customFieldKeepsItsHeight()
    {
        // The window is resized before the shop opens, so the page is laid out at this size from
        // the start.
        f.nav->resize(1280, 600);
        BuyCoins *shop = openShop();
        QVERIFY(shop);
        auto *box = f.find<QWidget>("customField")->findChild<QWidget *>("fieldBox");
        QTRY_VERIFY(box->width() > 400);
        // Makes sure that the intro really wraps. On a single line the height checks below would
        // pass without testing anything.
        QVERIFY(f.find<TextView>("buyIntro")->visibleLines() >= 2);
        QCOMPARE(box->height(), box->sizeHint().height());
        auto *editor = f.find<QLineEdit>("customAmount");
        QVERIFY(editor->height() >= editor->sizeHint().height());
        // The prefix must lie wholly inside the box, as a squeezed box would cut it off.
        QVERIFY(box->rect().contains(box->findChild<QWidget *>("fieldPrefix")->geometry()));
    }

    void sheetDismissedStartsNothing()
    {
        BuyCoins *shop = openShop();
        press(f.find("package_1"));
        PaySheet *sheet = paySheet();
        QVERIFY(sheet);
        sheet->dismiss();
        // Nothing should happen here, so there is no event to wait for; the pause lets a wrong
        // request reach the log.
        QTest::qWait(50);
        QVERIFY(!shop->isBusy());
        QVERIFY(f.service.requests("POST", "/wallet/purchase/site").isEmpty());
    }

    // A poll reply without the code keeps it; an expired code shows the
    // closed view, and a later "PAID" still closes the page.
    void pixPollKeepsCodeAndExpires()
    {
        int status = 0;
        // The purchase is made directly, without the shop, so the test can open the page itself
        // and choose its replies. The call needs the session's token.
        const QJsonObject p = f.service.call("POST", "/wallet/purchase/site", {{"CreditPackageId", 1}, {"method", "PIX"}}, &status,
                                             Session::instance()->token().toUtf8());
        QCOMPARE(status, 200);
        const QString path = "/wallet/purchase/" + p["id"].toString();
        // Still pending, without the code, and about to expire.
        const QString soon = QDateTime::currentDateTimeUtc().addSecs(1).toString(Qt::ISODateWithMs);
        f.service.set({{"walletReplies", QJsonObject{{path, QJsonObject{{"id", p["id"]}, {"status", "PENDING"}, {"expiresAt", soon},
                                                                         {"priceCentavos", 449}, {"coins", 70}}}}}});
        std::optional<QVariant> result;
        auto *pix = f.open(new PixPayment(p), &result);
        // Only when this value appears has a poll reply been taken in, so the check on the kept
        // code has to come after it.
        QTRY_VERIFY(pix->purchase().value("expiresAt").toString() == soon);
        QCOMPARE(pix->purchase().value("pixCopiaECola").toString(), p["pixCopiaECola"].toString());
        // The expiry is a real moment about a second ahead, which the shortened timers do not
        // bring nearer; hence the longer wait.
        QTRY_VERIFY_WITH_TIMEOUT(pix->findChild<QWidget *>("pixBack") != nullptr, 4000);
        QVERIFY(pix->isExpiredView());
        // Polling goes on: a later payment still closes the page with true,
        // its price sent as numeric text included.
        f.service.set({{"walletReplies", QJsonObject{{path, QJsonObject{{"id", p["id"]}, {"status", "PAID"}, {"priceCentavos", "449"}}}}}});
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->toBool(), true);
    }

    // Poll replies about another purchase, or with coins below zero, never
    // confirm it; an unchanged reply does not rebuild the page.
    void pixLyingReplies_data()
    {
        QTest::addColumn<QString>("lie");
        QTest::newRow("another purchase") << "id";
        QTest::newRow("coins below zero") << "coins";
    }
    void pixLyingReplies()
    {
        QFETCH(QString, lie);
        int status = 0;
        const QJsonObject p = f.service.call("POST", "/wallet/purchase/site", {{"CreditPackageId", 1}, {"method", "PIX"}}, &status,
                                             Session::instance()->token().toUtf8());
        QCOMPARE(status, 200);
        const QString path = "/wallet/purchase/" + p["id"].toString();
        std::optional<QVariant> result;
        auto *pix = f.open(new PixPayment(p), &result);
        // Two requests are enough for one reply to have been handled, so the widget remembered
        // next is the settled one.
        QTRY_VERIFY(f.service.requests("GET", path).size() >= 2);
        QWidget *content = pix->findChild<QWidget *>("pixContent");
        QTRY_VERIFY(f.service.requests("GET", path).size() >= 5);
        // The same pointer after several more polls shows that the content was left alone. A
        // rebuild would make a new widget.
        QCOMPARE(pix->findChild<QWidget *>("pixContent"), content);
        // Each row spoils one thing: the id belongs to another purchase, or the coins are -5. The
        // status says paid in both.
        const QJsonObject paid = lie == "id" ? QJsonObject{{"id", "999999"}, {"status", "PAID"}, {"coins", 70}}
                                             : QJsonObject{{"id", p["id"]}, {"status", "PAID"}, {"coins", -5}};
        f.service.set({{"walletReplies", QJsonObject{{path, paid}}}});
        const int asked = int(f.service.requests("GET", path).size());
        // One poll is out at a time, so a second new request means that the reply to the first has
        // been dealt with. Waiting for only one could check the page before it had read the lie.
        QTRY_VERIFY(f.service.requests("GET", path).size() >= asked + 2);
        QVERIFY(!result.has_value());
        QVERIFY(!f.shows("Pagamento confirmado! As moedas já estão na sua carteira."));
        // A proper reply still closes the page, so the false ones were ignored and did not stop
        // the polling.
        f.service.set({{"walletReplies", QJsonObject{{path, QJsonObject{{"id", p["id"]}, {"status", "PAID"}, {"coins", 70}}}}}});
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->toBool(), true);
    }

    // A slow answer holds the next check: one poll is out at a time.
    void pixPollOneAtATime()
    {
        int status = 0;
        const QJsonObject p = f.service.call("POST", "/wallet/purchase/site", {{"CreditPackageId", 1}, {"method", "PIX"}}, &status,
                                             Session::instance()->token().toUtf8());
        QCOMPARE(status, 200);
        const QString path = "/wallet/purchase/" + p["id"].toString();
        // The delay is far longer than the 40 ms between polls, so overlapping requests would show
        // clearly in the log.
        f.service.set({{"delayMs", QJsonObject{{path, 1500}}}});
        f.open(new PixPayment(p));
        QTRY_VERIFY_WITH_TIMEOUT(f.service.requests("GET", path).size() >= 3, tamvo::test::mediaWaitMs(15000));
        f.service.set({{"delayMs", QJsonObject{}}});
        const QJsonArray polls = f.service.requests("GET", path);
        // Starts at 1 to compare each request with the one before it. A gap below the 1500 ms
        // delay would mean that a poll went out while another was unanswered.
        for (qsizetype i = 1; i < polls.size(); ++i)
            QVERIFY(polls[i]["time"].toDouble() - polls[i - 1]["time"].toDouble() >= 1500);
    }

    // A code with a control character, or longer than any Pix code, is
    // neither drawn nor copied.
    void pixBadCodes_data()
    {
        QTest::addColumn<QString>("code");
        // The NUL is added as a QChar, because inside a plain literal it would end the string
        // there.
        QTest::newRow("NUL inside") << QString("00020101") + QChar(0) + "021226580014br.gov.bcb.pix";
        QTest::newRow("line break") << QString("000201\n0102");
        // Ten characters repeated 100000 times give a million. They are all digits, so only the
        // length can be the reason for refusing.
        QTest::newRow("1 MB") << QString("0002010102").repeated(100000);
    }
    void pixBadCodes()
    {
        QFETCH(QString, code);
        auto *pix = f.open(new PixPayment({{"id", "5002"}, {"status", "PENDING"}, {"priceCentavos", 449}, {"pixCopiaECola", code}}));
        QVERIFY(!pix->findChild<QrView *>("qrCode"));
        auto *copy = pix->findChild<GradientButton *>("pixCopy");
        QVERIFY(copy && !copy->isEnabled());
        // Emptied first, so that any text found after the press must have come from the button.
        QGuiApplication::clipboard()->clear();
        press(copy);
        QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
    }

    void remaining_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("90 s") << 90 << "Vence em 1:30";
        QTest::newRow("89 s") << 89 << "Vence em 1:29";
        // Seconds are padded to two digits, minutes are not.
        QTest::newRow("5 s") << 5 << "Vence em 0:05";
        // Minutes run past 59 and are not turned into hours: 7200 / 60 = 120.
        QTest::newRow("2 h") << 7200 << "Vence em 120:00";
        QTest::newRow("passed") << -1 << "Pix vencido";
    }
    void remaining()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        // One reading of the clock serves both sides, so a tick between two calls cannot change
        // the difference.
        const QDateTime now = QDateTime::currentDateTime();
        QCOMPARE(PixPayment::remaining(now.addSecs(seconds), now), text);
        // A purchase without an expiry gives an empty text, not the expired one.
        QCOMPARE(PixPayment::remaining(std::nullopt, now), QString());
    }

    void failedPixNeverPollsAndGoesBack()
    {
        std::optional<QVariant> result;
        auto *pix = f.open(new PixPayment({{"id", "5001"}, {"status", "FAILED"}, {"priceCentavos", 449}, {"pixCopiaECola", ""}}),
                           &result);
        // Longer than three of the 40 ms poll intervals, so a page that wrongly polled would have
        // been logged by now.
        QTest::qWait(150);
        QVERIFY(f.service.requests("GET", "/wallet/purchase/5001").isEmpty());
        press(pix->findChild<QWidget *>("pixBack"));
        QTRY_VERIFY(result.has_value());
        // Going back closes the page with false, which the caller can tell from a payment.
        QCOMPARE(result->toBool(), false);
    }

    void emptyCodeShowsNoQr()
    {
        auto *pix = f.open(new PixPayment({{"id", "x"}, {"status", "PENDING"}, {"creditCentavos", 1000}, {"priceCentavos", 1000}}));
        QVERIFY(!pix->findChild<QrView *>("qrCode"));
        QVERIFY(!pix->findChild<GradientButton *>("pixCopy")->isEnabled());
        // This purchase carries `creditCentavos` and no `coins`, so its heading is an amount of
        // money.
        QVERIFY(f.shows("Crédito de " + Format::money(1000)));
    }

    // The boleto road with the payer sheet, prefilled from the last payer.
    void boletoRoad()
    {
        std::optional<QVariant> shopResult;
        openShop(&shopResult);
        press(f.find("package_3"));
        press(paySheet()->findChild<QWidget *>("pay_BOLETO"));
        BoletoPayerSheet *payer = nullptr;
        QTRY_VERIFY((payer = f.sheet<BoletoPayerSheet>()) != nullptr);
        QCOMPARE(payer->nameField()->text(), QString("Ana Souza"));
        QCOMPARE(payer->cpfField()->text(), QString("529.982.247-25"));
        // A single name is not a full name, so the sheet stays open with its message.
        payer->nameField()->setText("Ana");
        payer->submit();
        QVERIFY(f.shows("Informe o nome completo de quem vai pagar"));
        // The outer spaces are dropped, but the three inside the name stay, as the request body
        // below shows.
        payer->nameField()->setText("  Ana   Souza  ");
        // Only the last check digit is changed, so the number has the right shape and fails on the
        // arithmetic alone.
        payer->cpfField()->setText("529.982.247-26");
        payer->submit();
        QVERIFY(f.shows("CPF inválido"));
        // The same number without punctuation is accepted, and the request carries just its
        // digits.
        payer->cpfField()->setText("52998224725");
        payer->submit();
        BoletoPayment *page = nullptr;
        QTRY_VERIFY((page = f.find<BoletoPayment>("boletoPayment")) != nullptr);
        QCOMPARE(bodyOf(f.service.requests("POST", "/wallet/purchase/site").first()),
                 (QJsonObject{{"CreditPackageId", 3}, {"method", "BOLETO"},
                              {"payer", QJsonObject{{"name", "Ana   Souza"}, {"cpf", "52998224725"}}}}));
        QVERIFY(page->findChild<QWidget *>("boletoPdf"));
        QVERIFY(page->findChild<QrView *>("qrCode"));
        // The spy has to exist before the press, as it records only the signals sent after it was
        // made.
        QSignalSpy opened(Platform::urls(), &tamvo::UrlLauncher::opened);
        press(page->findChild<QWidget *>("boletoPdf"));
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened.first().first().toUrl().path().endsWith(".pdf"));
        f.service.call("POST", "/__test/wallet/settle", {{"id", page->p().value("id").toString()}, {"status", "PAID"}});
        QTRY_VERIFY(shopResult.has_value());
        QCOMPARE(shopResult->toBool(), true);
    }

    void boletoWithoutExtras()
    {
        // With no PDF address, code or due date in the purchase, the widgets for them are left
        // out, while the copy button stays but is disabled.
        auto *page = f.open(new BoletoPayment({{"id", "1"}, {"status", "PENDING"}, {"priceCentavos", 100}, {"coins", 10}}));
        QVERIFY(!page->findChild<QWidget *>("boletoPdf"));
        QVERIFY(!page->findChild<QrView *>("qrCode"));
        QVERIFY(!page->findChild<QWidget *>("boletoDue"));
        QVERIFY(!page->findChild<GradientButton *>("boletoCopy")->isEnabled());
        QVERIFY(f.shows("As moedas entram quando o boleto compensar (1 a 3 dias úteis). Pode fechar esta tela."));
    }

    // Abroad: reference prices, the wallet note, and a card opens the
    // checkout page in the browser; paying there closes both pages.
    void checkoutRoadAbroad()
    {
        // Must come before the shop is opened; the next init() puts the Brazilian locale back.
        BuyCoins::setSystemLocale([] { return QStringLiteral("en_US"); });
        std::optional<QVariant> shopResult;
        BuyCoins *shop = openShop(&shopResult);
        QVERIFY(shop->abroad() && shop->walletOn() && !shop->siteOn());
        QVERIFY(!f.find("customPanel"));
        QVERIFY(f.find("buyWalletNote"));
        // The full reference price of 499 centavos; the site replies used in this class price the
        // same package at 449.
        QCOMPARE(f.find("package_1")->findChild<TextView *>("packagePrice")->text(), Format::money(499));
        QSignalSpy opened(Platform::urls(), &tamvo::UrlLauncher::opened);
        press(f.find("package_1"));
        WalletPayment *page = nullptr;
        QTRY_VERIFY((page = f.find<WalletPayment>("walletPayment")) != nullptr);
        // The page opens the browser by itself, once. The button below is for opening it again,
        // which makes two.
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().toUrl().toString(), page->payUrl());
        press(page->findChild<QWidget *>("walletPayOpen"));
        QCOMPARE(opened.size(), 2);
        // The checkout page's button.
        int status = 0;
        // The test pays at the address that the page was given, so the purchase settled is the one
        // being polled.
        f.service.call("POST", QUrl(page->payUrl()).path() + "/pay", {}, &status);
        QCOMPARE(status, 200);
        QTRY_VERIFY(shopResult.has_value());
        QCOMPARE(shopResult->toBool(), true);
    }

    // Only http(s) addresses reach the system; another counts as not opened.
    void checkoutOtherSchemeNotOpened()
    {
        QSignalSpy opened(Platform::urls(), &tamvo::UrlLauncher::opened);
        // The status is already failed, so the page has no reason to poll and only the attempt to
        // open the address is tested.
        auto *page = f.open(new WalletPayment({{"id", "9"}, {"status", "FAILED"}, {"payUrl", "file:///etc/passwd"}}));
        QTRY_VERIFY(f.shows("Não foi possível abrir o navegador"));
        // The message says that the browser did not open; this shows that the address was not
        // handed to the launcher either.
        QCOMPARE(opened.size(), 0);
        QVERIFY(page->findChild<QWidget *>("walletPayBack"));
        QTest::qWait(100);
        QVERIFY(f.service.requests("GET", "/wallet/purchase/9").isEmpty());
    }

    void regionSwitchAndNoWayToPay()
    {
        BuyCoins *shop = openShop();
        auto *region = f.find<GhostButton>("regionSwitch");
        QCOMPARE(region->label(), QString("Fora do Brasil? Pague com Google Pay ou Apple Pay"));
        // Typed so that the later check can tell that switching regions clears the amount.
        QTest::keyClicks(f.find<QLineEdit>("customAmount"), "60");
        press(region);
        QVERIFY(shop->abroad());
        QCOMPARE(f.find<GhostButton>("regionSwitch")->label(), QString("Está no Brasil? Pague com Pix, cartão ou boleto"));
        // The switch is looked up afresh, because its label and the panels around it change with
        // the region.
        press(f.find("regionSwitch"));
        QCOMPARE(f.find<QLineEdit>("customAmount")->text(), QString());
        // Neither site nor checkout: no switch; a tap says the package is off.
        f.service.set({{"wallet", QJsonObject{{"site", QJsonObject{}}, {"walletPurchase", false}}}});
        BuyCoins *off = openShop();
        // The search starts from the new page, because the first shop is still in the navigator
        // beneath it and has a switch of its own.
        QVERIFY(!off->findChild<QWidget *>("regionSwitch"));
        press(off->findChild<QWidget *>("package_1"));
        QVERIFY(f.shows("Este pacote não está disponível agora"));
        // Portugal counts as abroad, and with the checkout off the shop can only explain that in a
        // note.
        BuyCoins::setSystemLocale([] { return QStringLiteral("pt_PT"); });
        BuyCoins *abroadOff = openShop();
        QVERIFY(abroadOff->findChild<QWidget *>("buyAbroadNote"));
    }

    // Replies that are not what the page expects never crash it.
    // `card` is what the first package's card says, when there is one.
    void badOffers_data()
    {
        QTest::addColumn<QJsonValue>("offer");
        QTest::addColumn<QString>("card");
        QTest::newRow("a list") << QJsonValue(QJsonArray{1, 2}) << "";
        QTest::newRow("rows not a list") << QJsonValue(QJsonObject{{"rows", "x"}, {"sitePurchase", true}}) << "";
        // Numbers sent as text are read, and fractions of a centavo are cut, not rounded: 449.9
        // becomes 449, shown as 4,49. The bare 3 in the list is not a package and is passed over.
        QTest::newRow("numbers as text and reals")
            << QJsonValue(QJsonObject{{"sitePurchase", true},
                                      {"siteDiscountPercent", "10"},
                                      {"custom", QJsonObject{{"minCoins", "5"}, {"maxCoins", 20.7}, {"coinPriceCentavos", "x"}}},
                                      {"rows", QJsonArray{QJsonObject{{"id", 1}, {"coins", "70"}, {"sitePriceCentavos", 449.9}}, 3}}})
            << "70 moedas R$\u00a04,49";
        QTest::newRow("coins and price as text")
            << QJsonValue(QJsonObject{{"sitePurchase", true},
                                      {"rows", QJsonArray{QJsonObject{{"id", 1}, {"coins", "1500"}, {"sitePriceCentavos", "1500"}}}}})
            << "1.500 moedas R$\u00a015,00";
        QTest::newRow("custom without limits")
            << QJsonValue(QJsonObject{{"sitePurchase", true}, {"custom", QJsonObject{{"coinPriceCentavos", 7}}}}) << "";
    }
    void badOffers()
    {
        QFETCH(QJsonValue, offer);
        QFETCH(QString, card);
        // The odd offer replaces the service's own reply, so it has to be set before the shop asks
        // for the packages.
        f.service.set({{"walletReplies", QJsonObject{{"/wallet/packages", offer}}}});
        BuyCoins *shop = openShop();
        QVERIFY(shop);
        // An empty `card` means that the row expects no package to show; such rows only check that
        // the shop opens.
        if (!card.isEmpty()) {
            QWidget *package = f.find("package_1");
            QVERIFY(package);
            TAMVO_VERIFY_SEEN(package->findChild<TextView *>("packageCoins"));
            QCOMPARE(package->findChild<TextView *>("packageCoins")->text() + " "
                         + package->findChild<TextView *>("packagePrice")->text(),
                     card);
        }
        QTest::qWait(20);
        // The custom field exists only in the rows whose offer allows it. Typing makes the page
        // calculate with the odd limits and price.
        if (auto *field = f.find<QLineEdit>("customAmount")) {
            QTest::keyClicks(field, "10");
            QVERIFY(f.find<TextView>("customTotal"));
        }
    }

    // Without a coin price a custom amount has no total and cannot be bought.
    void customAmountWithoutCoinPrice_data()
    {
        QTest::addColumn<QJsonValue>("coinPrice");
        QTest::newRow("absent") << QJsonValue();
        QTest::newRow("zero") << QJsonValue(0);
    }
    void customAmountWithoutCoinPrice()
    {
        QFETCH(QJsonValue, coinPrice);
        QJsonObject custom{{"minCoins", 50}, {"maxCoins", 1000}};
        if (!coinPrice.isUndefined())
            custom.insert("coinPriceCentavos", coinPrice);
        f.service.set({{"walletReplies", QJsonObject{{"/wallet/packages", QJsonObject{{"sitePurchase", true}, {"custom", custom}}}}}});
        QVERIFY(openShop());
        auto *field = f.find<QLineEdit>("customAmount");
        QVERIFY(field);
        // 100 lies between the limits of 50 and 1000, so the missing price is the only thing that
        // can keep the button disabled.
        QTest::keyClicks(field, "100");
        QCOMPARE(f.find<TextView>("customTotal")->text(), QString(" "));
        QCOMPARE(f.find<GradientButton>("customBuy")->label(), QString("Comprar 100 moedas"));
        QVERIFY(!f.find<GradientButton>("customBuy")->isEnabled());
        // Both ways of buying are tried, the click and the Return key; the user gets an
        // explanation, and neither a sheet nor a request follows.
        QTest::mouseClick(f.find<GradientButton>("customBuy"), Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(f.shows("Este pacote não está disponível agora"));
        QVERIFY(!f.sheet<PaySheet>());
        QCOMPARE(f.service.requests("POST", "/wallet/purchase/site").size(), 0);
    }

    // Back in the foreground while busy, the page waits five seconds; a
    // second return starts the wait again.
    void resumeWaitRestarts()
    {
        // The purchase is answered only after five seconds, so the shop is still busy when the
        // shortened wait runs out.
        f.service.set({{"delayMs", QJsonObject{{"/wallet/purchase/site", 5000}}}});
        BuyCoins *shop = openShop();
        QVERIFY(shop);
        press(f.find("package_1"));
        press(paySheet()->findChild<QWidget *>("pay_PIX"));
        QVERIFY(shop->isBusy());
        auto *wait = shop->findChild<QTimer *>("buyResumeWait");
        QVERIFY(wait);
        // At the class's usual 0.01 the wait would last 50 ms, too short to look at halfway; 0.1
        // gives 500.
        Timers::setScale(0.1); // 5 s read as 500 ms
        // Sends Qt's own signal by hand to stand for a return to the foreground, since no real
        // window change happens in the test.
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(wait->isActive());
        QCOMPARE(wait->interval(), 500);
        // Lets more than 150 of the 500 ms pass, so that a restart can be told from a timer that
        // simply runs on.
        QTRY_VERIFY(wait->remainingTime() < 350);
        QVERIFY(shop->isBusy());
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        // The time left had fallen below 350, so it can be above that again only if the second
        // return started the wait anew.
        QVERIFY(wait->remainingTime() > 350);
        // The shop is free once the wait ends, even though the purchase call is still unanswered.
        QTRY_VERIFY(!shop->isBusy());
        // The scale is shared by all timers, and start() sets it only once for the class, so it is
        // put back here.
        Timers::setScale(0.01);
    }
};

WALLET_TEST_MAIN(TestWalletBuy)
#include "tst_wallet_buy.moc"
