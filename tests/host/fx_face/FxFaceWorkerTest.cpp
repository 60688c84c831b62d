/*
 * Tests the face analysis worker with a scripted detector, so that the answers, failures and
 * timing of detection are under the test's control. Slots that check threading go through submit,
 * which queues a job and must be waited for; the others call processFrame directly, which has
 * finished when it returns. The last slots feed landmarks straight into nextSnapshot and check its
 * velocities and box blending. The real mesh and the portrait's faces are loaded once at the start
 * and shared, and the mesh provider, which is global, is cleared after each test.
 */
#include "support/TestEnv.h"

#include "FxCoreMesh.h"
#include "FxFace.h"
#include "FxFaceFixtures.h"
#include "FxFaceSynth.h"
#include "FxGeometry.h"
#include "FxSegmenter.h"
#include "FxTrack.h"

#include <QMutex>
#include <QSemaphore>

#include <atomic>
#include <cmath>

namespace {

// Stands in for the platform detector: counts the requests and answers from a script.
class ScriptedVision : public FxVision {
public:
    // Runs on whichever thread performs the request, so anything it captures by reference must
    // outlive the job. Left unset, it yields an empty result.
    std::function<Result(const QImage &, bool, bool)> answer;
    // Atomic because a submitted job counts on the worker's thread while the test reads the
    // totals.
    std::atomic<int> calls{0}, landmarkCalls{0}, maskCalls{0};

    Result perform(const QImage &frame, bool landmarks, bool segmentation) override
    {
        ++calls;
        // A bool adds 0 or 1, so these two counters record what was asked for, while calls counts
        // requests of either kind.
        landmarkCalls += landmarks;
        maskCalls += segmentation;
        return answer ? answer(frame, landmarks, segmentation) : Result{};
    }
};

QStringList g_log;
// Guards g_log, since Qt may call a message handler from any thread that logs.
QMutex g_logLock;
void captureLog(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    QMutexLocker guard(&g_logLock);
    g_log << msg;
}

// Builds a face whose box is in fractions and whose landmarks are in pixels of a frame 500 wide.
// With x = 0.3, px is 150: the eyes are centred at 170 and 210 and the lips at 190. Tests that use
// the landmarks pass a width of 500 to match.
FxFaceObservation faceAt(float x, float size, bool landmarks)
{
    FxFaceObservation o;
    o.box = {x, 0.2f, size, size};
    if (landmarks) {
        FxFaceRegions r;
        const float px = x * 500;
        r.leftEye = ring(px + 60, 150, 10, 4, 6);
        // The subject's right eye gets the smaller x, as in a real detection, where it appears on
        // the image's left.
        r.rightEye = ring(px + 20, 150, 10, 4, 6);
        r.outerLips = ring(px + 40, 210, 20, 8, 12);
        r.innerLips = ring(px + 40, 210, 14, 3, 8);
        r.leftEyebrow = ring(px + 60, 135, 12, 2, 5);
        r.rightEyebrow = ring(px + 20, 135, 12, 2, 5);
        r.nose = {{px + 35, 185}, {px + 40, 188}, {px + 45, 185}};
        r.allPoints = r.outerLips;
        o.landmarks = r;
    }
    return o;
}

} // namespace

// The face analysis worker: its job, its contract with the renderer, its snapshots.
class FxFaceWorkerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FxCoreMesh> m_mesh;
    // The mesh above is lent to workers as a raw pointer, so it has to stay alive until their jobs
    // have ended.
    QImage m_photo;
    std::vector<FxFaceObservation> m_photoFaces;

