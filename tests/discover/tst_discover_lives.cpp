// The broadcasts for you and nearby against the stand-in service: the grid's
// paging and reload, the nearby prompts through each location state, the
// position upload, the lists with distances and paging, and the profile's
// visibility switch.
#include "DiscoverTest.h"

#include "discover/LiveCard.h"
#include "discover/LivesTab.h"
#include "room/LivePage.h"
#include "profile/PageRegistry.h"
#include "profile/PersonRow.h"
#include "ui/UiText.h"

using namespace tamvo::app;
using discover::FakeSource;
using discover::idsOf;

// Opens the two discovery pages in the fixture's navigator and checks their state, the widgets
// found by object name and the requests the service recorded. A page starts loading once it is
// pushed, so a test prepares the service's replies and the FakeSource position before that.
// Replies arrive through the event loop, which is why results are awaited with QTRY macros or
// openNearby(). The fixture's begin() resets the position source before each test. The last test
// opens no page and calls the visibility hook of PageRegistry directly.
class TestDiscoverLives : public QObject {
    Q_OBJECT
    discover::Fixture f;

    // Pushes the page and waits for its first load to end, whatever the outcome. Null means it was
    // still loading after 5 seconds, so callers check the pointer first.
    NearbyTab *openNearby()
    {
        auto *tab = f.push(new NearbyTab);
        if (!QTest::qWaitFor([&] { return !tab->loading(); }, 5000))
            return nullptr;
        return tab;
    }

    QString promptTitle()
    {
        auto *prompt = f.find<QWidget>("nearbyPrompt");
        if (!prompt)
            return {};
        for (auto *v : prompt->findChildren<TextView *>())
            if (v->textFont().bold())
                return v->text();
        return prompt->findChildren<TextView *>().value(0) ? prompt->findChildren<TextView *>().value(0)->text() : QString();
    }

private slots:
    void initTestCase() { QVERIFY2(f.start(), qPrintable(f.service.error())); }
    void init() { QVERIFY(f.begin()); }

    void gridPagesAndReloadsAfterABroadcast()
    {
        f.service.set({{"manyLives", 37}}); // 40 on air: two full pages
        auto *tab = f.push(new LivesTab);
        QTRY_VERIFY(tab->rows().has_value());
        QCOMPARE(tab->rows()->size(), 20);
        QVERIFY(tab->more());
        // The first page is asked for without a "page" value; the number appears from page 2 on.
        QCOMPARE(f.queries("GET", "/live").first(), (QJsonObject{{"tab", "foryou"}, {"limit", "20"}}));
        QCOMPARE(f.find<LiveGrid>("liveGrid")->count(), 20);
        tab->loadMore();
        QTRY_VERIFY(!tab->loadingMore());
        QCOMPARE(f.queries("GET", "/live").last(), (QJsonObject{{"tab", "foryou"}, {"limit", "20"}, {"page", "2"}}));
        QCOMPARE(tab->rows()->size(), 40);
        // A full page leaves more() true even though all 40 are now loaded. It takes the empty
        // third page to show that the end is reached.
        QVERIFY(tab->more()); // exactly 20 came
        tab->loadMore();
        QTRY_VERIFY(!tab->loadingMore());
        // The empty page still counts as page 3, but adds no rows.
        QCOMPARE(tab->page(), 3);
        QVERIFY(!tab->more());
        QCOMPARE(tab->rows()->size(), 40);

        // Opening a card and coming back reloads from the first page.
        tamvo::test::press(f.find<QWidget>("liveCard_101"));
        auto *page = qobject_cast<LivePage *>(f.nav->current());
        QVERIFY(page);
        QCOMPARE(page->liveId(), QString("101"));
        // Counted with the room already open, so the single extra request can be put down to
        // coming back.
        const int asked = f.service.requests("GET", "/live").size();
        f.nav->pop();
        QTRY_COMPARE(f.service.requests("GET", "/live").size(), asked + 1);
        QCOMPARE(f.queries("GET", "/live").last(), (QJsonObject{{"tab", "foryou"}, {"limit", "20"}}));
        // Going back to 20 rows shows that the reload replaces the list and does not add to it.
        QTRY_COMPARE(tab->rows()->size(), 20);
        QCOMPARE(tab->page(), 1);
    }

    void gridEmptyAndFailure()
    {
        f.service.set({{"noLives", true}});
        auto *tab = f.push(new LivesTab);
        // An empty list is a loaded state with its own note.
        QTRY_VERIFY(f.find<QWidget>("livesEmpty"));
        QVERIFY(f.shows("Ninguém ao vivo agora"));
        // A failed reload keeps what was shown and says why.
        f.service.set({{"noLives", false}, {"fail", QJsonObject{{"/live", QJsonObject{{"status", 503}, {"msg", "Lives fora do ar."}}}}}});
        tab->load();
        QTRY_VERIFY(tamvo::test::shown("Lives fora do ar."));
        QVERIFY(tab->rows()->isEmpty());
        // A null value takes the failure away again, so the next load succeeds.
        f.service.set({{"fail", QJsonValue::Null}});
        tab->load();
        QTRY_COMPARE(tab->rows()->size(), 3);
        // Here the failure is a bare status without a message, so the page shows its general error
        // text. Above, the service's own "msg" was shown.
        f.service.set({{"fail", QJsonObject{{"/live", 500}}}});
        tab->load();
        QTRY_VERIFY(tamvo::test::shown("Opa, deu um erro inesperado. Tente de novo em instantes."));
        // The three rows of the last good load are still there.
        QCOMPARE(tab->rows()->size(), 3);
    }

