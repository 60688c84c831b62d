#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tamvo::app {

// Carries a change of language or theme to everything open: the pages on the
// navigator, shown dialogs and menus. Texts made by t() are put into the new
// language where they stand, so a page keeps its typed values, its scroll
// position and what it has loaded; every widget is redrawn in the new theme.
namespace Relabel {
// Starts listening; more calls do nothing.
void install();
// For a screen that composes texts itself: runs `rebuild` after the texts
// were carried, for as long as `owner` lives.
void onChange(QWidget *owner, std::function<void()> rebuild);
// Puts the texts under `root` (itself included) from the language `from`
// into the current one. User-written text is left as it is.
void retext(QWidget *root, const QString &from);
// One text made by t() in the language `from`, in the current language;
// any other text as it is.
QString carry(const QString &shown, const QString &from);
} // namespace Relabel

} // namespace tamvo::app
