// The live room's parts against the stand-in service: the gift catalogue
// and its language, gift pictures, the viewers and gifters sheets, the
// ranking pill's poll, mentions of the signed-in user, level badges on the
// profile pages, a profile opened over a broadcast, and live status with the
// live avatar.
#include "LiveTestUtil.h"
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"
#include "support/Waits.h"

#include "core/Api.h"
#include "core/I18n.h"
#include "core/Realtime.h"
#include "core/Session.h"
#include "core/Timers.h"
#include "live/GiftCatalog.h"
#include "live/GiftImage.h"
#include "live/Level.h"
#include "live/LiveChat.h"
#include "live/LiveFocus.h"
#include "room/LivePage.h"
#include "live/LiveStatus.h"
#include "live/LivePeople.h"
#include "profile/LiveAvatar.h"
#include "profile/MiniProfile.h"
#include "profile/Profile.h"
#include "profile/UserProfile.h"
#include "ui/Navigator.h"
#include "ui/UiText.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QStackedWidget>
#include <QVariantAnimation>
#include <QLabel>
#include <QJsonDocument>
#include <memory>

using namespace tamvo::app;

// The tests share process-wide state: the signed-in user, the language, the gift catalogue, the
// timer scale, the realtime connection and the LiveFocus count. init puts back the service, the
// language and the user before each test; a test that changes one of the others has to undo it, or
// clear it first as the catalogue tests do with GiftCatalog::forget. Faults and delays are
// switched on through service.set.
class TestLiveE2e : public QObject {
    Q_OBJECT
    tamvo::test::ServiceFixture service;
    // signIn hands this pointer over by reference, so take nav.get() after signing in, not before.
    // Sheets are opened on it and pages are pushed to it.
    std::unique_ptr<Navigator> nav;

    bool signIn(const QString &who) { return tamvo::test::signInWithNavigator(service, who, nav); }

    // Matches the whole text exactly, in TextViews and QLabels under any top-level window.
    // Visibility is not checked, so a hidden label with the text counts too.
    static bool shows(const QString &text)
    {
        for (QWidget *top : QApplication::topLevelWidgets())
        {
            for (auto *v : top->findChildren<TextView *>())
                if (v->text() == text)
                    return true;
            for (auto *l : top->findChildren<QLabel *>())
                if (l->text() == text)
                    return true;
        }
        return false;
    }

    // Turns the callback load into a blocking call with a limit of 10 s. A list already held in
    // the current language answers without a request, so callers can use this to tell a held list
    // from a fetched one.
    std::optional<ApiResult> loadCatalog()
    {
        return tamvo::test::answerWithin<ApiResult>(10000, [](auto done) { GiftCatalog::load(nullptr, done); });
    }

    // The names come in the order findChildren returns the rows, which the tests compare with the
    // order on screen. A row without a "peopleName" view is skipped, so the result can be shorter
    // than the number of rows.
    QStringList rowNames(QWidget *sheet, const QString &rowName)
    {
        QStringList out;
        for (QWidget *row : sheet->findChildren<QWidget *>(rowName))
            if (auto *name = row->findChild<TextView *>("peopleName"))
                out << name->text();
        return out;
    }

private slots:
    void initTestCase()
    {
        AppTheme::loadFonts();
        // D-Bus clients look in this variable for the desktop's session bus; with it cleared they
        // cannot pick that bus up from the environment.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QVERIFY2(service.start(), qPrintable(service.error()));
        // The order matters: the service has to be running before its environment is exported, and
        // the export comes before Api::init so that init already sees it.
        service.exportEnvironment();
        Api::init();
    }

    void init()
    {
        // Also empties the request log, which is why tests can compare exact request counts
        // without subtracting those of earlier tests.
        service.reset();
        // The expected texts are in Portuguese, so a test that switched language must not leave
        // its choice to the next one.
        I18n::instance()->set("pt");
        QVERIFY(signIn("ana@tamvo.test"));
    }

