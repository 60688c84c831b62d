// The studio's look with the host's effects renderer attached to its camera:
// the renderer gets the look, the viewers are told to draw nothing, and the
// renderer's "slow" steps reach the streamer as notices.
#include "live/LiveTestUtil.h"
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"
#include "support/WidgetTestUtil.h"

#include "FxProcessor.h"
#include "plugin/FxState.h"
#include "plugin/TamvoFxPlugin.h"

#include "core/Api.h"
#include "core/I18n.h"
#include "core/Platform.h"
#include "core/Realtime.h"
#include "live/LiveFocus.h"
#include "look/LiveFxLook.h"
#include "look/LiveFxTracker.h"
#include "media/LiveMediaPublisher.h"
#include "studio/LiveStudio.h"
#include "ui/Navigator.h"
#include "ui/Theme.h"

#include "engine/Engine.h"
#include "engine/media/MediaTrack.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QJsonArray>
#include <memory>

using namespace tamvo::app;

class TestStudioFx : public QObject {
    Q_OBJECT
    tamvo::test::ServiceFixture service;
    std::unique_ptr<Navigator> nav;
    tamvo::Engine *engine = nullptr;
    TamvoFxPlugin *plugin = nullptr;

    QJsonArray fxEvents()
    {
        QJsonArray out;
        for (const QJsonValue &e : service.events())
            if (e["event"].toString() == "live:fx")
                out.append(e["payload"]);
        return out;
    }

    // The studio with its camera open and the renderer attached to it.
    LiveStudio *openAttached()
    {
        LiveStudio::open(nav.get());
        LiveStudio *studio = nullptr;
        const int wait = tamvo::test::mediaWaitMs(20000);
        if (!QTest::qWaitFor([&] { return (studio = qobject_cast<LiveStudio *>(nav->current())); }, 5000))
            return nullptr;
        if (!QTest::qWaitFor([&] { return studio->state().cameraReady && studio->publisher()->fxAttached; }, wait))
            return nullptr;
        return plugin->attachedTracks().contains(studio->publisher()->videoTrack()->id()) ? studio : nullptr;
    }

