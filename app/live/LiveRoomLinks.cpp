/*
 * Holds the one process-wide set of hooks, built on first use.
 */
#include "live/LiveRoomLinks.h"

namespace tamvo::app {

LiveRoomLinks &LiveRoomLinks::instance()
{
    static LiveRoomLinks links;
    return links;
}

} // namespace tamvo::app
