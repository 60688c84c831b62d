/*
 * Asks the desktop's screen saver service to hold off and keeps the cookie it answers with, the
 * one record that a hold is in place. Repeated enables therefore take a single hold, and disable,
 * also run by the destructor, hands that cookie back.
 */
#include "WakeLock.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace tamvo::media {

namespace {
const char *kService = "org.freedesktop.ScreenSaver";
const char *kPath = "/org/freedesktop/ScreenSaver";

bool serviceThere()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // A failed query reads as false, and a service the bus could start but has not yet started
    // counts as absent.
    return bus.interface()->isServiceRegistered(QString::fromLatin1(kService)).value();
}
} // namespace

WakeLock::WakeLock(QObject *parent) : PlatformService(parent) {}

WakeLock::~WakeLock()
{
    disable();
}

void WakeLock::enable()
{
    if (m_cookie || !serviceThere())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                       QString::fromLatin1(kService), QStringLiteral("Inhibit"));
    call << QStringLiteral("Tamvo") << QStringLiteral("Live video");
    // Waits up to 3 seconds, because only the reply carries the cookie. An error leaves it 0, so a
    // later enable tries again.
    const QDBusReply<uint> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.isValid())
        m_cookie = reply.value();
}

void WakeLock::disable()
{
    if (!m_cookie)
        return;
    const uint cookie = m_cookie;
    // Cleared before the bus check, so the lock reads as off even when the bus is gone.
    m_cookie = 0;
    if (!QDBusConnection::sessionBus().isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                       QString::fromLatin1(kService), QStringLiteral("UnInhibit"));
    call << cookie;
    QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
}

} // namespace tamvo::media
