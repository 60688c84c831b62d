// The wide video stage: GUI-thread time to paint one 1280 x 800 frame of two
// player pages during a page turn (the leaving page and the arriving one),
// the leaving one playing a 720 x 1280 clip. Goal: under 16 ms a frame.
#include "engine/media/VideoPlayer.h"
#include "engine/media/VideoRenderer.h"
#include "videos/VideoCache.h"
#include "videos/VideoPost.h"
#include "videos/VideoRecord.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tamvo::app;

namespace {

QString g_clip;

// A 4 s 720 x 1280 H.264 clip made for the run.
bool makeStageClip(const QString &path)
{
    QProcess gst;
    gst.start("gst-launch-1.0", {"-q", "videotestsrc", "num-buffers=120", "pattern=smpte100", "!",
                                 "video/x-raw,width=720,height=1280,framerate=30/1", "!", "x264enc",
                                 "speed-preset=ultrafast", "!", "h264parse", "!", "mp4mux", "faststart=true", "!",
                                 "filesink", "location=" + path});
    return gst.waitForFinished(60000) && gst.exitCode() == 0;
}

void BM_WideStagePageTurn(benchmark::State &state)
{
    if (g_clip.isEmpty()) {
        state.SkipWithError("no clip");
        return;
    }
    QWidget stage;
    stage.resize(1280, 800);
    // The leaving page plays the clip from the video cache, as a preloaded
    // feed video does.
    const QString url = QStringLiteral("https://127.0.0.1:9/stage.mp4");
    QFile::remove(VideoCache::folder() + "/" + VideoCache::nameOf(url));
    QFile::copy(g_clip, VideoCache::folder() + "/" + VideoCache::nameOf(url));
    auto leaving = std::make_shared<VideoRecord>(QJsonObject{{"id", 1}, {"url", url}, {"width", 720},
                                                             {"height", 1280}, {"caption", "Bastidores"}});
    auto arriving = std::make_shared<VideoRecord>(QJsonObject{{"id", 2}, {"width", 720}, {"height", 1280}});
    auto *a = new VideoPost(leaving, true, {}, false, {}, &stage);
    auto *b = new VideoPost(arriving, false, {}, false, {}, &stage);
    a->resize(1280, 800);
    b->resize(1280, 800);
    QElapsedTimer wait;
    wait.start();
    while (!(a->isReady() && a->player()->isPlaying()) && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!a->isReady()) {
        state.SkipWithError("the clip did not open");
        return;
    }
    QImage frame(1280, 800, QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        QCoreApplication::processEvents(); // the next decoded frame
        const int offset = (step++ * 16) % 800;
        QElapsedTimer t;
        t.start();
        QPainter p(&frame);
        a->render(&p, QPoint(0, -offset));
        b->render(&p, QPoint(0, 800 - offset));
        p.end();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
    state.counters["frames_decoded"] = double(a->renderer()->framesShown());
}
BENCHMARK(BM_WideStagePageTurn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(120)->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    qputenv("XDG_CACHE_HOME", dir.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const QString clip = dir.filePath("stage.mp4");
    if (makeStageClip(clip))
        g_clip = clip;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
