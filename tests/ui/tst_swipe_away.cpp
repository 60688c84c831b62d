// Throwing a card away: drag, flick, trackpad pan, wheel and tap.
#include "support/TestEnv.h"

#include "ui/SwipeAway.h"

#include <QSignalSpy>
#include <QVariantAnimation>
#include <QWheelEvent>

using namespace tamvo::app;

namespace {
// A card whose clock is the plain number now, so a test sets the speed of a gesture by adding
// milliseconds and without waiting. Only the judging of gestures uses it; the tests wait for the
// animations in real time.
struct Card {
    qint64 now = 0;
    int dismissed = 0;
    int taps = 0;
    // Mouse and wheel events are sent here and not to the SwipeAway around it, as when the pointer
    // is over the card's content.
    QWidget *child = nullptr;
    std::unique_ptr<SwipeAway> swipe;

    // The callbacks and the clock capture this, so a Card must stay where it was built; a moved
    // one would leave them pointing at the old object.
    Card()
    {
        child = new QWidget;
        child->setFixedSize(300, 80);
        swipe = std::make_unique<SwipeAway>(child, [this] { ++dismissed; }, [this] { ++taps; });
        swipe->setClock([this] { return now; });
        swipe->resize(300, 80);
        swipe->show();
    }

    void press(QPoint at) { QTest::mousePress(child, Qt::LeftButton, {}, at); }
    void move(QPoint at) { QTest::mouseMove(child, at); }
    void release(QPoint at) { QTest::mouseRelease(child, Qt::LeftButton, {}, at); }
    // angle is in eighths of a degree, as from a wheel; pixels and phase describe a trackpad.
    // QWheelEvent takes the pixels before the angle, the reverse of the order here.
    void wheel(QPoint angle, QPoint pixels = {}, Qt::ScrollPhase phase = Qt::NoScrollPhase)
    {
        QWheelEvent e(QPointF(150, 40), child->mapToGlobal(QPointF(150, 40)), pixels, angle, Qt::NoButton,
                      Qt::NoModifier, phase, false);
        QApplication::sendEvent(child, &e);
    }
    // Drags slowly (no release speed) by `by` and lets go.
    void slowDrag(QPoint by)
    {
        // 60 pixels in the first second and none in the next is far too slow for a flick, so only
        // the distance decides.
        const QPoint from(150, 40);
        press(from);
        now += 1000;
        move(from + by);
        now += 1000;
        release(from + by);
    }
};
} // namespace

class TestSwipeAway : public QObject {
    Q_OBJECT

private slots:
    // The two distances enclose the limit: it lies above 60 and at 71 or less.
    void releaseFarEnoughOrNot_data()
    {
        QTest::addColumn<int>("distance");
        QTest::addColumn<bool>("flies");
        QTest::newRow("60 springs back") << 60 << false;
        QTest::newRow("71 flies away") << 71 << true;
    }
    void releaseFarEnoughOrNot()
    {
        QFETCH(int, distance);
        QFETCH(bool, flies);
        Card card;
        card.slowDrag(QPoint(distance, 0));
        // The decision falls at the release, while the owner is told only after the flight, so
        // dismissed is read once the animation has stopped.
        QCOMPARE(card.swipe->isGone(), flies);
        QTRY_VERIFY(!card.swipe->isAnimating());
        if (flies) {
            QCOMPARE(card.dismissed, 1);
            // The flight ends 900 pixels from the resting place, not 900 past the point of
            // release, which would be 971.
            QCOMPARE(card.swipe->offset(), QPointF(900, 0));
        } else {
            QCOMPARE(card.dismissed, 0);
            QCOMPARE(card.swipe->offset(), QPointF(0, 0));
            QVERIFY(card.child->isVisible());
        }
    }

    void quickFlickFliesInItsDirection()
    {
        Card card;
        // The move is 5 right and 20 up within 20 ms, about 1000 pixels per second upwards. It is
        // only some 21 pixels long, so the speed throws the card, not the distance. A flight of
        // 900 along it ends near (218, -873), which the two checks at the end allow for.
        card.press({150, 40});
        card.now += 10;
        card.move({155, 20});
        card.now += 10;
        card.release({155, 20});
        QVERIFY(card.swipe->isGone());
        QTRY_COMPARE(card.dismissed, 1);
        const QPointF end = card.swipe->offset();
        QVERIFY(end.y() < -800);
        QVERIFY(end.x() > 0);
    }

