/*
 * Holds the fixed tables behind the camera look (beauty keys, makeup parts and looks, backgrounds,
 * stickers, brow shapes) and the lookups over them. Private tables, each built on first use and
 * constant afterwards, feed the public functions, which search them by string id and pass labels
 * through t(). An unknown id gives a neutral result rather than an error: an empty list, a zero, a
 * null pointer or a default label. The tables refer to one another by id and by position, so a
 * look's colour is an index into a part's palette, and reordering a palette changes the looks.
 */
#include "look/LiveFxCatalog.h"

#include "core/I18n.h"

#include <QHash>

namespace tamvo::app {

namespace {

// Takes 0xRRGGBB values and sets the alpha byte, so 0xC98A7D becomes the opaque 0xFFC98A7D.
QList<QColor> rgb(std::initializer_list<unsigned> values)
{
    QList<QColor> out;
    for (unsigned v : values)
        out << QColor::fromRgb(QRgb(0xFF000000u | v));
    return out;
}

// The label is the UTF-8 source text handed to t(). The weight is a factor applied on top of the
// chosen amount, which lets parts differ in strength at the same setting.
struct PartInfo {
    const char *label;
    double weight;
    QList<QColor> palette;
};

// Looks pick colours by position: "glam" has lip index 4, which is 0xB80F1F here. New colours
// belong at the end of a palette, and removing one shifts or invalidates the indexes after it.
const QHash<QString, PartInfo> &partInfo()
{
    static const QHash<QString, PartInfo> table = {
        {QStringLiteral("lip"),
         {"Batom", 0.75,
          rgb({0xC98A7D, 0xE6668C, 0xF06E9E, 0xFF6152, 0xB80F1F, 0x9E1030, 0x5E1428, 0x8A2350, 0xF28C6B, 0x8A4A3A})}},
        {QStringLiteral("blush"), {"Blush", 0.5, rgb({0xFF8CA6, 0xFF9E73, 0xFF8066, 0xE67F8C, 0xC97C93, 0xC98A5E})}},
        {QStringLiteral("flush"), {"Blush morango", 0.55, rgb({0xFF5A6E, 0xFF7A8A, 0xFF8A66, 0xE05A7A})}},
        {QStringLiteral("shadow"),
         {"Sombra", 0.7, rgb({0xE6C9A8, 0xE69E73, 0xCC8C9E, 0xA86A40, 0x6E4A3A, 0x382E40, 0x6A3A5E, 0xD4A84A})}},
        {QStringLiteral("liner"), {"Delineado", 0.9, rgb({0x141012, 0x4A2E22, 0x1B2A4A, 0x4A1E3A})}},
        {QStringLiteral("lash"), {"Rímel", 1.0, rgb({0x0A0809, 0x3A2418, 0x1A2E6E})}},
        {QStringLiteral("iris"), {"Lentes", 0.8, rgb({0xB08A3E, 0x6E9A4E, 0x5C8FD0, 0x8E9BA8, 0x9A6A44, 0x8A6AC8})}},
        {QStringLiteral("brow"), {"Sobrancelha", 0.6, rgb({0x3B2A22, 0x5C4030, 0x7A6152, 0x1E1A18})}},
        {QStringLiteral("contour"), {"Contorno", 0.55, rgb({0x9C7A64, 0x7A5A46, 0x5A3E30})}},
        {QStringLiteral("highlight"), {"Iluminador", 0.5, rgb({0xFFF1D6, 0xFFE0E6, 0xFFE2A8})}},
        {QStringLiteral("freckles"), {"Sardas", 0.8, rgb({0x8A5A44, 0xA8694F, 0x6E4434, 0xB8624E})}},
    };
    return table;
}

// Only the parts a look uses are listed. The others stay absent from the map, so readers must
// allow for a missing part, as swatch() does.
LiveMakeup::Look makeLook(const char *id, std::initializer_list<std::pair<const char *, LookPart>> parts, bool gloss)
{
    LiveMakeup::Look l;
    l.id = QString::fromLatin1(id);
    for (const auto &[part, value] : parts)
        l.parts.insert(QString::fromLatin1(part), value);
    l.gloss = gloss;
    return l;
}

// Keyed by the ids used in looks(). A look added there without an entry here would be shown as
// "Nenhum".
const QHash<QString, const char *> &lookLabels()
{
    static const QHash<QString, const char *> table = {
        {"natural", "Natural"}, {"rose", "Rosé"},  {"glam", "Glamour"}, {"peach", "Pêssego"},
        {"night", "Noite"},     {"coral", "Coral"}, {"soft", "Suave"},   {"bronze", "Bronze"},
        {"berry", "Amora"},     {"nude", "Nude"},   {"party", "Festa"},  {"glow", "Iluminada"},
    };
    return table;
}

// The two colours are 0xRRGGBB without alpha and are read only for mode 4; entries of other modes
// leave them at 0.
struct Background {
    const char *id;
    const char *label;
    int mode;
    unsigned a = 0, b = 0;
};

// The order here is the order ids() returns. Several entries may share a mode: "tamvo", "sunset"
// and "ocean" are all 4 and differ only in their colours.
const QList<Background> &backgrounds()
{
    static const QList<Background> list = {
        {"none", "Nenhum", 0},           {"blur", "Desfocar", 1},
        {"blurStrong", "Desfocar forte", 2}, {"dark", "Escurecer", 3},
        {"photo", "Foto", 5},            {"tamvo", "Tamvo", 4, 0x8C1450, 0x0D0514},
        {"sunset", "Pôr do sol", 4, 0xFA8C4D, 0x8C2666}, {"ocean", "Oceano", 4, 0x1A73BF, 0x051440},
    };
    return list;
}

struct Sticker {
    const char *id;
    const char *label;
    const char *icon;
};

// Gives the order of ids() along with labels and icons. What a sticker draws is kept apart in
// placementTable() under the same id, so a new sticker needs an entry in both; "none" has none
// there and draws nothing.
const QList<Sticker> &stickers()
{
    static const QList<Sticker> list = {
        {"none", "Sem figurinha", "\U0001F6AB"},
        {"crown", "Coroa", "\U0001F451"},
        {"glasses", "Óculos", "\U0001F576\uFE0F"},
        {"heartGlasses", "Óculos de coração", "\U0001F6AB"},
        {"cat", "Gatinho", "\U0001F6AB"},
        {"bunny", "Coelhinho", "\U0001F6AB"},
        {"dog", "Cachorrinho", "\U0001F6AB"},
        {"devil", "Diabinho", "\U0001F6AB"},
        {"halo", "Auréola", "\U0001F6AB"},
        {"flowers", "Flores", "\U0001F338"},
        {"bow", "Laço", "\U0001F380"},
        {"clown", "Nariz de palhaço", "\U0001F534"},
        {"hearts", "Corações", "\U0001F495"},
        {"sparkles", "Brilhos", "\U0001F6AB"},
        {"stars", "Estrelas", "\u2728"},
        {"butterflies", "Borboletas", "\U0001F98B"},
        {"petals", "Pétalas", "\U0001F6AB"},
    };
    return list;
}

// The value under "img" is the sprite id: sprites() collects it, and the bridge uses it to fetch
// the drawing and its canvas size.
QVariantMap still(const char *img, double x, double y, double s)
{
    return {{QStringLiteral("img"), QString::fromLatin1(img)},
            {QStringLiteral("x"), x},
            {QStringLiteral("y"), y},
            {QStringLiteral("s"), s}};
}

// Extends a still placement with the animation's values. The "anim" key is also what animated()
// looks for. "anchor" is written only when screen is true, so its absence stands for the default;
// "petals" is the one entry that sets it.
QVariantMap swarm(const char *img, const char *anim, double x, double y, double w, double h, double s, int n,
                  double p, bool screen = false)
{
    QVariantMap m = still(img, x, y, s);
    m.insert(QStringLiteral("anim"), QString::fromLatin1(anim));
    m.insert(QStringLiteral("w"), w);
    m.insert(QStringLiteral("h"), h);
    m.insert(QStringLiteral("n"), n);
    m.insert(QStringLiteral("p"), p);
    if (screen)
        m.insert(QStringLiteral("anchor"), QStringLiteral("screen"));
    return m;
}

// One list per sticker, with an entry for each image placed: "cat" has ears and a nose, "dog" two
// ears and a nose. The ids must match those in stickers(), and a sticker missing here yields an
// empty list.
const QHash<QString, QVariantList> &placementTable()
{
    static const QHash<QString, QVariantList> table = {
        {"crown", {still("crown", 0.5, -0.08, 0.62)}},
        {"glasses", {still("sunglasses", 0.5, 0.375, 0.8)}},
        {"heartGlasses", {still("heartGlasses", 0.5, 0.37, 0.82)}},
        {"cat", {still("catEars", 0.5, -0.05, 1.0), still("catNose", 0.5, 0.575, 0.62)}},
        {"bunny", {still("bunnyEars", 0.5, -0.2, 0.8), still("bunnyNose", 0.5, 0.565, 0.12)}},
        {"dog",
         {still("dogEarL", 0.04, 0.2, 0.36), still("dogEarR", 0.96, 0.2, 0.36), still("dogNose", 0.5, 0.55, 0.22)}},
        {"devil", {still("devilHorns", 0.5, -0.03, 0.85)}},
        {"halo", {still("halo", 0.5, -0.17, 0.62)}},
        {"flowers", {still("flowerCrown", 0.5, 0.0, 1.05)}},
        {"bow", {still("bow", 0.5, -0.08, 0.5)}},
        {"clown", {still("clownNose", 0.5, 0.565, 0.17)}},
        {"hearts", {swarm("heart", "rise", 0.5, 0.55, 1.5, 1.1, 0.17, 10, 2.6)}},
        {"sparkles", {swarm("sparkle", "twinkle", 0.5, 0.3, 1.4, 0.95, 0.13, 10, 1.6)}},
        {"stars", {swarm("star", "orbit", 0.5, -0.04, 1.0, 0.24, 0.15, 6, 5.0)}},
        {"butterflies", {swarm("butterfly", "flap", 0.5, 0.25, 1.5, 0.8, 0.2, 3, 9.0)}},
        {"petals", {swarm("petal", "fall", 0.5, 0.5, 1.0, 1.0, 0.05, 14, 7.0, true)}},
    };
    return table;
}

} // namespace

namespace LiveBeauty {

const QStringList &keys()
{
    static const QStringList list = {"smooth", "whiten", "sharpen", "slim", "nose", "eyes"};
    return list;
}

// Not a subset of keys(): it leaves out "nose" and adds "lip" and "blush". The bridge builds its
// message keys from these names, so renaming one changes what the renderer receives.
const QStringList &gpxKeys()
{
    static const QStringList list = {"smooth", "whiten", "sharpen", "slim", "eyes", "lip", "blush"};
    return list;
}

// Tells whether a key's value may also go below zero; "eyes" is the single one.
bool isSigned(const QString &key)
{
    return key == QLatin1String("eyes");
}

// Covers the names of both key lists, hence "lip" and "blush" here. An unknown key is returned as
// it is, untranslated.
QString label(const QString &key)
{
    static const QHash<QString, const char *> labels = {
        {"smooth", "Suavizar"}, {"whiten", "Clarear"},      {"sharpen", "Nitidez"}, {"slim", "Afinar rosto"},
        {"nose", "Afinar nariz"}, {"eyes", "Olhos"},        {"lip", "Batom"},       {"blush", "Blush"},
    };
    const auto it = labels.constFind(key);
    return it == labels.constEnd() ? key : t(QString::fromUtf8(*it));
}

// Has a value for each name in keys(), zeros included, so applying it also resets the shaping
// keys.
QMap<QString, double> automatic()
{
    return {{"smooth", 0.55}, {"whiten", 0.3}, {"sharpen", 0.25}, {"slim", 0.0}, {"nose", 0.0}, {"eyes", 0.0}};
}

} // namespace LiveBeauty

namespace LiveMakeup {

const QStringList &parts()
{
    static const QStringList list = {"lip",  "blush", "flush",   "shadow",    "liner",   "lash",
                                     "iris", "brow",  "contour", "highlight", "freckles"};
    return list;
}

// Returns a reference in both cases, which is why the empty fallback is static. Callers must check
// an index against the size, since an unknown part has no colours.
const QList<QColor> &palette(const QString &part)
{
    static const QList<QColor> none;
    const auto it = partInfo().constFind(part);
    return it == partInfo().constEnd() ? none : it->palette;
}

// An unknown part gets a default-constructed entry with weight 0, which cancels whatever amount it
// is multiplied by.
double weight(const QString &part)
{
    return partInfo().value(part).weight;
}

// An id that is not a part gets the label "Visuais".
QString partLabel(const QString &part)
{
    const auto it = partInfo().constFind(part);
    return t(QString::fromUtf8(it == partInfo().constEnd() ? "Visuais" : it->label));
}

// Each pair is a palette index and an amount, and the last argument is gloss. In "natural", lip
// {0, 0.5} means the first lip colour at half strength, before the part's weight is applied. The
// list is static and constant, so pointers into it stay valid.
const QList<Look> &looks()
{
    static const QList<Look> list = {
        makeLook("natural", {{"lip", {0, 0.5}}, {"blush", {1, 0.35}}, {"shadow", {0, 0.35}}, {"liner", {1, 0.3}},
                         {"brow", {1, 0.35}}, {"contour", {0, 0.25}}, {"highlight", {0, 0.3}}}, false),
        makeLook("rose", {{"lip", {1, 0.6}}, {"blush", {0, 0.45}}, {"shadow", {2, 0.45}}, {"liner", {1, 0.4}},
                      {"brow", {1, 0.35}}, {"highlight", {1, 0.35}}}, true),
        makeLook("glam", {{"lip", {4, 0.85}}, {"blush", {3, 0.35}}, {"shadow", {3, 0.6}}, {"liner", {0, 0.6}},
                      {"lash", {0, 0.55}}, {"brow", {0, 0.5}}, {"contour", {1, 0.45}}, {"highlight", {0, 0.45}}},
             false),
        makeLook("peach", {{"lip", {8, 0.6}}, {"blush", {1, 0.5}}, {"shadow", {1, 0.45}}, {"liner", {1, 0.35}},
                       {"brow", {1, 0.35}}, {"highlight", {2, 0.35}}}, false),
        makeLook("night", {{"lip", {6, 0.8}}, {"blush", {4, 0.3}}, {"shadow", {5, 0.75}}, {"liner", {0, 0.7}},
                       {"lash", {0, 0.65}}, {"brow", {0, 0.5}}, {"contour", {1, 0.45}}, {"highlight", {0, 0.3}}},
             false),
        makeLook("coral", {{"lip", {3, 0.65}}, {"blush", {2, 0.45}}, {"shadow", {1, 0.35}}, {"liner", {1, 0.4}},
                       {"brow", {1, 0.35}}, {"highlight", {2, 0.35}}}, false),
        makeLook("soft", {{"lip", {2, 0.4}}, {"blush", {0, 0.35}}, {"shadow", {0, 0.3}}, {"brow", {2, 0.3}},
                      {"highlight", {1, 0.3}}}, true),
        makeLook("bronze", {{"lip", {9, 0.55}}, {"blush", {5, 0.45}}, {"shadow", {3, 0.6}}, {"liner", {1, 0.45}},
                        {"brow", {0, 0.45}}, {"contour", {2, 0.5}}, {"highlight", {2, 0.45}}}, false),
        makeLook("berry", {{"lip", {7, 0.75}}, {"blush", {4, 0.4}}, {"shadow", {6, 0.55}}, {"liner", {3, 0.45}},
                       {"brow", {0, 0.4}}, {"contour", {0, 0.3}}}, false),
        makeLook("nude", {{"lip", {0, 0.7}}, {"blush", {5, 0.3}}, {"shadow", {0, 0.45}}, {"liner", {1, 0.5}},
                      {"brow", {1, 0.4}}, {"contour", {1, 0.4}}, {"highlight", {0, 0.35}}}, false),
        makeLook("party", {{"lip", {5, 0.8}}, {"blush", {2, 0.35}}, {"shadow", {7, 0.65}}, {"liner", {0, 0.65}},
                       {"lash", {0, 0.6}}, {"brow", {0, 0.45}}, {"contour", {1, 0.35}}, {"highlight", {2, 0.55}}},
             true),
        makeLook("glow", {{"lip", {2, 0.7}}, {"blush", {0, 0.45}}, {"shadow", {1, 0.35}}, {"liner", {1, 0.25}},
                      {"brow", {2, 0.35}}, {"highlight", {1, 0.45}}}, true),
    };
    return list;
}

// The pointer refers to the static list and must not be deleted. It is null for an id that names
// no look, so callers have to test it.
const Look *look(const QString &id)
{
    for (const Look &l : looks())
        if (l.id == id)
            return &l;
    return nullptr;
}

QString label(const QString &id)
{
    const auto it = lookLabels().constFind(id);
    return t(QString::fromUtf8(it == lookLabels().constEnd() ? "Nenhum" : *it));
}

// For "rose" the indexes 1, 0 and 2 give 0xE6668C, 0xFF8CA6 and 0xCC8C9E. A part that the look
// lacks, or whose index is outside its palette, is left out, so the result can be shorter than
// three and a colour's position does not prove its part.
QList<QColor> swatch(const QString &id)
{
    QList<QColor> out;
    const Look *l = look(id);
    if (!l)
        return out;
    for (const char *part : {"lip", "blush", "shadow"}) {
        const auto it = l->parts.constFind(QLatin1String(part));
        if (it == l->parts.constEnd())
            continue;
        const QList<QColor> &pal = palette(QLatin1String(part));
        if (it->index >= 0 && it->index < pal.size())
            out << pal[it->index];
    }
    return out;
}

} // namespace LiveMakeup

namespace LiveBackgrounds {

// Derived from the table once, on the first call, so the ids cannot drift from the entries.
const QStringList &ids()
{
    static const QStringList list = [] {
        QStringList out;
        for (const Background &b : backgrounds())
            out << QLatin1String(b.id);
        return out;
    }();
    return list;
}

QString label(const QString &id)
{
    for (const Background &b : backgrounds())
        if (id == QLatin1String(b.id))
            return t(QString::fromUtf8(b.label));
    return t(QStringLiteral("Nenhum"));
}

// An unknown id gives 0, the same as "none", so a stale setting turns the background off.
int mode(const QString &id)
{
    for (const Background &b : backgrounds())
        if (id == QLatin1String(b.id))
            return b.mode;
    return 0;
}

// The mode test is what separates a gradient from the rest: "photo" or "blur" gives no colours,
// not a pair of blacks. The alpha byte is added here because the table leaves it out.
std::optional<std::pair<QColor, QColor>> colours(const QString &id)
{
    for (const Background &b : backgrounds())
        if (id == QLatin1String(b.id) && b.mode == 4)
            return std::pair{QColor::fromRgb(QRgb(0xFF000000u | b.a)), QColor::fromRgb(QRgb(0xFF000000u | b.b))};
    return std::nullopt;
}

} // namespace LiveBackgrounds

namespace LiveStickers {

const QStringList &ids()
{
    static const QStringList list = [] {
        QStringList out;
        for (const Sticker &s : stickers())
            out << QLatin1String(s.id);
        return out;
    }();
    return list;
}

// The entry for "none" is skipped in the loop and meets unknown ids at the end, which uses the
// same text.
QString label(const QString &id)
{
    for (const Sticker &s : stickers())
        if (id == QLatin1String(s.id) && id != QLatin1String("none"))
            return t(QString::fromUtf8(s.label));
    return t(QStringLiteral("Sem figurinha"));
}

// Unknown ids get the same icon as "none".
QString icon(const QString &id)
{
    for (const Sticker &s : stickers())
        if (id == QLatin1String(s.id))
            return QString::fromUtf8(s.icon);
    return QStringLiteral("\U0001F6AB");
}

// Returned by value, so a caller can add its own keys, as the bridge does with "a", without
// changing the table.
QVariantList placements(const QString &id)
{
    return placementTable().value(id);
}

// An image placed more than once is listed once, at its first position, so it is sent to the
// renderer a single time.
QStringList sprites(const QString &id)
{
    QStringList out;
    for (const QVariant &p : placements(id)) {
        const QString img = p.toMap().value(QStringLiteral("img")).toString();
        if (!out.contains(img))
            out << img;
    }
    return out;
}

// Looks at the first placement only. That is enough while a sticker is either all still images or
// one swarm; in a mixed list the animated entry would have to come first.
bool animated(const QString &id)
{
    const QVariantList list = placements(id);
    return !list.isEmpty() && list.first().toMap().contains(QStringLiteral("anim"));
}

} // namespace LiveStickers

namespace LiveBrows {
// The position is the number sent as browShape: "natural" is 0 and "arch" is 2. Reordering the
// list would change the shape drawn for each name.
const QStringList &shapes()
{
    static const QStringList list = {"natural", "straight", "arch", "thick"};
    return list;
}
} // namespace LiveBrows

} // namespace tamvo::app
