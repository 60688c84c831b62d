// The received-gift queue with a stand-in player: banners and their combos,
// animations that take no combos, gifts queued apart, a failed animation
// falling back to its banner, and a queue closed during its wait.
#include "AnimatedWebp.h"
#include "support/TestEnv.h"

#include "core/Timers.h"
#include "live/GiftFx.h"
#include "live/GiftQueue.h"

#include <QDir>
#include <QFile>

using namespace tamvo::app;

// A Recorder stands in for both the screen and the player. Banners end by the shortened clock, but
// an animation runs until the test calls endPlay(), which decides when it ends and whether it
// counts as shown.
class TestGiftQueue : public QObject {
    Q_OBJECT
    QDateTime start = QDateTime::fromSecsSinceEpoch(1800000000);
    // Counts on through all tests, so no two lines share an id and comparing ids tells entries
    // apart.
    int nextId = 0;
    QString animated;

    // A gift line `seconds` after the start; `animation` gives it one.
    LiveEvent gift(double seconds, int quantity = 1, bool animation = false, int giftId = 7)
    {
        QJsonObject g{{"id", giftId}, {"name", "Rosa"}, {"coins", 10}};
        if (animation)
            g["animationUrl"] = animated;
        // The time is passed in with the line, so gifts "six seconds apart" can be added without
        // waiting. Seconds may be fractional: 1.5 becomes 1500 ms.
        return *LiveEvent::from(QJsonObject{{"id", QString("g%1").arg(++nextId)}, {"type", "gift"},
                                            {"user", QJsonObject{{"id", 9}, {"nickname", "Bia"}}},
                                            {"quantity", quantity}, {"gift", g}},
                                start.addMSecs(qint64(seconds * 1000)));
    }

    struct Recorder {
        // One entry per call, for animated gifts as well as banners; an empty entry means the
        // queue has cleared the show.
        QList<std::optional<LiveEvent>> shown;
        QList<LiveEvent> played;
        // Set while an animation runs and empty otherwise, so it also tells whether there is one
        // to end.
        std::function<void(bool)> finishPlay;
        // False before the first call too, so waiting for it cannot succeed on a queue that has
        // shown nothing yet.
        bool idle() const { return !shown.isEmpty() && !shown.last(); }
        // The player's answer (it may start the next animation at once).
        void endPlay(bool ran)
        {
            // Emptied before the call, not after: done() may start the next animation at once and
            // store a new callback here, which a later clearing would throw away.
            const auto done = std::exchange(finishPlay, {});
            done(ran);
        }
    };

    // The queue belongs to the parent. The recorder is only held by reference, so it must exist
    // for as long as the queue calls back.
    static GiftQueue *queueFor(Recorder &r, QObject *parent)
    {
        return new GiftQueue([&r](const std::optional<LiveEvent> &line) { r.shown << line; },
                             [&r](const LiveEvent &line, std::function<void(bool)> done) {
                                 r.played << line;
                                 r.finishPlay = std::move(done);
                             },
                             parent);
    }

private slots:
    void initTestCase()
    {
        GiftFx::forget();
        QDir(GiftFx::folder()).removeRecursively();
        GiftFx::forget();
        animated = "https://fx.invalid/rosa.webp";
        // With the file already in the cache, animated gifts reach the player at once, without a
        // download.
        QFile file(GiftFx::folder() + "/" + GiftFx::fileName(animated));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(tamvo::test::animatedWebp({tamvo::test::webpSolidFrame({8, 8}, Qt::red)}, {50}));
        file.close();
        GiftFx::fetch(animated);
        QVERIFY(GiftFx::ready(animated));
    }

    // At normal speed such a banner lasts 52 / 0.02 = 2600 ms.
    void init() { Timers::setScale(0.02); } // banners of 52 ms
    void cleanup() { Timers::setScale(1); }

    void equalGiftsOnABannerBecomeOneCombo()
    {
        QObject owner;
        Recorder r;
        GiftQueue *queue = queueFor(r, &owner);
        const LiveEvent first = gift(0);
        queue->add(first);
        queue->add(gift(1));
        queue->add(gift(2));
        QCOMPARE(queue->current()->id, first.id);
        // Same sender, same gift and same quantity: all three lines count under the entry of the
        // first, which keeps its id, and nothing is left waiting.
        QCOMPARE(queue->comboOf(queue->current()), 3);
        QCOMPARE(queue->pendingCount(), 0);
        QCOMPARE(r.shown.size(), 3); // redrawn for every step of the combo
        QVERIFY(QTest::qWaitFor([&] { return r.idle(); }, 2000));
        QVERIFY(!queue->busy());
        // Three drawings of the combo, 1, 2 and 3, and the empty entry at the end.
        QCOMPARE(r.shown.size(), 4);
        QCOMPARE(queue->comboOf(first), 1); // forgotten once off show
        QVERIFY(r.played.isEmpty());
    }

    void anAnimationTakesNoCombos()
    {
        QObject owner;
        Recorder r;
        GiftQueue *queue = queueFor(r, &owner);
        const LiveEvent first = gift(0, 1, true);
        queue->add(first);
        QCOMPARE(r.played.size(), 1);
        const LiveEvent second = gift(1, 1, true);
        queue->add(second);
        queue->add(gift(2, 1, true));
        // The second gift does not join the one that is playing, but the third joins the second,
        // which still waits. That leaves one entry with a combo of 2.
        QCOMPARE(queue->pendingCount(), 1);
        QCOMPARE(queue->comboOf(second), 2);
        r.endPlay(true);
        // The next animation starts inside endPlay(), so no wait is needed here.
        QCOMPARE(r.played.size(), 2);
        QCOMPARE(r.played.last().id, second.id);
        QCOMPARE(queue->comboOf(queue->current()), 2);
        // The animation did not run this time: its banner shows instead.
        r.endPlay(false);
        // The entry stays current while its banner takes over, and the player is not asked again.
        // From here on it ends by the banner's time.
        QCOMPARE(queue->current()->id, second.id);
        QVERIFY(QTest::qWaitFor([&] { return r.idle(); }, 2000));
    }

