#pragma once

#include "media/LiveMedia.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace tamvo::app {

// One seated guest as the service pushes it. A value: holders replace it
// whole and never edit the one they were given.
struct GuestInfo {
    QJsonObject user;
    QString status;
    bool mic = false;
    bool cam = false;
    bool ownCam = true;
    bool hostMic = true;
    bool hostCam = true;
    bool limited = false;
    QString tier = QStringLiteral("off");
    qint64 rev = 0;
    bool away = false;
    bool reconnecting = false;
    qint64 coins = 0;

    // Lenient for a map whose values are all of the right kind; none when
    // `user` is not a map or a number field holds something else.
    static std::optional<GuestInfo> read(const QJsonObject &map);
    // The same, with the defaults when the map is of the wrong shape.
    static GuestInfo from(const QJsonObject &map);

    QString id() const;
    bool active() const { return status == QLatin1String("ACTIVE"); }
    bool showsVideo() const { return active() && cam && tier != QLatin1String("off") && !away; }
};

// The guest state of one broadcast, replaced whole by each push.
struct GuestsState {
    // The stage draws every guest and seat it is given, so a payload cannot
    // ask for more than these.
    static constexpr int kMaxGuests = 64;
    static constexpr int kMaxSeats = 24;

    QString liveId;
    QString layout = QStringLiteral("SOLO");
    QString hostTier = QStringLiteral("full");
    bool hostMic = true;
    bool hostCam = true;
    bool hostAway = false;
    bool hostReconnecting = false;
    qint64 hostCoins = 0;
    QList<GuestInfo> guests;
    KbpsMap kbps = LiveQuality::kbpsOf(QJsonValue());
    int max = 0;
    int seats = 8;

    // A state when `value` is a map of the right shape, else none (the
    // holder keeps the state it had). Guest entries that are not maps are
    // skipped.
    static std::optional<GuestsState> from(const QJsonValue &value);

    bool talk() const { return layout == QLatin1String("TALK"); }
    bool grid() const { return layout.startsWith(QLatin1String("GRID")); }
    // Cells of a grid layout (the streamer's included); 0 for the others.
    int gridSize() const;
    // The guests on screen: a grid leaves out those beyond its cells.
    QList<GuestInfo> shown() const;
    bool hasRoom() const;
    bool side() const;
    bool fullScreenHost() const { return !talk() && !grid(); }
    const GuestInfo *of(const QString &userId) const;
    // For holders that rebuild their own copy (gift totals on a seat).
    GuestInfo *of(const QString &userId);
};

// The layouts in the order the streamer is offered them.
QStringList guestLayouts();
// The layout's name (translated) and its glyph in the icon font; an unknown
// layout reads as "SOLO".
QString guestLayoutName(const QString &layout);
char16_t guestLayoutIcon(const QString &layout);

} // namespace tamvo::app
