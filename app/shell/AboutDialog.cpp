/*
 * Builds the About dialog as one column of logo, version, domain and two buttons. Colours are read
 * from the theme once, during construction, so an open dialog keeps those it started with.
 * Choosing the update check closes the dialog and then emits a signal; the check itself is left to
 * whoever is connected, here DesktopMenu.
 */
#include "shell/AboutDialog.h"

#include "core/I18n.h"
#include "ui/Theme.h"
#include "ui/UiButtons.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tamvo::app {

AboutDialog::AboutDialog(const QString &version, const QString &build, const QString &domain,
                         QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(t(QStringLiteral("Sobre o Tamvo")));
    setModal(true);
    // The margins are added on top, so the column's content is exactly aboutWidth wide.
    setFixedWidth(Tokens::aboutWidth + 2 * Tokens::spaceLg);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppTheme::surface());
    pal.setColor(QPalette::WindowText, AppTheme::text());
    setPalette(pal);
    setAutoFillBackground(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Tokens::spaceLg, Tokens::spaceLg, Tokens::spaceLg, Tokens::spaceLg);
    column->setSpacing(Tokens::spaceSm);

    auto *logo = new QLabel(QStringLiteral("tamvo"), this);
    logo->setObjectName(QStringLiteral("aboutLogo"));
    logo->setFont(AppTheme::display(Tokens::displayLg));
    logo->setAlignment(Qt::AlignCenter);
    logo->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::brand().name()));
    column->addWidget(logo);

    auto *versionLabel = new QLabel(t(QStringLiteral("Versão {0} ({1})"), {version, build}), this);
    versionLabel->setObjectName(QStringLiteral("aboutVersion"));
    // Lets the version and build be marked with the mouse and copied.
    versionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    versionLabel->setAlignment(Qt::AlignCenter);
    versionLabel->setFont(AppTheme::body(Tokens::textMd));
    versionLabel->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::muted().name()));
    column->addWidget(versionLabel);

    auto *domainLabel = new QLabel(domain, this);
    domainLabel->setObjectName(QStringLiteral("aboutDomain"));
    domainLabel->setAlignment(Qt::AlignCenter);
    domainLabel->setFont(AppTheme::body(Tokens::textSm));
    domainLabel->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::dim().name()));
    column->addWidget(domainLabel);
    column->addSpacing(Tokens::spaceMd);

    // The app's own buttons: the main action filled, closing outlined.
    auto *check = new GradientButton(t(QStringLiteral("Verificar se há atualizações")), [this] {
        // Closing comes first so that listeners can open their own dialog without this one still
        // showing. Emitting afterwards still works under WA_DeleteOnClose, because Qt defers that
        // deletion to the event loop.
        accept();
        emit checkUpdatesRequested();
    }, this);
    check->setObjectName(QStringLiteral("aboutCheckUpdates"));
    check->setExpand(true);
    column->addWidget(check);

    auto *close = new GhostButton(t(QStringLiteral("Fechar")), [this] { reject(); }, this);
    close->setObjectName(QStringLiteral("aboutClose"));
    close->setExpand(true);
    column->addWidget(close);
}

} // namespace tamvo::app