    void differentGiftsQueuedApart_data()
    {
        QTest::addColumn<double>("after");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<int>("giftId");
        // Each row differs from the first gift, quantity 1 and id 7 at second 0, in one respect
        // only. Here that is time: exactly six seconds is already too late for a combo.
        QTest::newRow("six seconds later") << 6.0 << 1 << 7;
        QTest::newRow("another quantity") << 1.0 << 5 << 7;
        QTest::newRow("another gift") << 1.0 << 1 << 8;
    }

    void differentGiftsQueuedApart()
    {
        QFETCH(double, after);
        QFETCH(int, quantity);
        QFETCH(int, giftId);
        QObject owner;
        Recorder r;
        GiftQueue *queue = queueFor(r, &owner);
        queue->add(gift(0));
        queue->add(gift(after, quantity, false, giftId));
        QCOMPARE(queue->pendingCount(), 1);
        QCOMPARE(queue->comboOf(queue->current()), 1);
        QVERIFY(QTest::qWaitFor([&] { return r.idle(); }, 2000));
        // Two banners and the empty entry at the end; nothing is cleared between the two.
        QCOMPARE(r.shown.size(), 3);
    }

    void aStreamStartsANewEntryAfterSixSeconds()
    {
        // At normal speed the first banner outlasts the additions below, which run without a
        // pause.
        Timers::setScale(1);
        QObject owner;
        Recorder r;
        GiftQueue *queue = queueFor(r, &owner);
        const LiveEvent first = gift(0);
        queue->add(first);
        // Seconds 1 to 5 bring the first entry to 6. The gift at second 6 comes only one second
        // after the last of them and still starts anew, so the limit runs from an entry's first
        // gift. Seconds 7 to 9 then bring the new entry to 4.
        for (int s = 1; s < 6; ++s)
            queue->add(gift(s));
        const LiveEvent seventh = gift(6);
        queue->add(seventh);
        for (int s = 7; s < 10; ++s)
            queue->add(gift(s));
        QCOMPARE(queue->comboOf(first), 6);
        QCOMPARE(queue->pendingCount(), 1);
        QCOMPARE(queue->comboOf(seventh), 4);
        // The first banner is still on show, so the queue is closed instead of waited for.
        queue->dispose();
    }

    // A flood keeps a bounded queue: animated and dear gifts before the
    // cheap ones without an animation.
    void floodKeepsTheBestFew()
    {
        QObject owner;
        Recorder r;
        GiftQueue *queue = queueFor(r, &owner);
        // No events are handled inside this loop, so no banner can end: gift 0 stays on show while
        // the other 9999 compete for the waiting places.
        for (int i = 0; i < 10000; ++i) {
            // Gifts 5, 1005 and so on to 9005 are animated, which makes 10. The gift id is 100 +
            // i, so the number can be found again below.
            LiveEvent line = gift(i * 0.001, 1, i % 1000 == 5, 100 + i);
            line.user["id"] = i; // every sender its own entry
            // Gifts 3, 1000, 1997 and so on to 9973 are dear, which makes 11. None of them is also
            // animated, so the two groups are counted apart.
            line.gift->insert("coins", i % 997 == 3 ? 5000 : 1);
            queue->add(line);
        }
        QCOMPARE(queue->pendingCount(), qsizetype(GiftQueue::maxPending));
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Ends each animation at the first poll that sees it; banners run out by
                // themselves in between.
                if (r.finishPlay)
                    r.endPlay(true);
                return r.idle();
            },
            20000));
        QSet<int> shown;
        // Empty entries are skipped, and the set counts a gift once however often it was drawn.
        for (const auto &line : std::as_const(r.shown))
            if (line)
                shown.insert(line->gift->value("id").toInt() - 100);
        int animatedShown = 0, dearShown = 0;
        for (int i : std::as_const(shown)) {
            animatedShown += i % 1000 == 5 ? 1 : 0;
            dearShown += i % 997 == 3 ? 1 : 0;
        }
        // Every animated and every dear gift of the flood, and the first.
        QCOMPARE(animatedShown, 10);
        QCOMPARE(dearShown, 11);
        // At most the full waiting list and the one gift that was on show during the flood.
        QVERIFY(shown.size() <= GiftQueue::maxPending + 1);
        QVERIFY(shown.contains(0));
    }

    void closedDuringTheWaitShowsNothing()
    {
        QObject owner;
        Recorder r;
        GiftQueue *queue = queueFor(r, &owner);
        // Built without an animation and then given an address of its own, because the one gift()
        // would set is already in the cache and would need no wait.
        LiveEvent line = gift(0);
        line.gift->insert("animationUrl", "https://127.0.0.1:1/never.webp");
        queue->add(line);
        // Busy with nothing drawn: the queue holds the gift back while its animation is being
        // fetched.
        QVERIFY(queue->busy());
        QVERIFY(r.shown.isEmpty());
        queue->dispose();
        // The download fails only after the queue was closed. Its late answer must bring up
        // neither the banner nor the player, so the checks come after it.
        QVERIFY(QTest::qWaitFor([] { return GiftFx::loading() == 0; }, 5000));
        QVERIFY(r.shown.isEmpty());
        QVERIFY(r.played.isEmpty());
    }
};

TAMVO_TEST_MAIN(TestGiftQueue)
#include "tst_gift_queue.moc"
