/*
 * Holds one streamer's camera look in memory, changes it on request and turns it into one JSON
 * record and back. A first load fills the fields from the stored record and then the photo file;
 * after that the change methods work on the public fields, and the look reaches storage only when
 * save is called. The makeup name depends on the parts and the gloss, so methods that touch those
 * either set a name themselves or derive it again. Presets go further and also replace filter,
 * sticker and some beauty values. The photo travels apart from the record, as decoded,
 * size-limited bytes with a key made from their content.
 */
#include "look/LiveFxLook.h"

#include "core/LocalFile.h"
#include "core/Platform.h"
#include "look/LiveDeepAR.h"
#include "look/LiveEffects.h"
#include "look/LiveFx.h"

#include "engine/platform/Preferences.h"

#include <QCryptographicHash>
#include <QImageReader>
#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include <algorithm>

namespace tamvo::app {

namespace {

// Both load and save use this key, so a changed value leaves earlier records unread.
constexpr const char *kStoreKey = "tamvo.look";

// Thrown by the record readers where a stored value has the wrong kind; it
// ends the reading and never leaves fromMap.
struct Malformed {};

// A missing or null value gives the default, but a wrong kind throws: the text "0.5" is not
// converted, it ends the whole reading.
double numberOr(const QJsonValue &v, double absent)
{
    if (v.isUndefined() || v.isNull())
        return absent;
    if (!v.isDouble())
        throw Malformed{};
    return v.toDouble();
}

// Gives any JSON value a text form, so ids can be compared without checking the kind first. A
// missing value becomes "null" and the number 3 becomes "3"; nothing here throws.
QString lookValueText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double:
        return QString::number(v.toDouble());
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    default:
        return QString::fromUtf8(QJsonDocument(v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject()))
                                     .toJson(QJsonDocument::Compact));
    }
}

// Unlike numberOr, a value of the wrong kind does not stop the reading: its text is simply not in
// the list and the fallback is taken.
QString oneOf(const QJsonValue &v, const QStringList &allowed, const QString &fallback)
{
    const QString text = lookValueText(v);
    return allowed.contains(text) ? text : fallback;
}

// A JSON value as compact text, for the ordered writer.
QByteArray jsonText(const QJsonValue &v)
{
    // A JSON document takes only an array or object at the top, so the value is wrapped in an
    // array and the two brackets are cut off again. Quotes and escapes inside strings are thus
    // Qt's own work.
    const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// QJsonObject sorts its keys, so the object is put together by hand to keep the given order. The
// values are pasted in as they are and must already be JSON text; an empty list gives {}.
QByteArray orderedObject(const QList<std::pair<QString, QByteArray>> &entries)
{
    QByteArray out = "{";
    for (int i = 0; i < entries.size(); ++i) {
        if (i)
            out += ',';
        out += jsonText(entries[i].first) + ':' + entries[i].second;
    }
    return out + '}';
}

// The key list decides what is written: a key the map lacks is stored as 0, and a map entry
// outside the list is left out.
QByteArray numbersObject(const QStringList &keys, const QMap<QString, double> &values)
{
    QList<std::pair<QString, QByteArray>> entries;
    for (const QString &k : keys)
        entries.append({k, jsonText(values.value(k, 0.0))});
    return orderedObject(entries);
}

// Returns an entry for every key in the list, with 0 for absent ones or when the stored value is
// no object. A value that is not a number throws Malformed through numberOr.
QMap<QString, double> readBeauty(const QJsonValue &v, const QStringList &keys)
{
    QMap<QString, double> out;
    const bool isObject = v.isObject();
    const QJsonObject o = v.toObject();
    for (const QString &k : keys) {
        const double raw = isObject ? numberOr(o.value(k), 0.0) : 0.0;
        const double lo = LiveBeauty::isSigned(k) ? -1.0 : 0.0;
        // A signed key keeps -0.4, another key turns it into 0. The finite test comes first
        // because NaN would pass through the clamp.
        out.insert(k, std::clamp(std::isfinite(raw) ? raw : 0.0, lo, 1.0));
    }
    return out;
}

// Keeps the stored order and drops ids that the effects catalogue does not know, so the lists
// never name a preset that cannot be applied.
QStringList presetIds(const QJsonValue &v)
{
    QStringList out;
    if (!v.isArray())
        return out;
    for (const QJsonValue &e : v.toArray()) {
        const QString id = lookValueText(e);
        if (LiveEffects::byId(id))
            out << id;
    }
    return out;
}

QStringList lookIds()
{
    QStringList out;
    for (const auto &l : LiveMakeup::looks())
        out << l.id;
    return out;
}

} // namespace

