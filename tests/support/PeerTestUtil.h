#pragma once

// Talking to the stand-in service's media peer from a test: sign-in tokens,
// the connection settings, and waits on the engine's callback answers.
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"

#include "engine/media/MediaTypes.h"
#include "engine/media/PeerConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QVariantMap>

#include <optional>

namespace tamvo::test {

// Waits for a callback-style result, bounded as media work is (an
// instrumented build negotiates several times slower).
template <typename T> struct Waiter {
    std::optional<T> value;
    bool wait(int ms = mediaWaitMs(10000))
    {
        QElapsedTimer t;
        t.start();
        while (!value && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return bool(value);
    }
};

inline QByteArray loginToken(ServiceFixture &service, const QString &who)
{
    const QJsonObject r = service.call("POST", "/user/login", {{"login", who}, {"password", "tamvo123"}});
    return r.value("securityToken").toString().toUtf8();
}

inline QVariantMap rtcConfig(const QJsonArray &ice)
{
    return {{"iceServers", ice.toVariantList()}, {"bundlePolicy", "max-bundle"}};
}

// Sets the local or remote description; a time-out reads as an error.
inline media::MediaError describe(media::PeerConnection *pc, bool local, const QString &type, const QString &sdp)
{
    Waiter<media::MediaError> w;
    auto cb = [&w](const media::MediaError &e) { w.value = e; };
    if (local)
        pc->setLocalDescription(type, sdp, cb);
    else
        pc->setRemoteDescription(type, sdp, cb);
    return w.wait() ? *w.value : media::MediaError{"Timeout", "no answer"};
}

// An offer or an answer; empty when it failed or took too long.
inline QString makeSdp(media::PeerConnection *pc, bool offer)
{
    Waiter<QString> w;
    auto cb = [&w](const QString &sdp, const media::MediaError &e) { w.value = e.isNull() ? sdp : QString(); };
    if (offer)
        pc->createOffer(cb);
    else
        pc->createAnswer(cb);
    w.wait();
    return w.value.value_or(QString());
}

} // namespace tamvo::test
