/*
 * Checks how FxSteady calms a face's landmarks between detections. The static settle blends a new
 * set with the previous one: small changes are taken in part, large ones whole. stepFaces applies
 * this to a stream of snapshots and keeps the last output in `out`, the one before it in `prevOut`
 * and the snapshot's time in `srcTime`. fadeLandmarks then leads from `prevOut` to the set it is
 * given, so it is called after stepFaces. All times are passed in as plain numbers, so nothing
 * here waits for a clock.
 */
#include "support/TestEnv.h"

#include "FxFaceSynth.h"
#include "FxGeometry.h"
#include "FxSteady.h"
#include "FxTrack.h"

#include <cmath>

// Landmark stabiliser: settling, holding and the cross-fade.
class FxSteadyTest : public QObject {
    Q_OBJECT

    static FxLandmarks base() { return fx::landmarksFromMesh(synthMesh(), 1.f); }
    // The default tolerance is too wide for the smallest moves below: 0.3 * 0.001 * 0.2 is
    // 0.00006, which would pass even if nothing had moved. Those checks therefore give their own
    // bound.
    static bool near(float a, float b, float eps = 1e-4f) { return std::fabs(a - b) <= eps; }
    static FxFaces snapshot(const FxLandmarks &l, double time, double seen)
    {
        FxFaces f;
        f.boxes = {{0.3f, 0.25f, 0.4f, 0.5f}};
        f.main = l;
        f.time = time;
        f.seen = seen;
        f.aspect = 1.f;
        return f;
    }
    // Brings an angle into the range from -pi to pi, so that two angles on either side of the seam
    // can be subtracted.
    static float wrap(float a)
    {
        while (a > fx::kPi)
            a -= 2 * fx::kPi;
        while (a < -fx::kPi)
            a += 2 * fx::kPi;
        return a;
    }

private slots:
    void rollAndSize_data()
    {
        QTest::addColumn<float>("angle");
        QTest::addColumn<float>("scale");
        QTest::addColumn<float>("wantAngle");
        QTest::addColumn<float>("wantScale");
        // 30 % of 0.012 is 0.0036. A roll of 0.06 in the next row is taken whole.
        QTest::newRow("small roll: 30 %") << 0.012f << 1.f << 0.0036f << 1.f;
        QTest::newRow("large roll: all") << 0.06f << 1.f << 0.06f << 1.f;
        // Size is blended on a logarithmic scale: ln 1.01 is about 0.00995, 30 % of it 0.00299,
        // which gives a factor of about 1.003.
        QTest::newRow("1 % larger") << 0.f << 1.01f << 0.f << std::exp(0.3f * std::log(1.01f));
        QTest::newRow("6.2 % larger") << 0.f << std::exp(0.06f) << 0.f << std::exp(0.06f);
    }
    void rollAndSize()
    {
        QFETCH(float, angle);
        QFETCH(float, scale);
        QFETCH(float, wantAngle);
        QFETCH(float, wantScale);
        const FxLandmarks p = base();
        // The new set is the old one turned and scaled as a whole, so any difference in the result
        // comes from the roll and size gains and not from single parts.
        const FxLandmarks c = fx::transformLandmarks(p, 0, 0, angle, scale, 1.f);
        const FxLandmarks s = FxSteady::settle(p, c, std::nullopt, 1.f);
        const FaceFrame f = fx::faceFrame(s, 1.f), pf = fx::faceFrame(p, 1.f);
        QVERIFY2(near(f.angle, wantAngle, 2e-4f), qPrintable(QString::number(f.angle)));
        QVERIFY2(near(f.dist / pf.dist, wantScale, 2e-4f), qPrintable(QString::number(f.dist / pf.dist)));
    }

    void rollAcrossPi()
    {
        // 3.13 to -3.14 is a turn of about 0.013 rad: settled only partly, not a full turn back.
        const FxLandmarks p = fx::transformLandmarks(base(), 0, 0, 3.13f, 1, 1.f);
        // Seen from 3.13, -3.14 lies 2 * pi - 6.27 = 0.0132 further on. A plain subtraction would
        // give -6.27, count as a large roll and be taken whole.
        const FxLandmarks c = fx::transformLandmarks(base(), 0, 0, -3.14f, 1, 1.f);
        const float a = fx::faceFrame(FxSteady::settle(p, c, std::nullopt, 1.f), 1.f).angle;
        const float fromPrev = wrap(a - 3.13f);
        // 30 % of the turn would be 0.0040 and all of it 0.0132, so the bounds demand a partial
        // step in the right direction.
        QVERIFY2(fromPrev > 0.003f && fromPrev < 0.0125f, qPrintable(QString::number(a)));
    }