// Created on the first call and never deleted, so pointers to it stay valid until the process
// ends.
LiveLook *LiveLook::instance()
{
    static LiveLook *look = new LiveLook;
    return look;
}

LiveLook::LiveLook()
{
    initValues();
}

// Fills the maps with every catalogue key, so later code finds complete sets. It also clears
// loaded, which lets the next load read storage again.
void LiveLook::initValues()
{
    beauty.clear();
    for (const QString &k : LiveBeauty::keys())
        beauty.insert(k, 0.0);
    gpx.clear();
    for (const QString &k : LiveBeauty::gpxKeys())
        gpx.insert(k, 0.0);
    makeup = QStringLiteral("none");
    makeupAmount = 0.8;
    parts.clear();
    for (const QString &p : LiveMakeup::parts())
        parts.insert(p, LookPart{});
    gloss = false;
    browShape = QStringLiteral("natural");
    effect = QStringLiteral("none");
    saved.clear();
    recent.clear();
    filter = QStringLiteral("none");
    filterAmount = 0.8;
    sticker = QStringLiteral("none");
    background = QStringLiteral("none");
    deepar = QStringLiteral("none");
    photoBytes.reset();
    photoKey.clear();
    photoAspect = 0.5625;
    loaded = false;
}

void LiveLook::resetForTesting()
{
    initValues();
    m_attached.clear();
    m_sentSprites.clear();
    // Cleared directly and not through setSlowFx, so no signal goes out.
    m_slowFx.reset();
}

// The name is fixed, so a new photo replaces the old one. The bytes may be of another format than
// the name says: decoding works on a buffer and never sees the name.
QString LiveLook::photoPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/look-background.jpg");
}

void LiveLook::load()
{
    if (loaded)
        return;
    // Set before anything is read, so a failed read is not repeated and a second call cannot
    // overwrite changes made since.
    loaded = true;
    if (Preferences *prefs = Platform::preferences()) {
        if (prefs->contains(QLatin1String(kStoreKey))) {
            const QJsonDocument doc = QJsonDocument::fromJson(prefs->getString(QLatin1String(kStoreKey)).toUtf8());
            if (doc.isObject())
                fromMap(doc.object());
        }
    }
    // The photo is adopted whatever background is chosen. This has to follow fromMap, which sets
    // background: a record that says "photo" falls back to "none" when the file is missing, empty
    // or cannot be decoded.
    bool adopted = false;
    const LocalFile::ReadResult file = LocalFile::read(photoPath());
    if (file.ok && file.bytes && !file.bytes->isEmpty())
        adoptPhoto(*file.bytes, &adopted);
    if (background == QLatin1String("photo") && !adopted)
        background = QStringLiteral("none");
}

void LiveLook::save() const
{
    if (Preferences *prefs = Platform::preferences())
        prefs->setString(QLatin1String(kStoreKey), QString::fromUtf8(toJson()));
}

