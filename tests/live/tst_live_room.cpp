// The live room against the stand-in service: the broadcast page and its
// refusals, joining with the snapshot, leaving in order, watch retries,
// trying again after a refusal, the room's events (entered and preview,
// other broadcasts and malformed payloads), moderation, the guest seat, the
// feed preview in a small host, and rejoining after a lost connection.
#include "LiveTestUtil.h"
#include "support/ServiceFixture.h"
#include "support/SeenByUser.h"
#include "support/WidgetTestUtil.h"
#include "support/TestEnv.h"

#include "core/I18n.h"
#include "core/Realtime.h"
#include "core/Session.h"
#include "core/Timers.h"
#include "live/GiftSend.h"
#include "live/GiftSheet.h"
#include "live/Goals.h"
#include "live/LiveFocus.h"
#include "live/Likes.h"
#include "room/LivePage.h"
#include "live/LiveOverlay.h"
#include "room/LiveRoom.h"
#include "media/LiveAudio.h"
#include "media/LiveMediaViewer.h"
#include "profile/MiniProfile.h"
#include "profile/Report.h"
#include "profile/UserProfile.h"
#include "ui/FocusRing.h"
#include "ui/Navigator.h"
#include "ui/UiText.h"
#include "wallet/BuyCoins.h"

#include <QClipboard>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QPushButton>
#include <memory>

using namespace tamvo::app;

using tamvo::test::json;

class TestLiveRoom : public QObject {
    Q_OBJECT
    tamvo::test::ServiceFixture service;
    std::unique_ptr<Navigator> nav;

    bool signIn(const QString &who)
    {
        if (!tamvo::test::signInWithNavigator(service, who, nav, {420, 860}))
            return false;
        // Rooms ask once connected, so each join is sent once.
        Realtime::instance()->connect();
        return QTest::qWaitFor([] { return Realtime::instance()->isConnected(); }, 10000);
    }

    // Opens a page and waits until its room joined.
    LiveRoom *openRoom(const QString &id = "101", const QJsonObject &record = {})
    {
        auto *page = LivePage::open(nav.get(), id, record, false);
        if (!page || !QTest::qWaitFor([&] { return page->room() != nullptr; }, 10000))
            return nullptr;
        LiveRoom *room = page->room();
        if (!QTest::qWaitFor([&] { return room->state().running && joinedEvents(id) > 0 && room->viewer(); }, 10000))
            return nullptr;
        return room;
    }

    int joinedEvents(const QString &id, const QString &event = "live:join")
    {
        int n = 0;
        for (const QJsonValue &e : service.events())
            if (e["event"].toString() == event && e["payload"]["liveId"].toVariant().toString() == id)
                ++n;
        return n;
    }

    QStringList eventNames()
    {
        QStringList out;
        for (const QJsonValue &e : service.events())
            out << e["event"].toString();
        return out;
    }

    // The counts of the like batches the service received.
    QList<int> likesSent()
    {
        QList<int> out;
        for (const QJsonValue &e : service.events())
            if (e["event"].toString() == "live:like")
                out << e["payload"]["count"].toInt();
        return out;
    }

    bool confirm(bool yes) { return tamvo::test::answerConfirm(nav.get(), yes); }

    void emitTo(const QString &event, const QJsonValue &payload, const QString &room = "live:101")
    {
        service.emitEvent(event, payload, room);
    }

private slots:
    void initTestCase()
    {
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
        QVERIFY(signIn("ana@tamvo.test"));
        QCOMPARE(LiveFocus::covers()->value(), 0);
    }

    void cleanup()
    {
        nav.reset();
        QTRY_COMPARE(LiveFocus::covers()->value(), 0);
    }

    // Opened with no record: the page loads it, the room joins and draws the
    // snapshot, the media plays; closing leaves in order.
    void watchAndLeave()
    {
        const int opened = LiveFocus::liveOpened()->value();
        // Until the record arrives the page shows that it is loading.
        service.set({{"delayMs", QJsonObject{{"/live/101", 400}}}});
        auto *page = LivePage::open(nav.get(), "101", {}, false);
        QVERIFY(page->findChild<QWidget *>("livePageLoading"));
        QVERIFY(!page->room());
        QTRY_VERIFY(page->room());
        QVERIFY(!page->findChild<QWidget *>("livePageLoading"));
        nav->pop();
        QTRY_COMPARE(LiveFocus::covers()->value(), 0);
        // Calls the first room sent before it went end before the log is cleared.
        QTest::qWait(500);
        service.reset();
        QVERIFY(signIn("ana@tamvo.test"));
        LiveRoom *room = openRoom();
        QVERIFY(room);
        QCOMPARE(LiveFocus::liveOpened()->value(), opened + 2);
        QCOMPARE(LiveFocus::covers()->value(), 1);
        QCOMPARE(service.requests("GET", "/live/101").size(), 1);
        QCOMPARE(room->subscriptionCount(), 24);
        QTRY_COMPARE_WITH_TIMEOUT(room->state().likes, qint64(5120), 5000);
        QVERIFY(room->state().topCount > 0);
        QCOMPARE(room->state().top.size(), room->state().topCount);
        QVERIFY(!room->state().isMod);
        QTRY_VERIFY_WITH_TIMEOUT(room->state().hasVideo, 30000);
        QTRY_VERIFY(room->findChild<QWidget *>("roomVideo") && room->findChild<QWidget *>("roomVideo")->isVisible());
        QCOMPARE(service.requests("POST", "/live/101/watch").size(), 1);

        // Leaving: the close control asks first; the page goes and the room
        // sends its leave event and tells the service the watch ended.
        room->findChild<QAbstractButton *>("roomClose")->click();
        QVERIFY(confirm(true));
        QTRY_COMPARE(nav->count(), 1);
        QTRY_COMPARE(service.requests("POST", "/live/101/leave").size(), 1);
        QTRY_VERIFY(eventNames().contains("live:leave"));
        QCOMPARE(LiveFocus::covers()->value(), 0);
    }

