// A conversation holding 10,000 messages: the frame time of scrolling its
// list (one 60 Hz step of 120 px a frame, painted whole at 760 x 800) and
// the merge of a realtime reload (40 messages, half of them held already)
// into it. Both report p95 next to Google Benchmark's mean. Then the cost of
// one older page (40 messages) reaching a list that holds 1,700 to 100,000.

#include "BenchOffline.h"
#include "BenchStats.h"
#include "chat/ChatBubbles.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>

#include <benchmark/benchmark.h>

using namespace tamvo::app;

using namespace tamvo::bench;

namespace {

constexpr int kMessages = 10000;
constexpr int kFrameW = 760;
constexpr int kFrameH = 800;

// Newest first, a minute apart, every twentieth with a link.
QJsonObject benchMessage(int n, const QDateTime &newest)
{
    QString text = n % 7 == 0 ? QStringLiteral("Uma mensagem mais longa, que ocupa duas ou três linhas no balão "
                                               "para a lista ter alturas variadas %1").arg(n)
                              : QStringLiteral("mensagem %1").arg(n);
    if (n % 20 == 0)
        text += QStringLiteral(" https://example.org/receitas/%1").arg(n);
    return {{"id", QStringLiteral("m%1").arg(n)},
            {"text", text},
            {"mine", n % 3 == 0},
            {"at", newest.addSecs(-60 * n).toString(Qt::ISODate)}};
}

QList<QJsonObject> benchConversation(const QDateTime &newest, int from = 0, int count = kMessages)
{
    QList<QJsonObject> out;
    out.reserve(count);
    for (int n = from; n < from + count; ++n)
        out.append(benchMessage(n, newest));
    return out;
}

// A shown message list holding `messages`, laid out.
struct BenchList {
    QWidget window;
    ChatMessageModel *model = new ChatMessageModel(&window);
    ChatMessageList *list = new ChatMessageList(model, &window);

    explicit BenchList(const QList<QJsonObject> &messages, bool atStart)
    {
        window.resize(kFrameW, kFrameH);
        list->setGeometry(window.rect());
        model->take(messages, atStart);
        window.show();
        QApplication::processEvents();
        list->doItemsLayout();
    }
};

void BM_ScrollTenThousand(benchmark::State &state)
{
    const QDateTime newest = QDateTime::currentDateTime();
    BenchList shown(benchConversation(newest), true);
    QWidget &window = shown.window;
    QScrollBar *bar = shown.list->verticalScrollBar();
    bar->setValue(bar->maximum());
    QImage frame(kFrameW, kFrameH, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> frames, cpu;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = threadMs();
        int next = bar->value() - 120;
        if (next < 0)
            next = bar->maximum();
        bar->setValue(next);
        frame.fill(Qt::black);
        QPainter p(&frame);
        window.render(&p);
        p.end();
        frames.push_back(double(clock.nsecsElapsed()) / 1e6);
        cpu.push_back(threadMs() - cpuStart);
    }
    state.counters["p95_wall_ms"] = p95Of(frames);
    state.counters["p95_cpu_ms"] = p95Of(cpu);
}
BENCHMARK(BM_ScrollTenThousand)->Iterations(600)->Unit(benchmark::kMillisecond);

// A reload's 40 newest messages, 20 of them new, added by the page's rule.
void BM_ReloadMerge(benchmark::State &state)
{
    const QDateTime newest = QDateTime::currentDateTime();
    QWidget window;
    window.resize(kFrameW, kFrameH);
    auto *model = new ChatMessageModel(&window);
    auto *list = new ChatMessageList(model, &window);
    list->setGeometry(window.rect());
    window.show();
    std::vector<double> merges;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        model->take(benchConversation(newest), true);
        QList<QJsonObject> reload;
        for (int n = 19; n >= -20; --n) {
            QJsonObject m = benchMessage(n, newest);
            m["id"] = n < 0 ? QStringLiteral("r%1-%2").arg(round).arg(n) : m["id"].toString();
            reload.append(m);
        }
        ++round;
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        for (auto it = reload.crbegin(); it != reload.crend(); ++it)
            model->add(*it);
        merges.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    state.counters["p95_ms"] = p95Of(merges);
}
BENCHMARK(BM_ReloadMerge)->Iterations(50)->Unit(benchmark::kMillisecond);

// One older page arriving while the list shows its oldest rows: the rows
// go in, the list lays itself out and one frame is painted.
void BM_OlderPage(benchmark::State &state)
{
    const int held = int(state.range(0));
    const QDateTime newest = QDateTime::currentDateTime();
    BenchList shown(benchConversation(newest, 0, held), false);
    QWidget &window = shown.window;
    ChatMessageModel *model = shown.model;
    ChatMessageList *list = shown.list;
    list->verticalScrollBar()->setValue(0);
    QImage frame(kFrameW, kFrameH, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> pages, cpu;
    int oldest = held;
    for (auto _ : state) {
        state.PauseTiming();
        const QList<QJsonObject> page = benchConversation(newest, oldest, 40);
        oldest += 40;
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = threadMs();
        model->appendOlder(page, false);
        list->doItemsLayout();
        frame.fill(Qt::black);
        QPainter p(&frame);
        window.render(&p);
        p.end();
        pages.push_back(double(clock.nsecsElapsed()) / 1e6);
        cpu.push_back(threadMs() - cpuStart);
    }
    state.counters["p95_wall_ms"] = p95Of(pages);
    state.counters["p95_cpu_ms"] = p95Of(cpu);
}
BENCHMARK(BM_OlderPage)->Arg(1700)->Arg(15000)->Arg(50000)->Arg(100000)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return tamvo::bench::runOffline(argc, argv);
}
