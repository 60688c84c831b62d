/*
 * Tests motion tracking from small brightness patches up to moved landmarks. matchPatch finds by
 * how many cells one patch is shifted against another. FxTrack::update turns that into a running
 * offset and a velocity and records the offset in `hist`, from which shift tells how far things
 * moved since a given time. moveMain and moveMouth apply such shifts to a face. Several tests
 * write `hist`, `dx` and `lastT` by hand to get exact motion, and these three have to agree, as
 * shift reads them together.
 */
#include "support/TestEnv.h"

#include "FxFaceSynth.h"
#include "FxGeometry.h"
#include "FxTrack.h"

#include <cmath>

// Patch tracker: matching, motion history and the landmark movers.
class FxTrackTest : public QObject {
    Q_OBJECT

    // A smooth texture, shifted so its content moves by (dx, dy) cells.
    static FxValues texture(float dx = 0, float dy = 0)
    {
        // The cells lie row after row, kCols to a row, which is the layout matchPatch expects.
        FxValues p(FxTrack::kCols * FxTrack::kRows);
        for (int r = 0; r < FxTrack::kRows; ++r)
            for (int c = 0; c < FxTrack::kCols; ++c) {
                // The pattern is sampled at the position minus the shift, so its content moves by
                // plus (dx, dy).
                const float x = float(c) - dx, y = float(r) - dy;
                p[size_t(r) * FxTrack::kCols + c] = 0.5f + 0.2f * std::sin(0.45f * x + 0.2f * y)
                    + 0.15f * std::cos(0.3f * y - 0.25f * x) + 0.1f * std::sin(0.7f * x) * std::cos(0.5f * y);
            }
        return p;
    }
    // A patch without any contrast gives no match, so the tests below also use it to advance a
    // tracker without measuring motion.
    static FxValues grey() { return FxValues(FxTrack::kCols * FxTrack::kRows, 0.5f); }
    static bool near(float a, float b, float eps = 1e-4f) { return std::fabs(a - b) <= eps; }

private slots:
    void matchPatch_data()
    {
        QTest::addColumn<float>("dx");
        QTest::addColumn<float>("dy");
        QTest::newRow("still") << 0.f << 0.f;
        QTest::newRow("whole cells") << 3.f << 2.f;
        // Half cells check that the result is refined below whole cells: the tolerance of 0.15
        // would not let 2 or 3 pass for 2.5.
        QTest::newRow("fractions") << 2.5f << -1.5f;
        QTest::newRow("left and down") << -5.f << 1.f;
    }
    void matchPatch()
    {
        QFETCH(float, dx);
        QFETCH(float, dy);
        const auto m = fx::matchPatch(texture(), texture(dx, dy));
        QVERIFY(m);
        QVERIFY2(near((*m)[0], dx, 0.15f) && near((*m)[1], dy, 0.15f),
                 qPrintable(QStringLiteral("%1, %2").arg((*m)[0]).arg((*m)[1])));
    }

    void matchPatchRejects()
    {
        // Flat patches never match; a move of 8 cells lies on the edge of the coarse search.
        QVERIFY(!fx::matchPatch(grey(), texture()));
        QVERIFY(!fx::matchPatch(texture(), grey()));
        QVERIFY(!fx::matchPatch(texture(), texture(8, 0)));
        QVERIFY(!fx::matchPatch(texture(), texture(0, -8)));
    }

    void firstUpdateAndReset()
    {
        FxTrack t;
        const FxValues rect{0.3f, 0.3f, 0.4f, 0.2f};
        // With no earlier patch to compare, the first update only stores its patch and opens the
        // history at offset 0.
        t.update(std::nullopt, texture(), rect, 10.0);
        QCOMPARE(t.hist.size(), size_t(1));
        QCOMPARE(t.dx, 0.f);
        // 9.9 lies before the only entry, so nothing is known about the motion since then.
        QVERIFY(!t.shift(9.9, 10.05));
        QVERIFY(t.shift(10.0, 10.05));

        // The first patch is matched against the stored one, and the second is stored for the next
        // update.
        t.update(texture(2, 0), texture(), rect, 10.05);
        QCOMPARE(t.hist.size(), size_t(2));
        // Cells become picture units through the rectangle's width: 2 cells * 0.4 / 80 columns =
        // 0.01.
        QVERIFY(near(t.dx, 2 * 0.4f / 80, 2e-4f));
        // 0.26 s later: starts over like a first update.
        t.update(texture(2, 0), texture(), rect, 10.31);
        // The old entries are gone as well, so shift cannot reach back across the gap.
        QCOMPARE(t.hist.size(), size_t(1));
        QCOMPARE(t.dx, 0.f);
        QCOMPARE(t.vx, 0.f);
    }

