/*
 * Runs the tensor operators and the model readers on inputs small enough to check on paper.
 * Operator tests pass raw float pointers with height, width, channel shapes, let the function fill
 * a buffer the test has already sized, and compare that buffer with the expected values. Channels
 * vary fastest in these buffers, then columns, then rows. The reader tests cover both good and
 * damaged bytes, where a failure must come back as an empty result, with an error text from the
 * model loaders. Slots share no state, and those with a _data partner run once per row.
 */
#include "support/TestEnv.h"

#include "model/FxFlexbuffer.h"
#include "model/FxNet.h"
#include "model/FxOps.h"
#include "model/FxTflite.h"

#include <cmath>

// Each operator against values worked out by hand.
class FxModelOpsTest : public QObject {
    Q_OBJECT

private:
    // Sizes are compared first because the loop indexes want by got's length. The tolerance of
    // 1e-4 leaves room for sums taken in another order than the hand calculation. A mismatch
    // returns from this helper only, so the slot carries on with its next check.
    static void compare(const std::vector<float> &got, const std::vector<float> &want)
    {
        QCOMPARE(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            if (std::fabs(got[i] - want[i]) > 1e-4f)
                QFAIL(qPrintable(QStringLiteral("value %1: got %2, want %3").arg(i).arg(got[i]).arg(want[i])));
        }
    }

private slots:
    void halfFloats_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<float>("value");
        // Half floats have one sign bit, five exponent bits with a bias of 15 and ten fraction
        // bits. 0x3c00 has exponent 15 and so gives 2^0 = 1. 0x0001 has exponent 0 and is
        // subnormal, 2^-24, which needs its own path, as there is no implied leading one.
        QTest::newRow("one") << 0x3c00 << 1.f;
        QTest::newRow("minus two") << 0xc000 << -2.f;
        QTest::newRow("half") << 0x3800 << 0.5f;
        QTest::newRow("zero") << 0x0000 << 0.f;
        QTest::newRow("smallest subnormal") << 0x0001 << 5.9604645e-8f;
        QTest::newRow("largest") << 0x7bff << 65504.f;
    }
    void halfFloats()
    {
        QFETCH(int, bits);
        QFETCH(float, value);
        QCOMPARE(fxHalfToFloat(uint16_t(bits)), value);
    }

    void samePadding_data()
    {
        QTest::addColumn<int>("in");
        QTest::addColumn<int>("kernel");
        QTest::addColumn<int>("stride");
        QTest::addColumn<int>("out");
        QTest::addColumn<int>("before");
        // Even input, stride 2: the extra row goes after (TFLite's rule).
        QTest::newRow("3x3 s2 on 96") << 96 << 3 << 2 << 48 << 0;
        // SAME gives ceil(in / stride) outputs and pads by (out - 1) * stride + kernel - in, with
        // the smaller half before. Here that is 4 + 3 - 5 = 2, so 1 before. For 32 with kernel 5
        // and stride 2 it is 30 + 5 - 32 = 3, so 1 before and 2 after.
        QTest::newRow("3x3 s1 on 5") << 5 << 3 << 1 << 5 << 1;
        QTest::newRow("5x5 s2 on 32") << 32 << 5 << 2 << 16 << 1;
    }
    void samePadding()
    {
        QFETCH(int, in);
        QFETCH(int, kernel);
        QFETCH(int, stride);
        QFETCH(int, out);
        QFETCH(int, before);
        QCOMPARE(fxops::outSize(FxPadding::Same, in, kernel, stride, 1), out);
        // The padding before depends on the output size, so outSize has to be right first; the
        // expected out is passed here to keep the two checks apart.
        QCOMPARE(fxops::padBefore(FxPadding::Same, in, kernel, stride, 1, out), before);
    }

    void conv2dPointwise()
    {
        // 1x2 image, 2 channels in, 3 out: out = W x + b.
        const std::vector<float> in{1, 2, 3, 4};
        const std::vector<float> w{1, 0, 0, 1, 1, 1}; // [3][1][1][2]
        const std::vector<float> b{0.5f, -1, 0};
        // Weights are packed once, in the order output, kernel row, kernel column, input, and the
        // packed form carries the bias too. The second pixel (3, 4) then gives 3 + 0.5, 4 - 1 and
        // 3 + 4 + 0.
        auto packed = fxops::packConv(w.data(), b.data(), 3, 1, 1, 2);
        std::vector<float> out(6), scratch;
        fxops::conv2d(in.data(), {1, 2, 2}, packed, {}, out.data(), {1, 2, 3}, scratch);
        compare(out, {1.5f, 1, 3, 3.5f, 3, 7});
    }

    void conv2dStridedSameWithRelu()
    {
        // 3x3 single channel, 2x2 kernel of ones, stride 2, SAME: outputs 2x2,
        // padding after only; a negative bias makes relu cut the corner.
        const std::vector<float> in{1, 2, 3, 4, 5, 6, 7, 8, 9};
        const std::vector<float> w{1, 1, 1, 1};
        const std::vector<float> b{-10};
        auto packed = fxops::packConv(w.data(), b.data(), 1, 2, 2, 1);
        FxConvParams p;
        p.strideH = p.strideW = 2;
        p.act = FxActivation::Relu;
        std::vector<float> out(4), scratch;
        // No padding after the image is passed. The 2x2 output shape alone makes the last windows
        // run over the edge, and the pixels they lack add nothing to the sum.
        fxops::conv2d(in.data(), {3, 3, 1}, packed, p, out.data(), {2, 2, 1}, scratch);
        // windows: [1,2,4,5]=12, [3,6]=9, [7,8]=15, [9]=9; minus 10, relu
        compare(out, {2, 0, 5, 0});
    }

    void conv2dManyChannelsMatchesDirectSum()
    {
        // More rows and channels than one register block holds, with remainders.
        const int H = 5, W = 3, Cin = 7, Cout = 19, K = 3;
        // 19 outputs and 7 inputs are odd counts, so blocks of an even width leave a rest to
        // handle. The fill patterns repeat every 11 and 7 values and mix signs, so a swapped
        // channel or weight is likely to show in the sums.
        std::vector<float> in(H * W * Cin), w(Cout * K * K * Cin), b(Cout);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = float((i * 37) % 11) / 10.f - 0.5f;
        for (size_t i = 0; i < w.size(); ++i)
            w[i] = float((i * 13) % 7) / 7.f - 0.4f;
        for (int o = 0; o < Cout; ++o)
            b[o] = 0.1f * o;
        std::vector<float> want(H * W * Cout);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                for (int o = 0; o < Cout; ++o) {
                    float s = b[o];
                    for (int ky = 0; ky < K; ++ky)
                        for (int kx = 0; kx < K; ++kx) {
                            // The 1 taken off is the padding before, and must match padTop and
                            // padLeft below. Taps that fall outside the image are skipped, which
                            // equals padding with zeros.
                            const int iy = y + ky - 1, ix = x + kx - 1;
                            if (iy < 0 || iy >= H || ix < 0 || ix >= W)
                                continue;
                            for (int c = 0; c < Cin; ++c)
                                s += in[(iy * W + ix) * Cin + c] * w[((o * K + ky) * K + kx) * Cin + c];
                        }
                    want[(y * W + x) * Cout + o] = s;
                }
        auto packed = fxops::packConv(w.data(), b.data(), Cout, K, K, Cin);
        FxConvParams p;
        p.padTop = p.padLeft = 1;
        std::vector<float> out(want.size()), scratch;
        fxops::conv2d(in.data(), {H, W, Cin}, packed, p, out.data(), {H, W, Cout}, scratch);
        compare(out, want);
    }

    void depthwise()
    {
        // 2x2 image, 2 channels; 3x3 kernel SAME stride 1; channel 1 kernel is all ones,
        // channel 0 only the centre tap (times 2).
        const std::vector<float> in{1, 10, 2, 20, 3, 30, 4, 40};
        std::vector<float> w(9 * 2, 0.f);
        // Depthwise weights are stored tap by tap with the channels inside, so t * 2 + 1 is
        // channel 1 of tap t, and tap 4 is the centre of the 3x3 kernel.
        for (int t = 0; t < 9; ++t)
            w[t * 2 + 1] = 1;
        w[4 * 2] = 2;
        const std::vector<float> b{0, 1};
        FxConvParams p;
        p.padTop = p.padLeft = 1;
        std::vector<float> out(8);
        fxops::depthwiseConv2d(in.data(), {2, 2, 2}, w.data(), b.data(), 3, 3, 1, p, out.data(), {2, 2, 2});
        // With a padding of 1 each 3x3 window covers the whole 2x2 image, so channel 1 is 10 + 20
        // + 30 + 40 + 1 = 101 everywhere. Channel 0 is just twice its own pixel, which shows that
        // channels do not mix.
        compare(out, {2, 101, 4, 101, 6, 101, 8, 101});
    }

    void preluAndActivations()
    {
        const std::vector<float> in{-2, 3, -1, -4};
        const std::vector<float> alpha{0.5f, 0.25f};
        std::vector<float> out(4);
        fxops::prelu(in.data(), alpha.data(), 2, 2, out.data());
        // There is one slope per channel, used only for negative inputs: -2 * 0.5 = -1 and -4 *
        // 0.25 = -1, while 3 passes unchanged.
        compare(out, {-1, 3, -0.5f, -1});

        const std::vector<float> x{-4, -1, 0, 2, 7};
        std::vector<float> y(5);
        fxops::hardSwish(x.data(), 5, y.data());
        // hardSwish is x * relu6(x + 3) / 6. It is 0 from -3 down and x itself from 3 up, so -1
        // gives -1 * 2 / 6 and 2 gives 2 * 5 / 6.
        compare(y, {0, -1.f / 3.f, 0, 2 * 5.f / 6.f, 7});
        fxops::relu(x.data(), 5, y.data());
        compare(y, {0, 0, 0, 2, 7});
        fxops::relu6(x.data(), 5, y.data());
        compare(y, {0, 0, 0, 2, 6});
        fxops::logistic(x.data(), 5, y.data());
        compare(y, {1 / (1 + std::exp(4.f)), 1 / (1 + std::exp(1.f)), 0.5f, 1 / (1 + std::exp(-2.f)),
                    1 / (1 + std::exp(-7.f))});
    }

    void addAndMulBroadcast()
    {
        const std::vector<float> a{1, 2, 3, 4}; // 1x2x2
        const std::vector<float> same{10, 20, 30, 40};
        const std::vector<float> perChannel{2, 3}; // 1x1x2
        std::vector<float> out(4);
        fxops::binary(fxops::Binary::Add, a.data(), {1, 2, 2}, same.data(), {1, 2, 2}, out.data(), {1, 2, 2},
                      FxActivation::None);
        compare(out, {11, 22, 33, 44});
        fxops::binary(fxops::Binary::Mul, a.data(), {1, 2, 2}, perChannel.data(), {1, 1, 2}, out.data(), {1, 2, 2},
                      FxActivation::None);
        // The 1x1x2 operand is repeated for each pixel, so channel 0 is multiplied by 2 and
        // channel 1 by 3. The activation comes after the operation: in the last case 4 + 3 = 7 is
        // cut to 6.
        compare(out, {2, 6, 6, 12});
        fxops::binary(fxops::Binary::Add, a.data(), {1, 2, 2}, perChannel.data(), {1, 1, 2}, out.data(), {1, 2, 2},
                      FxActivation::Relu6);
        compare(out, {3, 5, 5, 6});
    }

    void pools()
    {
        // 3x3 single channel.
        const std::vector<float> in{1, 5, 2, 4, 3, 9, 0, 7, 6};
        FxConvParams p;
        p.strideH = p.strideW = 2;
        std::vector<float> out(1);
        fxops::pool2d(true, in.data(), {3, 3, 1}, 2, 2, p, out.data(), {1, 1, 1}); // VALID
        compare(out, {5});
        // SAME average: edge windows count only the pixels inside.
        std::vector<float> avg(4);
        // The parameters are those of the VALID case; only the larger output shape lets windows
        // run over the edge. The top right window holds just 2 and 9, so the divisor is 2, not 4,
        // and the corner is 6 / 1.
        fxops::pool2d(false, in.data(), {3, 3, 1}, 2, 2, p, avg.data(), {2, 2, 1});
        compare(avg, {13.f / 4, 11.f / 2, 7.f / 2, 6});
        std::vector<float> global(1);
        FxConvParams g;
        g.strideH = g.strideW = 3;
        fxops::pool2d(false, in.data(), {3, 3, 1}, 3, 3, g, global.data(), {1, 1, 1});
        compare(global, {37.f / 9});
    }

    void padChannelsAndRows()
    {
        const std::vector<float> in{1, 2}; // 1x1x2
        // Pairs of before and after for rows, columns and channels: one row above, one column to
        // the right, two channels behind. The two input values therefore land at the start of the
        // second row, at index 8.
        const int pads[6] = {1, 0, 0, 1, 0, 2};
        std::vector<float> out(2 * 2 * 4);
        fxops::pad(in.data(), {1, 1, 2}, pads, out.data(), {2, 2, 4});
        compare(out, {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0});
    }

    void resizeBilinear_data()
    {
        QTest::addColumn<bool>("alignCorners");
        QTest::addColumn<bool>("halfPixel");
        QTest::addColumn<std::vector<float>>("want");
        // 1x2 -> 1x4 along x: values 0 and 4.
        QTest::newRow("half pixel centres") << false << true << std::vector<float>{0, 1, 3, 4};
        QTest::newRow("plain") << false << false << std::vector<float>{0, 2, 4, 4};
        QTest::newRow("align corners") << true << false << std::vector<float>{0, 4.f / 3, 8.f / 3, 4};
    }
    void resizeBilinear()
    {
        QFETCH(bool, alignCorners);
        QFETCH(bool, halfPixel);
        QFETCH(std::vector<float>, want);
        const std::vector<float> in{0, 4};
        std::vector<float> out(4);
        fxops::resizeBilinear(in.data(), {1, 2, 1}, out.data(), {1, 4, 1}, alignCorners, halfPixel);
        compare(out, want);
    }

    void transposeConvBias()
    {
        // 1x2 input, 1 channel, 2x2 kernel stride 2 -> 2x4.
        const std::vector<float> in{1, 2};
        const std::vector<float> w{1, 2, 3, 4}; // [1][2][2][1]
        const std::vector<float> b{0.5f};
        std::vector<float> out(8);
        fxops::transposeConvBias(in.data(), {1, 2, 1}, w.data(), b.data(), 2, 2, 2, 2, 0, 0, out.data(), {2, 4, 1});
        // Each input pixel stamps the kernel, scaled by its value, into the output. With the
        // stride equal to the kernel size the stamps do not overlap: the top row is 1, 2, 2, 4
        // plus the bias, which is added once per output value.
        compare(out, {1.5f, 2.5f, 2.5f, 4.5f, 3.5f, 4.5f, 6.5f, 8.5f});
    }

    void stridedSlice()
    {
        // 1x1x2x3, second row, every other channel.
        const std::vector<float> in{1, 2, 3, 4, 5, 6};
        const int inShape[4] = {1, 1, 2, 3}, begin[4] = {0, 0, 1, 0}, stride[4] = {1, 1, 1, 2}, outShape[4] = {1, 1, 1, 2};
        std::vector<float> out(2);
        // No end index is passed, as outShape sets how many steps are taken on each axis. Starting
        // at flat index 3 with a channel step of 2 reads indices 3 and 5, the values 4 and 6.
        fxops::stridedSlice(in.data(), inShape, begin, stride, outShape, out.data());
        compare(out, {4, 6});
    }

    void landmarksToTransformMatrix_data()
    {
        QTest::addColumn<std::vector<float>>("landmarks"); // x, y, z triples
        QTest::addColumn<std::vector<float>>("want");      // first two rows
        // Level eye line: the box [0,2] x [-1,1] scaled 1.5 onto a 4 x 4 grid.
        QTest::newRow("level") << std::vector<float>{0, 0, 0, 2, 0, 0, 1, -1, 0, 1, 1, 0}
                               << std::vector<float>{0.75f, 0, 0, -0.5f, 0, 0.75f, 0, -1.5f};
        // Line pointing down the image: the crop turns a quarter.
        QTest::newRow("quarter turn") << std::vector<float>{0, 0, 0, 0, 2, 0, 1, 1, 0}
                                      << std::vector<float>{0, -0.375f, 0, 1.25f, 0.75f, 0, 0, -0.5f};
    }
    void landmarksToTransformMatrix()
    {
        QFETCH(std::vector<float>, landmarks);
        QFETCH(std::vector<float>, want);
        const int count = int(landmarks.size() / 3);
        std::vector<int> subset;
        for (int i = 0; i < count; ++i)
            subset.push_back(i);
        std::vector<float> m(16);
        // Landmarks 0 and 1 give the direction of the line, while subset names those that span the
        // box. The values per landmark come before the count here, the reverse of
        // transformLandmarks.
        fxops::landmarksToTransformMatrix(landmarks.data(), 3, count, 0, 1, 0.f, subset, 4, 4, 1.5f, 1.5f, m.data());
        compare(std::vector<float>(m.begin(), m.begin() + 8), want);
        // The lower rows leave z and the fourth coordinate as they are, so the result can be used
        // as a full 4x4 matrix.
        compare(std::vector<float>(m.begin() + 8, m.end()), {0, 0, 1, 0, 0, 0, 0, 1});
    }

    void transformTensorBilinear()
    {
        const std::vector<float> in{1, 2, 3, 4}; // 2x2x1
        std::vector<float> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        std::vector<float> out(4);
        fxops::transformTensorBilinear(in.data(), {2, 2, 1}, identity.data(), out.data(), {2, 2, 1});
        compare(out, in);
        // Half scale about the pixel centres: the first sample falls outside, the last between all four.
        std::vector<float> half{0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        fxops::transformTensorBilinear(in.data(), {2, 2, 1}, half.data(), out.data(), {2, 2, 1});
        // The sample positions are -0.25 and 0.25. Any position below 0 gives 0 rather than the
        // edge value, unlike in resizeBilinear. At (0.25, 0.25) the weights are 0.5625, 0.1875,
        // 0.1875 and 0.0625, which sum to 1.75.
        compare(out, {0, 0, 0, 1.75f});
    }

    void transformLandmarks()
    {
        const std::vector<float> m{0, -1, 0, 5, 1, 0, 0, -2, 0, 0, 1, 0, 0, 0, 0, 1};
        const std::vector<float> in{1, 2, 9, 0, 0, 8};
        std::vector<float> out(6);
        fxops::transformLandmarks(in.data(), 2, 3, m.data(), out.data());
        // The matrix turns and shifts: x' = -y + 5 and y' = x - 2, so (1, 2) becomes (3, -1). The
        // z values 9 and 8 come through unchanged.
        compare(out, {3, -1, 9, 5, -2, 8});
    }

    void flexbufferMap()
    {
        // {"a": 7, "v": [1, 2]} laid out by hand with one-byte widths.
        const std::vector<uint8_t> bytes{'a', 0, 'v', 0, 2, 1, 2, 2, 8, 7, 2, 1, 2, 7, 9, 4, 44, 4, 36, 1};
        const auto map = fxReadFlexMap(bytes);
        QVERIFY(map);
        QCOMPARE(map->size(), size_t(2));
        QCOMPARE(map->at("a").number, 7.0);
        QVERIFY(map->at("v").isVector);
        QCOMPARE(map->at("v").vector, (std::vector<double>{1, 2}));
        // Cut short or pointing outside: no map.
        QVERIFY(!fxReadFlexMap(std::vector<uint8_t>(bytes.begin() + 5, bytes.end())));
        std::vector<uint8_t> bad = bytes;
        // 40 is more than the 20 bytes there are, so no step back of that length can end inside
        // the buffer.
        bad[17] = 40;
        QVERIFY(!fxReadFlexMap(bad));
    }

    void damagedModelsAreRejected_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        // The lengths are given because the bytes contain zeros; without them QByteArray would
        // stop at the first one and the row would test a much shorter input.
        QTest::newRow("wrong identifier") << QByteArray("\x08\0\0\0NOPE\0\0\0\0", 12);
        QTest::newRow("root past the end") << QByteArray("\xff\xff\0\0TFL3", 8);
        QTest::newRow("vtable outside") << QByteArray("\x08\0\0\0TFL3\xff\xff\xff\x7f", 12);
    }
    void damagedModelsAreRejected()
    {
        QFETCH(QByteArray, bytes);
        std::string error;
        auto model = FxTfliteModel::parse(std::vector<uint8_t>(bytes.begin(), bytes.end()), &error);
        QVERIFY(!model);
        QVERIFY(!error.empty());
    }

    void elementCount_data()
    {
        QTest::addColumn<QList<int>>("shape");
        QTest::addColumn<qint64>("count");
        QTest::newRow("scalar") << QList<int>{} << qint64(1);
        QTest::newRow("image") << QList<int>{1, 192, 192, 3} << qint64(110592);
        // A zero dimension makes the count 0, not an error, however large the other dimensions
        // are.
        QTest::newRow("zero dimension") << QList<int>{0, 1 << 30, 1 << 30} << qint64(0);
        QTest::newRow("negative") << QList<int>{2, -1} << qint64(-1);
        // Each step stays in range, the product would not: refused before
        // it is multiplied (it used to overflow first).
        QTest::newRow("overflowing") << QList<int>{65536, 65536, 65536, 65536} << qint64(-1);
        // 2^30 * 2^11 = 2^41 would fit in 64 bits, so this row tests the function's own limit and
        // not overflow.
        QTest::newRow("past the limit") << QList<int>{1 << 30, 1 << 11} << qint64(-1);
    }
    void elementCount()
    {
        QFETCH(QList<int>, shape);
        QFETCH(qint64, count);
        QCOMPARE(qint64(fxElementCount(std::vector<int>(shape.begin(), shape.end()))), count);
    }

    void missingModelFileIsAnError()
    {
        std::string error;
        // A file that cannot be opened must give an empty result and a message, so callers can
        // report the cause.
        QVERIFY(!FxNet::load("/nonexistent/model.tflite", &error));
        QVERIFY(!error.empty());
    }
};

TAMVO_TEST_CORE_MAIN(FxModelOpsTest)
#include "FxModelOpsTest.moc"
