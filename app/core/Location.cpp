/*
 * Gets a coarse position and sends it to the service for the nearby lists. Each read is an object
 * that makes its own source, takes the first usable outcome, rounds it, answers through the event
 * loop and deletes itself. The once-per-run sync chains the visibility check, the availability
 * check, a read and the save. The source factory and the synced flag are shared by the whole
 * process.
 */
#include "core/Location.h"

#include "core/Api.h"
#include "core/Session.h"
#include "core/Timers.h"

#include <QDateTime>
#include <QGeoPositionInfoSource>
#include <QJsonObject>
#include <QPointer>
#include <cmath>
#include <memory>

namespace tamvo::app {

using namespace std::chrono_literals;

namespace {

constexpr int kFreshMinutes = 29;
constexpr int kFixTimeoutMs = 15000;

// The platform's source, or with TAMVO_NMEA_FILE set (./dev run and the
// shots) Qt's NMEA source replaying that file, a fixed position.
QGeoPositionInfoSource *platformSource(QObject *parent)
{
    const QString nmea = qEnvironmentVariable("TAMVO_NMEA_FILE");
    if (!nmea.isEmpty())
        return QGeoPositionInfoSource::createSource(QStringLiteral("nmea"),
                                                    {{QStringLiteral("nmea.source"), nmea}}, parent);
    return QGeoPositionInfoSource::createDefaultSource(parent);
}

// Holds the one factory that every read and state check uses; a replacement affects only sources
// made after it.
NearbyLocation::SourceFactory &factory()
{
    static NearbyLocation::SourceFactory f = platformSource;
    return f;
}

bool s_synced = false;

bool visibleNearby()
{
    // Only an explicit false hides the user: a missing or null value differs from false and counts
    // as visible.
    return Session::instance()->user().value(QStringLiteral("nearbyVisible")) != QJsonValue(false);
}

std::optional<Position> positionOf(const QGeoPositionInfo &info)
{
    if (!info.isValid() || !info.coordinate().isValid())
        return std::nullopt;
    return Position{info.coordinate().latitude(), info.coordinate().longitude()};
}

bool fresh(const QGeoPositionInfo &info)
{
    if (!info.isValid() || !info.timestamp().isValid())
        return false;
    // Whole minutes, so a fix aged 29 min 59 s is still fresh and one aged 30 min is not. A
    // timestamp ahead of the clock gives a negative age and passes too.
    const qint64 minutes = info.timestamp().secsTo(QDateTime::currentDateTimeUtc()) / 60;
    return minutes <= kFreshMinutes;
}

// One read of the position: the last known one while fresh, else a new fix
// within 15 s, else the last known one whatever its age.
class PositionRead : public QObject {
public:
    // Being a child of the context, the read dies with it, and the queued answer and the signal
    // connections go too; the callback then never runs.
    PositionRead(QObject *context, std::function<void(std::optional<Position>)> done)
        : QObject(context), m_done(std::move(done))
    {
        m_source = factory()(this);
        if (!m_source) {
            finish(std::nullopt);
            return;
        }
        m_source->setPreferredPositioningMethods(QGeoPositionInfoSource::NonSatellitePositioningMethods);
        const QGeoPositionInfo last = m_source->lastKnownPosition();
        if (fresh(last)) {
            finish(positionOf(last));
            return;
        }
        // Connected before the request below, so an answer that comes at once is not missed.
        connect(m_source, &QGeoPositionInfoSource::positionUpdated, this,
                [this](const QGeoPositionInfo &info) { fallback(positionOf(info)); });
        connect(m_source, &QGeoPositionInfoSource::errorOccurred, this, [this] { fallback(std::nullopt); });
        // Our own limit too, in case the source never answers at all.
        Timers::singleShot(this, std::chrono::milliseconds(kFixTimeoutMs + 1000), [this] { fallback(std::nullopt); }, Timers::Guard);
        m_source->requestUpdate(kFixTimeoutMs);
    }

private:
    // Every outcome of the request comes through here; one without a position tries the last known
    // one, this time without the age test.
    void fallback(std::optional<Position> position)
    {
        if (!position && m_source)
            position = positionOf(m_source->lastKnownPosition());
        finish(position);
    }

    void finish(std::optional<Position> position)
    {
        // The update, the error and the timer can each arrive, so the first one settles the read
        // and the rest are ignored.
        if (m_finished)
            return;
        m_finished = true;
        // Rounding at the only exit keeps the exact position from reaching any caller.
        if (position)
            position = NearbyLocation::rounded(position->latitude, position->longitude);
        // Answer on the loop, never from inside the constructor.
        QMetaObject::invokeMethod(
            this,
            [this, position] {
                if (m_done)
                    m_done(position);
                deleteLater();
            },
            Qt::QueuedConnection);
    }

    std::function<void(std::optional<Position>)> m_done;
    QGeoPositionInfoSource *m_source = nullptr;
    bool m_finished = false;
};

// Makes a source just to question it and deletes it on return. Errors other than the two named
// decide nothing here, so the supported methods have the last word.
LocationState stateNow()
{
    std::unique_ptr<QGeoPositionInfoSource> source(factory()(nullptr));
    if (!source)
        return LocationState::off;
    switch (source->error()) {
    case QGeoPositionInfoSource::AccessError:
        return LocationState::blocked;
    case QGeoPositionInfoSource::ClosedError:
        return LocationState::off;
    default:
        break;
    }
    if (source->supportedPositioningMethods() == QGeoPositionInfoSource::NoPositioningMethods)
        return LocationState::off;
    // The desktop's location service decides per request; the app itself
    // holds no permission to ask for.
    return LocationState::granted;
}

} // namespace

void NearbyLocation::setSourceFactory(SourceFactory f)
{
    // An empty function brings the platform's source back.
    factory() = f ? std::move(f) : NearbyLocation::SourceFactory(platformSource);
}

LocationState NearbyLocation::state() { return stateNow(); }
LocationState NearbyLocation::ask() { return stateNow(); }

void NearbyLocation::current(QObject *context, std::function<void(std::optional<Position>)> done)
{
    // Not held by anyone here: the read deletes itself after answering, or goes with its context.
    new PositionRead(context, std::move(done));
}

void NearbyLocation::save(const Position &position)
{
    // Checked here as well as in the sync, because a read takes time and the user may have turned
    // visibility off meanwhile.
    if (!visibleNearby())
        return;
    Api::put(QStringLiteral("/user/nearby/location"),
             QJsonObject{{QStringLiteral("latitude"), position.latitude},
                         {QStringLiteral("longitude"), position.longitude}});
}

void NearbyLocation::syncIfAllowed()
{
    if (s_synced)
        return;
    // Set before the checks, so a call that stops at one of them uses up the run's single attempt
    // too.
    s_synced = true;
    if (!visibleNearby())
        return;
    if (state() != LocationState::granted)
        return;
    current(Session::instance(), [](std::optional<Position> position) {
        if (position)
            save(*position);
    });
}

// For example 12.3456 becomes 1234.56, then 1235, then 12.35.
Position NearbyLocation::rounded(double latitude, double longitude)
{
    // std::round takes halves away from zero.
    return {std::round(latitude * 100) / 100, std::round(longitude * 100) / 100};
}

bool NearbyLocation::synced() { return s_synced; }
void NearbyLocation::setSynced(bool synced) { s_synced = synced; }

} // namespace tamvo::app
