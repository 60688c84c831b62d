#include "core/Network.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

namespace tamvo::app::Network {

QNetworkAccessManager *create(QObject *parent)
{
    auto *network = new QNetworkAccessManager(parent);
    endOnQuit(network);
    return network;
}

void endOnQuit(QNetworkAccessManager *network)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, network, [network] { network->clearConnectionCache(); });
}

} // namespace tamvo::app::Network
