// Long texts from the service: the cost of one chat line, pinned message or
// direct message per field and length, laid out and drawn once. Each run
// reports the time and, for chat lines, the bytes of the line's drawn image.

#include "BenchOffline.h"
#include "chat/ChatBubbles.h"
#include "live/LiveChat.h"
#include "live/LiveEvent.h"

#include <QImage>
#include <QListView>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace tamvo::app;

namespace {

enum Field { message, nickname, giftName, pinned, direct };

// One unbroken run, the costliest kind of text to wrap.
QString runOf(int length) { return QString(length, QLatin1Char('k')); }

LiveEvent lineWith(Field field, const QString &run)
{
    QJsonObject m{{"text", "oi"}, {"user", QJsonObject{{"id", 7}, {"nickname", "Bia"}}}};
    if (field == message)
        m["text"] = run;
    else if (field == nickname)
        m["user"] = QJsonObject{{"id", 7}, {"nickname", run}};
    else if (field == giftName) {
        m["type"] = "gift";
        m["gift"] = QJsonObject{{"id", 1}, {"name", run}, {"coins", 5}};
    }
    return *LiveEvent::from(m);
}

void BM_LongText(benchmark::State &state)
{
    const auto field = Field(state.range(0));
    const QString run = runOf(int(state.range(1)));
    QImage frame(400, 700, QImage::Format_ARGB32_Premultiplied);
    double bytes = 0;
    for (auto _ : state) {
        frame.fill(Qt::black);
        QPainter p(&frame);
        if (field == pinned) {
            PinnedBar bar;
            bar.setPinned(QJsonObject{{"text", run}, {"user", QJsonObject{{"nickname", "Bia"}}}}, {});
            bar.resize(360, bar.heightForWidth(360));
            bar.render(&p);
        } else if (field == direct) {
            QListView view;
            view.resize(400, 700);
            ChatMessageModel model;
            model.take({QJsonObject{{"id", "m1"}, {"text", run}, {"at", "2026-05-01T10:00:00Z"}}}, true);
            view.setModel(&model);
            view.setItemDelegate(new ChatBubbleDelegate(&view));
            view.render(&p);
        } else {
            LiveChatList list({}, "3", "Luna");
            list.resize(400, 700);
            list.setEvents({lineWith(field, run)});
            list.render(&p);
            const QRect row = list.rowRect(0);
            bytes = 4.0 * row.width() * row.height();
        }
    }
    state.counters["imageKB"] = bytes / 1024;
}
BENCHMARK(BM_LongText)
    ->ArgNames({"field", "length"})
    ->ArgsProduct({{message, nickname, giftName, pinned, direct}, {200, 10000, 400000, 1000000}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return tamvo::bench::runOffline(argc, argv);
}