// The order of reading matters when a value is malformed: text in makeupAmount leaves beauty and
// gpx with their new values and everything after them untouched.
bool LiveLook::fromMap(const QJsonObject &m)
{
    try {
        beauty = readBeauty(m.value(QLatin1String("beauty")), LiveBeauty::keys());
        gpx = readBeauty(m.value(QLatin1String("gpx")), LiveBeauty::gpxKeys());
        // An old default wrote these shaping values for everyone: drop them.
        const QJsonObject storedBeauty = m.value(QLatin1String("beauty")).toObject();
        // Taken from the raw record, because in beauty a missing nose has already become 0 and
        // could not be told from a stored one.
        const QJsonValue nose = storedBeauty.value(QLatin1String("nose"));
        if (storedBeauty.value(QLatin1String("slim")) == QJsonValue(0.2)
            && storedBeauty.value(QLatin1String("eyes")) == QJsonValue(0.15)
            && (nose.isUndefined() || nose == QJsonValue(0.15))) {
            beauty[QStringLiteral("slim")] = 0.0;
            beauty[QStringLiteral("nose")] = 0.0;
            beauty[QStringLiteral("eyes")] = 0.0;
        }
        makeupAmount = std::clamp(numberOr(m.value(QLatin1String("makeupAmount")), 0.8), 0.0, 1.0);

        const QJsonValue storedParts = m.value(QLatin1String("parts"));
        // applyLook also resets effect and browShape, so those two have to be read further down,
        // after this branch.
        if (!storedParts.isObject()) {
            // The older record named only a look.
            applyLook(lookValueText(m.value(QLatin1String("makeup"))));
        } else {
            const QJsonObject po = storedParts.toObject();
            for (const QString &p : LiveMakeup::parts()) {
                const QJsonValue entry = po.value(p);
                // An entry that is no array counts as empty, which gives a part that is off with
                // amount 0.6.
                const QJsonArray a = entry.isArray() ? entry.toArray() : QJsonArray();
                int index = -1;
                if (!a.isEmpty()) {
                    const double raw = numberOr(a.at(0), -1);
                    // Limited before the cast, since converting a double outside the int range is
                    // undefined. A stored 2.7 becomes 2.
                    index = std::isfinite(raw) ? int(std::clamp(raw, -1.0, 1e6)) : -1;
                }
                // With a palette of eight colours, 0 to 7 are kept and 8 switches the part off.
                if (index < 0 || index >= LiveMakeup::palette(p).size())
                    index = -1;
                const double amount = a.size() >= 2 ? numberOr(a.at(1), 0.6) : 0.6;
                parts[p] = {index, std::clamp(std::isfinite(amount) ? amount : 0.6, 0.0, 1.0)};
            }
            gloss = m.value(QLatin1String("gloss")) == QJsonValue(true);
            // A known look name is kept as stored. Otherwise the name is derived from the parts
            // and gloss, so both must have been read by now.
            const QString stored = lookValueText(m.value(QLatin1String("makeup")));
            if (lookIds().contains(stored) || stored == QLatin1String("custom"))
                makeup = stored;
            else
                recomputeMakeup();
        }
        browShape = oneOf(m.value(QLatin1String("browShape")), LiveBrows::shapes(), QStringLiteral("natural"));
        const QString storedEffect = lookValueText(m.value(QLatin1String("effect")));
        // Only the name is restored. Calling applyEffect here would overwrite the parts and beauty
        // just read and reorder the recent list.
        effect = LiveEffects::byId(storedEffect) ? storedEffect : QStringLiteral("none");
        saved = presetIds(m.value(QLatin1String("saved")));
        recent = presetIds(m.value(QLatin1String("recent")));
        filter = oneOf(m.value(QLatin1String("filter")), LiveFilters::ids(), QStringLiteral("none"));
        filterAmount = std::clamp(numberOr(m.value(QLatin1String("filterAmount")), 0.8), 0.0, 1.0);
        sticker = oneOf(m.value(QLatin1String("sticker")), LiveStickers::ids(), QStringLiteral("none"));
        background = oneOf(m.value(QLatin1String("background")), LiveBackgrounds::ids(), QStringLiteral("none"));
        deepar = oneOf(m.value(QLatin1String("deepar")), LiveDeepAR::ids(), QStringLiteral("none"));
        return true;
    } catch (const Malformed &) {
        return false;
    }
}

