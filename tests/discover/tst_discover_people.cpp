// Discover's sections and the people search against the stand-in service:
// sections built once and kept, suggestions and the live strip, debounced
// typing, submit and clear, superseded replies, paging, follow and unblock.
#include "DiscoverTest.h"

#include "discover/Discover.h"
#include "discover/LivesTab.h"
#include "discover/PeopleSearch.h"
#include "discover/RankingPage.h"
#include "room/LivePage.h"
#include "profile/LiveAvatar.h"
#include "profile/PersonRow.h"
#include "ui/UiPanels.h"

#include <QLineEdit>

using namespace tamvo::app;
using discover::FakeSource;
using discover::idsOf;

// Drives the search page and the sections from outside: a slot pushes a page on the fixture's
// navigator, acts through chips, the field or the page's own methods, then compares what the page
// holds with the requests the service logged. Replies come through the event loop, so their
// effects are polled with QTRY macros, while a plain QVERIFY right after a call demands an
// immediate effect. Slots leave their service settings in place when they end and count requests
// from zero, so they depend on init() for a clean start.
class TestDiscoverPeople : public QObject {
    Q_OBJECT
    discover::Fixture f;

    // Returns null instead of using QVERIFY, which does a bare return and cannot compile in a
    // function with a result; callers check the pointer. A failed first page also counts as
    // loaded, because it leaves an empty list in rows(). The live strip is not waited for, so
    // slots that need it poll lives() themselves.
    PeopleSearch *openSearch()
    {
        auto *page = f.push(new SearchPage);
        auto *people = qobject_cast<PeopleSearch *>(page->discover()->part("people"));
        if (!people || !QTest::qWaitFor([&] { return people->rows().has_value(); }, 5000))
            return nullptr;
        return people;
    }

    // Adds to what the field already holds, unlike setText(), which replaces it: typing " lu" and
    // then two spaces leaves " lu  ".
    void typeText(PeopleSearch *people, const QString &text)
    {
        people->field()->setFocus();
        tamvo::test::type(people->field(), text);
    }

private slots:
    void initTestCase() { QVERIFY2(f.start(), qPrintable(f.service.error())); }
    void init() { QVERIFY(f.begin()); }

    void sectionsAreBuiltOnFirstVisitAndKept()
    {
        auto *d = f.push(new Discover(false));
        QCOMPARE(d->section(), QString("live"));
        QVERIFY(qobject_cast<LivesTab *>(d->part("live")));
        // Sections other than the first must not exist yet, as building one is what starts its
        // requests.
        for (const char *key : {"nearby", "people", "ranking"})
            QVERIFY(!d->part(QLatin1String(key)));
        QTRY_VERIFY(qobject_cast<LivesTab *>(d->part("live"))->rows().has_value());
        // The nearby location flow waits for its chip.
        QCOMPARE(f.service.requests("GET", "/user/nearby").size(), 0);
        QCOMPARE(FakeSource::requests, 0);
        // Taken once the live tab has its rows, so that its own request is already in the baseline
        // and the later difference belongs to the people strip alone.
        const int livesAsked = f.service.requests("GET", "/live").size();

        for (const QString &key : Discover::keys()) {
            tamvo::test::press(f.find<QWidget>("discoverChip_" + key));
            QCOMPARE(d->section(), key);
            QVERIFY(d->part(key) && d->part(key)->isVisible());
        }
        QTRY_COMPARE(f.service.requests("GET", "/ranking").size(), 1);
        QVERIFY(qobject_cast<RankingPage *>(d->part("ranking"))->embedded());
        // The home tab's people section takes no focus.
        QVERIFY(!qobject_cast<PeopleSearch *>(d->part("people"))->field()->hasFocus());
        // The pointer is kept to prove identity: a section rebuilt on return would have the right
        // type but another address.
        QWidget *lives = d->part("live");
        tamvo::test::press(f.find<QWidget>("discoverChip_live"));
        QCOMPARE(d->part("live"), lives);
        QVERIFY(!d->part("ranking")->isVisible());
        // Gives an unwanted reload time to reach the service; the counts below would otherwise
        // pass before it was sent.
        QTest::qWait(200);
        // Coming back reloads nothing: one /live for the tab, one for the strip.
        QCOMPARE(f.service.requests("GET", "/live").size(), livesAsked + 1);
        QCOMPARE(f.service.requests("GET", "/ranking").size(), 1);
        // The live section has been shown more than once by now, yet it counts a single time among
        // the four opened.
        QCOMPARE(d->opened().size(), 4);
    }

