/*
 * Feeds the fx geometry functions small point sets whose results can be worked out by hand, and
 * compares the floats within a tolerance. It covers single shapes (ellipse, resampled loop, brow
 * line, parabola), the landmark sets built from outlines, a mesh or a face observation, and what
 * is then derived from those sets, such as the face frame and the smoothed or carried mesh. Qt
 * Test runs each private slot by itself, once per row where a _data partner fills a table. The
 * slots share no state, so the order they run in does not matter.
 */
#include "support/TestEnv.h"

#include "FxFaceSynth.h"
#include "FxGeometry.h"
#include "FxMeshTopology.h"

#include <algorithm>
#include <cmath>
#include <random>

// Data tables pass their cells through Qt's meta type system, so FxPoints must be declared to it,
// at global scope, before the first addColumn<FxPoints>.
Q_DECLARE_METATYPE(FxPoints)

// Landmark builders and face geometry.
class FxGeometryTest : public QObject {
    Q_OBJECT

    static bool near(float a, float b, float eps = 1e-4f) { return std::fabs(a - b) <= eps; }
    // The Qt macros return only from this helper, so after a mismatch the calling slot runs on,
    // though the test counts as failed. The size check must stay ahead of the loop, which indexes
    // want by got's length.
    static void compareValues(const FxValues &got, const FxValues &want, float eps = 1e-5f)
    {
        QCOMPARE(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            if (!near(got[i], want[i], eps))
                QFAIL(qPrintable(QStringLiteral("value %1: got %2, want %3").arg(i).arg(got[i]).arg(want[i])));
    }

private slots:
    void rampWeight_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("want");
        // The ramp is a smoothstep, not a straight line: t = 0.01 / 0.07 = 0.1429, t * t * (3 -
        // 2t) = 0.0554, and 0.3 + 0.7 * 0.0554 = 0.3388. A linear ramp would give 0.4.
        QTest::newRow("inside the ramp") << 0.03f << 0.3388f;
        QTest::newRow("at lo") << 0.02f << 0.3f;
        QTest::newRow("below lo") << -5.f << 0.3f;
        QTest::newRow("at lo + span") << 0.09f << 1.f;
        QTest::newRow("beyond") << 4.f << 1.f;
    }
    void rampWeight()
    {
        QFETCH(float, x);
        QFETCH(float, want);
        QVERIFY(near(fx::rampWeight(x, 0.02f, 0.07f, 0.3f), want));
    }

    void eyeEllipseOfADiamond()
    {
        const FxValues e = fx::eyeEllipse({{-1, 0}, {0, -0.5f}, {1, 0}, {0, 0.5f}}, 1.f);
        // The last value is the height of an ellipse with the outline's width and area, not the
        // outline's own height of 1. The diamond has area 1 and width 2, so 4 * 1 / (pi * 2) =
        // 0.6366.
        compareValues(e, {0, 0, 2, 0.6366f}, 1e-4f);
        // On one straight line there is no area.
        QCOMPARE(fx::eyeEllipse({{0, 0}, {1, 1}, {2, 2}}, 1.f)[3], 0.f);
        compareValues(fx::eyeEllipse({}, 1.f), {0, 0, 0, 0});
    }

