#pragma once

#include <functional>

class QWidget;

namespace tamvo::app {

// The desktop's pull-to-refresh: a page's load again, from F5 or Ctrl+R
// while the page is shown, or from the "Tentar de novo" button of its error
// state.
namespace Refresh {
void bind(QWidget *page, std::function<void()> load);
// The button runs `load` on the page after the click has finished, so a
// load that redraws the page may take the button away.
QWidget *retryButton(QWidget *page, std::function<void()> load);
} // namespace Refresh

} // namespace tamvo::app
