/*
 * Finds faces in an encoded still image and answers the channel call that asks for them. The
 * handler checks the call, moves decoding and detection to the thread pool, and posts the list
 * back to the application's thread.
 */
#include "FxFaceDetect.h"

#include "FxVision.h"
#include "engine/platform/HandOff.h"

#include <QCoreApplication>
#include <QImage>
#include <QThreadPool>

namespace {
constexpr int kMaxFaces = 3;
}

QVariantList fxDetectFaces(const QByteArray &bytes)
{
    QVariantList faces;
    if (bytes.isEmpty())
        return faces;
    const QImage decoded = QImage::fromData(bytes);
    if (decoded.isNull())
        return faces;
    const QImage frame = decoded.convertToFormat(QImage::Format_ARGB32);
    // The detector keeps scratch state: one per pool thread.
    thread_local FxDlibVision vision;
    QString error;
    const std::vector<FxFaceObservation> found = vision.detect(frame, false, &error);
    if (!error.isEmpty())
        return faces;
    for (const FxFaceObservation &o : found) {
        // Counts the faces already accepted, so an observation skipped for its short box does not
        // use up a place.
        if (faces.size() == kMaxFaces)
            break;
        if (o.box.size() < 4)
            continue;
        faces.append(QVariantMap{{QStringLiteral("x"), double(o.box[0])},
                                 {QStringLiteral("y"), double(o.box[1])},
                                 {QStringLiteral("w"), double(o.box[2])},
                                 {QStringLiteral("h"), double(o.box[3])},
                                 {QStringLiteral("roll"), 0.0}});
    }
    return faces;
}

void fxHandleFaceCall(const tamvo::MethodCall &call, const tamvo::MethodChannel::ResultCallback &result)
{
    if (call.method != QLatin1String("detect") || call.arguments.typeId() != QMetaType::QByteArray) {
        result(tamvo::MethodResult::notImplemented());
        return;
    }
    const QByteArray bytes = call.arguments.toByteArray();
    // Both captures are copies because the handler returns before the job runs, when references to
    // its parameters may no longer be valid.
    QThreadPool::globalInstance()->start([bytes, result] {
        const QVariantList faces = fxDetectFaces(bytes);
        // The reply goes out on the main thread; after shutdown there is none.
        if (QCoreApplication *app = QCoreApplication::instance())
            tamvo::postTo(app, [result, faces] { result(tamvo::MethodResult::success(faces)); });
    });
}