// Each part is written as a pair of index and amount, such as [2,0.6], the form fromMap reads
// back.
QByteArray LiveLook::toJson() const
{
    QList<std::pair<QString, QByteArray>> partEntries;
    for (const QString &p : LiveMakeup::parts()) {
        const LookPart lp = parts.value(p);
        partEntries.append({p, jsonText(QJsonArray{lp.index, lp.amount})});
    }
    return orderedObject({
        {QStringLiteral("beauty"), numbersObject(LiveBeauty::keys(), beauty)},
        {QStringLiteral("gpx"), numbersObject(LiveBeauty::gpxKeys(), gpx)},
        {QStringLiteral("makeup"), jsonText(makeup)},
        {QStringLiteral("makeupAmount"), jsonText(makeupAmount)},
        {QStringLiteral("parts"), orderedObject(partEntries)},
        {QStringLiteral("gloss"), jsonText(gloss)},
        {QStringLiteral("browShape"), jsonText(browShape)},
        {QStringLiteral("effect"), jsonText(effect)},
        {QStringLiteral("saved"), jsonText(QJsonArray::fromStringList(saved))},
        {QStringLiteral("recent"), jsonText(QJsonArray::fromStringList(recent))},
        {QStringLiteral("filter"), jsonText(filter)},
        {QStringLiteral("filterAmount"), jsonText(filterAmount)},
        {QStringLiteral("sticker"), jsonText(sticker)},
        {QStringLiteral("background"), jsonText(background)},
        {QStringLiteral("deepar"), jsonText(deepar)},
    });
}

