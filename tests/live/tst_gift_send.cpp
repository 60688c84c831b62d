// Sending gifts against the stand-in service: the gift sheet's orders,
// balance and favourites (sent one at a time, rolled back to what the
// service accepted), the confirmation and its remembered answer, a lack of
// coins opening the coin shop over a covered broadcast, a sent gift coming
// back as `live:gift` into the received-gift queue, and the quick-gift
// button's combos on a shortened clock.
#include "GiftTestPage.h"
#include "support/ServiceFixture.h"
#include "support/SignedIn.h"
#include "support/TestEnv.h"
#include "support/WidgetTestUtil.h"

#include "core/Api.h"
#include "core/Platform.h"
#include "core/Realtime.h"
#include "core/Session.h"
#include "core/Timers.h"
#include "engine/platform/Preferences.h"
#include "live/GiftCatalog.h"
#include "live/GiftFx.h"
#include "live/GiftQueue.h"
#include "live/GiftSend.h"
#include "live/GiftSheet.h"
#include "live/LiveFocus.h"
#include "live/QuickGift.h"
#include "ui/Navigator.h"
#include "wallet/BuyCoins.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QJsonArray>
#include <QPushButton>
#include <memory>

using namespace tamvo::app;
using tamvo::test::ShownTexts;
using tamvo::test::openDialog;

// All tests share one running service and one account. begin() signs in and sets the coins; the
// tests count requests from zero and so depend on it to start with an empty request log.
class TestGiftSend : public QObject {
    Q_OBJECT
    tamvo::test::ServiceFixture service;
    // Owns the screens. page points to one of them and is no longer valid once cleanup() has reset
    // this.
    std::unique_ptr<Navigator> nav;
    QWidget *page = nullptr;

    bool begin(int coins = 120)
    {
        // The remembered answer and the running combo are app-wide. Left over from an earlier
        // test, either could let a gift go out without the dialog that the test waits for.
        GiftConfirm::forget();
        GiftCombo::current()->set(std::nullopt);
        if (!tamvo::test::openSignedInPage(service, "ana@tamvo.test", nav, page))
            return false;
        // Written straight to the service, so a sheet has to be opened afterwards to show this
        // balance.
        service.call("POST", "/__test/wallet/set", {{"userId", 1}, {"coins", coins}});
        return true;
    }

    GiftSheet *openSheet(std::function<void()> onBuyCoins = {}, const QList<QJsonObject> &recipients = {},
                         const QString &toId = "3")
    {
        // Returns the sheet even when no tile appears: qFail() marks the test as failed but does
        // not leave the function. The empty second argument means that no gift is highlighted at
        // the start.
        GiftSheet *sheet = GiftSheet::open(page, {}, "101", std::move(onBuyCoins), recipients, toId);
        // The callers find tiles on it without asking: a sheet without them fails here.
        if (!QTest::qWaitFor([&] { return sheet->findChild<QWidget *>("giftTile_1"); }, 10000))
            QTest::qFail("the gift sheet shows no tiles", __FILE__, __LINE__);
        return sheet;
    }

