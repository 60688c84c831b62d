#pragma once

// Lower folders reach pages of higher ones through registries they own (the
// profile's PageRegistry, the panel's PanelLinks, the sign-in screen's agency
// hooks). The shell sits above them all and fills them once at start.

namespace tamvo::app::PageLinks {

// Fills every registry; calling it again replaces the same entries.
void install();

} // namespace tamvo::app::PageLinks
