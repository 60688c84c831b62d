// The integrations page and the two history lists against the stand-in
// service: estimates that follow typing, the saved body, secret removal,
// readiness, copy lines and tests, and the change and invisible-entry logs.
#include "support/SeenByUser.h"
#include "ParamsTest.h"

#include "panel/Integrations.h"
#include "panel/ParamHistory.h"
#include "panel/ParamsForm.h"
#include "panel/Panels.h"
#include "panel/SettingsPage.h"
#include "ui/UiFields.h"

#include <QCheckBox>
#include <QClipboard>
#include <QJsonArray>
#include <QLineEdit>
#include <QToolButton>

using namespace paneltest;
using tamvo::test::bodyOf;

// Drives the integrations page and two history lists through real widgets, then checks both what
// the user sees and the requests that reached the local test service. One fixture is shared by the
// whole run: the service starts once, and each test calls begin() before opening a page or using
// the session token. Service state is set before a page is pushed, because a page shows what it
// loaded. Replies and messages arrive later, so checks that depend on them poll with the QTRY
// macros.
class TestPanelIntegrations : public QObject {
    Q_OBJECT
    Fixture f;

    Integrations *open() { return paramstest::pushLoaded(f, new Integrations); }
    template <typename T> T *openList() { return paramstest::pushLoaded(f, new T); }
    // Shares its name with the test slot below but takes a page. Being declared outside the slots
    // section, it is not run by Qt Test as a test of its own.
    QJsonObject savedBody(Integrations *page) { return paramstest::savedBody(f, page); }

    // Changes settings behind the page's back with the signed-in user's token, so begin() must
    // have run first. A failed QCOMPARE here leaves only this helper; the calling test is marked
    // as failed but carries on.
    void put(const QJsonObject &body)
    {
        int status = 0;
        f.service.call("PUT", "/param", body, &status, Session::instance()->token().toUtf8());
        QCOMPARE(status, 200);
    }

    static bool shows(const QString &text) { return paramstest::shows(text); }

    // Collects every match rather than the first, so comparing with a one-item list also proves
    // that the card holds exactly one such label. A null name matches all text views inside the
    // widget.
    static QStringList texts(QWidget *card, const QString &name)
    {
        QStringList out;
        for (auto *v : card->findChildren<TextView *>(name))
            out << v->text();
        return out;
    }

private slots:
    void initTestCase() { QVERIFY2(f.start(), qPrintable(f.service.error())); }

