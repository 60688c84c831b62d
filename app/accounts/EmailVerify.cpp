/*
 * Turns e-mail confirmation links into a confirmed account and runs the prompts around it. A link
 * goes through onLink() to receive(), which keeps its token pending until ready() has been called;
 * process() then asks the service about it and confirms it, offers to change account or opens the
 * sign-in screen. Delayed steps and the replies in process() and confirm() pass through run(),
 * which turns an exception into an error dialog. Dialogs need a visible navigator page. The banner
 * depends on the same session record and starts resend() on itself.
 */
#include "accounts/EmailVerify.h"

#include "accounts/Login.h"
#include "core/Api.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "core/Timers.h"
#include "engine/Engine.h"
#include "engine/platform/AppLinks.h"
#include "engine/platform/PluginKeys.h"
#include "engine/platform/PluginRegistry.h"
#include "ui/Message.h"
#include "ui/Navigator.h"
#include "ui/SafeText.h"
#include "ui/ShellIcons.h"
#include "ui/UiBase.h"
#include "ui/UiText.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
constexpr std::chrono::milliseconds kAfterFrame{350};
constexpr char16_t kMailRead = 0xf18c;

QString verifyErrorText()
{
    return t(QStringLiteral("Opa, deu um erro inesperado. Tente de novo."));
}

// Both parts are needed: process() compares the link's address with the user record, which a token
// alone does not provide.
bool signedIn()
{
    Session *s = Session::instance();
    return !s->token().isEmpty() && s->hasUser();
}

// The dialog's buttons: flat text in a colour.
QPushButton *verifyTextButton(const QString &label, const QColor &color, bool strong, QWidget *parent, const char *name)
{
    auto *b = new QPushButton(label, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 10px; %2 }")
                         .arg(color.name(), strong ? QStringLiteral("font-weight: 800;") : QString()));
    return b;
}
} // namespace

EmailVerify::EmailVerify(QObject *parent) : QObject(parent) {}

EmailVerify *EmailVerify::instance()
{
    static EmailVerify *one = new EmailVerify(QCoreApplication::instance());
    return one;
}

// Falls back both when there is no engine and when its registry has no such service. The local
// object is made once, so later fallbacks return the same one.
tamvo::AppLinks *EmailVerify::appLinks()
{
    if (Engine *engine = Engine::instance()) {
        if (auto *links = engine->registry()->service<tamvo::AppLinks>(QString::fromUtf8(PluginKeys::appLinks)))
            return links;
    }
    static auto *local = new tamvo::AppLinks(QCoreApplication::instance());
    return local;
}

void EmailVerify::init(Navigator *navigator)
{
    // A later call still swaps in the new navigator; only the listening below happens once.
    m_navigator = navigator;
    if (m_listening)
        return;
    m_listening = true;
    tamvo::AppLinks *links = appLinks();
    // Links that arrived before anyone listened are fetched here and take the same path as the
    // ones received later.
    const QList<QUrl> early = links->take();
    connect(links, &tamvo::AppLinks::received, this, &EmailVerify::onLink);
    for (const QUrl &link : early)
        onLink(link);
}

void EmailVerify::ready()
{
    m_ready = true;
    // Without a pending token nothing is scheduled; receive() will do it when a link arrives, as
    // m_ready stays true from now on.
    if (m_pending)
        later([this] { process(); });
}

void EmailVerify::onLink(const QUrl &link)
{
    // A link without a valid token is dropped silently, so unrelated app links pass by here.
    if (const auto token = tokenOf(link))
        receive(*token);
}

void EmailVerify::receive(const QString &token)
{
    // Stops the same link from being worked through again when it is delivered twice in a row.
    // Only the last handled token is remembered.
    if (m_handled && *m_handled == token)
        return;
    // A newer link replaces one still waiting. If A and then B arrive within the delay, two calls
    // of process() are queued: the first takes B, the second finds nothing pending and returns.
    m_pending = token;
    if (m_ready)
        later([this] { process(); });
}

// Calls are not merged; each one schedules its own action. Both timers have this object as their
// context, and the action is held by value because the caller has returned long before it runs.
void EmailVerify::later(std::function<void()> action)
{
    // After the next frame has been drawn, then 350 ms.
    QTimer::singleShot(0, this, [this, action = std::move(action)] {
        Timers::singleShot(this, kAfterFrame, [this, action] { run(action); });
    });
}

void EmailVerify::run(const std::function<void()> &action)
{
    // Nothing thrown in here may reach the event loop.
    try {
        action();
    } catch (...) {
        dialog(t(QStringLiteral("Link de confirmação")), verifyErrorText(), ShellIcons::markEmailUnread, TamvoColors::orange(), false);
    }
}

