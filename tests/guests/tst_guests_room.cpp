// The room's guest seat with test sources against the stand-in service: my
// request accepted by the (scripted) streamer starts my seat, which the room
// keeps applying; the streamer withholds my microphone and removes me; a
// scripted guest's feed arrives in the room's feeds and speaks.
#include "live/LiveTestUtil.h"
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"
#include "support/WidgetTestUtil.h"

#include "core/I18n.h"
#include "core/Realtime.h"
#include "core/Timers.h"
#include "guests/GuestFeeds.h"
#include "guests/GuestSelf.h"
#include "live/LiveFocus.h"
#include "room/LivePage.h"
#include "room/LiveRoom.h"
#include "ui/Navigator.h"

#include <memory>

using namespace tamvo::app;

// Each test drives a real LiveRoom opened through the navigator, while act() plays the other
// people in the live. The service is started once and only reset between tests; the navigator is
// made anew by sign-in. Effects arrive as pushes, hence the polling checks after nearly every
// step.
class TestGuestsRoom : public QObject {
    Q_OBJECT
    tamvo::test::ServiceFixture service;
    std::unique_ptr<Navigator> nav;

    // The status is not checked, so a refused act shows up only as a later wait running out. The
    // three fixed keys are written last and win over the same keys in extra.
    void act(int userId, const QString &what, QJsonObject extra = {})
    {
        extra["liveId"] = "101";
        extra["userId"] = userId;
        extra["act"] = what;
        service.call("POST", "/__test/guests/act", extra);
    }

    // Waits in two stages, up to 10 s each: first for the page to have its room, then for the room
    // to run with a guest state. Tests dereference state().guests, so a room without one is
    // returned as nullptr, like any timeout.
    LiveRoom *openRoom()
    {
        auto *page = LivePage::open(nav.get(), "101", {}, false);
        if (!page || !QTest::qWaitFor([&] { return page->room() != nullptr; }, 10000))
            return nullptr;
        LiveRoom *room = page->room();
        if (!QTest::qWaitFor([&] { return room->state().running && room->state().guests.has_value(); }, 10000))
            return nullptr;
        return room;
    }

private slots:
    void initTestCase()
    {
        qputenv("TAMVO_MEDIA_TEST_SOURCES", "1");
        AppTheme::loadFonts();
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QVERIFY2(service.start(), qPrintable(service.error()));
        service.exportEnvironment();
        Api::init();
    }

    void init()
    {
        Timers::setScale(1.0);
        service.reset();
        I18n::instance()->set("pt");
        QVERIFY(tamvo::test::signInWithNavigator(service, "ana@tamvo.test", nav, {420, 860}));
        Realtime::instance()->connect();
        QTRY_VERIFY_WITH_TIMEOUT(Realtime::instance()->isConnected(), 10000);
        // Cleared last, so that no text shown during sign-in can satisfy a later shown() check.
        tamvo::test::ShownTexts::instance()->texts.clear();
    }

    void cleanup()
    {
        nav.reset();
        // The cover count outlives the navigator, so it must fall back to 0 before the next test
        // opens a room.
        QTRY_COMPARE(LiveFocus::covers()->value(), 0);
    }

    void acceptedWithheldRemoved()
    {
        LiveRoom *room = openRoom();
        QVERIFY(room);
        auto *audio = room->findChild<QWidget *>("roomAudio");
        QVERIFY(audio && !audio->isVisible());
        // My own tile without a seat offers nothing, not a card for myself.
        room->tapGuest(GuestInfo::from(QJsonObject{{"user", QJsonObject{{"id", 1}, {"nickname", "Ana"}}}, {"status", "PENDING"}}));
        QVERIFY(!nav->window()->findChild<QWidget *>("guestCard"));
        room->guestButton();
        QTRY_COMPARE(room->state().guestRequest.value_or(""), QString("REQUESTED"));
        act(1, "accept");
        // guestSelf() is null until the seat is made, so the pointer is tested before started() on
        // each poll.
        QTRY_VERIFY_WITH_TIMEOUT(room->guestSelf() && room->guestSelf()->started(), tamvo::test::mediaWaitMs(15000));
        QTRY_VERIFY(tamvo::test::shown("Você entrou na janelinha."));
        QTRY_VERIFY(room->state().guests->of("1") && room->state().guests->of("1")->active());
        QVERIFY(room->guestSelf()->micOn());
        // Seated, "Som da live" in the top bar opens the audio settings.
        QTRY_VERIFY(audio->isVisible());
        tamvo::test::clickThrough(audio, audio->rect().center());
        QWidget *sheet = nullptr;
        // The assignment sits inside the polled condition, so sheet holds the widget from the poll
        // that succeeded.
        QTRY_VERIFY((sheet = nav->window()->findChild<QWidget *>("audioSettingsSheet")));
        // Deleted directly, so the sheet does not stay open over the steps that follow.
        delete sheet;
        // My own seat is never received back.
        QVERIFY(!room->feeds()->watched().contains("1"));

        act(1, "withhold", {{"mic", false}});
        QTRY_VERIFY(!room->guestSelf()->micOn());
        act(1, "withhold", {{"mic", true}});
        QTRY_VERIFY(room->guestSelf()->micOn());

        act(1, "remove");
        // Removal drops the seat object itself; pointers to it must not be kept across this step.
        QTRY_VERIFY(!room->guestSelf());
        QTRY_VERIFY(!audio->isVisible());
        QVERIFY(tamvo::test::shown("O streamer tirou você da janelinha."));
        QVERIFY(!room->state().guestRequest);
    }

    void scriptedGuestArrivesInTheRoom()
    {
        LiveRoom *room = openRoom();
        QVERIFY(room);
        act(301, "sit", {{"tone", true}});
        QTRY_VERIFY_WITH_TIMEOUT(room->feeds()->rendererOf("301"), tamvo::test::mediaWaitMs(15000));
        act(301, "leave");
        // Guest 301 was the only one seated, so an empty list proves that the feed was dropped.
        QTRY_VERIFY(room->feeds()->watched().isEmpty());
    }
};

TAMVO_TEST_MAIN(TestGuestsRoom)
#include "tst_guests_room.moc"
