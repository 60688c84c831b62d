// Tier rates, statistics readers, audio devices, stored choices, audio modes,
// the wake-lock count and the audio settings sheet.
#include "support/TestEnv.h"

#include "core/Platform.h"
#include "media/AudioSettings.h"
#include "media/LiveAudio.h"
#include "media/LiveMedia.h"

#include "engine/media/MediaEngine.h"
#include "engine/platform/Preferences.h"

#include <QJsonDocument>

using namespace tamvo::app;
using tamvo::media::MediaDevice;

// The kindOf rows put a MediaDevice in a QTest column, and QTest keeps column values in QVariant.
// That needs the type registered here, at global scope and before the first addColumn or QFETCH
// that names it.
Q_DECLARE_METATYPE(MediaDevice)

namespace {
// Label comes before group in the arguments, but the struct takes group before label. The braces
// below swap them back; keep both orders in mind when adding a field.
MediaDevice in(const QString &id, const QString &label, const QString &group = {})
{
    return {id, group, label, QStringLiteral("audioinput")};
}
MediaDevice out(const QString &id, const QString &label, const QString &group = {})
{
    return {id, group, label, QStringLiteral("audiooutput")};
}
} // namespace

// The tests put made-up device lists into the shared engine, make choices through LiveAudio's
// static functions, and check what comes back from LiveAudio, the preferences and the settings
// sheet. Engine, preferences and LiveAudio state outlive a single test, so init() clears them
// before each one. LiveAudio::resetForTesting() stands for a new run of the app: it forgets the
// state in memory but leaves the preferences, which the round-trip test relies on. Mode changes
// may come late and are polled, while the other results are read at once.
class TestLiveAudio : public QObject {
    Q_OBJECT
    tamvo::media::MediaEngine *engine = nullptr;

    tamvo::Preferences *prefs() { return Platform::preferences(); }

    // Replaces the engine's whole list. The tests then ask LiveAudio, so they also cover how it
    // follows the engine.
    void devices(const QList<MediaDevice> &list) { engine->setDevicesForTesting(list); }

private slots:
    void initTestCase()
    {
        engine = LiveMedia::engine();
        QVERIFY(engine);
    }

    // QTest calls this before every test function and every data row.
    void init()
    {
        LiveAudio::resetForTesting();
        // The reset does not touch stored choices, so without these removals a microphone saved by
        // one test would be picked up by the next.
        prefs()->remove("tamvo.audio.in");
        prefs()->remove("tamvo.audio.out");
        devices({});
    }

    void kbpsOf_data()
    {
        // "rates" is JSON text for the service's value, "full" the rate the caller asks for, and
        // "expected" the five results in the order full, half, quad, small, audio.
        QTest::addColumn<QString>("rates");
        QTest::addColumn<int>("full");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << "null" << 1500 << "1500 500 300 120 32";
        // 640.9 becomes 640, not 641: the fraction is cut off. Names missing from the object keep
        // their defaults, and full comes from the argument.
        QTest::newRow("half truncated, named full") << R"({"half": 640.9})" << 2500 << "2500 640 300 120 32";
        QTest::newRow("service full wins") << R"({"full": 900, "audio": 48})" << 2500 << "900 500 300 120 48";
        QTest::newRow("not an object") << "[1,2]" << 800 << "800 500 300 120 32";
        // Text, null and true are not numbers, so all three names fall back to 500, 300 and 120.
        QTest::newRow("text keeps the default") << R"({"half": "fast", "quad": null, "small": true})" << 1500
                                                << "1500 500 300 120 32";
    }

    void kbpsOf()
    {
        QFETCH(QString, rates);
        QFETCH(int, full);
        QFETCH(QString, expected);
        // QJsonDocument parses only an object or an array at the top level, so a bare null has to
        // be wrapped in an object and taken out again.
        const QJsonValue v = QJsonDocument::fromJson(("{\"v\":" + rates + "}").toUtf8()).object().value("v");
        const KbpsMap m = LiveQuality::kbpsOf(v, full);
        // The joined text reads only five known names. The size check catches an extra one.
        QCOMPARE(m.size(), 5);
        const QString got = QStringList{QString::number(m["full"]), QString::number(m["half"]), QString::number(m["quad"]),
                                        QString::number(m["small"]), QString::number(m["audio"])}
                                .join(' ');
        QCOMPARE(got, expected);
    }

