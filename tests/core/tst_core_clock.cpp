// The app's clock: the system's unless a test holds one of its own, and a
// held clock gives way to the one before it when it goes.
#include "support/TestEnv.h"

#include "core/Clock.h"

using namespace tamvo::app;

class TestCoreClock : public QObject {
    Q_OBJECT

private slots:
    void heldClocksNestAndGiveWay()
    {
        qint64 outer = 5000;
        {
            const Clock::Override held([&outer] { return outer; });
            QCOMPARE(Clock::msecs(), qint64(5000));
            QCOMPARE(Clock::now(), QDateTime::fromMSecsSinceEpoch(5000));
            {
                const Clock::Override inner([] { return qint64(7); });
                QCOMPARE(Clock::msecs(), qint64(7));
            }
            outer += 650;
            QCOMPARE(Clock::msecs(), qint64(5650));
        }
        // The system's again: today's date, and a steady count that never goes back.
        QVERIFY(qAbs(Clock::now().msecsTo(QDateTime::currentDateTime())) < 60'000);
        const qint64 before = Clock::msecs();
        QVERIFY(Clock::msecs() >= before);
    }
};

TAMVO_TEST_CORE_MAIN(TestCoreClock)
#include "tst_core_clock.moc"
