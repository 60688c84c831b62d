// The platform parameters: the labels, the sections' keys, money in fields
// and back, and the parameter page of each section against the stand-in
// service: its saved body, the unsaved-changes flag with the panel's guard,
// write-only secrets, the certificate upload, tests and activations.
#include "support/SeenByUser.h"
#include "ParamsTest.h"
#include "support/Contrast.h"
#include "support/SeenByUser.h"
#include "agency/AgencyTest.h"

#include "core/Format.h"
#include "core/Json.h"
#include "panel/Panels.h"
#include "panel/Params.h"
#include "panel/PlatformParams.h"
#include "panel/SettingsPage.h"
#include "ui/UiButtons.h"
#include "ui/Theme.h"
#include "ui/UiFields.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>

using namespace paneltest;
using tamvo::test::bodyOf;

namespace {

// Checks the platform parameters from their plain helpers up to the form page working against the
// service. The value tests call fieldLabel and PlatformParams directly, row by row. The page tests
// begin a session, load one section with open(), change it with edit() or real input, and save
// through savedBody(), which returns the body that went out. A successful save is followed by a
// reload, so a test waits for that before it relies on the fields or the unsaved-changes flag
// again. The expected texts are Portuguese, which is why the language is put back after each test.
QStringList sortedKeys(const QJsonObject &o)
{
    QStringList keys = o.keys();
    keys.sort();
    return keys;
}

} // namespace

// Qt Test pairs each slot ending in _data with the slot of the same name and runs that one once
// per row, with cleanup() after each. One fixture serves the whole class; a test that needs the
// service calls begin() first.
class TestPanelParams : public QObject {
    Q_OBJECT
    Fixture f;

    // Hands the page back once its record has loaded, so fields can be read straight away. Callers
    // check the result for null before using it.
    Params *open(const QString &section) { return paramstest::pushLoaded(f, new Params(section)); }

    // The key must have a field on this page; a key from another section yields null, which is
    // reported by name. The text is set directly, without key events, so tests about typing use
    // tamvo::test::type instead.
    static void edit(Params *page, const QString &key, const QString &text)
    {
        QVERIFY2(page->field(key), qPrintable(key));
        page->field(key)->setText(text);
    }

    QJsonObject savedBody(Params *page) { return paramstest::savedBody(f, page); }

    // Asks the service itself with the session's token, past the page, so a test sees what was
    // stored and not what the form believes.
    QJsonObject serviceRecord()
    {
        return f.service.call("GET", "/param", {}, nullptr, Session::instance()->token().toUtf8());
    }

    static bool shows(const QString &text) { return paramstest::shows(text); }

private slots:
    void initTestCase() { QVERIFY2(f.start(), qPrintable(f.service.error())); }
    // The language belongs to the whole process. Restoring it here also covers a test that fails
    // halfway through while in another language.
    void cleanup() { I18n::instance()->set("pt"); }