    void catalogueKeyedByLanguage()
    {
        // A list held from an earlier test would answer without a request and make the count below
        // 0 instead of 1.
        GiftCatalog::forget();
        // Parts of a room that ask at once share one request.
        int answered = 0;
        for (int i = 0; i < 3; ++i)
            GiftCatalog::load(nullptr, [&](const ApiResult &r) { answered += r.ok(); });
        QTRY_COMPARE_WITH_TIMEOUT(answered, 3, 10000);
        QCOMPARE(service.requests("GET", "/wallet/gifts").size(), 1);
        auto r = loadCatalog();
        QVERIFY(r && r->ok());
        // The id decides: the catalogue's name for gift 2 wins over the "velho" carried by the
        // object itself.
        QCOMPARE(GiftCatalog::nameOf(QJsonObject{{"id", 2}, {"name", "velho"}}), QString("Coração"));
        QCOMPARE(GiftCatalog::byId(31)->value("member").toBool(), true);
        // Held in this language: no request.
        QVERIFY(loadCatalog()->ok());
        QCOMPARE(service.requests("GET", "/wallet/gifts").size(), 1);
        // After a switch the old names stay until the next load completes.
        I18n::instance()->set("en");
        QCOMPARE(GiftCatalog::nameOf(QJsonObject{{"id", 2}}), QString("Coração"));
        QVERIFY(loadCatalog()->ok());
        // The switch to English made the held list stale, so this load went to the service: one
        // request for Portuguese plus one for English.
        QCOMPARE(service.requests("GET", "/wallet/gifts").size(), 2);
        QCOMPARE(GiftCatalog::nameOf(QJsonObject{{"id", 2}}), QString("Heart"));
        // A reply that is not a list fails and keeps the held list.
        service.set({{"giftsNotList", true}});
        I18n::instance()->set("es");
        r = loadCatalog();
        QVERIFY(r && !r->ok());
        // The failed Spanish load replaces neither the list nor its language tag, so gift 2 still
        // reads "Heart" from the English list.
        QCOMPARE(GiftCatalog::heldLanguage(), QString("en"));
        QCOMPARE(GiftCatalog::nameOf(QJsonObject{{"id", 2}}), QString("Heart"));
    }

    // The list is tagged with the language it was asked for in, not the one in force when the
    // reply arrives. Tagging it on arrival would leave Portuguese names held as English, and no
    // later load would replace them.
    void languageSwitchDuringCatalogueRequest()
    {
        GiftCatalog::forget();
        // The 400 ms delay holds the reply back long enough for the language switch below to land
        // while the request is still open.
        service.set({{"delayMs", QJsonObject{{"/wallet/gifts", 400}}}});
        std::optional<ApiResult> first;
        GiftCatalog::load(nullptr, [&](const ApiResult &r) { first = r; });
        I18n::instance()->set("en");
        QTRY_VERIFY_WITH_TIMEOUT(first.has_value(), 10000);
        // The list came in Portuguese: it must not pass for English.
        QCOMPARE(GiftCatalog::heldLanguage(), QString("pt"));
        // A null value takes the delay off this route again.
        service.set({{"delayMs", QJsonObject{{"/wallet/gifts", QJsonValue::Null}}}});
        QVERIFY(loadCatalog()->ok());
        // The held "pt" does not match the current "en", so the load asks again: two requests in
        // all.
        QCOMPARE(service.requests("GET", "/wallet/gifts").size(), 2);
        QCOMPARE(GiftCatalog::nameOf(QJsonObject{{"id", 1}}), QString("Rose"));
    }

    void giftPictures()
    {
        GiftCatalog::forget();
        QVERIFY(loadCatalog()->ok());
        // Three gifts, one for each way of drawing: 1 has a picture that loads, 33 has one that
        // fails, and 32 is drawn as a logo.
        const auto pictured = GiftCatalog::byId(1);
        const auto broken = GiftCatalog::byId(33);
        const auto product = GiftCatalog::byId(32);
        QVERIFY(pictured && broken && product);
        GiftImage good(pictured, 32);
        GiftImage bad(broken, 32);
        // The kind is already picture before the download has finished, as it is chosen from the
        // gift's data.
        QCOMPARE(good.kind(), GiftImage::Kind::picture);
        QTRY_COMPARE(GiftPictures::instance()->stateOf(GiftImage::addressOf(pictured)), GiftPictures::State::ready);
        // The fall back to the icon comes only once the download has failed, hence the wait.
        QTRY_COMPARE(bad.kind(), GiftImage::Kind::icon);
        QCOMPARE(GiftImage::kindOf(product), GiftImage::Kind::logo);
        QVERIFY(!GiftPictures::instance()->image(GiftImage::addressOf(pictured)).isNull());
    }

