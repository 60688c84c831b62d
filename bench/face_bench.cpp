// Per-frame cost of the face analysis steps, on one core, at the sizes the
// worker sees: a 1280 x 720 camera frame (detection runs on it scaled to 640
// wide), the mesh model's 192 x 192 input, the segmentation model's 256 x 256.
#include "FxCoreMesh.h"
#include "FxGeometry.h"
#include "FxResources.h"
#include "FxSegmenter.h"
#include "FxVision.h"
#include "model/FxNet.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// Measures face detection, mesh prediction and segmentation on one shared camera frame, and also
// the bare networks behind the last two. The shared inputs are built once: a portrait is drawn
// into the frame, the models are loaded and the faces are detected. The whole-step benchmarks
// fetch these before their timed loops, while the network ones load the same model files
// themselves and time run() alone. Comparing the two shows how much of a step is spent outside its
// network.
struct Fixture {
    QImage photo;  // 512 x 512 portrait
    QImage camera; // the portrait in a 1280 x 720 frame
    std::unique_ptr<FxCoreMesh> mesh, irisMesh;
    std::unique_ptr<FxSegmenter> segmenter;
    std::vector<FxFaceObservation> cameraFaces;

    Fixture()
    {
        // A folder already set in the environment wins. This stands ahead of the resourcePath
        // calls so that the default is in place by then.
        if (qEnvironmentVariableIsEmpty("TAMVO_FX_RESOURCES"))
            qputenv("TAMVO_FX_RESOURCES", QByteArray(TAMVO_BIN_DIR "/tamvo_fx_resources"));
        photo = QImage(QStringLiteral(TAMVO_FIXTURES_DIR "/faces/astronaut.png")).convertToFormat(QImage::Format_RGB32);
        camera = QImage(1280, 720, QImage::Format_RGB32);
        camera.fill(QColor(90, 90, 100));
        QPainter p(&camera);
        // Scales the square portrait to the full frame height and centres it: (1280 - 720) / 2 =
        // 280. If the picture can't be loaded, nothing is drawn and the frame stays plain grey.
        p.drawImage(QRect(280, 0, 720, 720), photo);
        p.end();
        mesh = FxCoreMesh::load(fx::resourcePath(QLatin1String(fx::kMeshModelFile)));
        irisMesh = FxCoreMesh::load(fx::resourcePath(QLatin1String(fx::kMeshIrisModelFile)));
        segmenter = FxSegmenter::load(fx::resourcePath(QLatin1String(fx::kSegmentationModelFile)));
        FxDlibVision vision;
        QString error;
        cameraFaces = vision.detect(camera, true, &error);
    }
};

Fixture &fixture()
{
    // Built on the first call and kept until exit. Callers fetch it before their timed loop, so
    // loading the models is not counted.
    static Fixture f;
    return f;
}

void detection(benchmark::State &state)
{
    auto &f = fixture();
    FxDlibVision vision;
    QString error;
    for (auto _ : state)
        benchmark::DoNotOptimize(vision.detect(f.camera, state.range(0) != 0, &error));
    if (!error.isEmpty())
        state.SkipWithError(qPrintable(error));
}
BENCHMARK(detection)->Arg(0)->ArgName("landmarks")->Unit(benchmark::kMillisecond);
BENCHMARK(detection)->Arg(1)->ArgName("landmarks")->Unit(benchmark::kMillisecond);

// Arg 0: the plain mesh model; 1: the model with irises (the one the host prefers).
void meshPrediction(benchmark::State &state)
{
    auto &f = fixture();
    FxCoreMesh *mesh = state.range(0) ? f.irisMesh.get() : f.mesh.get();
    // A model that didn't load leaves a null pointer, and a frame without a face gives no seed;
    // either one skips the run.
    if (!mesh || f.cameraFaces.empty()) {
        state.SkipWithError("mesh model or face missing");
        return;
    }
    FxMeshRegion region;
    const auto seed = fx::visionSeed(f.cameraFaces, 1280, 720);
    // The order matters: the seed is checked before it is dereferenced, and the region is read
    // only after seedMesh has succeeded.
    if (!seed || !mesh->seedMesh(f.camera, region, seed->first, 1.0, seed->second) || !region.roi) {
        state.SkipWithError("no mesh on the frame");
        return;
    }
    // A copy, so each iteration asks for the same crop whatever predictMesh does to the region.
    const FxMeshRoi roi = *region.roi;
    for (auto _ : state)
        benchmark::DoNotOptimize(mesh->predictMesh(f.camera, region, roi.cx, roi.cy, roi.size, roi.angle, 1.0));
}
BENCHMARK(meshPrediction)->Arg(0)->Arg(1)->ArgName("irises")->Unit(benchmark::kMillisecond);

void meshNetwork(benchmark::State &state)
{
    std::string error;
    const char *file = state.range(0) ? fx::kMeshIrisModelFile : fx::kMeshModelFile;
    auto net = FxNet::load(fx::resourcePath(QLatin1String(file)).toStdString(), &error);
    if (!net) {
        state.SkipWithError(error.c_str());
        return;
    }
    // No input is written here, so this times the network without any image preparation.
    for (auto _ : state)
        net->run();
}
BENCHMARK(meshNetwork)->Arg(0)->Arg(1)->ArgName("irises")->Unit(benchmark::kMillisecond);

void segmentation(benchmark::State &state)
{
    auto &f = fixture();
    if (!f.segmenter) {
        state.SkipWithError("segmentation model missing");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(f.segmenter->segment(f.camera));
}
BENCHMARK(segmentation)->Unit(benchmark::kMillisecond);

void segmentationNetwork(benchmark::State &state)
{
    std::string error;
    auto net = FxNet::load(fx::resourcePath(QLatin1String(fx::kSegmentationModelFile)).toStdString(), &error);
    if (!net) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state)
        net->run();
}
BENCHMARK(segmentationNetwork)->Unit(benchmark::kMillisecond);

} // namespace
