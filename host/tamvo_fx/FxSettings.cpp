/*
 * Decodes the loosely typed map of the camera look into FxSettings and tells which images and
 * whether face analysis the look needs. parseSettings() reads each key through small helpers that
 * replace missing, mistyped or non-finite values, so decoding has no failure result and one bad
 * key does not spoil the others. Range limits are applied here too, and the queries at the end
 * work on the decoded values.
 */
#include "FxSettings.h"

#include <QMetaType>

#include <QSequentialIterable>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Numbers arrive as integers, floating point values or booleans.
std::optional<double> number(const QVariant &v)
{
    // Text is refused even when it holds digits, although QVariant itself could convert it.
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    default:
        return std::nullopt;
    }
}

// Lists arrive as generic lists or as typed numeric lists.
std::optional<QVariantList> asList(const QVariant &v)
{
    if (v.typeId() == QMetaType::QVariantList)
        return v.toList();
    // Text and byte arrays are turned away by type, so they are not taken apart into characters.
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray
        || !v.canConvert<QSequentialIterable>())
        return std::nullopt;
    QVariantList out;
    for (const QVariant &e : v.value<QSequentialIterable>())
        out.push_back(e);
    return out;
}

// A value that is not a finite number takes the key's default.
float readNumber(const QVariantMap &m, const char *key, float dflt)
{
    const auto n = number(m.value(QLatin1String(key)));
    // Finiteness is tested after narrowing: 1e300 is finite as a double but infinite as a float,
    // and so takes the default.
    return n && std::isfinite(float(*n)) ? float(*n) : dflt;
}

float readUnit(const char *key, const QVariantMap &m)
{
    const auto n = number(m.value(QLatin1String(key)));
    // The negated comparison sends zero and negatives to 0. With the cap below, -0.3 gives 0, 0.4
    // stays and 2.5 gives 1.
    if (!n || !std::isfinite(*n) || !(float(*n) > 0.f))
        return 0.f;
    return std::min(float(*n), 1.f);
}

template <size_t N>
std::array<float, N> readFloats(const char *key, const QVariantMap &m)
{
    // Starts at zero, so a short list is padded and a long one cut: [1, 0.5] read as four values
    // gives 1, 0.5, 0, 0. A bad element becomes 0 without shifting the rest.
    std::array<float, N> out{};
    const auto list = asList(m.value(QLatin1String(key)));
    if (!list)
        return out;
    for (size_t i = 0; i < N && i < size_t(list->size()); ++i) {
        const double v = number((*list)[qsizetype(i)]).value_or(0.0);
        out[i] = std::isfinite(float(v)) ? float(v) : 0.f;
    }
    return out;
}

int readInt(const QVariantMap &m, const char *key)
{
    const auto n = number(m.value(QLatin1String(key)));
    if (!n || !std::isfinite(*n))
        return 0;
    // Clamped before the cast, because converting an out-of-range double to int is undefined. 3.9
    // gives 3, -3.9 gives -3 and 1e12 gives INT_MAX.
    return int(std::clamp(std::trunc(*n), double(INT_MIN), double(INT_MAX)));
}

} // namespace

FxSticker parseSticker(const QVariantMap &m)
{
    FxSticker s;
    const QVariant img = m.value(QStringLiteral("img"));
    s.img = img.typeId() == QMetaType::QString ? img.toString() : QString();
    s.x = readNumber(m, "x", 0.5f);
    s.y = readNumber(m, "y", 0.5f);
    s.size = readNumber(m, "s", 0.5f);
    // The floor keeps the ratio positive, also for a sent 0 or a negative value.
    s.aspect = std::max(readNumber(m, "a", 1.f), 0.05f);
    const QVariant anchor = m.value(QStringLiteral("anchor"));
    // Only the exact text "screen" pins the sticker to the frame; anything else ties it to the
    // faces and makes needsFace() true.
    s.screen = anchor.typeId() == QMetaType::QString && anchor.toString() == QLatin1String("screen");
    const QVariant anim = m.value(QStringLiteral("anim"));
    s.anim = anim.typeId() == QMetaType::QString ? anim.toString() : QString();
    // A missing count reads as 0 and is raised to 1; 100 is cut to 40.
    s.count = std::clamp(readInt(m, "n"), 1, 40);
    s.w = readNumber(m, "w", 1.f);
    s.h = readNumber(m, "h", 1.f);
    s.period = std::max(readNumber(m, "p", 3.f), 0.2f);
    return s;
}

