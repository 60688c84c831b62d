#pragma once

class QWidget;

namespace tamvo::app {

// Dims the window behind every open modal dialog, so a dialog stands apart
// from the page in both themes.
namespace DialogScrim {
// Starts watching the dialogs; more calls do nothing.
void install();
// The scrim over `window` while a modal dialog of it is open, else null.
QWidget *of(const QWidget *window);
} // namespace DialogScrim

} // namespace tamvo::app