    void labels_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::newRow("money, no currency mark") << "efiBoletoMinCentavos" << "Boleto a partir de";
        QTest::newRow("coin price") << "coinPriceCentavos" << "Preço de 1 moeda";
        QTest::newRow("window size") << "liveSmallKbps" << "Janelinha pequena (kbps): grade de 6 e 9, lateral";
        QTest::newRow("history only") << "stripeWebhook" << "Avisos do Stripe";
        QTest::newRow("secret") << "deeparKeyIos" << "Chave da DeepAR (iPhone)";
        // A key without a label of its own comes back unchanged, and the empty key gives an empty
        // text.
        for (const char *bare : {"minAge", "mailSmtp", "mailPort", "supportEmail", "metaAppSecret", "beautyGpupixel",
                                 "videoMaxSeconds", "videoLiveEvery", ""})
            QTest::newRow(qPrintable(QString("no label: %1").arg(bare))) << bare << bare;
    }
    void labels()
    {
        QFETCH(QString, key);
        QFETCH(QString, label);
        QCOMPARE(fieldLabel(key), label);
    }

    void labelFollowsLanguage()
    {
        // The same key is asked for again after each switch, so a label kept from the first call
        // would fail here.
        QCOMPARE(fieldLabel("minWithdrawalCentavos"), QString("Saque mínimo"));
        I18n::instance()->set("en");
        QCOMPARE(fieldLabel("minWithdrawalCentavos"), QString("Minimum withdrawal"));
        I18n::instance()->set("es");
        QCOMPARE(fieldLabel("minWithdrawalCentavos"), QString("Retiro mínimo"));
    }

    void sections_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("mine");
        QTest::newRow("general number") << "general" << "streamerPercent" << true;
        QTest::newRow("general away") << "general" << "awayMinutes" << true;
        QTest::newRow("payments number is not general") << "general" << "convertBonusPercent" << false;
        QTest::newRow("comms port is not general") << "general" << "mailPort" << false;
        // "general" is not a catch-all for what the others leave: this key belongs to none of the
        // three sections and must not turn up in any of their bodies.
        QTest::newRow("integrations key is nobody's") << "general" << "liveVideoKbps" << false;
        QTest::newRow("integrations switch is nobody's") << "payments" << "beautyGpupixel" << false;
        QTest::newRow("payments money") << "payments" << "efiBoletoMinCentavos" << true;
        QTest::newRow("payments switch") << "payments" << "efiSandbox" << true;
        QTest::newRow("payments secret") << "payments" << "stripeSecretKey" << true;
        QTest::newRow("comms secret") << "comms" << "instagramAppSecret" << true;
        QTest::newRow("comms port") << "comms" << "mailImapPort" << true;
        QTest::newRow("general key in comms") << "comms" << "minAge" << false;
        // An unknown section name is treated as "general": it owns that section's keys, and, as
        // the next row shows, still none of the payments keys.
        QTest::newRow("unknown section is general") << "other" << "battleSeconds" << true;
        QTest::newRow("unknown section, payments key") << "other" << "coinPriceCentavos" << false;
    }
    void sections()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(bool, mine);
        QCOMPARE(PlatformParams::mine(section, key), mine);
    }

    void sectionSizes()
    {
        QHash<QString, int> counts;
        // A key outside all three sections adds 0 to each counter. The totals are the sizes the
        // saving tests build on: 15 keys for general, and 24 for payments with its secrets
        // included.
        for (const auto &k : PlatformParams::allKeys())
            for (const char *s : {"general", "payments", "comms"})
                counts[s] += PlatformParams::mine(s, k.first) ? 1 : 0;
        QCOMPARE(counts.value("general"), 15);
        QCOMPARE(counts.value("payments"), 24);
        QCOMPARE(counts.value("comms"), 15);
    }

    void money_data()
    {
        QTest::addColumn<QJsonValue>("centavos");
        QTest::addColumn<QString>("pt");
        QTest::addColumn<QString>("en");
        QTest::newRow("seven centavos") << QJsonValue(7) << "0,07" << "0.07";
        QTest::newRow("absent") << QJsonValue() << "0,00" << "0.00";
        // An amount sent as text is still centavos: "5000" reads as 5000 and shows as 50,00. Text
        // that is no number falls back to 0.
        QTest::newRow("numeric text, as the wallet reads it") << QJsonValue("5000") << "50,00" << "50.00";
        QTest::newRow("not a number") << QJsonValue("abc") << "0,00" << "0.00";
        QTest::newRow("whole reais") << QJsonValue(5000) << "50,00" << "50.00";
        QTest::newRow("sent as a decimal") << QJsonValue(700.0) << "7,00" << "7.00";
        // Past a double's whole digits once divided: the text keeps every centavo.
        QTest::newRow("large") << QJsonValue(double(900719925474099)) << "9007199254740,99" << "9007199254740.99";
    }
    void money()
    {
        QFETCH(QJsonValue, centavos);
        QFETCH(QString, pt);
        QFETCH(QString, en);
        QCOMPARE(PlatformParams::moneyText(centavos), pt);
        // The number comes from Json::amount and not from a column, so the absent and unreadable
        // rows give 0 and their "0,00" must read back as 0. For the first row the round trip is 7,
        // then "0,07", then 7 again.
        const qint64 expected = Json::amount(centavos, 0);
        QCOMPARE(Format::centavosOf(pt), std::optional<qint64>(expected));
        // Writing and reading both use the current language's decimal mark, so the Portuguese half
        // has to be finished before this switch.
        I18n::instance()->set("en");
        QCOMPARE(PlatformParams::moneyText(centavos), en);
        QCOMPARE(Format::centavosOf(en), std::optional<qint64>(expected));
    }

    // Each row holds two separate checks: value must show as text, and typed must be sent as sent.
    // The two halves need not match, so "15.00" shown as "15" shares a row with "abc", which sends
    // nothing.
    void numbers_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QJsonValue>("sent");
        QTest::newRow("whole") << QJsonValue(70.0) << "70" << "70" << QJsonValue(70);
        // A number is shown with a point, while a typed comma is accepted as the decimal mark:
        // "12,5" goes out as 12.5.
        QTest::newRow("half") << QJsonValue(12.5) << "12.5" << "12,5" << QJsonValue(12.5);
        QTest::newRow("absent") << QJsonValue() << "" << "" << QJsonValue();
        QTest::newRow("large") << QJsonValue(28571430) << "28571430" << " 28571430 " << QJsonValue(28571430);
        QTest::newRow("text with zeros") << QJsonValue("15.00") << "15" << "abc" << QJsonValue();
        // 1e400 is beyond the range of a double, so it counts as unreadable instead of being sent
        // as infinity.
        QTest::newRow("small") << QJsonValue(0.1) << "0.1" << "1e400" << QJsonValue();
    }
    void numbers()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        QFETCH(QString, typed);
        QFETCH(QJsonValue, sent);
        QCOMPARE(PlatformParams::numberText(value), text);
        const auto n = PlatformParams::numberOf(typed);
        // A missing number becomes a JSON null here, so it can be compared with the rows that
        // expect nothing to be sent.
        QCOMPARE(n ? QJsonValue(*n) : QJsonValue(), sent);
    }

    // Saving "general" sends its 15 number keys, unedited ones too; an
    // unreadable number is left out and its stored value stays.
    void generalSavesItsSection()
    {
        QVERIFY(f.begin());
        Params *page = open("general");
        QVERIFY(page);
        QCOMPARE(page->field("streamerPercent")->text(), QString("70"));
        // The coin price belongs to payments, so this page has no field for it.
        QVERIFY(!page->field("coinPriceCentavos"));
        const QJsonObject untouched = savedBody(page);
        QCOMPARE(untouched.size(), 15);
        QTRY_VERIFY(shows("Parâmetros salvos!"));
        for (const QString &key : untouched.keys())
            QVERIFY2(PlatformParams::mine("general", key), qPrintable(key));

        // The save above starts a reload. Waiting for it gives the edits below a clean page to
        // start from.
        QTRY_VERIFY(page->isLoaded() && !Ui::panelDirty()->value());
        edit(page, "streamerPercent", "12,5");
        edit(page, "minAge", "");
        edit(page, "battleSeconds", "abc");
        const QJsonObject sent = savedBody(page);
        // Two of the 15 fields hold no number, one empty and one "abc", which leaves 13 keys.
        QCOMPARE(sent.size(), 13);
        QCOMPARE(sent.value("streamerPercent"), QJsonValue(12.5));
        QVERIFY(!sent.contains("minAge") && !sent.contains("battleSeconds"));
        // The emptied field shows 18 again after the reload: leaving a key out of the body keeps
        // its stored value and does not clear it.
        QTRY_COMPARE(page->field("minAge")->text(), QString("18"));
        QCOMPARE(serviceRecord().value("streamerPercent"), QJsonValue(12.5));
    }

    // What is typed or switched while the reload after a save is on the way
    // stays on the page, unsaved, and goes out with the next save.
    void editsDuringTheReloadStay()
    {
        QVERIFY(f.begin());
        Params *page = open("payments");
        QVERIFY(page);
        // The delays apply to successive requests on this path: the save is answered at once and
        // the reload that follows takes three seconds. That gap is where the typing and the click
        // below happen.
        f.service.set({{"delayMs", QJsonObject{{"/param", QJsonArray{0, 3000}}}}});
        // Created after the page has loaded, the spy counts reloads alone: 0 right after the save,
        // 1 once the slow answer is in, 2 after the second save.
        QSignalSpy reloaded(page, &ParamsForm::loaded);
        QVERIFY(!savedBody(page).isEmpty());
        QCOMPARE(reloaded.count(), 0);
        QLineEdit *line = page->field("coinPriceCentavos")->lineEdit();
        line->selectAll();
        line->del();
        tamvo::test::type(line, "0,25");
        QCheckBox *boleto = page->toggle("efiBoleto");
        QVERIFY(boleto->isChecked());
        QStyleOptionButton option;
        option.initFrom(boleto);
        // The style says where the box itself is drawn, so the click lands on it even when the
        // widget is wider than its mark.
        const QRect indicator = boleto->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, boleto);
        QTest::mouseClick(boleto, Qt::LeftButton, {}, indicator.center());
        QVERIFY(!boleto->isChecked());
        // Proves that both edits were made before the answer came in. Without it the test could
        // pass on a reload that finished early.
        QCOMPARE(reloaded.count(), 0);
        QVERIFY(reloaded.wait(15000));
        QCOMPARE(page->field("coinPriceCentavos")->text(), QString("0,25"));
        QVERIFY(!boleto->isChecked());
        // The amount's visibility follows the switch on the page. The first save sent the switch
        // as on, so a reload that overwrote the edit would bring this field back.
        QVERIFY(!page->field("efiBoletoMinCentavos")->isVisible());
        QVERIFY(Ui::panelDirty()->value());
        const QJsonObject sent = savedBody(page);
        QCOMPARE(sent.value("coinPriceCentavos"), QJsonValue(25));
        QCOMPARE(sent.value("efiBoleto"), QJsonValue(false));
        // By now the service holds the same values as the page, so the reload changes nothing
        // visible and the flag comes down.
        QTRY_COMPARE(reloaded.count(), 2);
        QCOMPARE(page->field("coinPriceCentavos")->text(), QString("0,25"));
        QVERIFY(!Ui::panelDirty()->value());
    }

    // The platform keeps 100 minus the streamer's and the agency's shares: 100 - 70 - 40 gives
    // -10, in red. The live's owner keeps 100 minus the guest's share: 100 - 33.333 is shown
    // rounded as 66,67. Empty text and letters count as 0, so "abc" and 10 leave 90. A guest share
    // of -5 gives 105, also red, so a result is marked when it passes either end of 0 to 100.
    void shareLines_data()
    {
        QTest::addColumn<QString>("streamer");
        QTest::addColumn<QString>("agency");
        QTest::addColumn<QString>("guest");
        QTest::addColumn<QString>("platformLine");
        QTest::addColumn<bool>("platformRed");
        QTest::addColumn<QString>("ownerLine");
        QTest::addColumn<bool>("ownerRed");
        QTest::newRow("over 100") << "70" << "40" << "50" << "Plataforma fica com -10%" << true << "Dono da live fica com 50%" << false;
        QTest::newRow("default") << "70" << "10" << "0" << "Plataforma fica com 20%" << false << "Dono da live fica com 100%" << false;
        QTest::newRow("decimal comma") << "12,5" << "" << "33,333" << "Plataforma fica com 87,5%" << false
                                       << "Dono da live fica com 66,67%" << false;
        QTest::newRow("letters count as 0") << "abc" << "10" << "-5" << "Plataforma fica com 90%" << false
                                            << "Dono da live fica com 105%" << true;
    }
    // The two lines follow the fields while they are typed.
    void shareLines()
    {
        QFETCH(QString, streamer);
        QFETCH(QString, agency);
        QFETCH(QString, guest);
        QFETCH(QString, platformLine);
        QFETCH(bool, platformRed);
        QFETCH(QString, ownerLine);
        QFETCH(bool, ownerRed);
        QVERIFY(f.begin());
        Params *page = open("general");
        QVERIFY(page);
        for (const auto &[key, text] : {std::pair{"streamerPercent", streamer}, {"agencyPercent", agency}, {"guestSharePercent", guest}}) {
            // Clears the field and types with key events, as a user would, because the lines have
            // to follow typing. An empty text leaves the field blank.
            QLineEdit *line = page->field(key)->lineEdit();
            line->selectAll();
            line->del();
            tamvo::test::type(line, text);
        }
        auto *platform = page->findChild<TextView *>("paramsPlatformShare");
        auto *owner = page->findChild<TextView *>("paramsOwnerShare");
        QCOMPARE(platform->text(), platformLine);
        QCOMPARE(owner->text(), ownerLine);
        const QColor red = TamvoPalette::brandRed();
        // The yellow is taken from the page's own palette because it depends on the theme; the red
        // is asked for without one.
        const QColor yellow = TamvoPalette::of(page).yellow;
        QCOMPARE(platform->color(), platformRed ? red : yellow);
        QCOMPARE(owner->color(), ownerRed ? red : yellow);
    }

    // The flag follows the body, not the keystrokes; the panel's guard asks
    // before another tab replaces the page.
    void dirtyFlagAndLeaveGuard()
    {
        QVERIFY(f.begin());
        // The panel is opened just to obtain its real list of settings. The list is copied before
        // the panel is deleted, and the settings page is then pushed on its own.
        PanelShell *shell = platformPanel();
        const QList<PanelItem> items = shell->config().settings;
        delete shell;
        auto *settings = new SettingsPage(items, "general");
        f.nav->push(settings);
        Params *page = nullptr;
        // The tab's page may contain the form or be the form itself, so both are tried until one
        // of them gives it.
        QTRY_VERIFY((page = settings->tabPage()->findChild<Params *>()) || (page = qobject_cast<Params *>(settings->tabPage())));
        QTRY_VERIFY(page->isLoaded());
        QVERIFY(!Ui::panelDirty()->value());
        // The stored value is 5. Going to 6 raises the flag and going back to 5 lowers it; "5,0"
        // reads as the same number, so the body is unchanged and the flag stays down.
        edit(page, "awayMinutes", "6");
        QVERIFY(Ui::panelDirty()->value());
        edit(page, "awayMinutes", "5");
        QVERIFY(!Ui::panelDirty()->value());
        edit(page, "awayMinutes", "5,0"); // the same number
        QVERIFY(!Ui::panelDirty()->value());
        edit(page, "awayMinutes", "9");
        settings->select("payments");
        // Refusing keeps the tab and the typed 9. Agreeing to the same question further down moves
        // on to payments.
        QVERIFY(f.answer(false));
        QCOMPARE(settings->tab(), QString("general"));
        QCOMPARE(page->field("awayMinutes")->text(), QString("9"));
        settings->select("payments");
        QVERIFY(f.answer(true));
        QTRY_COMPARE(settings->tab(), QString("payments"));
        QTRY_VERIFY(!Ui::panelDirty()->value());
        // Leaving after the question drops the edit; it is not saved on the way out.
        QCOMPARE(f.service.requests("PUT", "/param").size(), 0);
    }

    // A failed save keeps the edits and the flag.
    void failedSaveKeepsEdits()
    {
        QVERIFY(f.begin());
        Params *page = open("general");
        QVERIFY(page);
        // 90 is outside the service's range of 1 to 60. The page sends it anyway, so the refusal
        // and its text come from the service.
        edit(page, "awayMinutes", "90");
        const QJsonObject sent = savedBody(page);
        QCOMPARE(sent.value("awayMinutes"), QJsonValue(90));
        QTRY_VERIFY(shows("O volta logo vai de 1 a 60 minutos."));
        QVERIFY(!page->isSaving());
        QCOMPARE(page->field("awayMinutes")->text(), QString("90"));
        QVERIFY(Ui::panelDirty()->value());
        // The one request is the load from opening the page. A refused save must not reload, as
        // the stored values would then replace what was typed.
        QCOMPARE(f.service.requests("GET", "/param").size(), 1);
    }

    // Typed, sent exactly, never shown again: the field is empty after the
    // reload and its hint says the service holds a value.
    void secretsRoundTrip()
    {
        QVERIFY(f.begin());
        Params *page = open("comms");
        QVERIFY(page);
        Field *token = page->field("whatsappToken");
        QVERIFY(token->isObscured());
        QCOMPARE(token->text(), QString());
        QCOMPARE(token->lineEdit()->placeholderText(), QString("Não configurado"));
        // The hint shows whether the service holds a value: the token has none yet, while the
        // password already does. Neither field shows any text in itself.
        QCOMPARE(page->field("mailPassword")->lineEdit()->placeholderText(), QString("Configurado. Digite para trocar."));
        // Only spaces: nothing to send, nothing changed.
        token->setText("   ");
        QVERIFY(!Ui::panelDirty()->value());
        QVERIFY(!page->body().contains("whatsappToken"));
        // The spaces around a secret are part of it and must go out untouched, although a text of
        // nothing but spaces counts as empty.
        token->setText(" s3cret key ");
        QVERIFY(Ui::panelDirty()->value());
        // An emptied secret field means "leave it as it is", so clearing it undoes the edit and
        // does not ask for the stored value to be removed.
        token->setText("");
        QVERIFY(!Ui::panelDirty()->value());
        token->setText(" s3cret key ");
        const QJsonObject sent = savedBody(page);
        QCOMPARE(sent.value("whatsappToken"), QJsonValue(" s3cret key "));
        QVERIFY(!sent.contains("mailPassword")); // left empty: the stored one stays
        QTRY_COMPARE(token->lineEdit()->placeholderText(), QString("Configurado. Digite para trocar."));
        QCOMPARE(token->text(), QString());
        QVERIFY(!Ui::panelDirty()->value());
        // The record names each secret by a flag ending in Set and never carries the value, which
        // is why the page has nothing to put back into the field.
        const QJsonObject record = serviceRecord();
        QVERIFY(!record.contains("whatsappToken") && !record.contains("mailPassword"));
        QCOMPARE(record.value("whatsappTokenSet"), QJsonValue(true));
        QCOMPARE(record.value("mailPasswordSet"), QJsonValue(true));
        // Goes through the texts recorded as shown to the user, so the secret must not slip into a
        // message either. as_const keeps the loop from detaching a copy of the shared list.
        for (const QString &shown : std::as_const(ShownTexts::instance()->texts))
            QVERIFY(!shown.contains("s3cret"));
    }

    // The IMAP test reads what was saved; the webhook's token is there to copy.
    void commsImapAndWebhook()
    {
        QVERIFY(f.begin());
        Params *page = open("comms");
        QVERIFY(page);
        // The button depends on the saved record, not on the field. Typing a server leaves it
        // disabled, and it comes on once the save has been reloaded.
        auto *test = page->findChild<QAbstractButton *>("paramsTestImap");
        QVERIFY(!test->isEnabled());
        edit(page, "mailImap", "imap.tamvo.test");
        QVERIFY(!test->isEnabled());
        savedBody(page);
        QTRY_VERIFY(test->isEnabled());
        test->click();
        QTRY_VERIFY(shows("Caixa de entrada lida: 3 e-mails novos."));
        QCOMPARE(page->findChild<QLabel *>("inboxWebhookUrlValue")->text(), QString("https://api.tamvo.test/inbox/meta/webhook"));
        page->findChild<QAbstractButton *>("inboxWebhookTokenCopy")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("tamvo-verify-7f3a91"));
        QTRY_VERIFY(shows("Token de verificação copiado"));
    }

    // Amounts from centavos and back; a switch toggled back leaves the page
    // clean; the hidden boleto amount is still saved; the wallet reads the
    // saved coin price.
    void paymentsSection()
    {
        QVERIFY(f.begin());
        Params *page = open("payments");
        QVERIFY(page);
        QCOMPARE(page->field("coinPriceCentavos")->text(), QString("0,07"));
        QCOMPARE(page->field("minWithdrawalCentavos")->text(), QString("50,00"));
        QCheckBox *boleto = page->toggle("efiBoleto");
        QVERIFY(boleto->isChecked());
        // The field has to be in view first, because the next check is about what the user can see
        // and not merely about the visible flag.
        tamvo::test::scrollIntoView(page->field("efiBoletoMinCentavos"));
        TAMVO_TRY_VERIFY_SEEN(page->field("efiBoletoMinCentavos"));
        // The switch is clicked three times: off marks the page as changed, on again matches the
        // record and clears the mark, and the last click leaves it off for the save below.
        boleto->click();
        QVERIFY(Ui::panelDirty()->value());
        QVERIFY(!page->field("efiBoletoMinCentavos")->isVisible());
        boleto->click();
        QVERIFY(!Ui::panelDirty()->value());
        boleto->click();
        edit(page, "coinPriceCentavos", "0,10");
        edit(page, "efiBoletoMinCentavos", "12,34");
        edit(page, "minWithdrawalCentavos", "R$ abc");
        const QJsonObject sent = savedBody(page);
        // Of the section's 24 keys, two secrets were not typed and one amount cannot be read, so
        // 21 go out.
        QCOMPARE(sortedKeys(sent).size(), 24 - 2 - 1); // no secret typed, one amount unreadable
        QCOMPARE(sent.value("coinPriceCentavos"), QJsonValue(10));
        QCOMPARE(sent.value("efiBoleto"), QJsonValue(false));
        // The amount's field is hidden while the switch is off, yet its edit still goes out:
        // "12,34" becomes 1234 centavos.
        QCOMPARE(sent.value("efiBoletoMinCentavos"), QJsonValue(1234));
        QCOMPARE(sent.value("sitePurchaseMacos"), QJsonValue(true));
        QVERIFY(!sent.contains("minWithdrawalCentavos"));
        QTRY_COMPARE(page->field("minWithdrawalCentavos")->text(), QString("50,00"));
        // Asks the wallet at the service, past the page, to show that the saved price reaches the
        // other place that uses it.
        const QJsonObject wallet = f.service.call("GET", "/wallet", {}, nullptr, Session::instance()->token().toUtf8());
        QCOMPARE(wallet.value("coinPriceCentavos"), QJsonValue(10));
    }

    // The switches are the app's switch rows: in both themes an unticked
    // one stands out from its row, and a tap on the row's title flips it.
    void switchRows_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void switchRows()
    {
        QFETCH(bool, dark);
        QVERIFY(f.begin());
        const ThemeMode before = AppTheme::instance()->mode();
        AppTheme::instance()->set(dark ? ThemeMode::dark : ThemeMode::light);
        // Restores the theme when the function ends, including the early return of a failed check.
        const auto back = qScopeGuard([before] { AppTheme::instance()->set(before); });
        Params *page = open("payments");
        QVERIFY(page);
        QCheckBox *android = page->toggle("sitePurchaseAndroid");
        QVERIFY(android && !android->isChecked());
        QWidget *window = page->window();
        tamvo::test::scrollIntoView(android);
        TAMVO_TRY_VERIFY_SEEN(android);
        const QImage shot = window->grab().toImage();
        const qreal dpr = shot.devicePixelRatio();
        QStyleOptionButton option;
        option.initFrom(android);
        // A SwitchButton is drawn over its whole area, so its full rectangle is measured. For
        // another check box the area is narrowed to the indicator, otherwise a caption beside it
        // could supply the contrast.
        QRect mark = android->rect();
        if (!qobject_cast<SwitchButton *>(android))
            mark = android->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, android);
        // The grabbed image is in device pixels while widget positions are logical, so both the
        // corner and the size are scaled. At a ratio of 2, a 20 by 20 mark becomes 40 by 40.
        const QRect drawn(android->mapTo(window, mark.topLeft()) * dpr, mark.size() * dpr);
        const QColor row = TamvoPalette::of(page).surface;
        QVERIFY2(tamvo::test::mostContrast(shot, drawn, row) >= 3.0,
                 qPrintable(QString::number(tamvo::test::mostContrast(shot, drawn, row))));

        auto *tile = page->findChild<QWidget *>("rowSwitch_sitePurchaseAndroid");
        QVERIFY(tile);
        auto *title = tile->findChild<QWidget *>("rowTitle");
        // The click goes to the title and not to the switch, so the row itself has to pass it on.
        tamvo::test::clickThrough(title, title->rect().center());
        QTRY_VERIFY(android->isChecked());
    }

    // A language change writes the amounts again in its own marks: an edit
    // stays an edit, one undone leaves the page clean, and all five save.
    void languageChangeKeepsAmounts()
    {
        QVERIFY(f.begin());
        Params *page = open("payments");
        QVERIFY(page);
        edit(page, "minWithdrawalCentavos", "60,00");
        // Gives the page one field with no readable value, which has nothing that could be written
        // again in the new language.
        edit(page, "siteMinCoins", "abc");
        QVERIFY(Ui::panelDirty()->value());
        I18n::instance()->set("en");
        // The first amount was never edited and the second was. Both must change their decimal
        // mark, and neither change may count as an edit.
        QCOMPARE(page->field("coinPriceCentavos")->text(), QString("0.07"));
        QCOMPARE(page->field("minWithdrawalCentavos")->text(), QString("60.00"));
        QCOMPARE(page->field("siteMinCoins")->text(), QString("abc")); // no value: kept as typed
        QVERIFY(Ui::panelDirty()->value());
        // 50.00 is the stored 5000 centavos in the new language's marks. With the coin minimum
        // also put back from the record, the page has to count as clean.
        edit(page, "minWithdrawalCentavos", "50.00");
        edit(page, "siteMinCoins", PlatformParams::numberText(page->record().value("siteMinCoins")));
        QVERIFY(!Ui::panelDirty()->value());
        edit(page, "coinPriceCentavos", "0.08");
        const QJsonObject sent = savedBody(page);
        // An amount left in the old language's marks could be misread or dropped from the body, so
        // each of the five money keys is checked for.
        for (const char *key : {"coinPriceCentavos", "minWithdrawalCentavos", "withdrawalDailyStreamerCentavos",
                                "withdrawalDailyAgencyCentavos", "efiBoletoMinCentavos"})
            QVERIFY2(sent.contains(key), key);
        QCOMPARE(sent.value("coinPriceCentavos"), QJsonValue(8));
        QCOMPARE(sent.value("minWithdrawalCentavos"), QJsonValue(5000));
    }

    void certificate_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("sent");
        QTest::newRow("a few kilobytes") << qint64(2400) << true;
        // The limit itself is still accepted; the next row, one byte longer, is the first size to
        // be refused.
        QTest::newRow("exactly 1 MiB") << Params::kMaxCertificate << true;
        QTest::newRow("one byte more") << Params::kMaxCertificate + 1 << false;
    }
    // Chosen in the file selector and sent in standard Base64 with its name;
    // only the certificate's keys change, edits and the flag stay.
    void certificate()
    {
        QFETCH(qint64, size);
        QFETCH(bool, sent);
        QVERIFY(f.begin());
        Params *page = open("payments");
        QVERIFY(page);
        QCOMPARE(page->findChild<TextView *>("paramsCertificateText")->text(), QString("Certificado não enviado"));
        QVERIFY(!page->findChild<QAbstractButton *>("paramsEfiWebhook")->isEnabled());
        QTemporaryDir dir;
        const QString path = dir.filePath("producao-tamvo.p12");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray bytes(size, '\0');
        // Since 37 is odd, any 256 bytes in a row hold each byte value once, starting 11, 48, 85.
        // Over 768 bytes each value also meets each position in a Base64 group of three, so even
        // the smallest file here yields "+" and "/", the two characters that set the standard
        // alphabet apart from the URL one.
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = char((i * 37 + 11) % 256);
        file.write(bytes);
        file.close();
        edit(page, "siteMinCoins", "60");
        // The call returns while the file selector is still open, which lets the next line choose
        // the file in it.
        page->sendCertificate();
        QVERIFY(agencytest::chooseFile(path));
        if (!sent) {
            // The size is checked on the page, before the upload: the user is told and no request
            // goes out.
            QTRY_VERIFY(shows("O certificado passa de 1 MB. Escolha o arquivo .p12 do Efí."));
            QCOMPARE(f.service.requests("POST", "/param/efi/certificate").size(), 0);
            return;
        }
        QTRY_COMPARE(f.service.requests("POST", "/param/efi/certificate").size(), 1);
        const QJsonObject body = bodyOf(f.service.requests("POST", "/param/efi/certificate").first());
        QCOMPARE(body.value("name"), QJsonValue("producao-tamvo.p12"));
        QCOMPARE(body.value("file").toString().toLatin1(), bytes.toBase64());
        QTRY_COMPARE(page->findChild<TextView *>("paramsCertificateText")->text(), QString("Certificado: producao-tamvo.p12"));
        // This button was disabled while there was no certificate. It comes on with the upload's
        // answer, without a save or a reload.
        QVERIFY(page->findChild<QAbstractButton *>("paramsEfiWebhook")->isEnabled());
        QVERIFY(shows("Certificado enviado"));
        QCOMPARE(page->field("siteMinCoins")->text(), QString("60"));
        QVERIFY(Ui::panelDirty()->value());
        // The single request is the load from opening the page. A reload here would be
        // unnecessary, and the test keeps an edit pending to see that it survives.
        QCOMPARE(f.service.requests("GET", "/param").size(), 1);
    }

    // Tests show the service's answer; activating Stripe reloads the record,
    // replacing unsaved edits.
    void testsAndActivations()
    {
        QVERIFY(f.begin());
        Params *page = open("payments");
        QVERIFY(page);
        page->findChild<QAbstractButton *>("paramsStripeTest")->click();
        QTRY_VERIFY(shows("Preencha e salve as duas chaves do Stripe."));
        // Activation needs both keys to be stored, so the button stays off until the save further
        // down has been reloaded.
        QVERIFY(!page->findChild<QAbstractButton *>("paramsStripeActivate")->isEnabled());
        page->findChild<QAbstractButton *>("paramsEfiTest")->click();
        QTRY_VERIFY(shows("Preencha o Client ID, o Client Secret e a chave Pix e envie o certificado."));

        edit(page, "stripePublishableKey", "pk_test_51abc");
        page->field("stripeSecretKey")->setText("sk_test_51xyz");
        savedBody(page);
        QTRY_VERIFY(page->findChild<QAbstractButton *>("paramsStripeActivate")->isEnabled());
        page->findChild<QAbstractButton *>("paramsStripeTest")->click();
        QTRY_VERIFY(shows("Stripe conectado (chaves de teste)."));
        QCOMPARE(page->findChild<TextView *>("paramsStripeNoticesText")->text(), QString("Avisos de pagamento ainda não ativados"));

        edit(page, "siteMaxCoins", "7");
        QVERIFY(Ui::panelDirty()->value());
        // Taken after the earlier save, whose reload is already counted, so the activation has to
        // add exactly one request to this number.
        const int loads = f.service.requests("GET", "/param").size();
        // Its reload would drop the edit: the leave guard asks first.
        page->findChild<QAbstractButton *>("paramsStripeActivate")->click();
        QVERIFY(f.answer(false));
        // Refusing the question must stop the activation before its request goes out, with the
        // edit and the flag left in place.
        QCOMPARE(f.service.requests("POST", "/param/stripe/activate").size(), 0);
        QCOMPARE(page->field("siteMaxCoins")->text(), QString("7"));
        QVERIFY(Ui::panelDirty()->value());
        page->findChild<QAbstractButton *>("paramsStripeActivate")->click();
        QVERIFY(f.answer(true));
        QTRY_VERIFY(shows("Avisos de pagamento ativados no Stripe."));
        QTRY_COMPARE(f.service.requests("GET", "/param").size(), loads + 1);
        QTRY_COMPARE(page->findChild<TextView *>("paramsStripeNoticesText")->text(), QString("Avisos de pagamento ativados no Stripe"));
        // The reload puts the stored 100000 over the typed 7. The user agreed to lose that edit,
        // so the flag comes down with it.
        QCOMPARE(page->field("siteMaxCoins")->text(), QString("100000"));
        QVERIFY(!Ui::panelDirty()->value());
    }
};

TAMVO_TEST_MAIN(TestPanelParams)
#include "tst_panel_params.moc"
