/*
 * Connects the host's desktop menu to the app over a method channel. init() installs the handler
 * first, then sends the titles and repeats that on each language change. Calls from the host act
 * on the navigator's current screen: "about" opens a single dialog, "checkUpdates" runs the
 * callback given to setUpdateCheck(), and the dialog's own button leads to the same check.
 */
#include "DesktopMenu.h"

#include "I18n.h"
#include "Platform.h"

#include "component/AboutDialog.h"
#include "component/Navigator.h"
#include "engine/BuildInfo.h"
#include "engine/channel/MethodChannel.h"
#include "engine/platform/AppInfo.h"

namespace tamvo::app {

DesktopMenu *DesktopMenu::instance()
{
    static DesktopMenu *single = new DesktopMenu;
    return single;
}

void DesktopMenu::init(Navigator *navigator)
{
    // Set only once a messenger exists, so an init() that found none can be repeated, while a
    // second one after success does nothing.
    if (m_channel)
        return;
    m_navigator = navigator;
    BinaryMessenger *messenger = Platform::messenger();
    if (!messenger)
        return;
    m_channel = new MethodChannel(messenger, QStringLiteral("tamvo/menu"), this);
    m_channel->setMethodCallHandler([this](const MethodCall &call, MethodChannel::ResultCallback reply) {
        // The host waits for nothing; the reply is always empty.
        reply(MethodResult::success());
        QWidget *context = m_navigator ? m_navigator->current() : nullptr;
        if (!context)
            return;
        if (call.method == QLatin1String("about"))
            showAbout(context);
        else if (call.method == QLatin1String("checkUpdates"))
            checkUpdates(context);
    });
    labels();
    connect(I18n::instance(), &I18n::changed, this, &DesktopMenu::labels);
}

void DesktopMenu::labels()
{
    if (!m_channel)
        return;
    // A failed send leaves the host's own titles: nothing to do about it.
    m_channel->invokeMethod(QStringLiteral("labels"),
                            QVariantMap{{QStringLiteral("help"), t(QStringLiteral("Ajuda"))},
                                        {QStringLiteral("about"), t(QStringLiteral("Sobre o Tamvo"))},
                                        {QStringLiteral("check"),
                                         t(QStringLiteral("Verificar se há atualizações..."))}});
}

void DesktopMenu::showAbout(QWidget *context)
{
    if (!context)
        return;
    // The dialog deletes itself on close, which clears this QPointer; the next request then builds
    // a new one.
    if (m_about) {
        m_about->raise();
        m_about->activateWindow();
        return;
    }
    AppInfo *info = Platform::appInfo();
    auto *dialog = new AboutDialog(info->version(), info->buildNumber(), BuildInfo::domain(),
                                   context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The screen may be destroyed while the dialog is open, so the slot holds it weakly and skips
    // the check once it is gone.
    QPointer<QWidget> guard(context);
    connect(dialog, &AboutDialog::checkUpdatesRequested, this, [this, guard] {
        if (guard)
            checkUpdates(guard);
    });
    m_about = dialog;
    dialog->open();
}

void DesktopMenu::checkUpdates(QWidget *context)
{
    // Does nothing until a check has been set.
    if (context && m_updateCheck)
        m_updateCheck(context);
}

} // namespace tamvo::app
