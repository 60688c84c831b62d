// The faster passes held to the reference that draws every stage over the
// whole frame, on the fixture portrait with a steady face: per look, the mean
// difference stays under 2 levels (of 255) and no pixel is off by more than 16.
#include "support/TestEnv.h"

#include "FxFaceSynth.h"
#include "FxProcessor.h"
#include "FxRenderFixtures.h"

#include <QDateTime>
#include <QPainter>
#include <QScopeGuard>

#include <condition_variable>
#include <mutex>
#include <optional>

Q_DECLARE_METATYPE(FxSettings)

namespace {

constexpr int kW = 1280, kH = 720;

FxSettings::Colour colour(float r, float g, float b, float a)
{
    return {r, g, b, a};
}

FxSettings makeupLook()
{
    FxSettings s;
    s.lip = colour(0.8f, 0.1f, 0.2f, 0.8f);
    s.gloss = 0.5f;
    s.blush = colour(0.9f, 0.4f, 0.4f, 0.5f);
    s.shadow = colour(0.4f, 0.2f, 0.5f, 0.6f);
    s.liner = colour(0.05f, 0.05f, 0.05f, 0.7f);
    s.lash = colour(0.02f, 0.02f, 0.02f, 0.7f);
    s.brow = colour(0.25f, 0.15f, 0.1f, 0.5f);
    s.contour = colour(0.5f, 0.35f, 0.3f, 0.4f);
    s.highlight = colour(1.f, 0.95f, 0.9f, 0.4f);
    s.flush = colour(0.9f, 0.3f, 0.35f, 0.4f);
    s.freckles = colour(0.45f, 0.3f, 0.2f, 0.5f);
    s.iris = colour(0.2f, 0.5f, 0.8f, 0.6f);
    return s;
}

// Holds the face worker's analyses while it is shut: nothing it finds lands
// between two frames that must see the same face and mask.
struct WorkerGate {
    std::mutex lock;
    std::condition_variable opened;
    bool shut = false;

    void close()
    {
        std::lock_guard guard(lock);
        shut = true;
    }
    void open()
    {
        {
            std::lock_guard guard(lock);
            shut = false;
        }
        opened.notify_all();
    }
    void pass()
    {
        std::unique_lock guard(lock);
        opened.wait(guard, [this] { return !shut; });
    }
};

} // namespace

class FxRenderParityTest : public QObject {
    Q_OBJECT

    FxSettings m_look;
    QHash<QString, QByteArray> m_sprites;
    // Held while a pair is drawn, so both frames see the face at one age.
    std::optional<double> m_frozen;
    std::shared_ptr<WorkerGate> m_gate = std::make_shared<WorkerGate>();

    std::unique_ptr<FxProcessor> make()
    {
        FxProcessorEnv e;
        e.look = [this] { return FxProcessorEnv::Look{m_look, false}; };
        e.spriteBytes = [this](const QString &id) { return m_sprites.value(id); };
        e.animationTime = [] { return 0.75f; };
        e.clock = [this] { return m_frozen.value_or(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0); };
        e.face = FxFace::create(std::make_shared<PortraitVision>(), [] { return nullptr; });
        return FxProcessor::create(e);
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("EGL_PLATFORM", "surfaceless");
        TamvoFxMesh::setProvider([gate = m_gate](const QImage &, qint64) {
            gate->pass();
            return std::optional<FxValues>(synthMesh());
        });
    }

    void cleanupTestCase() { TamvoFxMesh::setProvider({}); }

    void fasterPassesMatchTheReference_data()
    {
        QTest::addColumn<FxSettings>("look");
        QTest::addColumn<bool>("atlas");
        FxSettings skin;
        skin.smooth = 0.8f;
        skin.whiten = 0.5f;
        skin.sharpen = 0.4f;
        QTest::newRow("skin") << skin << false;
        FxSettings shape = skin;
        shape.eyes = 0.6f;
        shape.slim = 0.7f;
        shape.nose = 0.6f;
        QTest::newRow("shaping") << shape << false;
        QTest::newRow("makeup by the landmarks") << makeupLook() << false;
        QTest::newRow("makeup through the mesh") << makeupLook() << true;
        FxSettings full = makeupLook();
        full.smooth = 0.6f;
        full.whiten = 0.3f;
        full.eyes = 0.3f;
        full.filter = std::array<float, 20>{1.05f, 0, 0, 0, 5, 0, 1, 0, 0, 0, 0, 0, 0.95f, 0, 0, 0, 0, 0, 1, 0};
        full.bg = 1;
        FxSticker star;
        star.img = QStringLiteral("star");
        star.screen = true;
        star.anim = QStringLiteral("twinkle");
        star.count = 8;
        full.stickers = {star};
        QTest::newRow("full look") << full << true;
    }

