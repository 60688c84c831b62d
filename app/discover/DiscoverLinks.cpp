// What the profile pages and the live room open of discovery. Both sit below
// this folder, so discovery installs these when the library loads.
#include "discover/LivesTab.h"
#include "discover/MyLevel.h"
#include "discover/RankingPage.h"
#include "live/LiveRoomLinks.h"
#include "profile/PageRegistry.h"

#include <QCoreApplication>

namespace tamvo::app {

namespace {

void installDiscoverLinks()
{
    PageRegistry::setDiscoverPages([] { return static_cast<QWidget *>(new MyLevel); },
                                   [](bool on) { nearbyVisibleChanged(on); });
    LiveRoomLinks::instance().rankingPage = [] { return static_cast<QWidget *>(new RankingPage(false, true)); };
}

Q_CONSTRUCTOR_FUNCTION(installDiscoverLinks)

} // namespace

} // namespace tamvo::app