private slots:
    void initTestCase()
    {
        // With no resource folder the shared mesh is absent and the program runs on.
        QTemporaryDir tmp;
        // The missing folder is tried first, before a model has been loaded, so that shared() has
        // to look for its file and fail.
        qputenv("TAMVO_FX_RESOURCES", tmp.filePath(QStringLiteral("missing")).toUtf8());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^TamvoFx: recursos não encontrados")));
        QVERIFY(!FxCoreMesh::shared());
        // Needed before the next call, because useInstalledFxResources keeps a value that is
        // already set and the missing folder would stay in force.
        qunsetenv("TAMVO_FX_RESOURCES");
        useInstalledFxResources();

        FX_REQUIRE_RESOURCE(fx::kMeshIrisModelFile);
        FX_REQUIRE_RESOURCE(fx::kShapePredictorFile);
        FX_REQUIRE_RESOURCE(fx::kSegmentationModelFile);
        m_mesh = FxCoreMesh::load(fx::resourcePath(QLatin1String(fx::kMeshIrisModelFile)));
        QVERIFY(m_mesh);
        m_photo = astronautFrame();
        FxDlibVision dlib;
        QString error;
        m_photoFaces = dlib.detect(m_photo, true, &error);
        QCOMPARE(m_photoFaces.size(), size_t(1));
    }

    // Qt Test runs this after each test function and data row, even a failed one. Without it a
    // provider that captured a test's locals by reference would stay installed after they are
    // gone.
    void cleanup() { TamvoFxMesh::setProvider({}); }

    void analysesThePhotoEndToEnd()
    {
        FxCoreMesh *mesh = m_mesh.get();
        auto face = FxFace::create(nullptr, [mesh] { return mesh; });
        QVERIFY(face->submit(true, m_photo, true, 50.0));
        // The job runs on another thread, so the results are read only once busy() has turned
        // false.
        QTRY_VERIFY_WITH_TIMEOUT(!face->busy(), tamvo::test::mediaWaitMs(10000));
        const auto faces = face->faces();
        QVERIFY(faces && faces->main && faces->mesh && faces->meshMain);
        QCOMPARE(faces->mesh->size(), size_t(956));
        QCOMPARE(faces->boxes.size(), size_t(1));
        QCOMPARE(faces->time, 50.0);
        QCOMPARE(faces->aspect, 1.f);
        const FxFace::Mask mask = face->mask();
        // Versions start at 0 with no mask, so 1 means exactly one mask was stored.
        QCOMPARE(mask.version, 1);
        QVERIFY(mask.image && mask.image->format() == QImage::Format_Grayscale8);
        // The mesh's eyes lie on dlib's.
        const FxPoint dl = fx::eyeCentre(fx::regionPoints(m_photoFaces[0].landmarks->rightEye, 512, 512), 512, 512);
        // eyeL is the eye on the image's left, which dlib calls the subject's right, hence the
        // crossed names. The mesh value is a fraction and is scaled to pixels before the
        // comparison.
        QVERIFY(std::hypot(faces->main->eyeL[0] * 512 - dl[0], faces->main->eyeL[1] * 512 - dl[1]) < 6);
    }

    // The shared models live with the workers: the last worker to go frees
    // them (the renderer's worker goes with it), and the next one loads them
    // again on its own thread and still finds the face.
    void theModelsGoWithTheLastWorkerAndComeBack()
    {
        // The second round shows that freed models can be loaded again, not just that they are
        // freed.
        for (int round = 0; round < 2; ++round) {
            auto face = FxFace::create();
            QVERIFY(face->submit(true, m_photo, true, 1.0));
            QTRY_VERIFY_WITH_TIMEOUT(!face->busy(), 20000);
            QVERIFY(face->faces() && face->faces()->mesh);
            QCOMPARE(face->mask().version, 1);
            // Weak pointers observe the shared models without keeping them alive; a shared_ptr
            // held here would make the expiry checks fail.
            std::weak_ptr<FxCoreMesh> mesh = FxCoreMesh::shared();
            std::weak_ptr<FxSegmenter> segmenter = FxSegmenter::shared();
            QVERIFY(!mesh.expired());
            QVERIFY(!segmenter.expired());
            QVERIFY(FxDlibVision::predictorLoaded());
            // Expiry is checked right after this without waiting, so the models must be freed
            // within the reset. The wait for busy() comes first because a running job holds the
            // worker too.
            face.reset();
            QVERIFY(mesh.expired());
            QVERIFY(segmenter.expired());
            QVERIFY(!FxDlibVision::predictorLoaded());
        }
    }

    void busyWorkerTakesNoSecondJob()
    {
        auto vision = std::make_shared<ScriptedVision>();
        // The first semaphore tells the test that the job has reached the detector, the second
        // keeps it there. This makes the busy state certain instead of a matter of timing.
        QSemaphore entered, release;
        vision->answer = [&](const QImage &, bool, bool) {
            entered.release();
            release.acquire();
            return FxVision::Result{};
        };
        auto face = FxFace::create(vision, [] { return static_cast<FxCoreMesh *>(nullptr); });
        QVERIFY(face->submit(true, m_photo, false, 1.0));
        QVERIFY(entered.tryAcquire(1, 5000));
        QVERIFY(face->busy());
        // The refusal is immediate: the frame is neither queued nor remembered, as the single
        // detector call shows once the first job ends.
        QVERIFY(!face->submit(true, m_photo, true, 1.1));
        release.release();
        QTRY_VERIFY(!face->busy());
        QCOMPARE(vision->calls.load(), 1);
        // Nothing wanted: nothing queued.
        QVERIFY(!face->submit(false, m_photo, false, 1.2));
        // Closed: no new job.
        face->close();
        QVERIFY(!face->submit(true, m_photo, true, 1.3));
        QCOMPARE(vision->calls.load(), 1);
    }

    void freshRegionSkipsTheDetector()
    {
        auto vision = std::make_shared<ScriptedVision>();
        const auto photoFaces = m_photoFaces;
        vision->answer = [photoFaces](const QImage &, bool landmarks, bool) {
            FxVision::Result r;
            // The script gives faces only when landmarks are wanted, so a request for segmentation
            // alone cannot hand the worker a new face.
            if (landmarks)
                r.faces = photoFaces;
            r.mask = QImage(8, 8, QImage::Format_Grayscale8);
            return r;
        };
        FxCoreMesh *mesh = m_mesh.get();
        auto face = FxFace::create(vision, [mesh] { return mesh; });
        std::weak_ptr<FxFace> weak = face;
        // No region yet: the detector finds the face and seeds the mesh on the same frame.
        FxFace::processFrame(weak, true, m_photo, false, 100.0, 512, 512);
        QCOMPARE(vision->landmarkCalls.load(), 1);
        QVERIFY(face->faces() && face->faces()->mesh);
        // A region 0.59 s old: the mesh alone, and with the mask wanted only segmentation runs.
        FxFace::processFrame(weak, true, m_photo, true, 100.59375, 512, 512);
        // The count is still 1, so this frame's mesh came from the stored region and the detector
        // was not asked for landmarks.
        QCOMPARE(vision->landmarkCalls.load(), 1);
        QCOMPARE(vision->maskCalls.load(), 1);
        QCOMPARE(face->faces()->time, 100.59375);
        // A region older than 0.6 s is dropped: the detector runs again.
        FxFace::processFrame(weak, true, m_photo, false, 101.21875, 512, 512);
        // Measured from the previous frame the region is 101.21875 - 100.59375 = 0.625 s old, just
        // past the limit.
        QCOMPARE(vision->landmarkCalls.load(), 2);
        QVERIFY(face->faces()->mesh);
    }

    void detectorFailuresAreLoggedThreeTimes()
    {
        auto vision = std::make_shared<ScriptedVision>();
        vision->answer = [](const QImage &, bool, bool) {
            FxVision::Result r;
            r.error = QStringLiteral("boom");
            return r;
        };
        auto face = FxFace::create(vision, [] { return static_cast<FxCoreMesh *>(nullptr); });
        {
            // Cleared under the lock, so the later counts cover only what this test logs.
            QMutexLocker guard(&g_logLock);
            g_log.clear();
        }
        const auto previous = qInstallMessageHandler(captureLog);
        for (int i = 0; i < 5; ++i)
            FxFace::processFrame(face, true, m_photo, true, 10.0 + i, 512, 512);
        // The handler is restored before the first check, because a failing check returns from the
        // slot and would leave it installed.
        qInstallMessageHandler(previous);
        // Counting goes on after logging stops: five failures are recorded but three lines are
        // written.
        QCOMPARE(face->errors(), 5);
        QCOMPARE(g_log.count(QStringLiteral("TamvoFx: Vision falhou boom")), 3);
        QCOMPARE(g_log.size(), 3);
        QVERIFY(!face->faces());
        // A failed request stores nothing, so there is no snapshot and the mask version does not
        // move.
        QCOMPARE(face->mask().version, 0);
    }

    void providerMeshNeedsEveryValue_data()
    {
        QTest::addColumn<int>("values");
        QTest::addColumn<bool>("stored");
        QTest::newRow("955") << 955 << false;
        QTest::newRow("956") << 956 << true;
    }
    void providerMeshNeedsEveryValue()
    {
        QFETCH(int, values);
        QFETCH(bool, stored);
        // Starts at -1, which no frame time here produces, so the later comparison also proves
        // that the provider was called.
        std::atomic<qint64> askedAt{-1};
        TamvoFxMesh::setProvider([&](const QImage &, qint64 ms) -> std::optional<FxValues> {
            askedAt = ms;
            FxValues m = synthMesh();
            // Cutting the mesh to 955 values leaves it one short, the smallest possible defect.
            m.resize(size_t(values));
            return m;
        });
        auto vision = std::make_shared<ScriptedVision>();
        vision->answer = [](const QImage &, bool landmarks, bool) {
            FxVision::Result r;
            // A usable face is ready if landmarks are requested. The count of 0 below therefore
            // shows that even a refused provider mesh does not fall back to the detector.
            if (landmarks)
                r.faces = {faceAt(0.3f, 0.2f, true)};
            return r;
        };
        auto face = FxFace::create(vision, [] { return static_cast<FxCoreMesh *>(nullptr); });
        FxFace::processFrame(face, true, m_photo, false, 7.25, 500, 400);
        // The frame time is in seconds and the provider gets milliseconds: 7.25 becomes 7250.
        QCOMPARE(askedAt.load(), qint64(7250));
        // The provider replaces the detector.
        QCOMPARE(vision->landmarkCalls.load(), 0);
        QCOMPARE(face->faces().has_value(), stored);
        if (stored) {
            QCOMPARE(face->faces()->boxes.size(), size_t(1));
            // The aspect is width over height, 500 / 400.
            QCOMPARE(face->faces()->aspect, 1.25f);
            QVERIFY(face->faces()->meshMain);
        }
    }

    void fiveFacesGiveThreeBoxesMainFirst()
    {
        auto vision = std::make_shared<ScriptedVision>();
        vision->answer = [](const QImage &, bool, bool) {
            FxVision::Result r;
            // The areas are 0.01, 0.25, 0.0225, 0.09 and 0.0025. The third face leads despite its
            // size because it has landmarks; then come 0.25 and 0.09, and the two smallest are
            // dropped.
            r.faces = {faceAt(0.0f, 0.1f, false), faceAt(0.1f, 0.5f, false), faceAt(0.2f, 0.15f, true),
                       faceAt(0.4f, 0.3f, false), faceAt(0.6f, 0.05f, false)};
            return r;
        };
        auto face = FxFace::create(vision, [] { return static_cast<FxCoreMesh *>(nullptr); });
        FxFace::processFrame(face, true, m_photo, false, 3.0, 500, 500);
        const auto f = face->faces();
        QVERIFY(f && f->main && !f->mesh && !f->meshMain);
        QCOMPARE(f->boxes.size(), size_t(3));
        QCOMPARE(f->boxes[0][0], 0.2f); // the one with landmarks
        QCOMPARE(f->boxes[1][0], 0.1f); // then by area
        QCOMPARE(f->boxes[2][0], 0.4f);
    }

    void maskVersionCountsMasks()
    {
        auto vision = std::make_shared<ScriptedVision>();
        vision->answer = [](const QImage &, bool, bool mask) {
            FxVision::Result r;
            // A mask is returned only on request, so the middle frame brings none and must leave
            // the version at 1.
            if (mask)
                r.mask = QImage(4, 4, QImage::Format_Grayscale8);
            return r;
        };
        auto face = FxFace::create(vision, [] { return static_cast<FxCoreMesh *>(nullptr); });
        FxFace::processFrame(face, false, m_photo, true, 1.0, 512, 512);
        QCOMPARE(face->mask().version, 1);
        FxFace::processFrame(face, true, m_photo, false, 1.1, 512, 512);
        QCOMPARE(face->mask().version, 1);
        FxFace::processFrame(face, false, m_photo, true, 1.2, 512, 512);
        QCOMPARE(face->mask().version, 2);
    }

    void releasedWorkerMakesTheJobANoOp()
    {
        auto vision = std::make_shared<ScriptedVision>();
        std::weak_ptr<FxFace> weak;
        {
            auto face = FxFace::create(vision, [] { return static_cast<FxCoreMesh *>(nullptr); });
            weak = face;
        }
        // The worker is already gone, so the weak pointer cannot be locked and the job ends before
        // it reaches the detector.
        FxFace::processFrame(weak, true, m_photo, true, 1.0, 512, 512);
        QCOMPARE(vision->calls.load(), 0);

        // Released while its job waits in the queue: the job ends without effect.
        QSemaphore entered, release;
        auto blocking = std::make_shared<ScriptedVision>();
        blocking->answer = [&](const QImage &, bool, bool) {
            entered.release();
            release.acquire();
            return FxVision::Result{};
        };
        auto face = FxFace::create(blocking, [] { return static_cast<FxCoreMesh *>(nullptr); });
        QVERIFY(face->submit(true, m_photo, false, 1.0));
        QVERIFY(entered.tryAcquire(1, 5000));
        face.reset(); // the running job still holds it
        release.release();
        // The count falls to 1 once the job has let go of the worker and the worker of its
        // detector. This happens on another thread, so it is polled; the wait also keeps the
        // semaphores alive while the job uses them.
        QTRY_COMPARE(blocking.use_count(), 1L);
    }

    void snapshotVelocities_data()
    {
        // The shift is given in eye widths, the roll in radians and dt in seconds. The last two
        // columns say whether the sideways and the turning velocity should be non-zero.
        QTest::addColumn<float>("moveEyeWidths");
        QTest::addColumn<float>("roll");
        QTest::addColumn<double>("dt");
        QTest::addColumn<bool>("moving");
        QTest::addColumn<bool>("turning");
        QTest::newRow("steady motion") << 1.f << 0.05f << 0.1 << true << true;
        QTest::newRow("jump of 6 eye widths") << 6.f << 0.05f << 0.1 << false << false;
        // The dead zone applies to each motion on its own: the shift is too small to count, yet
        // the turn is still measured.
        QTest::newRow("below 0.05 eye width") << 0.04f << 0.05f << 0.1 << false << true;
        QTest::newRow("0.5 s apart") << 1.f << 0.05f << 0.5 << false << false;
        QTest::newRow("not later") << 1.f << 0.05f << 0.0 << false << false;
    }
    void snapshotVelocities()
    {
        QFETCH(float, moveEyeWidths);
        QFETCH(float, roll);
        QFETCH(double, dt);
        QFETCH(bool, moving);
        QFETCH(bool, turning);
        const FxLandmarks a = fx::landmarksFromMesh(synthMesh(), 1.f);
        const float w = a.eyeL[2];
        const FxLandmarks b = fx::transformLandmarks(a, moveEyeWidths * w, 0, roll, 1, 1.f);
        // The first snapshot has no predecessor, so its velocities are zero and the next one shows
        // the new share alone.
        const FxFaces prev = FxFace::nextSnapshot(std::nullopt, {{0.f, 0.f, 1.f, 1.f}}, a, std::nullopt, 1.f, 10.0, 10.0);
        const FxFaces next = FxFace::nextSnapshot(prev, {{1.f, 1.f, 1.f, 1.f}}, b, std::nullopt, 1.f, 10.0 + dt, 10.2);
        QCOMPARE(next.vx != 0.f, moving);
        QCOMPARE(next.va != 0.f, turning);
        // The new velocity is taken at 60 %. One eye width w in 0.1 s is 10w per second, stored as
        // 6w.
        if (moving)
            QVERIFY(std::fabs(next.vx - 0.6f * moveEyeWidths * w / float(dt)) < 1e-3f);
        // A turn of 0.05 rad in 0.1 s is 0.5 rad/s, stored as 0.3.
        if (turning)
            QVERIFY(std::fabs(next.va - 0.6f * roll / float(dt)) < 1e-3f);
        // Boxes blend only within 0.5 s of a later snapshot.
        const bool blended = dt > 0 && dt < 0.5;
        // The box x goes from 0 to 1 and the new value weighs 0.65. The jump of 6 eye widths still
        // blends its boxes, because only time decides here.
        QCOMPARE(next.boxes[0][0], blended ? 0.65f : 1.f);
        QCOMPARE(next.seen, 10.2);
    }

    void rollAcrossPiIsAShortTurn()
    {
        const FxLandmarks base = fx::landmarksFromMesh(synthMesh(), 1.f);
        // The plain difference between the two rolls is -6.2 rad, almost a full turn backwards.
        // Adding 2 pi gives the short way, +0.083.
        const FxLandmarks a = fx::transformLandmarks(base, 0, 0, 3.1f, 1, 1.f);
        const FxLandmarks b = fx::transformLandmarks(base, 0, 0, -3.1f, 1, 1.f);
        const FxFaces prev = FxFace::nextSnapshot(std::nullopt, {}, a, std::nullopt, 1.f, 1.0, 1.0);
        const FxFaces next = FxFace::nextSnapshot(prev, {}, b, std::nullopt, 1.f, 1.1, 1.1);
        // da = +0.083 over 0.1 s, taken at 60 %.
        QVERIFY2(std::fabs(next.va - 0.6f * 0.0831853f / 0.1f) < 2e-3f, qPrintable(QString::number(next.va)));
        // Small changes decay the previous velocities.
        FxFaces moving = next;
        // Velocities are set by hand and the same landmarks are passed again, so only the decay
        // acts: 2 becomes 0.6 and 1 becomes 0.3, each keeping 30 %.
        moving.va = 2.f;
        moving.vs = 1.f;
        const FxFaces still = FxFace::nextSnapshot(moving, {}, b, std::nullopt, 1.f, 1.2, 1.2);
        QVERIFY(std::fabs(still.va - 0.6f) < 1e-5f && std::fabs(still.vs - 0.3f) < 1e-5f);
    }
};

TAMVO_TEST_CORE_MAIN(FxFaceWorkerTest)
#include "FxFaceWorkerTest.moc"
