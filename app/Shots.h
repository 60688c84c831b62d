#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace tamvo::app {
enum class ThemeMode;
}

namespace tamvo::app::shots {

// Named screens for `./dev shot NAME`: each shows its screen with demo data in
// the running app (usually by pushing it onto the navigator).
using Show = std::function<void()>;
void add(const QString &name, Show show);
// A theme given to the shot tool ("light" or "dark") is put in force first.
bool show(const QString &name);
QStringList names();

// Runs the event loop until done() or the time is up (a shot waits for its data).
void settle(const std::function<bool()> &done, int ms);
// Signs in the stand-in's demo account (TAMVO_SHOT_LOGIN / TAMVO_SHOT_PASSWORD
// override it); only ever against a service on this machine.
bool signInDemo();
// Shows a theme mode (and the demo's Portuguese) for the picture without
// changing the user's stored choices.
void useMode(ThemeMode mode);
// The window size given to the shot tool (NAME OUT.png [WIDTHxHEIGHT] [light|dark]), else `fallback`.
QSize askedSize(const QSize &fallback);
// Sizes the window for the picture: a size given to the shot tool wins over the screen's own.
void resizeWindow(QWidget *window, const QSize &size);

// Waits for the open dialog named `name` and draws it into the main window
// where it stands (the picture is of the main window only); false when none
// opened in time.
bool drawDialog(const QString &name, int ms = 6000);

// Registers a screen at load time:  TAMVO_SHOT("signin-wide") { ... }
struct Registration {
    Registration(const char *name, Show show) { add(QString::fromUtf8(name), std::move(show)); }
};

} // namespace tamvo::app::shots

#define TAMVO_SHOT_CAT2(a, b) a##b
#define TAMVO_SHOT_CAT(a, b) TAMVO_SHOT_CAT2(a, b)
#define TAMVO_SHOT(name)                                                                        \
    static void TAMVO_SHOT_CAT(tamvoShot_, __LINE__)();                                        \
    static const tamvo::app::shots::Registration TAMVO_SHOT_CAT(tamvoShotReg_, __LINE__)(      \
        name, &TAMVO_SHOT_CAT(tamvoShot_, __LINE__));                                          \
    static void TAMVO_SHOT_CAT(tamvoShot_, __LINE__)()
