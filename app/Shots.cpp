#include "Shots.h"

#include <QMap>

namespace tamvo::app::shots {

namespace {
QMap<QString, Show> &registry()
{
    static QMap<QString, Show> all;
    return all;
}
} // namespace

void add(const QString &name, Show show)
{
    registry().insert(name, std::move(show));
}

bool show(const QString &name)
{
    const auto it = registry().constFind(name);
    if (it == registry().cend())
        return false;
    (*it)();
    return true;
}

QStringList names()
{
    return registry().keys();
}

} // namespace tamvo::app::shots