    void estimates_data()
    {
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("small");
        QTest::addColumn<QString>("audio");
        QTest::addColumn<QString>("seats");
        QTest::addColumn<QString>("topLine");
        QTest::addColumn<QStringList>("layout");
        QTest::newRow("all empty: defaults") << "" << "" << "" << "" << "0.36" << QStringList{"0.62", "0.58", "0.13"};
        // Only the top line and the second layout figure move (0.58 to 0.67), so this row also
        // shows that the grid and the full conversation do not depend on the top quality.
        QTest::newRow("top quality typed") << "1000" << "" << "" << "" << "0.45" << QStringList{"0.62", "0.67", "0.13"};
        QTest::newRow("unreadable uses defaults") << "8x" << "" << "" << "" << "0.36" << QStringList{"0.62", "0.58", "0.13"};
        // The figures fit kbps × 3600 / 8 / 1,000,000. The top line is 2500 kbps, or 1.125 GB,
        // shown as 1.13. The spotlight fits 2500 + 3 × 200 + 4 × 64 = 3356 kbps, or 1.51 GB. The
        // full conversation fits 13 × 64 = 832 kbps, or 0.37 GB.
        QTest::newRow("every input") << "2500" << "200" << "64" << "12" << "1.13" << QStringList{"1.07", "1.51", "0.37"};
        // A typed zero counts as a value and must not fall back to the defaults as a blank does.
        QTest::newRow("zero") << "0" << "0" << "0" << "0" << "0.00" << QStringList{"0.00", "0.00", "0.00"};
    }
    // Recomputed as each key is typed, with a point in every language.
    void estimates()
    {
        QFETCH(QString, top);
        QFETCH(QString, small);
        QFETCH(QString, audio);
        QFETCH(QString, seats);
        QFETCH(QString, topLine);
        QFETCH(QStringList, layout);
        QVERIFY(f.begin());
        Integrations *page = open();
        QVERIFY(page);
        // The loaded page already holds stored numbers. Blanking them all first makes the empty
        // columns exercise the page's own defaults, and leaves typed text with nothing to append
        // to.
        for (const QString &key : Integrations::numericKeys())
            page->field(key)->setText("");
        // An empty column types nothing, so that field stays blank from the loop above.
        for (const auto &[key, text] : {std::pair{"liveVideoKbps", top}, {"liveSmallKbps", small}, {"liveAudioKbps", audio},
                                        {"liveTalkSeats", seats}}) {
            QLineEdit *line = page->field(key)->lineEdit();
            // The field takes digits only, as the number keyboard does.
            line->setValidator(nullptr);
            tamvo::test::type(line, text);
        }
        QCOMPARE(page->findChild<TextView *>("estimateTop")->text(),
                 QString("Cada espectador recebe até %1 GB por hora de live. Na Cloudflare, os primeiros 1.000 GB do mês são grátis.").arg(topLine));
        QCOMPARE(page->findChild<TextView *>("estimateLayout")->text(),
                 QString("Por espectador, por hora: grade de 9 até %1 GB, destaque com 3 convidados até %2 GB e conversa cheia até %3 GB.")
                     .arg(layout[0], layout[1], layout[2]));
        // The language is shared by the whole process, so it goes back to Portuguese afterwards;
        // the later tests compare Portuguese texts.
        I18n::instance()->set("en");
        QVERIFY(page->topEstimate().contains(topLine + " GB"));
        I18n::instance()->set("pt");
    }

    // Ids trimmed and always sent, numbers whole or left out, secrets trimmed
    // and only when more than spaces.
    void savedBody()
    {
        QVERIFY(f.begin());
        Integrations *page = open();
        QVERIFY(page);
        QCOMPARE(page->field("liveVideoKbps")->text(), QString("800"));
        // Spaces alone in a secret count as no edit: the page stays clean here, and the key must
        // be missing from the body sent below.
        page->field("cfTurnKeyToken")->setText("   ");
        QVERIFY(!Ui::panelDirty()->value());
        page->field("cfRealtimeAppId")->setText("  app-123 ");
        page->field("cfTurnKeyId")->setText("");
        page->field("liveAudioKbps")->setText("");
        page->field("liveHalfKbps")->setText("450");
        // Only the outer spaces go. The inner one survives, so the body must carry "tok en".
        page->field("cfRealtimeAppToken")->setText("  tok en  ");
        page->toggle("beautyGpupixel")->click();
        QVERIFY(Ui::panelDirty()->value());
        const QJsonObject sent = savedBody(page);
        QCOMPARE(sent.value("cfRealtimeAppId"), QJsonValue("app-123"));
        QCOMPARE(sent.value("cfTurnKeyId"), QJsonValue(""));
        QVERIFY(!sent.contains("liveAudioKbps"));
        QCOMPARE(sent.value("liveHalfKbps"), QJsonValue(450));
        QCOMPARE(sent.value("cfRealtimeAppToken"), QJsonValue("tok en"));
        QVERIFY(!sent.contains("cfTurnKeyToken"));
        QCOMPARE(sent.value("beautyGpupixel"), QJsonValue(true));
        // Ten keys: nine, less the blank audio rate, plus the typed app token and the switch. The
        // count catches any extra key that the checks above do not name, such as another secret
        // sent without being typed.
        QCOMPARE(sent.size(), 9 - 1 + 1 + 1);
        QTRY_VERIFY(shows("Integrações salvas!"));
        // The blank rate was left out of the body, so the stored 32 still stands and returns to
        // the field once the save is done.
        QTRY_COMPARE(page->field("liveAudioKbps")->text(), QString("32"));
        // A stored secret is never put back in its field; only the placeholder tells that one
        // exists.
        QCOMPARE(page->field("cfRealtimeAppToken")->text(), QString());
        QCOMPARE(page->field("cfRealtimeAppToken")->lineEdit()->placeholderText(), QString("Configurado. Digite para trocar."));
        QVERIFY(!Ui::panelDirty()->value());
        QTRY_COMPARE(page->findChild<TextView *>("readyCloudflareText")->text(), QString("Transmissão pronta"));
    }

