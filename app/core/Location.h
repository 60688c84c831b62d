#pragma once

#include <QObject>
#include <functional>
#include <optional>

class QGeoPositionInfoSource;

namespace tamvo::app {

// The availability of location.
enum class LocationState { off, ask, granted, blocked };

struct Position {
    double latitude = 0;
    double longitude = 0;
};

// A coarse position for the service's nearby lists: low accuracy, rounded to
// two decimals (about a kilometre), never sent while the user is not visible
// nearby. Nothing here blocks the GUI or reaches the user as an error.
class NearbyLocation {
public:
    // The platform's position source; tests put their own. The source is
    // made fresh for each read and deleted afterwards.
    using SourceFactory = std::function<QGeoPositionInfoSource *(QObject *parent)>;
    static void setSourceFactory(SourceFactory factory);

    // Without any prompt.
    static LocationState state();
    // After asking (this desktop shows no prompt of its own).
    static LocationState ask();
    // A rounded position, or none; `done` runs on the GUI thread while
    // `context` lives.
    static void current(QObject *context, std::function<void(std::optional<Position>)> done);
    static void save(const Position &position);
    // Once per run of the app: sends the position when allowed and visible.
    static void syncIfAllowed();

    static Position rounded(double latitude, double longitude);
    static bool synced();
    static void setSynced(bool synced); // for tests
};

} // namespace tamvo::app