    void resampleLoop_data()
    {
        QTest::addColumn<FxPoints>("square");
        QTest::newRow("in order") << FxPoints{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        QTest::newRow("shuffled") << FxPoints{{1, 1}, {0, 0}, {0, 1}, {1, 0}};
        QTest::newRow("reversed") << FxPoints{{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    }
    void resampleLoop()
    {
        QFETCH(FxPoints, square);
        // One result for all three rows means the function orders the points and picks the start
        // itself. The perimeter is 4, so four samples lie one unit apart and land on the corners.
        compareValues(fx::resampleLoop(square, 4, 1.f), {0, 0, 1, 0, 1, 1, 0, 1});
    }

    void resampleLoopDegenerate()
    {
        // The result holds two values per requested sample whatever comes in: a lone point is
        // repeated, and no points give zeros.
        compareValues(fx::resampleLoop({{0.3f, 0.7f}}, 3, 1.f), {0.3f, 0.7f, 0.3f, 0.7f, 0.3f, 0.7f});
        compareValues(fx::resampleLoop({}, 2, 1.f), {0, 0, 0, 0});
    }

    void outlineOrderDoesNotMatter()
    {
        FxPoints eye = ring(0.4f, 0.4f, 0.04f, 0.015f, 16);
        // Taken before the shuffle, which reorders eye in place. The later comparison allows 1e-6
        // because summing in another order can change the last bits.
        const FxValues e1 = fx::eyeEllipse(eye, 1.5f), r1 = fx::resampleLoop(eye, 12, 1.5f);
        std::mt19937 rng(7);
        std::shuffle(eye.begin(), eye.end(), rng);
        compareValues(fx::eyeEllipse(eye, 1.5f), e1, 1e-6f);
        compareValues(fx::resampleLoop(eye, 12, 1.5f), r1, 1e-6f);
    }

    void eyesAreSortedByPosition()
    {
        const FxPoints left = ring(0.4f, 0.4f, 0.04f, 0.015f, 16), right = ring(0.6f, 0.4f, 0.04f, 0.015f, 16);
        const FxPoints lips = ring(0.5f, 0.6f, 0.06f, 0.02f, 12), brow = ring(0.4f, 0.33f, 0.05f, 0.005f, 5);
        const FxPoints brow2 = ring(0.6f, 0.33f, 0.05f, 0.005f, 5), nose{{0.5f, 0.5f}};
        const FxLandmarks a = fx::buildLandmarks(left, right, lips, lips, brow, brow2, 1.f, nose);
        const FxLandmarks b = fx::buildLandmarks(right, left, lips, lips, brow2, brow, 1.f, nose);
        QCOMPARE(a, b);
        QVERIFY(a.eyeL[0] < a.eyeR[0]);
        QVERIFY(a.browL[0] < a.browR[0]);
        // Equal centre x: eye A stays on the left.
        const FxPoints high{{0.25f, 0.3f}, {0.75f, 0.3f}, {0.5f, 0.25f}, {0.5f, 0.35f}};
        // These x values are exact in binary floats, so rounding of the inputs cannot break the
        // tie at 0.5. The differing heights, 0.3 and 0.5, then tell which eye went left.
        const FxPoints low{{0.375f, 0.5f}, {0.625f, 0.5f}, {0.5f, 0.45f}, {0.5f, 0.55f}};
        const FxLandmarks c = fx::buildLandmarks(high, low, lips, lips, brow, brow2, 1.f, nose);
        QVERIFY(near(c.eyeL[1], 0.3f));
        // The lists are flat x, y pairs: 16 outer and 12 inner lip points, 12 for the eye outline,
        // 5 for the brow and 3 for the nose. browT instead holds one thickness per brow.
        QCOMPARE(a.lipsO.size(), size_t(32));
        QCOMPARE(a.lipsI.size(), size_t(24));
        QCOMPARE(a.eyePL.size(), size_t(24));
        QCOMPARE(a.browL.size(), size_t(10));
        QCOMPARE(a.browT.size(), size_t(2));
        QCOMPARE(a.nose.size(), size_t(6));
    }

    void eyebrowThicknessIsHeldToTheEye()
    {
        const FxPoints eye = ring(0.4f, 0.4f, 0.05f, 0.015f, 16); // width 0.1
        const FxPoints eye2 = ring(0.6f, 0.4f, 0.05f, 0.015f, 16);
        const FxPoints lips = ring(0.5f, 0.6f, 0.06f, 0.02f, 12);
        // Two points: no parabola, samples at the mean height, thickness 0 -> 12 % of the eye.
        const FxPoints twoPoint{{0.35f, 0.31f}, {0.45f, 0.31f}};
        // browLine returns 11 values: five x, y samples, then the thickness at index 10.
        const FxValues line = fx::browLine(twoPoint, 1.f);
        for (int k = 0; k < 5; ++k)
            QVERIFY(near(line[2 * k + 1], 0.31f));
        QCOMPARE(line[10], 0.f);
        // A wildly zigzagging brow: held at 28 % of the eye.
        FxPoints zigzag;
        for (int i = 0; i < 8; ++i)
            zigzag.push_back({0.55f + 0.015f * i, 0.3f + (i % 2 ? 0.06f : -0.06f)});
        const FxLandmarks l = fx::buildLandmarks(eye, eye2, lips, lips, twoPoint, zigzag, 1.f, {});
        const float w = l.eyeL[2];
        QVERIFY(near(w, 0.1f, 1e-3f));
        // With eyes 0.1 wide the limits are about 0.012 and 0.028. The flat brow is lifted to the
        // lower one, and the zigzag, which swings 0.06 to either side of 0.3, is cut to the upper
        // one.
        QVERIFY(near(l.browT[0], 0.12f * w));
        QVERIFY(near(l.browT[1], 0.28f * l.eyeR[2]));
        compareValues(fx::browLine({}, 1.f), FxValues(11, 0.f));
    }

    void parabolaFit()
    {
        // Coefficients come highest power first. Three unknowns need three different x values, so
        // too few points or equal ones give an empty result instead of a division by zero.
        const auto f = fx::fitParabola({-1, 0, 1, 2}, {3, 1, 3, 9}); // y = 2x^2 + 1
        QVERIFY(f);
        QVERIFY(near((*f)[0], 2) && near((*f)[1], 0) && near((*f)[2], 1));
        QVERIFY(!fx::fitParabola({1, 2}, {1, 2}));
        QVERIFY(!fx::fitParabola({1, 1, 1}, {1, 2, 3})); // all x equal: singular
    }

    void nose_data()
    {
        QTest::addColumn<FxPoints>("points");
        QTest::addColumn<FxValues>("want");
        QTest::newRow("none") << FxPoints{} << FxValues{0, 0, 0, 0, 0, 0};
        // The order is base, left wing, right wing. Two points are too few for a lowest three, so
        // the base is their mean, (0.5, 0.6). In the next row the base is the mean of the three
        // largest y, (0.5, 0.59), as y grows downwards.
        QTest::newRow("two points") << FxPoints{{0.4f, 0.5f}, {0.6f, 0.7f}} << FxValues{0.5f, 0.6f, 0.4f, 0.5f, 0.6f, 0.7f};
        // Lowest three give the base; extremes give the wings.
        QTest::newRow("five points") << FxPoints{{0.5f, 0.6f}, {0.45f, 0.58f}, {0.55f, 0.59f}, {0.42f, 0.5f}, {0.58f, 0.51f}}
                                     << FxValues{0.5f, 0.59f, 0.42f, 0.5f, 0.58f, 0.51f};
    }
    void nose()
    {
        QFETCH(FxPoints, points);
        QFETCH(FxValues, want);
        const FxPoints eye = ring(0.4f, 0.4f, 0.05f, 0.015f, 16);
        compareValues(fx::buildLandmarks(eye, eye, eye, eye, eye, eye, 1.f, points).nose, want);
    }

    void meshLandmarks()
    {
        const FxValues mesh = synthMesh();
        const FxLandmarks l = fx::landmarksFromMesh(mesh, 1.f);
        QVERIFY(near(l.eyeL[0], 0.4f) && near(l.eyeR[0], 0.6f));
        QVERIFY(near(l.eyeL[2], 0.08f, 1e-3f));
        const FaceFrame f = fx::faceFrame(l, 1.f);
        QVERIFY(near(f.dist, 0.2f) && near(f.angle, 0.f) && near(f.cx, 0.5f) && near(f.cy, 0.4f));
    }

    void smoothMesh_data()
    {
        QTest::addColumn<float>("moveEyeDistances");
        QTest::addColumn<float>("share");
        // The eyes are 0.2 apart, so this move is 0.001 and only 0.0003 of it gets through. From
        // 0.03 eye distances, a move of 0.006, the point follows in full and real motion does not
        // lag.
        QTest::newRow("noise") << 0.005f << 0.3f;
        QTest::newRow("at 3 %") << 0.03f << 1.f;
        QTest::newRow("beyond") << 0.1f << 1.f;
    }
    void smoothMesh()
    {
        QFETCH(float, moveEyeDistances);
        QFETCH(float, share);
        const FxValues prev = synthMesh();
        FxValues cur = prev;
        const int k = 300; // a point of no landmark set
        // Index 2 * k is the point's x; its y stays put. Moving an eye point instead would also
        // change the eye distance that the move is measured in.
        cur[2 * k] += moveEyeDistances * 0.2f;
        const FxValues out = fx::smoothMesh(prev, cur, 1.f);
        QVERIFY(near(out[2 * k], prev[2 * k] + share * moveEyeDistances * 0.2f, 1e-5f));
        QVERIFY(near(out[2 * k + 1], cur[2 * k + 1], 1e-5f));
    }

    void smoothMeshWithCoincidentEyes()
    {
        FxValues prev = synthMesh();
        for (int i : fx::topology::kEyeA)
            prev[2 * i] += 0.2f; // eye A onto eye B
        FxValues cur = synthMesh();
        cur[600] += 0.01f;
        // With no distance between the eyes a move cannot be scaled, so the current mesh has to
        // come back exactly, without a tolerance.
        QCOMPARE(fx::smoothMesh(prev, cur, 1.f), cur);
    }

    void carryMesh()
    {
        const FxValues mesh = synthMesh();
        const FxLandmarks from = fx::landmarksFromMesh(mesh, 1.f);
        compareValues(fx::carryMesh(mesh, from, from, 1.f), mesh, 1e-6f);

        // The mouth opens (moves down) while the eyes stay: points near the
        // mouth follow, points far from it do not.
        FxLandmarks to = from;
        // Odd indices are the y values, so the outer lips move straight down by 0.02 and a point
        // at the mouth goes from 0.62 to 0.64.
        for (size_t i = 1; i < to.lipsO.size(); i += 2)
            to.lipsO[i] += 0.02f;
        const FxValues points{0.5f, 0.62f, 0.5f, 0.1f, 0.5f, 0.4f};
        const FxValues out = fx::carryMesh(points, from, to, 1.f);
        QVERIFY(near(out[1], 0.64f));
        QVERIFY(near(out[3], 0.1f));
        QVERIFY(near(out[5], 0.4f)); // 1.1 eye distances above the mouth
        // Coincident eyes: unchanged.
        FxLandmarks flat = from;
        flat.eyeR = flat.eyeL;
        QCOMPARE(fx::carryMesh(points, flat, to, 1.f), points);
    }

    void visionLandmarksNeedEveryRegion()
    {
        FxFaceObservation o;
        o.box = {0.3f, 0.2f, 0.4f, 0.4f};
        FxFaceRegions r;
        r.leftEye = ring(300, 200, 20, 8, 6);
        r.rightEye = ring(200, 200, 20, 8, 6);
        r.outerLips = ring(250, 300, 40, 15, 12);
        r.innerLips = ring(250, 300, 30, 5, 8);
        r.leftEyebrow = ring(300, 170, 25, 3, 5);
        r.rightEyebrow = ring(200, 170, 25, 3, 5);
        r.nose = {{230, 260}, {250, 265}, {270, 260}};
        r.allPoints = r.leftEye;
        o.landmarks = r;
        const auto l = fx::landmarksFromVision(o, 500, 400);
        QVERIFY(l);
        // Region points are in pixels: 200 / 500 = 0.4 and 200 / 400 = 0.5. The region called
        // rightEye has the smaller x, so it becomes eyeL.
        QVERIFY(near(l->eyeL[0], 0.4f) && near(l->eyeL[1], 0.5f));
        // The nose must be cleared before the reset below, since afterwards there are no landmarks
        // to reach through.
        o.landmarks->nose.clear();
        QVERIFY(!fx::landmarksFromVision(o, 500, 400));
        o.landmarks.reset();
        QVERIFY(!fx::landmarksFromVision(o, 500, 400));
    }

    void visionSeedPicksTheLargestFaceWithLandmarks()
    {
        auto face = [](float x, float size, bool landmarks) {
            FxFaceObservation o;
            o.box = {x, 0.1f, size, size};
            if (landmarks) {
                FxFaceRegions r;
                r.leftEye = {{x * 100 + 30, 50}};
                r.rightEye = {{x * 100 + 10, 52}};
                r.allPoints = {{x * 100, 40}, {x * 100 + 40, 70}};
                o.landmarks = r;
            }
            return o;
        };
        // Equal areas: the first; a larger face without landmarks never.
        const auto seed = fx::visionSeed({face(0.1f, 0.2f, true), face(0.5f, 0.2f, true), face(0.7f, 0.5f, false)}, 100, 100);
        QVERIFY(seed);
        QVERIFY(near(seed->first[0][0], 0.1f));
        // Angle from the image-left eye to the other: (30,50) is right of (10,52).
        QVERIFY(near(seed->second, std::atan2(-2.f, 20.f)));
        QVERIFY(!fx::visionSeed({face(0.7f, 0.5f, false)}, 100, 100));
        auto noEyes = face(0.1f, 0.2f, true);
        noEyes.landmarks->leftEye.clear();
        QVERIFY(!fx::visionSeed({noEyes}, 100, 100));
    }

    void faceOrder()
    {
        FxFaceObservation small, large, withLandmarks;
        small.box = {0, 0, 0.1f, 0.1f};
        large.box = {0, 0, 0.5f, 0.5f};
        withLandmarks.box = {0, 0, 0.05f, 0.05f};
        // Empty regions are enough, because the order asks only whether landmarks are present:
        // area 0.0025 with them goes before 0.25 without.
        withLandmarks.landmarks = FxFaceRegions{};
        QVERIFY(fx::faceOrder(withLandmarks, large));
        QVERIFY(!fx::faceOrder(large, withLandmarks));
        QVERIFY(fx::faceOrder(large, small));
        // A face must not go before its equal; std::sort requires such a strict order.
        QVERIFY(!fx::faceOrder(small, small));
    }

    void framesAndCentres()
    {
        FxLandmarks l;
        l.eyeL = {0.4f, 0.3f, 0.05f, 0.02f};
        l.eyeR = {0.6f, 0.5f, 0.05f, 0.02f};
        // The aspect of 2 divides y before anything is measured: 0.3 and 0.5 become 0.15 and 0.25,
        // which gives the centre 0.2 and the eye step (0.2, 0.1).
        const FaceFrame f = fx::faceFrame(l, 2.f);
        QVERIFY(near(f.cx, 0.5f) && near(f.cy, 0.2f));
        QVERIFY(near(f.angle, std::atan2(0.1f, 0.2f)));
        QVERIFY(near(f.dist, std::hypot(0.2f, 0.1f)));
        // The trailing 9 has no partner and is left out: (1 + 3) / 2 = 2 and (2 + 4) / 2 = 3. A
        // single value makes no pair, so the centre falls back to zero.
        const FxPoint c = fx::pointsCentre({1, 2, 3, 4, 9});
        QVERIFY(near(c[0], 2) && near(c[1], 3));
        const FxPoint none = fx::pointsCentre({5});
        QVERIFY(none[0] == 0 && none[1] == 0);
    }
};

TAMVO_TEST_CORE_MAIN(FxGeometryTest)
#include "FxGeometryTest.moc"