    void tiers()
    {
        KbpsMap m = LiveQuality::kbpsOf(QJsonValue(), 1500);
        // "off" shares the 120 of the small rate, and "vip" uses the full rate. With "full"
        // removed the answer is still 1500, so a map without that key must not give 0.
        QCOMPARE(LiveQuality::videoKbps("off", m), 120);
        QCOMPARE(LiveQuality::videoKbps("vip", m), 1500);
        m.remove("full");
        QCOMPARE(LiveQuality::videoKbps("vip", m), 1500);
        QCOMPARE(LiveQuality::row("quad").maxFramerate, 24.0);
        QCOMPARE(LiveQuality::row("off").scaleDown, 8.0);
        QCOMPARE(LiveQuality::row("full").degradation, QString("maintain-resolution"));
        QCOMPARE(LiveQuality::publishFramerate("off"), 30.0);
    }

    void rtcConfig()
    {
        // No value at all is a valid configuration with an empty server list. Text, or an array
        // holding something other than objects, gives no configuration, so callers must test the
        // result before using it.
        auto ok = LiveMedia::rtcConfig(QJsonValue());
        QVERIFY(ok);
        QCOMPARE(ok->value("iceServers").toList().size(), 0);
        QCOMPARE(ok->value("bundlePolicy").toString(), QString("max-bundle"));
        QVERIFY(!LiveMedia::rtcConfig(QJsonValue("stun:x")));
        QVERIFY(!LiveMedia::rtcConfig(QJsonArray{1}));
        const auto two = LiveMedia::rtcConfig(QJsonArray{QJsonObject{{"urls", "stun:a"}}});
        QCOMPARE(two->value("iceServers").toList().at(0).toMap().value("urls").toString(), QString("stun:a"));
    }

    void audioLevelOf()
    {
        using R = tamvo::media::StatsReport;
        // For the local side the answer is 0.4, read from text with blanks around it, and not the
        // 0.2 of the media-source; the 0.9 belongs to video and must not win. For the remote side
        // the unreadable "loud" is passed over and the remote track gives 0.3.
        const QList<R> reports{
            R{{"type", "media-source"}, {"kind", "audio"}, {"audioLevel", 0.2}},
            R{{"type", "track"}, {"kind", "audio"}, {"remoteSource", false}, {"audioLevel", " 0.4 "}},
            R{{"type", "media-source"}, {"kind", "video"}, {"audioLevel", 0.9}},
            R{{"type", "inbound-rtp"}, {"mediaType", "audio"}, {"audioLevel", "loud"}},
            R{{"type", "track"}, {"kind", "audio"}, {"remoteSource", true}, {"audioLevel", 0.3}},
        };
        QCOMPARE(LiveMedia::audioLevelOf(reports, true).value_or(-1), 0.4);
        QCOMPARE(LiveMedia::audioLevelOf(reports, false).value_or(-1), 0.3);
        // Without reports there is no value, which callers can tell apart from a silent 0.0.
        QVERIFY(!LiveMedia::audioLevelOf({}, true));
    }