    static void tapTile(GiftSheet *sheet, const QString &id)
    {
        QWidget *tile = sheet->findChild<QWidget *>("giftTile_" + id);
        // A failed check leaves this helper only; the calling test goes on and fails at its own
        // next check.
        QVERIFY(tile);
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(tile->width() / 2, tile->height() - 6));
    }

    // Every gift order the service has received in this test, oldest first, refused ones included.
    QJsonArray posted() { return service.requests("POST", "/wallet/gift"); }

    // Turns each request into one text, so that a whole series can be compared at once. Two
    // requests with the lists 1 and then 1, 2, 3 give "1" and "1,2,3"; the order of the ids is
    // kept.
    static QStringList favouritesSent(const QJsonArray &requests)
    {
        QStringList out;
        for (const QJsonValue &r : requests) {
            QStringList ids;
            for (const QJsonValue &id : r.toObject().value("body").toObject().value("favorites").toArray())
                ids << id.toString();
            out << ids.join(',');
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        AppTheme::loadFonts();
        QVERIFY2(service.start(), qPrintable(service.error()));
        // The service must be running before its settings can be exported, and they must be
        // exported before Api::init() sets up the client.
        service.exportEnvironment();
        Api::init();
    }

    void cleanup()
    {
        Timers::setScale(1);
        // The animation is stopped while its page still exists; resetting the navigator then
        // destroys the page.
        GiftFx::stop();
        nav.reset();
    }

    void sortedInEachOrder_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QStringList>("recent");
        QTest::addColumn<QStringList>("ids");
        // "d" has no price: it counts 0.
        QTest::newRow("asc") << "asc" << QStringList{} << QStringList{"d", "b", "c", "a"};
        // Counting as 0, "d" comes last here: 30, 5, 1, 0.
        QTest::newRow("desc") << "desc" << QStringList{} << QStringList{"a", "c", "b", "d"};
        // The gifts sent lately come first in their own order, then the rest by rising price: "d"
        // with 0 before "b" with 1.
        QTest::newRow("recent") << "recent" << QStringList{"a", "c"} << QStringList{"a", "c", "d", "b"};
        QTest::newRow("recent, none sent") << "recent" << QStringList{} << QStringList{"d", "b", "c", "a"};
        // An order that is not known falls back to rising prices, and the list of recent gifts is
        // ignored although it is not empty.
        QTest::newRow("unknown") << "cheap" << QStringList{"a"} << QStringList{"d", "b", "c", "a"};
    }

    void sortedInEachOrder()
    {
        QFETCH(QString, order);
        QFETCH(QStringList, recent);
        QFETCH(QStringList, ids);
        // Listed as a, b, c, d, an order that no row expects, so handing the catalogue back
        // unsorted fails every row.
        const QJsonArray catalogue{QJsonObject{{"id", "a"}, {"coins", 30}}, QJsonObject{{"id", "b"}, {"coins", 1}},
                                   QJsonObject{{"id", "c"}, {"coins", 5}}, QJsonObject{{"id", "d"}}};
        QStringList got;
        for (const QJsonValue &gift : GiftSheet::sorted(catalogue, order, recent))
            got << gift.toObject().value("id").toString();
        QCOMPARE(got, ids);
    }

    void sheetLoadsAndRemembersItsOrder()
    {
        QVERIFY(begin());
        // An order saved earlier would hide the default, which is rising prices.
        Platform::preferences()->remove(GiftSheet::orderKey);
        // The delay keeps the loading state on long enough to be checked. For the same reason the
        // sheet is opened directly here: openSheet() would wait until the tiles are there.
        service.set({{"delayMs", QJsonObject{{"/wallet", 300}}}});
        GiftSheet *sheet = GiftSheet::open(page, "12", "101", {}, {}, "3");
        // The balance is 0 until the service has answered, not the 120 it will turn out to be.
        QCOMPARE(sheet->balance(), 0);
        QVERIFY(sheet->findChild<QWidget *>("giftSheetLoading"));
        QTRY_VERIFY_WITH_TIMEOUT(sheet->findChild<QWidget *>("giftTile_1"), 10000);
        QCOMPARE(sheet->balance(), 120);
        QCOMPARE(sheet->selected(), QString("12"));
        // The row of recipients exists even when none were given; it is only kept hidden.
        QVERIFY(!sheet->findChild<QWidget *>("giftRecipients")->isVisible());
        QCOMPARE(sheet->findChild<TextView *>("giftSheetFooter")->text(), QString("Toque num presente para enviar."));
        QVERIFY(sheet->findChild<QAbstractButton *>("giftOrder_asc")->isChecked());
        sheet->findChild<QAbstractButton *>("giftOrder_desc")->click();
        QCOMPARE(sheet->order(), QString("desc"));
        // Saved at the click, not when the sheet closes.
        QCOMPARE(Platform::preferences()->getString(GiftSheet::orderKey), QString("desc"));
        sheet->dismiss();

        GiftSheet *again = openSheet();
        QCOMPARE(again->order(), QString("desc"));
        QVERIFY(again->findChild<QAbstractButton *>("giftOrder_desc")->isChecked());
        again->dismiss();
        // Takes the choice back, so that later tests open the sheet in its default order.
        Platform::preferences()->remove(GiftSheet::orderKey);
    }

    void recipientsAndTheirFooter()
    {
        QVERIFY(begin());
        // The ids are numbers here, while openSheet() takes and to() returns them as text; the
        // sheet has to match 3 with "3".
        const QList<QJsonObject> recipients{QJsonObject{{"id", 3}, {"nickname", "Luna"}},
                                            QJsonObject{{"id", 5}, {"nickname", "Bia <b>"}}};
        GiftSheet *sheet = openSheet({}, recipients, "5");
        TAMVO_VERIFY_SEEN(sheet->findChild<QWidget *>("giftRecipients"));
        auto *footer = sheet->findChild<TextView *>("giftSheetFooter");
        QVERIFY(footer->text().startsWith("Toque num presente para enviar para Bia"));
        // A tap on a recipient changes the target and the footer of the open sheet together.
        QTest::mouseClick(sheet->findChild<QWidget *>("giftRecipient_3"), Qt::LeftButton);
        QCOMPARE(sheet->to(), QString("3"));
        QVERIFY(footer->text().endsWith("para Luna."));
        sheet->dismiss();

        // A recipient outside the list: no name anywhere, the gift still goes there.
        GiftSheet *other = openSheet({}, recipients, "77");
        QCOMPARE(other->findChild<TextView *>("giftSheetFooter")->text(), QString("Toque num presente para enviar."));
        other->dismiss();
    }

    void lackOfCoinsOpensTheShopOverACoveredRoom()
    {
        QVERIFY(begin(10));
        // Counts how often the sheet asks for the coin shop. The sheet itself opens no shop here;
        // that is left to the callback.
        int bought = 0;
        GiftSheet *sheet = openSheet([&] { ++bought; });
        tapTile(sheet, "3"); // 8 coins: may be sent
        QTRY_VERIFY(openDialog("giftConfirmDialog"));
        openDialog("giftConfirmDialog")->findChild<QPushButton *>("giftConfirmCancel")->click();
        QCOMPARE(sheet->selected(), QString("3")); // cancelling keeps the highlight
        tapTile(sheet, "4"); // 10 coins: equal to the balance, still sent
        QTRY_VERIFY(openDialog("giftConfirmDialog"));
        openDialog("giftConfirmDialog")->findChild<QPushButton *>("giftConfirmCancel")->click();
        QCOMPARE(bought, 0);
        tapTile(sheet, "5"); // 15 coins
        // The price, 15, is above the balance of 10. The sheet decides this by itself and at once,
        // so there is nothing to wait for, no dialog appears and no order reaches the service.
        QCOMPARE(bought, 1);
        QVERIFY(!openDialog("giftConfirmDialog"));
        QVERIFY(ShownTexts::instance()->texts.contains("Moedas insuficientes. Recarregue para enviar."));
        QCOMPARE(posted().size(), 0);
        sheet->dismiss();

        // The covers are a count, not a flag, so the test compares with the level it found instead
        // of with 0.
        const int level = LiveFocus::covers()->value();
        bool closed = false;
        openBuyCoins(page, [&] { closed = true; });
        // The cover is counted before the shop is on screen and given back after it has closed.
        QCOMPARE(LiveFocus::covers()->value(), level + 1);
        QTRY_VERIFY(qobject_cast<BuyCoins *>(nav->widget(nav->count() - 1)));
        nav->pop();
        QTRY_VERIFY(closed);
        QCOMPARE(LiveFocus::covers()->value(), level);

        // The service's own refusal: the same notice and the shop.
        bought = 0;
        ShownTexts::instance()->texts.clear();
        std::optional<bool> sent;
        // Calls the sending directly and so goes past the sheet's own look at the balance: the
        // order reaches the service, which refuses it. The catalogue that byId() reads was loaded
        // by the sheet above.
        LiveExtras::sendGift(page, GiftCatalog::byId(12).value(), "101", [&] { ++bought; }, "3",
                             [&](bool ok) { sent = ok; });
        QTRY_VERIFY(sent.has_value());
        QCOMPARE(*sent, false);
        QCOMPARE(bought, 1);
        QVERIFY(ShownTexts::instance()->texts.contains("Moedas insuficientes. Recarregue para enviar."));
    }

    // A sent gift is shown only when the service sends it back: the line
    // reaches the queue, which plays the real animation from the stand-in.
    void sentGiftReturnsAsLiveGift()
    {
        // Enough for both gifts, so that no lack of coins gets in the way.
        QVERIFY(begin(1000));
        GiftFx::forget();
        Realtime::instance()->connect();
        QVERIFY(QTest::qWaitFor([] { return Realtime::instance()->isConnected(); }, 10000));
        std::optional<QJsonObject> joined;
        // The page joins the broadcast and listens before the first gift is sent, because the line
        // comes back through this connection and not in the answer to the order.
        Realtime::instance()->join("101", false, page, [&](const QJsonObject &a) { joined = a; });
        QTRY_VERIFY_WITH_TIMEOUT(joined.has_value(), 10000);
        QList<LiveEvent> lines;
        std::optional<LiveEvent> bannered;
        bool played = false;
        // The empty call that clears the show is ignored, so bannered keeps the last gift shown.
        GiftQueue queue([&](const std::optional<LiveEvent> &line) { if (line) bannered = line; },
                        [&](const LiveEvent &line, std::function<void(bool)> ran) {
                            played = true;
                            // The queue's own callback is passed on, so the queue hears from the
                            // real player whether and when the animation ended.
                            GiftFx::play(page, line, std::move(ran));
                        },
                        page);
        Realtime::instance()->on("live:gift", page, [&](const QJsonValue &payload) {
            // A payload that does not make a valid line is skipped.
            if (auto line = LiveEvent::from(payload.toObject())) {
                lines << *line;
                queue.add(*line);
            }
        });

        // The sheet closes by itself after sending and may be deleted before the test looks at it
        // again.
        QPointer<GiftSheet> sheet = openSheet();
        tapTile(sheet, "1");
        QTRY_VERIFY(openDialog("giftConfirmDialog"));
        auto *dialog = openDialog("giftConfirmDialog");
        QCOMPARE(dialog->findChild<TextView *>("giftConfirmQuestion")->text(), QString("Enviar Rosa?"));
        QCOMPARE(dialog->findChild<TextView *>("giftConfirmPrice")->text(), QString("1 moeda"));
        QVERIFY(dialog->findChild<QCheckBox *>("giftConfirmAgain")->isChecked());
        // The box is ticked, so confirming also stores the answer at the service; the request is
        // waited for below. Unticked, none is sent, as the quick-gift test shows.
        dialog->findChild<QPushButton *>("giftConfirmSend")->click();
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull() || sheet->isClosed(), 10000);
        QCOMPARE(posted().size(), 1);
        const QJsonObject body = posted().at(0).toObject().value("body").toObject();
        QCOMPARE(body.value("GiftId").toInt(), 1);
        // toString() gives an empty text for a JSON number, so this also checks that the two ids
        // travel as text, while the gift's id and the quantity travel as numbers.
        QCOMPARE(body.value("StreamerId").toString(), QString("3"));
        QCOMPARE(body.value("LiveId").toString(), QString("101"));
        QCOMPARE(body.value("quantity").toInt(), 1);
        QTRY_COMPARE(service.requests("PUT", "/wallet/gifts/confirm").size(), 1);
        QVERIFY(GiftCombo::current()->value());
        // A gift sent from the sheet starts a combo, which the quick-gift button can then
        // continue.
        QCOMPARE(GiftCombo::current()->value()->count, 1);
        QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 1, 10000);
        QCOMPARE(lines[0].userId(), QString("1"));
        QTRY_VERIFY(bannered.has_value()); // the rose has no animation
        QCOMPARE(Session::instance()->user().value("level").toInt(), 12);

        // Remembered: the diamond goes out without a dialog and plays its animation.
        GiftSheet *next = openSheet();
        tapTile(next, "12");
        QTRY_COMPARE_WITH_TIMEOUT(posted().size(), 2, 10000);
        QVERIFY(!openDialog("giftConfirmDialog"));
        QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(played, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(GiftFx::showing()->value(), 10000);
        QVERIFY(page->window()->findChild<GiftFxView *>("giftFxView"));
        // Stopping answers the queue's callback, so it comes while the queue still exists; the
        // queue is a local and is closed before it goes.
        GiftFx::stop(page);
        queue.dispose();
    }

    void favouritesOneAtATimeAndRolledBack()
    {
        QVERIFY(begin());
        service.set({{"delayMs", QJsonObject{{"/wallet/gifts/favorites", 300}}}});
        GiftSheet *sheet = openSheet();
        // Changes made before the service's list is known take another path, which the end of this
        // test covers.
        QTRY_VERIFY(sheet->favouritesKnown());
        // The first change is sent at once and stays under way for 300 ms. The two that follow do
        // not start requests of their own; they go out together afterwards, so three taps make two
        // requests, "1" and "1,2,3".
        sheet->toggleFavourite("1");
        sheet->toggleFavourite("2");
        sheet->toggleFavourite("3");
        // The sheet shows the changes right away, before the service has accepted any of them.
        QCOMPARE(sheet->favourites(), (QStringList{"1", "2", "3"}));
        QTRY_COMPARE_WITH_TIMEOUT(service.requests("PUT", "/wallet/gifts/favorites").size(), 2, 5000);
        QCOMPARE(favouritesSent(service.requests("PUT", "/wallet/gifts/favorites")), (QStringList{"1", "1,2,3"}));
        QTRY_VERIFY(!sheet->favouritesInFlight());
        QVERIFY(sheet->findChild<QWidget *>("giftFavourites"));

        // A refusal goes back to the list the service accepted last.
        service.set({{"fail", QJsonObject{{"/wallet/gifts/favorites", 500}}}, {"delayMs", QJsonObject{}}});
        // The log already holds the earlier requests, so the new one is counted from here.
        const int before = int(service.requests("PUT", "/wallet/gifts/favorites").size());
        sheet->toggleFavourite("2");
        // Tapping a favourite again takes it out. The shown list is 1, 3 until the refusal arrives
        // and then 1, 2, 3 again.
        QCOMPARE(sheet->favourites(), (QStringList{"1", "3"}));
        QTRY_COMPARE(sheet->favourites(), (QStringList{"1", "2", "3"}));
        // The refused change is not sent a second time.
        QCOMPARE(service.requests("PUT", "/wallet/gifts/favorites").size(), before + 1);
        sheet->dismiss();

        // An id no longer in the catalogue still counts toward the four.
        service.set({{"fail", QJsonObject{{"/wallet/gifts/favorites", QJsonValue::Null}}}});
        // Goes to the service directly with the user's token, past the app, so the next sheet
        // meets a list it did not make itself. The failure set before is lifted first, or this
        // would be refused too.
        service.call("PUT", "/wallet/gifts/favorites", {{"favorites", QJsonArray{"999", "1", "2", "3"}}}, nullptr,
                     Session::instance()->token().toUtf8());
        GiftSheet *full = openSheet();
        QTRY_COMPARE(full->favourites().size(), 4);
        ShownTexts::instance()->texts.clear();
        full->toggleFavourite("4");
        // The fifth favourite is turned down on the spot with a notice; the list of four stays as
        // it is.
        QCOMPARE(full->favourites().size(), 4);
        QVERIFY(ShownTexts::instance()->texts.contains("Você já tem 4 favoritos. Tire um para colocar outro."));
        full->dismiss();

        // A toggle before the service's list arrives is laid over that list.
        service.call("PUT", "/wallet/gifts/favorites", {{"favorites", QJsonArray{"5"}}}, nullptr,
                     Session::instance()->token().toUtf8());
        // Holds back the user's own list for 800 ms, which leaves time to tap before it arrives.
        service.set({{"delayMs", QJsonObject{{"/wallet/gifts/mine", 800}}}});
        const int puts = int(service.requests("PUT", "/wallet/gifts/favorites").size());
        GiftSheet *early = openSheet();
        early->toggleFavourite("1");
        QVERIFY(!early->favouritesKnown());
        QTRY_VERIFY_WITH_TIMEOUT(early->favouritesKnown(), 5000);
        // The service's 5 comes first and the early tap is added behind it. Sending the tap alone
        // would have wiped out the 5, so the request waits for the list and carries both.
        QCOMPARE(early->favourites(), (QStringList{"5", "1"}));
        QTRY_COMPARE(service.requests("PUT", "/wallet/gifts/favorites").size(), puts + 1);
        QCOMPARE(favouritesSent(service.requests("PUT", "/wallet/gifts/favorites")).last(), QString("5,1"));
        early->dismiss();
    }

    // The catalogue is kept when the screen that asked for it is gone
    // before the answer; that screen hears nothing.
    void catalogueKeptAfterItsScreenWent()
    {
        QVERIFY(begin());
        // A catalogue held from an earlier test would leave nothing to load.
        GiftCatalog::forget();
        service.set({{"delayMs", QJsonObject{{"/wallet/gifts", 300}}}});
        // A plain object is enough, since load() only needs something whose end it can notice. It
        // is destroyed well within the 300 ms delay, before the answer.
        auto screen = std::make_unique<QObject>();
        bool heard = false;
        GiftCatalog::load(screen.get(), [&](const ApiResult &) { heard = true; });
        screen.reset();
        QTRY_VERIFY_WITH_TIMEOUT(GiftCatalog::held().has_value(), 5000);
        QVERIFY(GiftCatalog::byId(1));
        QVERIFY(!heard);
    }

    void quickGiftCombos()
    {
        QVERIFY(begin());
        Timers::setScale(0.1); // the 4-second window lasts 400 ms
        // In a row of its own size, as in the room's action row.
        auto row = std::make_unique<QWidget>(page);
        row->setGeometry(80, 120, 56, 56);
        row->show();
        auto button = std::make_unique<QuickGiftButton>("3", "101", [] {}, row.get());
        button->setGeometry(0, 0, 56, 56);
        button->show();
        // The button picks its gift only after the catalogue has arrived; until then it has none.
        QTRY_VERIFY_WITH_TIMEOUT(button->defaultGift().has_value(), 10000);
        QCOMPARE(button->defaultGift()->value("id").toInt(), 1); // the cheapest, not the fan-club gift
        button->tap();
        button->tap(); // the confirmation is open: ignored
        QTRY_VERIFY(openDialog("giftConfirmDialog"));
        openDialog("giftConfirmDialog")->findChild<QCheckBox *>("giftConfirmAgain")->setChecked(false);
        openDialog("giftConfirmDialog")->findChild<QPushButton *>("giftConfirmSend")->click();
        // The combo starts when the gift is confirmed, without waiting for the service, so it can
        // be read at once.
        QVERIFY(button->combo());
        QCOMPARE(button->combo()->count, 1);
        // While a combo runs, a tap sends without asking. That is why the second gift goes out
        // although the answer was not to be remembered.
        button->tap();
        QCOMPARE(button->combo()->count, 2);
        // The pink glow and the gold "x2" spill past the row, uncut.
        const QRect box(row->mapTo(page->window(), QPoint()), row->size());
        // Counts the matching pixels in a border of 14 around the row, leaving out the row itself.
        // The whole window is grabbed, because a picture of the row alone would end at its edge.
        // Window positions are used as image positions, which takes a pixel ratio of 1.
        auto around = [&](auto test) {
            const QImage shot = page->window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            int n = 0;
            for (int y = box.top() - 14; y <= box.bottom() + 14; ++y)
                for (int x = box.left() - 14; x <= box.right() + 14; ++x)
                    if (!box.contains(x, y) && shot.rect().contains(x, y) && test(QColor(shot.pixel(x, y))))
                        ++n;
            return n;
        };
        // Both colours are told by differences, so shades from blending count too. (255, 120, 180)
        // is pink: red is 135 above green and blue 60 above it. White and grey have equal parts
        // and fail.
        auto pink = [](const QColor &c) { return c.red() - c.green() > 30 && c.blue() > c.green() + 10; };
        // (255, 190, 60) passes; white fails by its green and its blue.
        auto gold = [](const QColor &c) { return c.red() > 200 && c.green() > 150 && c.green() < 215 && c.blue() < 130; };
        QTRY_VERIFY(around(gold) > 5);
        QVERIFY(around(pink) > 100);
        QTRY_COMPARE_WITH_TIMEOUT(posted().size(), 2, 5000);
        QCOMPARE(service.requests("PUT", "/wallet/gifts/confirm").size(), 0); // box unticked
        QTRY_VERIFY_WITH_TIMEOUT(!button->combo(), 5000); // the window ran out
        // The glow disappears with the combo, until no pink pixel is left outside the row.
        QTRY_COMPARE(around(pink), 0);

        // A combo from the sheet to a guest: taps go to the guest, unasked.
        GiftCombo::start(GiftCatalog::byId(2).value(), "101", "5");
        // The button was made for recipient 3, but the running combo names 5 and takes precedence.
        button->tap();
        QTRY_COMPARE_WITH_TIMEOUT(posted().size(), 3, 5000);
        QCOMPARE(posted().at(2).toObject().value("body").toObject().value("StreamerId").toString(), QString("5"));
        QVERIFY(!openDialog("giftConfirmDialog"));

        // A failed send ends the combo at once; another broadcast's combo is left alone.
        service.set({{"fail", QJsonObject{{"/wallet/gift", 500}}}});
        GiftCombo::start(GiftCatalog::byId(2).value(), "101", "3");
        button->tap();
        QTRY_VERIFY_WITH_TIMEOUT(!GiftCombo::current()->value(), 5000);
        GiftCombo::start(GiftCatalog::byId(2).value(), "999", "3");
        // The combo belongs to broadcast 999 and the button to 101, so the button does not show it
        // as its own, and its destruction below does not end it.
        QVERIFY(!button->combo());
        button.reset();
        QVERIFY(GiftCombo::current()->value());

        // Leaving the room ends its own combo.
        GiftCombo::start(GiftCatalog::byId(2).value(), "101", "3");
        {
            // The braces end the button's life before the last check, since its destructor is what
            // ends the combo.
            QuickGiftButton other("3", "101", {}, page);
            QVERIFY(other.combo());
        }
        QVERIFY(!GiftCombo::current()->value());
    }
};

TAMVO_TEST_MAIN(TestGiftSend)
#include "tst_gift_send.moc"
