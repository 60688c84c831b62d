// The camera's way to the effects renderer: the publisher opens the test
// camera, the look attaches through the host's real plugin, and what a viewer
// receives through the stand-in service carries the look's filter.
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"
#include "support/Waits.h"

#include "plugin/TamvoFxPlugin.h"

#include "core/Api.h"
#include "core/Platform.h"
#include "core/Session.h"
#include "look/EffectsPanel.h"
#include "look/LiveFx.h"
#include "look/LiveFxLook.h"
#include "media/LiveMediaPublisher.h"
#include "media/LiveMediaViewer.h"

#include "engine/Engine.h"
#include "engine/channel/BinaryMessenger.h"
#include "engine/channel/StandardCodec.h"
#include "engine/media/MediaStream.h"

using namespace tamvo;
using namespace tamvo::app;
using tamvo::test::ServiceFixture;

namespace {
// How far a picture is from grey: the mean of max - min over its channels.
double colourfulness(const QImage &frame)
{
    // One known 32-bit format lets each scan line be read as `QRgb`, whatever format the frame
    // came in.
    const QImage img = frame.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    int n = 0;
    // Every eighth pixel of every eighth line is enough for a mean. A grey pixel adds 0, and one
    // of (200, 40, 40) adds 160.
    for (int y = 0; y < img.height(); y += 8) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); x += 8) {
            const QRgb c = line[x];
            const int hi = std::max({qRed(c), qGreen(c), qBlue(c)});
            const int lo = std::min({qRed(c), qGreen(c), qBlue(c)});
            sum += hi - lo;
            ++n;
        }
    }
    // An empty picture has no samples and gives 0, the same as a grey one, so a caller looking for
    // grey must rule out a null picture first.
    return n ? sum / n : 0;
}
} // namespace

class CameraFxE2e : public QObject {
    Q_OBJECT
    ServiceFixture service;
    Engine *engine = nullptr;
    TamvoFxPlugin *plugin = nullptr;
    // Method names sent on `tamvo/fx`, in order. The list is not cleared, so it can show that a
    // call was made but not when.
    QStringList fxCalls;

    // Turns a call that answers through a callback into one that waits. The result is optional, so
    // callers check that it holds an answer before they ask for `ok()`.
    std::optional<ApiResult> wait(const std::function<void(LiveDone)> &start, int ms = 15000)
    {
        return tamvo::test::answerWithin<ApiResult>(ms, start);
    }

private slots:
    void initTestCase()
    {
        // The environment is set before the service, engine and publisher exist, so it is in place
        // whenever they read it.
        qputenv("TAMVO_MEDIA_TEST_SOURCES", "1");
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("EGL_PLATFORM", "surfaceless");
        QVERIFY2(service.start(), qPrintable(service.error()));
        service.exportEnvironment();
        engine = new Engine(this);
        // The plugin sits on the host's messenger and the app on the other one, so calls between
        // them cross the channel as they do in the program.
        plugin = new TamvoFxPlugin(engine->hostMessenger(), this);
        QCOMPARE(Platform::messenger(), engine->appMessenger());
        connect(engine->appMessenger(), &BinaryMessenger::messageSent, this,
                [this](const QString &channel, const QByteArray &message) {
                    if (channel != QLatin1String("tamvo/fx"))
                        return;
                    // A message that does not decode as a method call is passed over.
                    if (const auto call = StandardMethodCodec::decodeCall(message))
                        fxCalls << call->method;
                });
        LiveLook::bridgePublisher();
        Api::init();
        const QJsonObject login =
            service.call("POST", "/user/login", {{"login", "luna@tamvo.test"}, {"password", "tamvo123"}});
        std::optional<ApiResult> started;
        Session::instance()->start(login, this, [&](const ApiResult &r) { started = r; });
        // `has_value` comes first: on a timeout the optional is empty and must not be
        // dereferenced.
        QVERIFY(QTest::qWaitFor([&] { return started.has_value(); }, 10000) && started->ok());
    }

