// Paid gifts for `./dev shot`: "live-gift-sheet" (the sheet with a guest to
// choose and pinned favourites, the quick-gift button in a combo beside it),
// "live-gift-fx" (a frame of a gift animation over the room with the gift
// banner), "live-fan-club" (a member's view and the owner's view),
// "live-goals" (the panel over the video and the editor with its picker) and
// "live-announce" (an announcement bar over a room).
#include "App.h"
#include "Shots.h"
#include "core/Api.h"
#include "core/Session.h"
#include "live/GiftAnnounce.h"
#include "live/GiftCatalog.h"
#include "live/GiftFx.h"
#include "live/GiftImage.h"
#include "live/GiftSend.h"
#include "live/GiftSheet.h"
#include "live/Goals.h"
#include "live/LiveEvent.h"
#include "live/Member.h"
#include "live/MembersSheet.h"
#include "live/QuickGift.h"
#include "ui/Navigator.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {

// A dark stand-in for the video.
class GiftShotStage : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The gradient runs from corner to corner in widget coordinates, so it is built again on each
    // paint and follows the current size. Painting over the whole rect gives translucent overlays
    // a backdrop that isn't flat.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(0x2c, 0x1e, 0x4a));
        g.setColorAt(0.5, QColor(0x16, 0x33, 0x52));
        g.setColorAt(1, QColor(0x4a, 0x22, 0x36));
        p.fillRect(rect(), g);
    }
};

// Returns null when there is no navigator, so each shot checks the page before using it. The
// window is resized before the push, which lets the page be laid out at the shot's size from the
// start. The navigator gets the page without a parent being set here.
GiftShotStage *giftShotPage(const QSize &size = {900, 820})
{
    Navigator *nav = App::navigator();
    if (!nav)
        return nullptr;
    shots::resizeWindow(nav->window(), {size});
    auto *page = new GiftShotStage;
    nav->push(page);
    return page;
}

// Blocks until the load calls back or 8000 ms pass. The result comes from held() and not from
// `loaded`, because the callback also fires with a failed reply: what the shots need is a
// catalogue to look gifts up in.
bool giftShotCatalogue()
{
    bool loaded = false;
    GiftCatalog::load(nullptr, [&loaded](const ApiResult &) { loaded = true; });
    shots::settle([&loaded] { return loaded; }, 8000);
    return GiftCatalog::held().has_value();
}

} // namespace

TAMVO_SHOT("live-gift-sheet")
{
    if (!shots::signInDemo())
        return;
    GiftShotStage *page = giftShotPage();
    if (!page || !giftShotCatalogue())
        return;
    // Three pinned ids, and the wait further down looks for exactly three favourites. Changing the
    // length of this list means changing that number too, or the shot sits out its full 8000 ms.
    Api::put(QStringLiteral("/wallet/gifts/favorites"), {{QStringLiteral("favorites"), QJsonArray{"12", "2", "22"}}});
    const QList<QJsonObject> recipients{
        QJsonObject{{"id", 3}, {"nickname", "Luna"}},
        QJsonObject{{"id", 5}, {"nickname", "Teo"}},
        QJsonObject{{"id", 6}, {"nickname", "Bia"}},
    };
    auto *quick = new QuickGiftButton(QStringLiteral("3"), QStringLiteral("101"), {}, page);
    quick->move(24, 24);
    quick->resize(56, 56);
    quick->show();
    // The combo carries the same "3" and "101" as the button above, with a count of 3. value()
    // throws if the catalogue has no gift 2, so the catalogue check has to come first.
    GiftCombo::current()->set(GiftCombo{GiftCatalog::byId(2).value(), QStringLiteral("3"), QStringLiteral("101"), 3});
    // A condition that stays false makes settle a plain pause, here 300 ms. The other shots use
    // the same form where there is no state to wait for.
    shots::settle([] { return false; }, 300);
    // Opens with gift 12 selected and Teo, id 5, as the recipient. Three entries pass the sheet's
    // threshold of two, so the choice of recipient is drawn.
    auto *sheet = GiftSheet::open(page, QStringLiteral("12"), QStringLiteral("101"), {}, recipients, QStringLiteral("5"));
    shots::settle([sheet] { return sheet->favourites().size() == 3; }, 8000);
    shots::settle([] { return false; }, 800);
}

