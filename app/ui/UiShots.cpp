// Named screens for `./dev shot`: the sign-in frame and the shared elements
// in both modes, with demo content.
#include "App.h"
#include "core/I18n.h"
#include "Shots.h"
#include "ui/AuthLayout.h"
#include "ui/Message.h"
#include "ui/Navigator.h"
#include "ui/Notice.h"
#include "ui/SafeText.h"
#include "ui/SocialButtons.h"
#include "ui/SwipeAway.h"
#include "ui/UiAvatar.h"
#include "ui/UiFields.h"
#include "ui/UiMisc.h"
#include "ui/UiPanels.h"
#include "ui/UiPickers.h"
#include "ui/UiText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
// A valid size from shots::askedSize() wins and ignores both bounds. Otherwise just the width is
// clamped and the height stays: with bounds 320 and 480, a window 1000 wide becomes 480 and one
// 400 wide is left alone. Without a navigator nothing happens.
void windowWidth(int atLeast, int atMost)
{
    Navigator *nav = App::navigator();
    if (!nav)
        return;
    QWidget *window = nav->window();
    if (const QSize asked = shots::askedSize({}); asked.isValid()) {
        window->resize(asked);
        return;
    }
    const int w = qBound(atLeast, window->width(), atMost);
    if (w != window->width())
        window->resize(w, window->height());
}

// Builds a fresh form on each call and returns it without a parent; whoever places it in a layout
// takes ownership. The callbacks are empty because the form is there to be looked at.
QWidget *signInForm()
{
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    Field::Options login;
    login.label = QStringLiteral("E-mail ou telefone");
    login.hint = QStringLiteral("voce@email.com");
    login.prefixIcon = Icons::mail;
    column->addWidget(new Field(login));
    column->addWidget(new PasswordField);
    column->addSpacing(8);
    column->addWidget(new GradientButton(QStringLiteral("Entrar"), [] {}));
    column->addSpacing(22);
    auto *orRow = new QHBoxLayout;
    auto *orText = new TextView(QStringLiteral("ou"));
    orText->setRole(ColorRole::dim);
    orText->setAlignment(Qt::AlignCenter);
    orRow->addWidget(orText);
    column->addLayout(orRow);
    column->addSpacing(14);
    column->addWidget(SocialButton::google(QStringLiteral("Continuar com Google"), [] {}));
    column->addSpacing(10);
    column->addWidget(SocialButton::apple(QStringLiteral("Continuar com Apple"), [] {}));
    column->addSpacing(18);
    auto *links = new GhostButton(QStringLiteral("Criar conta"), [] {});
    column->addWidget(links);
    return form;
}

// Nests the page from the outside in: glow background, scroll area, width limit, column.
// setWidget() and setChild() hand each level to the one around it, so the returned page is the
// single widget left to be owned.
QWidget *narrowSignIn()
{
    auto *page = new GlowBackground;
    auto *scroll = new QScrollArea;
    // The content follows the viewport's size instead of its own hint, which gives the stretch at
    // the end of the column spare height to absorb.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The second selector reaches the widget below the viewport, which is the scrolled content.
    // With an opaque background there, the glows of the page behind would be covered.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(24, 28, 24, 28);
    column->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->addWidget(new TamvoLogo(34));
    top->addStretch(1);
    top->addWidget(new LanguageButton(true));
    column->addLayout(top);
    column->addSpacing(36);
    auto *title = new TextView(QStringLiteral("Entrar"));
    title->setTextFont(TamvoTheme::display(26));
    column->addWidget(title);
    column->addSpacing(8);
    auto *subtitle = new TextView(QStringLiteral("Que bom te ver de novo. Entre para assistir e fazer lives."));
    subtitle->setRole(ColorRole::muted);
    column->addWidget(subtitle);
    column->addSpacing(26);
    column->addWidget(signInForm());
    column->addStretch(1);
    // With 480 available the column gets at most 460, and its side margins of 24 leave 460 - 48 =
    // 412 for the form.
    scroll->setWidget(new Contained(inner, 460));
    page->setChild(scroll);
    return page;
}

