// The live room's drawing at 1280 x 800: a chat list full to its line
// bound while 50 chat and 20 gift lines arrive a second (badges, mentions
// and gift pictures on), and the like hearts at their caps. Each benchmark
// reports the frame time at p95 next to Google Benchmark's mean.

#include "BenchOffline.h"
#include "BenchStats.h"
#include "live/GiftCatalog.h"
#include "live/LiveChat.h"
#include "live/LiveEvent.h"
#include "live/Likes.h"
#include "live/Member.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>

#include <benchmark/benchmark.h>

using namespace tamvo::app;

using namespace tamvo::bench;

namespace {

constexpr int kFrameW = 1280;
constexpr int kFrameH = 800;

QString giftAddress(int i) { return QStringLiteral("https://bench.test/file/gift/%1.png").arg(i % 8); }

// Must run before the list is painted, and must cover each address `giftAddress` can give, so its
// loop bound and the modulo there go together. Hues step by 45, so the last picture has 315, still
// within the 0 to 359 range of `fromHsv`.
void warmPictures()
{
    for (int i = 0; i < 8; ++i) {
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor::fromHsv(i * 45, 200, 230));
        GiftPictures::instance()->warm(giftAddress(i), image);
    }
}

LiveEvent chatLine(int n)
{
    QJsonObject user{{"id", 1000 + n % 40}, {"nickname", QStringLiteral("Fã %1").arg(n % 40)}, {"level", (n * 7) % 60}};
    if (n % 3 == 0)
        user.insert("member", QJsonObject{{"level", (n * 3) % 50 + 1}, {"lit", n % 2 == 0}});
    QJsonObject m{{"id", QStringLiteral("c%1").arg(n)},
                  {"text", n % 4 == 0 ? QStringLiteral("oi @luna e @ana_souza, que live boa hoje 💜")
                                      : QStringLiteral("mensagem %1 de alguém no chat da live").arg(n)},
                  {"user", user},
                  {"mod", n % 11 == 0}};
    // The result is dereferenced unchecked, so the object built above must remain one that
    // `LiveEvent::from` accepts.
    return *LiveEvent::from(m);
}

// Each `n` gives a new sender, so no two gift lines share one, while gift id and picture both
// repeat every eight lines and stay matched.
LiveEvent giftLine(int n)
{
    QJsonObject m{{"id", QStringLiteral("g%1").arg(n)},
                  {"type", "gift"},
                  {"quantity", 1 + n % 3},
                  {"user", QJsonObject{{"id", 2000 + n}, {"nickname", QStringLiteral("Doador %1").arg(n)}, {"level", n % 55}}},
                  {"gift", QJsonObject{{"id", n % 8}, {"name", "Diamante"}, {"coins", 199}, {"imageUrl", giftAddress(n)}}}};
    return *LiveEvent::from(m);
}

// Each iteration is one 60 Hz frame: the lines that arrived during it are
// added, then the list lays out the new ones and paints.
void BM_ChatListFlood(benchmark::State &state)
{
    warmPictures();
    LiveClub::setName(std::optional<QString>(QStringLiteral("Luas")));
    QWidget screen;
    screen.resize(kFrameW, kFrameH);
    auto *list = new LiveChatList({}, QStringLiteral("3"), QStringLiteral("Luna"), &screen);
    list->setGeometry(16, kFrameH - 16 - 420, int(kFrameW * 0.74), 420);
    QList<LiveEvent> lines;
    int chats = 0, gifts = 0;
    // Fills the list before timing starts, one gift to two chat lines. The two counters run on
    // into the timed loop, so ids never repeat.
    for (int i = 0; i < LiveParts::chatLineBound; ++i)
        LiveParts::addLiveEvent(lines, i % 3 == 0 ? giftLine(gifts++) : chatLine(chats++));
    list->setEvents(lines);
    QImage frame(kFrameW, kFrameH, QImage::Format_ARGB32_Premultiplied);
    double chatDue = 0, giftDue = 0;
    std::vector<double> frames, cpu;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = threadMs();
        // Fractions of a line carry over between frames: chat stands at 0.83 after the first frame
        // and adds nothing, then reaches 1.67 in the second, adds one line and keeps 0.67.
        chatDue += 50.0 / 60;
        giftDue += 20.0 / 60;
        for (; chatDue >= 1; chatDue -= 1)
            LiveParts::addLiveEvent(lines, chatLine(chats++));
        for (; giftDue >= 1; giftDue -= 1)
            LiveParts::addLiveEvent(lines, giftLine(gifts++));
        list->setEvents(lines);
        frame.fill(Qt::black);
        QPainter p(&frame);
        screen.render(&p);
        p.end();
        frames.push_back(double(clock.nsecsElapsed()) / 1e6);
        cpu.push_back(threadMs() - cpuStart);
    }
    reportP95(state, frames, cpu);
}
// At 60 frames a second, 600 iterations stand for ten seconds of chat, about 500 chat and 200 gift
// lines.
BENCHMARK(BM_ChatListFlood)->Iterations(600)->Unit(benchmark::kMillisecond);

// 24 floating hearts and 12 tap hearts painted every frame.
void BM_HeartsAtCaps(benchmark::State &state)
{
    QWidget screen;
    screen.resize(kFrameW, kFrameH);
    auto *layer = new LikeLayer({}, &screen);
    layer->setGeometry(screen.rect());
    auto *hearts = new FloatingHearts(&screen);
    hearts->move(kFrameW - 100, kFrameH - 340);
    screen.show();
    QImage frame(kFrameW, kFrameH, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> frames, cpu;
    for (auto _ : state) {
        // Keep both layers full.
        while (hearts->count() < FloatingHearts::maxHearts)
            hearts->burst(1);
        // Counts up from the hearts still there, so only missing ones are tapped in. Taps run from
        // x 200 to 860 and y 300 to 460, inside the layer.
        for (int i = layer->count(); i < LikeLayer::maxHearts; ++i) {
            const QPointF at(200 + i * 60, 300 + (i % 3) * 80);
            QMouseEvent press(QEvent::MouseButtonPress, at, layer->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(layer, &press);
        }
        // Started after the topping up, so only the painting is timed.
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = threadMs();
        frame.fill(Qt::black);
        QPainter p(&frame);
        screen.render(&p);
        p.end();
        frames.push_back(double(clock.nsecsElapsed()) / 1e6);
        cpu.push_back(threadMs() - cpuStart);
        // Pending events and timers run here, after both figures are taken, so their cost stays
        // out of the frame time.
        QApplication::processEvents();
    }
    reportP95(state, frames, cpu);
}
BENCHMARK(BM_HeartsAtCaps)->Iterations(600)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return tamvo::bench::runOffline(argc, argv);
}