    void cameraReachesTheRendererAndTheViewers()
    {
        LiveLook *look = LiveLook::instance();
        // The look is set before the camera opens, so black and white at full strength is already
        // chosen when the renderer attaches.
        look->loaded = true;
        look->filter = QStringLiteral("bw");
        look->filterAmount = 1.0;

        auto *publisher = new LivePublisher(this);
        // The spy is made before `openCamera`, so its first entry is the first change of the flag.
        QSignalSpy attachedSpy(publisher, &LivePublisher::fxAttachedChanged);
        media::MediaError err;
        QVERIFY2(publisher->openCamera(true, &err), qPrintable(err.toString()));
        QVERIFY(attachedSpy.wait(30000));
        QCOMPARE(attachedSpy.first().first().toBool(), true);
        QVERIFY(publisher->fxAttached);
        QVERIFY(fxCalls.contains("attach"));
        // Attachment is checked from three sides: the publisher's flag, the call on the channel,
        // and the plugin's own list of tracks.
        QVERIFY(plugin->attachedTracks().contains(publisher->videoTrack()->id()));

        // With the renderer attached the panel offers every tab.
        LiveFxState state;
        EffectsPanel panel(&state, publisher, [] {});
        QCOMPARE(panel.tabs(), (QStringList{"effects", "beauty", "makeup", "filters", "stickers", "background", "camera"}));

        // Publishing takes the ICE servers, so they are fetched first for the same live, 101.
        const auto ice = wait([](LiveDone done) { Api::get("/live/ice", {{"liveId", "101"}})->then(qApp, done); });
        QVERIFY(ice && ice->ok());
        const QJsonValue servers = ice->value().toObject().value("iceServers");
        const auto published =
            wait([&](LiveDone done) { publisher->publish("101", servers, 1500, false, done); });
        QVERIFY(published && published->ok());

        auto *viewer = new LiveViewer({}, this);
        const auto watched = wait([viewer](LiveDone done) { viewer->watch("101", false, false, done); });
        QVERIFY(watched && watched->ok());
        // Ten shown frames prove that video is flowing before a single picture is judged.
        QTRY_VERIFY_WITH_TIMEOUT(viewer->renderer()->framesShown() >= 10, tamvo::test::mediaWaitMs(40000));
        // The test camera's colour bars arrive grey: the filter was drawn
        // into the outgoing video.
        const QImage received = viewer->renderer()->frame();
        QVERIFY(!received.isNull());
        // The limit is 12 and not 0 because lossy video coding can leave a little colour in a grey
        // picture. The later check asks for more than 40, so the two states cannot be confused.
        QVERIFY2(colourfulness(received) < 12, qPrintable(QString::number(colourfulness(received))));
        // Back to no filter: the bars come through in colour again.
        look->filter = QStringLiteral("none");
        look->apply();
        // Polled, because frames already on their way still carry the old filter.
        QTRY_VERIFY_WITH_TIMEOUT(colourfulness(viewer->renderer()->frame()) > 40, tamvo::test::mediaWaitMs(30000));

        // Disposing detaches the renderer.
        const QString trackId = publisher->videoTrack()->id();
        viewer->dispose();
        // The track's id was copied beforehand, as it is needed after the publisher has let go of
        // its track.
        publisher->dispose();
        QVERIFY(!publisher->fxAttached);
        // The publisher's flag falls at once, but the plugin's list is polled because it may
        // follow later.
        QTRY_VERIFY_WITH_TIMEOUT(!plugin->attachedTracks().contains(trackId), tamvo::test::mediaWaitMs(5000));
        QVERIFY(fxCalls.contains("detach"));
        delete viewer;
        delete publisher;
    }
};

TAMVO_TEST_MAIN(CameraFxE2e)
#include "tst_camera_fx_e2e.moc"