    void mentionOfMeHighlights()
    {
        // The signed-in user is ana. Case is ignored, the @ is required, and the name has to end
        // where the mention ends, so "@ana_b" is somebody else.
        QVERIFY(LiveExtras::mentionsMe("oi @ANA tudo bem"));
        QVERIFY(!LiveExtras::mentionsMe("oi @ana_b"));
        QVERIFY(!LiveExtras::mentionsMe("oi ana"));
        LiveChatList list({}, "3", "Luna");
        list.resize(500, 400);
        list.show();
        const auto chat = LiveEvent::from(QJsonObject{{"text", "oi @Ana"}, {"user", QJsonObject{{"id", 7}}}});
        const auto giftLine = LiveEvent::from(QJsonObject{{"type", "gift"}, {"text", "oi @ana"}, {"user", QJsonObject{{"id", 7}}}});
        list.setEvents({*chat, *giftLine});
        QVERIFY(list.highlighted(0));
        // The gift line mentions ana as well, but its type keeps it from being highlighted.
        QVERIFY(!list.highlighted(1));
    }

    void viewersSheet()
    {
        ViewersSheet *sheet = ViewersSheet::open(nav.get(), "101", {});
        QCOMPARE(sheet->title(), QString("Assistindo agora"));
        // The refresh button is off while the first request is open. This is checked before the
        // event loop runs again, so no answer can have arrived yet.
        QVERIFY(!sheet->findChild<QAbstractButton *>("viewersRefresh")->isEnabled());
        QTRY_VERIFY(sheet->rows().has_value());
        QCOMPARE(sheet->rows()->size(), 13);
        // The title shows the service's count of 53, which is more than the 13 rows it sent.
        QCOMPARE(sheet->title(), QString("Assistindo agora (53)"));
        // The room hands no moderation: no options, every subtitle the @.
        QVERIFY(sheet->findChildren<QWidget *>("viewerOptions").isEmpty());
        for (auto *sub : sheet->findChildren<TextView *>("viewerSubtitle"))
            QVERIFY(sub->text().startsWith('@'));
        QVERIFY(!sheet->findChildren<LevelBadge *>().isEmpty());
        sheet->dismiss();
        // Without a count the rows give it.
        service.set({{"viewersNoCount", true}});
        sheet = ViewersSheet::open(nav.get(), "101", {});
        QTRY_VERIFY(sheet->rows().has_value());
        QCOMPARE(sheet->viewers(), 13);
        sheet->dismiss();
    }

    void viewersSheetFailure()
    {
        // The key is the route's pattern with ":id", so the failure applies whatever the live's id
        // is.
        service.set({{"fail", QJsonObject{{"/live/:id/viewers", QJsonObject{{"status", 500}, {"msg", "Falhou a lista."}}}}}});
        ViewersSheet *sheet = ViewersSheet::open(nav.get(), "101", {});
        // A failure sets rows to an empty list rather than leaving it unset. That is what ends the
        // loading state and brings up the empty text, next to the service's own message.
        QTRY_VERIFY(sheet->rows().has_value());
        QVERIFY(sheet->rows()->isEmpty());
        QCOMPARE(sheet->title(), QString("Assistindo agora (0)"));
        QVERIFY(shows("Ninguém assistindo agora."));
        QTRY_VERIFY(shows("Falhou a lista."));
        sheet->dismiss();
    }

