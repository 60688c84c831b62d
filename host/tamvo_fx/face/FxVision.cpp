/*
 * Finds faces in a BGRA frame with dlib, places 68 landmarks on them and asks the segmentation
 * model for the person mask. perform() is the worker's entry: it runs detect(), then the
 * segmenter, and keeps the first error text of the two. detect() searches a grey copy reduced to
 * kDetectSide, scales the boxes back and places the landmarks on the full-size grey picture. The
 * HOG detector belongs to one worker, while the predictor and the segmenter are shared objects,
 * fetched behind a once_flag at first need.
 */
#include "FxVision.h"

#include "FxCoreMesh.h"
#include "FxModelSlot.h"
#include "FxResources.h"
#include "FxSegmenter.h"
#include "FxSerialCv.h"

#include <QFileInfo>

#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_processing/shape_predictor.h>
#include <dlib/opencv/cv_image.h>
#include <dlib/serialize.h>

#include <opencv2/imgproc.hpp>

#include <mutex>

namespace {

// The predictor is ~95 MB: shared while any worker holds it (its use is const
// and thread-safe), freed with the last one.
FxModelSlot<const dlib::shape_predictor> &predictorSlot()
{
    static auto *slot = new FxModelSlot<const dlib::shape_predictor>; // outlives workers still ending at exit
    return *slot;
}

// The loader reports failure as a null pointer plus a text in *error, so a missing or damaged file
// never throws out of here. It writes through error unchecked, so the caller must pass a real
// string.
std::shared_ptr<const dlib::shape_predictor> sharedPredictor(QString *error)
{
    return predictorSlot().get([error]() -> std::unique_ptr<const dlib::shape_predictor> {
        const QString path = fx::resourcePath(QLatin1String(fx::kShapePredictorFile));
        if (!QFileInfo(path).isFile()) {
            *error = QStringLiteral("shape predictor missing: ") + path;
            return nullptr;
        }
        try {
            auto p = std::make_unique<dlib::shape_predictor>();
            dlib::deserialize(path.toStdString()) >> *p;
            return p;
        } catch (const std::exception &e) {
            *error = QStringLiteral("shape predictor unreadable: ") + QString::fromUtf8(e.what());
            return nullptr;
        }
    });
}

// Both ends are inclusive, so range(p, 17, 21) gives five points. The caller must make sure that
// index `to` exists.
FxPoints range(const FxPoints &all, int from, int to)
{
    return FxPoints(all.begin() + from, all.begin() + to + 1);
}

} // namespace

FxFaceRegions fxRegionsFrom68(const FxPoints &p)
{
    // With fewer than 68 points all regions stay empty, which also keeps the fixed indices below
    // within the vector.
    FxFaceRegions r;
    if (p.size() < 68)
        return r;
    // The subject's left eye and brow lie on the image's right.
    r.rightEyebrow = range(p, 17, 21);
    r.leftEyebrow = range(p, 22, 26);
    // Points 0 to 16 and 27 to 30 belong to no named region and appear only in allPoints.
    r.nose = range(p, 31, 35);
    r.rightEye = range(p, 36, 41);
    r.leftEye = range(p, 42, 47);
    r.outerLips = range(p, 48, 59);
    r.innerLips = range(p, 60, 67);
    r.allPoints = range(p, 0, 67);
    return r;
}

struct FxDlibVision::Detector {
    // Running the detector changes its internal state, so it is not shared between workers as the
    // predictor is.
    dlib::frontal_face_detector hog = dlib::get_frontal_face_detector();
    // Asked for once, at first need, and held for this worker's life.
    std::once_flag predictorOnce, segmenterOnce;
    std::shared_ptr<const dlib::shape_predictor> predictor;
    // Kept because the load is tried once per worker: later calls to detect() repeat this text
    // instead of loading again.
    QString predictorError;
    std::shared_ptr<FxSegmenter> segmenter;
};

FxDlibVision::FxDlibVision() : m_detector(std::make_unique<Detector>())
{
    fxSerialCv();
}
// Defaulted here and not in the header, because destroying m_detector needs the complete Detector
// type.
FxDlibVision::~FxDlibVision() = default;

bool FxDlibVision::predictorLoaded()
{
    return predictorSlot().loaded();
}

