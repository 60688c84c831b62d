// The screenshots "discover-lives" (the broadcasts grid), "discover-nearby"
// (nearby with results, at the demo position), "discover-nearby-prompt"
// (location switched off), "discover-people" (the people search with a
// blocked person), "ranking-gifters" (with the own place) and "my-level".
#include "App.h"
#include "Shots.h"
#include "core/Api.h"
#include "core/Location.h"
#include "discover/Discover.h"
#include "discover/LivesTab.h"
#include "discover/MyLevel.h"
#include "discover/PeopleSearch.h"
#include "discover/RankingPage.h"
#include "ui/Navigator.h"

#include <QGeoPositionInfoSource>

namespace tamvo::app {

namespace {

// A location service that is switched off.
class SwitchedOffSource : public QGeoPositionInfoSource {
public:
    // None of the requests below emits a signal, so a caller learns that the service is off only
    // by asking for the error, the methods or the last position.
    explicit SwitchedOffSource(QObject *parent) : QGeoPositionInfoSource(parent) {}
    QGeoPositionInfo lastKnownPosition(bool = false) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override { return NoPositioningMethods; }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return ClosedError; }
    void startUpdates() override {}
    void stopUpdates() override {}
    void requestUpdate(int) override {}
};

// Signs in to the demo account and pushes the page; null when there is no navigator or the sign-in
// fails. For people, the Discover returned is the one inside the SearchPage, not the pushed page
// itself.
Discover *pushDiscover(bool people)
{
    Navigator *nav = App::navigator();
    if (!nav || !shots::signInDemo())
        return nullptr;
    QWidget *page = people ? static_cast<QWidget *>(new SearchPage) : new Discover(false);
    nav->push(page);
    return people ? static_cast<SearchPage *>(page)->discover() : static_cast<Discover *>(page);
}

void showNearby()
{
    Discover *d = pushDiscover(false);
    if (!d)
        return;
    d->select(QStringLiteral("nearby"));
    auto *tab = qobject_cast<NearbyTab *>(d->part(QStringLiteral("nearby")));
    // The condition includes the tab itself, so a missing tab waits out the limit instead of being
    // dereferenced.
    shots::settle([tab] { return tab && !tab->loading(); }, 20000);
    // A condition that never holds turns the limit into a fixed pause, here 800 ms for whatever is
    // still being drawn.
    shots::settle([] { return false; }, 800);
}

} // namespace

TAMVO_SHOT("discover-lives")
{
    Discover *d = pushDiscover(false);
    if (!d)
        return;
    Api::post(QStringLiteral("/__test/set"), QJsonObject{{QStringLiteral("manyLives"), 9}});
    auto *tab = qobject_cast<LivesTab *>(d->part(QStringLiteral("live")));
    // The first load, started by the tab's constructor, has to finish before the second one below
    // is asked for.
    shots::settle([tab] { return tab && tab->rows().has_value(); }, 8000);
    tab->load();
    // rows() still holds the first list while the second load runs, so has_value() would be true
    // at once; only the size shows that the longer list has arrived.
    shots::settle([tab] { return tab->rows()->size() > 3; }, 8000);
    shots::settle([] { return false; }, 1200);
}

TAMVO_SHOT("discover-nearby") { showNearby(); }

TAMVO_SHOT("discover-nearby-prompt")
{
    // Installed before the page is pushed, so the switched-off source is in place before the
    // nearby tab is selected.
    NearbyLocation::setSourceFactory([](QObject *parent) { return new SwitchedOffSource(parent); });
    showNearby();
}

TAMVO_SHOT("discover-people")
{
    Navigator *nav = App::navigator();
    if (!nav || !shots::signInDemo())
        return;
    bool blocked = false;
    Api::post(QStringLiteral("/user/104/block"))->then(nav, [&blocked](const ApiResult &) { blocked = true; });
    // The block has to be answered before the search is sent, or the results could come back
    // without it.
    shots::settle([&blocked] { return blocked; }, 5000);
    Discover *d = pushDiscover(true);
    auto *people = qobject_cast<PeopleSearch *>(d->part(QStringLiteral("people")));
    people->field()->setText(QStringLiteral("fa0"));
    people->submit();
    shots::settle([people] { return people->rows().has_value(); }, 8000);
    shots::settle([] { return false; }, 800);
}

TAMVO_SHOT("ranking-gifters")
{
    Navigator *nav = App::navigator();
    if (!nav || !shots::signInDemo())
        return;
    auto *page = new RankingPage(false, true);
    nav->push(page);
    page->choose(QStringLiteral("gifters"), {});
    // An error ends the wait as well, so a failing service does not use up the whole limit.
    shots::settle([page] { return page->data() || page->error(); }, 8000);
    shots::settle([] { return false; }, 800);
}

TAMVO_SHOT("my-level")
{
    Navigator *nav = App::navigator();
    if (!nav || !shots::signInDemo())
        return;
    auto *page = new MyLevel;
    nav->push(page);
    // The constructor has already sent the request, so there is only the reply to wait for.
    shots::settle([page] { return page->data() || page->error(); }, 8000);
    shots::settle([] { return false; }, 500);
}

} // namespace tamvo::app
