#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>

namespace tamvo::app {

// Turns card data into a token through the service's card page, loaded
// once into a hidden web view and reused by every later call until a call
// fails. Card data goes into the page and nowhere else: never to the JSON
// API, never to a log.
namespace CardTokenIo {

// Always answers a map: the page's reply, or {ok: false, error: "offline"}
// when the page could not be reached or used, or {ok: false, error:
// "token"} when it answered nothing or no token, or {ok: false, error:
// "root"} when no page can start in this process.
void cardToken(const QJsonObject &data, std::function<void(const QJsonObject &reply)> done);
// Forgets the page and disposes of it.
void closeCardToken();
// The user text for a reply's error code.
QString tokenError(const QString &code);

// Waits, before time-outs are scaled (core/Timers).
inline constexpr int loadTimeoutMs = 25000;
inline constexpr int callTimeoutMs = 45000;

// How many hidden pages this run has created, and whether one is loaded.
int pagesCreated();
bool hasPage();

} // namespace CardTokenIo

} // namespace tamvo::app
