/*
 * Runs the face detector, the mesh network and the segmenter on a real portrait, then on pictures
 * without a face, damaged model files and hand-made numbers. Qt Test calls the slots in the order
 * they are declared, and that order matters: the detector slot stores its faces in a member that
 * the mesh slot later turns into a starting region. The other slots load their own models, so they
 * can run alone. Frames are 512 px square in the portrait checks, so one factor converts both axes
 * between fractions and pixels.
 */
#include "support/TestEnv.h"

#include "FxCoreMesh.h"
#include "FxFaceFixtures.h"
#include "FxGeometry.h"
#include "FxMeshTopology.h"
#include "FxSegmenter.h"
#include "FxVision.h"
#include "model/FxNet.h"

#include <cmath>

// The models on a real face photo and on pictures without a face.
class FxFaceModelsTest : public QObject {
    Q_OBJECT

    QImage m_photo;
    // Filled by detectorFindsTheFaceWithItsPoints and read by meshFollowsTheDetectedFace, which
    // fails with its own message when it is run without the detector slot.
    std::vector<FxFaceObservation> m_faces;

    static float dist(FxPoint a, FxPoint b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

private slots:
    // A failure here makes Qt Test skip the remaining slots, so they can rely on the photo being
    // loaded and the resource folder being set.
    void initTestCase()
    {
        useInstalledFxResources();
        m_photo = astronautFrame();
        QVERIFY(!m_photo.isNull());
    }

    void detectorFindsTheFaceWithItsPoints()
    {
        FX_REQUIRE_RESOURCE(fx::kShapePredictorFile);
        FxDlibVision vision;
        QString error;
        m_faces = vision.detect(m_photo, true, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(m_faces.size(), size_t(1));
        const FxFaceObservation &face = m_faces[0];
        // The face sits in the upper middle of the portrait.
        QVERIFY(face.box[0] > 0.25f && face.box[0] < 0.45f);
        // The box holds x, y, width and height as fractions of the frame, so the ranges are
        // independent of its pixel size.
        QVERIFY(face.box[1] > 0.05f && face.box[1] < 0.3f);
        QVERIFY(face.box[2] > 0.15f && face.box[2] < 0.4f);
        QVERIFY(face.landmarks);
        const FxFaceRegions &r = *face.landmarks;
        QCOMPARE(r.allPoints.size(), size_t(68));
        // Every point lies on the face: inside the box grown by a fifth.
        const float W = 512, x0 = face.box[0] * W, y0 = face.box[1] * W, w = face.box[2] * W, h = face.box[3] * W;
        for (const auto &p : r.allPoints) {
            // Landmarks are in pixels, which is why the box was scaled first. A box 0.3 wide is
            // 153.6 px, so a point may stray about 30.7 px past either side.
            QVERIFY(p[0] > x0 - 0.2f * w && p[0] < x0 + 1.2f * w);
            QVERIFY(p[1] > y0 - 0.2f * h && p[1] < y0 + 1.2f * h);
        }
        // Anatomy: eyes above the nose above the lips; the subject's right eye on the image's left.
        const FxPoint le = fx::eyeCentre(fx::regionPoints(r.leftEye, W, W), W, W);
        const FxPoint re = fx::eyeCentre(fx::regionPoints(r.rightEye, W, W), W, W);
        QVERIFY(re[0] < le[0]);
        const float noseY = r.nose[2][1], lipsY = r.outerLips[3][1];
        QVERIFY(le[1] < noseY && re[1] < noseY && noseY < lipsY);

        const auto landmarks = fx::landmarksFromVision(face, W, W);
        QVERIFY(landmarks);
        QCOMPARE(landmarks->lipsO.size(), size_t(32));
        // The sides swap names here: in the detector's regions leftEye is the subject's left,
        // while eyeL in the converted landmarks is the eye on the image's left.
        QVERIFY(landmarks->eyeL[0] < landmarks->eyeR[0]);
    }

    // These rows also feed meshScoresLowWithoutAFace, which fetches only the file column. A new
    // row therefore has to hold for both slots.
    void meshFollowsTheDetectedFace_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("irises");
        QTest::newRow("plain") << QString::fromLatin1(fx::kMeshModelFile) << false;
        QTest::newRow("with irises") << QString::fromLatin1(fx::kMeshIrisModelFile) << true;
    }
    void meshFollowsTheDetectedFace()
    {
        QFETCH(QString, file);
        QFETCH(bool, irises);
        FX_REQUIRE_RESOURCE(file.toLatin1().constData());
        QVERIFY2(!m_faces.empty() && m_faces[0].landmarks, "needs the detector's face");
        auto mesh = FxCoreMesh::load(fx::resourcePath(file));
        QVERIFY(mesh);
        QCOMPARE(mesh->inputSize(), 192);
        QCOMPARE(mesh->irisesFromModel(), irises);
        // The seed is a pair made from the detected faces; both halves go to seedMesh, which uses
        // them to place the first crop.
        const auto seed = fx::visionSeed(m_faces, 512, 512);
        QVERIFY(seed);
        FxMeshRegion region;
        const auto points = mesh->seedMesh(m_photo, region, seed->first, 100.0, seed->second);
        QVERIFY(points);
        // 956 values are 478 points stored as x, y pairs, so point k sits at indices 2k and 2k +
        // 1.
        QCOMPARE(points->size(), size_t(956));
        // A confident presence: logit well above 0.
        QVERIFY2(mesh->lastScore() > 4.f, qPrintable(QString::number(mesh->lastScore())));
        QVERIFY(region.roi);
        // A successful run stores the next crop together with the frame's time, which lets a
        // caller judge how old the region is.
        QCOMPARE(region.roiTime, 100.0);

        // Outer eye corners agree with dlib's to a few pixels (with irises they come
        // from the eye sub-model, through the crop operators).
        const FxFaceRegions &r = *m_faces[0].landmarks;
        const FxPoint dlibA = r.allPoints[36], dlibB = r.allPoints[45];
        // Mesh coordinates are fractions of the frame and dlib's are pixels, hence the factor 512.
        // Point 33 starts at index 66 and point 263 at index 526.
        const FxPoint m33{(*points)[66] * 512, (*points)[67] * 512};
        const FxPoint m263{(*points)[526] * 512, (*points)[527] * 512};
        qInfo("eye corners vs dlib: %.1f px, %.1f px; presence logit %.1f", dist(m33, dlibA), dist(m263, dlibB),
              mesh->lastScore());
        QVERIFY2(dist(m33, dlibA) < 8.f, qPrintable(QStringLiteral("33 is %1 px away").arg(dist(m33, dlibA))));
        QVERIFY2(dist(m263, dlibB) < 8.f, qPrintable(QStringLiteral("263 is %1 px away").arg(dist(m263, dlibB))));

        // Tracking from the region the prediction left finds the same face.
        const FxMeshRoi roi = *region.roi;
        // The crop is passed from a copy, because predictMesh also receives the region and can
        // replace or clear the roi inside it.
        const auto again = mesh->predictMesh(m_photo, region, roi.cx, roi.cy, roi.size, roi.angle, 100.03);
        QVERIFY(again);
        QVERIFY(std::fabs((*again)[66] - (*points)[66]) * 512 < 3.f);

        // Each iris lies inside its eye, a little under half the eye's width across.
        const auto l = fx::landmarksFromMesh(*points, 1.f);
        // Points 468 and 473 are iris centres, and the four points after each lie on its rim. The
        // last one, 477, ends at index 955, the final value of the mesh.
        for (const auto &[iris, eye] : {std::pair{468, l.eyeL}, std::pair{473, l.eyeR}}) {
            const FxPoint c{(*points)[2 * iris], (*points)[2 * iris + 1]};
            // Element 2 of an eye is its width. For an eye 0.06 wide, the iris centre must lie
            // within 0.015 of the eye's centre.
            QVERIFY(dist(c, {eye[0], eye[1]}) < 0.25f * eye[2]);
            float r = 0;
            for (int k = 1; k <= 4; ++k)
                r += dist(c, {(*points)[2 * (iris + k)], (*points)[2 * (iris + k) + 1]}) / 4;
            // r is the mean distance from the centre to the four rim points, a radius. The limits
            // allow a diameter from 0.24 to 0.70 of the eye's width.
            QVERIFY2(r > 0.12f * eye[2] && r < 0.35f * eye[2], qPrintable(QString::number(r / eye[2])));
        }
    }

    void meshScoresLowWithoutAFace_data() { meshFollowsTheDetectedFace_data(); }
    void meshScoresLowWithoutAFace()
    {
        QFETCH(QString, file);
        FX_REQUIRE_RESOURCE(file.toLatin1().constData());
        auto mesh = FxCoreMesh::load(fx::resourcePath(file));
        QVERIFY(mesh);
        // One picture has edges and shapes, the other is flat white, so a low score cannot depend
        // on the picture being empty.
        for (const QImage &img : {noFaceFrame(), [] {
                                      QImage blank(512, 512, QImage::Format_RGB32);
                                      blank.fill(Qt::white);
                                      return blank;
                                  }()}) {
            FxMeshRegion region;
            const auto points = mesh->predictMesh(img, region, 256, 256, 300, 0, 1.0);
            QVERIFY2(!points, qPrintable(QString::number(mesh->lastScore())));
            // The score stays readable after a rejected prediction. A logit below 0 means a
            // presence probability under one half.
            QVERIFY(mesh->lastScore() < 0.f);
            QVERIFY(!region.roi);
        }
    }

    void detectorFindsNothingWithoutAFace()
    {
        FxDlibVision vision;
        QString error;
        QVERIFY(vision.detect(noFaceFrame(), true, &error).empty());
        QImage blank(640, 480, QImage::Format_RGB32);
        blank.fill(Qt::black);
        // Finding nothing is a normal result, not a failure: the list is empty and no error text
        // is set.
        QVERIFY(vision.detect(blank, true, &error).empty());
        QVERIFY(error.isEmpty());
    }

    void segmentationCoversThePerson()
    {
        FX_REQUIRE_RESOURCE(fx::kSegmentationModelFile);
        auto seg = FxSegmenter::load(fx::resourcePath(QLatin1String(fx::kSegmentationModelFile)));
        QVERIFY(seg);
        const auto mask = seg->segment(m_photo);
        QVERIFY(mask);
        QCOMPARE(mask->format(), QImage::Format_Grayscale8);
        // The mask keeps the network's own size, not the frame's, so callers must scale
        // coordinates before they read it.
        QCOMPARE(mask->size(), QSize(seg->inputWidth(), seg->inputHeight()));
        const float sx = mask->width() / 512.f, sy = mask->height() / 512.f;
        // Takes frame pixels and maps them to the mask. With a mask 256 wide, sx is 0.5 and frame
        // column 230 reads mask column 115.
        auto at = [&](int x, int y) { return mask->pixelColor(int(x * sx), int(y * sy)).red(); };
        // Face and chest are the person; the dark top corners are background.
        QVERIFY(at(230, 120) > 200);
        QVERIFY(at(250, 400) > 200);
        QVERIFY(at(20, 20) < 50);
        QVERIFY(at(490, 30) < 50);
        QVERIFY(at(60, 150) < 50);

        QImage blank(512, 512, QImage::Format_RGB32);
        blank.fill(QColor(128, 128, 128));
        const auto empty = seg->segment(blank);
        QVERIFY(empty);
        long sum = 0;
        for (int y = 0; y < empty->height(); ++y)
            for (int x = 0; x < empty->width(); ++x)
                sum += empty->constScanLine(y)[x];
        // The mean over the whole mask is tested, so a few brighter pixels are tolerated as long
        // as the average stays below 40 of 255.
        QVERIFY(sum / (empty->width() * empty->height()) < 40);
    }

    void modelsRejectFramesThatAreNotBgra()
    {
        FX_REQUIRE_RESOURCE(fx::kMeshModelFile);
        auto mesh = FxCoreMesh::load(fx::resourcePath(QLatin1String(fx::kMeshModelFile)));
        QVERIFY(mesh);
        FxMeshRegion region;
        // The region starts with a crop so that the last check can show that a refused frame
        // clears it.
        region.roi = FxMeshRoi{256, 256, 300, 0};
        const QImage planar = m_photo.convertToFormat(QImage::Format_Grayscale8);
        QVERIFY(!mesh->predictMesh(planar, region, 256, 256, 300, 0, 1.0));
        QVERIFY(!region.roi);
    }

    void fillInputEdges()
    {
        // A 4 x 4 white frame sampled 1:1: the last row and column have no
        // right/lower neighbour inside the frame, so they count as outside.
        QImage white(4, 4, QImage::Format_RGB32);
        white.fill(Qt::white);
        // The buffer starts at -1, a value no expected result has, so an element that fillInput
        // leaves unwritten would be caught.
        std::vector<float> input(4 * 4 * 3, -1.f);
        QVERIFY(FxCoreMesh::fillInput(white, 2, 2, 4, 0, input.data(), 4));
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int c = 0; c < 3; ++c)
                    QCOMPARE(input[(i * 4 + j) * 3 + c], (i < 3 && j < 3) ? 1.f : 0.f);
        // Channels in red, green, blue order from the BGRA bytes.
        QImage colour(4, 4, QImage::Format_ARGB32);
        colour.fill(QColor(255, 0, 51));
        QVERIFY(FxCoreMesh::fillInput(colour, 2, 2, 4, 0, input.data(), 4));
        QCOMPARE(input[0], 1.f);
        QCOMPARE(input[1], 0.f);
        // Bytes are divided by 255: the blue value 51 becomes 0.2.
        QCOMPARE(input[2], 0.2f);
        QVERIFY(!FxCoreMesh::fillInput(colour.convertToFormat(QImage::Format_RGB888), 2, 2, 4, 0, input.data(), 4));
    }

