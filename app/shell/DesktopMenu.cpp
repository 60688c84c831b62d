/*
 * Connects the desktop host's menu with the app over the "tamvo/menu" channel. Titles go out to
 * the host at start and after each language change; the "about" and "checkUpdates" calls come in
 * and open dialogs over the navigator's current page. The About dialog's update button leads into
 * the same check as the menu item. init() has to run first, as it supplies both the navigator and
 * the channel.
 */
#include "shell/DesktopMenu.h"

#include "core/I18n.h"
#include "core/Platform.h"

#include "shell/DesktopUpdate.h"

#include "engine/BuildInfo.h"
#include "engine/channel/MethodChannel.h"
#include "engine/platform/AppInfo.h"
#include "shell/AboutDialog.h"
#include "ui/CheckDialogs.h"
#include "ui/Navigator.h"

namespace tamvo::app {

// Created on first use and never deleted, so the channel and the connections it owns last as long
// as the process.
DesktopMenu *DesktopMenu::instance()
{
    static DesktopMenu *single = new DesktopMenu;
    return single;
}

void DesktopMenu::init(Navigator *navigator)
{
    // Once a channel exists, further calls change nothing, not even the navigator. If no messenger
    // was available the channel stays unset, and a later call can try again.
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
        // The page is looked up for each call, so dialogs belong to what is on screen now; without
        // a page the request is dropped.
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
                                         t(QStringLiteral("Verificar se há atualizações..."))},
                                        // The host's own items, which the desktop does not title for it.
                                        {QStringLiteral("quit"), t(QStringLiteral("Sair do Tamvo"))},
                                        {QStringLiteral("window"), t(QStringLiteral("Janela"))},
                                        {QStringLiteral("minimize"), t(QStringLiteral("Minimizar"))},
                                        {QStringLiteral("fullScreen"), t(QStringLiteral("Tela cheia"))}});
}

void DesktopMenu::showAbout(QWidget *context)
{
    if (!context)
        return;
    // A second request brings the open dialog to the front instead of stacking another.
    if (m_about) {
        m_about->raise();
        m_about->activateWindow();
        return;
    }
    AppInfo *info = Platform::appInfo();
    auto *dialog = new AboutDialog(info->version(), info->buildNumber(), BuildInfo::domain(),
                                   context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The page may be gone by the time the button in the dialog is pressed; then no check starts.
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
    if (!context)
        return;
    // A store build leaves updates to the store and skips the app's own check.
    if (DesktopUpdate::fromStore) {
        DesktopUpdate::openStore();
        return;
    }
    // One check at a time, and none while an update dialog is already up. The flag stays set until
    // the result arrives, even if the progress dialog is closed earlier.
    if (m_checking || DesktopUpdate::dialogShown())
        return;
    m_checking = true;
    QPointer<Navigator> navigator = m_navigator;
    // The dialog deletes itself on closing, possibly before the answer, so the callback must test
    // this pointer.
    QPointer<QDialog> progress = new CheckingDialog(context->window());
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->open();

    DesktopUpdate::check(this, [this, navigator, progress](const DesktopUpdate::CheckResult &result) {
        if (progress)
            progress->done(QDialog::Accepted);
        // Cleared before the early returns below; otherwise a result with no visible page would
        // block later checks.
        m_checking = false;
        QWidget *here = navigator ? navigator->current() : nullptr;
        if (!here || !here->isVisible())
            return;
        if (result.manifest) {
            DesktopUpdate::show(here, *result.manifest);
            return;
        }
        // From here there is no update to offer. An empty error means the version is current, and
        // it selects both the title and the text below.
        const QString error = result.failed
            ? t(QStringLiteral("Não foi possível verificar agora. Confira a conexão e tente de novo."))
            : QString();
        auto *dialog = new CheckResultDialog(
            error.isEmpty() ? t(QStringLiteral("Você está em dia"))
                            : t(QStringLiteral("Verificar se há atualizações")),
            error.isEmpty() ? t(QStringLiteral("O Tamvo já está na versão mais recente ({0})."),
                                {Platform::appInfo()->version()})
                            : error,
            here->window());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
}

} // namespace tamvo::app
