/*
 * Keeps a registry of named demo screens and the helpers that prepare them for a picture. show()
 * looks a name up, puts the theme from the command line in force and runs the registered function.
 * That function can call settle(), which keeps the event loop running while data arrives;
 * signInDemo() and drawDialog() are built on it. show() and askedSize() both read the program's
 * arguments from index 3 on.
 */
#include "Shots.h"

#include "core/Api.h"
#include "core/I18n.h"
#include "core/Platform.h"
#include "core/Session.h"
#include "engine/platform/Preferences.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMap>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

namespace tamvo::app::shots {

namespace {
// A static inside the function is built on first use, so Registration objects in other files can
// add to it at load time in whatever order they are constructed.
QMap<QString, Show> &registry()
{
    static QMap<QString, Show> all;
    return all;
}
} // namespace

// Adding a name a second time replaces the earlier screen.
void add(const QString &name, Show show)
{
    registry().insert(name, std::move(show));
}

bool show(const QString &name)
{
    const auto it = registry().constFind(name);
    if (it == registry().cend())
        return false;
    const QStringList args = QCoreApplication::arguments().mid(3);
    // "light" wins when both words are given; with neither, theme and language stay as they are.
    if (args.contains(QLatin1String("light")))
        useMode(ThemeMode::light);
    else if (args.contains(QLatin1String("dark")))
        useMode(ThemeMode::dark);
    (*it)();
    return true;
}

QStringList names()
{
    return registry().keys();
}

// Tests done() every 20 ms, first after one tick. Running out of time is not reported, so callers
// check their own result afterwards.
void settle(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > ms)
            loop.quit();
    });
    tick.start(20);
    loop.exec();
}

bool signInDemo()
{
    const QUrl api(qEnvironmentVariable("TAMVO_API_URL"));
    if (api.host() != QLatin1String("127.0.0.1") && api.host() != QLatin1String("localhost"))
        return false;
    // Shared with the callbacks, since a reply may come after the 8 seconds are over and this
    // function has returned.
    auto done = std::make_shared<std::optional<bool>>();
    Api::post(QStringLiteral("/user/login"),
              {{QStringLiteral("login"), qEnvironmentVariable("TAMVO_SHOT_LOGIN", QStringLiteral("ana@tamvo.test"))},
               {QStringLiteral("password"), qEnvironmentVariable("TAMVO_SHOT_PASSWORD", QStringLiteral("tamvo123"))}})
        ->then(Session::instance(), [done](const ApiResult &r) {
            if (!r.ok()) {
                *done = false;
                return;
            }
            Session::instance()->start(r.value(), Session::instance(), [done](const ApiResult &s) { *done = s.ok(); });
        });
    settle([done] { return done->has_value(); }, 8000);
    return done->value_or(false);
}

bool drawDialog(const QString &name, int ms)
{
    QDialog *dialog = nullptr;
    settle([&dialog, &name] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible())
                dialog = qobject_cast<QDialog *>(w);
        return dialog != nullptr;
    }, ms);
    QWidget *top = dialog && dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (!top)
        return false;
    // The condition is never true, so this is a fixed wait of about 300 ms before the dialog is
    // grabbed.
    settle([] { return false; }, 300);
    auto *copy = new QLabel(top);
    copy->setObjectName(QStringLiteral("shotDialog"));
    copy->setPixmap(dialog->grab());
    copy->adjustSize();
    copy->move((top->width() - copy->width()) / 2, (top->height() - copy->height()) / 2);
    copy->show();
    copy->raise();
    return true;
}

void useMode(ThemeMode mode)
{
    Preferences *prefs = Platform::preferences();
    const QString key = QStringLiteral("tamvo.theme");
    // Whether the key existed is kept apart from its value: a missing key must be removed again,
    // not stored as an empty text.
    const bool had = prefs->contains(key);
    const QString before = prefs->getString(key);
    const QString langKey = QStringLiteral("tamvo.lang");
    const bool hadLang = prefs->contains(langKey);
    const QString langBefore = prefs->getString(langKey);
    AppTheme::instance()->set(mode);
    I18n::instance()->set(QStringLiteral("pt")); // the demo texts are Portuguese
    if (had)
        prefs->setString(key, before);
    else
        prefs->remove(key);
    if (hadLang)
        prefs->setString(langKey, langBefore);
    else
        prefs->remove(langKey);
    TamvoTheme::install();
}

QSize askedSize(const QSize &fallback)
{
    for (const QString &arg : QCoreApplication::arguments().mid(3)) {
        const QStringList wh = arg.split(QLatin1Char('x'));
        // "1280x800" gives a usable size; "light" has one part and "0x600" is empty, so both are
        // passed over.
        const QSize size = wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
        if (size.isValid() && !size.isEmpty())
            return size;
    }
    return fallback;
}

void resizeWindow(QWidget *window, const QSize &size)
{
    if (window)
        window->resize(askedSize(size));
}

} // namespace tamvo::app::shots
