#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tamvo::app {

// The 3D face effects of a switched-off path: effect files fetched on demand
// into "deepar" under the application-support directory. While the switch
// (LiveLook::kDeepArOn) is off no control reaches this and nothing is fetched.
struct DeepArEffect {
    QString id;
    QString label;
};

namespace LiveDeepAR {
const QList<DeepArEffect> &effects();
const QStringList &ids();
// The effect's file path ("<support>/deepar/<id>.deepar"); none for an
// unknown id or when the folder cannot be made.
std::optional<QString> file(const QString &id);
bool ready(const QString &id);
// The local path, fetching the file first when needed; none on failure.
// Does nothing but answer none while the switch is off.
void path(const QString &id, std::function<void(std::optional<QString>)> done);
} // namespace LiveDeepAR

} // namespace tamvo::app
