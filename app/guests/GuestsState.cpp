/*
 * Turns the JSON state of a live's guests into checked values and answers questions about seats
 * and layouts. Both `GuestsState::from` and `GuestInfo::read` pull fields through a
 * GuestFieldReader, which gives defaults for missing ones and remembers if a number or object had
 * the wrong kind. They read on to the end and test that flag once, returning nothing instead of a
 * half-read state. Layout names and icons come from one table, whose first row also serves unknown
 * layouts.
 */
#include "guests/GuestsState.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "ui/ShellIcons.h"

#include <QJsonArray>
#include <cmath>
#include <limits>

namespace tamvo::app {

namespace {

// Reads one payload map; a value of the wrong kind marks the whole read as
// failed so the holder keeps what it had.
struct GuestFieldReader {
    // Only a reference is held, so the map must outlive the reader; `GuestsState::from` keeps its
    // maps in named locals for this reason.
    const QJsonObject &map;
    bool failed = false;

    static bool absent(const QJsonValue &v) { return v.isUndefined() || v.isNull(); }

    QString text(const char *key, const QString &fallback) const
    {
        const QJsonValue v = map.value(QLatin1String(key));
        return absent(v) ? fallback : Format::plain(v);
    }
    // Anything but a real true counts as false, including 1 or the text "true", and does not fail
    // the read.
    bool onlyTrue(const char *key) const
    {
        const QJsonValue v = map.value(QLatin1String(key));
        return v.isBool() && v.toBool();
    }
    // The mirror of onlyTrue: a missing or odd value counts as true, and only a real false
    // switches it off.
    bool unlessFalse(const char *key) const
    {
        const QJsonValue v = map.value(QLatin1String(key));
        return !(v.isBool() && !v.toBool());
    }
    // Truncated toward zero and held inside [low, high].
    qint64 number(const char *key, qint64 fallback, qint64 low, qint64 high)
    {
        // Three cases differ here. A missing value gives the fallback, one that is not a usable
        // number fails the read, and one out of range is pulled to the nearest limit without
        // failing: -3 for "max" becomes 0.
        const QJsonValue v = map.value(QLatin1String(key));
        if (absent(v))
            return fallback;
        const std::optional<qint64> n = Json::whole(v);
        if (!n) {
            failed = true;
            return fallback;
        }
        return std::clamp(*n, low, high);
    }
    QJsonObject object(const char *key)
    {
        const QJsonValue v = map.value(QLatin1String(key));
        if (absent(v))
            return {};
        // The wrong kind yields an empty object, so the caller can read on and reject the result
        // at the end.
        if (!v.isObject())
            failed = true;
        return v.toObject();
    }
};

// Half the range, so that two capped numbers can be added without overflow.
constexpr qint64 kGuestNumberCap = std::numeric_limits<qint64>::max() / 2;

struct GuestLayoutRow {
    const char *layout;
    const char *name;
    char16_t icon;
};

// Material glyphs: person, view_sidebar, splitscreen, grid_view, view_quilt,
// apps (3 × 3 dots), record_voice_over.
constexpr GuestLayoutRow kGuestLayoutRows[] = {
    {"SOLO", "Só eu", ShellIcons::person},
    {"SIDE", "Destaque + lateral", 0xf114},
    {"GRID2", "Grade de 2", 0xf06d},
    {"GRID4", "Grade de 4", 0xe9b0},
    {"GRID6", "Grade de 6", 0xe8f1},
    {"GRID9", "Grade de 9", 0xe5c3},
    {"TALK", "Conversa (só áudio)", 0xe91f},
};

// An unknown layout gets the first row, so SOLO has to stay at the top of the table.
const GuestLayoutRow &guestLayoutRow(const QString &layout)
{
    for (const GuestLayoutRow &r : kGuestLayoutRows)
        if (layout == QLatin1String(r.layout))
            return r;
    return kGuestLayoutRows[0];
}

} // namespace

std::optional<GuestInfo> GuestInfo::read(const QJsonObject &map)
{
    GuestFieldReader in{map};
    GuestInfo g;
    g.user = in.object("user");
    g.status = in.text("status", {});
    g.mic = in.onlyTrue("mic");
    g.cam = in.onlyTrue("cam");
    g.ownCam = in.unlessFalse("ownCam");
    g.hostMic = in.unlessFalse("hostMic");
    g.hostCam = in.unlessFalse("hostCam");
    g.limited = in.onlyTrue("limited");
    g.tier = in.text("tier", QStringLiteral("off"));
    g.rev = in.number("rev", 0, -kGuestNumberCap, kGuestNumberCap);
    g.away = in.onlyTrue("away");
    g.reconnecting = in.onlyTrue("reconnecting");
    g.coins = in.number("coins", 0, -kGuestNumberCap, kGuestNumberCap);
    if (in.failed)
        return std::nullopt;
    return g;
}

// A failed read gives a default guest here; use `read` where the difference matters.
GuestInfo GuestInfo::from(const QJsonObject &map)
{
    return read(map).value_or(GuestInfo{});
}

QString GuestInfo::id() const
{
    return Format::plain(user.value(QStringLiteral("id")));
}

// Returning nothing means the value could not be trusted as a whole, and the holder should keep
// its old state. Missing fields alone do not cause this: an empty object gives the SOLO layout
// with no guests.
std::optional<GuestsState> GuestsState::from(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject map = value.toObject();
    GuestFieldReader in{map};
    GuestsState s;
    s.liveId = in.text("liveId", {});
    s.layout = in.text("layout", QStringLiteral("SOLO"));
    const QJsonObject hostMap = in.object("host");
    // The host's fields have a reader with its own flag, so both flags are checked at the end.
    // Without a host map the microphone and camera count as on.
    GuestFieldReader host{hostMap};
    s.hostTier = host.text("tier", QStringLiteral("full"));
    s.hostMic = host.unlessFalse("mic");
    s.hostCam = host.unlessFalse("cam");
    s.hostAway = host.onlyTrue("away");
    s.hostReconnecting = host.onlyTrue("reconnecting");
    s.hostCoins = host.number("coins", 0, -kGuestNumberCap, kGuestNumberCap);
    s.kbps = LiveQuality::kbpsOf(map.value(QStringLiteral("kbps")));
    s.max = int(in.number("max", 0, 0, kMaxGuests));
    s.seats = int(in.number("seats", 8, 0, kMaxSeats));

    const QJsonValue list = map.value(QStringLiteral("guests"));
    // A missing or null list means no guests, while any other kind that is not an array rejects
    // the state.
    if (!GuestFieldReader::absent(list) && !list.isArray())
        return std::nullopt;
    for (const QJsonValue &entry : list.toArray()) {
        if (!entry.isObject())
            continue;
        // An entry that is not an object is skipped, but an object with a bad field rejects the
        // whole state. This also holds for entries past kMaxGuests, which are read before being
        // dropped.
        auto guest = GuestInfo::read(entry.toObject());
        if (!guest)
            return std::nullopt;
        // The service never seats this many; the rest of a flood is dropped.
        if (s.guests.size() < kMaxGuests)
            s.guests.append(*guest);
    }
    if (in.failed || host.failed)
        return std::nullopt;
    return s;
}

// Reads the number after the fourth character: "GRID6" gives 6. If nothing follows, or something
// other than digits, or a number too large for int, the answer is 4. The digit check is needed
// because toInt alone would accept a sign, as in "+6".
int GuestsState::gridSize() const
{
    if (!grid())
        return 0;
    const QStringView rest = QStringView(layout).mid(4);
    bool whole = !rest.isEmpty();
    for (QChar c : rest)
        whole = whole && c >= u'0' && c <= u'9';
    bool ok = false;
    const int n = whole ? rest.toInt(&ok) : 0;
    return ok ? n : 4;
}

// One cell is held back from the guests, so a grid of 4 shows the first three. Other layouts show
// the full list.
QList<GuestInfo> GuestsState::shown() const
{
    if (!grid())
        return guests;
    const int cells = gridSize();
    return cells <= 1 ? QList<GuestInfo>() : guests.mid(0, cells - 1);
}

// SOLO has room whatever `max` says; in other layouts a `max` of 0 means none.
bool GuestsState::hasRoom() const
{
    return layout == QLatin1String("SOLO") || guests.size() < max;
}

bool GuestsState::side() const
{
    return layout == QLatin1String("SIDE") || (layout == QLatin1String("SOLO") && !guests.isEmpty());
}

// An empty id finds nobody, even if a guest has no id. The pointer leads into `guests` and is
// valid only until that list changes.
const GuestInfo *GuestsState::of(const QString &userId) const
{
    for (const GuestInfo &g : guests)
        if (!userId.isEmpty() && g.id() == userId)
            return &g;
    return nullptr;
}

// For changing a guest in place. The loop detaches the shared list first, so copies of this state
// keep their old values.
GuestInfo *GuestsState::of(const QString &userId)
{
    for (GuestInfo &g : guests)
        if (!userId.isEmpty() && g.id() == userId)
            return &g;
    return nullptr;
}

QStringList guestLayouts()
{
    QStringList out;
    for (const GuestLayoutRow &r : kGuestLayoutRows)
        out << QString::fromLatin1(r.layout);
    return out;
}

QString guestLayoutName(const QString &layout)
{
    // The names hold accented letters and are stored as UTF-8, while the layout codes above are
    // plain ASCII.
    return t(QString::fromUtf8(guestLayoutRow(layout).name));
}

char16_t guestLayoutIcon(const QString &layout)
{
    return guestLayoutRow(layout).icon;
}

} // namespace tamvo::app