// Asked anew whenever something is to be shown, because the page can change while a request or a
// dialog is open. Null means there is nowhere to show it, and callers must handle that.
QWidget *EmailVerify::context() const
{
    if (!m_navigator || !m_navigator->isVisible())
        return nullptr;
    return m_navigator->current();
}

void EmailVerify::process()
{
    if (!m_pending)
        return;
    const QString token = *m_pending;
    m_pending.reset();
    // Marked before the request goes out, so the same link arriving while the reply is awaited
    // does not start a second request.
    m_handled = token;
    Api::get(Api::path(QStringLiteral("/user/verify/{}"), {token}))->then(this, [this, token](const ApiResult &r) {
        // run() calls the lambda before it returns, so capturing the reply by reference holds. The
        // callbacks further in run later and therefore copy what they need.
        run([&] {
            if (!r.ok()) {
                // An error for the token no longer matters when the session's record already says
                // confirmed, so a short message takes the place of the error dialog. Only a JSON
                // true counts; a missing field does not.
                if (signedIn() && Session::instance()->user().value(QStringLiteral("emailVerified")) == QJsonValue(true)) {
                    if (QWidget *ctx = context())
                        Message::show(ctx, t(QStringLiteral("Seu e-mail já está confirmado.")));
                    return;
                }
                // Resending is offered only to a signed-in user, because resend() posts an empty
                // body that names no address.
                dialog(t(QStringLiteral("Link de confirmação")), r.error().message(), ShellIcons::markEmailUnread,
                       TamvoColors::orange(), signedIn());
                return;
            }
            const QJsonObject reply = r.value().toObject();
            const QJsonValue emailValue = reply.value(QStringLiteral("email"));
            // A text is taken as it is, a missing or null value becomes an empty text, and another
            // type is converted, so the number 42 would read "42".
            const QString email = emailValue.isString() ? emailValue.toString()
                                  : emailValue.isUndefined() || emailValue.isNull() ? QString()
                                                                                     : emailValue.toVariant().toString();
            const bool expired = reply.value(QStringLiteral("expired")) == QJsonValue(true);
            if (signedIn()) {
                const QString mine = Session::instance()->user().value(QStringLiteral("email")).toString();
                // Compared without regard to case, so "Ana" in the record matches "ana" in the
                // reply.
                if (mine.toLower() == email.toLower()) {
                    // The expired flag is not consulted here. confirm() posts the token anyway,
                    // and its own error dialog offers a new link on status 410 or 404.
                    confirm(token);
                    return;
                }
                QWidget *ctx = context();
                if (!ctx)
                    return;
                Message::confirm(
                    ctx, t(QStringLiteral("Link de outra conta")),
                    t(QStringLiteral("Este link é da conta {0}. Saia desta conta e entre nela para confirmar o e-mail."), {email}),
                    t(QStringLiteral("Sair e entrar")), [this, token, email, expired](bool yes) {
                        if (!yes)
                            return;
                        // The sign-in screen opens only from logout's callback. It needs a run()
                        // of its own, as the outer one has returned by then.
                        Session::instance()->logout(this, [this, token, email, expired] {
                            run([&] { openLogin(token, email, expired); });
                        });
                    });
                return;
            }
            openLogin(token, email, expired);
        });
    });
}

void EmailVerify::openLogin(const QString &token, const QString &email, bool expired)
{
    if (!m_navigator)
        return;
    // replaceAll leaves no earlier page to go back to. The token travels along in the LoginLink,
    // since process() has already cleared the pending one.
    m_navigator->replaceAll(new Login(LoginLink{token, email, expired}));
}

// `done` is handed on to the closing dialog, so it runs after the user has answered and not when
// the reply arrives.
void EmailVerify::confirm(const QString &token, std::function<void()> done)
{
    QJsonObject body;
    body.insert(QStringLiteral("token"), token);
    Api::post(QStringLiteral("/user/verify"), body)->then(this, [this, done](const ApiResult &r) {
        run([&] {
            if (!r.ok()) {
                const int status = r.error().status();
                // Status 409 picks the title about another account, while 410 and 404 add the
                // resend button. A 500, for example, shows the general title with just an Ok
                // button.
                dialog(status == 409 ? t(QStringLiteral("Link de outra conta")) : t(QStringLiteral("Link de confirmação")),
                       r.error().message(), ShellIcons::markEmailUnread, TamvoColors::orange(), status == 410 || status == 404, done);
                return;
            }
            // The record then says confirmed; a failed refresh changes nothing here.
            Session::instance()->refresh(this, [this, done](const ApiResult &) {
                run([&] {
                    dialog(t(QStringLiteral("E-mail confirmado!")),
                           t(QStringLiteral("Pronto! Agora você pode usar tudo no Tamvo: transmitir, comprar moedas, sacar e mandar mensagens.")),
                           kMailRead, TamvoColors::green(), false, done);
                });
            });
        });
    });
}

