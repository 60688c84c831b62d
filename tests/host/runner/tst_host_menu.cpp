// The host's application menu items and its side of the `tamvo/menu` channel.
#include "support/TestEnv.h"

#include "runner/AppDelegate.h"
#include "runner/MenuChannel.h"

#include "engine/channel/BinaryMessenger.h"
#include "engine/channel/MethodChannel.h"
#include "engine/Engine.h"

#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

using namespace tamvo;
using namespace tamvo::host;

namespace {
const QString kAbout = QStringLiteral("Sobre o Tamvo");
const QString kCheck = QStringLiteral("Verificar se há atualizações\u2026");
} // namespace

// Exercises the host's two menu items and both ends of the menu channel in one process. Most tests
// build a Host, call installMenuItems and then look at the menu's titles, the reply to a labels
// call or the method names the app end has received. The two tests that need a missing menu or
// channel use a bare AppDelegate instead. Replies and app-side deliveries arrive through the event
// loop, so a test has to wait for them before checking.
class TestHostMenu : public QObject {
    Q_OBJECT

private:
    // A fresh host for each test: engine, delegate, menu bar, menu channel
    // on the host's end and a channel on the app's end to talk to it.
    struct Host {
        // Declared first so that it is destroyed last, after the delegate and the menu bar.
        Engine engine;
        AppDelegate delegate;
        QMenuBar bar;
        QMenu *appMenu = nullptr;
        QAction *standardAbout = nullptr;
        MethodChannel *hostChannel = nullptr;
        MethodChannel *appChannel = nullptr;
        QStringList appReceived;

        // With true the menu starts as Preferências, Sobre, Sair; with false it holds only Sair.
        // The host's own items are not installed here, so a test can send labels before they
        // exist.
        explicit Host(bool withStandardAbout)
        {
            appMenu = bar.addMenu(QStringLiteral("Tamvo"));
            if (withStandardAbout) {
                appMenu->addAction(QStringLiteral("Preferências"));
                standardAbout = appMenu->addAction(QStringLiteral("Sobre"));
                // The title here differs from kAbout, so finding kAbout later shows that this item
                // was retitled.
                standardAbout->setMenuRole(QAction::AboutRole);
                // Stands in for the toolkit's own about panel. If this entry ever shows up in
                // appReceived, the item still runs its old action after the host took it over.
                QObject::connect(standardAbout, &QAction::triggered, &bar, [this] {
                    appReceived << QStringLiteral("standard-panel");
                });
            }
            appMenu->addAction(QStringLiteral("Sair"));
            delegate.setMainMenu(&bar);
            hostChannel = new MethodChannel(engine.hostMessenger(), QStringLiteral("tamvo/menu"), &engine);
            hostChannel->setMethodCallHandler(&handleMenuCall);
            setMenuChannel(hostChannel);
            // Same channel name as on the host messenger; the two ends only meet if the names
            // match.
            appChannel = new MethodChannel(engine.appMessenger(), QStringLiteral("tamvo/menu"), &engine);
            // Records just the method name and answers at once. The lambda holds this, so a Host
            // must stay where it was built.
            appChannel->setMethodCallHandler([this](const MethodCall &call, MethodChannel::ResultCallback reply) {
                appReceived << call.method;
                reply(MethodResult::success());
            });
        }

        // Sends "labels" from the app side and waits for the answer.
        MethodResult labels(const QVariant &arguments, const QString &method = QStringLiteral("labels"))
        {
            // Stays empty until the reply callback runs, which is how the wait below tells no
            // answer from an error answer.
            std::optional<MethodResult> result;
            appChannel->invokeMethod(method, arguments, [&](const MethodResult &r) { result = r; });
            // qWaitFor keeps the event loop running so that the reply can arrive. After 5 seconds
            // the caller gets an error result, which fails its own check on the kind or on
            // success.
            if (!QTest::qWaitFor([&] { return result.has_value(); }, 5000))
                return MethodResult::error(QStringLiteral("timeout"));
            return *result;
        }

        QStringList titles() const
        {
            QStringList out;
            for (QAction *a : appMenu->actions())
                out << a->text();
            return out;
        }
    };

private slots:
    void installsAfterStandardAbout()
    {
        Host host(true);
        host.delegate.installMenuItems();
        // Compares pointers: the existing item is adopted, not replaced by a new one with the same
        // role.
        QCOMPARE(host.delegate.aboutItem(), host.standardAbout);
        // Sobre is retitled in place and the check item goes right behind it, ahead of Sair.
        QCOMPARE(host.titles(), (QStringList{QStringLiteral("Preferências"), kAbout, kCheck,
                                             QStringLiteral("Sair")}));
        QVERIFY(host.delegate.checkItem()->shortcut().isEmpty());
    }

    void insertsAboutAtTopWhenMissing()
    {
        Host host(false);
        host.delegate.installMenuItems();
        QCOMPARE(host.titles(), (QStringList{kAbout, kCheck, QStringLiteral("Sair")}));
    }

    void installsOnce()
    {
        Host host(false);
        host.delegate.installMenuItems();
        // Renaming between the two installs lets the last check catch both a duplicated item and a
        // second install that resets the titles to the defaults.
        QCOMPARE(host.labels(QVariantMap{{"about", "About Tamvo"}, {"check", "Check for updates..."}})
                     .kind,
                 MethodResult::Kind::Success);
        host.delegate.installMenuItems();
        QCOMPARE(host.titles(), (QStringList{QStringLiteral("About Tamvo"),
                                             QStringLiteral("Check for updates..."), QStringLiteral("Sair")}));
    }