TAMVO_SHOT("live-gift-fx")
{
    if (!shots::signInDemo())
        return;
    GiftShotStage *page = giftShotPage({720, 900});
    if (!page || !giftShotCatalogue())
        return;
    bool fetched = false;
    // Waits up to 20000 ms for the prefetch callback before anything is played, so that the short
    // pause at the end is spent on the animation and not on fetching.
    GiftFx::prefetch([&fetched] { fetched = true; });
    shots::settle([&fetched] { return fetched; }, 20000);
    const auto line = LiveEvent::from(QJsonObject{
        {"type", "gift"},
        {"user", QJsonObject{{"id", 312}, {"nickname", "Nina"}, {"level", 55}}},
        {"quantity", 1},
        {"gift", GiftCatalog::byId(12).value_or(QJsonObject{{"id", 12}})}});
    if (!line)
        return;
    auto *banner = new GiftBanner(QStringLiteral("3"), QStringLiteral("Luna"), page);
    banner->setLine(line, 3);
    // The banner needs its final height before the move, which measures from the bottom: on a page
    // 900 high, a banner of 60 lands at y = 900 - 60 - 140 = 700.
    banner->adjustSize();
    banner->move(16, page->height() - banner->height() - 140);
    banner->show();
    GiftFx::play(page, *line);
    // Into the animation, where the rings are wide.
    shots::settle([] { return false; }, 700);
}

TAMVO_SHOT("live-fan-club")
{
    if (!shots::signInDemo())
        return;
    GiftShotStage *page = giftShotPage({1280, 900});
    if (!page || !giftShotCatalogue())
        return;
    // Ana joins Luna's club first, so her view is a member's.
    bool sent = false;
    Api::post(QStringLiteral("/wallet/gift"), {{QStringLiteral("GiftId"), 31}, {QStringLiteral("StreamerId"), 3}, {QStringLiteral("quantity"), 1}})
        ->then(page, [&sent](const ApiResult &) { sent = true; });
    // The gift must be answered before the sheet opens, or the member's record could be read
    // before it counts.
    shots::settle([&sent] { return sent; }, 8000);
    const QJsonObject luna{{"id", 3}, {"nickname", "Luna"}};
    auto *viewer = MembersSheet::open(page, QStringLiteral("101"), {}, luna);
    // Ana's record has to be in the sheet before the sign-in below changes the session; a later
    // reply could belong to the streamer instead.
    shots::settle([viewer] { return viewer->record().has_value(); }, 8000);
    shots::settle([] { return false; }, 300);
    // The owner's view, signed in as the streamer.
    qputenv("TAMVO_SHOT_LOGIN", "luna@tamvo.test");
    if (!shots::signInDemo())
        return;
    auto *owner = MembersSheet::open(page, std::nullopt, {}, Session::instance()->user());
    shots::settle([owner] { return owner->rowCount() > 0; }, 8000);
    shots::settle([] { return false; }, 300);
    // Both sheets share one page, so their panels are pushed to opposite sides with a margin of
    // 40. On an overlay 1280 wide, an owner panel of 480 starts at x = 760.
    viewer->panel()->move(40, viewer->panel()->y());
    owner->panel()->move(owner->width() - owner->panel()->width() - 40, owner->panel()->y());
    shots::settle([] { return false; }, 600);
}

TAMVO_SHOT("live-goals")
{
    if (!shots::signInDemo())
        return;
    GiftShotStage *page = giftShotPage({1100, 820});
    if (!page || !giftShotCatalogue())
        return;
    // One goal for each look of the bar: 7 of 10 fills 0.7, 12 of 10 is clamped to a full bar, and
    // 0 of 3 stays empty. The last carries a bare GiftId, which takes the panel through the
    // fallback in giftOf.
    const QJsonArray goals{
        QJsonObject{{"gift", GiftCatalog::byId(2).value()}, {"count", 7}, {"target", 10}},
        QJsonObject{{"gift", GiftCatalog::byId(12).value()}, {"count", 12}, {"target", 10}},
        QJsonObject{{"GiftId", 22}, {"count", 0}, {"target", 3}},
    };
    auto *panel = new GoalsPanel(goals, [](const QJsonObject &) {}, page);
    panel->move(page->width() - GoalsPanel::panelWidth - 24, 24);
    panel->show();
    auto *editor = GoalsEditor::open(page, goals, QStringLiteral("101"));
    editor->openPicker();
    // This tile exists once the editor has its catalogue and has redrawn with the picker open, so
    // finding it proves the grid has replaced the spinner. It relies on the catalogue holding a
    // gift with id 1.
    shots::settle([editor] { return editor->findChild<QWidget *>(QStringLiteral("goalsPick_1")); }, 8000);
    editor->panel()->move(40, editor->panel()->y());
    shots::settle([] { return false; }, 500);
}

TAMVO_SHOT("live-announce")
{
    if (!shots::signInDemo())
        return;
    GiftShotStage *page = giftShotPage({720, 600});
    if (!page || !giftShotCatalogue())
        return;
    // The page is attached for live 101 while the event names live 102, so the bar announces a
    // gift from another room. Attaching comes first so that there is a page to show the event on.
    GiftAnnounce::attach(page, QStringLiteral("101"), [](const QString &) {});
    GiftAnnounce::receive(QJsonDocument::fromJson(
        R"({"liveId":"102","user":{"nickname":"Nina"},"streamer":{"nickname":"Rafa"},"gift":{"id":22,"name":"Foguete"},"quantity":3})")
                              .object());
    // In place, before the long sentence scrolls.
    shots::settle([] { return false; }, 1200);
}

} // namespace tamvo::app
