// The catalogue editor of coin packages and gifts against the stand-in
// service: create, edit and switch, money in fields from and back to integer
// centavos, and a money field that holds no amount refusing to save.
#include "AdminTest.h"

#include "core/Format.h"
#include "panel/CatalogEditor.h"

#include <QCheckBox>

using namespace paneltest;
using namespace admintest;

// Opens the one editor page with either the package or the gift configuration, works its cards and
// dialogs, and follows each value from the field through the request body to the reloaded row.
// Table tests check the two money conversions directly, moneyText for showing centavos and bodyOf
// for reading them back, and the later tests see the same rules through the dialog. The fixture
// starts once and is reset before each test, while the language is a shared setting that each test
// must leave at Portuguese. Two tests also ask the shop's own list, to see that an edit reaches
// buyers.
class TestPanelAdminCatalog : public QObject {
    Q_OBJECT
    Fixture f;

    CatalogEditor *open(const CatalogEditor::Config &config)
    {
        auto *page = new CatalogEditor(config);
        f.nav->push(page);
        // The lambda takes the bare return that QTRY_VERIFY makes on failure. After a timeout the
        // test is marked failed, yet the page is still returned.
        [&] { QTRY_VERIFY(page->isLoaded()); }();
        return page;
    }

    // A null dialog or a key outside the configuration gives null, so tests check the dialog
    // before they use its fields.
    static Field *field(QDialog *d, const QString &key) { return d ? d->findChild<Field *>("catalogField_" + key) : nullptr; }

    // Finds a row by id rather than by position. JSON values compare with their type, so the id
    // must be passed as a number: 2 matches, "2" would not.
    static QJsonObject rowOf(CatalogEditor *page, const QJsonValue &id)
    {
        for (const QJsonValue &r : page->rows())
            if (r.toObject().value("id") == id)
                return r.toObject();
        // An empty object makes later value lookups undefined, so a waiting comparison simply
        // tries again until the row appears.
        return {};
    }

    void useLanguage(const QString &code) { I18n::instance()->set(code); }

private slots:
    void initTestCase() { QVERIFY2(f.start(), qPrintable(f.service.error())); }
    void init() { QVERIFY(f.begin()); }
    // Runs after each data row, even a failed one. Without it an "en" row would leave the decimal
    // point in place for later tests that expect a comma.
    void cleanup() { useLanguage("pt"); }