    void promptForEachLocationState_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("button");
        QTest::newRow("off") << int(QGeoPositionInfoSource::ClosedError) << "Ligue a localização do aparelho"
                             << "Abrir configurações";
        QTest::newRow("blocked") << int(QGeoPositionInfoSource::AccessError) << "A localização está bloqueada para o Tamvo"
                                 << "Abrir configurações";
    }
    void promptForEachLocationState()
    {
        QFETCH(int, error);
        QFETCH(QString, title);
        QFETCH(QString, button);
        // Set before the page is pushed, because the first load already asks for the position.
        FakeSource::failure = QGeoPositionInfoSource::Error(error);
        NearbyTab *tab = openNearby();
        QVERIFY(tab);
        QVERIFY(f.find<QWidget>("nearbyPrompt"));
        QVERIFY(f.shows(title));
        auto *action = f.find<PillButton>("nearbyPromptButton");
        QCOMPARE(action->label(), button);
        // Without a position the page must neither ask for the lists nor upload anything.
        QCOMPARE(f.service.requests("GET", "/user/nearby").size(), 0);
        QCOMPARE(f.service.requests("PUT", "/user/nearby/location").size(), 0);
        // Once allowed, the button goes on to the lists.
        FakeSource::failure = QGeoPositionInfoSource::NoError;
        FakeSource::at(-23.5512, -46.6288);
        action->click();
        // Both conditions are needed: loading() may still be false just after the click, while the
        // title appears once the lists are in.
        QTRY_VERIFY(!tab->loading() && f.find<QWidget>("nearbyPeopleTitle"));
        QVERIFY(!f.find<QWidget>("nearbyPrompt"));
    }

    void noFixShowsTheRetryPrompt()
    {
        // Neither a failure nor a position has been set, so the source is asked and has nothing to
        // give. That is a state of its own, apart from the location being off or blocked.
        NearbyTab *tab = openNearby();
        QVERIFY(tab);
        QVERIFY(tab->locationFailed());
        QVERIFY(f.shows("Não conseguimos achar sua localização"));
        // One request so far: the page does not repeat it by itself, and the button below brings
        // the count to 2.
        QCOMPARE(FakeSource::requests, 1);
        FakeSource::fix = QGeoPositionInfo(QGeoCoordinate(-23.55, -46.63), QDateTime::currentDateTimeUtc());
        f.find<PillButton>("nearbyPromptButton")->click();
        QTRY_VERIFY(!tab->loading() && !tab->locationFailed());
        QCOMPARE(FakeSource::requests, 2);
        QVERIFY(tab->position());
    }

    void listsWithDistancesUploadAndPaging()
    {
        FakeSource::at(-23.55123, -46.62987);
        NearbyTab *tab = openNearby();
        QVERIFY(tab);
        // The rounded position goes to the service, then into the query.
        const QJsonArray puts = f.service.requests("PUT", "/user/nearby/location");
        QCOMPARE(puts.size(), 1);
        // Two decimals are kept: -23.55123 becomes -23.55 and -46.62987 becomes -46.63. The body
        // holds them as numbers, while the query below holds the same values as text.
        QCOMPARE(tamvo::test::bodyOf(puts.first()), (QJsonObject{{"latitude", -23.55}, {"longitude", -46.63}}));
        QCOMPARE(f.queries("GET", "/user/nearby").first(),
                 (QJsonObject{{"page", "1"}, {"latitude", "-23.55"}, {"longitude", "-46.63"}}));
        QVERIFY(!tab->lives().isEmpty());
        QCOMPARE(tab->people().size(), 20);
        QVERIFY(tab->more());
        QVERIFY(f.find<QWidget>("nearbyLivesTitle"));
        QVERIFY(f.find<QWidget>("liveCard_101")->findChild<LivePill *>("cardDistance"));
        // Theo is a few hundred metres away: his distance comes first.
        auto *theo = f.find<PersonRow>("person_8");
        QVERIFY(theo);
        QVERIFY(theo->findChild<TextView *>("personLine")->text().startsWith("Menos de 1 km · @theo"));
        QVERIFY(!f.find<QWidget>("nearbyHidden"));

        tab->loadMore();
        QTRY_VERIFY(!tab->loadingMore());
        QCOMPARE(f.queries("GET", "/user/nearby").last().value("page").toString(), QString("2"));
        QCOMPARE(tab->page(), 2);
        // Some people were added, yet fewer than a full page, so more() turns false without
        // another request.
        QVERIFY(tab->people().size() > 20);
        QVERIFY(!tab->more());
        // removeDuplicates() returns how many entries it removed, so 0 means that nobody appears
        // on both pages.
        QCOMPARE(int(idsOf(tab->people()).removeDuplicates()), 0);
    }

    void hiddenUserSeesTheNoteAndEmptyState()
    {
        // Changes the setting at the service behind the session's back. The refresh below brings
        // it into the local record, from which the page learns that the user is hidden.
        f.service.call("PUT", "/user/me", {{"nearbyVisible", false}}, nullptr, Session::instance()->token().toUtf8());
        bool done = false;
        Session::instance()->refresh(nullptr, [&](const ApiResult &) { done = true; });
        QTRY_VERIFY(done);
        FakeSource::at(10, 10); // far from everyone
        NearbyTab *tab = openNearby();
        QVERIFY(tab);
        QVERIFY(!tab->visibleNearby());
        QVERIFY(f.find<QWidget>("nearbyHidden"));
        QVERIFY(f.find<QWidget>("nearbyEmpty"));
        // Hidden: the position is not shared.
        QCOMPARE(f.service.requests("PUT", "/user/nearby/location").size(), 0);
    }

    void badRepliesAndSupersededPages()
    {
        FakeSource::at(-23.55, -46.63);
        NearbyTab *tab = openNearby();
        QVERIFY(tab && tab->more());
        // A next page that crosses a newer first page is dropped.
        f.service.set({{"discoverSlow", QJsonObject{{"nearby:2", 600}}}});
        // The order matters: page 2 is asked for first and held back for 600 ms, so the reply of
        // the newer first page overtakes it.
        tab->loadMore();
        tab->load();
        QTRY_VERIFY(!tab->loadingMore());
        // Had the late page been taken, there would be more than 20 people and page() would be 2.
        QCOMPARE(tab->people().size(), 20);
        QCOMPARE(tab->page(), 1);
        // People that are not maps: the unexpected-error text, lists kept.
        f.service.set({{"discoverSlow", QJsonValue::Null},
                       {"discoverReplies", QJsonObject{{"/user/nearby", QJsonObject{{"lives", QJsonArray()}, {"people", "x"}}}}}});
        tab->load();
        QTRY_VERIFY(tamvo::test::shown("Opa, deu um erro inesperado. Tente de novo."));
        // The whole reply is refused because of "people", and the lists from the earlier load
        // stay.
        QCOMPARE(tab->people().size(), 20);
        // A distance that is not a number shows no distance.
        f.service.set({{"discoverReplies",
                        QJsonObject{{"/user/nearby", QJsonObject{{"people", QJsonArray{QJsonObject{
                                                                     {"id", 9}, {"username", "zed"}, {"distanceKm", "far"}}}}}}}}});
        tab->load();
        QTRY_COMPARE(tab->people().size(), 1);
        // The line simply starts without a distance, and the missing follower count is shown as 0.
        QCOMPARE(f.find<PersonRow>("person_9")->findChild<TextView *>("personLine")->text(), QString("@zed · 0 seguidores"));
        QVERIFY(f.find<QWidget>("nearbyPeopleTitle"));
        // This reply has no "lives" key at all, which is treated as no broadcasts and not as an
        // error.
        QVERIFY(!f.find<QWidget>("nearbyLivesTitle"));
    }

    void profileSwitchUploadsOnlyWhenAllowed_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("sent");
        QTest::newRow("on, allowed") << true << int(QGeoPositionInfoSource::NoError) << true;
        QTest::newRow("off") << false << int(QGeoPositionInfoSource::NoError) << false;
        QTest::newRow("on, not allowed") << true << int(QGeoPositionInfoSource::AccessError) << false;
        // Both location errors must stop the upload, though the switch is on and the source has a
        // position set.
        QTest::newRow("on, location off") << true << int(QGeoPositionInfoSource::ClosedError) << false;
    }
    void profileSwitchUploadsOnlyWhenAllowed()
    {
        QFETCH(bool, on);
        QFETCH(int, error);
        QFETCH(bool, sent);
        FakeSource::at(-23.5566, -46.6399);
        FakeSource::failure = QGeoPositionInfoSource::Error(error);
        // Called directly in place of flipping the switch on the profile page, so the decision to
        // upload is tested alone.
        PageRegistry::nearbyVisibleChanged(on);
        if (sent) {
            QTRY_COMPARE(f.service.requests("PUT", "/user/nearby/location").size(), 1);
            // Rounded to the nearest hundredth and not cut off: -23.5566 gives -23.56, where
            // cutting would give -23.55.
            QCOMPARE(tamvo::test::bodyOf(f.service.requests("PUT", "/user/nearby/location").first()),
                     (QJsonObject{{"latitude", -23.56}, {"longitude", -46.64}}));
        } else {
            // An upload that must not happen cannot be waited for, so a stray one gets 300 ms to
            // show up before the count.
            QTest::qWait(300);
            QCOMPARE(f.service.requests("PUT", "/user/nearby/location").size(), 0);
        }
    }
};

TAMVO_TEST_MAIN(TestDiscoverLives)
#include "tst_discover_lives.moc"
