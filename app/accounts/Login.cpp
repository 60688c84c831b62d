/*
 * Builds the sign-in form once and carries the user from typed credentials or a social account to
 * a started session and the home page. The same form widget serves the wide layout and, through
 * buildNarrow, the scrolling narrow page, so typed text survives a change of layout. Both submit
 * and social refuse to start while m_busy is set, hold it across their asynchronous work and
 * release it in the final callback before moving to another page. The notice above the fields
 * comes from the confirmation link or else from the agency hooks, which all Login instances share.
 */
#include "accounts/Login.h"

#include "accounts/EmailVerify.h"
#include "accounts/LiveMock.h"
#include "accounts/LoginParts.h"
#include "accounts/NewUser.h"
#include "accounts/Recovery.h"
#include "accounts/SocialProfile.h"
#include "core/Api.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "ui/AuthLayout.h"
#include "ui/Message.h"
#include "ui/ShellIcons.h"
#include "ui/SocialButtons.h"
#include "ui/UiButtons.h"
#include "ui/UiFields.h"
#include "ui/UiMisc.h"
#include "ui/UiPanels.h"
#include "ui/UiPickers.h"
#include "ui/UiText.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
constexpr char16_t kTimerOff = 0xe426; // timer_off

// The function-local static is created on first use, so hooks can be set before a sign-in screen
// exists. The three functions start empty, and calling an empty std::function throws, hence the
// test before each call.
AgencyHooks &agencyHooks()
{
    static AgencyHooks hooks;
    return hooks;
}

// The colour is written into the style sheet once, when the line is built. HexArgb keeps the alpha
// channel, which the plain name() form would drop.
QWidget *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(TamvoColors::border().name(QColor::HexArgb)));
    return line;
}
} // namespace

Login::Login(QWidget *parent) : Login(LoginLink{}, parent) {}

Login::Login(const LoginLink &link, QWidget *parent) : QWidget(parent), m_link(link)
{
    setObjectName(QStringLiteral("login"));
    build();
}

Login::~Login() = default;

// Replaces the whole set, so a hook left empty in the argument clears the earlier one. Screens
// already open are not redrawn here; they read the new hooks at their next refreshNotice or click.
void Login::setAgencyHooks(AgencyHooks hooks)
{
    agencyHooks() = std::move(hooks);
}

// The form has to exist first, because auth::frame parks it hidden under this page and both
// layouts borrow it from there. The narrow page is passed as a function, so it is built when the
// layout asks for it.
void Login::build()
{
    m_form = buildForm();
    m_layout = auth::frame(this, m_form, t(QStringLiteral("Que bom ver você")),
                           t(QStringLiteral("Entre para assistir, transmitir e apoiar quem você curte.")), false,
                           [this] { return buildNarrow(); });
}