    void updateAtTheSameTimeOnlyReplacesThePatch()
    {
        FxTrack t;
        t.update(std::nullopt, texture(), {0, 0, 1, 1}, 1.0);
        t.update(texture(1, 0), texture(), {0, 0, 1, 1}, 1.04);
        const float dx = t.dx, vx = t.vx;
        const size_t n = t.hist.size();
        // No time has passed, so a velocity would mean dividing by zero. The 3 cells of motion are
        // ignored, while the patch and its rectangle are still taken over for the next update.
        t.update(texture(3, 0), grey(), {0.1f, 0.1f, 0.5f, 0.5f}, 1.04);
        QCOMPARE(t.dx, dx);
        QCOMPARE(t.vx, vx);
        QCOMPARE(t.hist.size(), n);
        QCOMPARE(*t.prev, grey());
        QCOMPARE(*t.prevRect, FxValues({0.1f, 0.1f, 0.5f, 0.5f}));
    }

    void flatPatchesCoastOnVelocity()
    {
        FxTrack t;
        t.update(std::nullopt, grey(), {0, 0, 1, 1}, 2.0);
        t.vx = 0.2f;
        t.vy = -0.1f;
        t.update(grey(), grey(), {0, 0, 1, 1}, 2.1);
        // Without a match the offset follows the old velocity, 0.2 * 0.1 s = 0.02, and the
        // velocity then drops to 70 %, which is 0.14. The next update adds 0.014 and leaves 0.098.
        QVERIFY(near(t.dx, 0.02f) && near(t.dy, -0.01f));
        QVERIFY(near(t.vx, 0.14f) && near(t.vy, -0.07f));
        t.update(grey(), grey(), {0, 0, 1, 1}, 2.2);
        QVERIFY(near(t.dx, 0.034f) && near(t.vx, 0.098f));
    }

    void historyKeeps64()
    {
        FxTrack t;
        for (int i = 0; i < 65; ++i)
            t.update(grey(), grey(), {0, 0, 1, 1}, 1.0 + 0.01 * i);
        QCOMPARE(t.hist.size(), size_t(64));
        // 65 updates run from 1.00 to 1.64. The one at 1.00 is pushed out, so the oldest left is
        // 1.01.
        QCOMPARE(t.hist.front().time, 1.01);
    }

    void shiftWindow_data()
    {
        QTest::addColumn<double>("since");
        QTest::addColumn<double>("now");
        QTest::addColumn<bool>("present");
        // Updates every 0.1 s from 0 to 2.0.
        QTest::newRow("recent") << 1.95 << 2.05 << true;
        // 2.05 - 0.5 is 1.55 s, just over the limit, although the history still holds that time.
        QTest::newRow("older than 1.5 s") << 0.5 << 2.05 << false;
        QTest::newRow("before the first entry") << -0.1 << 0.05 << false;
        // The start time 1.9 is covered, but the last update at 2.0 lies 0.3 s back.
        QTest::newRow("last update too old") << 1.9 << 2.3 << false;
    }
    void shiftWindow()
    {
        QFETCH(double, since);
        QFETCH(double, now);
        QFETCH(bool, present);
        FxTrack t;
        // Steps of 0.1 s stay below the gap that makes update start over, so all entries are kept.
        for (int i = 0; i <= 20; ++i)
            t.update(grey(), grey(), {0, 0, 1, 1}, 0.1 * i);
        QCOMPARE(t.shift(since, now).has_value(), present);
    }

    void shiftInterpolatesAndLeads()
    {
        FxTrack t;
        // The width of 0.2 matters: half of it, 0.1, is the measure for fast motion, so the limit
        // is 0.045 per second.
        t.update(std::nullopt, grey(), {0, 0, 0.2f, 0.1f}, 1.0);
        t.dx = 0;
        // The second entry is added by hand. `dx` and `lastT` are then set to match it, as shift
        // measures from the current offset and the last update.
        t.hist.push_back({1.1, 0.01f, 0});
        t.dx = 0.01f;
        t.lastT = 1.1;
        // Halfway between the entries: offset 0.005, so 0.005 remains; slow: no lead.
        auto s = t.shift(1.05, 1.1);
        QVERIFY(s && near((*s)[0], 0.005f));
        // Fast motion (well over 0.45 half-widths per second): the full lead of min(0.1, now - lastT).
        t.vx = 1.0f;
        s = t.shift(1.1, 1.15);
        // No offset is left after 1.1, so the whole result is the lead: velocity 1.0 * 0.05 s.
        QVERIFY(s && near((*s)[0], 0.05f));
    }

    void transformLandmarks()
    {
        const FxLandmarks l = fx::landmarksFromMesh(synthMesh(), 1.5f);
        QCOMPARE(fx::transformLandmarks(l, 0, 0, 0, 1, 1.5f), l);
        // Scaling is done about the midpoint between the eyes: the eye and brow sizes double while
        // that midpoint stays in place.
        const FxLandmarks d = fx::transformLandmarks(l, 0, 0, 0, 2, 1.5f);
        QVERIFY(near(d.eyeL[2], 2 * l.eyeL[2]) && near(d.eyeR[3], 2 * l.eyeR[3]));
        QVERIFY(near(d.browT[0], 2 * l.browT[0]) && near(d.browT[1], 2 * l.browT[1]));
        QVERIFY(near((d.eyeL[0] + d.eyeR[0]) / 2, (l.eyeL[0] + l.eyeR[0]) / 2));
        QVERIFY(near((d.eyeL[1] + d.eyeR[1]) / 2, (l.eyeL[1] + l.eyeR[1]) / 2));
        const FxLandmarks moved = fx::transformLandmarks(l, 0.1f, -0.05f, 0, 1, 1.5f);
        QVERIFY(near(moved.nose[0], l.nose[0] + 0.1f) && near(moved.lipsO[1], l.lipsO[1] - 0.05f));
    }