void EmailVerify::confirmLater(const QString &token)
{
    later([this, token] { confirm(token); });
}

void EmailVerify::sent(const QString &email)
{
    later([this, email] {
        dialog(t(QStringLiteral("Confirme seu e-mail")),
               t(QStringLiteral("Enviamos um link para {0}. Toque nele para confirmar o seu e-mail. Enquanto isso, você já pode assistir às lives e aos vídeos."),
                 {email}),
               ShellIcons::markEmailUnread, TamvoColors::orange(), false);
    });
}

void EmailVerify::ask(const QString &message)
{
    // While a prompt is open further requests are dropped along with their message, so several
    // blocked actions do not stack dialogs.
    if (m_asking)
        return;
    m_asking = true;
    const QString email = Session::instance()->user().value(QStringLiteral("email")).toString();
    const QString text = !message.isEmpty()
                             ? message
                             : t(QStringLiteral("Para transmitir, comprar moedas, sacar e mandar mensagens, confirme seu e-mail. Toque no link que enviamos para {0}."),
                                 {email});
    // The flag is released through `done`, which dialog() also calls when there is no page to show
    // on. If the user picks resend, it stays set until that request has finished.
    dialog(t(QStringLiteral("Confirme seu e-mail")), text, ShellIcons::markEmailUnread, TamvoColors::orange(), true,
           [this] { m_asking = false; });
}

void EmailVerify::resend(QWidget *context, std::function<void()> done)
{
    // The page may be closed before the reply arrives; the guarded pointer then reads null and no
    // message is shown.
    QPointer<QWidget> ctx(context);
    // Called on each way out of the reply below, because ask() relies on it to allow the next
    // prompt.
    auto finish = [done] {
        if (done)
            done();
    };
    Api::post(QStringLiteral("/user/verify/send"), QJsonObject())->then(this, [this, ctx, finish](const ApiResult &r) {
        if (!r.ok()) {
            if (ctx)
                Message::error(ctx, r.error());
            finish();
            return;
        }
        if (!ctx) {
            finish();
            return;
        }
        const QJsonValue reply = r.value();
        auto tell = [ctx, reply, finish] {
            if (ctx)
                Message::show(ctx, Api::successMessage(reply));
            finish();
        };
        // The service reports the address as already verified, so the session is refreshed before
        // the message appears. The message follows even if that refresh fails.
        if (reply.isObject() && reply.toObject().value(QStringLiteral("verified")) == QJsonValue(true))
            Session::instance()->refresh(this, [tell](const ApiResult &) { tell(); });
        else
            tell();
    });
}

bool EmailVerify::check()
{
    Session *s = Session::instance();
    // Only an explicit JSON false closes the gate. With no user, or with a record that lacks the
    // field, the result is true.
    if (!s->hasUser() || s->user().value(QStringLiteral("emailVerified")) != QJsonValue(false))
        return true;
    instance()->ask();
    return false;
}