    void viewersSheetKickFromMenu()
    {
        // init signed in ana; this test goes on as luna, and the sheet below is opened on the
        // navigator as it stands after this call.
        QVERIFY(signIn("luna@tamvo.test"));
        LiveModeration m;
        m.isMuted = [](const QJsonObject &user) { return user.value("muted").toBool(); };
        // Muting and reporting are answered on the spot without a request, mute with the state
        // asked for and report with a failure. Just the kick goes to the service.
        m.mute = [](const QJsonObject &, bool muted, std::function<void(std::optional<bool>)> done) { done(muted); };
        m.report = [](const QJsonObject &, std::function<void(bool)> done) { done(false); };
        // A QPointer turns null when the navigator is destroyed, so the kick callback does not
        // hold a dangling pointer to it.
        QPointer<QWidget> context = nav.get();
        m.kick = [context](const QJsonObject &user, std::function<void(bool)> done) {
            Api::post(Api::path("/live/{}/kick", {"101"}), {{"UserId", user.value("id")}})
                ->then(context, [done](const ApiResult &r) { done(r.ok()); });
        };
        ViewersSheet *sheet = ViewersSheet::open(nav.get(), "101", {}, m);
        QTRY_VERIFY(sheet->rows().has_value());
        const int before = sheet->viewers();
        const QStringList names = rowNames(sheet, "viewerRow");
        QCOMPARE(names.first(), QString("Cadu"));
        // The muted viewer reads so.
        bool mutedShown = false;
        for (auto *sub : sheet->findChildren<TextView *>("viewerSubtitle"))
            mutedShown = mutedShown || sub->text() == QString("Silenciado nesta live");
        QVERIFY(mutedShown);
        auto options = sheet->findChildren<QAbstractButton *>("viewerOptions");
        // With moderation given, there is one options button per row; the sheet opened without it
        // has none.
        QCOMPARE(options.size(), 13);
        // The first button belongs to the first row, which is Cadu, so he is the one who must be
        // gone at the end.
        options.first()->click();
        QWidget *kick = nullptr;
        // The menu item appears some time after the click, so the lookup is repeated inside the
        // wait until it finds something.
        QTRY_VERIFY((kick = nav->findChild<QWidget *>("moderation_kick")) != nullptr);
        QTest::mouseClick(kick, Qt::LeftButton);
        QTRY_COMPARE(sheet->rows()->size(), 12);
        // The count follows the removal without a new fetch: the row goes and the number drops by
        // one.
        QCOMPARE(sheet->viewers(), before - 1);
        QCOMPARE(service.requests("POST", "/live/101/kick").size(), 1);
        QVERIFY(!rowNames(sheet, "viewerRow").contains("Cadu"));
        // Removing the last viewers leaves the count at 0.
        QList<QJsonObject> all = *sheet->rows();
        for (const QJsonObject &u : all)
            sheet->remove(u);
        sheet->remove(QJsonObject{{"id", 1}});
        // Each remove lowers the count by one and stops at 0, even for a user who is no longer
        // among the rows. Twelve rows and the extra call for id 1 make 13, so a count of 53 before
        // the kick would end at 53 - 1 - 13 = 39.
        QCOMPARE(sheet->viewers(), std::max(0, before - 1 - 13));
        sheet->dismiss();
    }

    void giftersSheet()
    {
        QStringList tapped;
        GiftersSheet *sheet = GiftersSheet::open(nav.get(), "101", [&](const QJsonObject &u) { tapped << u.value("username").toString(); });
        QTRY_VERIFY(sheet->rows().has_value());
        QCOMPARE(rowNames(sheet, "gifterRow"), (QStringList{"Nina", "Kaká", "Mel", "Hugo", "Dani"}));
        const auto places = sheet->findChildren<TextView *>("gifterPlace");
        QCOMPARE(places.size(), 5);
        // The first three places have a colour each; the fourth and fifth share one.
        QCOMPARE(places.at(0)->color().name(), QString("#ffc24a"));
        QCOMPARE(places.at(1)->color().name(), QString("#c9d1de"));
        QCOMPARE(places.at(2)->color().name(), QString("#e0915a"));
        QCOMPARE(places.at(3)->color(), places.at(4)->color());
        // Coins are grouped with a dot in Portuguese, so 52000 reads "52.000".
        QCOMPARE(sheet->findChildren<TextView *>("gifterCoins").first()->text(), QString("52.000"));
        QTest::mouseClick(sheet->findChildren<QWidget *>("gifterRow").first(), Qt::LeftButton);
        QCOMPARE(tapped, QStringList{"nina"});
        sheet->dismiss();
        // A bare number sets just the status, without a message. The sheet then shows the same
        // text as for a live without gifts.
        service.set({{"fail", QJsonObject{{"/live/:id/gifters", 500}}}});
        sheet = GiftersSheet::open(nav.get(), "101", {});
        QTRY_VERIFY(sheet->rows().has_value());
        QVERIFY(shows("Ninguém enviou presentes nesta live ainda."));
        sheet->dismiss();
    }

