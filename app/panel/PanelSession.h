#pragma once

#include "ui/Ui.h"

#include <functional>

class QWidget;

namespace tamvo::app {

// Agency sign-ups waiting for an administrator's review, for the whole run.
IntNotifier *pendingAgencies();
// Asks the service for the count (administrators only); failures keep it.
void refreshPendingAgencies(std::function<void()> done = {});
// Asks, signs out and leaves the sign-in screen as the only page.
void logoutFlow(QWidget *context, std::function<void()> done = {});

} // namespace tamvo::app