void EmailVerify::dialog(const QString &title, const QString &text, char16_t icon, const QColor &color,
                         bool offerResend, std::function<void()> done)
{
    QWidget *ctx = context();
    if (!ctx) {
        // `done` must run even though nothing was shown, or ask() would stay blocked.
        if (done)
            done();
        return;
    }
    const TamvoPalette &pal = TamvoPalette::of(ctx);
    auto *d = new QDialog(ctx->window());
    d->setObjectName(QStringLiteral("verifyDialog"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setModal(true);
    QPalette wp = d->palette();
    wp.setColor(QPalette::Window, pal.surface);
    d->setPalette(wp);
    d->setAutoFillBackground(true);
    d->setMinimumWidth(340);
    d->setMaximumWidth(420);
    auto *column = new QVBoxLayout(d);
    column->setContentsMargins(Tokens::spaceLg, Tokens::spaceLg, Tokens::spaceLg, Tokens::spaceMd);
    column->setSpacing(Tokens::spaceSm + 4);
    auto *iconView = new IconView(icon, 36, ColorRole::custom, d);
    iconView->setObjectName(QStringLiteral("verifyIcon"));
    iconView->setRole(ColorRole::custom, color);
    column->addWidget(iconView, 0, Qt::AlignHCenter);
    auto *titleView = new SafeText(title, d);
    titleView->setObjectName(QStringLiteral("verifyTitle"));
    titleView->setTextFont(TamvoTheme::display(18));
    titleView->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(titleView);
    auto *textView = new SafeText(text, d);
    textView->setObjectName(QStringLiteral("verifyText"));
    textView->setRole(ColorRole::muted);
    textView->setTextFont(AppTheme::body(Tokens::textMd));
    textView->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(textView);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // Shared by the button's and the dialog's handlers, both of which outlive this function.
    auto answer = std::make_shared<bool>(false);
    if (offerResend) {
        auto *notNow = verifyTextButton(t(QStringLiteral("Agora não")), pal.muted, false, d, "verifyNotNow");
        auto *again = verifyTextButton(t(QStringLiteral("Reenviar link")), pal.yellow, true, d, "verifyResend");
        QObject::connect(notNow, &QPushButton::clicked, d, &QDialog::reject);
        QObject::connect(again, &QPushButton::clicked, d, [d, answer] {
            *answer = true;
            d->accept();
        });
        row->addWidget(notNow);
        row->addWidget(again);
    } else {
        auto *ok = verifyTextButton(t(QStringLiteral("Ok")), pal.yellow, true, d, "verifyOk");
        // Ok closes by reject() like "Agora não". The dialog's result code is not used; only
        // `answer` tells a resend apart.
        QObject::connect(ok, &QPushButton::clicked, d, &QDialog::reject);
        row->addWidget(ok);
    }
    column->addLayout(row);
    // finished also fires when the dialog is dismissed with Escape, so `done` is not lost there.
    // It is either passed on to resend() or called here, never both.
    QObject::connect(d, &QDialog::finished, this, [this, answer, done] {
        QWidget *now = context();
        if (*answer && now) {
            resend(now, done);
            return;
        }
        if (done)
            done();
    });
    // open() returns at once, so whatever has to follow the answer belongs in `done`.
    d->open();
}

// ---- the banner -------------------------------------------------------------

EmailVerifyBanner::EmailVerifyBanner(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("emailVerifyBanner"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 10, 12);
    row->setSpacing(12);
    auto *icon = new IconView(ShellIcons::markEmailUnread, 24, ColorRole::orange, this);
    icon->setObjectName(QStringLiteral("emailVerifyBannerIcon"));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *title = new TextView(t(QStringLiteral("Confirme seu e-mail")), this);
    title->setObjectName(QStringLiteral("emailVerifyBannerTitle"));
    title->setTextFont(AppTheme::body(Tokens::textMd, QFont::Bold));
    column->addWidget(title);
    m_text = new TextView(QString(), this);
    m_text->setObjectName(QStringLiteral("emailVerifyBannerText"));
    m_text->setRole(ColorRole::muted);
    m_text->setTextFont(AppTheme::body(13));
    column->addWidget(m_text);
    row->addLayout(column, 1);
    auto *resend = new QToolButton(this);
    resend->setObjectName(QStringLiteral("emailVerifyBannerResend"));
    resend->setText(t(QStringLiteral("Reenviar link")));
    resend->setAutoRaise(true);
    resend->setCursor(Qt::PointingHandCursor);
    resend->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; color: %1; font-weight: 800; }")
                              .arg(TamvoColors::yellow().name()));
    // The banner passes itself as the context, so the outcome is told on it and dropped if it has
    // been destroyed meanwhile.
    connect(resend, &QToolButton::clicked, this, [this] { EmailVerify::instance()->resend(this); });
    row->addWidget(resend, 0, Qt::AlignVCenter);
    connect(Session::instance(), &Session::changed, this, &EmailVerifyBanner::refresh);
    followTheme(this);
    // Sets the first text and visibility, as the signal above reports later changes only.
    refresh();
}

void EmailVerifyBanner::refresh()
{
    Session *s = Session::instance();
    // The same test as in check(): an unknown state hides the banner, and only an explicit false
    // shows it.
    const bool show = s->hasUser() && s->user().value(QStringLiteral("emailVerified")) == QJsonValue(false);
    m_text->setText(t(QStringLiteral("Toque no link que enviamos para {0} para transmitir, comprar moedas, sacar e mandar mensagens."),
                      {s->user().value(QStringLiteral("email")).toString()}));
    setVisible(show);
}

void EmailVerifyBanner::paintEvent(QPaintEvent *)
{
    const TamvoPalette &pal = TamvoPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = pal.orange;
    fill.setAlphaF(0.12);
    QColor line = pal.orange;
    line.setAlphaF(0.35);
    p.setPen(QPen(line, 1));
    p.setBrush(fill);
    // A pen one pixel wide is centred on its path. Moving the edges in by half a pixel, from 0 and
    // 100 to 0.5 and 99.5, keeps the border inside the widget and on whole pixels.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Tokens::radiusMd, Tokens::radiusMd);
}

} // namespace tamvo::app
