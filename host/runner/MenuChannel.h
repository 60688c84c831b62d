#pragma once

#include "engine/channel/MethodChannel.h"

namespace tamvo::host {

// The process-wide slot of the `tamvo/menu` channel, empty until the main
// window opens it.
MethodChannel *menuChannel();
void setMenuChannel(MethodChannel *channel);

// Tells the app code that a menu item was chosen; no answer is awaited.
void invokeMenuMethod(const QString &name);

// The host's handler of `tamvo/menu`.
void handleMenuCall(const MethodCall &call, const MethodChannel::ResultCallback &result);

} // namespace tamvo::host