    void rankingPillPolls()
    {
        Timers::setScale(0.002); // 120 s become 240 ms
        {
            // The inner block destroys this pill before the failure is lifted, so its polling does
            // not mix with the checks that follow.
            RankingPill pill("3", {});
            QSignalSpy loaded(&pill, &RankingPill::loaded);
            QTRY_COMPARE(pill.day(), std::optional<int>(4));
            QCOMPARE(pill.text(), QString("Ranking diário · #4"));
            // The first load came from creating the pill; this waits for another one, which the
            // timer has to bring.
            QVERIFY(loaded.wait(3000));
            QVERIFY(service.requests("GET", "/ranking/streamer/3").size() >= 2);
            // A failure keeps the last place.
            service.set({{"fail", QJsonObject{{"/ranking/streamer/:id", 500}}}});
            // Counted with the failure already on, so a higher number means another poll went out,
            // and the place must still read 4 after it.
            const int calls = service.requests("GET", "/ranking/streamer/3").size();
            QTRY_VERIFY(service.requests("GET", "/ranking/streamer/3").size() > calls);
            QCOMPARE(pill.day(), std::optional<int>(4));
        }
        service.set({{"fail", QJsonObject{{"/ranking/streamer/:id", QJsonValue::Null}}}});
        RankingPill unranked("5", {});
        QSignalSpy loaded(&unranked, &RankingPill::loaded);
        QVERIFY(loaded.wait(3000));
        // A streamer without a place still emits loaded, and the text drops the "· #n" part.
        QCOMPARE(unranked.text(), QString("Ranking diário"));
        RankingPill nobody("", {});
        // 600 ms covers two polls of 240 ms, time enough for a pill with an empty id to ask if it
        // were going to.
        QTest::qWait(600);
        for (const QJsonValue &r : service.requests())
            QVERIFY(!r.toObject().value("path").toString().startsWith("/ranking/streamer/?"));
        QCOMPARE(service.requests("GET", "/ranking/streamer/").size(), 0);
        // The scale applies to the whole process, so later tests would run with shortened timers
        // if it stayed.
        Timers::setScale(1);
    }

    void levelBadgesOnProfiles()
    {
        auto *own = new Profile;
        nav->push(own);
        QTRY_VERIFY(own->findChild<LevelBadge *>() != nullptr);
        QCOMPARE(own->findChild<LevelBadge *>()->level(), 12);
        auto *luna = new UserProfile("luna");
        nav->push(luna);
        QTRY_VERIFY(luna->profile().has_value());
        QTRY_VERIFY(luna->findChild<LevelBadge *>() != nullptr);
        QCOMPARE(luna->findChild<LevelBadge *>()->level(), 30);
        // The object passed in carries no level, so the badge has to come from the profile the
        // sheet loads.
        MiniProfile *mini = MiniProfile::open(nav.get(), "101", {{"username", "mel"}, {"nickname", "Mel"}});
        QTRY_VERIFY(mini->profile().has_value());
        QTRY_VERIFY(mini->findChild<LevelBadge *>() != nullptr);
        QCOMPARE(mini->findChild<LevelBadge *>()->level(), 47);
        auto *avatar = mini->findChild<LevelAvatar *>("miniAvatar");
        QVERIFY(avatar && avatar->framed());
        mini->dismiss();
        MiniProfile *plain = MiniProfile::open(nav.get(), "101", {{"username", "joao"}, {"nickname", "João"}});
        // Waiting for the profile first gives the next check its meaning: before it arrives, a
        // framed avatar would be missing for anyone.
        QTRY_VERIFY(plain->profile().has_value());
        QVERIFY(!plain->findChild<LevelAvatar *>("miniAvatar"));
        plain->dismiss();
    }