// Mode and window width are settled before the page is built and pushed, so it starts out in the
// right colours and at the right width. The wide range keeps a window of 1440 and widens one of
// 1024 to 1280; the narrow range brings both down to 480.
void showSignIn(ThemeMode mode, bool wide)
{
    shots::useMode(mode);
    if (wide)
        windowWidth(1280, 4000);
    else
        windowWidth(320, 480);
    AuthLayout::Options o;
    // Both builders are passed as functions, not as finished widgets. narrowSignIn() calls
    // signInForm() itself, so the narrow page carries its own copy of the form.
    o.narrow = narrowSignIn;
    o.form = signInForm;
    o.title = QStringLiteral("Entrar");
    o.subtitle = QStringLiteral("Que bom te ver de novo. Entre para assistir e fazer lives.");
    App::navigator()->push(new AuthLayout(o));
}

// Stacks the shared elements in one scrolling column, in sections under headings, and pushes the
// page. The mode has to be set first, because some colours are read once during building. Unlike
// the sign-in page, the column has no width limit.
void showElements(ThemeMode mode)
{
    shots::useMode(mode);
    auto *page = new GlowBackground;
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(32, 8, 32, 32);
    column->setSpacing(10);

    column->addWidget(new SectionTitle(QStringLiteral("Botões e campos"), new LiveBadge));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new GradientButton(QStringLiteral("Seguir"), [] {}));
    auto *busy = new GradientButton(QStringLiteral("Entrar"), [] {});
    // The busy state is switched on by hand and nothing ends it, so the shot shows it beside the
    // idle buttons.
    busy->setBusy(true);
    buttons->addWidget(busy);
    auto *live = new GradientButton(QStringLiteral("Entrar na live"), [] {});
    live->setGradient(TamvoPalette::liveGradient());
    buttons->addWidget(live);
    buttons->addWidget(new GhostButton(QStringLiteral("Cancelar"), [] {}));
    column->addLayout(buttons);
    auto *fields = new QHBoxLayout;
    Field::Options name;
    name.label = QStringLiteral("Apelido");
    name.hint = QStringLiteral("Como te chamam");
    name.prefixIcon = Icons::person;
    fields->addWidget(new Field(name));
    fields->addWidget(new PasswordField);
    column->addLayout(fields);

    // A working ThemeModePicker sits in the heading's trailing slot; its selected chip follows the
    // mode set at the top.
    column->addWidget(new SectionTitle(QStringLiteral("Pessoas"), new ThemeModePicker));
    auto *people = new QHBoxLayout;
    people->addWidget(new Avatar({QStringLiteral("Luna Prado"), {}, 64}));
    people->addWidget(new Avatar({QStringLiteral("caio"), {}, 64, 0}));
    // The name opens with an emoji, which takes two QChars in UTF-16, so this avatar tries a case
    // that the plain names do not.
    people->addWidget(new Avatar({QString::fromUtf8("🔥 bia"), {}, 64, 3, 2, true}));
    auto *who = new QVBoxLayout;
    // U+20DD and U+20E4 are combining marks that enclose the character before them, here a star
    // and a triangle. Written as escapes they stay visible in the source, where they would
    // otherwise merge with their neighbours.
    auto *nick = new SafeText(QString::fromUtf16(u"Rafa \u2605\u20DD e \u25B2\u20E4 ok"));
    nick->setTextFont(AppTheme::body(17, QFont::Bold));
    who->addWidget(nick);
    who->addWidget(new CopyUsername(QStringLiteral("rafa")));
    people->addLayout(who);
    people->addStretch(1);
    people->addWidget(new LanguageButton(false));
    column->addLayout(people);

    column->addWidget(new SectionTitle(QStringLiteral("Painel")));
    auto *tiles = new QGridLayout;
    tiles->setSpacing(12);
    // With no colour given, the tile falls back to the palette's orange.
    tiles->addWidget(new StatTile({QStringLiteral("Ganhos do mês"), QStringLiteral("R$ 12.480,50"), Icons::inbox,
                                   std::nullopt, QStringLiteral("até ontem"), {}}),
                     0, 0);
    // The green is copied into the options now, while inner is not yet part of the page, so the
    // tile is handed a fixed colour and not a link to the palette.
    tiles->addWidget(new StatTile({QStringLiteral("Seguidores novos"), QStringLiteral("1,2 mil"), Icons::person,
                                   TamvoPalette::of(inner).green, {}, {}}),
                     0, 1);
    auto *card = new QWidget;
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(16, 12, 16, 12);
    auto *swipeText = new TextView(QStringLiteral("Arraste este aviso para longe"));
    swipeText->setTextFont(AppTheme::body(14, QFont::DemiBold));
    cardColumn->addWidget(swipeText);
    // The panel is wrapped, not the bare card, so the border and surface belong to what is swiped.
    // The grid takes the outer widget and owns the rest through it.
    tiles->addWidget(new SwipeAway(new Panel(card), [] {}), 0, 2);
    column->addLayout(tiles);
    auto *gradient = new GradientText(QStringLiteral("Tamvo ao vivo agora"), TamvoTheme::display(30));
    column->addWidget(gradient);
    column->addWidget(new EmptyState(Icons::inbox, QStringLiteral("Nenhuma mensagem ainda"),
                                     QStringLiteral("Quando alguém te escrever, a conversa aparece aqui.")));
    column->addStretch(1);
    scroll->setWidget(inner);
    page->setChild(scroll);
    App::navigator()->push(page);
}
} // namespace