// Creates the fields and buttons top to bottom in one column. The setBusy and refreshNotice calls
// at the end use m_enter, m_agency and m_noticeBox without null checks, so they must stay after
// those members are assigned.
QWidget *Login::buildForm()
{
    const auth::FormColumn formColumn = auth::formColumn(QStringLiteral("loginForm"));
    QWidget *form = formColumn.form;
    QVBoxLayout *col = formColumn.col;

    auto *noticeHolder = new QWidget(form);
    noticeHolder->setObjectName(QStringLiteral("loginNoticeBox"));
    m_noticeBox = new QVBoxLayout(noticeHolder);
    m_noticeBox->setContentsMargins(0, 0, 0, 0);
    col->addWidget(noticeHolder);

    Field::Options lo;
    lo.label = t(QStringLiteral("E-mail ou telefone"));
    lo.keyboard = Qt::ImhEmailCharactersOnly;
    lo.prefixIcon = ShellIcons::alternateEmail;
    lo.autofillHints = {QStringLiteral("email")};
    // Submitting the first field moves the focus on instead of signing in. The password field is
    // created further down, so the lambda looks it up through this when it runs, not when it is
    // set.
    lo.submit = [this] {
        if (m_password && m_password->lineEdit())
            m_password->lineEdit()->setFocus();
    };
    m_login = new Field(lo, form);
    m_login->setObjectName(QStringLiteral("loginField"));
    if (!m_link.email.isEmpty())
        m_login->setText(m_link.email);
    col->addWidget(m_login);

    m_password = new PasswordField(QString(), [this] { submit(); }, false, form);
    m_password->setObjectName(QStringLiteral("loginPassword"));
    col->addWidget(m_password);

    auto *forgot = auth::textButton(t(QStringLiteral("Esqueci minha senha")), ColorRole::muted, form,
                                    QStringLiteral("loginForgot"), 13.5, 600);
    // The login text is read at the click, so the recovery page starts with whatever has been
    // typed by then, without surrounding blanks.
    connect(forgot, &QToolButton::clicked, this, [this] { auth::push(this, new Recovery(m_login->text().trimmed())); });
    col->addWidget(forgot, 0, Qt::AlignRight);
    col->addSpacing(10);

    m_enter = new GradientButton(t(QStringLiteral("Entrar")), [this] { submit(); }, form);
    m_enter->setObjectName(QStringLiteral("loginEnter"));
    m_enter->setExpand(true);
    col->addWidget(m_enter);
    col->addSpacing(12);

    m_create = new GhostButton(t(QStringLiteral("Criar conta")), [this] { auth::push(this, new NewUser); }, form);
    m_create->setObjectName(QStringLiteral("loginCreate"));
    m_create->setExpand(true);
    col->addWidget(m_create);

    // Both providers are offered on this desktop.
    if (SocialLogin::google() || SocialLogin::apple()) {
        col->addSpacing(22);
        auto *orRow = new QHBoxLayout;
        orRow->setSpacing(12);
        orRow->addWidget(divider(form), 1);
        auto *orText = new TextView(t(QStringLiteral("ou")), form);
        orText->setObjectName(QStringLiteral("loginOr"));
        orText->setRole(ColorRole::dim);
        orText->setMaxLines(1);
        orText->setTextFont(AppTheme::body(13));
        orRow->addWidget(orText);
        orRow->addWidget(divider(form), 1);
        col->addLayout(orRow);
        col->addSpacing(18);
    }
    if (SocialLogin::google()) {
        // The button starts with an empty action; the setBusy(false) below installs the real one,
        // which keeps that choice in a single place.
        m_google = SocialButton::google(t(QStringLiteral("Continuar com Google")), {}, form);
        m_google->setObjectName(QStringLiteral("loginGoogle"));
        col->addWidget(m_google);
    }
    // The gap belongs between the two buttons, so it is added when both are present and a single
    // provider leaves no stray space.
    if (SocialLogin::google() && SocialLogin::apple())
        col->addSpacing(10);
    if (SocialLogin::apple()) {
        m_apple = SocialButton::apple(t(QStringLiteral("Continuar com Apple")), {}, form);
        m_apple->setObjectName(QStringLiteral("loginApple"));
        col->addWidget(m_apple);
    }
    col->addSpacing(18);
    m_agency = auth::textButton(t(QStringLiteral("Sou agência")), ColorRole::dim, form, QStringLiteral("loginAgency"),
                                12.5, 600);
    connect(m_agency, &QToolButton::clicked, this, [this] { agency(); });
    col->addWidget(m_agency, 0, Qt::AlignHCenter);

    setBusy(false);
    refreshNotice();
    return form;
}

