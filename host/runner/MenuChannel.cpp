/*
 * Links the menu and the app code over one channel: chosen items go out by name, and an incoming
 * "labels" call carries texts on to the AppDelegate.
 */
#include "MenuChannel.h"

#include "AppDelegate.h"

#include <QPointer>

namespace tamvo::host {

namespace {
// A QPointer becomes null when the channel is destroyed, which turns invokeMenuMethod() into a
// no-op.
QPointer<MethodChannel> s_menuChannel;

bool isTextMap(const QVariant &arguments)
{
    // One value that is not a string refuses the whole map; an empty map passes.
    if (arguments.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap map = arguments.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it.value().typeId() != QMetaType::QString)
            return false;
    return true;
}

std::optional<QString> entry(const QVariantMap &map, const char *key)
{
    // A missing key gives nullopt, distinct from a label sent as empty text.
    const auto it = map.constFind(QLatin1String(key));
    return it == map.cend() ? std::nullopt : std::optional(it.value().toString());
}
} // namespace

MethodChannel *menuChannel()
{
    return s_menuChannel;
}

void setMenuChannel(MethodChannel *channel)
{
    s_menuChannel = channel;
}

void invokeMenuMethod(const QString &name)
{
    if (s_menuChannel)
        s_menuChannel->invokeMethod(name);
}

void handleMenuCall(const MethodCall &call, const MethodChannel::ResultCallback &result)
{
    if (call.method != QLatin1String("labels") || !isTextMap(call.arguments)) {
        result(MethodResult::notImplemented());
        return;
    }
    if (AppDelegate *delegate = AppDelegate::current()) {
        const QVariantMap map = call.arguments.toMap();
        delegate->applyLabels(entry(map, "about"), entry(map, "check"));
        delegate->applyHostTitles(map);
    }
    // Also reached without a delegate, where the labels are dropped.
    result(MethodResult::success());
}

} // namespace tamvo::host