    void kindOf_data()
    {
        QTest::addColumn<MediaDevice>("device");
        QTest::addColumn<QString>("kind");
        // Id, label and group can each decide the kind alone, in either letter case. The "x" and
        // "a" fields carry no hint, so each row shows which field did the work.
        QTest::newRow("speaker id") << out("Speaker", "x") << "speaker";
        QTest::newRow("speakerphone label") << out("a", "Built-in Speakerphone") << "speaker";
        QTest::newRow("earpiece group") << out("a", "x", "Receiver") << "earpiece";
        QTest::newRow("bluetooth group") << in("a", "x", "bluetoothA2DP") << "bluetooth";
        QTest::newRow("wired") << in("wired-headset", "x") << "wired";
        QTest::newRow("usb") << in("a", "x", "usbAudio") << "usb";
        QTest::newRow("builtin label") << in("a", "Built-in Microphone (front)") << "builtin";
        QTest::newRow("other") << in("a", "Mesa") << "other";
        // The engine's group is "form/bus": the form decides before the bus.
        QTest::newRow("headset on usb") << in("a", "x", "headset/usb") << "wired";
        QTest::newRow("headphones on the sound card") << out("a", "x", "headphone/pci") << "wired";
        QTest::newRow("internal microphone") << in("a", "x", "internal/pci") << "builtin";
        QTest::newRow("speaker form") << out("a", "x", "speaker/pci") << "speaker";
        // Bluetooth is the exception to the form deciding first: "headset/usb" is wired, but
        // "headset/bluetooth" is bluetooth.
        QTest::newRow("bluetooth headset") << in("a", "x", "headset/bluetooth") << "bluetooth";
        // "webcam" names no kind of its own, so the bus is what remains to decide.
        QTest::newRow("webcam microphone on usb") << in("a", "x", "webcam/usb") << "usb";
    }

    void kindOf()
    {
        QFETCH(MediaDevice, device);
        QFETCH(QString, kind);
        QCOMPARE(LiveAudio::kindOf(device), kind);
    }

    void outputsCollapseSpeakersAndHideEarpiece()
    {
        // Five devices become two rows. "s2" is a speaker by its group and folds into the first
        // speaker, the earpiece is dropped, and the second "hp" repeats an id already listed.
        devices({out("speaker", "Speaker"), out("s2", "Other", "speaker"), out("earpiece", "Earpiece"),
                 out("hp", "Phones", "headphones"), out("hp", "Phones again", "headphones")});
        const auto outs = LiveAudio::outputs();
        QCOMPARE(outs.size(), 2);
        QCOMPARE(outs[0].id, QString("speaker"));
        QCOMPARE(outs[1].id, QString("hp"));
    }

    void storedChoicesRoundTrip()
    {
        const MediaDevice usb = in("usb-1", "Rode NT", "usb");
        devices({in("mic", "Built-in Microphone"), usb, out("hp", "Phones", "headphones")});
        LiveAudio::setInput(&usb);
        LiveAudio::setOutput(&LiveAudio::outputs()[0]);
        // A choice is stored as id, label and kind. The third item is the kind worked out from the
        // device, not its raw group: "headphones" is saved as "wired".
        QCOMPARE(prefs()->getStringList("tamvo.audio.in"), (QStringList{"usb-1", "Rode NT", "usb"}));
        QCOMPARE(prefs()->getStringList("tamvo.audio.out"), (QStringList{"hp", "Phones", "wired"}));

        // Read back in a new run; the re-plugged microphone has a new id.
        LiveAudio::resetForTesting();
        devices({in("mic", "Built-in Microphone"), in("usb-2", "Rode NT", "usb")});
        // "usb-1" is gone, so the stored label "Rode NT" finds the device now called "usb-2". The
        // output "hp" is not in the new list at all, yet the stored choice is still reported.
        QCOMPARE(LiveAudio::currentInputId().value_or(""), QString("usb-2"));
        QCOMPARE(LiveAudio::inputKind().value_or(""), QString("usb"));
        QCOMPARE(LiveAudio::outputId().value_or(""), QString("hp"));
        // The constraints must carry the id the device has now; the stored "usb-1" would name a
        // device that no longer exists.
        QCOMPARE(LiveAudio::audioConstraints().value("deviceId").toString(), QString("usb-2"));

        // Automatic removes the key.
        LiveAudio::setInput(nullptr);
        QVERIFY(!prefs()->contains("tamvo.audio.in"));
        QVERIFY(!LiveAudio::audioConstraints().contains("deviceId"));
    }

