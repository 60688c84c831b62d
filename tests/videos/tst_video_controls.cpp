// The controls every video page shares: times and speeds as text, the speed
// steps, the zoom state, and the seek bar driven by mouse and wheel against
// a real player on a local clip.
#include "support/TestEnv.h"

#include "core/Clock.h"
#include "core/I18n.h"
#include "engine/media/VideoPlayer.h"
#include "videos/VideoSeekBar.h"
#include "videos/VideoState.h"
#include "videos/ZoomState.h"

#include <QSignalSpy>

using namespace tamvo::app;
using tamvo::media::VideoPlayer;

namespace {

QString controlsClip()
{
    return QStringLiteral(TAMVO_SOURCE_DIR "/service/media/video/video-201.mp4");
}

void sendControlsWheel(QWidget *w, QPoint angle)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

class TestVideoControls : public QObject {
    Q_OBJECT

private slots:
    void clock_data()
    {
        QTest::addColumn<qint64>("us");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0:00";
        QTest::newRow("negative") << qint64(-5'000'000) << "0:00";
        QTest::newRow("59.999 s") << qint64(59'999'000) << "0:59";
        QTest::newRow("65.9 s") << qint64(65'900'000) << "1:05";
        QTest::newRow("600 s") << qint64(600'000'000) << "10:00";
        QTest::newRow("1 h 5 min 3 s") << qint64(3'903'000'000) << "65:03";
    }
    void clock()
    {
        QFETCH(qint64, us);
        QFETCH(QString, text);
        QCOMPARE(VideoText::clock(us), text);
    }

    void speedText_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        QTest::newRow("pt 0.5") << "pt" << 0.5 << "0,5x";
        QTest::newRow("es 1.0") << "es" << 1.0 << "1,0x";
        QTest::newRow("en 1.0") << "en" << 1.0 << "1.0x";
        QTest::newRow("pt 2") << "pt" << 2.0 << "2,0x";
        QTest::newRow("en zoom 2.75") << "en" << 2.75 << "2.8x";
    }
    void speedText()
    {
        QFETCH(QString, lang);
        QFETCH(double, x);
        QFETCH(QString, text);
        I18n::instance()->set(lang);
        QCOMPARE(VideoText::speedText(x), text);
        I18n::instance()->set("pt");
    }

    void speedSteps_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<bool>("faster");
        QTest::addColumn<double>("to");
        QTest::newRow("slowest stays") << 0.5 << false << 0.5;
        QTest::newRow("fastest stays") << 2.0 << true << 2.0;
        QTest::newRow("1 up") << 1.0 << true << 1.5;
        QTest::newRow("1.5 down") << 1.5 << false << 1.0;
        QTest::newRow("unknown up") << 1.25 << true << 0.5;
        QTest::newRow("unknown down") << 1.25 << false << 0.5;
    }
    void speedSteps()
    {
        QFETCH(double, from);
        QFETCH(bool, faster);
        QFETCH(double, to);
        QCOMPARE(VideoSpeeds::step(from, faster), to);
    }

    void zoomRules()
    {
        ZoomState z;
        QSignalSpy changed(&z, &ZoomState::changed);
        z.reset(); // nothing to undo: nobody hears of it
        QCOMPARE(changed.size(), 0);
        z.zoomTo(10);
        QCOMPARE(z.scale(), 4.0);
        z.zoomTo(0.5);
        QCOMPARE(z.scale(), 1.0);
        QCOMPARE(z.center(), QPointF(0.5, 0.5));
        // The right edge stays put.
        z.zoomTo(2, {1, 0.5});
        QCOMPARE(z.center(), QPointF(0.75, 0.5));
        z.centerOn(0, 0);
        QCOMPARE(z.center(), QPointF(0.25, 0.25));
        // A video point lands where the matrix says.
        const QPointF p = z.matrix({200, 100}).map(QPointF(0.25 * 200, 0.25 * 100));
        QCOMPARE(p, QPointF(100, 50));
        z.panBy({-50, 0}, {200, 100});
        QCOMPARE(z.center().x(), 0.375);
        z.panBy({10, 10}, {0, 0}); // no size: nothing
        QCOMPARE(z.center().x(), 0.375);
        z.zoomTo(1.0005);
        QVERIFY(!z.zoomed());
        const QPointF before = z.center();
        z.panBy({-50, 0}, {200, 100}); // not zoomed: no pan
        QCOMPARE(z.center(), before);
    }

    void justMoved()
    {
        qint64 now = 1'000'000;
        const Clock::Override clock([&now] { return now; });
        ZoomState z;
        QVERIFY(!z.justMoved());
        z.markMoved();
        now += 349;
        QVERIFY(z.justMoved());
        now += 1;
        QVERIFY(!z.justMoved());
    }

    void clampTarget_data()
    {
        QTest::addColumn<qint64>("target");
        QTest::addColumn<qint64>("landed");
        QTest::newRow("before the start") << qint64(-1) << qint64(0);
        QTest::newRow("past the end") << qint64(9'000'000) << qint64(4'950'000);
        QTest::newRow("inside") << qint64(2'000'000) << qint64(2'000'000);
    }
    void clampTarget()
    {
        QFETCH(qint64, target);
        QFETCH(qint64, landed);
        QCOMPARE(VideoSeekBar::clampTarget(target, 5'000'000), landed);
    }

