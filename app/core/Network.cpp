#include "core/Network.h"

#include <QCoreApplication>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <utility>

namespace tamvo::app::Network {
namespace {

struct Ending {
    QPointer<QObject> context;
    std::function<void()> end;
};

QList<Ending> &endings()
{
    static QList<Ending> list;
    return list;
}

bool registered = false;

void runEndings()
{
    registered = false;
    const QList<Ending> list = std::exchange(endings(), {});
    for (const Ending &e : list)
        if (e.context)
            e.end();
}

} // namespace

QNetworkAccessManager *create(QObject *parent)
{
    auto *network = new QNetworkAccessManager(parent);
    endWithApplication(network);
    return network;
}

void endWithApplication(QNetworkAccessManager *network)
{
    atAppEnd(network, [network] {
        // Nothing may answer now: the screens that asked are gone or going.
        for (QNetworkReply *reply : network->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly)) {
            reply->disconnect();
            // A TLS handshake on the manager's thread may wait for this thread to
            // take a blocking call posted to the reply; dropping the reply's posted
            // calls lets it go, so the thread ends now and not after the application.
            QCoreApplication::removePostedEvents(reply);
            reply->abort();
        }
        network->clearConnectionCache();
    });
}

void atAppEnd(QObject *context, std::function<void()> end)
{
    if (!registered) {
        // Post routines run in the application's destructor, while it is still the instance.
        qAddPostRoutine(runEndings);
        registered = true;
    }
    endings().removeIf([](const Ending &e) { return !e.context; });
    endings().append({context, std::move(end)});
}

} // namespace tamvo::app::Network