// Bytes that do not decode return before any field is touched. photoBytes and photoKey change only
// once the decoding and any new encoding have worked.
void LiveLook::adoptPhoto(const QByteArray &bytes, bool *ok)
{
    *ok = false;
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QImage first = reader.read();
    if (first.isNull())
        return;
    // Width over height: a 1080 x 1920 photo gives 0.5625.
    photoAspect = double(first.width()) / std::max(first.height(), 1);
    QByteArray sent = bytes;
    // The host's renderer ignores a picture past its texture limit: a big
    // photo is made to fit here, so it is never dropped without a word.
    if (std::max(first.width(), first.height()) > kPhotoMaxSide) {
        // An 8000 x 6000 photo becomes 4096 x 3072. Photos within the limit keep their original
        // bytes and are not encoded again.
        const QImage fitted = first.scaled(kPhotoMaxSide, kPhotoMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QByteArray encoded;
        QBuffer out(&encoded);
        out.open(QIODevice::WriteOnly);
        // JPEG has no transparency, so a picture with an alpha channel is written as PNG.
        if (!fitted.save(&out, fitted.hasAlphaChannel() ? "PNG" : "JPEG", 90))
            return;
        sent = encoded;
    }
    photoBytes = sent;
    // Twelve hex digits of the hash of the bytes actually sent. The same picture gives the same
    // key, and photoSprite builds the sprite's id from it.
    photoKey = QString::fromLatin1(QCryptographicHash::hash(sent, QCryptographicHash::Sha1).toHex().left(12));
    *ok = true;
}

// The file receives the adopted bytes, already reduced if they were too large. The choice of
// "photo" itself stays in memory until save.
bool LiveLook::setBackgroundPhoto(const QByteArray &bytes)
{
    bool ok = false;
    adoptPhoto(bytes, &ok);
    if (!ok)
        return false;
    background = QStringLiteral("photo");
    LocalFile::write(photoPath(), *photoBytes);
    return true;
}

// Replaces the whole makeup: parts the look does not name are switched off but keep their amount.
// An unknown id switches all parts off. The name stays the look's id because recomputeMakeup is
// not called.
void LiveLook::applyLook(const QString &id)
{
    const LiveMakeup::Look *l = LiveMakeup::look(id);
    makeup = l ? id : QStringLiteral("none");
    effect = QStringLiteral("none");
    browShape = QStringLiteral("natural");
    for (const QString &p : LiveMakeup::parts()) {
        if (l && l->parts.contains(p))
            parts[p] = l->parts.value(p);
        else
            parts[p] = {-1, parts.value(p).amount};
    }
    gloss = l && l->gloss;
}

// A single changed part ends any named look or preset. A negative index switches the part off, yet
// its amount is still stored.
void LiveLook::setPart(const QString &part, int index, double amount)
{
    parts[part] = {index, std::clamp(amount, 0.0, 1.0)};
    recomputeMakeup();
    effect = QStringLiteral("none");
}

// Never yields a look's id, so calling it after applyLook would lose the name.
void LiveLook::recomputeMakeup()
{
    makeup = anyMakeup() ? QStringLiteral("custom") : QStringLiteral("none");
}

void LiveLook::toggleGloss()
{
    gloss = !gloss;
    recomputeMakeup();
}

// The brow shape does not count as makeup in anyMakeup: with no part and no gloss, makeup stays
// "none" whatever the shape.
void LiveLook::setBrowShape(const QString &shape)
{
    browShape = shape;
    effect = QStringLiteral("none");
    recomputeMakeup();
}

// The newest saved id goes to the front; removing takes out duplicates too.
void LiveLook::toggleSaved(const QString &id)
{
    if (saved.contains(id))
        saved.removeAll(id);
    else
        saved.prepend(id);
}

// An unknown id, "none" included, clears parts, gloss, filter and sticker but leaves beauty and
// the recent list alone. The background is not touched in either case.
void LiveLook::applyEffect(const QString &id)
{
    const FxEffect *p = LiveEffects::byId(id);
    effect = p ? id : QStringLiteral("none");
    for (const QString &part : LiveMakeup::parts()) {
        if (p && p->parts.contains(part))
            parts[part] = p->parts.value(part);
        else
            parts[part] = {-1, parts.value(part).amount};
    }
    gloss = p && p->gloss;
    browShape = QStringLiteral("natural");
    recomputeMakeup();
    filter = p && !p->filter.isEmpty() ? p->filter : QStringLiteral("none");
    if (p && !p->filter.isEmpty())
        filterAmount = 0.7;
    sticker = p && !p->sticker.isEmpty() ? p->sticker : QStringLiteral("none");
    if (!p)
        return;
    // Only the keys the preset names are overwritten; other beauty values stay as they were.
    for (auto it = p->beauty.constBegin(); it != p->beauty.constEnd(); ++it)
        beauty[it.key()] = it.value();
    // Removed before it is put in front, so an id appears once: A, B, C with C applied gives C, A,
    // B. A sixteenth id pushes out the oldest.
    recent.removeAll(id);
    recent.prepend(id);
    while (recent.size() > kRecentMax)
        recent.removeLast();
}

void LiveLook::resetBeauty()
{
    for (const QString &k : LiveBeauty::keys())
        beauty[k] = 0.0;
}

void LiveLook::resetGpx()
{
    for (const QString &k : LiveBeauty::gpxKeys())
        gpx[k] = 0.0;
}

// A part counts as on by its index alone, even with amount 0.
bool LiveLook::anyMakeup() const
{
    if (gloss)
        return true;
    return std::any_of(parts.cbegin(), parts.cend(), [](const LookPart &p) { return p.index >= 0; });
}

// With kGpxOn false this stays false even for non-zero values, which are still read and saved.
bool LiveLook::anyGpx() const
{
    if (!kGpxOn)
        return false;
    return std::any_of(gpx.cbegin(), gpx.cend(), [](double v) { return v != 0; });
}

bool LiveLook::anyBeauty() const
{
    return std::any_of(beauty.cbegin(), beauty.cend(), [](double v) { return v != 0; }) || anyGpx();
}

bool LiveLook::any() const
{
    return anyBeauty() || anyMakeup() || background != QLatin1String("none") || filter != QLatin1String("none")
        || sticker != QLatin1String("none") || (kDeepArOn && deepar != QLatin1String("none"));
}

// Setting the same step again, or none twice, sends no signal.
void LiveLook::setSlowFx(std::optional<QString> step)
{
    if (m_slowFx == step)
        return;
    m_slowFx = std::move(step);
    emit slowFxChanged();
}

} // namespace tamvo::app