    void searchPageStartsOnPeopleWithFocus()
    {
        PeopleSearch *people = openSearch();
        QVERIFY(people);
        QTRY_VERIFY(people->field()->hasFocus());
        QVERIFY(f.find<QWidget>("discoverBack"));
        // Suggestions: no q, no page.
        QCOMPARE(f.queries("GET", "/user/search").first(), QJsonObject());
        // A full first page is 20 rows, and more() stays true after it; the paging slot builds on
        // both.
        QCOMPARE(people->rows()->size(), 20);
        QVERIFY(people->more());
        QVERIFY(!idsOf(*people->rows()).contains("1"));
        // The strip shows the broadcasts on air, each as live.
        QTRY_VERIFY(!people->lives().isEmpty());
        QTRY_VERIFY(f.find<QWidget>("peopleLiveTitle"));
        QCOMPARE(f.queries("GET", "/live").last(), (QJsonObject{{"tab", "foryou"}, {"limit", "20"}}));
        auto *strip = f.find<QWidget>("stripLive_101");
        QVERIFY(strip);
        QVERIFY(strip->findChild<LiveAvatar *>()->isLive());
        QVERIFY(f.find<QWidget>("peopleSuggestTitle"));
    }

    void typingSubmitAndClear()
    {
        PeopleSearch *people = openSearch();
        QVERIFY(people);
        // The strip has to be there before the search starts. Otherwise its absence further down
        // could mean that it was merely late, not that the query hid it.
        QTRY_VERIFY(!people->lives().isEmpty());
        typeText(people, " lu");
        // The leading space is trimmed: the field holds " lu", while query() and the q parameter
        // are "lu". Polling covers the debounce delay.
        QTRY_COMPARE(people->query(), QString("lu"));
        QTRY_VERIFY(people->rows().has_value());
        QCOMPARE(f.queries("GET", "/user/search").last(), (QJsonObject{{"q", "lu"}}));
        QCOMPARE(idsOf(*people->rows()), QStringList{"3"});
        // A query in force hides the strip and the suggestions title.
        QVERIFY(!f.find<QWidget>("peopleLiveTitle"));
        QVERIFY(!f.find<QWidget>("peopleSuggestTitle"));
        // Spaces at the ends do not search again; the search key does.
        const int asked = f.service.requests("GET", "/user/search").size();
        typeText(people, "  ");
        // Waits past the debounce, so a search wrongly started by the spaces would already be in
        // the log when the counts are compared.
        QTest::qWait(PeopleSearch::debounceMs + 250);
        QCOMPARE(f.service.requests("GET", "/user/search").size(), asked);
        // The trimmed text is still "lu", so this shows that the key repeats a search even when
        // the query has not changed.
        QTest::keyClick(people->field(), Qt::Key_Return);
        QTRY_COMPARE(f.service.requests("GET", "/user/search").size(), asked + 1);
        // Nobody: the empty state of a search.
        people->field()->setText("zzzz");
        // An explicit submit keeps this step independent of the debounce timer.
        people->submit();
        QTRY_VERIFY(f.find<QWidget>("peopleEmpty"));
        QVERIFY(f.shows("Ninguém encontrado"));
        // Clearing goes back to the suggestions with the strip.
        tamvo::test::press(f.find<QWidget>("peopleClear"));
        // Compared without polling: the press itself must reset the query and the field, before
        // the suggestions arrive.
        QCOMPARE(people->query(), QString());
        QCOMPARE(people->field()->text(), QString());
        QTRY_VERIFY(people->rows().has_value());
        QCOMPARE(f.queries("GET", "/user/search").last(), QJsonObject());
        QVERIFY(f.find<QWidget>("peopleLiveTitle"));
        // A debounce left over from the earlier text would fire within this wait and put a q back
        // into the last request.
        QTest::qWait(PeopleSearch::debounceMs + 100);
        QCOMPARE(f.queries("GET", "/user/search").last(), QJsonObject());
    }