    void fadesButNeverBelowAFifthWhileDragging()
    {
        Card card;
        card.press({150, 40});
        card.now += 1000;
        card.move({150 + 130, 40});
        // Halfway faded at 130 pixels. At 600 the fading has long reached its floor of 0.2, so the
        // card stays visible under the finger.
        QCOMPARE(card.swipe->opacity(), 0.5);
        card.move({150 + 600, 40});
        QCOMPARE(card.swipe->opacity(), 0.2);
        // The turn grows with the horizontal offset: 600 / 900 is about 0.67. It is compared with
        // a tolerance because it is a computed fraction.
        QVERIFY(qAbs(card.swipe->rotation() - 600.0 / 900.0) < 1e-9);
        card.now += 1000;
        card.release({150 + 600, 40});
        QTRY_VERIFY(!card.swipe->isAnimating());
        QCOMPARE(card.swipe->opacity(), 0.0); // gone: fades out completely
    }

    void wheelTurnsAddUpOnlyWhenClose()
    {
        Card card;
        card.wheel({0, -60}); // 25 px each
        // After 300 ms the first turn no longer counts, so the second stands alone at 25. The
        // third comes after 100 ms and makes 50, which is enough. Were the first still counted,
        // the card would already have gone at the second.
        card.now += 300;
        card.wheel({0, -60});
        QVERIFY(!card.swipe->isGone());
        card.now += 100;
        card.wheel({0, -60});
        QVERIFY(card.swipe->isGone());
        QTRY_COMPARE(card.dismissed, 1);
        QVERIFY(card.swipe->offset().y() < -800); // turning down throws it up
    }

    // The release has no movement and comes after 50 ms, so it counts as a tap and the callback
    // has run by the time release() returns.
    void tapWithoutMovement()
    {
        Card card;
        card.press({100, 30});
        card.now += 50;
        card.release({100, 30});
        QCOMPARE(card.taps, 1);
        QCOMPARE(card.dismissed, 0);
        QVERIFY(!card.swipe->isGone());
    }

    void secondSwipeDuringFlyAwayChangesNothing()
    {
        Card card;
        // A trackpad pan: no angle, 50 pixels to the right in one update, enough to throw the
        // card.
        card.wheel({}, {50, 0}, Qt::ScrollUpdate);
        QVERIFY(card.swipe->isGone());
        card.wheel({}, {0, 80}, Qt::ScrollUpdate);
        // 200 pixels down would dismiss a resting card. In flight it must neither call the owner
        // again nor turn the flight, so the end is still (900, 0).
        card.slowDrag({0, 200});
        QTRY_VERIFY(!card.swipe->isAnimating());
        QCOMPARE(card.dismissed, 1);
        QCOMPARE(card.swipe->offset(), QPointF(900, 0));
    }

    // The fly-away runs to its end, but a card closed meanwhile is no longer
    // shown and tells its owner nothing.
    void aCardClosedMidFlightCallsNothing()
    {
        Card card;
        card.swipe->fling({1, 0});
        auto *flight = card.swipe->findChild<QVariantAnimation *>();
        QVERIFY(flight);
        // Watches the animation itself, as the dismissed callback is expected to stay silent and
        // could not tell when the flight is over.
        QSignalSpy landed(flight, &QAbstractAnimation::finished);
        card.swipe->close();
        QVERIFY(landed.wait(2000));
        QCOMPARE(card.dismissed, 0);
    }

    // A card deleted in flight takes the picture it was drawing with it.
    void aCardDeletedMidFlightLeavesNothingBehind()
    {
        QWidget window;
        window.resize(600, 400);
        int dismissed = 0;
        auto *child = new QWidget;
        child->setFixedSize(300, 80);
        auto *swipe = new SwipeAway(child, [&] { ++dismissed; }, {}, &window);
        swipe->setGeometry(10, 300, 300, 80);
        window.show();
        swipe->fling({0, -1});
        // The card is drawn on a widget as large as the window, so it can fly past its own 300 by
        // 80 without being cut. The QPointer turns null when that widget is deleted.
        QPointer<QWidget> stage = window.findChild<QWidget *>("swipeStage");
        QVERIFY(stage);
        QCOMPARE(stage->geometry(), window.rect());
        // Deleted before the event loop has run again, so the flight is still under way; its end
        // must not reach the callback.
        delete swipe;
        QVERIFY(!stage);
        QCOMPARE(dismissed, 0);
    }

    void caughtWhileSpringingBack()
    {
        Card card;
        card.slowDrag({60, 0});
        QVERIFY(card.swipe->isAnimating());
        card.press({150, 40});
        QVERIFY(!card.swipe->isAnimating());
        // Read after the press has stopped the animation. The spring has not brought the card home
        // yet, so x is still above 0.
        const QPointF caught = card.swipe->offset();
        QVERIFY(caught.x() > 0);
        card.now += 1000;
        card.move({160, 40});
        // A drag goes on from the place where the card was caught: 10 pixels of movement add to
        // that offset, and the card does not jump under the finger.
        QCOMPARE(card.swipe->offset(), caught + QPointF(10, 0));
    }
};

TAMVO_TEST_MAIN(TestSwipeAway)
#include "tst_swipe_away.moc"