    // A click where the user sees the control: its scrolling row brought to
    // it first, then the mouse through the window.
    static void clickNamed(QWidget *within, const QString &name)
    {
        QWidget *w = nullptr;
        QVERIFY2(QTest::qWaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            for (QWidget *c : within->window()->findChildren<QWidget *>(name))
                if (c->isVisible())
                    w = c;
            return w != nullptr;
        }, 5000), qPrintable(name));
        for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
            if (auto *scroll = qobject_cast<QScrollArea *>(p))
                scroll->ensureWidgetVisible(w, 0, 0);
        tamvo::test::clickThrough(w, w->rect().center());
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        qputenv("TAMVO_MEDIA_TEST_SOURCES", "1");
        AppTheme::loadFonts();
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QVERIFY2(service.start(), qPrintable(service.error()));
        service.exportEnvironment();
        engine = new tamvo::Engine(this);
        // What the renderer draws is the renderer's own tests' business; a
        // pass-through keeps this one off the graphics device.
        TamvoFxPlugin::setProcessorFactory([](const QString &) { return std::make_shared<FxPassThrough>(); });
        plugin = new TamvoFxPlugin(engine->hostMessenger(), this);
        QCOMPARE(Platform::messenger(), engine->appMessenger());
        LiveLook::bridgePublisher();
        Api::init();
    }

    void init()
    {
        service.reset();
        I18n::instance()->set("pt");
        LiveLook::instance()->resetForTesting();
        FxState::shared().resetForTesting();
        QVERIFY(tamvo::test::signInWithNavigator(service, "rafa@tamvo.test", nav, {480, 860}));
        Realtime::instance()->connect();
        QTRY_VERIFY(Realtime::instance()->isConnected());
        tamvo::test::ShownTexts::instance()->texts.clear();
    }

    void cleanup()
    {
        nav.reset();
        QTRY_COMPARE(LiveFocus::covers()->value(), 0);
        QTRY_VERIFY(plugin->attachedTracks().isEmpty());
    }

    // A filter and a sticker chosen before and on air go to the renderer;
    // the viewers are told "none" and no faces, and no face tracking runs.
    void lookGoesToTheRenderer()
    {
        LiveLook *look = LiveLook::instance();
        look->loaded = true;
        look->filter = "warm";
        look->sticker = "cat";
        LiveStudio *studio = openAttached();
        QVERIFY(studio);
        studio->applyFx();
        QTRY_COMPARE(int(FxState::shared().settings().stickers.size()), 2);
        QVERIFY(FxState::shared().settings().filter.has_value());
        QCOMPARE(studio->state().fx.filter, QString("none"));
        QCOMPARE(studio->state().fx.sticker, QString("none"));
        QVERIFY(!studio->tracker()->running());

        studio->findChild<QAbstractButton *>("studioGoLive")->click();
        QTRY_VERIFY_WITH_TIMEOUT(studio->onAir() && studio->subscriptionCount() == 19, tamvo::test::mediaWaitMs(20000));
        QTRY_VERIFY(!fxEvents().isEmpty());
        const int sent = fxEvents().size();
        look->sticker = "crown";
        studio->applyFx();
        QTRY_VERIFY(fxEvents().size() > sent);
        for (const QJsonValue &sent : fxEvents()) {
            QCOMPARE(sent["filter"].toString(), QString("none"));
            QCOMPARE(sent["sticker"].toString(), QString("none"));
            QCOMPARE(sent["faces"].toArray().size(), 0);
        }
        QVERIFY(!studio->tracker()->running());
        QTRY_COMPARE(int(FxState::shared().settings().stickers.size()), 1);
    }

    // A look taken off in the panel as a streamer does it ("Nenhum", then
    // "Redefinir" on each tab the look touched) leaves the renderer nothing
    // to draw, so it lets the camera's frames pass and asks for no faces.
    void lookTakenOffLeavesNothingOn_data()
    {
        QTest::addColumn<QStringList>("apply");
        QTest::addColumn<QStringList>("takeOff");
        QTest::newRow("preset with skin beauty")
            << QStringList{"fxEffect_naturalGlow"} << QStringList{"fxEffectNone", "fxReset", "fxTab_beauty", "fxReset"};
        QTest::newRow("preset with a sticker") << QStringList{"fxCat_fun", "fxEffect_gatinha"}
                                               << QStringList{"fxEffectNone", "fxReset"};
        QTest::newRow("makeup look") << QStringList{"fxTab_makeup", "fxLook_glam"} << QStringList{"fxLook_none", "fxReset"};
        QTest::newRow("background") << QStringList{"fxTab_background", "fxBackground_blur"}
                                    << QStringList{"fxBackground_none", "fxReset"};
    }
    void lookTakenOffLeavesNothingOn()
    {
        QFETCH(QStringList, apply);
        QFETCH(QStringList, takeOff);
        LiveLook::instance()->loaded = true;
        LiveStudio *studio = openAttached();
        QVERIFY(studio);
        auto drawing = [] { return FxProcessor::isActive(FxState::shared().settings()); };
        clickNamed(studio, "studioEffects");
        for (const QString &name : apply)
            clickNamed(studio, name);
        QTRY_VERIFY(drawing());
        for (const QString &name : takeOff)
            clickNamed(studio, name);
        QTRY_VERIFY(!drawing());
        QVERIFY(!LiveLook::instance()->any());
        QVERIFY(!FxState::shared().settings().needsFace());
    }

    // The renderer lightening the look shows one notice per step.
    void slowStepNotices_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("notice");
        QTest::newRow("background") << "bg" << "Seu aparelho ficou sem fôlego: desligamos o fundo para a live não travar.";
        QTest::newRow("smoothing") << "smooth" << "Seu aparelho ficou sem fôlego: deixamos o Suavizar mais leve para a live não travar.";
    }
    void slowStepNotices()
    {
        QFETCH(QString, step);
        QFETCH(QString, notice);
        LiveStudio *studio = openAttached();
        QVERIFY(studio);
        FxState::shared().reportSlow(step);
        QTRY_VERIFY(tamvo::test::shown(notice));
        QCOMPARE(LiveLook::instance()->slowFx(), std::nullopt);
    }
};

TAMVO_TEST_MAIN(TestStudioFx)
#include "tst_studio_fx.moc"