std::vector<FxFaceObservation> FxDlibVision::detect(const QImage &frame, bool landmarks, QString *error)
{
    std::vector<FxFaceObservation> faces;
    if (!fxIsBgra(frame) || frame.isNull()) {
        if (error)
            *error = QStringLiteral("frame is not BGRA");
        return faces;
    }
    const QString noError;
    try {
        // Wraps the QImage's pixels without copying them, so the frame must outlive this matrix.
        // The const_cast only satisfies the constructor; the pixels are just read. The row length
        // is passed because QImage rows can carry padding.
        const cv::Mat bgra(frame.height(), frame.width(), CV_8UC4, const_cast<uchar *>(frame.constBits()),
                           size_t(frame.bytesPerLine()));
        cv::Mat gray;
        cv::cvtColor(bgra, gray, cv::COLOR_BGRA2GRAY);
        const int longer = std::max(frame.width(), frame.height());
        const double scale = longer > kDetectSide ? double(kDetectSide) / longer : 1.0;
        // Shares gray's pixels until resize() allocates a smaller picture, so gray keeps full
        // resolution for the predictor.
        cv::Mat small = gray;
        if (scale < 1.0)
            cv::resize(gray, small, cv::Size(), scale, scale, cv::INTER_AREA);

        const dlib::cv_image<uchar> smallImg(small);
        const std::vector<dlib::rectangle> boxes = m_detector->hog(smallImg);

        const dlib::shape_predictor *predictor = nullptr;
        // The predictor is not loaded until a frame shows a face and landmarks are wanted. If it
        // can't be loaded, the boxes are still returned, without landmarks and with the error set.
        if (landmarks && !boxes.empty()) {
            Detector &d = *m_detector;
            std::call_once(d.predictorOnce, [&d] { d.predictor = sharedPredictor(&d.predictorError); });
            predictor = d.predictor.get();
            if (!predictor && error)
                *error = d.predictorError;
        }
        const dlib::cv_image<uchar> fullImg(gray);
        const float W = float(frame.width()), H = float(frame.height());
        for (const auto &b : boxes) {
            // dlib's right and bottom are inclusive, so the edge one past them is scaled and 1
            // taken off again. For a 1920 wide frame the scale is 1/3: left 100 and right 199
            // become 300 and 599, a width of 300.
            const dlib::rectangle full(long(std::lround(b.left() / scale)), long(std::lround(b.top() / scale)),
                                       long(std::lround((b.right() + 1) / scale)) - 1,
                                       long(std::lround((b.bottom() + 1) / scale)) - 1);
            FxFaceObservation o;
            // The box is in fractions of the frame, whereas the landmarks below stay in full-frame
            // pixels.
            o.box = {float(full.left()) / W, float(full.top()) / H, float(full.width()) / W, float(full.height()) / H};
            if (predictor) {
                const dlib::full_object_detection shape = (*predictor)(fullImg, full);
                FxPoints pts;
                pts.reserve(shape.num_parts());
                for (unsigned long i = 0; i < shape.num_parts(); ++i)
                    pts.push_back({float(shape.part(i).x()), float(shape.part(i).y())});
                o.landmarks = fxRegionsFrom68(pts);
            }
            faces.push_back(std::move(o));
        }
    } catch (const std::exception &e) {
        // Faces completed before the exception are still returned, so a non-empty result can come
        // with an error.
        if (error)
            *error = QString::fromUtf8(e.what());
    }
    return faces;
}

FxVision::Result FxDlibVision::perform(const QImage &frame, bool landmarks, bool segmentation)
{
    Result result;
    // Without landmarks no face detection runs at all, and faces stays empty.
    if (landmarks)
        result.faces = detect(frame, true, &result.error);
    if (segmentation) {
        Detector &d = *m_detector;
        std::call_once(d.segmenterOnce, [&d] { d.segmenter = FxSegmenter::shared(); });
        FxSegmenter *seg = d.segmenter.get();
        if (!seg) {
            if (result.error.isEmpty())
                result.error = QStringLiteral("segmentation model missing");
        } else {
            result.mask = seg->segment(frame);
            // An earlier face error takes precedence; the missing mask itself still tells the
            // caller that segmentation failed.
            if (!result.mask && result.error.isEmpty())
                result.error = QStringLiteral("segmentation failed");
        }
    }
    return result;
}
