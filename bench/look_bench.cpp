// Still-image face detection as `tamvo/face` runs it: a 720p frame of the
// face photo, encoded as the app sends it (PNG), decoded and searched.
#include "plugin/FxFaceDetect.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

QByteArray frame720p()
{
    static const QByteArray bytes = [] {
        QImage face(QStringLiteral(TAMVO_FIXTURES_DIR "/faces/astronaut.png"));
        QImage frame(1280, 720, QImage::Format_RGB32);
        frame.fill(QColor(40, 40, 48));
        QPainter p(&frame);
        p.drawImage(QRect(280, 0, 720, 720), face);
        p.end();
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        frame.save(&buffer, "PNG");
        return out;
    }();
    return bytes;
}

void BM_Detect720p(benchmark::State &state)
{
    const QByteArray bytes = frame720p();
    qsizetype faces = 0;
    for (auto _ : state)
        faces = fxDetectFaces(bytes).size();
    state.counters["faces"] = double(faces);
}
BENCHMARK(BM_Detect720p)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