    // Walks through three states in which there is no application menu to fill: no menu bar, an
    // empty bar, and a bar whose first action has no submenu. The final count of 1 is the plain
    // action alone, so nothing was added to the bar either.
    void noApplicationMenu()
    {
        AppDelegate delegate;
        delegate.installMenuItems(); // no main menu
        QMenuBar empty;
        delegate.setMainMenu(&empty);
        delegate.installMenuItems(); // no items
        empty.addAction(QStringLiteral("plain")); // first item without a submenu
        delegate.installMenuItems();
        QVERIFY(!delegate.aboutItem());
        QCOMPARE(empty.actions().size(), 1);
    }

    void labels_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("about");
        QTest::addColumn<QString>("check");
        const int ok = int(MethodResult::Kind::Success);
        const int ni = int(MethodResult::Kind::NotImplemented);
        QTest::newRow("both") << QVariant(QVariantMap{{"help", "Help"}, {"about", "About Tamvo"},
                                                      {"check", "Check for updates..."}})
                              << "labels" << ok << "About Tamvo" << "Check for updates...";
        // An empty title counts as not given: about keeps its default while check still changes,
        // and the call succeeds.
        QTest::newRow("empty about kept") << QVariant(QVariantMap{{"about", ""}, {"check", "Buscar"}})
                                          << "labels" << ok << kAbout << "Buscar";
        QTest::newRow("only check") << QVariant(QVariantMap{{"check", "Buscar"}}) << "labels" << ok
                                    << kAbout << "Buscar";
        QTest::newRow("empty map") << QVariant(QVariantMap{}) << "labels" << ok << kAbout << kCheck;
        // One bad value rejects the whole map. The about text is valid here, yet kAbout is
        // expected to remain, so titles must not be applied before all values are checked.
        QTest::newRow("non-text value")
            << QVariant(QVariantMap{{"about", "About Tamvo"}, {"check", 5}}) << "labels" << ni << kAbout << kCheck;
        QTest::newRow("no arguments") << QVariant() << "labels" << ni << kAbout << kCheck;
        QTest::newRow("list") << QVariant(QVariantList{"About"}) << "labels" << ni << kAbout << kCheck;
        QTest::newRow("text") << QVariant(QStringLiteral("About")) << "labels" << ni << kAbout << kCheck;
        // A QVariantMap can only have string keys, so the integer key 1 needs an EncodableMap.
        QTest::newRow("non-text keys")
            << QVariant::fromValue(EncodableMap{{QVariant(1), QVariant(QStringLiteral("About"))}}) << "labels"
            << ni << kAbout << kCheck;
        // The arguments would be accepted under labels, so the refusal can only come from the
        // method name.
        QTest::newRow("other method") << QVariant(QVariantMap{{"about", "About Tamvo"}}) << "rename" << ni
                                      << kAbout << kCheck;
    }

    void labels()
    {
        QFETCH(QVariant, arguments);
        QFETCH(QString, method);
        QFETCH(int, kind);
        QFETCH(QString, about);
        QFETCH(QString, check);
        Host host(true);
        host.delegate.installMenuItems();
        const MethodResult result = host.labels(arguments, method);
        QCOMPARE(int(result.kind), kind);
        if (result.isSuccess())
            QVERIFY(result.value.isNull());
        QCOMPARE(host.delegate.aboutItem()->text(), about);
        QCOMPARE(host.delegate.checkItem()->text(), check);
    }

    // Titles sent before the items exist are kept and used when they appear,
    // so the menu is in the user's language from the start.
    void labelsBeforeItemsAreKept()
    {
        Host host(false);
        const MethodResult result =
            host.labels(QVariantMap{{"about", "Acerca de Tamvo"}, {"check", "Buscar actualizaciones..."}});
        QVERIFY(result.isSuccess());
        QVERIFY(result.value.isNull());
        // The call succeeds without creating any items; the menu still holds only Sair.
        QCOMPARE(host.titles(), QStringList{QStringLiteral("Sair")});
        host.delegate.installMenuItems();
        QCOMPARE(host.delegate.aboutItem()->text(), QStringLiteral("Acerca de Tamvo"));
        QCOMPARE(host.delegate.checkItem()->text(), QStringLiteral("Buscar actualizaciones..."));
    }

    void itemsTellTheAppWithoutWaiting_data()
    {
        QTest::addColumn<bool>("about");
        QTest::addColumn<QString>("method");
        QTest::newRow("about") << true << "about";
        QTest::newRow("check") << false << "checkUpdates";
    }

    void itemsTellTheAppWithoutWaiting()
    {
        QFETCH(bool, about);
        QFETCH(QString, method);
        Host host(true);
        host.delegate.installMenuItems();
        // Created after the install, so it counts only what the trigger sends.
        QSignalSpy sent(host.engine.hostMessenger(), &BinaryMessenger::messageSent);
        (about ? host.delegate.aboutItem() : host.delegate.checkItem())->trigger();
        // Sent at once, delivered later: the host never blocks on the app.
        QCOMPARE(sent.size(), 1);
        // Holds because the event loop has not run since the trigger. Any wait placed above this
        // line would let the message through and break the check.
        QVERIFY(host.appReceived.isEmpty());
        // Runs the event loop until the list matches. Comparing the whole list also rules out a
        // different method name.
        QTRY_COMPARE(host.appReceived, QStringList{method});
        QVERIFY(!host.appReceived.contains(QStringLiteral("standard-panel")));
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void noChannelNoMessage()
    {
        AppDelegate delegate;
        // The channel is set through a free function, not on the delegate, so one left by an
        // earlier test has to be cleared here.
        setMenuChannel(nullptr);
        delegate.showAbout(); // nothing to send to, nothing breaks
        QVERIFY(!menuChannel());
    }
};

TAMVO_TEST_MAIN(TestHostMenu)
#include "tst_host_menu.moc"