    void moneyText_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QJsonValue>("centavos");
        QTest::addColumn<QString>("text");
        QTest::newRow("pt") << "pt" << QJsonValue(1990) << "19,90";
        QTest::newRow("es") << "es" << QJsonValue(1990) << "19,90";
        QTest::newRow("en") << "en" << QJsonValue(1990) << "19.90";
        // The text goes into an editable field, so it has no thousands separator: 123450 gives
        // "1234,50".
        QTest::newRow("no grouping") << "pt" << QJsonValue(123450) << "1234,50";
        QTest::newRow("absent") << "pt" << QJsonValue(QJsonValue::Undefined) << "0,00";
        QTest::newRow("null") << "en" << QJsonValue(QJsonValue::Null) << "0.00";
        // The centavos are padded to two digits: 5 gives "0,05", not "0,5".
        QTest::newRow("under one real") << "pt" << QJsonValue(5) << "0,05";
        // A double holds whole numbers exactly up to 9007199254740992, so this value arrives
        // intact, and its last centavo must survive both the way to text and the way back.
        QTest::newRow("large, exact") << "pt" << QJsonValue(double(900719925474099)) << "9007199254740,99";
        // A price may also come as text and is shown like a number. This row skips the way back,
        // which is checked for numeric values.
        QTest::newRow("price as numeric text") << "pt" << QJsonValue("1500") << "15,00";
    }
    void moneyText()
    {
        QFETCH(QString, lang);
        QFETCH(QJsonValue, centavos);
        QFETCH(QString, text);
        // Set before the conversions, since the language decides the decimal sign both when
        // writing and when reading.
        useLanguage(lang);
        QCOMPARE(CatalogEditor::moneyText(centavos), text);
        // And back to the same centavos.
        if (centavos.isDouble())
            QCOMPARE(CatalogEditor::bodyOf({{"v", "V", true}}, {text})->value("v").toDouble(), centavos.toDouble());
    }

    void body_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QJsonValue>("sent"); // undefined: refused
        // In Portuguese the point groups and the comma starts the centavos, so "1.234,50" is
        // 123450; the English row swaps the two signs for the same amount.
        QTest::newRow("grouped pt") << "pt" << "1.234,50" << QJsonValue(123450);
        QTest::newRow("grouped en") << "en" << "1,234.50" << QJsonValue(123450);
        QTest::newRow("with the symbol") << "pt" << "R$ 4,99" << QJsonValue(499);
        // An empty amount is sent as null and not as 0, so a field left blank stays distinct from
        // a typed zero.
        QTest::newRow("empty goes as null") << "pt" << "" << QJsonValue(QJsonValue::Null);
        QTest::newRow("spaces go as null") << "pt" << "   " << QJsonValue(QJsonValue::Null);
        QTest::newRow("a word") << "pt" << "dez reais" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("a typo") << "pt" << "19,9,0" << QJsonValue(QJsonValue::Undefined);
        // The point is a grouping sign here, but one digit after it is no group of three. Refusing
        // avoids a silent reading as 15 or as 1.5.
        QTest::newRow("a point read as grouping in pt") << "pt" << "1.5" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("only a sign") << "pt" << "-" << QJsonValue(QJsonValue::Undefined);
    }
    void body()
    {
        QFETCH(QString, lang);
        QFETCH(QString, typed);
        QFETCH(QJsonValue, sent);
        useLanguage(lang);
        // The money field sits between two text fields, so a refusal must report index 1, and the
        // neighbours show that text is trimmed but not converted: " 3 " goes as "3".
        const QList<CatalogEditor::CatalogField> fields{{"name", "Nome", false}, {"priceCentavos", "Preço", true}, {"sort", "Ordem", false}};
        // Starts at -1, so the 1 expected after a refusal can only have been written by bodyOf.
        int bad = -1;
        const auto body = CatalogEditor::bodyOf(fields, {"  Baú ", typed, " 3 "}, &bad);
        if (sent.isUndefined()) {
            QVERIFY(!body);
            QCOMPARE(bad, 1);
            return;
        }
        QVERIFY(body);
        QCOMPARE(*body, (QJsonObject{{"name", "Baú"}, {"priceCentavos", sent}, {"sort", "3"}}));
    }

    void newPackageFromEmptyFields()
    {
        CatalogEditor *page = open(CatalogEditor::packages());
        QCOMPARE(f.service.requests("GET", "/wallet/admin/packages").size(), 1);
        press(page->findChild<QWidget *>("catalogNew"));
        QDialog *d = formDialog("catalogDialog");
        QVERIFY(d);
        QCOMPARE(d->findChild<QLabel *>("dialogTitle")->text(), QString("Novo"));
        // Accepted with nothing typed: the dialog requires no field, and every configured key is
        // sent, text as "" and money as null. Refusing the missing name is left to the service.
        QVERIFY(answerForm("catalogDialog", true));
        QTRY_COMPARE(f.service.requests("POST", "/wallet/admin/packages").size(), 1);
        QCOMPARE(bodyOf(f.service.requests("POST", "/wallet/admin/packages").first()),
                 (QJsonObject{{"name", ""}, {"creditCentavos", QJsonValue::Null}, {"priceCentavos", QJsonValue::Null},
                              {"googleProductId", ""}, {"appleProductId", ""}, {"sort", ""}}));
        // The service refuses a nameless package; the list stays.
        QTRY_VERIFY(tamvo::test::shown("Informe o nome."));
        // A refused save doesn't reload, so the count is still the one from opening the page.
        QCOMPARE(f.service.requests("GET", "/wallet/admin/packages").size(), 1);

        press(page->findChild<QWidget *>("catalogNew"));
        d = formDialog("catalogDialog");
        field(d, "name")->setText("Cofre");
        field(d, "creditCentavos")->setText("70,00");
        field(d, "priceCentavos")->setText("1.234,50");
        // Sort 0 places the new package ahead of the existing ones, which is why the checks below
        // read the first row and the first card.
        field(d, "sort")->setText("0");
        QVERIFY(answerForm("catalogDialog", true));
        // The second list request follows the accepted save; the rows change a little later, so
        // the next line waits for them separately.
        QTRY_COMPARE(f.service.requests("GET", "/wallet/admin/packages").size(), 2);
        QTRY_COMPARE(page->rows().first().toObject().value("name"), QJsonValue("Cofre"));
        QCOMPARE(textsOf(page->body(), "catalogSubtitle").first(), QString("Vale %1 em moedas · %2").arg(Format::money(qint64(7000)), Format::money(qint64(123450))));
        // The shop offers it, its coins from the coin price.
        int status = 0;
        // Signs in as an ordinary user by calling the service directly, which leaves the app's own
        // administrator session as it is.
        const QJsonObject login = f.service.call("POST", "/user/login", {{"login", "ana@tamvo.test"}, {"password", "tamvo123"}}, &status);
        const QJsonObject offer = f.service.call("GET", "/wallet/packages", {}, &status, login.value("securityToken").toString().toUtf8());
        // The credit of 7000 centavos gives 1000 coins, so a coin costs 7 centavos; the selling
        // price of 123450 plays no part in it.
        QCOMPARE(offer.value("rows").toArray().first().toObject().value("coins"), QJsonValue(1000));
        QCOMPARE(offer.value("rows").toArray().first().toObject().value("priceCentavos"), QJsonValue(123450));
    }

    void editShowsAndSendsCentavos()
    {
        CatalogEditor *page = open(CatalogEditor::packages());
        press(cardsOf(page->body()).at(1)); // Saquinho
        QDialog *d = formDialog("catalogDialog");
        QVERIFY(d);
        QCOMPARE(d->findChild<QLabel *>("dialogTitle")->text(), QString("Editar"));
        QCOMPARE(field(d, "priceCentavos")->text(), QString("24,90"));
        QCOMPARE(field(d, "creditCentavos")->text(), QString("24,50"));
        QCOMPARE(field(d, "sort")->text(), QString("2"));
        QCOMPARE(field(d, "appleProductId")->text(), QString()); // null shows empty
        // The name is the one field changed, so the other values in the body show what an
        // untouched field sends: 2490 was shown as "24,90" and must return as 2490.
        field(d, "name")->setText("Saco cheio");
        QVERIFY(answerForm("catalogDialog", true));
        QTRY_COMPARE(f.service.requests("PUT", "/wallet/admin/packages/2").size(), 1);
        // Every configured key, unchanged money exactly, never id or isActive.
        QCOMPARE(bodyOf(f.service.requests("PUT", "/wallet/admin/packages/2").first()),
                 (QJsonObject{{"name", "Saco cheio"}, {"creditCentavos", 2450}, {"priceCentavos", 2490},
                              {"googleProductId", "coins_350"}, {"appleProductId", ""}, {"sort", "2"}}));
        QTRY_COMPARE(rowOf(page, 2).value("name"), QJsonValue("Saco cheio"));
        QCOMPARE(rowOf(page, 2).value("priceCentavos"), QJsonValue(2490));
    }

    void moneyTypoRefusesToSave()
    {
        CatalogEditor *page = open(CatalogEditor::packages());
        press(cardsOf(page->body()).first());
        QDialog *d = formDialog("catalogDialog");
        QVERIFY(d);
        // The last character is the letter O, not a zero. Dropping it would turn the price into
        // 4,99 without the user noticing.
        field(d, "priceCentavos")->setText("4,99O");
        field(d, "creditCentavos")->setText("4..90");
        d->findChild<QPushButton *>("dialogAccept")->click();
        // The first field at fault is named; the dialog keeps what was typed.
        QVERIFY(d->isVisible());
        // Both amounts are wrong, and the message names the credit because it comes before the
        // price in the field order, although the price was typed first.
        QCOMPARE(d->findChild<TextView *>("catalogProblem")->text(),
                 QString("\"Valor em moedas (R$): moedas x preço da moeda\" não é um valor. Use só números, como 19,90."));
        QTest::qWait(0);
        QCOMPARE(f.service.requests("PUT", "/wallet/admin/packages/1").size(), 0);
        // A letter inside an amount is refused, never dropped.
        field(d, "creditCentavos")->setText("");
        // The credit is now blank, which is allowed, so this refusal comes from the price alone.
        d->findChild<QPushButton *>("dialogAccept")->click();
        QVERIFY(d->isVisible());
        QTest::qWait(0);
        QCOMPARE(f.service.requests("PUT", "/wallet/admin/packages/1").size(), 0);
        // The same dialog is still open, so correcting the one field is enough: "4,99" is sent as
        // 499 and the blank credit as null.
        field(d, "priceCentavos")->setText("4,99");
        d->findChild<QPushButton *>("dialogAccept")->click();
        QTRY_COMPARE(f.service.requests("PUT", "/wallet/admin/packages/1").size(), 1);
        const QJsonObject sent = bodyOf(f.service.requests("PUT", "/wallet/admin/packages/1").first());
        QCOMPARE(sent.value("creditCentavos"), QJsonValue(QJsonValue::Null));
        QCOMPARE(sent.value("priceCentavos"), QJsonValue(499));
    }

    void giftsSwitchAndTextNumbers()
    {
        CatalogEditor *page = open(CatalogEditor::gifts());
        QCOMPARE(textsOf(page->body(), "catalogSubtitle").first(), QString("1 moedas"));
        auto *active = cardsOf(page->body()).first()->findChild<QCheckBox *>("catalogActive");
        QVERIFY(active->isChecked());
        active->click();
        // A click would normally clear the box at once. The page keeps it ticked until the
        // service's answer is loaded, so the box shows the stored state.
        QVERIFY(active->isChecked()); // until the reloaded row says otherwise
        QTRY_COMPARE(f.service.requests("PUT", "/wallet/admin/gifts/1").size(), 1);
        // The switch sends its own key alone, unlike a dialog save, which sends every configured
        // field.
        QCOMPARE(bodyOf(f.service.requests("PUT", "/wallet/admin/gifts/1").first()), (QJsonObject{{"isActive", false}}));
        QTRY_COMPARE(rowOf(page, 1).value("isActive"), QJsonValue(false));
        QVERIFY(!cardsOf(page->body()).first()->findChild<QCheckBox *>("catalogActive")->isChecked());

        // The fifth card is the gift with id 5, the id used in the requests below.
        press(cardsOf(page->body()).at(4));
        QDialog *d = formDialog("catalogDialog");
        QVERIFY(d);
        QCOMPARE(field(d, "coins")->text(), QString("15"));
        field(d, "coins")->setText(" 100 ");
        QVERIFY(answerForm("catalogDialog", true));
        QTRY_COMPARE(f.service.requests("PUT", "/wallet/admin/gifts/5").size(), 1);
        // Coins and order go as text; the service reads them as numbers.
        const QJsonObject sent = bodyOf(f.service.requests("PUT", "/wallet/admin/gifts/5").first());
        QCOMPARE(sent.value("coins"), QJsonValue("100"));
        QCOMPARE(sent.value("sort"), QJsonValue("5"));
        // The request carried the text "100", trimmed from " 100 ", and the reloaded row holds the
        // number 100, so the conversion took place in the service.
        QTRY_COMPARE(rowOf(page, 5).value("coins"), QJsonValue(100));
    }

    void packageOffSaleLeavesTheShop()
    {
        CatalogEditor *page = open(CatalogEditor::packages());
        cardsOf(page->body()).first()->findChild<QCheckBox *>("catalogActive")->click();
        // Waits until the reloaded row is off before asking the shop, or the offer could be read
        // before the change is stored.
        QTRY_COMPARE(rowOf(page, 1).value("isActive"), QJsonValue(false));
        int status = 0;
        const QJsonObject login = f.service.call("POST", "/user/login", {{"login", "ana@tamvo.test"}, {"password", "tamvo123"}}, &status);
        const QJsonObject offer = f.service.call("GET", "/wallet/packages", {}, &status, login.value("securityToken").toString().toUtf8());
        QStringList names;
        for (const QJsonValue &r : offer.value("rows").toArray())
            names << r.toObject().value("name").toString();
        // The package switched off is missing, and the remaining three keep their order.
        QCOMPARE(names, (QStringList{"Saquinho", "Baú", "Tesouro"}));
    }
};

TAMVO_TEST_MAIN(TestPanelAdminCatalog)
#include "tst_panel_admin_catalog.moc"
