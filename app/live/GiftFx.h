#pragma once

#include "ui/Ui.h"

namespace tamvo::app {

// The full-screen gift animation. Only whether one is showing is here so
// far; the chat field follows it. Until the player lands it stays false.
class GiftFx {
public:
    static BoolNotifier *showing();
};

} // namespace tamvo::app
