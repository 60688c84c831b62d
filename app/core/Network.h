#pragma once

class QNetworkAccessManager;
class QObject;

namespace tamvo::app::Network {

// A network manager of its own, for a part that fetches files. Like the API
// client's, it ends its connections as the program quits, while the
// application object still exists: Qt's connection thread, ended later, asks
// for that object and prints a warning.
QNetworkAccessManager *create(QObject *parent);
// Makes a manager end its connections as the program quits.
void endOnQuit(QNetworkAccessManager *network);

} // namespace tamvo::app::Network