    void profileOverABroadcastKeepsItsSound()
    {
        // A broadcast page at level n with its route: the profile makes the
        // level sound-only and offers the way back.
        QWidget *room = new QWidget;
        room->setObjectName("fakeRoom");
        nav->push(room);
        // Stands in for what an open broadcast page does: it raises the cover count, and the route
        // is then registered at that count.
        LiveFocus::cover();
        const int level = LiveFocus::covers()->value();
        LiveFocus::liveRoute(level, room, room, QStringLiteral("Luna ao vivo"));
        auto *luna = new UserProfile("luna");
        nav->push(luna);
        QVERIFY(luna->hasLiveBar());
        QVERIFY(LiveFocus::audioOnlyAt(level));
        // With a route at this level the profile adds no cover of its own, which would have
        // silenced the broadcast instead of leaving its sound.
        QCOMPARE(LiveFocus::covers()->value(), level);
        nav->pop();
        // The level is released some time after the pop, so the check waits for it.
        QTRY_VERIFY(!LiveFocus::audioOnlyAt(level));
        QCOMPARE(nav->current(), room);

        // Without a route at the count the profile covers instead.
        LiveFocus::forgetRoute(level, room);
        auto *again = new UserProfile("luna");
        nav->push(again);
        QVERIFY(!again->hasLiveBar());
        QCOMPARE(LiveFocus::covers()->value(), level + 1);
        nav->pop();
        QTRY_COMPARE(LiveFocus::covers()->value(), level);
        // Pairs with the cover at the start; the count is shared by the process and would stay one
        // too high for later tests.
        LiveFocus::uncover();
    }

    // A live avatar's rings hold while nothing can see them (the window
    // minimised, the page under another) and turn again once seen.
    void liveAvatarHoldsWhileUnseen()
    {
        QStackedWidget window;
        LiveAvatar::Options o;
        o.nickname = "Luna";
        o.liveId = "L1";
        auto *avatar = new LiveAvatar(o);
        auto *page = new QWidget;
        avatar->setParent(page);
        window.addWidget(page);
        window.addWidget(new QWidget);
        window.show();
        // pulsing says the avatar should have moving rings, turning says the animation is running
        // now. Being out of sight stops the second and leaves the first alone.
        QVERIFY(avatar->pulsing());
        QTRY_VERIFY(avatar->turning());
        QTRY_VERIFY(avatar->pulseValue() > 0);
        window.showMinimized();
        QTRY_VERIFY(!avatar->turning());
        QVERIFY(avatar->pulsing());
        // Held where it was, and on from there.
        const qreal held = avatar->pulseValue();
        window.showNormal();
        QTRY_VERIFY(avatar->turning());
        QTRY_VERIFY(avatar->pulseValue() != held);
        // The other way of being unseen: the window stays open, but the stack hides the page that
        // holds the avatar.
        window.setCurrentIndex(1);
        QTRY_VERIFY(!avatar->turning());
        window.setCurrentIndex(0);
        QTRY_VERIFY(avatar->turning());
    }

    // A header's live avatar turns 30 times a second: each step repaints
    // the rings' square, not the page under the header.
    void liveAvatarStepsLeaveTheBodyAlone()
    {
        struct Paints : QObject {
            int n = 0;
            bool eventFilter(QObject *, QEvent *e) override
            {
                // Adds one for each paint event and returns false, so the widget still gets the
                // event and paints as usual.
                n += e->type() == QEvent::Paint;
                return false;
            }
        };
        QWidget window;
        window.resize(400, 300);
        LiveAvatar::Options o;
        o.nickname = "Luna";
        o.liveId = "L1";
        o.size = 36;
        auto *header = new QWidget(&window);
        auto *avatar = new LiveAvatar(o, header);
        avatar->move(80, 9);
        // The header ends 9 px below the avatar and the body starts right there, so a repaint that
        // reached too far would hit the body.
        header->setGeometry(0, 0, 400, avatar->y() + avatar->height() + 9);
        auto *body = new QWidget(&window);
        body->setGeometry(0, header->height(), 400, 300 - header->height());
        Paints bodyPaints;
        body->installEventFilter(&bodyPaints);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(avatar->turning());
        auto *halo = window.findChild<QWidget *>("liveAvatarHalo");
        QVERIFY(halo && halo->isVisible());
        // Lets the paints that come with showing the window pass before the counter goes back to
        // 0.
        QTest::qWait(50);
        bodyPaints.n = 0;
        // A whole cycle of steps, beats included.
        int steps = 0;
        int last = avatar->pulseStep();
        // Counts changes of pulseStep. At 30 steps a second, 40 of them take about 1.3 s, so the
        // 10 s limit leaves room for a slow machine.
        const bool cycled = QTest::qWaitFor([&] {
            if (avatar->pulseStep() != last) {
                last = avatar->pulseStep();
                ++steps;
            }
            return steps >= 40;
        }, 10000);
        QVERIFY2(cycled, qPrintable(QString::number(steps)));
        QCOMPARE(bodyPaints.n, 0);
        QVERIFY(!halo->geometry().intersects(body->geometry()));
    }

