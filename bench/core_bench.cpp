// The app core's hot paths: decoding a large API reply, carrying realtime
// events from the websocket to their subscribers, and translating texts.
#include "core/ApiDecode.h"
#include "core/I18n.h"
#include "core/realtime/SocketIoClient.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

using namespace tamvo::app;

namespace {

QCoreApplication *app()
{
    static int argc = 1;
    static char name[] = "core_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *instance = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                      : new QCoreApplication(argc, argv);
    return instance;
}

// A feed page of about 200 KB: rows of broadcasts with their streamers.
QByteArray feedReply()
{
    QJsonArray rows;
    int i = 0;
    QByteArray out;
    while (true) {
        rows.append(QJsonObject{
            {"id", QString::number(100000 + i)},
            {"title", QStringLiteral("Live de sexta à noite com música ao vivo nº %1").arg(i)},
            {"status", "LIVE"},
            {"viewers", 1200 + i},
            {"shareUrl", QStringLiteral("https://tamvo.app/l/%1").arg(i)},
            {"distanceKm", 3.5 + i},
            {"streamer", QJsonObject{{"id", QString::number(i)},
                                     {"username", QStringLiteral("streamer_%1").arg(i)},
                                     {"nickname", QStringLiteral("Streamer Número %1 ✨").arg(i)},
                                     {"pictureUrl", QStringLiteral("https://tamvo.app/file/image/p%1.webp").arg(i)},
                                     {"level", i % 60}}},
        });
        ++i;
        if (i % 50 == 0) {
            out = QJsonDocument(QJsonObject{{"rows", rows}, {"more", true}}).toJson(QJsonDocument::Compact);
            if (out.size() >= 200 * 1024)
                return out;
        }
    }
}

void BM_DecodeReply200KB(benchmark::State &state)
{
    const QByteArray body = feedReply();
    for (auto _ : state) {
        auto value = decodeJsonReply(body);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
}
BENCHMARK(BM_DecodeReply200KB)->Unit(benchmark::kMicrosecond);

// 10,000 chat events through the packet decoder to three subscribers of the
// event and one of another; items/s must stay well above 5,000.
void BM_DispatchRealtimeEvents(benchmark::State &state)
{
    app();
    sio::SocketIoClient client({});
    client.handleFrame(QStringLiteral("0{\"sid\":\"b\",\"pingInterval\":25000,\"pingTimeout\":20000}"));
    client.handleFrame(QStringLiteral("40{\"sid\":\"s\"}"));
    qint64 seen = 0;
    for (int i = 0; i < 3; ++i)
        client.on(QStringLiteral("chat:message"), nullptr, [&seen](const QJsonValue &p) {
            seen += p[QStringLiteral("text")].toString().size() > 0;
        });
    client.on(QStringLiteral("live:likes"), nullptr, [&seen](const QJsonValue &) { ++seen; });
    QStringList frames;
    for (int i = 0; i < 10000; ++i)
        frames << QStringLiteral("42[\"chat:message\",{\"conversationId\":\"c%1\",\"id\":\"m%1\","
                                 "\"text\":\"Oi! Tudo bem? Mensagem %1\",\"from\":{\"id\":\"u7\",\"nickname\":\"Ana\"}}]")
                      .arg(i);
    for (auto _ : state) {
        for (const QString &frame : std::as_const(frames))
            client.handleFrame(frame);
    }
    benchmark::DoNotOptimize(seen);
    state.SetItemsProcessed(int64_t(state.iterations()) * frames.size());
}
BENCHMARK(BM_DispatchRealtimeEvents)->Unit(benchmark::kMillisecond);

// A text asked again and again, as painting does: the translation and the
// note of what it was made from, kept for a change of language.
void BM_TranslateRepeated(benchmark::State &state)
{
    app();
    const QVariantList args{QStringLiteral("@ana")};
    for (auto _ : state) {
        benchmark::DoNotOptimize(t(QStringLiteral("Perfil")));
        benchmark::DoNotOptimize(t(QStringLiteral("{0} copiado"), args));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2);
}
BENCHMARK(BM_TranslateRepeated);

} // namespace