    void shortStoredListsAreIgnored()
    {
        // One item has an id but no label and is ignored. Two items are enough, and the kind then
        // stays empty, as the second half checks.
        prefs()->setStringList("tamvo.audio.in", {"only-id"});
        prefs()->setStringList("tamvo.audio.out", {"o1", "Out"});
        LiveAudio::load();
        QVERIFY(!LiveAudio::inputId());
        QCOMPARE(LiveAudio::outputId().value_or(""), QString("o1"));

        LiveAudio::resetForTesting();
        prefs()->setStringList("tamvo.audio.in", {"i1", "In"});
        LiveAudio::load();
        QCOMPARE(LiveAudio::inputId().value_or(""), QString("i1"));
        QCOMPARE(LiveAudio::inputLabel().value_or(""), QString("In"));
        QVERIFY(!LiveAudio::inputKind());
    }

    void modes()
    {
        // Only the addresses of these integers matter: they tell the recorder and the voice apart
        // as owners. Their values are not used.
        int streamer = 0;
        int guestVoice = 0;
        devices({in("mic", "Built-in Microphone"), out("speaker", "Speaker"), out("hp", "Phones", "headphones"),
                 in("bt", "Buds", "bluetoothHFP")});
        LiveAudio::load();
        QCOMPARE(LiveAudio::mode(), QString("listen"));
        LiveAudio::startRecording(&streamer);
        QCOMPARE(LiveAudio::mode(), QString("media")); // at once
        QVERIFY(!engine->voiceProcessing());
        LiveAudio::addVoice(&guestVoice);
        // Recording while a voice plays, with no headset chosen, asks for "call". The switch may
        // come later than the call that causes it, so it is polled for up to 3 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(LiveAudio::mode(), QString("call"), 3000);
        QVERIFY(engine->voiceProcessing());
        // Index 1 is "hp", after the speaker. Choosing wired headphones brings the mode back to
        // "media" although the voice is still playing.
        const MediaDevice wired = LiveAudio::outputs()[1];
        LiveAudio::setOutput(&wired);
        QTRY_COMPARE_WITH_TIMEOUT(LiveAudio::mode(), QString("media"), 3000);
        // With the voice gone, the Bluetooth microphone alone must bring "call" back, even though
        // the wired output is still chosen.
        LiveAudio::removeVoice(&guestVoice);
        const MediaDevice bt = LiveAudio::inputs()[1];
        LiveAudio::setInput(&bt);
        QTRY_COMPARE_WITH_TIMEOUT(LiveAudio::mode(), QString("call"), 3000);
        LiveAudio::stopRecording(&streamer);
        // Both device choices are still set here, so "listen" depends on recording having stopped.
        QTRY_COMPARE_WITH_TIMEOUT(LiveAudio::mode(), QString("listen"), 3000);
        QVERIFY(!engine->voiceProcessing());
    }

    void sameDeviceListCountsOnce()
    {
        LiveAudio::load();
        const int before = LiveAudio::changes()->value();
        // The two lists are built separately with equal contents, so the counter must compare
        // contents. Together they add 1, and the longer list adds the second.
        devices({in("a", "A")});
        devices({in("a", "A")});
        QCOMPARE(LiveAudio::changes()->value(), before + 1);
        devices({in("a", "A"), in("b", "B")});
        QCOMPARE(LiveAudio::changes()->value(), before + 2);
    }

    void keepAwakeCounts()
    {
        int a = 0, b = 0;
        // Holding twice with one owner still needs only one release: owners are remembered, not
        // the number of calls. With two owners, it stays on until both have let go.
        KeepAwake::hold(&a);
        KeepAwake::hold(&a);
        KeepAwake::release(&a);
        QVERIFY(!KeepAwake::isOn());
        KeepAwake::set(&a, true);
        KeepAwake::set(&b, true);
        KeepAwake::release(&a);
        QVERIFY(KeepAwake::isOn());
        KeepAwake::release(&b);
        QVERIFY(!KeepAwake::isOn());
        bool stopped = false;
        BackgroundAudio::start([&] { stopped = true; }, "Sair da live", "Ouvindo a live.", "Luna ao vivo");
        QVERIFY(BackgroundAudio::hasStop());
        // stop() drops the stored action without running it, so "stopped" stays false.
        BackgroundAudio::stop();
        QVERIFY(!BackgroundAudio::hasStop() && !stopped);
    }

