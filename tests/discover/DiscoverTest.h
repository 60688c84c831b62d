#pragma once
// Shared set-up of the discovery tests: the social fixture (stand-in
// service, signed-in demo account, navigator) and a position source the test
// controls.

#include "profile/SocialTest.h"

#include "core/Location.h"

#include "support/FakePositionSource.h"
#include <QJsonArray>

namespace discover {

using namespace tamvo::app;

using FakeSource = tamvo::test::FakePositionSource;

struct Fixture : social::Fixture {
    bool start()
    {
        NearbyLocation::setSourceFactory([](QObject *parent) { return new FakeSource(parent); });
        return social::Fixture::start();
    }
    bool begin(const QString &who = QStringLiteral("ana@tamvo.test"))
    {
        FakeSource::reset();
        return social::Fixture::begin(who);
    }
    // The query of each recorded request of a path, oldest first.
    QList<QJsonObject> queries(const QString &method, const QString &path)
    {
        QList<QJsonObject> out;
        for (const QJsonValue &r : service.requests(method, path))
            out << tamvo::test::queryOf(r);
        return out;
    }
};

// The ids of a list of maps, as text.
inline QStringList idsOf(const QList<QJsonObject> &rows)
{
    QStringList out;
    for (const QJsonObject &r : rows)
        out << (r.value("id").isString() ? r.value("id").toString() : QString::number(r.value("id").toInteger()));
    return out;
}

} // namespace discover