    void roiFromPoints()
    {
        QVERIFY(!FxCoreMesh::roiFromPoints({}, 0, 1.5f));
        QVERIFY(!FxCoreMesh::roiFromPoints({{0, 0}, {5.26f, 1}}, 0, 1.5f)); // side 7.89
        // The side is the longer extent times the scale, 6 * 1.5 = 9, and the centre is the middle
        // of the bounds, (3, 1).
        const auto r = FxCoreMesh::roiFromPoints({{0, 0}, {6, 2}}, 0, 1.5f);
        QVERIFY(r && std::fabs(r->size - 9) < 1e-5f && std::fabs(r->cx - 3) < 1e-5f && std::fabs(r->cy - 1) < 1e-5f);
        // Turned a quarter: the extents swap, the centre stays.
        const auto q = FxCoreMesh::roiFromPoints({{0, 0}, {2, 6}}, float(M_PI / 2), 2.f);
        QVERIFY(q);
        // The longer extent is 6, so the side is 6 * 2 = 12. The tolerance is wider than above
        // because the points pass through a rotation by a rounded angle.
        QVERIFY2(std::fabs(q->size - 12) < 1e-4f && std::fabs(q->cx - 1) < 1e-4f && std::fabs(q->cy - 3) < 1e-4f,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(q->size).arg(q->cx).arg(q->cy)));
    }

    void damagedModelFilesNeverCrash()
    {
        FX_REQUIRE_RESOURCE(fx::kMeshModelFile);
        QFile f(fx::resourcePath(QLatin1String(fx::kMeshModelFile)));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        for (const double cut : {0.0, 0.001, 0.1, 0.5, 0.9, 0.999}) {
            const QByteArray part = all.left(qsizetype(all.size() * cut));
            std::string error;
            auto model = FxTfliteModel::parse(std::vector<uint8_t>(part.begin(), part.end()), &error);
            // Either stage may refuse a shortened file: the parser, or the step that builds the
            // network from what was parsed. A cut of 0.0 tests an empty file.
            QVERIFY2(!model || !FxNet::fromModel(model, &error), qPrintable(QString::number(cut)));
        }
        // Flipped bytes in the tables: either rejected, or a model whose checked shapes still run.
        for (int i = 0; i < 12; ++i) {
            QByteArray broken = all;
            // The offsets step through the start of the file, from 37 up to 16526 for i = 11; the
            // modulo keeps them inside a smaller file. The XOR value is never zero, so the byte
            // really changes.
            broken[qsizetype(37 + i * 1499) % qMin<qsizetype>(broken.size(), 20000)] ^= char(0x5a + i);
            std::string error;
            auto model = FxTfliteModel::parse(std::vector<uint8_t>(broken.begin(), broken.end()), &error);
            // Nothing is asserted about the output; the check is that running the network returns
            // at all.
            if (auto net = model ? FxNet::fromModel(model, &error) : nullptr)
                net->run();
        }
    }

    void missingModelsLeaveThemAbsent()
    {
        QTemporaryDir empty;
        QVERIFY(!FxCoreMesh::load(empty.filePath(QStringLiteral("face_landmark.tflite"))));
        QVERIFY(!FxSegmenter::load(empty.filePath(QStringLiteral("selfie_segmentation.tflite"))));
        // A file that is not a model: one log line, no model.
        QFile junk(empty.filePath(QStringLiteral("face_landmark.tflite")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a model");
        junk.close();
        // Expected messages must be announced before the load that logs them, and Qt Test fails
        // the slot if one does not arrive.
        QTest::ignoreMessage(QtWarningMsg, "TamvoFx: modelo da malha não abriu");
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^TamvoFx: ")));
        QVERIFY(!FxCoreMesh::load(junk.fileName()));
    }
};

TAMVO_TEST_CORE_MAIN(FxFaceModelsTest)
#include "FxFaceModelsTest.moc"
