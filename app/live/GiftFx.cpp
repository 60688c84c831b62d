#include "live/GiftFx.h"

namespace tamvo::app {

BoolNotifier *GiftFx::showing()
{
    static BoolNotifier *notifier = new BoolNotifier;
    return notifier;
}

} // namespace tamvo::app