    void anOlderSearchIsNotShown()
    {
        PeopleSearch *people = openSearch();
        QVERIFY(people);
        // Delays just the reply for "caio", so that the search sent first is answered last.
        f.service.set({{"discoverSlow", QJsonObject{{"search:caio", 700}}}});
        people->field()->setText("caio");
        people->submit();
        people->field()->setText("bia");
        people->submit();
        // This wait relies on submit() dropping the old rows. If they were kept, it would pass at
        // once and the next compare would see the ids of the suggestions.
        QTRY_VERIFY(people->rows().has_value());
        QCOMPARE(idsOf(*people->rows()), QStringList{"5"});
        // The wait of 900 outlasts the 700 set for "caio", so its reply has come in by the second
        // compare and must have been ignored.
        QTest::qWait(900);
        QCOMPARE(idsOf(*people->rows()), QStringList{"5"});
    }

    void pagingAppendsNewRowsOnly()
    {
        PeopleSearch *people = openSearch();
        QVERIFY(people);
        const QStringList first = idsOf(*people->rows());
        // A page of rows already shown adds nothing and keeps paging on.
        QJsonArray same;
        for (const QJsonObject &r : *people->rows())
            same.append(r);
        f.service.set({{"discoverReplies", QJsonObject{{"/user/search", QJsonObject{{"rows", same}}}}}});
        people->loadMore();
        // Checked right after the call: the flag must go up before the reply, and its fall is what
        // marks the end of the load below.
        QVERIFY(people->loadingMore());
        QTRY_VERIFY(!people->loadingMore());
        // The page number advances although no row was added; if it stood still, the next call
        // would ask for page 2 again.
        QCOMPARE(people->page(), 2);
        QCOMPARE(idsOf(*people->rows()), first);
        // Paging cannot be judged by how many rows were added, which is 0 here: the reply itself
        // still carried a full page of 20.
        QVERIFY(people->more());
        QCOMPARE(f.queries("GET", "/user/search").last(), (QJsonObject{{"page", "2"}}));
        // The real page 3 brings the last 7 and ends paging.
        f.service.set({{"discoverReplies", QJsonValue::Null}});
        people->loadMore();
        QTRY_VERIFY(!people->loadingMore());
        QCOMPARE(f.queries("GET", "/user/search").last(), (QJsonObject{{"page", "3"}}));
        QCOMPARE(people->page(), 3);
        QVERIFY(!people->more());
        // A failed next page is silent and leaves paging on.
        people->submit();
        // more() was false after page 3, so waiting for it to turn true proves that the submit
        // started over from the first page.
        QTRY_VERIFY(people->rows().has_value() && people->more());
        f.service.set({{"fail", QJsonObject{{"/user/search", 500}}}});
        people->loadMore();
        QTRY_VERIFY(!people->loadingMore());
        QCOMPARE(people->rows()->size(), 20);
        QVERIFY(people->more());
        // The failed page is not counted: page() stays at 1, which leaves page 2 as the next one
        // to ask for.
        QCOMPARE(people->page(), 1);
    }

    void aFailedFirstPageShowsTheMessage()
    {
        // Set before the page opens, since opening it sends the first search.
        f.service.set({{"fail", QJsonObject{{"/user/search", QJsonObject{{"status", 500}, {"msg", "Busca fora do ar."}}}}}});
        PeopleSearch *people = openSearch();
        QVERIFY(people);
        // An error must yield an empty list, not an absent one; otherwise the page would look as
        // if it were still loading and openSearch() would time out.
        QVERIFY(people->rows()->isEmpty());
        QTRY_VERIFY(tamvo::test::shown("Busca fora do ar."));
        QVERIFY(f.shows("Você já segue todo mundo por aqui"));
        // Rows that are not maps: the unexpected-error text.
        f.service.set({{"fail", QJsonValue::Null},
                       {"discoverReplies", QJsonObject{{"/user/search", QJsonObject{{"rows", QJsonArray{1, 2}}}}}}});
        people->submit();
        QTRY_VERIFY(tamvo::test::shown("Opa, deu um erro inesperado. Tente de novo."));
    }

