/*
 * Loads a segmentation network and turns a BGRA frame into a grey mask. shared() hands workers one
 * instance through a weak slot, and load() accepts a file only when its tensor shapes are the ones
 * segment() indexes. segment() shrinks the frame outside the lock, then fills the input, runs the
 * network and reads the output under it, because those buffers belong to the one shared network.
 */
#include "FxSegmenter.h"

#include "FxCoreMesh.h"
#include "FxLog.h"
#include "FxModelSlot.h"
#include "FxResources.h"
#include "FxSerialCv.h"
#include "model/FxNet.h"

#include <QFileInfo>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

std::shared_ptr<FxSegmenter> FxSegmenter::shared()
{
    static auto *slot = new FxModelSlot<FxSegmenter>; // outlives workers still ending at exit
    return slot->get([] { return load(fx::resourcePath(QLatin1String(fx::kSegmentationModelFile))); });
}

std::unique_ptr<FxSegmenter> FxSegmenter::load(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return nullptr;
    std::string error;
    auto net = FxNet::load(path.toStdString(), &error);
    if (net) {
        const auto &in = net->inputShape(0);
        const auto &out = net->outputShape(0);
        // Shapes are read as batch, height, width, channels: segment() writes three floats per
        // pixel and reads one back at the same size.
        const bool ok = net->inputCount() == 1 && net->outputCount() >= 1 && in.size() == 4 && in[3] == 3
            && out.size() == 4 && out[1] == in[1] && out[2] == in[2] && out[3] == 1;
        if (!ok) {
            error = "unexpected inputs or outputs";
            net.reset();
        }
    }
    if (!net) {
        fxLog() << "modelo de segmentação não abriu: " << QString::fromStdString(error);
        return nullptr;
    }
    const int h = net->inputShape(0)[1], w = net->inputShape(0)[2];
    return std::unique_ptr<FxSegmenter>(new FxSegmenter(std::move(net), w, h));
}

FxSegmenter::FxSegmenter(std::unique_ptr<FxNet> net, int width, int height)
    : m_net(std::move(net)), m_width(width), m_height(height)
{
    fxSerialCv();
}

FxSegmenter::~FxSegmenter() = default;

std::optional<QImage> FxSegmenter::segment(const QImage &frame)
{
    if (!fxIsBgra(frame) || frame.isNull())
        return std::nullopt;
    // Wraps the frame's pixels without copying; they are only read, so the const_cast changes
    // nothing.
    const cv::Mat src(frame.height(), frame.width(), CV_8UC4, const_cast<uchar *>(frame.constBits()),
                      size_t(frame.bytesPerLine()));
    // Halving first takes OpenCV's fast 2x2 path; the last step averages the rest.
    cv::Mat small = src;
    // With a 256x256 model, 1920x1080 becomes 960x540, then 480x270, where the loop stops since
    // 480 is below 512.
    while (small.cols >= 2 * m_width && small.rows >= 2 * m_height) {
        cv::Mat half;
        cv::resize(small, half, cv::Size(small.cols / 2, small.rows / 2), 0, 0, cv::INTER_AREA);
        small = half;
    }
    if (small.cols != m_width || small.rows != m_height) {
        cv::Mat sized;
        cv::resize(small, sized, cv::Size(m_width, m_height), 0, 0, cv::INTER_AREA);
        small = sized;
    }

    QImage mask(m_width, m_height, QImage::Format_Grayscale8);
    std::lock_guard guard(m_lock);
    float *in = m_net->input(0);
    for (int y = 0; y < m_height; ++y) {
        const uchar *row = small.ptr<uchar>(y);
        float *d = in + size_t(y) * m_width * 3;
        for (int x = 0; x < m_width; ++x) {
            // The frame stores blue first and the network is fed red first, scaled to 0..1.
            d[3 * x] = row[4 * x + 2] / 255.f;
            d[3 * x + 1] = row[4 * x + 1] / 255.f;
            d[3 * x + 2] = row[4 * x] / 255.f;
        }
    }
    m_net->run();
    const float *out = m_net->output(0);
    for (int y = 0; y < m_height; ++y) {
        uchar *d = mask.scanLine(y);
        // Clamping first keeps the byte from wrapping; 0.5 becomes 128.
        for (int x = 0; x < m_width; ++x)
            d[x] = uchar(std::lround(std::clamp(out[size_t(y) * m_width + x], 0.f, 1.f) * 255.f));
    }
    return mask;
}