    void fasterPassesMatchTheReference()
    {
        QFETCH(FxSettings, look);
        QFETCH(bool, atlas);
        m_frozen.reset();
        m_look = look;
        // What the guard lightens depends on how fast this machine draws.
        m_look.budget = 1e6f;
        m_sprites.clear();
        QImage sticker(32, 32, QImage::Format_ARGB32_Premultiplied);
        sticker.fill(QColor(255, 200, 0, 200));
        m_sprites[QStringLiteral("star")] = pngBytes(sticker);
        if (atlas) {
            // Even masks: a mesh that shifts by a fraction of a pixel from one
            // frame to the next changes no mask value inside the face.
            QImage sheet(256, 256, QImage::Format_RGB32);
            sheet.fill(QColor(150, 150, 150));
            m_sprites[QStringLiteral("makeup")] = pngBytes(sheet);
        }
        auto proc = make();
        QVERIFY(proc);
        const OwnedFrame source = OwnedFrame::fromImage(portraitFrame(), FxFormat::I420);
        // Until the face and the mask are there and their histories settle.
        // Every variant built ahead, so no frame of the pair waits on one.
        for (int i = 0; i < 25 || (i < 1000 && (!proc->face().faces() || proc->warming())); ++i) {
            OwnedFrame f = source;
            QVERIFY(proc->handleFrame(f.frame));
            QTest::qWait(5);
        }
        QVERIFY(!proc->warming());
        QVERIFY(proc->face().faces().has_value());
        // The same frame, back to back: the faster passes, then every stage
        // over the whole frame, with the worker's last analysis in and the next
        // one held until both are drawn. Both are drawn at the instant that
        // analysis landed, so the face is at full strength however long this
        // machine took to get here.
        QVERIFY(QTest::qWaitFor([&] { return !proc->face().busy(); }, tamvo::test::mediaWaitMs(10000)));
        m_gate->close();
        auto reopen = qScopeGuard([this, &proc] {
            m_gate->open();
            m_frozen.reset();
            // The held analysis ends before the processor goes.
            (void)QTest::qWaitFor([&] { return !proc->face().busy(); }, tamvo::test::mediaWaitMs(10000));
        });
        OwnedFrame a = source, b = source;
        m_frozen = proc->face().faces()->seen;
        QVERIFY(proc->handleFrame(b.frame));
        proc->setExact(true);
        QVERIFY(proc->handleFrame(a.frame));
        proc->setExact(false);
        const QImage ra = a.toImage(), fb = b.toImage(), src = source.toImage();
        double sum = 0, worst = 0, changed = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const QRgb p = ra.pixel(x, y), q = fb.pixel(x, y), s = src.pixel(x, y);
                const int d[3] = {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                  std::abs(qBlue(p) - qBlue(q))};
                sum += d[0] + d[1] + d[2];
                worst = std::max({worst, double(d[0]), double(d[1]), double(d[2])});
                changed += std::abs(qRed(p) - qRed(s)) + std::abs(qGreen(p) - qGreen(s)) + std::abs(qBlue(p) - qBlue(s));
            }
        const double mean = sum / (3.0 * kW * kH);
        // The look did change the picture.
        QVERIFY2(changed / (3.0 * kW * kH) > 0.2, qPrintable(QStringLiteral("look changed %1").arg(changed / (3.0 * kW * kH))));
        QVERIFY2(mean < 2.0 && worst <= 16, qPrintable(QStringLiteral("mean %1, worst %2").arg(mean).arg(worst)));
    }
};

TAMVO_TEST_CORE_MAIN(FxRenderParityTest)
#include "FxRenderParityTest.moc"