    // Removing asks first; its reload would replace unsaved edits, so the
    // leave guard asks before that.
    void removeSecret()
    {
        QVERIFY(f.begin());
        // Stored before the page opens, so that the page loads with a secret to remove and shows
        // its button. The other secret has none stored, and its button stays hidden.
        put({{"cfTurnKeyToken", "turn-secret"}});
        Integrations *page = open();
        QVERIFY(page);
        auto *remove = page->findChild<QToolButton *>("remove_cfTurnKeyToken");
        TAMVO_VERIFY_SEEN(remove);
        QVERIFY(page->findChild<QToolButton *>("remove_deeparKeyWeb")->isHidden());
        page->field("liveVideoKbps")->setText("1200");
        // Counted after the setup call, so that later comparisons see only what the page sends.
        const int before = f.service.requests("PUT", "/param").size();
        remove->click();
        // Refusing the first question ends it there, with no request. Accepting it with an unsaved
        // edit brings up the second question, and refusing that one must also send nothing.
        QVERIFY(f.answer(false));
        QCOMPARE(f.service.requests("PUT", "/param").size(), before);
        remove->click();
        QVERIFY(f.answer(true));
        QTRY_VERIFY(tamvo::test::showsNow("Sair sem salvar?"));
        QVERIFY(f.answer(false)); // the edit stays, nothing is removed
        QCOMPARE(page->field("liveVideoKbps")->text(), QString("1200"));
        QVERIFY(Ui::panelDirty()->value());
        QCOMPARE(f.service.requests("PUT", "/param").size(), before);
        remove->click();
        QVERIFY(f.answer(true));
        QVERIFY(f.answer(true));
        QTRY_COMPARE(f.service.requests("PUT", "/param").size(), before + 1);
        const QJsonObject sent = bodyOf(f.service.requests("PUT", "/param").last());
        // The body holds the one key set to null. The unsaved 1200 is not slipped in with the
        // removal.
        QCOMPARE(sent, QJsonObject({{"cfTurnKeyToken", QJsonValue::Null}}));
        // Waiting for the button to hide lets the reload finish, so the checks after it can
        // compare at once. The reload drops the typed 1200 and brings back the stored 800.
        QTRY_VERIFY(remove->isHidden());
        QCOMPARE(page->field("cfTurnKeyToken")->lineEdit()->placeholderText(), QString("Não configurado"));
        QCOMPARE(page->field("liveVideoKbps")->text(), QString("800"));
        QVERIFY(!Ui::panelDirty()->value());
    }

    // Readiness and addresses come from the service; tests show its answer.
    void storesAndTests()
    {
        QVERIFY(f.begin());
        // Without an address for Apple notices the page hides that whole panel, while the Google
        // one stays visible.
        f.service.set({{"params", QJsonObject{{"appleNotificationUrl", QJsonValue::Null}}}});
        Integrations *page = open();
        QVERIFY(page);
        QCOMPARE(page->findChild<TextView *>("readyGoogleText")->text(), QString("Compras pela Google prontas"));
        QCOMPARE(page->findChild<TextView *>("readyAppleText")->text(),
                 QString("Compras pela Apple desligadas: falta a chave no servidor"));
        QVERIFY(page->findChild<QWidget *>("googleRtdnPanel")->isVisible());
        QVERIFY(page->findChild<QWidget *>("appleNotificationsPanel")->isHidden());
        page->findChild<QAbstractButton *>("testGoogle")->click();
        QTRY_VERIFY(shows("Google Play conectada."));
        page->findChild<QAbstractButton *>("testApple")->click();
        QTRY_VERIFY(shows("Falta a chave da Apple no servidor."));
        page->findChild<QAbstractButton *>("testCloudflare")->click();
        QTRY_VERIFY(shows("Falta o App ID e o token do SFU."));
        page->findChild<QAbstractButton *>("googleRtdnCopy")->click();
        // The clipboard is filled during the click itself, so it is compared without waiting; only
        // the message needs polling.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("https://api.tamvo.test/store/google/rtdn"));
        QTRY_VERIFY(shows("Endereço do aviso em tempo real (Pub/Sub push) copiado"));
    }

