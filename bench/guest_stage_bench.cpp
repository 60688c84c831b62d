// The largest guest grid (nine seats, eight guests with video, coins, names,
// a speaking frame and a gift badge): GUI-thread time to paint one frame of
// the whole stage, at a phone's width and across a 1280-wide window.
// Goal: under 16 ms a frame.
#include "BenchOffline.h"
#include "guests/GuestStage.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tamvo::app;

namespace {

// A received 480 x 640 frame drawn to cover its seat, as a video view does.
class BenchVideo : public QWidget {
public:
    // The gradient is painted once here, so a timed frame pays for scaling and drawing the picture
    // but not for making it. The second hue wraps: 320 gives 20.
    explicit BenchVideo(int hue) : m_frame(480, 640, QImage::Format_RGB32)
    {
        QPainter p(&m_frame);
        QLinearGradient g(0, 0, 480, 640);
        g.setColorAt(0, QColor::fromHsv(hue, 140, 200));
        g.setColorAt(1, QColor::fromHsv((hue + 60) % 360, 200, 60));
        p.fillRect(m_frame.rect(), g);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Scales until the seat is covered and centres the overflow. A 200 x 200 seat gets a
        // picture about 200 x 267, starting near y = -33, and the widget's edges clip the rest.
        const QSizeF s = QSizeF(m_frame.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s), m_frame);
    }

private:
    QImage m_frame;
};

void BM_LargestGridFrame(benchmark::State &state)
{
    const int width = int(state.range(0));
    const int screenHeight = int(state.range(1));
    QJsonArray guests;
    for (int i = 1; i <= 8; ++i)
        guests.append(QJsonObject{{"status", "ACTIVE"}, {"cam", true}, {"mic", i % 2 == 0}, {"tier", "small"},
                                  {"coins", i * 12345},
                                  {"user", QJsonObject{{"id", QString::number(i)}, {"nickname", QString("Convidada %1").arg(i)}}}});
    const GuestsState guestState =
        *GuestsState::from(QJsonObject{{"liveId", "L"}, {"layout", "GRID9"}, {"guests", guests}});
    QWidget stage;
    auto *grid = new GuestGrid(&stage);
    // The height follows from the seat count and the screen size, so the stage is as tall as the
    // grid asks for, not the full screen.
    const int height = int(GuestGrid::heightOn(9, QSizeF(width, screenHeight)));
    stage.resize(width, height);
    grid->resize(width, height);
    QObject source;
    auto seatOf = [&](const QJsonObject &user, int hue, bool speaking) {
        GuestSeat s{user};
        s.videoSource = &source;
        // The hue is captured by value because the grid may call this after seatOf has returned.
        s.makeVideo = [hue] { return new BenchVideo(hue); };
        // Every hue passed in is even (10, then 40 to 320), so all nine seats have the microphone
        // on.
        s.mic = hue % 2 == 0;
        s.coins = 123456;
        s.speaking = speaking;
        return s;
    };
    grid->set(guestState, {seatOf(QJsonObject{{"id", "0"}, {"nickname", "Streamer"}}, 10, false),
                           [&](const GuestInfo &g) {
                               // Ids 1 to 8 give hues 40 to 320, within the 0 to 359 that fromHsv
                               // takes. Only guest 3 speaks, and only guest 5 gets the gift badge.
                               GuestSeat s = seatOf(g.user, g.id().toInt() * 40, g.id() == "3");
                               if (g.id() == "5")
                                   s.plus = GiftPlus{500, 1};
                               return s;
                           },
                           [] { return EmptySeatLook{"Vaga livre"}; }});
    stage.show();
    // Lets the pending show and layout events run before the first timed frame.
    QCoreApplication::processEvents();
    QImage frame(stage.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QPainter p(&frame);
        stage.render(&p);
        p.end();
        // Manual time is given in seconds, hence the division by 1e9. It covers opening the
        // painter, rendering and closing it.
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
    state.counters["seats"] = double(grid->seats().size());
}
// Runs at both widths, with three repetitions of 120 frames; only aggregates such as the mean and
// median are printed, not the single repetitions.
BENCHMARK(BM_LargestGridFrame)
    ->Args({400, 800})
    ->Args({1280, 800})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(120)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    return tamvo::bench::runOffline(argc, argv);
}
