// Admin panel and dashboards: the overview rebuilt from a full reply, as its
// 30-second refresh does (goal: under 16 ms, one frame), and a 90-bar chart
// painted (goal: under 2 ms).
#include "BenchOffline.h"
#include "core/Api.h"
#include "core/I18n.h"
#include "panel/Dashboard.h"
#include "panel/Overview.h"
#include "ui/Theme.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QTemporaryDir>

using namespace tamvo::app;

namespace {

// The index sets the id, username and nickname, so benchUser(3) is user3, "Pessoa 3". QJsonValue()
// is a JSON null, which leaves the user without a picture address.
QJsonObject benchUser(int i)
{
    return {{"id", i}, {"username", QString("user%1").arg(i)}, {"nickname", QString("Pessoa %1").arg(i)}, {"pictureUrl", QJsonValue()}};
}

// One point per day, oldest first and with no gaps, from 1 January 2026; 90 days end on 31 March.
QJsonArray benchSeries(int days)
{
    QJsonArray out;
    const QDate first(2026, 1, 1);
    // The multiplier scatters the totals while keeping them the same on each run, between 1000 and
    // 50999: day 6 gives 1000 + 47514 = 48514, and day 7 wraps to 1000 + 5433 = 6433.
    for (int i = 0; i < days; ++i)
        out.append(QJsonObject{{"day", first.addDays(i).toString(Qt::ISODate)}, {"total", 1000 + (i * 7919) % 50000}});
    return out;
}

// A platform overview as the service sends it, with full rankings; each
// variant has other viewer counts, as two refreshes in a row would.
QJsonObject benchOverview(int variant = 0)
{
    QJsonArray rows, streamers, gifters, gifts, agencies;
    for (int i = 0; i < 10; ++i) {
        // The variant is added to the viewers alone, so row 3 has 300 in one reply and 301 in the
        // other, and the rest of the two replies is equal.
        rows.append(QJsonObject{{"id", 100 + i}, {"streamer", benchUser(i)}, {"agency", QJsonObject{{"tradeName", "Agência Estrela"}}},
                                {"startedAt", "2026-01-01T10:00:00Z"}, {"inBattle", i % 3 == 0}, {"viewers", 100 * i + variant}, {"giftCoins", 5000 + i}});
        // Odd streamers carry the id of their row in the live list (streamer 3 has live 103) and
        // even ones a null, so both cases are in the ranking.
        streamers.append(QJsonObject{{"user", benchUser(i)}, {"liveId", i % 2 ? QJsonValue(100 + i) : QJsonValue()},
                                     {"agency", QJsonValue()}, {"gifts", 40}, {"coins", 9000 - i * 100}, {"valueCentavos", 63000}});
        gifters.append(QJsonObject{{"user", benchUser(20 + i)}, {"gifts", 12}, {"coins", 2400 - i}, {"valueCentavos", 16800}});
        gifts.append(QJsonObject{{"gift", QJsonObject{{"name", QString("Presente %1").arg(i)}, {"imageUrl", QJsonValue()}}},
                                 {"quantity", 30 - i}, {"coins", 300 - i}});
        agencies.append(QJsonObject{{"agency", QJsonObject{{"id", i}, {"tradeName", QString("Agência %1").arg(i)}}},
                                    {"streamers", 5}, {"agencyCentavos", 42000}, {"coins", 12000}, {"valueCentavos", 84000}});
    }
    return {
        {"now", QJsonObject{{"lives", 10}, {"battles", 3}, {"viewers", 4500}, {"rows", rows}}},
        {"money", QJsonObject{{"soldCentavos", 990000}, {"purchases", 90}, {"buyers", 40}, {"platformCentavos", 300000},
                              {"withdrawalsPending", QJsonObject{{"amountCentavos", 250000}, {"count", 2}}},
                              {"platformBalanceCentavos", 5000000},
                              {"liabilities", QJsonObject{{"coinsCentavos", 1}, {"streamerEarningCentavos", 2}, {"agencyEarningCentavos", 3}}}}},
        {"gifts", QJsonObject{{"count", 980}, {"coins", 12600}, {"valueCentavos", 88200}, {"gifters", 19}}},
        {"movement", QJsonObject{{"lives", 42}, {"liveSeconds", 37800}, {"streamersLive", 5}, {"peakViewers", 1530}, {"reportsOpen", 4},
                                 {"usersNew", 21}, {"users", 800}, {"usersActive", 600}, {"streamers", 50}, {"agencies", 10}, {"videos", 14}}},
        {"top", QJsonObject{{"streamers", streamers}, {"agencies", agencies}, {"agenciesBySize", agencies}, {"gifters", gifters}, {"gifts", gifts}}},
        {"series", benchSeries(7)},
    };
}

// Setup shows one reply and drains its events before timing, so the loop measures replacing
// figures already on screen and not the first build.
void BM_OverviewRefreshFrame(benchmark::State &state)
{
    auto *overview = new Overview({});
    overview->resize(1400, 900);
    overview->show();
    const QJsonObject replies[2] = {benchOverview(0), benchOverview(1)};
    // Starts on the second reply because the loop begins with the first; each timed refresh
    // therefore differs from what is shown.
    overview->showReply(replies[1]);
    QCoreApplication::processEvents();
    QImage frame(overview->size(), QImage::Format_ARGB32_Premultiplied);
    int turn = 0;
    for (auto _ : state) {
        // The reply replaces the figures, the layout settles and a frame is drawn.
        overview->showReply(replies[turn++ % 2]);
        // Delivers the layout requests the new figures posted, so the render below draws the
        // settled layout.
        QCoreApplication::sendPostedEvents();
        overview->render(&frame);
        // Widgets released with deleteLater wait for an event loop, and none runs between
        // iterations. Flushing them here stops them piling up, and counts their destruction in the
        // refresh time.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    delete overview;
}
BENCHMARK(BM_OverviewRefreshFrame)->Unit(benchmark::kMillisecond);

// The chart is never shown: render draws it straight into an image of its own size, so no window
// system is involved.
void BM_BarSeries90Paint(benchmark::State &state)
{
    BarSeries chart(benchSeries(90));
    chart.resize(720, chart.sizeHint().height());
    QImage frame(chart.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Clears the previous frame, since the chart is drawn over whatever the image holds; the
        // fill is part of the measured time.
        frame.fill(Qt::transparent);
        chart.render(&frame);
    }
}
BENCHMARK(BM_BarSeries90Paint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return tamvo::bench::runOffline(argc, argv, [] {
        // No service: the overview's own load fails at once and is not measured.
        qputenv("TAMVO_API_URL", "https://127.0.0.1:9");
        // Comes after the variable is set, so the address is already in the environment when the
        // setup runs.
        Api::init();
        I18n::instance()->set(QStringLiteral("pt"));
    });
}