    // Alone the page offers the history; inside the settings page it does not.
    void historyButton()
    {
        QVERIFY(f.begin());
        Integrations *page = open();
        QVERIFY(page);
        TAMVO_VERIFY_SEEN(page->historyButton());
        page->historyButton()->click();
        QTRY_VERIFY(qobject_cast<ParamHistory *>(f.nav->currentWidget()));

        PanelShell *shell = platformPanel();
        // The list is copied out, so it stays valid after the shell is deleted on the next line.
        const QList<PanelItem> items = shell->config().settings;
        delete shell;
        auto *settings = new SettingsPage(items, "integrations");
        f.nav->push(settings);
        Integrations *inside = nullptr;
        // The inner page may not exist yet when this starts, so each poll looks it up again and
        // then waits for it to load.
        QTRY_VERIFY((inside = settings->findChild<Integrations *>()) && inside->isLoaded());
        QVERIFY(!inside->historyButton()->isVisible());
        QVERIFY(!inside->findChild<QWidget *>("pageFrameActions")->isVisible());
    }

    // Who changed what, in the reply's order; the service's own changes read
    // "Sistema"; keys without a label show as themselves.
    void paramHistory()
    {
        QVERIFY(f.begin());
        put({{"coinPriceCentavos", 9}, {"minAge", 16}, {"streamerPercent", 70.0}});
        auto *page = openList<ParamHistory>();
        QVERIFY(page);
        QVERIFY(page->rows().size() >= 2);
        const auto cards = page->findChildren<QWidget *>("historyCard");
        // Each loaded row must have its own card, none dropped or doubled.
        QCOMPARE(cards.size(), page->rows().size());
        // 70 was already stored: only the two changed keys are recorded.
        QCOMPARE(texts(cards[0], "historyFields"), QStringList{"Preço de 1 moeda · minAge"});
        QCOMPARE(texts(cards[0], "historyWho"), QStringList{"Equipe Tamvo (@admin)"});
        QVERIFY(!texts(cards[0], "historyAt").first().isEmpty());
        QCOMPARE(texts(cards[2], "historyWho"), QStringList{"Sistema"});
        QCOMPARE(texts(cards[2], "historyFields"), QStringList{"Aviso do Pix no Efí"});
    }