    void moveMainUsesTrackerOrVelocity()
    {
        FxFaces f;
        f.main = fx::landmarksFromMesh(synthMesh(), 1.f);
        f.time = 5.0;
        f.vx = 0.2f;
        f.aspect = 1.f;
        // Without a tracker: velocity over min(0.25, age).
        auto l = fx::moveMain(f, nullptr, 5.5);
        // The snapshot is 0.5 s old but only 0.25 s count: 0.2 * 0.25 = 0.05. The cap keeps a face
        // from drifting off on an old velocity.
        QVERIFY(l && near(l->eyeL[0], f.main->eyeL[0] + 0.05f));
        FxTrack t;
        t.update(std::nullopt, grey(), {0, 0, 1, 1}, 5.0);
        t.hist.push_back({5.1, 0.03f, 0.f});
        t.dx = 0.03f;
        t.lastT = 5.1;
        l = fx::moveMain(f, &t, 5.1);
        // The velocity alone would give 0.2 * 0.1 = 0.02, so 0.03 shows that the tracker takes
        // precedence.
        QVERIFY(l && near(l->eyeL[0], f.main->eyeL[0] + 0.03f));
        f.main.reset();
        QVERIFY(!fx::moveMain(f, &t, 5.1));
    }

    void moveMouthIsHeldNearTheFace()
    {
        FxFaces f;
        f.main = fx::landmarksFromMesh(synthMesh(), 1.f); // eye distance 0.2
        f.time = 1.0;
        // Builds a tracker that has moved by dx within 0.05 s. Its velocity stays 0, so shift adds
        // no lead to the result.
        auto tracker = [](float dx) {
            FxTrack t;
            t.update(std::nullopt, grey(), {0, 0, 1, 1}, 1.0);
            t.hist.push_back({1.05, dx, 0.f});
            t.dx = dx;
            t.lastT = 1.05;
            return t;
        };
        const FxTrack eyes = tracker(0.01f), mouth = tracker(0.3f);
        const auto out = fx::moveMouth(f.main, eyes, mouth, 1.05, f);
        QVERIFY(out);
        // Relative move limited to a quarter of the eye distance.
        QVERIFY(near(out->lipsO[0], f.main->lipsO[0] + 0.01f + 0.05f));
        QCOMPARE(out->eyeL, f.main->eyeL);
        // Without a mouth shift the lips stay.
        const auto same = fx::moveMouth(f.main, eyes, FxTrack{}, 1.05, f);
        // An empty tracker has no history and so no shift. The lips then do not follow the eyes'
        // motion either.
        QCOMPARE(*same, *f.main);
    }

    void rectangles()
    {
        FxLandmarks l;
        l.eyeL = {0.4f, 0.4f, 0.05f, 0.02f};
        l.eyeR = {0.6f, 0.4f, 0.05f, 0.02f};
        const FxValues r = fx::eyeRect(l, 2.f);
        // The eyes are 0.2 apart and centred on 0.5. The rectangle is twice that wide, 0.4, so it
        // starts at 0.3. It reaches 0.16 above the eye line and 0.24 below it.
        QVERIFY(near(r[0], 0.3f) && near(r[1], 0.4f - 0.16f) && near(r[2], 0.4f) && near(r[3], 0.4f));
        // There are no lip points yet, so there is no mouth to place a rectangle on.
        QVERIFY(!fx::mouthRect(l, 2.f));
        l.lipsO = {0.45f, 0.6f, 0.55f, 0.6f};
        const auto m = fx::mouthRect(l, 2.f);
        // The width is 1.4 times the eye distance, 0.28, and centred on the lips at 0.5, which
        // puts the left edge at 0.36.
        QVERIFY(m && near((*m)[2], 0.28f) && near((*m)[3], 0.28f) && near((*m)[0], 0.36f));
    }

    void samplePatchReadsLuminance()
    {
        QImage img(64, 32, QImage::Format_RGB32);
        // Three different channel values make a mix-up of red and blue visible in the brightness.
        img.fill(QColor(200, 100, 50));
        const FxValues p = fx::samplePatch(img.constBits(), int(img.bytesPerLine()), 64, 32, {0.1f, 0.1f, 0.5f, 0.5f});
        QCOMPARE(p.size(), size_t(3200));
        const float want = (0.299f * 200 + 0.587f * 100 + 0.114f * 50) / 255.f;
        // The first and last of the 80 * 40 cells stand for the whole patch, as the picture has
        // one colour.
        QVERIFY(near(p[0], want) && near(p[3199], want));
    }
};

TAMVO_TEST_CORE_MAIN(FxTrackTest)
#include "FxTrackTest.moc"
