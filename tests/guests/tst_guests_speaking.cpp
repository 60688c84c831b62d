// Who is speaking: the threshold, changes reported once, ticks that never
// overlap and a reading that never answers.
#include "support/TestEnv.h"

#include "guests/GuestFeeds.h"

using namespace tamvo::app;

using SpeakingLevels = QHash<QString, double>;
// The alias is needed because the comma in QHash<QString, double> would split the macro's
// arguments; registering it lets the type serve as a test data column.
Q_DECLARE_METATYPE(SpeakingLevels)

class TestGuestsSpeaking : public QObject {
    Q_OBJECT
private slots:
    void speakersOfLevels_data()
    {
        QTest::addColumn<SpeakingLevels>("levels");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QStringList>("speaking");
        // The limit is inclusive: 0.04 speaks, 0.0399 does not.
        QTest::newRow("exactly the threshold speaks") << SpeakingLevels{{"a", 0.04}, {"b", 0.0399}} << true << QStringList{"a"};
        QTest::newRow("nobody") << SpeakingLevels{{"a", 0.0}} << true << QStringList();
        QTest::newRow("several") << SpeakingLevels{{"a", 0.5}, {"b", 1.0}, {"c", 0.01}} << true << QStringList{"a", "b"};
        QTest::newRow("inactive hears nobody") << SpeakingLevels{{"a", 0.9}} << false << QStringList();
    }
    void speakersOfLevels()
    {
        QFETCH(SpeakingLevels, levels);
        QFETCH(bool, active);
        int changes = 0;
        // This reading answers inside tick(), so both ticks below complete and neither is skipped
        // as overlapping.
        SpeakingWatch watch([active] { return active; }, [levels](auto done) { done(levels); }, [&] { ++changes; });
        watch.tick();
        watch.tick();
        QFETCH(QStringList, speaking);
        // The set has no fixed order, so the names are sorted before comparing.
        QStringList heard = watch.speaking().values();
        heard.sort();
        QCOMPARE(heard, speaking);
        QCOMPARE(changes, speaking.isEmpty() ? 0 : 1); // the same set twice: one change
    }

    // Counts readings by hand: tick 1 asks, tick 2 is skipped, and the answer frees the watch.
    // Tick 3 asks again and gets no answer, ticks 4 and 5 are skipped, and tick 6 gives up and
    // asks a third time.
    void ticksNeverOverlapAndAStuckReadingIsGivenUp()
    {
        int asked = 0;
        std::function<void(const SpeakingLevels &)> pending;
        SpeakingWatch watch([] { return true; }, [&](auto done) {
            ++asked;
            pending = done;
        }, [] {});
        watch.tick();
        watch.tick();
        QCOMPARE(asked, 1); // the first still waits
        pending({{"a", 0.2}});
        QVERIFY(watch.has("a"));
        watch.tick(); // this reading never answers
        // Copied now, because the next reading overwrites pending.
        const auto stale = pending;
        watch.tick();
        watch.tick();
        QCOMPARE(asked, 2);
        watch.tick();
        QCOMPARE(asked, 3);
        // The answer to the abandoned reading comes too late and must not replace the speakers.
        stale({{"b", 1.0}});
        QVERIFY(!watch.has("b"));
        // The third reading is still the current one: its empty answer counts and clears "a".
        pending({});
        QVERIFY(!watch.has("a"));
    }

    void disposedWatchIgnoresLateReadings()
    {
        std::function<void(const SpeakingLevels &)> pending;
        int changes = 0;
        SpeakingWatch watch([] { return true; }, [&](auto done) { pending = done; }, [&] { ++changes; });
        watch.start();
        watch.tick();
        watch.dispose();
        // The reading was open when the watch was disposed; its answer must neither change the
        // speakers nor call back.
        pending({{"a", 1.0}});
        QCOMPARE(changes, 0);
        QVERIFY(!watch.has("a"));
    }
};

TAMVO_TEST_MAIN(TestGuestsSpeaking)
#include "tst_guests_speaking.moc"