    void historyReplies_data()
    {
        QTest::addColumn<QJsonValue>("reply");
        QTest::addColumn<int>("cards");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("at");
        // An object in place of the array must lead to the empty state, even though it has a list
        // inside.
        QTest::newRow("not a list") << QJsonValue(QJsonObject{{"rows", QJsonArray{}}}) << 0 << "" << "";
        QTest::newRow("empty") << QJsonValue(QJsonArray{}) << 0 << "" << "";
        // A row that is partly unreadable still gets its card, with blank time and fields, rather
        // than disappearing from the record.
        QTest::newRow("bad date, no fields")
            << QJsonValue(QJsonArray{QJsonObject{{"user", QJsonValue::Null}, {"at", "ontem"}}}) << 1 << "" << "";
        // Midday UTC falls on 1 March in nearly every time zone, and only the start of the text is
        // compared, so the hour shown is left open.
        QTest::newRow("unknown key")
            << QJsonValue(QJsonArray{QJsonObject{{"user", QJsonValue::Null}, {"at", "2026-03-01T12:30:00Z"}, {"fields", QJsonArray{"novaChave", "efiCertificate"}}}})
            << 1 << "novaChave · Certificado do Efí" << "01/03/2026";
    }
    void historyReplies()
    {
        QFETCH(QJsonValue, reply);
        QFETCH(int, cards);
        QFETCH(QString, fields);
        QFETCH(QString, at);
        QVERIFY(f.begin());
        f.service.set({{"paramLogReply", reply}});
        auto *page = openList<ParamHistory>();
        QVERIFY(page);
        const auto shown = page->findChildren<QWidget *>("historyCard");
        QCOMPARE(shown.size(), cards);
        // The empty notice and the cards exclude each other: the notice exists exactly when there
        // are no cards.
        QCOMPARE(page->findChild<QWidget *>("historyEmpty") != nullptr, cards == 0);
        if (cards) {
            QCOMPARE(texts(shown[0], "historyFields"), QStringList{fields});
            const QString time = texts(shown[0], "historyAt").first();
            // A row without an expected date demands an empty time, since every text starts with
            // an empty prefix and startsWith would prove nothing.
            QVERIFY2(at.isEmpty() ? time.isEmpty() : time.startsWith(at), qPrintable(time));
            QCOMPARE(texts(shown[0], "historyWho"), QStringList{"Sistema"});
        }
    }

    void ghostHistory()
    {
        QVERIFY(f.begin());
        auto *page = openList<GhostHistory>();
        QVERIFY(page);
        const auto cards = page->findChildren<QWidget *>("historyCard");
        QCOMPARE(cards.size(), 4);
        QCOMPARE(texts(cards[0], "historyWhat"), QStringList{"Começou a gravar · @luna"});
        QCOMPARE(cards[0]->findChild<IconView *>("historyIcon")->glyph(), ParamsIcons::record);
        QCOMPARE(texts(cards[1], "historyWhat"), QStringList{"Parou de gravar · @luna"});
        QCOMPARE(cards[1]->findChild<IconView *>("historyIcon")->glyph(), ParamsIcons::stopCircle);
        QCOMPARE(texts(cards[2], "historyWhat"), QStringList{"Entrou invisível · @caio"});
        QCOMPARE(texts(cards[2], "historyWho"), QStringList{"Equipe Tamvo (@admin)"});
        // A deleted account takes the place of the name on either side, both the one entered upon
        // and the one who entered.
        QCOMPARE(texts(cards[3], "historyWhat"), QStringList{"Entrou invisível · Conta excluída"});
        QCOMPARE(texts(cards[3], "historyWho"), QStringList{"Conta excluída"});

        // The first list has already loaded, so the new reply is seen only by a second page opened
        // after it.
        f.service.set({{"ghostLogReply", QJsonArray{}}});
        auto *empty = openList<GhostHistory>();
        QVERIFY(empty);
        QVERIFY(empty->findChild<QWidget *>("historyEmpty"));
        QVERIFY(texts(empty->findChild<QWidget *>("historyEmpty"), QString()).contains("Nenhum acesso invisível ainda"));
    }

    // Only administrators read the record.
    void refusedToOthers()
    {
        QVERIFY(f.begin("ana@tamvo.test"));
        // Pushed by hand instead of through open(), because this page must be refused and never
        // reach the loaded state.
        auto *page = new Integrations;
        f.nav->push(page);
        QTRY_VERIFY(shows("Só administradores podem fazer isso."));
        QVERIFY(!page->isLoaded());
        int status = 0;
        // The same user calls the service directly: the 403 shows that the service itself refuses
        // the change, whatever the page does.
        f.service.call("PUT", "/param", {{"minAge", 10}}, &status, Session::instance()->token().toUtf8());
        QCOMPARE(status, 403);
    }
};

// The class with Q_OBJECT lives in a .cpp file, so the moc output is included after it; without
// that the meta-object code would be missing at link time.
TAMVO_TEST_MAIN(TestPanelIntegrations)
#include "tst_panel_integrations.moc"
