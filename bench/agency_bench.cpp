// Agencies: the selfie page's camera to its first preview frame with the
// test source, a 720p still frame of the camera track encoded as PNG, and a
// document at the 12 MiB cap uploaded to the stand-in on loopback.
#include "BenchStats.h"
#include "BenchService.h"

#include "agency/AgencyDocs.h"
#include "agency/SelfieCapture.h"
#include "core/Api.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "media/LiveMedia.h"

#include "engine/media/MediaEngine.h"
#include "engine/media/MediaStream.h"
#include "engine/media/VideoRenderer.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QTimer>

using namespace tamvo::app;

using namespace tamvo::bench;

namespace {

QString g_agencyId;

void BM_SelfieCameraToFirstFrame(benchmark::State &state)
{
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto *page = new SelfieCapture;
        page->resize(600, 900);
        page->show();
        const bool shown = spin([&] { return page->renderer()->framesShown() > 0; }, 10000);
        // Read before the page is deleted, so that closing it is not part of the figure.
        const double s = t.nsecsElapsed() / 1e9;
        delete page;
        // The condition is never true, so this just runs the event loop for 50 ms, letting work
        // left by the deleted page finish before the next one opens.
        spin([] { return false; }, 50);
        if (!shown)
            state.SkipWithError("no frame");
        state.SetIterationTime(s);
    }
}
BENCHMARK(BM_SelfieCameraToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_StillFrame720pToPng(benchmark::State &state)
{
    auto *engine = LiveMedia::engine();
    tamvo::media::MediaError err;
    const QVariantMap video{{"width", QVariantMap{{"ideal", 1280}}}, {"height", QVariantMap{{"ideal", 720}}}};
    tamvo::media::MediaStream *stream = engine->getUserMedia({{"audio", false}, {"video", video}}, &err);
    if (!stream || stream->videoTracks().isEmpty()) {
        state.SkipWithError("no camera");
        return;
    }
    tamvo::media::VideoRenderer renderer;
    renderer.initialize();
    renderer.setSource(stream);
    // Waits for a third frame, so that the first timed capture does not include the camera's
    // start.
    spin([&] { return renderer.framesShown() > 2; }, 10000);
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray png;
        QElapsedTimer t;
        t.start();
        // An empty image is stored as one byte, since an empty png means "not answered yet" to the
        // wait below; a pngBytes of 1 therefore tells of an empty capture.
        engine->captureFrame(stream->videoTracks().first(), [&](const QByteArray &image) { png = image.isEmpty() ? QByteArray("x") : image; });
        spin([&] { return !png.isEmpty(); }, 5000);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        bytes = png.size();
    }
    state.counters["pngBytes"] = double(bytes);
    state.counters["width"] = renderer.videoSize().width();
    // The renderer lives until the function returns, so it lets go of the stream before the tracks
    // stop and the stream is deleted.
    renderer.setSource(nullptr);
    for (auto *track : stream->tracks())
        track->stop();
    delete stream;
}
BENCHMARK(BM_StillFrame720pToPng)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_DocumentAtCapUpload(benchmark::State &state)
{
    const QByteArray bytes(int(AgencyDocs::kMaxBytes), 'a');
    const QString path = Api::path("/agency/{}/document/{}", {g_agencyId, "contract"});
    for (auto _ : state) {
        // A new buffer each round, because the upload takes ownership of it; the size passed along
        // comes from `bytes`, which stays here.
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        // Empty until the reply comes, so a timeout and a refused upload can be told apart while
        // waiting; both end as "upload failed".
        std::optional<bool> ok;
        QElapsedTimer t;
        t.start();
        Api::uploadStream(path, std::move(buffer), bytes.size(), "application/pdf")->then(qApp, [&](const ApiResult &r) { ok = r.ok(); });
        spin([&] { return ok.has_value(); }, 30000);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        if (!ok || !*ok)
            state.SkipWithError("upload failed");
    }
}
BENCHMARK(BM_DocumentAtCapUpload)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The variable is set in the callback that runs before QApplication is made, ahead of any use
    // of the media engine.
    return tamvo::bench::runWithService(
        argc, argv, "agency_bench", [] { qputenv("TAMVO_MEDIA_TEST_SOURCES", "1"); },
        [](tamvo::bench::BenchWorld &w) {
            Api::init();
            I18n::instance()->set("pt");
            const QJsonObject reply = w.service.call("POST", "/user/login", {{"login", "ana@tamvo.test"}, {"password", "tamvo123"}});
            bool started = false;
            Session::instance()->start(reply, nullptr, [&](const ApiResult &) { started = true; });
            spin([&] { return started; }, 10000);
            // Needs the session's token, hence the wait for the session to start above.
            const QJsonObject agency = w.service.call("POST", "/agency",
                                                      {{"cnpj", "27865757000102"}, {"tradeName", "Bench"}, {"email", ""}, {"phone", ""}}, nullptr,
                                                      Session::instance()->token().toUtf8());
            g_agencyId = agency.value("id").toString();
        });
}