    // Click, drag and wheel on a bar over a real player: where the seeks
    // land, that the page is held meanwhile and the feed locked by a press.
    void seekBarGestures()
    {
        std::unique_ptr<VideoPlayer> player(VideoPlayer::file(controlsClip()));
        bool ready = false;
        player->initialize([&ready](const tamvo::media::MediaError &e) { ready = e.isNull(); });
        QTRY_VERIFY_WITH_TIMEOUT(ready, 10000);
        QList<bool> holds;
        QWidget host;
        host.resize(400, 40);
        auto *bar = new VideoSeekBar(player.get(), [&holds](bool on) { holds << on; }, 30, true, &host);
        bar->setGeometry(0, 5, 400, 30);
        host.show();
        const qint64 dur = player->duration();

        // A click at 75 %: 75 % of the duration.
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(300, 15));
        QVERIFY(VideoState::feedLocked()->value());
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(300, 15));
        QVERIFY(!VideoState::feedLocked()->value());
        QCOMPARE(holds, (QList<bool>{true, false}));
        QTRY_VERIFY(!bar->isSeeking());
        // The pipeline reports the new position once its seek has landed.
        QTRY_VERIFY(qAbs(player->position() - dur * 3 / 4) < 40'000);

        // A move under 6 px is no drag: the release clicks at the press.
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(100, 15));
        QTest::mouseMove(bar, QPoint(105, 15));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(105, 15));
        QTRY_VERIFY(!bar->isSeeking());
        QTRY_VERIFY(qAbs(player->position() - dur / 4) < 40'000);

        // A drag of 10 % of the width from the press: +10 % of the duration.
        const qint64 atPress = player->position();
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(50, 15));
        QTest::mouseMove(bar, QPoint(70, 15));
        QTest::mouseMove(bar, QPoint(90, 15));
        QCOMPARE(bar->shownPosition(), std::optional<qint64>(atPress + dur / 10));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(90, 15));
        QTRY_VERIFY(!bar->isSeeking());
        QTRY_VERIFY(qAbs(player->position() - (atPress + dur / 10)) < 40'000);

        // Wheel: one notch down is 20 px forward, 400 ms; ten quick notches
        // go out one seek at a time and hold the page until the burst ends.
        holds.clear();
        const qint64 base = player->position();
        const int sent = bar->seeksSent();
        sendControlsWheel(bar, QPoint(0, -120));
        QCOMPARE(bar->shownPosition(), std::optional<qint64>(base + 400'000));
        for (int i = 0; i < 9; ++i)
            sendControlsWheel(bar, QPoint(0, 120));
        QCOMPARE(bar->shownPosition(), std::optional<qint64>(qMax<qint64>(0, base - 8 * 400'000)));
        // One seek in flight; the nine later notches wait as one target.
        QCOMPARE(bar->seeksSent(), sent + 1);
        QVERIFY(bar->isSeeking());
        QCOMPARE(holds, QList<bool>{true});
        QTRY_COMPARE(holds, (QList<bool>{true, false}));
        QVERIFY(!bar->shownPosition());
        QTRY_VERIFY(!bar->isSeeking());
        // The newest target went out once the first had landed, and no other.
        QCOMPARE(bar->seeksSent(), sent + 2);
        QTRY_VERIFY(qAbs(player->position() - qMax<qint64>(0, base - 8 * 400'000)) < 40'000);
    }

    // The track thickens on hover and thins on leaving through a 120 ms glide;
    // turning back midway ends where the pointer left it; a hidden bar jumps.
    void seekBarThickness_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<double>("idle");
        QTest::newRow("compact") << true << 2.5;
        QTest::newRow("wide bar") << false << 4.0;
    }
    void seekBarThickness()
    {
        QFETCH(bool, compact);
        QFETCH(double, idle);
        QWidget host;
        host.resize(300, 40);
        auto *bar = new VideoSeekBar(nullptr, [](bool) {}, 30, compact, &host);
        bar->setGeometry(0, 5, 300, 30);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(bar->trackThickness(), idle);
        QSignalSpy glided(bar->thicknessAnimation(), &QAbstractAnimation::finished);
        const auto cross = [bar](QEvent::Type type) {
            QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), bar->mapToGlobal(QPointF(10, 10)));
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(bar, type == QEvent::Enter ? static_cast<QEvent *>(&enter) : &leave);
        };
        cross(QEvent::Enter);
        QCOMPARE(bar->thicknessAnimation()->state(), QAbstractAnimation::Running);
        QVERIFY(glided.wait(2000));
        QCOMPARE(bar->trackThickness(), 6.0);

        cross(QEvent::Leave);
        cross(QEvent::Enter);
        cross(QEvent::Leave);
        QVERIFY(glided.wait(2000));
        QCOMPARE(glided.size(), 2);
        QCOMPARE(bar->trackThickness(), idle);

        // Hidden midway, the glide stops without running out; changes of a
        // hidden bar land at once.
        cross(QEvent::Enter);
        bar->hide();
        QTRY_COMPARE(bar->thicknessAnimation()->state(), QAbstractAnimation::Stopped);
        QCOMPARE(glided.size(), 2);
        cross(QEvent::Enter);
        QCOMPARE(bar->thicknessAnimation()->state(), QAbstractAnimation::Stopped);
        QCOMPARE(bar->trackThickness(), 6.0);
        cross(QEvent::Leave);
        QCOMPARE(bar->thicknessAnimation()->state(), QAbstractAnimation::Stopped);
        QCOMPARE(bar->trackThickness(), idle);
    }

    // With no duration the bar takes neither presses nor wheel steps.
    void idleWithoutDuration()
    {
        QList<bool> holds;
        VideoSeekBar bar(nullptr, [&holds](bool on) { holds << on; }, 30, true);
        bar.resize(300, 30);
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(100, 15));
        sendControlsWheel(&bar, QPoint(0, -120));
        QVERIFY(holds.isEmpty());
        QVERIFY(!VideoState::feedLocked()->value());
    }
};

TAMVO_TEST_MAIN(TestVideoControls)
#include "tst_video_controls.moc"