    // From the keyboard: Tab reaches the room's round controls and rings
    // them; Escape asks to leave, as the close button does.
    void keysInTheRoom()
    {
        LiveRoom *room = openRoom();
        QVERIFY(room);
        nav->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(nav.get()));
        auto *close = room->findChild<QAbstractButton *>("roomClose");
        TAMVO_VERIFY_SEEN(close);
        for (int i = 0; i < 60 && QApplication::focusWidget() != close; ++i)
            QTest::keyClick(nav->windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), close);
        QVERIFY(FocusRing::shown() && FocusRing::shown()->parentWidget() == close);

        QTest::keyClick(nav->windowHandle(), Qt::Key_Escape);
        QVERIFY(confirm(false));
        QCOMPARE(nav->count(), 2);
        QTest::keyClick(nav->windowHandle(), Qt::Key_Escape);
        QVERIFY(confirm(true));
        QTRY_COMPARE(nav->count(), 1);
    }

    void pageRefusals_data()
    {
        QTest::addColumn<QString>("liveId");
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("gets");
        QTest::newRow("ended record") << "104" << json(R"({"id":104,"status":"ENDED"})") << QJsonObject{}
                                      << "Esta live terminou" << 0;
        QTest::newRow("ended on load") << "104" << QJsonObject{} << QJsonObject{} << "Esta live terminou" << 1;
        QTest::newRow("not found") << "999" << QJsonObject{} << QJsonObject{} << "" << 1;
        QTest::newRow("not a map") << "101" << QJsonObject{} << QJsonObject{{"liveNotMap", true}}
                                   << "Opa, deu um erro inesperado. Tente de novo." << 1;
    }
    void pageRefusals()
    {
        QFETCH(QString, liveId);
        QFETCH(QJsonObject, record);
        QFETCH(QJsonObject, settings);
        QFETCH(QString, text);
        QFETCH(int, gets);
        if (!settings.isEmpty())
            service.set(settings);
        const int opened = LiveFocus::liveOpened()->value();
        auto *page = LivePage::open(nav.get(), liveId, record, false);
        QVERIFY(page);
        QCOMPARE(LiveFocus::liveOpened()->value(), opened + 1);
        QTRY_VERIFY(page->findChild<QWidget *>("livePageEmpty"));
        QVERIFY(!page->room());
        QCOMPARE(service.requests("GET", "/live/" + liveId).size(), gets);
        if (!text.isEmpty())
            QCOMPARE(page->failure().value_or("Esta live terminou"), text);
        else
            QVERIFY(page->failure() && !page->failure()->isEmpty());
        page->findChild<QAbstractButton *>("livePageBack")->click();
        QTRY_COMPARE(nav->count(), 1);
    }

    // Media failures are tried five more times, 2 to 10 seconds apart (on a
    // shortened clock); then the failure panel offers to try again.
    void retriesEndInPanel()
    {
        Timers::setScale(0.005);
        service.set({{"fail", QJsonObject{{"/live/101/watch", QJsonObject{{"status", 500}, {"action", "#MEDIA"}}}}}});
        auto *page = LivePage::open(nav.get(), "101", {}, false);
        QTRY_VERIFY(page->room());
        LiveRoom *room = page->room();
        QTRY_VERIFY_WITH_TIMEOUT(room->state().error.has_value(), 20000);
        QCOMPARE(*room->state().error, QString("Opa, deu um erro inesperado. Tente de novo."));
        QCOMPARE(service.requests("POST", "/live/101/watch").size(), 6);
        TAMVO_TRY_VERIFY_SEEN(room->findChild<QWidget *>("roomRetry"));
        QVERIFY(!room->findChild<QWidget *>("roomSpinner")->isVisible());
    }

    // A refused join shows its text; "Tentar de novo" leaves before it
    // enters, so every later line arrives once.
    void tryAgainAfterRefusal()
    {
        service.set({{"fail", QJsonObject{{"live:join", QJsonObject{{"msg", "Recusado agora"}}}}}});
        auto *page = LivePage::open(nav.get(), "101", {}, false);
        QTRY_VERIFY(page->room());
        LiveRoom *room = page->room();
        QTRY_COMPARE(room->state().error.value_or(""), QString("Recusado agora"));
        service.set({{"fail", QJsonValue::Null}});
        TAMVO_TRY_VERIFY_SEEN(room->findChild<QWidget *>("roomRetry"));
        room->findChild<QAbstractButton *>("roomRetry")->click();
        QTRY_VERIFY(!room->state().error);
        QTRY_COMPARE(joinedEvents("101"), 2);
        QCOMPARE(room->subscriptionCount(), 24);
        QTRY_VERIFY(room->viewer());
        const int before = room->state().chat.size();
        emitTo("live:chat", json(R"({"liveId":"101","id":"x1","type":"chat","text":"uma vez","user":{"id":301,"nickname":"Cadu"}})"));
        emitTo("live:chat", json(R"({"liveId":"101","id":"x2","type":"chat","text":"duas","user":{"id":302,"nickname":"Dani"}})"));
        QTRY_COMPARE(room->state().chat.size(), before + 2);
        QTest::qWait(200);
        QCOMPARE(room->state().chat.size(), before + 2);
    }

    void events_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("inPreview");
        QTest::newRow("viewers") << "live:viewers" << json(R"({"liveId":"101","viewers":777})") << "viewers" << QVariant(777) << true;
        QTest::newRow("viewers out of range") << "live:viewers" << json(R"({"liveId":"101","viewers":1e300})") << "viewers" << QVariant(std::numeric_limits<qint64>::max()) << true;
        QTest::newRow("viewers wrong kind") << "live:viewers" << json(R"({"liveId":"101","viewers":"9"})") << "viewers" << QVariant() << false;
        QTest::newRow("chat") << "live:chat" << json(R"({"liveId":"101","id":"c1","text":"oi","user":{"id":301}})") << "chat" << QVariant(1) << true;
        QTest::newRow("chat bad user") << "live:chat" << json(R"({"liveId":"101","id":"c2","text":"oi","user":"x"})") << "chat" << QVariant() << false;
        QTest::newRow("chat other live") << "live:chat" << json(R"({"liveId":"102","id":"c3","text":"oi","user":{"id":301}})") << "chat" << QVariant() << false;
        QTest::newRow("chat number id") << "live:chat" << json(R"({"liveId":101,"id":"c4","text":"oi","user":{"id":301}})") << "chat" << QVariant(1) << true;
        QTest::newRow("likes") << "live:likes" << json(R"({"liveId":"101","added":3,"likes":99999})") << "likes" << QVariant(99999) << false;
        QTest::newRow("likes out of range") << "live:likes" << json(R"({"liveId":"101","added":1e300,"likes":1e300})") << "likes" << QVariant(std::numeric_limits<qint64>::max()) << false;
        QTest::newRow("likes lower") << "live:likes" << json(R"({"liveId":"101","added":3,"likes":1})") << "likes" << QVariant() << false;
        QTest::newRow("mod") << "live:mod" << json(R"({"liveId":"101","mod":true})") << "isMod" << QVariant(true) << false;
        QTest::newRow("mod other live") << "live:mod" << json(R"({"liveId":"103","mod":true})") << "isMod" << QVariant() << false;
        QTest::newRow("pinned") << "live:pinned" << json(R"({"liveId":"101","pinned":{"id":"p","text":"fixada"}})") << "pinned" << QVariant(true) << false;
        QTest::newRow("muted") << "live:muted" << json(R"({"liveId":"101","muted":true})") << "muted" << QVariant(true) << true;
        QTest::newRow("muted no live id") << "live:muted" << json(R"({"muted":true})") << "muted" << QVariant() << false;
        QTest::newRow("top") << "live:top" << json(R"({"liveId":"101","top":[{"user":{"id":1}}]})") << "topCount" << QVariant(1) << false;
        QTest::newRow("top count out of range") << "live:top" << json(R"({"liveId":"101","top":[{"user":{"id":1}}],"count":-1e300})") << "topCount" << QVariant(std::numeric_limits<int>::min()) << false;
        QTest::newRow("top not list") << "live:top" << json(R"({"liveId":"101","top":{"user":1},"count":4})") << "topCount" << QVariant() << false;
        QTest::newRow("fx") << "live:fx" << json(R"({"liveId":"101","filter":"warm","fit":"contain"})") << "fx" << QVariant("warm") << true;
        QTest::newRow("fx malformed") << "live:fx" << json(R"({"liveId":"101","filter":"warm","faces":3})") << "fx" << QVariant() << false;
    }
    // Each event in an entered room and in a feed preview, read back from
    // the room's state (an empty value: unchanged).
    void events()
    {
        QFETCH(QString, event);
        QFETCH(QJsonObject, payload);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(bool, inPreview);
        for (bool entered : {true, false}) {
            QWidget host;
            host.resize(400, 800);
            LiveRoom::Params params;
            params.live = json(R"({"id":101,"viewers":5,"streamer":{"id":3,"username":"luna","nickname":"Luna"}})");
            params.inFeed = !entered;
            auto *room = new LiveRoom(params, &host);
            room->resize(400, 800);
            host.show();
            QTRY_VERIFY_WITH_TIMEOUT(room->state().running && (entered ? joinedEvents("101") : joinedEvents("101", "live:peek")) > 0
                                         && room->viewer(), 10000);
            const auto read = [&]() -> QVariant {
                const LiveRoomState &s = room->state();
                if (field == "viewers") return qint64(s.viewers);
                if (field == "chat") return int(s.chat.size());
                if (field == "likes") return qint64(s.likes);
                if (field == "isMod") return s.isMod;
                if (field == "pinned") return s.pinned.has_value();
                if (field == "muted") return s.muted;
                if (field == "topCount") return s.topCount;
                if (field == "fx") return s.fx.filter;
                return {};
            };
            const QVariant before = read();
            emitTo(event, payload);
            // A later chat line marks that the event above was handled.
            emitTo("live:chat", json(R"({"liveId":"101","id":"mark","text":"fim","user":{"id":302}})"));
            QTRY_VERIFY(std::any_of(room->state().chat.cbegin(), room->state().chat.cend(), [](const LiveEvent &l) { return l.id == "mark"; }));
            const bool changes = value.isValid() && (entered || inPreview);
            if (field == "chat") {
                QCOMPARE(read().toInt(), before.toInt() + 1 + (changes ? 1 : 0));
            } else if (changes) {
                QCOMPARE(read().toString(), value.toString());
            } else {
                QCOMPARE(read(), before);
            }
            delete room;
            service.reset();
            QVERIFY(signIn("ana@tamvo.test"));
        }
    }

    // Ending and removal: an entered room shows why and leaves; the
    // service's own removal is pushed to the removed viewer.
    void endedAndKicked()
    {
        LiveRoom *room = openRoom();
        QVERIFY(room);
        int status = 0;
        const QJsonObject login = service.call("POST", "/user/login", {{"login", "luna@tamvo.test"}, {"password", "tamvo123"}}, &status);
        service.call("POST", "/live/101/kick", {{"UserId", "1"}}, &status, login["securityToken"].toString().toUtf8());
        QCOMPARE(status, 200);
        QTRY_COMPARE(room->state().error.value_or(""), QString("O streamer tirou você desta live"));
        QVERIFY(!room->state().running);
        QCOMPARE(room->subscriptionCount(), 0);
        // Trying again is refused with the same text.
        room->tryAgain();
        QTRY_COMPARE(joinedEvents("101"), 2);
        QTRY_COMPARE(room->state().error.value_or(""), QString("O streamer tirou você desta live"));
        nav->pop();

        LiveRoom *other = openRoom("102");
        QVERIFY(other);
        emitTo("live:ended", json(R"({"liveId":"102"})"), "live:102");
        QTRY_VERIFY(other->state().ended);
        QVERIFY(!other->state().running);
        TAMVO_TRY_VERIFY_SEEN(other->findChild<QWidget *>("roomEndHint"));
        QCOMPARE(other->findChild<TextView *>("roomEndHint")->text(), QString("Siga @caio para ser avisado da próxima."));
        // Nothing in the header says it is still on air.
        for (const char *onAir : {"roomLivePill", "roomViewers", "roomRanking", "roomTopGifters"})
            QVERIFY2(!other->findChild<QWidget *>(onAir)->isVisible(), onAir);
        // An ended room closes without asking.
        other->findChild<QAbstractButton *>("roomClose")->click();
        QTRY_COMPARE(nav->count(), 1);
    }

    // Chat through the service, a muted answer, likes and following.
    void chatLikesFollow()
    {
        LiveRoom *room = openRoom();
        QVERIFY(room);
        std::optional<bool> sent;
        room->sendChat("olá pessoal", [&](bool ok) { sent = ok; });
        QTRY_VERIFY(sent.has_value());
        QVERIFY(*sent);
        QTRY_VERIFY(std::any_of(room->state().chat.cbegin(), room->state().chat.cend(),
                                [](const LiveEvent &l) { return l.text == "olá pessoal" && l.userId() == "1"; }));
        const qint64 likes = room->state().likes;
        for (int i = 0; i < 10; ++i)
            room->like();
        QCOMPARE(room->state().likes, likes + 10);
        QTRY_VERIFY(eventNames().contains("live:like"));
        QTRY_COMPARE(room->state().likes, likes + 10); // the echo keeps the total
        room->follow();
        QTRY_COMPARE(service.requests("POST", "/user/3/follow").size(), 1);
        QTRY_COMPARE(room->state().following.value_or(false), true);

        // Muted by a moderator: the answer disables the field.
        int status = 0;
        const QJsonObject login = service.call("POST", "/user/login", {{"login", "theo@tamvo.test"}, {"password", "tamvo123"}}, &status);
        service.call("POST", "/live/101/mute", {{"UserId", "1"}, {"muted", true}}, &status, login["securityToken"].toString().toUtf8());
        QCOMPARE(status, 200);
        QTRY_VERIFY(room->state().muted);
        room->sendChat("de novo", [&](bool ok) { sent = ok; });
        sent.reset();
        QTRY_VERIFY(sent.has_value());
        QVERIFY(!*sent);
    }

    // Clicks on the video through the window: a heart where each landed and
    // one batch at the service; a click on a control or a swipe is no like.
    void tapsOnTheVideo()
    {
        LiveRoom *room = openRoom();
        QVERIFY(room);
        auto *screen = room->findChild<QWidget *>("liveRoomScreen");
        auto *layer = room->findChild<LikeLayer *>("roomLikeLayer");
        QVERIFY(screen && layer);
        QTRY_VERIFY(layer->isVisible());
        const QPoint middle = screen->rect().center();
        for (int i = 0; i < 4; ++i)
            tamvo::test::clickThrough(screen, middle + QPoint(i * 10, i * 6));
        QCOMPARE(layer->count(), 4);
        QTRY_COMPARE(likesSent(), QList<int>{4});

        // The viewers pill opens its sheet and likes nothing.
        auto *viewers = room->findChild<QWidget *>("roomViewers");
        tamvo::test::clickThrough(viewers, viewers->rect().center());
        QWidget *sheet = nullptr;
        QTRY_VERIFY((sheet = nav->window()->findChild<QWidget *>("viewersSheet")));
        delete sheet;
        // A swipe over the video clears the overlay without a like.
        tamvo::test::dragThrough(screen, middle - QPoint(80, 0), middle + QPoint(80, 0));
        QTRY_COMPARE(room->state().clear, 1);
        // Neither was a like: the next tap is a batch of its own.
        tamvo::test::clickThrough(screen, middle);
        QTRY_COMPARE(likesSent(), (QList<int>{4, 1}));
    }

    // Clicks on the video float hearts beside the chat, and the window's
    // picture shows them there, on a phone and on a wide window.
    void heartsRise_data() { tamvo::test::heartsWindowRows(); }
    void heartsRise()
    {
        QFETCH(QSize, window);
        nav->resize(window);
        LiveRoom *room = openRoom();
        QVERIFY(room);
        auto *screen = room->findChild<QWidget *>("liveRoomScreen");
        auto *hearts = room->findChild<FloatingHearts *>("roomHearts");
        QVERIFY(screen && hearts);
        QTRY_VERIFY(room->findChild<LikeLayer *>("roomLikeLayer")->isVisible());
        const int before = tamvo::test::heartPixelsSeen(hearts);
        const QPoint middle = screen->rect().center();
        for (int i = 0; i < 3; ++i)
            tamvo::test::clickThrough(screen, middle + QPoint(i * 12, 0));
        QCOMPARE(hearts->count(), 3);
        QString why;
        QVERIFY2(tamvo::test::heartsRiseSeen(hearts, before, &why), qPrintable(why));
    }

    // A moderator's mute and kick, and the menu on a chat line.
    void moderatorActions()
    {
        QVERIFY(signIn("theo@tamvo.test"));
        LiveRoom *room = openRoom();
        QVERIFY(room);
        QTRY_VERIFY(room->state().isMod);
        std::optional<std::optional<bool>> muted;
        room->modMute("301", "Cadu", true, [&](std::optional<bool> v) { muted = v; });
        QTRY_VERIFY(muted.has_value());
        QCOMPARE(muted->value_or(false), true);
        QVERIFY(room->state().mutedUsers.value("301"));
        std::optional<bool> kicked;
        room->modKick("301", "Cadu", [&](bool v) { kicked = v; });
        QVERIFY(confirm(true));
        QTRY_VERIFY(kicked.has_value());
        QVERIFY(*kicked);
        QCOMPARE(service.requests("POST", "/live/101/kick").size(), 1);

        // A moderator's own gift line opens nothing.
        LiveEvent gift = *LiveEvent::from(json(R"({"id":"g1","type":"gift","user":{"id":8,"nickname":"Theo"},"gift":{"id":1,"coins":1}})"));
        room->reportMessage(gift);
        QTest::qWait(100);
        QVERIFY(!nav->window()->findChild<QWidget *>("moderationMenu"));
        LiveEvent line = *LiveEvent::from(json(R"({"id":"m1","type":"chat","text":"oi","user":{"id":302,"nickname":"Dani"}})"));
        room->reportMessage(line);
        QTRY_VERIFY(nav->window()->findChild<QWidget *>("moderationMenu"));
        QVERIFY(nav->window()->findChild<QWidget *>("moderation_pin"));
        QVERIFY(nav->window()->findChild<QWidget *>("moderation_mute"));
        QVERIFY(nav->window()->findChild<QWidget *>("moderation_report"));
    }

    // Asking for a seat, a decline, a withdrawal, removal, and the
    // acceptance that comes when nothing is waiting.
    void seatRequests()
    {
        LiveRoom *room = openRoom();
        QVERIFY(room);
        room->guestButton();
        QTRY_COMPARE(room->state().guestRequest.value_or(""), QString("REQUESTED"));
        emitTo("live:guestDeclined", json(R"({"liveId":"101"})"));
        QTRY_VERIFY(!room->state().guestRequest);

        room->guestButton();
        QTRY_COMPARE(room->state().guestRequest.value_or(""), QString("REQUESTED"));
        room->guestButton(); // withdraw
        QVERIFY(confirm(true));
        QTRY_VERIFY(!room->state().guestRequest);
        QTRY_COMPARE(service.requests("POST", "/live/101/guests/leave").size(), 1);

        // Accepted with nothing waiting: the seat is given back, no devices.
        emitTo("live:guestAccepted", json(R"({"liveId":"101"})"));
        QTRY_COMPARE(service.requests("POST", "/live/101/guests/leave").size(), 2);
        QVERIFY(!room->guestSelf());

        // Accepted while waiting: the seat starts; it cannot yet, and says so
        // in its own words, then gives the seat back.
        room->guestButton();
        QTRY_COMPARE(room->state().guestRequest.value_or(""), QString("REQUESTED"));
        emitTo("live:guestAccepted", json(R"({"liveId":"101"})"));
        QTRY_COMPARE(service.requests("POST", "/live/101/guests/leave").size(), 3);
        QVERIFY(!room->guestSelf());
        QVERIFY(!room->state().guestRequest);

        // An invitation is answered: "Recusar" on its dialog.
        emitTo("live:guestInvite", json(R"({"liveId":"101","streamer":{"id":3,"nickname":"Luna"}})"));
        QPushButton *refuse = nullptr;
        QTRY_VERIFY((refuse = [] {
            for (QWidget *w : QApplication::allWidgets())
                if (w->objectName() == "guestInviteNo" && w->isVisible())
                    return qobject_cast<QPushButton *>(w);
            return static_cast<QPushButton *>(nullptr);
        }()));
        QTest::mouseClick(refuse, Qt::LeftButton);
        QTRY_COMPARE(service.requests("POST", "/live/101/guests/answer").size(), 1);
        QCOMPARE(service.requests("POST", "/live/101/guests/answer").first()["body"]["accept"], QJsonValue(false));
        emitTo("live:guestInvite", json(R"({"liveId":"101","streamer":"Luna"})"));

        // A removal without a seat clears a pending request.
        room->guestButton();
        QTRY_COMPARE(room->state().guestRequest.value_or(""), QString("REQUESTED"));
        emitTo("live:guestRemoved", json(R"({"liveId":"101"})"));
        QTRY_VERIFY(!room->state().guestRequest);
        // Leaving with a pending request gives it up.
        room->guestButton();
        QTRY_COMPARE(room->state().guestRequest.value_or(""), QString("REQUESTED"));
        const int leaves = service.requests("POST", "/live/101/guests/leave").size();
        room->exit();
        QTRY_COMPARE(service.requests("POST", "/live/101/guests/leave").size(), leaves + 1);
    }

    // The feed's preview in a small host: peek, promotion in place, back to
    // the preview, covered by a page and resumed, and gone.
    void feedPreview()
    {
        QWidget host;
        host.resize(400, 800);
        bool goneCalled = false;
        LiveRoom::Params params;
        params.live = json(R"({"id":101,"viewers":5,"streamer":{"id":3,"username":"luna","nickname":"Luna"}})");
        params.inFeed = true;
        params.onGone = [&] { goneCalled = true; };
        auto *room = new LiveRoom(params, &host);
        room->resize(400, 800);
        host.show();
        QTRY_VERIFY(room->state().running && room->viewer());
        QCOMPARE(joinedEvents("101", "live:peek"), 1);
        QCOMPARE(joinedEvents("101"), 0);
        TAMVO_TRY_VERIFY_SEEN(room->findChild<QWidget *>("previewEnter"));
        QTRY_VERIFY_WITH_TIMEOUT(room->state().hasVideo, 30000);

        // A tap promotes it in place: one /enter, no new watch.
        QTest::mouseClick(room->findChild<QWidget *>("liveRoomScreen"), Qt::LeftButton, {}, QPoint(200, 300));
        QTRY_VERIFY(room->state().entered);
        QTRY_COMPARE(joinedEvents("101"), 1);
        QTRY_COMPARE(service.requests("POST", "/live/101/enter").size(), 1);
        QCOMPARE(service.requests("POST", "/live/101/watch").size(), 1);
        QVERIFY(eventNames().contains("live:unpeek"));
        // Entered in the feed, a click on the video is a like.
        tamvo::test::clickThrough(room->findChild<QWidget *>("liveRoomScreen"), QPoint(200, 400));
        QTRY_COMPARE(likesSent(), QList<int>{1});

        // Back to the preview after confirming: leave, then peek again.
        room->findChild<QAbstractButton *>("roomClose")->click();
        QVERIFY(confirm(true));
        QTRY_VERIFY(!room->state().entered);
        QTRY_COMPARE(joinedEvents("101", "live:peek"), 2);
        const QStringList names = eventNames();
        QVERIFY(names.lastIndexOf("live:leave") < names.lastIndexOf("live:peek"));

        // Covered by a page: it leaves; uncovered, it peeks again.
        auto *page = LivePage::open(nav.get(), "102", {}, false);
        QVERIFY(page);
        QTRY_VERIFY(!room->state().running);
        nav->pop();
        QTRY_VERIFY(room->state().running);
        QTRY_COMPARE(joinedEvents("101", "live:peek"), 3);

        // The broadcast ends: the feed drops it, nothing is shown.
        emitTo("live:ended", json(R"({"liveId":"101"})"));
        QTRY_VERIFY(goneCalled);
        QVERIFY(!room->state().ended);
        QVERIFY(!room->state().running);
    }

    // A profile opened over the room keeps its sound only, and offers the
    // way back to it; closing the profile brings the video back.
    void profileOverRoom()
    {
        LiveRoom *room = openRoom();
        QVERIFY(room);
        QTRY_VERIFY(LiveFocus::liveRouteAt(1).has_value());
        QCOMPARE(LiveFocus::liveRouteAt(1)->title, QString("Luna ao vivo"));
        QCOMPARE(LiveFocus::liveRouteAt(1)->route.data(), nav->current());
        room->openStreamerProfile();
        QTRY_VERIFY(qobject_cast<UserProfile *>(nav->current()));
        QVERIFY(LiveFocus::audioOnlyAt(1));
        QVERIFY(room->state().running);
        QVERIFY(room->audioOnly());
        QVERIFY(!room->viewer()->videoShown());
        nav->pop();
        QTRY_VERIFY(!LiveFocus::audioOnlyAt(1));
        QVERIFY(room->viewer()->videoShown());
        QVERIFY(room->state().running);
    }

    // Blocking a chat author drops only that author's lines; blocking the
    // streamer leaves the broadcast.
    void blocking()
    {
        LiveRoom *room = openRoom();
        QVERIFY(room);
        emitTo("live:chat", json(R"({"liveId":"101","id":"b1","text":"um","user":{"id":301}})"));
        emitTo("live:chat", json(R"({"liveId":"101","id":"b2","text":"dois","user":{"id":302}})"));
        QTRY_COMPARE(room->state().chat.size(), 2);
        Report::blockedNow()->append("301");
        QTRY_COMPARE(room->state().chat.size(), 1);
        QCOMPARE(room->state().chat.first().id, QString("b2"));
        QVERIFY(room->state().running);
        Report::blockedNow()->append("3");
        QTRY_COMPARE(room->state().error.value_or(""), QString("Luna foi bloqueado."));
        QVERIFY(!room->state().running);
        QTRY_VERIFY(eventNames().contains("live:leave"));
        Report::blockedNow()->clear();
    }

    // Share tells the service only once the link was copied, never for a
    // sheet closed with nothing done, nor without a link; the mini profile
    // of the streamer offers no moderation.
    void shareAndMiniProfile()
    {
        LiveRoom *room = openRoom();
        QVERIFY(room);
        auto *share = room->findChild<QAbstractButton *>("roomShare");
        tamvo::test::clickThrough(share, share->rect().center());
        QWidget *sheet = nullptr;
        QTRY_VERIFY((sheet = nav->window()->findChild<QWidget *>("shareSheet")));
        delete sheet;
        tamvo::test::clickThrough(share, share->rect().center());
        QTRY_VERIFY((sheet = nav->window()->findChild<QWidget *>("shareSheet")));
        auto *copy = sheet->findChild<QWidget *>("shareCopy");
        tamvo::test::clickThrough(copy, copy->rect().center());
        QTRY_COMPARE(eventNames().count("live:share"), 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), room->params().live.value("shareUrl").toString());
        room->openMini(room->streamer());
        MiniProfile *mini = nullptr;
        QTRY_VERIFY((mini = nav->window()->findChild<MiniProfile *>()));
        QVERIFY(!mini->findChild<QWidget *>("moderation_mute"));
    }

    // A gift line: in the chat, a badge over the streamer for 1.8 s (a second
    // gift replaces the first and lives its own time), and the banner.
    void giftLines()
    {
        Timers::setScale(0.2);
        LiveRoom *room = openRoom();
        QVERIFY(room);
        const char *gift = R"({"liveId":"101","id":"g%1","type":"gift","user":{"id":302,"nickname":"Dani"},
                              "gift":{"id":%1,"name":"Rosa","coins":5},"quantity":1})";
        emitTo("live:gift", json(QString(gift).arg(1).toUtf8()));
        QTRY_COMPARE(room->state().chat.size(), 1);
        QTRY_VERIFY(room->state().plus.contains("3"));
        const int first = room->state().plus.value("3").seq;
        emitTo("live:gift", json(QString(gift).arg(2).toUtf8()));
        QTRY_VERIFY(room->state().plus.value("3").seq > first);
        QTRY_VERIFY(room->findChild<QWidget *>("roomHostPlus")->isVisible());
        QTRY_VERIFY(room->state().bannerGift.has_value());
        QTRY_VERIFY(!room->state().plus.contains("3"));
    }

    // The room's own gift button: the sheet opens over the room, a sent gift
    // comes back as the room's line (chat, badge over the streamer, banner);
    // without coins the coin shop covers the room and leaving it uncovers it.
    void giftFromTheRoom()
    {
        tamvo::test::ShownTexts::instance()->texts.clear();
        GiftConfirm::forget();
        service.call("POST", "/__test/wallet/set", {{"userId", 1}, {"coins", 1000}});
        LiveRoom *room = openRoom();
        QVERIFY(room);
        auto openSheetFromRoom = [&]() -> GiftSheet * {
            auto *button = room->findChild<QWidget *>("roomGifts");
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            GiftSheet *sheet = nullptr;
            (void)QTest::qWaitFor([&] {
                sheet = room->window()->findChild<GiftSheet *>();
                return sheet && sheet->findChild<QWidget *>("giftTile_1");
            }, 10000);
            return sheet;
        };
        auto tap = [](GiftSheet *sheet, const QString &id) {
            QWidget *tile = sheet->findChild<QWidget *>("giftTile_" + id);
            QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(tile->width() / 2, tile->height() - 6));
        };

        QPointer<GiftSheet> sheet = openSheetFromRoom();
        QVERIFY(sheet);
        const qsizetype before = room->state().chat.size();
        tap(sheet, "1");
        QTRY_VERIFY(tamvo::test::openDialog("giftConfirmDialog"));
        tamvo::test::openDialog("giftConfirmDialog")->findChild<QPushButton *>("giftConfirmSend")->click();
        QTRY_VERIFY_WITH_TIMEOUT(room->state().chat.size() > before, 10000);
        const LiveEvent &line = room->state().chat.last();
        QVERIFY(line.isGift());
        QCOMPARE(line.userId(), QString("1"));
        QTRY_VERIFY(room->state().plus.contains("3"));
        QTRY_VERIFY(room->state().bannerGift.has_value());
        QTRY_VERIFY(sheet.isNull() || sheet->isClosed());
        // The service ranks the gift in: the top gifters keep their people.
        QTRY_COMPARE(room->state().topCount, 6);
        QVERIFY(!room->state().top.isEmpty());
        for (const QJsonObject &row : room->state().top)
            QVERIFY(!row.value("user").toObject().value("nickname").toString().isEmpty());

        service.call("POST", "/__test/wallet/set", {{"userId", 1}, {"coins", 10}});
        const int covered = LiveFocus::covers()->value();
        sheet = openSheetFromRoom();
        QVERIFY(sheet);
        tap(sheet, "5"); // 15 coins
        QTRY_VERIFY(qobject_cast<BuyCoins *>(nav->widget(nav->count() - 1)));
        QVERIFY(tamvo::test::ShownTexts::instance()->texts.contains("Moedas insuficientes. Recarregue para enviar."));
        QCOMPARE(LiveFocus::covers()->value(), covered + 1);
        QCOMPARE(service.requests("POST", "/wallet/gift").size(), 1);
        nav->pop();
        QTRY_COMPARE(LiveFocus::covers()->value(), covered);
    }

    // An administrator watches unseen: no likes, no actions, the ghost bar;
    // anyone else is refused an invisible join.
    void ghostViewer()
    {
        QVERIFY(signIn("admin@tamvo.test"));
        auto *page = LivePage::open(nav.get(), "101", {}, true);
        QTRY_VERIFY(page->room() && page->room()->viewer());
        LiveRoom *room = page->room();
        const QJsonArray events = service.events();
        QVERIFY(std::any_of(events.begin(), events.end(), [](const QJsonValue &e) {
            return e["event"].toString() == "live:join" && e["payload"]["ghost"].toBool();
        }));
        QVERIFY(room->state().error == std::nullopt);
        TAMVO_TRY_VERIFY_SEEN(room->findChild<QWidget *>("roomGhostBar"));
        QVERIFY(!room->findChild<QWidget *>("roomLikeLayer")->isVisible());
        QVERIFY(!room->findChild<QWidget *>("roomChatInput")->isVisible());
        TAMVO_VERIFY_SEEN(room->findChild<QWidget *>("roomReport"));
        TAMVO_VERIFY_SEEN(room->findChild<QWidget *>("roomClose"));
        QVERIFY(!room->findChild<QWidget *>("roomMember"));
        QVERIFY(!room->findChild<QWidget *>("roomFollow")->isVisible());
        nav->pop();
        QTRY_COMPARE(LiveFocus::covers()->value(), 0);

        QVERIFY(signIn("ana@tamvo.test"));
        page = LivePage::open(nav.get(), "101", {}, true);
        QTRY_VERIFY(page->room());
        QTRY_COMPARE(page->room()->state().error.value_or(""), QString("Não deu para entrar invisível nesta live."));
    }

    // The goals show on the right of the second row; a tap on one opens the
    // gift sheet on its gift; an invisible viewer's room takes no taps.
    void goalsOnTheRoom()
    {
        auto *page = LivePage::open(nav.get(), "101", {}, false);
        QTRY_VERIFY(page->room() && page->room()->viewer());
        auto *panel = page->room()->findChild<GoalsPanel *>("goalsPanel");
        QVERIFY(panel);
        QVERIFY(!panel->isVisible());
        emitTo("live:goals", json(R"({"liveId":"101","goals":[{"gift":{"id":1,"name":"Rosa","price":1},"count":2,"target":5}, 7]})"));
        QTRY_VERIFY(panel->isVisible());
        QVERIFY(!panel->testAttribute(Qt::WA_TransparentForMouseEvents));
        if (!panel->expanded())
            panel->toggle();
        QTRY_VERIFY(panel->height() >= panel->sizeHint().height() && panel->height() > 40);
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(10, panel->height() - 6));
        QTRY_VERIFY(page->window()->findChild<GiftSheet *>());
        emitTo("live:goals", json(R"({"liveId":"101","goals":[]})"));
        QTRY_VERIFY(!panel->isVisible());
        nav->pop();
        QTRY_COMPARE(LiveFocus::covers()->value(), 0);

        QVERIFY(signIn("admin@tamvo.test"));
        page = LivePage::open(nav.get(), "101", {}, true);
        QTRY_VERIFY(page->room() && page->room()->viewer());
        panel = page->room()->findChild<GoalsPanel *>("goalsPanel");
        emitTo("live:goals", json(R"({"liveId":"101","goals":[{"gift":{"id":1},"count":0,"target":0}]})"));
        QTRY_VERIFY(panel->isVisible());
        QVERIFY(panel->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    // The seat button follows the request.
    void seatButtonLooks()
    {
        LiveRoom *room = openRoom();
        QVERIFY(room);
        auto *seat = room->findChild<LiveRoundButton *>("roomSeat");
        QTRY_COMPARE(seat->toolTip(), QString("Pedir para entrar"));
        room->guestButton();
        QTRY_COMPARE(seat->toolTip(), QString("Aguardando o streamer"));
        QVERIFY(seat->glyph() != 0xe7fe);
    }

    // The tray's stop leaves; coming back enters again.
    void backgroundStop()
    {
        LiveRoom *room = openRoom();
        QVERIFY(room);
        room->appLifecycle(true);
        QVERIFY(BackgroundAudio::hasStop());
        QVERIFY(room->state().running);
        BackgroundAudio::pressStop();
        QTRY_VERIFY(!room->state().running);
        room->appLifecycle(false);
        QTRY_VERIFY(room->state().running);
        QTRY_COMPARE(joinedEvents("101"), 2);
    }

    // After a lost connection the room is joined again and still hears.
    void rejoinsAfterDisconnect()
    {
        LiveRoom *room = openRoom();
        QVERIFY(room);
        service.disconnectSockets();
        QTRY_COMPARE_WITH_TIMEOUT(joinedEvents("101"), 2, 20000);
        // The count the service sends on joining comes first.
        QTRY_COMPARE(room->state().viewers, qint64(343));
        emitTo("live:viewers", json(R"({"liveId":"101","viewers":4242})"));
        QTRY_COMPARE(room->state().viewers, qint64(4242));
    }

    // A new token rebuilds the connection and a sign-out and sign-in drops
    // it: the room still hears every one of its events afterwards.
    void hearsAfterNewSession()
    {
        LiveRoom *room = openRoom();
        QVERIFY(room);
        int status = 0;
        const QJsonObject login = service.call("POST", "/user/login", {{"login", "ana@tamvo.test"}, {"password", "tamvo123"}}, &status);
        QCOMPARE(status, 200);
        std::optional<bool> started;
        Session::instance()->start(login, nullptr, [&](const ApiResult &r) { started = r.ok(); });
        QTRY_VERIFY(started.value_or(false));
        Realtime::instance()->connect();
        QTRY_COMPARE_WITH_TIMEOUT(joinedEvents("101"), 2, 10000);
        emitTo("live:viewers", json(R"({"liveId":"101","viewers":4242})"));
        QTRY_COMPARE(room->state().viewers, qint64(4242));

        QVERIFY(tamvo::test::signInAs(service, "ana@tamvo.test"));
        Realtime::instance()->connect();
        QTRY_VERIFY_WITH_TIMEOUT(Realtime::instance()->isConnected(), 10000);
        QCOMPARE(room->subscriptionCount(), 24);
        emitTo("live:viewers", json(R"({"liveId":"101","viewers":77})"), {});
        QTRY_COMPARE(room->state().viewers, qint64(77));
        emitTo("live:likes", json(R"({"liveId":"101","added":1,"likes":777777})"), {});
        QTRY_COMPARE(room->state().likes, qint64(777777));
    }
};

TAMVO_TEST_MAIN(TestLiveRoom)
#include "tst_live_room.moc"