// Builds the small-screen page around the existing m_form instead of creating a second set of
// fields, so the member pointers stay valid for both layouts. The glow is returned as the root of
// the page.
QWidget *Login::buildNarrow()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("loginNarrow"));
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("loginNarrowScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("loginNarrowColumn"));
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(24, 56, 24, 32);
    col->setSpacing(0);
    // This stretch and its twin after the form share spare height equally and centre the content.
    // When the content is taller than the view, both shrink to nothing and the scroll area takes
    // over.
    col->addStretch(1);
    col->addWidget(new TamvoLogo(36, true, column), 0, Qt::AlignLeft);
    col->addSpacing(26);
    auto *line1 = new GradientText(t(QStringLiteral("Entre ao vivo.")), TamvoTheme::display(30), column);
    line1->setObjectName(QStringLiteral("loginHeadline"));
    col->addWidget(line1);
    auto *line2 = new TextView(t(QStringLiteral("Sinta o pulso.")), column);
    line2->setObjectName(QStringLiteral("loginHeadline2"));
    line2->setTextFont(TamvoTheme::display(30));
    col->addWidget(line2);
    col->addSpacing(10);
    auto *pitch = new TextView(t(QStringLiteral("Lives, presentes e chat em tempo real.")), column);
    pitch->setObjectName(QStringLiteral("loginPitch"));
    pitch->setRole(ColorRole::muted);
    pitch->setTextFont(AppTheme::body(15));
    col->addWidget(pitch);
    col->addSpacing(28);
    // Moves the form out of its previous parent into this column and shows it again, since it was
    // hidden while parked.
    auth::adopt(m_form, col);
    col->addStretch(1);
    auto *contained = new Contained(column, 420);
    scroll->setWidget(contained);
    outer->addWidget(scroll);
    auto *glow = new GlowBackground(page);
    glow->setObjectName(QStringLiteral("loginGlow"));
    // The language button floats over the top right corner.
    auto *lang = new LanguageButton(true, glow);
    lang->setObjectName(QStringLiteral("loginLanguage"));
    // Keeps the button placed by hand, because it is in no layout. The helper is a child of the
    // button and is deleted with it, which also removes the event filter.
    class Corner : public QObject {
    public:
        Corner(QWidget *host, QWidget *button) : QObject(button), m_host(host), m_button(button) { host->installEventFilter(this); }
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Resize || e->type() == QEvent::Show) {
                // The size must be settled before the move, as the x position depends on the
                // width. With a host 400 wide and a button 90 wide, x is 400 - 20 - 90 = 290,
                // leaving 20 pixels on the right.
                m_button->adjustSize();
                m_button->move(m_host->width() - 20 - m_button->width(), 16);
                m_button->raise();
            }
            // Returning false lets the host go on to handle its own resize and show events.
            return false;
        }

    private:
        QWidget *m_host;
        QWidget *m_button;
    };
    new Corner(glow, lang);
    return glow;
}

// Sets the flag and the look of the controls together, so call this instead of writing m_busy. The
// social buttons may be null when their provider is not offered; while busy they get an empty
// action, and afterwards a fresh one that calls social.
void Login::setBusy(bool busy)
{
    m_busy = busy;
    m_enter->setBusy(busy);
    if (m_google)
        m_google->setAction(busy ? Action() : Action([this] { social(SocialLogin::withGoogle); }));
    if (m_apple)
        m_apple->setAction(busy ? Action() : Action([this] { social(SocialLogin::withApple); }));
    m_agency->setEnabled(!busy);
}

