#include "support/TestEnv.h"

#include "FxGl.h"
#include "FxGuard.h"
#include "FxMediaHook.h"
#include "FxProcessor.h"
#include "FxRenderFixtures.h"
#include "FxResources.h"
#include "FxStickers.h"
#include "FxUniforms.h"

#include <QBuffer>
#include <QDateTime>
#include <QPainter>

namespace {

// A picture with flat patches of known colours.
QImage patches(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    const QColor colours[4] = {QColor(200, 60, 40), QColor(40, 160, 90), QColor(60, 80, 200), QColor(128, 128, 128)};
    QPainter p(&img);
    for (int i = 0; i < 4; ++i)
        p.fillRect((i % 2) * w / 2, (i / 2) * h / 2, w / 2, h / 2, colours[i]);
    return img;
}

QByteArray png(const QImage &img)
{
    return pngBytes(img);
}

QByteArray solidSprite(QColor colour)
{
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(colour);
    return png(img);
}

std::array<float, 20> matrix(std::initializer_list<float> rows)
{
    std::array<float, 20> m{};
    std::copy(rows.begin(), rows.end(), m.begin());
    return m;
}

// Frames until the programs they draw with are compiled: what changes the
// variant drawn (a look, a mask, a face) shows once they are.
bool settle(FxProcessor &proc, const QImage &src)
{
    for (int i = 0; i < 2000; ++i) {
        OwnedFrame f = OwnedFrame::fromImage(src, FxFormat::RGBx);
        if (!proc.handleFrame(f.frame))
            return false;
        if (!proc.warming())
            return true;
        QTest::qWait(5);
    }
    return false;
}

// Centre of the pixels that are clearly red.
QPointF redCentre(const QImage &img)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    return n ? QPointF(sx / n, sy / n) : QPointF(-1, -1);
}

} // namespace

// The effects renderer on the software rasteriser: frame path, passes and looks.
class FxRenderTest : public QObject {
    Q_OBJECT

    FxProcessorEnv::Look m_look;
    QHash<QString, QByteArray> m_sprites;
    QHash<QString, int> m_spriteAsks;
    float m_time = 0;
    std::shared_ptr<MaskVision> m_vision = std::make_shared<MaskVision>();
    std::unique_ptr<FxProcessor> m_proc;

    FxProcessorEnv env(std::shared_ptr<FxFace> face = nullptr)
    {
        FxProcessorEnv e;
        e.look = [this] { return m_look; };
        e.spriteBytes = [this](const QString &id) {
            ++m_spriteAsks[id];
            return m_sprites.value(id);
        };
        e.animationTime = [this] { return m_time; };
        e.face = face ? face : FxFace::create(m_vision, [] { return nullptr; });
        return e;
    }

    std::unique_ptr<FxProcessor> makeProcessor(std::shared_ptr<FxFace> face = nullptr)
    {
        QString error;
        auto p = FxProcessor::create(env(std::move(face)), &error);
        if (!p)
            qWarning() << "no processor:" << error;
        return p;
    }

