// Wallet: the card token through the hidden card page (cold: the page loads
// first; warm: the page is already loaded), and the frame time of scrolling
// a statement of 3,000 loaded rows.
#include "BenchStats.h"
#include "BenchService.h"

#include "core/Api.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "ui/Navigator.h"
#include "wallet/CardTokenIo.h"
#include "wallet/Statement.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <unistd.h>

using namespace tamvo::app;
using tamvo::test::ServiceFixture;

using namespace tamvo::bench;

namespace {

// Points into the BenchWorld handed to the setup callback in main; not owned here.
ServiceFixture *g_service = nullptr;

const QJsonObject kCard{{"bank", "b"}, {"account", "a"}, {"sandbox", true}, {"number", "4111111111111111"},
                        {"cvv", "123"}, {"month", "12"}, {"year", "2031"}, {"holderName", "ANA SOUZA"},
                        {"holderDocument", "52998224725"}, {"reuse", false}};

// Returns the seconds from the request to its reply, or -1 when no reply came before spin gave up
// or the reply lacks a true "ok". A measured time cannot be negative, so callers test for s < 0.
double tokenSeconds()
{
    std::optional<QJsonObject> reply;
    QElapsedTimer t;
    t.start();
    CardTokenIo::cardToken(kCard, [&](const QJsonObject &r) { reply = r; });
    spin([&] { return reply.has_value(); }, 60000);
    return reply && reply->value("ok").toBool() ? t.nsecsElapsed() / 1e9 : -1;
}

void BM_CardTokenColdPage(benchmark::State &state)
{
    for (auto _ : state) {
        // Closing the page before each request makes each run load it again. tokenSeconds starts
        // its own clock afterwards, so the closing is not counted.
        CardTokenIo::closeCardToken();
        const double s = tokenSeconds();
        if (s < 0)
            state.SkipWithError("no token");
        // SkipWithError does not leave the loop body by itself, so the -1 of a failed run still
        // gets here and is clamped to zero.
        state.SetIterationTime(std::max(s, 0.0));
    }
}
BENCHMARK(BM_CardTokenColdPage)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CardTokenWarm(benchmark::State &state)
{
    tokenSeconds(); // the page is loaded before the clock runs
    for (auto _ : state) {
        const double s = tokenSeconds();
        if (s < 0)
            state.SkipWithError("no token");
        state.SetIterationTime(std::max(s, 0.0));
    }
}
BENCHMARK(BM_CardTokenWarm)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// One scroll step and its repaint of a statement holding 3,000 rows.
void BM_StatementScrollFrame(benchmark::State &state)
{
    g_service->set({{"statementTotal", 3000}});
    Navigator nav;
    nav.resize(600, 900);
    nav.push(new QWidget);
    nav.show();
    auto *page = new Statement("Extrato", "/wallet/statement", "COIN", true);
    nav.push(page);
    // Waits for the first 30 rows, so the loop below starts from an idle page.
    spin([&] { return page->rows().size() == 30 && !page->isLoading(); }, 10000);
    while (page->rows().size() < 3000) {
        // Remembering the count lets the wait demand growth: a load that ends without new rows
        // stops the loop, and the check after it reports the shortfall.
        const auto before = page->rows().size();
        page->load();
        if (!spin([&] { return !page->isLoading() && page->rows().size() > before; }, 10000))
            break;
    }
    if (page->rows().size() < 3000) {
        state.SkipWithError("rows did not load");
        return;
    }
    QScrollBar *bar = page->scrollArea()->verticalScrollBar();
    // Events still pending from the loading run here, outside the timed loop.
    QCoreApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // Steps of 97 wrap around inside the range: with a maximum of 1000, step 10 gives 970 and
        // step 11 gives 67. The lower bound of 1 avoids a modulo by zero when there is nothing to
        // scroll.
        bar->setValue((step++ * 97) % std::max(1, bar->maximum()));
        // repaint() paints before it returns, so the painting falls inside the measured time;
        // update() would merely schedule it.
        page->scrollArea()->viewport()->repaint();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
    state.counters["rows"] = double(page->rows().size());
}
BENCHMARK(BM_StatementScrollFrame)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The variable must be in the environment before the web engine starts, so this is handed over
    // as a separate step.
    auto prepareWebEngine = [] {
        // The web engine cannot start its sandbox as root.
        if (geteuid() == 0)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    };
    return tamvo::bench::runWithService(argc, argv, "wallet_bench", prepareWebEngine, [](tamvo::bench::BenchWorld &w) {
        g_service = &w.service;
        Api::init();
        I18n::instance()->set("pt");
        const QJsonObject reply = w.service.call("POST", "/user/login", {{"login", "ana@tamvo.test"}, {"password", "tamvo123"}});
        bool started = false;
        // The start is asynchronous: the session takes the login reply, and the spin below runs
        // until the callback sets the flag or the limit passes.
        Session::instance()->start(reply, nullptr, [&](const ApiResult &) { started = true; });
        spin([&] { return started; }, 10000);
    });
}
