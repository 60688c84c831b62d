#include "guests/GuestPending.h"

#include "App.h"
#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "ui/Navigator.h"
#include "ui/ShellIcons.h"
#include "ui/UiText.h"

#include <QJsonArray>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamvo::app {

namespace GuestDialogs {
void showGuestInvite(QWidget *, const QJsonObject &, std::function<void(bool)> done) { done(false); }
void showGuestCard(QWidget *, const QJsonObject &, bool, bool, std::function<void(std::optional<QString>)> done)
{
    done(std::nullopt);
}
void showGuestSelfSheet(QWidget *, bool, bool, bool, std::function<void(std::optional<QString>)> done)
{
    done(std::nullopt);
}
} // namespace GuestDialogs

namespace Battles {
QStringList guestLines(const std::optional<GuestsState> &, const GuestsState &, const QString &) { return {}; }
} // namespace Battles

QString joinNames(const QStringList &names)
{
    QStringList items = names.mid(0, 5);
    if (names.size() > 5)
        items.append(QStringLiteral("+%1").arg(names.size() - 5));
    if (items.size() <= 1)
        return items.value(0);
    return t(QStringLiteral("{0} e {1}"), {items.mid(0, items.size() - 1).join(QStringLiteral(", ")), items.last()});
}

} // namespace tamvo::app