    void liveStatusFollowsTheChannel()
    {
        Realtime::instance()->connect();
        // An event sent before the socket is up would have no one to receive it.
        QVERIFY(QTest::qWaitFor([] { return Realtime::instance()->isConnected(); }, 10000));
        LiveStatus *status = LiveStatus::instance();
        status->start();
        status->start(); // once per process
        LiveAvatar::Options o;
        o.nickname = "Luna";
        o.userId = "e2e-luna";
        o.liveId = "L1";
        o.size = 43;
        LiveAvatar row(o);
        row.show();
        QVERIFY(row.isLive());
        QVERIFY(row.pulsing());
        QVERIFY(row.findChild<QWidget *>("liveAvatarTag")->isVisible());
        // The tag's text size changes between 43 and 44 px of avatar size: 7.5 up to the one, 9.0
        // from the other.
        QCOMPARE(LiveAvatar::tagTextSize(43), 7.5);
        QCOMPARE(LiveAvatar::tagTextSize(44), 9.0);

        QSignalSpy changed(status, &LiveStatus::changed);
        // Known not live beats the row's value.
        const QJsonObject off{{"UserId", "e2e-luna"}, {"liveId", QJsonValue::Null}};
        service.emitEvent("live:status", off);
        QTRY_VERIFY_WITH_TIMEOUT(!row.isLive(), 5000);
        QCOMPARE(changed.size(), 1);
        QVERIFY(!row.pulsing());
        // Not live, the widget is 12 px taller than the avatar's 43; live, as checked further
        // down, it is 18 px taller. A row's layout therefore moves when the state changes.
        QCOMPARE(row.height(), 43 + 12);
        // The same state again tells nobody.
        service.emitEvent("live:status", off);
        // The first word on a user emits changed even without a liveId, while the repeat for
        // e2e-luna adds nothing: 1 + 0 + 1 = 2.
        service.emitEvent("live:status", QJsonObject{{"UserId", "e2e-other"}});
        QTRY_COMPARE(changed.size(), 2);

        // The subscription survives a dropped connection.
        service.disconnectSockets();
        QVERIFY(QTest::qWaitFor([] { return Realtime::instance()->isConnected(); }, 15000));
        service.emitEvent("live:status", QJsonObject{{"UserId", "e2e-luna"}, {"liveId", 42}});
        // The id arrives as the number 42 and is held as text. It also replaces the "L1" the row
        // was created with.
        QTRY_COMPARE_WITH_TIMEOUT(row.currentLive(), QString("42"), 10000);
        QVERIFY(row.pulsing());
        QCOMPARE(row.height(), 43 + 18);

        // An avatar without a user id follows only its own value.
        o.userId.clear();
        o.liveId.clear();
        LiveAvatar plain(o);
        QVERIFY(!plain.isLive());
        QVERIFY(!plain.pulsing());
        // Following another user.
        o.userId = "e2e-luna";
        plain.setOptions(o);
        // The status already held for e2e-luna applies as soon as the options are set, without
        // another event and although the options carry no liveId.
        QVERIFY(plain.pulsing());
    }

