/*
 * Reads and writes the effects state that travels as a map or JSON, and supplies the colour
 * filters and emoji placements its names refer to. Input is checked on the way in: absent values
 * fall back to defaults, while values of the wrong kind can reject the whole state. Filter and
 * sticker names are not checked there; an unknown name simply finds no matrix or no emoji later. A
 * filter is a matrix of four rows of five, for red, green, blue and alpha, with the offset last in
 * each row.
 */
#include "look/LiveFx.h"

#include "core/I18n.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace tamvo::app {

namespace {

// Accepts only real number types. QVariant would also convert a string such as "0.5" or a bool,
// and those are refused here.
std::optional<double> settingNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    default:
        return std::nullopt;
    }
}

// Covers both a missing key, which gives an invalid QVariant, and a JSON null.
bool isAbsent(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Goes through decimal text so the result is the double nearest to the short decimal: 0.123456 at
// 4 places gives 0.1235.
double rounded(double value, int places)
{
    return QString::number(value, 'f', places).toDouble();
}

// Blends each channel with the pixel's luminance, using the Rec. 709 weights. Each colour row sums
// to 1, so greys stay as they are. With s = 1 nothing changes; with s = 0 all three rows are equal
// and pure red becomes an even grey of 54. Above 1 colours move away from grey.
FxMatrix saturation(double s)
{
    const double t = 1 - s, r = 0.2126 * t, g = 0.7152 * t, b = 0.0722 * t;
    return {r + s, g, b, 0, 0, r, g + s, b, 0, 0, r, g, b + s, 0, 0, 0, 0, 0, 1, 0};
}

// Each channel scaled and offset on its own.
FxMatrix channels(double rs, double ro, double gs, double go, double bs, double bo)
{
    // Offsets are in 0 to 255 units: "warm" takes a red of 100 to 100 * 1.1 + 10 = 120 and a blue
    // of 100 to 88 - 6 = 82.
    return {rs, 0, 0, 0, ro, 0, gs, 0, 0, go, 0, 0, bs, 0, bo, 0, 0, 0, 1, 0};
}

struct Filter {
    const char *id;
    const char *label;
    std::optional<FxMatrix> matrix;
};

// The order here is also the order of ids(). "none" is a known filter without a matrix, so it
// leaves a picture alone.
const QList<Filter> &filters()
{
    static const QList<Filter> list = {
        {"none", "Normal", std::nullopt},
        {"bright", "Iluminar", channels(1.08, 14, 1.08, 14, 1.08, 14)},
        {"warm", "Quente", channels(1.1, 10, 1.03, 4, 0.88, -6)},
        {"cool", "Frio", channels(0.92, -4, 1.0, 2, 1.12, 12)},
        {"rosy", "Rosado", channels(1.08, 12, 0.97, 0, 1.02, 8)},
        {"vivid", "Vivo", saturation(1.45)},
        {"bw", "Preto e branco", saturation(0)},
        {"vintage", "Antigo",
         FxMatrix{0.393, 0.769, 0.189, 0, 0, 0.349, 0.686, 0.168, 0, 0, 0.272, 0.534, 0.131, 0, 0, 0, 0, 0, 1, 0}},
    };
    return list;
}

const Filter *filterOf(const QString &id)
{
    for (const Filter &f : filters())
        if (id == QLatin1String(f.id))
            return &f;
    return nullptr;
}

} // namespace

// A missing field keeps its default, but a field that is present and not a number rejects the
// whole box.
std::optional<FaceBox> FaceBox::fromMap(const QVariantMap &map)
{
    FaceBox box;
    const std::pair<const char *, double *> fields[] = {{"x", &box.x},       {"y", &box.y}, {"w", &box.w},
                                                        {"h", &box.h},       {"roll", &box.roll},
                                                        {"yaw", &box.yaw}};
    for (const auto &[key, slot] : fields) {
        const QVariant v = map.value(QLatin1String(key));
        if (isAbsent(v))
            continue;
        const auto n = settingNumber(v);
        if (!n)
            return std::nullopt;
        *slot = std::isfinite(*n) ? *n : 0;
    }
    // Runs after NaN and infinity were turned into 0 above, since std::clamp would let NaN
    // through. Positions may lie outside 0 to 1: an x of 3.5 becomes 2, and a width of -0.2
    // becomes 0.
    box.x = std::clamp(box.x, -1.0, 2.0);
    box.y = std::clamp(box.y, -1.0, 2.0);
    box.w = std::clamp(box.w, 0.0, 2.0);
    box.h = std::clamp(box.h, 0.0, 2.0);
    box.roll = std::clamp(box.roll, -360.0, 360.0);
    box.yaw = std::clamp(box.yaw, -360.0, 360.0);
    return box;
}

