// Linked into every test program built on the app library: its widget tests
// run under the look the program's start applies (the fonts beside the
// program, the stored theme mode, the palette and the style sheet).
#include "TestEnv.h"

#include "ui/Theme.h"

namespace {

void applyProgramLook()
{
    using namespace tamvo::app;
    AppTheme::loadFonts();
    AppTheme::instance()->init();
    TamvoTheme::install();
}

[[maybe_unused]] const bool s_registered = [] {
    tamvo::test::setWidgetLook(&applyProgramLook);
    return true;
}();

} // namespace