// Empties the box and then adds at most one card, so it can be called repeatedly without stacking
// notices.
void Login::refreshNotice()
{
    while (QLayoutItem *item = m_noticeBox->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const QString email = m_link.email;
    auth::NoticeCardView *card = nullptr;
    // A link token wins over a pending agency sign-up. With a token and expired set, the timer
    // card appears; with a token alone, the confirm card; with no token, pending decides. The link
    // cards get an empty close function and so show no close button.
    if (!m_link.token.isEmpty()) {
        card = m_link.expired
                   ? new auth::NoticeCardView(kTimerOff, t(QStringLiteral("Este link venceu. Entre na conta {0} para pedir um link novo."), {email}), {})
                   : new auth::NoticeCardView(ShellIcons::markEmailUnread, t(QStringLiteral("Entre na conta {0} para confirmar o seu e-mail."), {email}), {});
    } else if (agencyHooks().pending && agencyHooks().pending()) {
        card = new auth::NoticeCardView(
            ShellIcons::groupsFull, t(QStringLiteral("Entre na conta que vai cuidar da agência. O cadastro da agência abre em seguida.")),
            [this] {
                // The flag is cleared before the redraw, because refreshNotice asks pending again
                // and would bring the card back while it still reports true.
                if (agencyHooks().clear)
                    agencyHooks().clear();
                refreshNotice();
            });
    }
    if (card) {
        m_noticeBox->addWidget(card);
        m_noticeBox->addSpacing(16);
    }
}

// Runs from both the button and the password field. The login is trimmed but the password is sent
// exactly as typed, since blanks can be part of it; a password of three spaces therefore passes
// the empty check.
void Login::submit()
{
    const QString login = m_login->text().trimmed();
    const QString password = m_password->text();
    if (login.isEmpty() || password.isEmpty()) {
        Message::show(this, t(QStringLiteral("Informe e-mail ou telefone e a senha")), true);
        return;
    }
    // The password field can still call submit during a request, so this test is what stops a
    // second one from going out.
    if (m_busy)
        return;
    setBusy(true);
    QJsonObject body;
    body.insert(QStringLiteral("login"), login);
    body.insert(QStringLiteral("password"), password);
    auth::signIn(this, QStringLiteral("/user/login"), body, [this](bool ok) {
        // The form is released first, on success and on failure, because done replaces the pages
        // and this screen may go with them.
        setBusy(false);
        if (ok)
            done();
    });
}

// Works in two stages: the provider yields an account, then the server either signs it in or asks
// for a profile. Every outcome handed to finish reaches the last lambda, which decides where to
// go.
void Login::social(const Provider &provider)
{
    if (m_busy)
        return;
    setBusy(true);
    // The account and, when the service needs a profile, its reply.
    auto account = std::make_shared<std::optional<SocialAccount>>();
    auto needs = std::make_shared<QJsonObject>();
    Message::guard(
        this,
        [this, provider, account, needs](std::function<void(const ApiResult &)> finish) {
            QPointer<Login> self(this);
            provider(this, [self, this, finish, account, needs](const SocialOutcome &outcome) {
                // The browser may come back after the screen has gone.
                if (!self)
                    return;
                if (outcome.error) {
                    finish(ApiResult::failure(*outcome.error));
                    return;
                }
                if (!outcome.account) {
                    // Cancelling counts as a success with the value false, so it carries no error;
                    // the final callback just releases the form.
                    finish(ApiResult::success(false)); // cancelled
                    return;
                }
                *account = outcome.account;
                Api::post(QStringLiteral("/user/social"), outcome.account->body())
                    ->then(this, [this, finish, needs](const ApiResult &r) {
                        if (!r.ok()) {
                            finish(r);
                            return;
                        }
                        const QJsonObject reply = r.value().toObject();
                        // No session is started on this branch. The reply is kept for the profile
                        // page, and true tells the final callback to continue.
                        if (reply.value(QStringLiteral("needsProfile")).toBool(false)) {
                            *needs = reply;
                            finish(ApiResult::success(true));
                            return;
                        }
                        Session::instance()->start(r.value(), this, [finish](const ApiResult &started) {
                            // The result of a good start is reduced to true, because the final
                            // callback tests the value with toBool, which yields false for an
                            // object. A failed start passes through with its error.
                            finish(started.ok() ? ApiResult::success(true) : started);
                        });
                    });
            });
        },
        [this, account, needs](bool ok, const QJsonValue &value) {
            setBusy(false);
            if (!ok || !value.toBool() || !*account)
                return;
            // An empty object means the session has been started. A reply asking for a profile
            // holds at least the needsProfile key, so it cannot be mistaken for that.
            if (needs->isEmpty()) {
                done();
                return;
            }
            const QJsonValue name = needs->value(QStringLiteral("name"));
            // Keeps a missing name apart from an empty one: a null or absent name leaves given
            // unset, while an empty string is passed on as a value.
            std::optional<QString> given;
            if (name.isString())
                given = name.toString();
            auth::push(this, new SocialProfile(**account, needs->value(QStringLiteral("email")).toString(), given));
        });
}

void Login::done()
{
    // The token is copied first because openHome replaces all pages, possibly including this one.
    // Nothing after that call touches a member.
    const QString token = m_link.token;
    auth::openHome(this);
    if (!token.isEmpty())
        EmailVerify::instance()->confirmLater(token);
}

void Login::agency()
{
    if (!agencyHooks().welcome)
        return;
    QWidget *page = agencyHooks().welcome();
    if (!page)
        return;
    // Redraw once the explainer has closed: it may have set the flag.
    connect(page, &QObject::destroyed, this, [this] { refreshNotice(); });
    auth::push(this, page);
}

} // namespace tamvo::app