    void noiseMovesEachPartByItsFloor()
    {
        const FxLandmarks p = base();
        FxLandmarks c = p;
        // A fixed number, not a measured one: if the synthetic mesh changes its eye distance, the
        // shifts and expected values here no longer fit.
        const float d = 0.2f; // eye distance
        // Eyebrows and nose move 0.5 % of the eye distance; eyes move their outline by 0.2 %.
        for (size_t i = 0; i < c.browL.size(); i += 2)
            c.browL[i] += 0.005f * d;
        // Points are stored as x, y pairs, so a step of two from index 0 shifts x alone.
        for (size_t i = 0; i < c.browR.size(); i += 2)
            c.browR[i] += 0.005f * d;
        for (size_t i = 0; i < c.nose.size(); i += 2)
            c.nose[i] += 0.005f * d;
        c.browT[0] += 0.001f * d;
        const FxLandmarks s = FxSteady::settle(p, c, std::nullopt, 1.f);
        QVERIFY(near(s.browL[0], p.browL[0] + 0.3f * 0.005f * d, 1e-6f));
        QVERIFY(near(s.nose[2], p.nose[2] + 0.3f * 0.005f * d, 1e-6f));
        QVERIFY(near(s.browT[0], p.browT[0] + 0.3f * 0.001f * d, 1e-6f));
        QCOMPARE(s.lipsO, c.lipsO);

        // An eye outline shifted by 0.4 % of the eye distance moves by 25 % of that.
        FxLandmarks e = p;
        for (size_t i = 0; i < e.eyePL.size(); i += 2)
            e.eyePL[i] += 0.004f * d;
        const FxLandmarks se = FxSteady::settle(p, e, std::nullopt, 1.f);
        // The shift is 0.004 * 0.2 = 0.0008, and a quarter of it, 0.0002, has to arrive.
        QVERIFY(near(se.eyePL[0], p.eyePL[0] + 0.25f * 0.004f * d, 2e-6f));
    }

    void centreFollowsTheTrackerPrediction()
    {
        const FxLandmarks p = base();
        const FxLandmarks c = fx::transformLandmarks(p, 0.002f, 0, 0, 1, 1.f); // 1 % of the eye distance
        // With a tracker that saw no motion: 30 % of the offset from the prediction.
        const FxLandmarks s = FxSteady::settle(p, c, FxPoint{0, 0}, 1.f);
        // The prediction stays at 0.5 while the new centre is 0.502, so the result is 0.5 + 0.3 *
        // 0.002 = 0.5006.
        QVERIFY(near(fx::faceFrame(s, 1.f).cx, 0.5f + 0.3f * 0.002f, 1e-6f));
        // With a tracker that predicted the motion: exactly there.
        const FxLandmarks t = FxSteady::settle(p, c, FxPoint{0.002f, 0}, 1.f);
        QVERIFY(near(fx::faceFrame(t, 1.f).cx, 0.502f, 1e-6f));
        // Without a tracker the centre is the new one.
        const FxLandmarks n = FxSteady::settle(p, c, std::nullopt, 1.f);
        QVERIFY(near(fx::faceFrame(n, 1.f).cx, 0.502f, 1e-6f));
    }

    void unsettleableSetsAreTakenAsTheyCome()
    {
        const FxLandmarks p = base();
        FxLandmarks flat = p;
        // With both eyes on one point the eye distance is 0, and there is nothing to measure roll
        // or size against.
        flat.eyeR = flat.eyeL;
        const FxLandmarks c = fx::transformLandmarks(p, 0.01f, 0, 0.01f, 1, 1.f);
        QCOMPARE(FxSteady::settle(flat, c, std::nullopt, 1.f), c);
        FxLandmarks shorter = p;
        // Lists of different length cannot be blended value by value. The whole new set is then
        // returned, not just its nose.
        shorter.nose.resize(4);
        QCOMPARE(FxSteady::settle(shorter, c, std::nullopt, 1.f), c);
    }

    void sameSnapshotIsSettledOnce()
    {
        FxSteady steady;
        const FxFaces a = snapshot(base(), 10.0, 10.01);
        // The first snapshot only gives the second one something to settle against.
        steady.stepFaces(a, nullptr, 10.02);
        const FxFaces b = snapshot(fx::transformLandmarks(base(), 0, 0, 0.02f, 1, 1.f), 10.1, 10.11);
        const auto first = steady.stepFaces(b, nullptr, 10.12);
        QVERIFY(first && steady.prevOut);
        const double switched = steady.switched;
        // The same snapshot comes again at a later moment. Settling it twice would let the output
        // creep further towards it on each call, so both the landmarks and `switched` have to stay
        // as they were.
        const auto again = steady.stepFaces(b, nullptr, 10.3);
        QCOMPARE(*again->main, *first->main);
        QCOMPARE(steady.switched, switched);
    }

    void gapsAndOlderSnapshotsAreTakenUnchanged_data()
    {
        QTest::addColumn<double>("time");
        // Snapshots 0.1 s apart are still settled elsewhere in this class. Half a second is too
        // long for the old output to say anything about the new one.
        QTest::newRow("0.5 s later") << 10.5;
        QTest::newRow("older") << 9.9;
    }
    void gapsAndOlderSnapshotsAreTakenUnchanged()
    {
        QFETCH(double, time);
        FxSteady steady;
        steady.stepFaces(snapshot(base(), 10.0, 10.0), nullptr, 10.0);
        const FxLandmarks moved = fx::transformLandmarks(base(), 0, 0, 0.02f, 1, 1.f);
        const auto out = steady.stepFaces(snapshot(moved, time, time + 0.01), nullptr, time + 0.02);
        QCOMPARE(*out->main, moved);
        // Without a previous output there is nothing to fade from, so fadeLandmarks has to hand
        // back its input.
        QVERIFY(!steady.prevOut);
        QCOMPARE(steady.fadeLandmarks(moved, nullptr, time + 0.03), moved);
    }

