#pragma once

#include <functional>

class QNetworkAccessManager;
class QObject;

namespace tamvo::app::Network {

// A network manager of its own, for a part that fetches files. Like the API
// client's, it ends its connections as the application object goes away,
// while that object still exists: a TLS socket closed later asks for it and
// Qt prints a warning.
QNetworkAccessManager *create(QObject *parent);
// Makes a manager drop its requests and connections as the application object
// is destroyed (not at quit: tests run no event loop and still end this way).
void endWithApplication(QNetworkAccessManager *network);
// Runs `end` as the application object is destroyed, before it is gone (after
// the event loop, and in tests, which run none), unless `context` went first.
void atAppEnd(QObject *context, std::function<void()> end);

} // namespace tamvo::app::Network