// The four sign-in shots cover each pairing of mode and width; the name of a shot and the
// arguments in its body have to be kept in step by hand.
TAMVO_SHOT("auth-narrow-dark") { showSignIn(ThemeMode::dark, false); }
TAMVO_SHOT("auth-narrow-light") { showSignIn(ThemeMode::light, false); }
TAMVO_SHOT("auth-wide-dark") { showSignIn(ThemeMode::dark, true); }
TAMVO_SHOT("auth-wide-light") { showSignIn(ThemeMode::light, true); }
TAMVO_SHOT("ui-elements-dark") { showElements(ThemeMode::dark); }
TAMVO_SHOT("ui-elements-light") { showElements(ThemeMode::light); }

// A notice over a light page: the notice keeps its dark panel.
TAMVO_SHOT("notice-light")
{
    // The page goes up first so that the notice has something light to lie over.
    showElements(ThemeMode::light);
    Message::NoticeOptions options;
    options.body = QStringLiteral("Suas alterações foram salvas.");
    options.action = QStringLiteral("Abrir");
    options.onAction = [] {};
    // A full minute, so that the notice does not time out while the picture is being taken.
    options.durationMs = 60000;
    Message::notice(App::navigator(), NoticeIcon::Success, QStringLiteral("Perfil atualizado"), options);
}

// A confirmation over a page, in the theme given to the shot tool: its scrim
// and border set it apart from the page.
TAMVO_SHOT("dialog-confirm")
{
    // showElements() sets a mode of its own, so the current one is read first and passed on. A
    // system mode is thereby resolved to dark or light, whichever is in effect.
    showElements(AppTheme::instance()->isDark() ? ThemeMode::dark : ThemeMode::light);
    Message::confirm(App::navigator(), QStringLiteral("Sair da live?"),
                     QStringLiteral("A transmissão continua para quem está assistindo."), QStringLiteral("Sair"),
                     [](bool) {});
    // Comes after confirm(), since the dialog has to exist before it can be drawn; it is picked
    // out by name.
    shots::drawDialog(QStringLiteral("confirmDialog"));
}

} // namespace tamvo::app
