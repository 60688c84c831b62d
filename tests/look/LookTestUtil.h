#pragma once

#include "look/LiveFxLook.h"

namespace tamvo::test {

// The app's one look.
inline app::LiveLook &look()
{
    return *app::LiveLook::instance();
}

} // namespace tamvo::test