    void deviceNames()
    {
        // The phone microphone gets a number only when there are several: position 0 of 2 gives
        // "1", and 0 of 1 gives none. A label of blanks counts as empty, and a device of no known
        // kind is numbered by its place in the list, so index 2 becomes "Microfone 3".
        const QList<MediaDevice> inputs{in("m1", "", "microphone"), in("m2", "", "microphone"), in("u", "", "usb"),
                                        in("x", "  ")};
        QCOMPARE(audioDeviceName(inputs[0], 0, true, 0, 2), QString("Microfone do celular 1"));
        QCOMPARE(audioDeviceName(inputs[1], 1, true, 1, 2), QString("Microfone do celular 2"));
        QCOMPARE(audioDeviceName(inputs[0], 0, true, 0, 1), QString("Microfone do celular"));
        QCOMPARE(audioDeviceName(inputs[2], 2, true, 2, 2), QString("Microfone USB"));
        QCOMPARE(audioDeviceName(inputs[3], 2, true, 0, 0), QString("Microfone 3"));
        QCOMPARE(audioDeviceName(out("o", ""), 1, false, 0, 0), QString("Saída de som 2"));
        // A label that only repeats the kind is replaced by the general name; a label that says
        // more is kept, as in the next check.
        QCOMPARE(audioDeviceName(out("b", "BLUETOOTH", "bluetooth"), 0, false, 0, 0), QString("Fone Bluetooth"));
        QCOMPARE(audioDeviceName(out("b", "JBL Go", "bluetooth"), 0, false, 0, 0), QString("JBL Go"));
    }

    void sheetFollowsDevicesAndChoices()
    {
        devices({in("mic", "Built-in Microphone"), out("spk", "Speakers"), out("hp-1", "Phones", "headphones")});
        const MediaDevice hp = LiveAudio::outputs()[1];
        LiveAudio::setOutput(&hp);
        int applied = 0;
        std::function<void()> finish;
        // The sheet hands over a callback to run once the change is applied. Keeping it in
        // "finish" lets the test hold the sheet in its busy state for as long as it needs.
        AudioSettingsSheet sheet([&](std::function<void()> done) {
            ++applied;
            finish = done;
        });
        sheet.show();
        QCOMPARE(sheet.inputDevices()->size(), 1);
        QVERIFY(sheet.findChild<QWidget *>("audioInputAuto")->property("chosen").toBool());
        QVERIFY(sheet.findChild<QWidget *>("audioOutput_1")->property("chosen").toBool());

        // The headset comes back under another id, same label: still chosen.
        devices({in("mic", "Built-in Microphone"), out("spk", "Speakers"), out("hp-2", "Phones", "headphones"),
                 in("usb", "Rode", "usb")});
        QCOMPARE(sheet.inputDevices()->size(), 2);
        QCOMPARE(sheet.selectedOutput().value_or(""), QString("hp-2"));
        QVERIFY(sheet.isVisible());

        // Choosing an input locks the rows until the publisher applied it.
        QTest::mouseClick(sheet.findChild<QWidget *>("audioInput_1"), Qt::LeftButton);
        QCOMPARE(applied, 1);
        QVERIFY(sheet.busy());
        QCOMPARE(sheet.currentInput().value_or(""), QString("usb"));
        // This click falls in the locked period, so it must neither start a second change nor be
        // remembered for later.
        QTest::mouseClick(sheet.findChild<QWidget *>("audioInputAuto"), Qt::LeftButton);
        QCOMPARE(applied, 1);
        finish();
        QVERIFY(!sheet.busy());
        // Had the blocked click on automatic gone through, the key would have been removed and
        // this would read an empty string.
        QCOMPARE(prefs()->getStringList("tamvo.audio.in").value(0), QString("usb"));
    }
};

TAMVO_TEST_MAIN(TestLiveAudio)
#include "tst_live_audio.moc"
