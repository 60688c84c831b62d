/*
 * Holds the built-in presets as one literal table and answers lookups, searches and tile colours
 * from it. The table is converted once, on first use, into Qt types that live until the program
 * ends. The lookup index points into that same list, and nothing changes it afterwards. Labels are
 * stored as source text and go through t() when asked for, so a search runs against the text the
 * user sees.
 */
#include "look/LiveEffects.h"

#include "core/I18n.h"

#include <QHash>

namespace tamvo::app {

namespace {

// The literal form of a preset, used only while the table is built. Its initializer lists do not
// own their elements, so a row must not outlive the array it is written in.
struct EffectRow {
    const char *id;
    const char *label;
    const char *emoji;
    QStringList categories;
    // Part name with its value; the first number of a value is an index into LiveMakeup::palette
    // for that part, which is how colors() reads it.
    std::initializer_list<std::pair<const char *, LookPart>> parts;
    bool gloss;
    const char *filter;
    const char *sticker;
    std::initializer_list<std::pair<const char *, double>> beauty;
};

// Labels sit beside the presets, keyed by id, because FxEffect has no label field.
struct Table {
    QList<FxEffect> effects;
    QHash<QString, QString> labels;
};

// Builds everything in the initializer of a function-local static, which C++ runs once even if
// several threads arrive together. The references handed out by all() therefore stay valid.
const Table &table()
{
    static const Table t = [] {
        // Row order is the order in which all() and a category or text search return presets. Ids
        // must be unique: a repeated one would still be listed twice, but the label map and the
        // index would keep only the later row.
        const EffectRow rows[] = {
            {"morangoMel", "Morango com Mel", "\U0001F353", {"popular", "new", "beauty"},
             {{"flush", {0, 0.65}}, {"freckles", {0, 0.5}}, {"iris", {0, 0.55}}, {"lip", {1, 0.45}}, {"brow", {1, 0.3}}, {"liner", {1, 0.25}}},
             false, "", "", {{"smooth", 0.5}}},
            {"sardinhas", "Sardinhas", "\U0001F33C", {"popular", "vibe"},
             {{"freckles", {0, 0.65}}, {"flush", {1, 0.35}}, {"lip", {0, 0.4}}}, false, "", "", {}},
            {"naturalGlow", "Natural Glow", "\u2728", {"popular", "beauty"},
             {{"highlight", {0, 0.45}}, {"blush", {1, 0.3}}, {"lip", {0, 0.45}}, {"brow", {1, 0.3}}},
             false, "", "", {{"smooth", 0.55}, {"whiten", 0.25}}},
            {"boneca", "Boneca", "\U0001F380", {"popular", "vibe"},
             {{"flush", {1, 0.5}}, {"lip", {2, 0.6}}, {"lash", {0, 0.55}}, {"iris", {2, 0.4}}}, true, "", "", {}},
            {"felina", "Olhar Felino", "\U0001F406", {"popular", "beauty"},
             {{"liner", {0, 0.65}}, {"shadow", {4, 0.45}}, {"brow", {0, 0.35}}, {"lip", {9, 0.5}}}, false, "", "", {}},
            {"bronzeVerao", "Bronze de Verão", "\u2600\uFE0F", {"vibe"},
             {{"contour", {1, 0.45}}, {"blush", {5, 0.4}}, {"highlight", {2, 0.45}}, {"lip", {9, 0.5}}, {"freckles", {1, 0.3}}},
             false, "warm", "", {}},
            {"noiteGlam", "Noite Glam", "\U0001F319", {"popular", "vibe"},
             {{"shadow", {5, 0.65}}, {"liner", {0, 0.6}}, {"lash", {0, 0.6}}, {"lip", {5, 0.75}}, {"contour", {1, 0.4}}, {"highlight", {0, 0.35}}},
             false, "", "", {}},
            {"pessegoFresh", "Pêssego Fresh", "\U0001F351", {"beauty"},
             {{"blush", {1, 0.45}}, {"lip", {8, 0.55}}, {"shadow", {1, 0.35}}, {"highlight", {2, 0.3}}}, false, "", "", {}},
            {"olhosVerdes", "Olhos Verdes", "\U0001F49A", {"new", "beauty"},
             {{"iris", {1, 0.6}}, {"liner", {1, 0.3}}, {"lip", {0, 0.4}}}, false, "", "", {}},
            {"olhosAzuis", "Olhos Azuis", "\U0001F499", {"new"},
             {{"iris", {2, 0.6}}, {"lash", {0, 0.45}}, {"lip", {1, 0.4}}}, false, "", "", {}},
            {"olhosCinza", "Olhos Cinza", "\U0001FA76", {"new"},
             {{"iris", {3, 0.55}}, {"shadow", {5, 0.35}}, {"lip", {0, 0.45}}}, false, "", "", {}},
            {"olhosMel", "Olhos de Mel", "\U0001F36F", {"popular", "new"},
             {{"iris", {0, 0.6}}, {"shadow", {7, 0.35}}, {"lip", {9, 0.45}}}, false, "", "", {}},
            {"rosaChoque", "Rosa Choque", "\U0001F497", {"vibe"},
             {{"lip", {2, 0.8}}, {"blush", {0, 0.45}}, {"shadow", {2, 0.45}}}, true, "", "", {}},
            {"vermelho", "Vermelho Clássico", "\U0001F48B", {"popular", "beauty"},
             {{"lip", {4, 0.85}}, {"liner", {0, 0.55}}, {"brow", {0, 0.4}}}, false, "", "", {}},
            {"vinho", "Vinho Chic", "\U0001F377", {"vibe"},
             {{"lip", {5, 0.8}}, {"shadow", {6, 0.5}}, {"liner", {3, 0.45}}, {"contour", {0, 0.35}}}, false, "", "", {}},
            {"morena", "Morena Iluminada", "\U0001F31F", {"beauty"},
             {{"highlight", {2, 0.5}}, {"contour", {1, 0.4}}, {"lip", {9, 0.55}}, {"shadow", {3, 0.45}}, {"brow", {0, 0.4}}},
             false, "", "", {}},
            {"peleVidro", "Pele de Vidro", "\U0001F48E", {"popular", "beauty"},
             {{"highlight", {1, 0.4}}, {"flush", {1, 0.3}}, {"lip", {2, 0.35}}}, true, "", "",
             {{"smooth", 0.7}, {"whiten", 0.35}}},
            {"dourada", "Dourada", "\U0001F3C5", {"new", "vibe"},
             {{"shadow", {7, 0.55}}, {"highlight", {2, 0.5}}, {"lip", {8, 0.5}}, {"liner", {1, 0.35}}}, false, "", "", {}},
            {"fimDeTarde", "Fim de Tarde", "\U0001F305", {"vibe"},
             {{"flush", {2, 0.45}}, {"freckles", {0, 0.35}}, {"lip", {8, 0.5}}}, false, "warm", "", {}},
            {"inverno", "Inverno", "\u2744\uFE0F", {"vibe"},
             {{"iris", {3, 0.45}}, {"flush", {1, 0.4}}, {"lip", {1, 0.4}}}, false, "cool", "", {}},
            {"retro", "Retrô", "\U0001F4FC", {"vibe"},
             {{"lip", {4, 0.75}}, {"liner", {0, 0.6}}, {"brow", {0, 0.4}}}, false, "vintage", "", {}},
            {"cinema", "Cinema", "\U0001F3AC", {"new", "vibe"},
             {{"liner", {0, 0.6}}, {"lash", {0, 0.55}}, {"lip", {6, 0.6}}}, false, "bw", "", {}},
            {"sobrancelhaGrossa", "Sobrancelha Marcada", "\u3030\uFE0F", {"new", "beauty"},
             {{"brow", {0, 0.7}}, {"lip", {0, 0.45}}, {"highlight", {0, 0.3}}}, false, "", "", {}},
            {"gatinha", "Gatinha", "\U0001F431", {"fun"}, {{"flush", {1, 0.4}}, {"iris", {0, 0.4}}}, false, "", "cat", {}},
            {"coelhinha", "Coelhinha", "\U0001F430", {"fun"}, {{"flush", {0, 0.45}}, {"freckles", {3, 0.4}}}, false, "",
             "bunny", {}},
            {"auau", "Au Au", "\U0001F436", {"fun"}, {{"freckles", {0, 0.5}}, {"lip", {1, 0.4}}}, false, "", "dog", {}},
            {"rainha", "Rainha", "\U0001F451", {"fun", "popular"},
             {{"highlight", {2, 0.45}}, {"lip", {4, 0.7}}, {"liner", {0, 0.45}}}, false, "", "crown", {}},
            {"apaixonada", "Apaixonada", "\U0001F495", {"fun"}, {{"lip", {1, 0.55}}, {"flush", {1, 0.45}}}, false, "",
             "hearts", {}},
            {"diabinha", "Diabinha", "\U0001F608", {"fun"},
             {{"lip", {5, 0.75}}, {"liner", {0, 0.6}}, {"shadow", {5, 0.45}}}, false, "", "devil", {}},
            {"anjinha", "Anjinha", "\U0001F607", {"fun"},
             {{"highlight", {0, 0.45}}, {"lip", {0, 0.45}}, {"flush", {1, 0.3}}}, false, "", "halo", {}},
            {"borboleta", "Borboleta", "\U0001F98B", {"fun", "new"},
             {{"shadow", {6, 0.45}}, {"iris", {5, 0.45}}, {"lip", {7, 0.5}}}, false, "", "butterflies", {}},
        };
        Table out;
        // Copies each row into owning types, since the rows vanish when the lambda returns. The
        // brow style has no column here, so every preset keeps the "natural" default; the "brow"
        // entry among the parts is a separate value.
        for (const EffectRow &r : rows) {
            FxEffect e;
            e.id = QString::fromLatin1(r.id);
            // Emoji and labels hold text beyond Latin-1 or accented letters in UTF-8, so they need
            // fromUtf8; the ids and keys are plain ASCII.
            e.emoji = QString::fromUtf8(r.emoji);
            e.categories = r.categories;
            // The target is a QMap, so the parts end up sorted by name and their order in the row
            // is lost.
            for (const auto &[part, value] : r.parts)
                e.parts.insert(QString::fromLatin1(part), value);
            e.gloss = r.gloss;
            e.filter = QString::fromLatin1(r.filter);
            e.sticker = QString::fromLatin1(r.sticker);
            for (const auto &[key, value] : r.beauty)
                e.beauty.insert(QString::fromLatin1(key), value);
            out.effects << e;
            out.labels.insert(e.id, QString::fromUtf8(r.label));
        }
        return out;
    }();
    return t;
}

QColor towardsWhite(const QColor &c, double k)
{
    auto mix = [k](int v) { return int(v + (255 - v) * k); };
    return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
}

} // namespace

namespace LiveEffects {

const QList<FxEffect> &all()
{
    return table().effects;
}

// Returns null for an unknown id. The pointer belongs to the static table, so callers must not
// delete it and may keep it.
const FxEffect *byId(const QString &id)
{
    static const QHash<QString, const FxEffect *> index = [] {
        QHash<QString, const FxEffect *> out;
        // Taking the address is sound only because all() returns a reference to the one stored
        // list; with a copy these pointers would dangle.
        for (const FxEffect &e : all())
            out.insert(e.id, &e);
        return out;
    }();
    return index.value(id, nullptr);
}

// These keys have to match the strings in the rows exactly, as list() compares them
// case-sensitively.
const QStringList &categories()
{
    static const QStringList list = {"popular", "new", "beauty", "vibe", "fun"};
    return list;
}

// An id without a preset comes back unchanged and untranslated.
QString label(const QString &id)
{
    const auto it = table().labels.constFind(id);
    return it == table().labels.constEnd() ? id : t(*it);
}

QString catLabel(const QString &category)
{
    static const QHash<QString, const char *> labels = {
        {"popular", "Populares"}, {"new", "Novos"}, {"beauty", "Beleza"}, {"vibe", "Vibe"}};
    const auto it = labels.constFind(category);
    // "fun" has no entry above and gets its label from this fallback, as does any unknown
    // category.
    return t(QString::fromUtf8(it == labels.constEnd() ? "Divertidos" : *it));
}

// The three ways of choosing are exclusive. An id list wins even when it is empty, which gives an
// empty result, and repeated ids give repeated presets. A query that is more than blanks comes
// next and searches all categories, so the category counts only when neither of the others
// applies.
QList<FxEffect> list(const QString &category, const std::optional<QStringList> &ids, const QString &query)
{
    QList<FxEffect> out;
    if (ids) {
        for (const QString &id : *ids)
            if (const FxEffect *e = byId(id))
                out << *e;
        return out;
    }
    const QString q = query.trimmed().toLower();
    for (const FxEffect &e : all()) {
        if (!q.isEmpty() ? label(e.id).toLower().contains(q) : e.categories.contains(category))
            out << e;
    }
    return out;
}

// Picks the first two usable part colours in the fixed order below, not in the preset's own order.
// For "sardinhas", flush comes before lip and lip before freckles, so the tile uses flush 1 and
// lip 0 as long as both palettes have those indexes.
std::pair<QColor, QColor> colors(const FxEffect &effect)
{
    QList<QColor> found;
    for (const char *part : {"flush", "blush", "iris", "shadow", "lip", "highlight", "freckles", "liner", "brow"}) {
        const auto it = effect.parts.constFind(QLatin1String(part));
        if (it == effect.parts.constEnd())
            continue;
        const QList<QColor> &pal = LiveMakeup::palette(QLatin1String(part));
        // An index outside the palette is passed over, and the search goes on with the next part.
        if (it->index >= 0 && it->index < pal.size())
            found << pal[it->index];
        if (found.size() == 2)
            break;
    }
    // The last two steps guarantee two entries for the return. With no colour found, the fallback
    // (230, 160, 140) is paired with its lighter form (238, 193, 180).
    if (found.isEmpty())
        found << QColor::fromRgb(0xE6A08C);
    if (found.size() == 1)
        found << towardsWhite(found[0], 0.35);
    return {found[0], found[1]};
}

} // namespace LiveEffects

} // namespace tamvo::app
