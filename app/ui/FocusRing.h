#pragma once

class QWidget;

namespace tamvo::app {

// A ring around the button, rail item or tab that the keyboard moved the focus
// to (Tab, Shift+Tab, a shortcut), as desktop users expect; focus taken by a
// click or by the code shows none.
namespace FocusRing {
// Starts watching the focus; more calls do nothing.
void install();
// The ring, while one is shown, else null.
QWidget *shown();
} // namespace FocusRing

} // namespace tamvo::app
