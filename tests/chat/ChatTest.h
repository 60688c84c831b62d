#pragma once
// Shared set-up of the messaging tests: the stand-in service, the app signed
// in as one demo user, and the other side of a conversation played by a
// second demo user through plain calls with that user's token.
#include "support/NavFixture.h"
#include "support/TestEnv.h"
#include "support/WidgetTestUtil.h"

#include "chat/Chat.h"
#include "core/Api.h"
#include "core/Realtime.h"
#include "core/Session.h"
#include "ui/Navigator.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace chattest {

using namespace tamvo::app;

class Fixture : public tamvo::test::NavFixture {
public:
    // Fresh demo data, the app signed in with its realtime channel up, and
    // an empty navigator.
    bool begin(const QString &who = QStringLiteral("ana@tamvo.test"))
    {
        // The fresh demo data has no sessions: the peers sign in again.
        tokens.clear();
        if (!NavFixture::begin(who, {700, 900}))
            return false;
        Chat::instance()->start();
        return QTest::qWaitFor([] { return Realtime::instance()->isConnected(); }, 10000);
    }

    // A call as another demo user (the peer).
    QJsonObject as(const QString &who, const QByteArray &method, const QString &path, const QJsonObject &body = {},
                   int *status = nullptr)
    {
        if (!tokens.contains(who)) {
            tokens.insert(who, service.call("POST", "/user/login", {{"login", who}, {"password", "tamvo123"}})
                                   .value("securityToken")
                                   .toString()
                                   .toUtf8());
        }
        return service.call(method, path, body, status, tokens.value(who));
    }

    // Realtime events the app sent (name and payload), in order.
    QList<std::pair<QString, QJsonValue>> sent(const QString &name)
    {
        QList<std::pair<QString, QJsonValue>> out;
        for (const QJsonValue &e : service.events()) {
            const QJsonObject o = e.toObject();
            if (o.value("event").toString() == name)
                out.append({name, o.value("payload")});
        }
        return out;
    }

    static bool shows(const QString &text) { return tamvo::test::showsNow(text); }

    QHash<QString, QByteArray> tokens;
};

// The user room of a demo user on the stand-in's realtime server.
inline QString roomOf(int userId) { return QStringLiteral("user:%1").arg(userId); }

} // namespace chattest