FxSettings parseSettings(const QVariant &arg)
{
    FxSettings s;
    if (arg.typeId() != QMetaType::QVariantMap)
        return s;
    const QVariantMap m = arg.toMap();
    s.smooth = readUnit("smooth", m);
    s.whiten = readUnit("whiten", m);
    s.sharpen = readUnit("sharpen", m);
    s.slim = readUnit("slim", m);
    // Not read with readUnit(), because this value may be negative; it is clamped to -1..1 at the
    // end.
    s.eyes = readNumber(m, "eyes", 0.f);
    s.nose = readUnit("nose", m);
    s.lip = readFloats<4>("lip", m);
    s.blush = readFloats<4>("blush", m);
    s.shadow = readFloats<4>("shadow", m);
    s.liner = readFloats<4>("liner", m);
    s.brow = readFloats<4>("brow", m);
    s.contour = readFloats<4>("contour", m);
    s.highlight = readFloats<4>("highlight", m);
    s.lash = readFloats<4>("lash", m);
    s.flush = readFloats<4>("flush", m);
    s.freckles = readFloats<4>("freckles", m);
    s.iris = readFloats<4>("iris", m);
    s.browShape = readInt(m, "browShape");
    s.gloss = readUnit("gloss", m);
    const auto filter = asList(m.value(QStringLiteral("filter")));
    // Any other length leaves the filter unset instead of padding it with zeros. Twenty entries
    // set it even if some are not numbers; those become 0.
    if (filter && filter->size() == 20)
        s.filter = readFloats<20>("filter", m);
    s.bg = readInt(m, "bg");
    s.bgA = readFloats<3>("bgA", m);
    s.bgB = readFloats<3>("bgB", m);
    const QVariant bgImg = m.value(QStringLiteral("bgImg"));
    s.bgImg = bgImg.typeId() == QMetaType::QString ? bgImg.toString() : QString();
    s.bgImgA = readNumber(m, "bgImgA", 0.5625f);
    if (const auto stickers = asList(m.value(QStringLiteral("stickers")))) {
        // Entries that are not maps are skipped, and the rest keep their order.
        for (const QVariant &entry : *stickers)
            if (entry.typeId() == QMetaType::QVariantMap)
                s.stickers.push_back(parseSticker(entry.toMap()));
    }
    s.budget = readNumber(m, "budget", 22.f);
    s.eyes = std::clamp(s.eyes, -1.f, 1.f);
    s.bgImgA = std::clamp(s.bgImgA, 0.05f, 20.f);
    return s;
}

QStringList FxSettings::spriteIds() const
{
    // Each sticker adds its id, so an image used by two stickers is listed twice.
    QStringList ids;
    for (const FxSticker &sticker : stickers)
        ids << sticker.img;
    if (!bgImg.isEmpty())
        ids << bgImg;
    if (hasMakeup())
        ids << QStringLiteral("makeup");
    return ids;
}

bool FxSettings::hasMakeup() const
{
    // The fourth component acts as the strength: a colour with 0 there counts as off, whatever its
    // first three values are.
    for (const Colour *c : {&lip, &blush, &shadow, &liner, &brow, &contour, &highlight, &lash, &flush, &freckles, &iris})
        if ((*c)[3] > 0.f)
            return true;
    return gloss > 0.f;
}

bool FxSettings::needsFace() const
{
    // The eye value is signed, hence the test for non-zero. Sharpening, the filter and the
    // background do not ask for face analysis.
    if (smooth > 0.f || whiten > 0.f || slim > 0.f || eyes != 0.f || nose > 0.f || hasMakeup())
        return true;
    return std::any_of(stickers.begin(), stickers.end(), [](const FxSticker &s) { return !s.screen; });
}