    void noSnapshotResets()
    {
        FxSteady steady;
        steady.stepFaces(snapshot(base(), 10.0, 10.0), nullptr, 10.0);
        FxFaces noMain = snapshot(base(), 10.05, 10.05);
        // The snapshot is there but holds no main face. It is passed on, yet it clears the memory
        // just the same.
        noMain.main.reset();
        const auto passed = steady.stepFaces(noMain, nullptr, 10.06);
        QVERIFY(passed && !passed->main);
        QCOMPARE(steady.srcTime, -1.0);
        QVERIFY(!steady.out);
        const FxLandmarks moved = fx::transformLandmarks(base(), 0, 0, 0.02f, 1, 1.f);
        // Only 0.1 s after the first snapshot, this roll would normally be settled. It comes out
        // unchanged because the reset left nothing to settle against.
        QCOMPARE(*steady.stepFaces(snapshot(moved, 10.1, 10.1), nullptr, 10.1)->main, moved);
        QVERIFY(!steady.stepFaces(std::nullopt, nullptr, 10.2));
    }

    void crossFade()
    {
        FxSteady steady;
        const FxLandmarks p = base();
        steady.stepFaces(snapshot(p, 10.0, 10.0), nullptr, 10.0);
        // A large move is taken over fully, then faded in from the previous output.
        FxLandmarks moved = fx::transformLandmarks(p, 0.05f, 0, 0, 1, 1.f);
        // Starting at index 1 shifts y alone. The lips get a move of their own on top of the
        // common one, so fading them by mistake would show.
        for (size_t i = 1; i < moved.lipsO.size(); i += 2)
            moved.lipsO[i] += 0.01f;
        const auto out = steady.stepFaces(snapshot(moved, 10.1, 10.1), nullptr, 10.2);
        QVERIFY(steady.prevOut);
        // The fade runs from the step at 10.2, not from the snapshot's time 10.1. After 0.04 s it
        // is halfway and after 0.08 s it is over.
        const auto half = steady.fadeLandmarks(out->main, nullptr, 10.24);
        QVERIFY(half);
        QVERIFY(near(half->eyeL[0], (p.eyeL[0] + out->main->eyeL[0]) / 2, 1e-5f));
        QVERIFY(near(half->nose[0], (p.nose[0] + out->main->nose[0]) / 2, 1e-5f));
        // The lips skip the fade and show the new position at once.
        QCOMPARE(half->lipsO, out->main->lipsO);
        const auto done = steady.fadeLandmarks(out->main, nullptr, 10.28);
        QCOMPARE(*done, *out->main);
        // The end of the fade also drops the previous output.
        QVERIFY(!steady.prevOut);
        QVERIFY(!steady.fadeLandmarks(std::nullopt, nullptr, 10.3));
    }

    void helpers()
    {
        FaceFrame f;
        f.cx = 0.5f;
        f.cy = 0.2f;
        f.angle = 0.3f;
        f.dist = 0.1f;
        f.aspect = 2.f;
        const FxValues v{0.6f, 0.5f, 0.45f, 0.3f};
        const FxValues back = fx::fromFaceFrame(fx::toFaceFrame(v, f), f);
        for (size_t i = 0; i < v.size(); ++i)
            QVERIFY(near(back[i], v[i], 1e-6f));
        // A lone value has no partner to form a point and comes back as it is.
        QCOMPARE(fx::toFaceFrame({1.f}, f), FxValues{1.f});
        // The first two numbers are skipped. The points (0, 1) and (2, 3) remain, with their mean
        // at (1, 2) and a spread of 1.
        const auto st = fx::contourStats({9, 9, 0, 1, 2, 3});
        QVERIFY(near(st[0], 1) && near(st[1], 2) && near(st[2], 1));
        // A single point has no spread, so the result is held at 0.0001 instead of 0.
        QVERIFY(near(fx::contourStats({9, 9, 0, 1})[2], 1e-4f, 1e-9f));
        QCOMPARE(fx::normaliseContour({2, 4}, 1, 2, 2), FxValues({1, 1}));
        // The two points lie 5 and 1 apart, which makes a mean of 3.
        QVERIFY(near(fx::meanPointDistance({0, 0, 0, 0}, {3, 4, 0, 1}), 3));
        QVERIFY(near(fx::meanPointDistance({0, 0}, {3, 4}), 5));
        // The lists differ in length, so the surplus 5 is left out and only the common part is
        // blended.
        QCOMPARE(fx::lerpValues({0, 10, 5}, {10, 20}, 0.5f), FxValues({5, 15}));
    }
};

TAMVO_TEST_CORE_MAIN(FxSteadyTest)
#include "FxSteadyTest.moc"
