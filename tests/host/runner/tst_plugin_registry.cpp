// The host registers its plugins in their fixed order, each with a service.
#include "support/TestEnv.h"

#include "runner/PluginRegistrant.h"

#include "engine/Engine.h"
#include "engine/platform/PluginKeys.h"
#include "engine/platform/PluginRegistry.h"
#include "engine/platform/Preferences.h"

using namespace tamvo;

// Registers the host's plugins on a fresh Engine per test and checks the registry's keys, its
// typed and untyped lookups, and the preferences service that comes out of it.
class TestPluginRegistry : public QObject {
    Q_OBJECT
private slots:
    void nineteenInOrder()
    {
        Engine engine;
        host::registerPlugins(engine.registry());
        QStringList expected;
        // The expected keys come from the same table the order is defined by, so the literal 19
        // and index 12 below pin the table itself against accidental edits.
        for (const char *key : PluginKeys::inOrder)
            expected << QString::fromUtf8(key);
        QCOMPARE(expected.size(), 19);
        QCOMPARE(engine.registry()->keys(), expected);
        QCOMPARE(expected.indexOf("TamvoFxPlugin"), 12);
        for (const QString &key : expected) {
            PlatformService *service = engine.registry()->service(key);
            QVERIFY2(service, qPrintable(key));
            // A service that is not there says why.
            QVERIFY(service->isSupported() || !service->unsupportedReason().isEmpty());
        }
    }

    void registeringTwiceKeepsOneEntry()
    {
        Engine engine;
        host::registerPlugins(engine.registry());
        host::registerPlugins(engine.registry());
        // A second pass replaces or skips entries: 19 keys, not 38.
        QCOMPARE(engine.registry()->keys().size(), 19);
    }

    void typedLookupSkipsUnsupported()
    {
        Engine engine;
        host::registerPlugins(engine.registry());
        QVERIFY(engine.registry()->service<Preferences>(PluginKeys::preferences));
        // The key is registered, but asking for it as Preferences has to give null, so callers
        // must test the pointer.
        QVERIFY(!engine.registry()->service<Preferences>(PluginKeys::storePurchase));
    }

    void preferencesArePrivateAndRoundTrip()
    {
        Engine engine;
        host::registerPlugins(engine.registry());
        auto *prefs = engine.registry()->service<Preferences>(PluginKeys::preferences);
        prefs->setString("tamvo.lang", "es");
        prefs->setStringList("giftSheetOrder", {"a"});
        // A second object on the same path sees only what has reached the file, so the setters
        // must have written it without a separate save.
        Preferences reread(prefs->filePath());
        QCOMPARE(reread.getString("tamvo.lang"), QStringLiteral("es"));
        QCOMPARE(reread.getStringList("giftSheetOrder"), QStringList{"a"});
        // Masks out the owner bits: mode 0600 passes, while 0644 fails on both read bits.
        QCOMPARE(QFile::permissions(prefs->filePath()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }
};

TAMVO_TEST_MAIN(TestPluginRegistry)
#include "tst_plugin_registry.moc"