    static FxSettings filterLook(const std::array<float, 20> &m)
    {
        FxSettings s;
        s.filter = m;
        return s;
    }

private slots:
    // A frame's range comes from its caps: full-range camera input is not
    // stretched as if it were video range.
    void frameRangeFollowsTheCaps_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("fullRange");
        QTest::addColumn<bool>("videoRange");
        QTest::newRow("I420 video range") << "I420" << false << true;
        QTest::newRow("I420 full range") << "I420" << true << false;
        QTest::newRow("NV12 full range") << "NV12" << true << false;
        QTest::newRow("RGBA") << "RGBA" << false << false;
    }
    void frameRangeFollowsTheCaps()
    {
        QFETCH(QString, format);
        QFETCH(bool, fullRange);
        QFETCH(bool, videoRange);
        tamvo::media::VideoFrameView view;
        view.format = format;
        view.width = 4;
        view.height = 4;
        view.fullRange = fullRange;
        QCOMPARE(fx::frameFromView(view).videoRange, videoRange);
    }

    void initTestCase()
    {
        // No window system here: EGL's default display must be surfaceless.
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("EGL_PLATFORM", "surfaceless");
        m_proc = makeProcessor();
        QVERIFY(m_proc);
    }

    void init()
    {
        m_look = {};
        m_time = 0;
        m_sprites.clear();
        m_vision->mask = nullptr;
    }

    void passesThroughWhenNothingIsOn()
    {
        OwnedFrame f = OwnedFrame::fromImage(patches(32, 24), FxFormat::I420);
        const OwnedFrame before = f;
        QVERIFY(!m_proc->handleFrame(f.frame));
        QVERIFY(f == before);
        // An unknown background mode draws nothing either.
        m_look.settings.bg = 9;
        QVERIFY(!m_proc->handleFrame(f.frame));
        QVERIFY(f == before);
        QCOMPARE(m_proc->guard().slowFrames, 0);
        QCOMPARE(m_proc->failures(), 0);
    }

    // A look switched off while frames flow: they go out as they came and
    // the face worker is asked nothing more.
    void switchedOffLookPassesThrough_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("skin smoothing") << 0;
        QTest::newRow("makeup and filter") << 1;
        QTest::newRow("background") << 2;
    }
    void switchedOffLookPassesThrough()
    {
        QFETCH(int, kind);
        FxSettings look = FxSettings::neutral();
        if (kind == 0) {
            look.smooth = 0.5f;
        } else if (kind == 1) {
            look.lip = {0.8f, 0.1f, 0.2f, 0.6f};
            look.filter = matrix({1, 0, 0, 0, 20, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0});
        } else {
            look.bg = 1;
        }
        auto proc = makeProcessor();
        QVERIFY(proc);
        m_vision->calls = 0;
        m_vision->mask = [] {
            QImage m(16, 16, QImage::Format_Grayscale8);
            m.fill(255);
            return m;
        };
        const QImage src = patches(32, 24);
        m_look.settings = look;
        QVERIFY(QTest::qWaitFor([&] {
            OwnedFrame f = OwnedFrame::fromImage(src, FxFormat::I420);
            return proc->handleFrame(f.frame) && m_vision->calls >= 2;
        }, tamvo::test::mediaWaitMs(20000)));

        m_look.settings = FxSettings::neutral();
        QTRY_VERIFY(!proc->face().busy());
        const int asked = m_vision->calls;
        for (int i = 0; i < 5; ++i) {
            OwnedFrame f = OwnedFrame::fromImage(src, FxFormat::I420);
            const OwnedFrame before = f;
            QVERIFY(!proc->handleFrame(f.frame));
            QVERIFY(f == before);
        }
        QVERIFY(!proc->face().busy());
        QCOMPARE(m_vision->calls.load(), asked);
        QCOMPARE(proc->failures(), 0);
    }

    void filterFollowsItsMatrix_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QVector<float>>("m");
        QTest::addColumn<int>("tolerance");
        const auto v = [](std::array<float, 20> a) { return QVector<float>(a.begin(), a.end()); };
        const auto grey = matrix({0.299f, 0.587f, 0.114f, 0, 0, 0.299f, 0.587f, 0.114f, 0, 0, 0.299f, 0.587f, 0.114f, 0, 0});
        const auto sepia = matrix({0.393f, 0.769f, 0.189f, 0, 0, 0.349f, 0.686f, 0.168f, 0, 0, 0.272f, 0.534f, 0.131f, 0, 0});
        const auto invert = matrix({-1, 0, 0, 0, 255, 0, -1, 0, 0, 255, 0, 0, -1, 0, 255});
        const auto swapWarm = matrix({0, 0, 1, 0, 25.5f, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0});
        QTest::newRow("grey RGBx") << int(FxFormat::RGBx) << v(grey) << 2;
        QTest::newRow("sepia BGRx") << int(FxFormat::BGRx) << v(sepia) << 2;
        QTest::newRow("invert RGBA") << int(FxFormat::RGBA) << v(invert) << 2;
        QTest::newRow("swap with offset BGRA") << int(FxFormat::BGRA) << v(swapWarm) << 2;
        // Through video-range YUV 4:2:0 the patch interiors keep their colour within rounding.
        QTest::newRow("sepia I420") << int(FxFormat::I420) << v(sepia) << 6;
        QTest::newRow("invert NV12") << int(FxFormat::NV12) << v(invert) << 6;
    }

    void filterFollowsItsMatrix()
    {
        QFETCH(int, format);
        QFETCH(QVector<float>, m);
        QFETCH(int, tolerance);
        std::array<float, 20> mm{};
        std::copy(m.begin(), m.end(), mm.begin());
        m_look.settings = filterLook(mm);
        const QImage src = patches(64, 48);
        OwnedFrame f = OwnedFrame::fromImage(src, FxFormat(format));
        const QImage in = f.toImage();
        QVERIFY(m_proc->handleFrame(f.frame));
        const QImage out = f.toImage();
        for (QPoint at : {QPoint(16, 12), QPoint(48, 12), QPoint(16, 36), QPoint(48, 36)}) {
            const QRgb c = in.pixel(at);
            const float rgb[3] = {float(qRed(c)), float(qGreen(c)), float(qBlue(c))};
            const QRgb o = out.pixel(at);
            const int got[3] = {qRed(o), qGreen(o), qBlue(o)};
            for (int row = 0; row < 3; ++row) {
                const float want = std::clamp(mm[size_t(5 * row)] * rgb[0] + mm[size_t(5 * row + 1)] * rgb[1]
                                                  + mm[size_t(5 * row + 2)] * rgb[2] + mm[size_t(5 * row + 4)],
                                              0.f, 255.f);
                if (std::abs(got[row] - want) > tolerance)
                    QFAIL(qPrintable(QStringLiteral("channel %1 at (%2,%3): %4, want %5")
                                         .arg(row).arg(at.x()).arg(at.y()).arg(got[row]).arg(want)));
            }
        }
    }

    // Hold-to-compare: the frame is still redrawn, but without the look.
    void compareDrawsWithoutTheLook()
    {
        m_look.settings = filterLook(matrix({-1, 0, 0, 0, 255, 0, -1, 0, 0, 255, 0, 0, -1, 0, 255}));
        m_look.compare = true;
        const QImage src = patches(32, 24);
        OwnedFrame f = OwnedFrame::fromImage(src, FxFormat::RGBx);
        QVERIFY(m_proc->handleFrame(f.frame));
        QVERIFY(maxDiff(src, f.toImage(), QRect(0, 0, 32, 24)) <= 1);
        m_look.compare = false;
        QVERIFY(settle(*m_proc, src));
        QVERIFY(m_proc->handleFrame(f.frame));
        QCOMPARE(qRed(f.toImage().pixel(4, 4)), 255 - 200);
    }

    // Every usual camera layout is read and written back in its own layout.
    void cameraLayoutsRoundTrip_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("tolerance");
        QTest::newRow("I420") << int(FxFormat::I420) << 4;
        QTest::newRow("YV12") << int(FxFormat::YV12) << 4;
        QTest::newRow("NV12") << int(FxFormat::NV12) << 4;
        QTest::newRow("NV21") << int(FxFormat::NV21) << 4;
        QTest::newRow("YUY2") << int(FxFormat::YUY2) << 4;
        QTest::newRow("UYVY") << int(FxFormat::UYVY) << 4;
        QTest::newRow("RGBx") << int(FxFormat::RGBx) << 1;
        QTest::newRow("BGRx") << int(FxFormat::BGRx) << 1;
        QTest::newRow("BGRA") << int(FxFormat::BGRA) << 1;
    }

    void cameraLayoutsRoundTrip()
    {
        QFETCH(int, format);
        QFETCH(int, tolerance);
        // The identity filter: something is on, nothing changes.
        m_look.settings = filterLook(matrix({1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0}));
        OwnedFrame f = OwnedFrame::fromImage(patches(30, 20), FxFormat(format));
        const QImage before = f.toImage();
        QVERIFY(m_proc->handleFrame(f.frame));
        QCOMPARE(m_proc->failures(), 0);
        // Patch interiors: half-size chroma is filtered on the way in and out,
        // which softens colour edges over a few pixels.
        for (QRect r : {QRect(3, 3, 8, 4), QRect(19, 3, 8, 4), QRect(3, 13, 8, 4), QRect(19, 13, 8, 4)})
            QVERIFY2(maxDiff(before, f.toImage(), r) <= tolerance, qPrintable(QString::number(maxDiff(before, f.toImage(), r))));
    }

    void uprightTurnsAndCrops()
    {
        m_look.settings = filterLook(matrix({1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0}));
        QImage src(40, 20, QImage::Format_RGB32);
        src.fill(Qt::white);
        QPainter(&src).fillRect(0, 0, 10, 10, Qt::red); // top-left corner red
        OwnedFrame in = OwnedFrame::fromImage(src, FxFormat::RGBx);
        in.frame.rotation = 90;
        OwnedFrame out = OwnedFrame::make(FxFormat::RGBx, 20, 40);
        QVERIFY(m_proc->handleFrame(in.frame, out.frame));
        // Turned clockwise, the top-left corner goes to the top right.
        const QImage img = out.toImage();
        QCOMPARE(qRed(img.pixel(15, 4)), 255);
        QVERIFY(qGreen(img.pixel(15, 4)) < 10);
        QVERIFY(qGreen(img.pixel(4, 4)) > 245);
        // A crop: only the red corner, stretched over the frame.
        OwnedFrame small = OwnedFrame::fromImage(src, FxFormat::RGBx);
        small.frame.cropW = 10;
        small.frame.cropH = 10;
        OwnedFrame out2 = OwnedFrame::make(FxFormat::RGBx, 10, 10);
        QVERIFY(m_proc->handleFrame(small.frame, out2.frame));
        QVERIFY(qGreen(out2.toImage().pixel(5, 5)) < 10);
    }

    void failuresSwitchTheProcessorOff()
    {
        auto proc = makeProcessor();
        QVERIFY(proc);
        m_look.settings = filterLook(matrix({0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0}));
        const OwnedFrame good = OwnedFrame::fromImage(patches(16, 16), FxFormat::RGBx);
        // A layout the renderer does not read: counted, and the frame goes on unchanged.
        OwnedFrame odd = good;
        odd.frame.format = FxFormat::Unknown;
        const OwnedFrame oddBefore = odd;
        auto bad = [&] {
            QTest::ignoreMessage(QtWarningMsg, "TamvoFx: efeito falhou texture");
            return proc->handleFrame(odd.frame);
        };
        auto render = [&] {
            OwnedFrame g = good;
            const bool drawn = proc->handleFrame(g.frame);
            return drawn && !(g == good);
        };
        // Three failures, a success, three failures: still drawing.
        for (int i = 0; i < 3; ++i)
            QVERIFY(!bad());
        QCOMPARE(proc->failures(), 3);
        QVERIFY(render());
        QCOMPARE(proc->failures(), 0);
        for (int i = 0; i < 3; ++i)
            QVERIFY(!bad());
        QVERIFY(render());
        QVERIFY(odd == oddBefore);
        // Four in a row: every later frame passes, even a good one.
        for (int i = 0; i < 4; ++i)
            QVERIFY(!bad());
        OwnedFrame g = good;
        QVERIFY(!proc->handleFrame(g.frame));
        QVERIFY(g == good);
        // Detached: the same, and the face worker stops with it.
        m_proc->close();
        QVERIFY(m_proc->face().closed());
        OwnedFrame g2 = good;
        QVERIFY(!m_proc->handleFrame(g2.frame));
        QVERIFY(g2 == good);
        m_proc = makeProcessor();
        QVERIFY(m_proc);
    }

    // A texture stays while the look draws it and goes when it does not; a
    // later look decodes the id afresh, so its new bytes show.
    void spriteTexturesGoWithTheLook()
    {
        m_sprites[QStringLiteral("dot")] = solidSprite(Qt::red);
        FxSticker st;
        st.img = QStringLiteral("dot");
        st.screen = true;
        st.size = 0.2f;
        QImage grey(80, 80, QImage::Format_RGB32);
        grey.fill(QColor(90, 90, 90));
        auto draw = [&](const std::vector<FxSticker> &stickers) {
            m_look.settings.stickers = stickers;
            OwnedFrame f = OwnedFrame::fromImage(grey, FxFormat::RGBx);
            return m_proc->handleFrame(f.frame) ? f.toImage() : QImage();
        };
        m_spriteAsks.clear();
        QVERIFY(redCentre(draw({st})).x() > 0);
        QVERIFY(!draw({st}).isNull());
        QCOMPARE(m_spriteAsks.value("dot"), 1);
        m_sprites[QStringLiteral("dot")] = solidSprite(Qt::blue);
        FxSticker other = st;
        other.img = QStringLiteral("other");
        draw({other});
        QCOMPARE(redCentre(draw({st})), QPointF(-1, -1));
        QCOMPARE(m_spriteAsks.value("dot"), 2);
        // A look with nothing on lets them go as well.
        m_sprites[QStringLiteral("dot")] = solidSprite(Qt::red);
        QVERIFY(draw({}).isNull());
        QVERIFY(redCentre(draw({st})).x() > 0);
    }

    void screenStickerFollowsItsAnimation()
    {
        m_sprites[QStringLiteral("dot")] = solidSprite(Qt::red);
        FxSticker st;
        st.img = QStringLiteral("dot");
        st.screen = true;
        st.size = 0.1f;
        st.x = 0.5f;
        st.y = 0.5f;
        st.anim = QStringLiteral("orbit");
        st.count = 1;
        st.w = 0.5f;
        st.h = 0.5f;
        st.period = 4;
        m_look.settings.stickers = {st};
        QImage grey(80, 80, QImage::Format_RGB32);
        grey.fill(QColor(90, 90, 90));
        // t = 0: a quarter of the frame right of the centre; t = 1 s: a quarter turn on, below it.
        struct At {
            float t;
            QPointF where;
        };
        for (const At &at : {At{0, {60, 40}}, At{1, {40, 60}}, At{2, {20, 40}}}) {
            m_time = at.t;
            OwnedFrame f = OwnedFrame::fromImage(grey, FxFormat::RGBx);
            QVERIFY(m_proc->handleFrame(f.frame));
            const QPointF c = redCentre(f.toImage());
            QVERIFY2(QLineF(c, at.where).length() < 1.5,
                     qPrintable(QStringLiteral("t=%1: (%2,%3)").arg(at.t).arg(c.x()).arg(c.y())));
        }
        // A still sticker sits at its place; one that follows faces draws nothing without a face.
        st.anim.clear();
        st.x = 0.25f;
        st.y = 0.75f;
        FxSticker onFace = st;
        onFace.screen = false;
        onFace.x = 0.75f;
        m_look.settings.stickers = {st, onFace};
        OwnedFrame f = OwnedFrame::fromImage(grey, FxFormat::RGBx);
        QVERIFY(m_proc->handleFrame(f.frame));
        QVERIFY(QLineF(redCentre(f.toImage()), QPointF(20, 60)).length() < 1.5);
        // An unknown animation draws nothing; a missing sprite neither.
        st.anim = QStringLiteral("wobble");
        FxSticker missing = st;
        missing.img = QStringLiteral("nope");
        missing.anim.clear();
        m_look.settings.stickers = {st, missing};
        OwnedFrame f2 = OwnedFrame::fromImage(grey, FxFormat::RGBx);
        QVERIFY(m_proc->handleFrame(f2.frame));
        QCOMPARE(redCentre(f2.toImage()), QPointF(-1, -1));
    }

    void backgroundReplacesOnlyTheBackground_data()
    {
        QTest::addColumn<int>("bg");
        QTest::newRow("blur") << 1;
        QTest::newRow("darkened blur") << 3;
        QTest::newRow("gradient") << 4;
        QTest::newRow("photo") << 5;
    }

    void backgroundReplacesOnlyTheBackground()
    {
        QFETCH(int, bg);
        // Person on the left half, background (a fine checkerboard) on the right.
        const int W = 96, H = 64;
        QImage src(W, H, QImage::Format_RGB32);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                src.setPixel(x, y, x < W / 2 ? qRgb(180, 120, 90) : ((x / 2 + y / 2) % 2 ? qRgb(250, 250, 250) : qRgb(10, 10, 10)));
        m_vision->mask = [] {
            QImage m(32, 32, QImage::Format_Grayscale8);
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    m.bits()[y * m.bytesPerLine() + x] = x < 16 ? 255 : 0;
            return m;
        };
        QImage photo(90, 160, QImage::Format_RGB32);
        photo.fill(QColor(0, 200, 0));
        m_sprites[QStringLiteral("beach")] = png(photo);
        auto proc = makeProcessor(); // fresh mask history
        m_look.settings.bg = bg;
        // The guard turns the background off after enough slow frames, and
        // how many frames are slow depends on this machine, not the renderer.
        m_look.settings.budget = 1e6f;
        m_look.settings.bgA = {0, 0, 1};
        m_look.settings.bgB = {0, 0, 1};
        m_look.settings.bgImg = QStringLiteral("beach");
        // No mask yet: nothing drawn over the background.
        OwnedFrame first = OwnedFrame::fromImage(src, FxFormat::RGBx);
        QVERIFY(proc->handleFrame(first.frame));
        QVERIFY(maxDiff(src, first.toImage(), QRect(0, 0, W, H)) <= 1);
        QTRY_VERIFY(!proc->face().busy() && proc->face().mask().image);
        QVERIFY(settle(*proc, src));

        OwnedFrame f = OwnedFrame::fromImage(src, FxFormat::RGBx);
        QVERIFY(proc->handleFrame(f.frame));
        const QImage out = f.toImage();
        const QRect person(4, 4, W / 2 - 12, H - 8), back(W / 2 + 8, 4, W / 2 - 12, H - 8);
        QVERIFY2(maxDiff(src, out, person) <= 2, qPrintable(QString::number(maxDiff(src, out, person))));
        const auto mb = meanColour(out, back);
        double spread = 0; // how far pixels stray from the mean: the checkerboard's contrast
        for (int y = back.top(); y <= back.bottom(); ++y)
            for (int x = back.left(); x <= back.right(); ++x)
                spread = std::max(spread, std::abs(qGreen(out.pixel(x, y)) - mb[1]));
        switch (bg) {
        case 1: // blurred: grey, no checkerboard left
            QVERIFY2(spread < 40, qPrintable(QString::number(spread)));
            QVERIFY(std::abs(mb[1] - 130) < 30);
            break;
        case 3: // blurred and darkened
            QVERIFY(spread < 20);
            QVERIFY(mb[1] < 60);
            break;
        case 4: // flat blue with a faint glow
            QVERIFY(mb[2] > 240 && mb[0] < 40);
            break;
        case 5: // the photo
            QVERIFY(mb[1] > 190 && mb[0] < 10 && mb[2] < 10);
            break;
        }
        // The worker's last job reads the shared vision: let it end here.
        QTRY_VERIFY(!proc->face().busy());
    }

    void makeupPaintsTheLipsOfTheFacePhoto()
    {
        useResources();
        // Where ./dev has installed the models, a missing one is a failure.
        const bool installed = QFileInfo::exists(QStringLiteral(TAMVO_FX_RESOURCES_DIR));
        if (!QFileInfo::exists(fx::resourcePath(QLatin1String(fx::kShapePredictorFile)))) {
            if (installed)
                QFAIL("the shape predictor is missing from the installed face models");
            QSKIP("face models not installed: run tools/install-fx-models.sh");
        }
        // Every frame is drawn at one instant: the face the worker found stays
        // fresh however long its analysis takes on a busy machine.
        FxProcessorEnv e = env(FxFace::create());
        const double at = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        e.clock = [at] { return at; };
        auto proc = FxProcessor::create(e);
        QVERIFY(proc);
        const QImage photo = QImage(QStringLiteral(TAMVO_FIXTURES_DIR "/faces/astronaut.png")).convertToFormat(QImage::Format_RGB32);
        m_look.settings.lip = {0.9f, 0.05f, 0.1f, 1.f};
        // The first frame finds the face in the background.
        OwnedFrame first = OwnedFrame::fromImage(photo, FxFormat::RGBx);
        QVERIFY(proc->handleFrame(first.frame));
        QTRY_VERIFY_WITH_TIMEOUT(proc->face().faces().has_value() && !proc->face().busy(),
                                 tamvo::test::mediaWaitMs(20000));
        QVERIFY(settle(*proc, photo));
        const FxLandmarks L = *proc->face().faces()->main;

        OwnedFrame f = OwnedFrame::fromImage(photo, FxFormat::RGBx);
        QVERIFY(proc->handleFrame(f.frame));
        const QImage out = f.toImage();
        // Inside the lips: between the outer outline's centre and its box.
        float minX = 1, minY = 1, maxX = 0, maxY = 0;
        for (size_t i = 0; i + 1 < L.lipsO.size(); i += 2) {
            minX = std::min(minX, L.lipsO[i]);
            maxX = std::max(maxX, L.lipsO[i]);
            minY = std::min(minY, L.lipsO[i + 1]);
            maxY = std::max(maxY, L.lipsO[i + 1]);
        }
        const int W = photo.width(), H = photo.height();
        const QRect lips(int((minX + 0.3f * (maxX - minX)) * W), int(minY * H), int(0.4f * (maxX - minX) * W), int((maxY - minY) * H));
        const auto before = meanColour(photo, lips), after = meanColour(out, lips);
        QVERIFY2(after[0] - after[1] > before[0] - before[1] + 15,
                 qPrintable(QStringLiteral("lips r-g %1 -> %2").arg(before[0] - before[1]).arg(after[0] - after[1])));
        // The background (top corners) is untouched.
        QVERIFY(maxDiff(photo, out, QRect(0, 0, 60, 60)) <= 1);
        QVERIFY(maxDiff(photo, out, QRect(W - 60, 0, 60, 60)) <= 1);

        // With the face mesh, the makeup atlas is read through the mesh: an
        // atlas whose lipstick mask covers its whole tile paints the whole face.
        if (!proc->face().faces()->mesh) {
            if (QFileInfo::exists(fx::resourcePath(QLatin1String(fx::kMeshModelFile))))
                QFAIL("the face mesh model is installed but found no mesh on the face photo");
            QSKIP("no face mesh model installed");
        }
        QImage atlas(64, 64, QImage::Format_RGB32);
        atlas.fill(Qt::black);
        QPainter(&atlas).fillRect(0, 0, 32, 32, QColor(255, 0, 0));
        m_sprites[QStringLiteral("makeup")] = png(atlas);
        m_look.settings.lip = {0.1f, 0.2f, 0.95f, 1.f};
        OwnedFrame m = OwnedFrame::fromImage(photo, FxFormat::RGBx);
        QVERIFY(settle(*proc, photo));
        QVERIFY(proc->handleFrame(m.frame));
        const QImage meshOut = m.toImage();
        // The nose, halfway from the eyes to the mouth, far from the lips.
        const QPointF eyes((L.eyeL[0] + L.eyeR[0]) / 2 * W, (L.eyeL[1] + L.eyeR[1]) / 2 * H);
        const QPointF mouth((minX + maxX) / 2 * W, (minY + maxY) / 2 * H);
        const QPointF nose = eyes + 0.5 * (mouth - eyes);
        const QRect noseRect(int(nose.x()) - 4, int(nose.y()) - 4, 8, 8);
        const auto n0 = meanColour(photo, noseRect), n1 = meanColour(meshOut, noseRect);
        QVERIFY2(n1[2] - n1[0] > n0[2] - n0[0] + 30,
                 qPrintable(QStringLiteral("nose b-r %1 -> %2").arg(n0[2] - n0[0]).arg(n1[2] - n1[0])));
        QVERIFY(maxDiff(photo, meshOut, QRect(0, 0, 60, 60)) <= 1);
        proc.reset();
    }

    // Frames are drawn on either of two sharing contexts. A texture drawn
    // into from both gets each one's drawing, and a texture made after
    // another is gone (its name free again) is drawn into, never the old one.
    void targetsFollowTheirTextureInEveryContext()
    {
        auto a = FxGlContext::create();
        QVERIFY(a);
        auto b = FxGlContext::create(nullptr, a.get());
        QVERIFY(b);
        auto fill = [](FxTex &t, float red) {
            const bool bound = t.bindTarget();
            glClearColor(red, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glFinish();
            return bound;
        };
        auto redOf = [](FxTex &t) {
            uint8_t px[4] = {};
            if (t.bindTarget())
                glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
            return int(px[0]);
        };
        QVERIFY(a->makeCurrent());
        auto first = FxTex::make(4, 4, GL_RGBA8);
        QVERIFY(first && fill(*first, 1.f));
        a->release();
        QVERIFY(b->makeCurrent());
        QCOMPARE(redOf(*first), 255);
        QVERIFY(fill(*first, 0.f));
        b->release();
        QVERIFY(a->makeCurrent());
        QCOMPARE(redOf(*first), 0);
        first.reset();
        auto second = FxTex::make(4, 4, GL_RGBA8);
        QVERIFY(second && fill(*second, 0.f));
        a->release();
        QVERIFY(b->makeCurrent());
        QVERIFY(fill(*second, 1.f));
        b->release();
        QVERIFY(a->makeCurrent());
        QCOMPARE(redOf(*second), 255);
        second.reset();
        a->release();
    }

    void uniformsFollowTheLook()
    {
        const auto taps = fx::smoothingTaps();
        FxSettings s;
        auto u = fx::mainUniforms(s, std::nullopt, 0, 0, 1280, 720, taps, {});
        QCOMPARE(int(u.size()), 332);
        QCOMPARE(u[4 * 6 + 3], 4.32f); // smoothR without a face
        QCOMPARE(u[4 * 15 + 2], 16.f);
        // A face with eyes 100 px apart.
        FxLandmarks L;
        L.eyeL = {0.4f, 0.4f, 0.02f, 0.01f};
        L.eyeR = {0.4f + 100.f / 1280.f, 0.4f, 0.02f, 0.01f};
        L.lipsO.assign(32, 0.45f);
        L.lipsI.assign(24, 0.45f);
        L.eyePL.assign(24, 0.4f);
        L.eyePR.assign(24, 0.4f);
        L.browL.assign(10, 0.35f);
        L.browR.assign(10, 0.35f);
        L.browT = {0.005f, 0.005f};
        L.nose = {0.44f, 0.5f, 0.43f, 0.5f, 0.45f, 0.5f};
        u = fx::mainUniforms(s, L, 0, 1, 1280, 720, taps, {true, true});
        QCOMPARE(u[4 * 6 + 3], 3.5f);
        QCOMPARE(u[4 * 15 + 2], 8.f);  // light smoothing
        QCOMPARE(u[3], 0.f);            // smoothing switched off
        // The filter's offsets are divided by 255; the photo covers the frame.
        s.filter = matrix({1, 0, 0, 0, 25.5f});
        s.bgImgA = 1;
        u = fx::mainUniforms(s, std::nullopt, 5, 0, 720, 1280, taps, {});
        QCOMPARE(u[4 * 12 + 3], 0.1f);
        QCOMPARE(u[4 * 16], 0.5625f);
        QCOMPARE(u[4 * 16 + 1], 1.f);
    }

    void guardLightensStepByStep()
    {
        FxSettings s;
        s.bg = 1;
        s.smooth = 0.5f;
        FxGuard g;
        g.follow(s);
        QStringList steps;
        QList<int> at;
        for (int frame = 1; frame <= 200; ++frame) {
            const QString step = g.check(s, 30);
            if (!step.isEmpty() || (frame == 145)) {
                steps << step;
                at << frame;
            }
        }
        QCOMPARE(steps, (QStringList{QStringLiteral("bg"), QStringLiteral("smooth"), QString()}));
        QCOMPARE(at, (QList<int>{45, 95, 145}));
        QVERIFY(g.bgOff && g.smoothLight && g.smoothOff);
        // Changing the amount keeps the steps; turning smoothing off clears them.
        s.smooth = 0.3f;
        g.follow(s);
        QVERIFY(g.smoothOff);
        s.smooth = 0;
        g.follow(s);
        QVERIFY(!g.bgOff && !g.smoothLight && !g.smoothOff);
        // Nothing heavy on: triggers change nothing.
        FxSettings light;
        light.filter = matrix({1});
        FxGuard g2;
        for (int i = 0; i < 100; ++i)
            QVERIFY(g2.check(light, 30).isEmpty());
        QVERIFY(!g2.bgOff && !g2.smoothLight);
    }

    void slowStepReachesTheMainThread()
    {
        QStringList reported;
        FxProcessorEnv e = env();
        e.slow = [&reported](const QString &step) {
            QVERIFY(QThread::currentThread() == QCoreApplication::instance()->thread());
            reported << step;
        };
        auto proc = FxProcessor::create(e);
        QVERIFY(proc);
        m_look.settings.smooth = 0.5f;
        m_look.settings.budget = 0; // every frame over budget
        QImage img = patches(16, 16);
        // Rendered on another thread, as the media engine does.
        std::thread worker([&] {
            for (int i = 0; i < 45; ++i) {
                OwnedFrame f = OwnedFrame::fromImage(img, FxFormat::I420);
                proc->handleFrame(f.frame);
            }
        });
        worker.join();
        QTRY_COMPARE(reported, QStringList{QStringLiteral("smooth")});
        QVERIFY(proc->guard().smoothLight);
    }

    void spritesAnimate()
    {
        FxSticker st;
        st.x = 0.3f;
        st.y = 0.6f;
        QCOMPARE(int(fx::spritesAt(st, 5).size()), 1);
        st.anim = QStringLiteral("orbit");
        st.count = 4;
        const auto s = fx::spritesAt(st, 0);
        QCOMPARE(int(s.size()), 4);
        QVERIFY(std::abs(s[0].x - 0.8f) < 1e-5f && std::abs(s[0].y - 0.6f) < 1e-5f);
        QVERIFY(std::abs(s[1].x - 0.3f) < 1e-5f && std::abs(s[1].y - 1.1f) < 1e-5f);
        st.anim = QStringLiteral("twinkle");
        for (const FxSprite &sp : fx::spritesAt(st, 0.f))
            QVERIFY(sp.alpha >= 0 && sp.alpha <= 1);
        st.anim = QStringLiteral("spin");
        QVERIFY(fx::spritesAt(st, 1).empty());
    }

private:
    static void useResources()
    {
        if (qEnvironmentVariableIsEmpty("TAMVO_FX_RESOURCES"))
            qputenv("TAMVO_FX_RESOURCES", QByteArray(TAMVO_FX_RESOURCES_DIR));
    }
};

TAMVO_TEST_CORE_MAIN(FxRenderTest)
#include "FxRenderTest.moc"