    void followIsOptimisticAndRefusedFollowRollsBack()
    {
        PeopleSearch *people = openSearch();
        QVERIFY(people);
        people->field()->setText("fa0");
        people->submit();
        // The size tells the nine matches from the 20 suggestions that were listed before.
        QTRY_VERIFY(people->rows().has_value() && people->rows()->size() == 9);
        people->follow("101");
        // Read before the event loop runs again, so the service cannot have answered yet. The row
        // is looked up by id every time, because its position and the list itself may change
        // between steps.
        QCOMPARE(people->rows()->at(PersonList::indexOf(*people->rows(), "101"))["isFollowing"].toBool(), true);
        QTRY_COMPARE(people->rows()->at(PersonList::indexOf(*people->rows(), "101"))["followers"].toInt(), 1);
        QCOMPARE(f.service.requests("POST", "/user/101/follow").size(), 1);
        QCOMPARE(f.find<PersonRow>("person_101")->findChild<PillButton *>("personFollow")->label(), QString("Seguindo"));

        // The failure is keyed by the route pattern, not by one id, so it would refuse any follow
        // and has to be lifted before the unfollow below.
        f.service.set({{"fail", QJsonObject{{"/user/:id/follow", QJsonObject{{"status", 403}, {"msg", "Agora não dá."}}}}}});
        people->follow("102");
        QCOMPARE(people->rows()->at(PersonList::indexOf(*people->rows(), "102"))["isFollowing"].toBool(), true);
        QTRY_VERIFY(tamvo::test::shown("Agora não dá."));
        // The flag was true a moment ago, so false here can only come from the refusal being
        // rolled back.
        QTRY_COMPARE(people->rows()->at(PersonList::indexOf(*people->rows(), "102"))["isFollowing"].toBool(), false);
        // Unfollowing goes through DELETE.
        f.service.set({{"fail", QJsonValue::Null}});
        // The same follow() call works as a toggle: 101 is already followed, so it now undoes that
        // and the followers go from 1 back to 0.
        people->follow("101");
        QTRY_COMPARE(f.service.requests("DELETE", "/user/101/follow").size(), 1);
        QTRY_COMPARE(people->rows()->at(PersonList::indexOf(*people->rows(), "101"))["followers"].toInt(), 0);
    }

    void aBlockedPersonIsUnblockedFromTheList()
    {
        // The block is made straight on the service, with the session's token, before the page
        // exists, so the search finds the person already blocked.
        f.service.call("POST", "/user/103/block", {}, nullptr, Session::instance()->token().toUtf8());
        PeopleSearch *people = openSearch();
        QVERIFY(people);
        people->field()->setText("fa03");
        people->submit();
        QTRY_VERIFY(f.find<QWidget>("blocked_103"));
        QVERIFY(!f.find<QWidget>("person_103"));
        QVERIFY(!f.find<QWidget>("blocked_103")->findChild<PillButton *>());
        // Cancelled: nothing changes.
        tamvo::test::press(f.find<QWidget>("blocked_103"));
        QVERIFY(f.confirm(false));
        // Leaves time for a wrongly sent DELETE to be logged before the count of 0 is checked.
        QTest::qWait(100);
        QCOMPARE(f.service.requests("DELETE", "/user/103/block").size(), 0);
        tamvo::test::press(f.find<QWidget>("blocked_103"));
        QVERIFY(f.confirm(true));
        QTRY_COMPARE(f.service.requests("DELETE", "/user/103/block").size(), 1);
        QTRY_VERIFY(f.find<QWidget>("person_103"));
        // The unblocked row must come back under the same search, not by falling back to the
        // suggestions.
        QCOMPARE(f.queries("GET", "/user/search").last(), (QJsonObject{{"q", "fa03"}}));
    }

    void theStripOpensABroadcastAndReloadsAfter()
    {
        PeopleSearch *people = openSearch();
        QVERIFY(people);
        QTRY_VERIFY(f.find<QWidget>("stripLive_102"));
        const int asked = f.service.requests("GET", "/live").size();
        f.find<QWidget>("stripLive_102")->findChild<LiveAvatar *>()->tap();
        auto *page = qobject_cast<LivePage *>(f.nav->current());
        QVERIFY(page);
        QCOMPARE(page->liveId(), QString("102"));
        // Read without polling, so the title has to be in the record as soon as the page opens,
        // before a reply could bring it.
        QCOMPARE(page->record()->value("title").toString(), QString("Bate-papo e jogos"));
        f.nav->pop();
        // Returning from the broadcast asks once more, as the list on air may have changed
        // meanwhile; the baseline was taken after the strip first appeared.
        QTRY_COMPARE(f.service.requests("GET", "/live").size(), asked + 1);
    }
};

TAMVO_TEST_MAIN(TestDiscoverPeople)
#include "tst_discover_people.moc"
