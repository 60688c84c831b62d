/*
 * Builds a centred column that asks the user to update and gives one button to do it. The
 * constructor lays out the logo, icon, title, message and, when there is one, the panel of news;
 * the button calls open(). A store build is sent to its store, while other builds open the address
 * target() chooses. The store address is kept as it was given and is judged only when target()
 * runs.
 */
#include "shell/UpdateRequired.h"

#include "core/I18n.h"
#include "core/Platform.h"
#include "shell/DesktopUpdate.h"
#include "ui/ShellIcons.h"
#include "ui/UiMisc.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include "engine/BuildInfo.h"
#include "engine/platform/UrlLauncher.h"

#include <QUrl>
#include <QVBoxLayout>

namespace tamvo::app {

UpdateRequired::UpdateRequired(const QString &message, const QString &storeUrl, const QString &whatsNew,
                               QWidget *parent)
    : QWidget(parent), m_storeUrl(storeUrl)
{
    setObjectName(QStringLiteral("updateRequired"));
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("updateColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(Tokens::spaceLg, Tokens::spaceLg, Tokens::spaceLg, Tokens::spaceLg);
    layout->setSpacing(Tokens::spaceMd);
    layout->addStretch(1);
    layout->addWidget(new TamvoLogo(40, true, column), 0, Qt::AlignHCenter);
    layout->addSpacing(Tokens::spaceSm);
    auto *icon = new IconView(ShellIcons::systemUpdate, 64, ColorRole::orange, column);
    icon->setObjectName(QStringLiteral("updateIcon"));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = new TextView(t(QStringLiteral("Tem versão nova do Tamvo")), column);
    title->setObjectName(QStringLiteral("updateTitle"));
    title->setTextFont(TamvoTheme::display(26));
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    // A given message is shown as it came; only the fallback for an empty one passes through t().
    auto *text = new TextView(message.isEmpty() ? t(QStringLiteral("Atualize o app para continuar.")) : message, column);
    text->setObjectName(QStringLiteral("updateMessage"));
    text->setTextFont(AppTheme::body(Tokens::textMd));
    text->setRole(ColorRole::muted);
    text->setAlignment(Qt::AlignHCenter);
    layout->addWidget(text);
    if (!whatsNew.isEmpty()) {
        auto *news = new TextView(whatsNew);
        news->setTextFont(AppTheme::body(Tokens::textMd));
        auto *panel = new Panel(news, column);
        panel->setObjectName(QStringLiteral("updateNews"));
        layout->addWidget(panel);
    }
    auto *button = new GradientButton(t(QStringLiteral("Atualizar agora")), [this] { open(); }, column);
    button->setObjectName(QStringLiteral("updateNow"));
    button->setIconGlyph(ShellIcons::download);
    button->setExpand(true);
    layout->addWidget(button);
    layout->addStretch(1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new GlowBackground(new Contained(column, 420)));
}

QString UpdateRequired::target() const
{
    if (DesktopUpdate::fromStore)
        return {};
    // Only a web address from the service; anything else goes to the site.
    const QUrl store(m_storeUrl);
    // QUrl reads a bare host name with no scheme as a path, which leaves host() empty, so such a
    // value falls through to the site. The scheme test turns away addresses that would open
    // another program, such as a mailto link.
    if (!m_storeUrl.isEmpty() && store.isValid() && !store.host().isEmpty()
        && (store.scheme() == QLatin1String("https") || store.scheme() == QLatin1String("http")))
        return store.toString();
    return QStringLiteral("https://") + BuildInfo::domain();
}

void UpdateRequired::open()
{
    // Tested before target() is used, because that returns an empty string for a store build and
    // the launcher would be handed an empty QUrl.
    if (DesktopUpdate::fromStore) {
        DesktopUpdate::openStore();
        return;
    }
    Platform::urls()->open(QUrl(target()));
}

} // namespace tamvo::app
