#pragma once

namespace tamvo::app {

// Enter and Return press the focused button (a rail entry, a list row, a
// link-like button), as Space does, the way desktop users expect. Push
// buttons that are a dialog's default keep Qt's own handling, and check
// boxes leave Enter to the dialog around them.
namespace EnterKey {
// Starts watching the keys; more calls do nothing.
void install();
} // namespace EnterKey

} // namespace tamvo::app