// Yaw is not written, so a box read back from this map has the default yaw.
QVariantMap FaceBox::toMap() const
{
    return {{QStringLiteral("x"), rounded(x, 4)},
            {QStringLiteral("y"), rounded(y, 4)},
            {QStringLiteral("w"), rounded(w, 4)},
            {QStringLiteral("h"), rounded(h, 4)},
            {QStringLiteral("roll"), rounded(roll, 1)}};
}

// An absent value gives the default state; anything else that is not a map gives none.
std::optional<LiveFxState> LiveFxState::fromMap(const QVariant &value)
{
    LiveFxState state;
    if (isAbsent(value))
        return state;
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value.toMap();
    auto text = [&map](const char *key, const QString &dflt) {
        const QVariant v = map.value(QLatin1String(key));
        return isAbsent(v) ? dflt : v.toString();
    };
    state.filter = text("filter", state.filter);
    state.sticker = text("sticker", state.sticker);
    state.fit = text("fit", state.fit);
    const QVariant faces = map.value(QStringLiteral("faces"));
    if (isAbsent(faces))
        return state;
    if (faces.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    for (const QVariant &e : faces.toList()) {
        // An entry that is not a map is skipped, whereas a map with a bad field fails the whole
        // state.
        if (e.typeId() != QMetaType::QVariantMap)
            continue;
        const auto face = FaceBox::fromMap(e.toMap());
        if (!face)
            return std::nullopt;
        // Boxes beyond the limit are dropped, though they have already been parsed, so a bad one
        // there still rejects the state.
        if (state.faces.size() < maxFaces)
            state.faces << *face;
    }
    return state;
}

std::optional<LiveFxState> LiveFxState::fromJson(const QJsonValue &value)
{
    return fromMap(value.toVariant());
}

QVariantMap LiveFxState::toMap() const
{
    QVariantList list;
    for (const FaceBox &f : faces)
        list << f.toMap();
    return {{QStringLiteral("filter"), filter},
            {QStringLiteral("sticker"), sticker},
            {QStringLiteral("fit"), fit},
            {QStringLiteral("faces"), list}};
}

QJsonObject LiveFxState::toJson() const
{
    return QJsonObject::fromVariantMap(toMap());
}

namespace LiveFilters {

const QStringList &ids()
{
    static const QStringList list = [] {
        QStringList out;
        for (const Filter &f : filters())
            out << QLatin1String(f.id);
        return out;
    }();
    return list;
}

// Empty both for "none" and for an unknown id; callers cannot tell them apart here.
std::optional<FxMatrix> matrix(const QString &id)
{
    const Filter *f = filterOf(id);
    return f ? f->matrix : std::nullopt;
}

// Moves each entry from the identity matrix towards the filter's by the amount, capped at 1.
// "bright" at 0.5 gives scales of 1.04 and offsets of 7.
std::optional<QList<double>> withAmount(const QString &id, double amount)
{
    const auto m = matrix(id);
    // Written as a negation so that NaN is turned away along with zero and negative amounts.
    if (!m || !(amount > 0))
        return std::nullopt;
    const double k = std::clamp(amount, 0.0, 1.0);
    QList<double> out;
    for (int i = 0; i < 20; ++i) {
        // The diagonal of a matrix with five columns falls on indexes 0, 6, 12 and 18.
        const double identity = (i % 6 == 0 && i < 19) ? 1.0 : 0.0;
        out << identity + ((*m)[size_t(i)] - identity) * k;
    }
    return out;
}

QString label(const QString &id)
{
    const Filter *f = filterOf(id);
    return t(QString::fromUtf8(f ? f->label : "Normal"));
}

QImage applyMatrix(const FxMatrix &m, const QImage &picture)
{
    // Gives straight, not premultiplied, channels, which the offsets need. The data may still be
    // shared with the source; scanLine detaches it before the first write, so the caller's picture
    // stays unchanged. A null picture has no rows and comes back null.
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    // Single precision with the rounding folded into the offsets: a video
    // frame a viewer watches goes through here.
    float f[20];
    // Every fifth entry is an offset. The half makes the cut in int() round to nearest: 119.6
    // becomes 120.1, then 120.
    for (int i = 0; i < 20; ++i)
        f[i] = float(m[size_t(i)]) + (i % 5 == 4 ? 0.5f : 0.f);
    // Limits before converting, as scaled values can leave the byte range: white through "vintage"
    // reaches 344 in red and is held at 255, while blue comes to 239.
    auto channel = [](float v) { return v <= 0.f ? 0 : v >= 255.f ? 255 : int(v); };
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            const float r = float(qRed(p)), g = float(qGreen(p)), b = float(qBlue(p)), a = float(qAlpha(p));
            line[x] = qRgba(channel(f[0] * r + f[1] * g + f[2] * b + f[3] * a + f[4]),
                            channel(f[5] * r + f[6] * g + f[7] * b + f[8] * a + f[9]),
                            channel(f[10] * r + f[11] * g + f[12] * b + f[13] * a + f[14]),
                            channel(f[15] * r + f[16] * g + f[17] * b + f[18] * a + f[19]));
        }
    }
    return out;
}