    // In a row cut to its size (a comment, a search result) the rings are
    // drawn on the nearest ancestor with room, whole.
    void liveAvatarRingsPastATightRow()
    {
        LiveAvatar::Options o;
        o.nickname = "Mel";
        o.liveId = "L7";
        auto *row = new QWidget(nav->current());
        auto *avatar = new LiveAvatar(o, row);
        // The row is exactly the avatar's size, so the rings cannot fit in it and have to go to
        // the page.
        row->setGeometry(60, 60, avatar->width(), avatar->height());
        row->show();
        auto *halo = nav->current()->findChild<QWidget *>("liveAvatarHalo");
        QTRY_VERIFY(halo && halo->isVisible());
        QCOMPARE(halo->parentWidget(), nav->current());
        QVERIFY(halo->geometry().contains(row->geometry().adjusted(-4, -4, 4, 4)));
        // Pink ring pixels show around the row, past its edge.
        const QRect box = row->geometry();
        const QImage shot = nav->current()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int pink = 0;
        for (int y = box.top() - 8; y <= box.bottom() + 8; ++y)
            for (int x = box.left() - 8; x <= box.right() + 8; ++x)
                if (!box.contains(x, y) && shot.rect().contains(x, y)) {
                    const QColor c = shot.pixelColor(x, y);
                    // Pink here means red more than 40 above green, and blue above green as well.
                    // A grey pixel has equal channels and fails both.
                    pink += c.red() - c.green() > 40 && c.blue() > c.green();
                }
        QVERIFY2(pink > 10, qPrintable(QString::number(pink)));
        // The halo is a child of the page, not of the row, so deleting the row does not delete it
        // through Qt's ownership; the avatar has to take it along.
        delete row;
        QTRY_VERIFY(!nav->current()->findChild<QWidget *>("liveAvatarHalo"));
    }

    void liveAvatarTaps()
    {
        int taps = 0, notLive = 0;
        LiveAvatar::Options o;
        o.nickname = "Mel";
        o.username = "mel";
        o.liveId = "L7";
        o.onTap = [&] { ++taps; };
        o.onNotLive = [&] { ++notLive; };
        auto *avatar = new LiveAvatar(o, nav->current());
        avatar->move(40, 40);
        avatar->show();
        // The rings are drawn on the parent, reaching past the avatar's box.
        auto *halo = nav->current()->findChild<QWidget *>("liveAvatarHalo");
        QVERIFY(halo && halo->isVisible());
        QVERIFY(halo->geometry().contains(avatar->geometry()) && halo->width() > avatar->width());
        // The page count to compare with: a tap that opens something adds one, a tap handled by a
        // callback adds none.
        const int pages = nav->count();
        avatar->tap();
        QCOMPARE(taps, 1);
        // Live without onTap: the broadcast, never onNotLive nor the profile.
        o.onTap = nullptr;
        avatar->setOptions(o);
        avatar->tap();
        QCOMPARE(notLive, 0);
        QCOMPARE(nav->count(), pages + 1);
        auto *live = qobject_cast<LivePage *>(nav->current());
        QVERIFY(live);
        QCOMPARE(live->liveId(), QString("L7"));
        nav->pop();
        QCOMPARE(nav->count(), pages);
        // Not live: onNotLive when given, else the profile.
        o.liveId.clear();
        avatar->setOptions(o);
        // Losing the live state hides the rings at once; the halo widget itself is kept.
        QVERIFY(!halo->isVisible());
        avatar->tap();
        QCOMPARE(notLive, 1);
        QCOMPARE(nav->count(), pages);
        o.onNotLive = nullptr;
        avatar->setOptions(o);
        // A real click this time, to check that the mouse leads to the same result as calling tap
        // directly.
        QTest::mouseClick(avatar, Qt::LeftButton);
        QTRY_COMPARE(nav->count(), pages + 1);
        QVERIFY(qobject_cast<UserProfile *>(nav->current()));
        // Nobody to open.
        nav->pop();
        o.username.clear();
        avatar->setOptions(o);
        avatar->tap();
        // With no live, no callback and no username, the tap does nothing.
        QCOMPARE(nav->count(), pages);
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it for the code
// behind Q_OBJECT to be built.
TAMVO_TEST_MAIN(TestLiveE2e)
#include "tst_live_e2e.moc"
