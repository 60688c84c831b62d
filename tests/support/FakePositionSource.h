#pragma once

#include <QDateTime>
#include <QGeoPositionInfoSource>
#include <optional>

namespace tamvo::test {

// A position source the test controls: its error, its last known position
// and the answer to a request for a fix (none: a time-out).
class FakePositionSource : public QGeoPositionInfoSource {
public:
    static inline QGeoPositionInfo last;
    static inline std::optional<QGeoPositionInfo> fix;
    static inline int requests = 0;
    static inline Error failure = NoError;

    static void reset()
    {
        last = {};
        fix.reset();
        requests = 0;
        failure = NoError;
    }
    // A last known position a minute old.
    static void at(double lat, double lon)
    {
        last = QGeoPositionInfo(QGeoCoordinate(lat, lon), QDateTime::currentDateTimeUtc().addSecs(-60));
    }

    explicit FakePositionSource(QObject *parent) : QGeoPositionInfoSource(parent) {}
    QGeoPositionInfo lastKnownPosition(bool = false) const override { return last; }
    PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return failure; }
    void startUpdates() override {}
    void stopUpdates() override {}
    void requestUpdate(int) override
    {
        ++requests;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (fix)
                    emit positionUpdated(*fix);
                else
                    emit errorOccurred(UpdateTimeoutError);
            },
            Qt::QueuedConnection);
    }
};

} // namespace tamvo::test