// Without a matrix the picture is returned in its own format, so the result is not always ARGB32.
QImage apply(const QString &id, const QImage &picture)
{
    const auto m = matrix(id);
    return m ? applyMatrix(*m, picture) : picture;
}

} // namespace LiveFilters

namespace LiveEmoji {

// A name without a row, such as "cat" or "halo", gives an empty list.
QList<FxEmoji> of(const QString &sticker)
{
    static const QHash<QString, QList<FxEmoji>> table = {
        {QStringLiteral("glasses"), {{QStringLiteral("\U0001F576\uFE0F"), 0.5, 0.42, 1.0}}},
        {QStringLiteral("crown"), {{QStringLiteral("\U0001F451"), 0.5, -0.14, 0.8}}},
        {QStringLiteral("clown"), {{QStringLiteral("\U0001F534"), 0.5, 0.64, 0.24}}},
        {QStringLiteral("hearts"),
         {{QStringLiteral("\U0001F495"), 0.2, 0.7, 0.28}, {QStringLiteral("\U0001F495"), 0.8, 0.7, 0.28}}},
        {QStringLiteral("stars"),
         {{QStringLiteral("\u2728"), 0.08, -0.02, 0.32},
          {QStringLiteral("\u2728"), 0.5, -0.22, 0.36},
          {QStringLiteral("\u2728"), 0.92, -0.02, 0.32}}},
        {QStringLiteral("bow"), {{QStringLiteral("\U0001F380"), 0.5, -0.16, 0.55}}},
        {QStringLiteral("flowers"),
         {{QStringLiteral("\U0001F338"), 0.12, -0.06, 0.3},
          {QStringLiteral("\U0001F33C"), 0.5, -0.2, 0.34},
          {QStringLiteral("\U0001F338"), 0.88, -0.06, 0.3}}},
        {QStringLiteral("butterflies"),
         {{QStringLiteral("\U0001F98B"), 0.02, 0.12, 0.3}, {QStringLiteral("\U0001F98B"), 0.98, 0.12, 0.3}}},
    };
    return table.value(sticker);
}

// Kept apart from the table because a QHash has no stable order; a sticker added to one has to be
// added to the other.
const QStringList &stickers()
{
    static const QStringList list = {QStringLiteral("crown"),  QStringLiteral("glasses"),
                                     QStringLiteral("flowers"), QStringLiteral("bow"),
                                     QStringLiteral("clown"),  QStringLiteral("hearts"),
                                     QStringLiteral("stars"),  QStringLiteral("butterflies")};
    return list;
}

} // namespace LiveEmoji

} // namespace tamvo::app
