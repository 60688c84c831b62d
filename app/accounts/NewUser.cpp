/*
 * Builds the sign-up form once, puts it in the shared account frame and turns its fields into one
 * request. The constructor has to build the form before it asks for the frame, since the frame
 * takes the form in. submit() lets NewProfileFields check the input, posts the body, starts a
 * session from the reply and then leaves for the home page. The busy flag spans that whole chain,
 * so a second submit() in the meantime does nothing.
 */
#include "accounts/NewUser.h"

#include "accounts/EmailVerify.h"
#include "accounts/LiveMock.h"
#include "accounts/LoginParts.h"
#include "accounts/NewUserParts.h"
#include "core/Api.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "ui/AuthLayout.h"
#include "ui/Message.h"
#include "ui/ShellIcons.h"
#include "ui/UiButtons.h"
#include "ui/UiFields.h"
#include "ui/UiText.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {

// Enter moves on to the next field.
void chain(Field *from, QWidget *to)
{
    // A field without a line edit is left out of the chain. The target is the context of the
    // connection, so the lambda cannot run after the target is gone.
    if (from->lineEdit())
        QObject::connect(from->lineEdit(), &QLineEdit::returnPressed, to, [to] { to->setFocus(); });
}

// Prefers the inner line edit, so that chain() moves the focus to the widget that takes the typing
// and not to the field around it.
QWidget *focusTarget(Field *f)
{
    return f->lineEdit() ? static_cast<QWidget *>(f->lineEdit()) : f;
}
} // namespace

NewUser::NewUser(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("newUser"));
    m_form = buildForm();
    auth::signUpFrame(this, m_form, QStringLiteral("Crie sua conta"), QStringLiteral("Criar conta"),
                      QStringLiteral("O cadastro é rápido. Depois é só entrar nas lives."), true,
                      QStringLiteral("newUserSubtitle"));
}

QWidget *NewUser::buildForm()
{
    const auth::FormColumn formColumn = auth::formColumn(QStringLiteral("newUserForm"));
    QWidget *form = formColumn.form;
    QVBoxLayout *col = formColumn.col;

    Field::Options name;
    name.label = t(QStringLiteral("Nome completo"));
    name.prefixIcon = Icons::person;
    name.autofillHints = {QStringLiteral("name")};
    m_name = new Field(name, form);
    m_name->setObjectName(QStringLiteral("newUserName"));
    col->addWidget(m_name);

    Field::Options handle;
    handle.label = t(QStringLiteral("Seu @"));
    handle.hint = t(QStringLiteral("ex.: ")) + QStringLiteral("ana.souza");
    handle.prefixIcon = ShellIcons::alternateEmail;
    handle.maxLength = 30;
    m_handle = new Field(handle, form);
    m_handle->setObjectName(QStringLiteral("newUserHandle"));
    // Cuts typed and pasted text down to the characters handleText() keeps, with the same limit of
    // 30 as the option above.
    filterHandle(m_handle->lineEdit());
    col->addWidget(m_handle);

    Field::Options email;
    email.label = t(QStringLiteral("E-mail"));
    email.prefixIcon = Icons::mail;
    email.keyboard = Qt::ImhEmailCharactersOnly;
    email.autofillHints = {QStringLiteral("email")};
    m_email = new Field(email, form);
    m_email->setObjectName(QStringLiteral("newUserEmail"));
    col->addWidget(m_email);

    Field::Options phone;
    phone.label = t(QStringLiteral("Celular com DDD"));
    phone.hint = QStringLiteral("(11) 99999-9999");
    phone.prefixIcon = ShellIcons::phone;
    phone.keyboard = Qt::ImhDialableCharactersOnly;
    phone.autofillHints = {QStringLiteral("telephoneNumber")};
    m_phone = new Field(phone, form);
    m_phone->setObjectName(QStringLiteral("newUserPhone"));
    col->addWidget(m_phone);

    m_birth = new BirthDateTile(form);
    col->addWidget(m_birth);
    col->addSpacing(14);

    m_password = new PasswordField(QString(), {}, true, form);
    m_password->setObjectName(QStringLiteral("newUserPassword"));
    col->addWidget(m_password);
    col->addWidget(auth::passwordHint(form));
    col->addSpacing(12);

    m_terms = new TermsTile(form);
    col->addWidget(m_terms);
    col->addSpacing(14);

    m_submit = new GradientButton(t(QStringLiteral("Criar minha conta")), [this] { submit(); }, form);
    m_submit->setObjectName(QStringLiteral("newUserSubmit"));
    m_submit->setExpand(true);
    col->addWidget(m_submit);

    chain(m_name, focusTarget(m_handle));
    chain(m_handle, focusTarget(m_email));
    chain(m_email, focusTarget(m_phone));
    // The chain ends here: the birth date tile is a button and has no returnPressed to pass on.
    chain(m_phone, m_birth);
    return form;
}

void NewUser::setBusy(bool busy)
{
    m_busy = busy;
    m_submit->setBusy(busy);
}

// The struct borrows the widgets and owns nothing, so it is made afresh for each use and must not
// outlive the form.
NewProfileFields NewUser::profileFields() const
{
    return {m_name, m_handle, m_phone, m_birth, m_terms};
}

QJsonObject NewUser::requestBody() const
{
    QJsonObject o = profileFields().body();
    // The e-mail loses blanks around it, while the password goes out exactly as typed, since a
    // blank may belong to it.
    o.insert(QStringLiteral("email"), m_email->text().trimmed());
    o.insert(QStringLiteral("password"), m_password->text());
    return o;
}

void NewUser::submit()
{
    // Runs before the busy test, so a missing date or unaccepted terms are reported even while a
    // request is running.
    if (!profileFields().complete(this))
        return;
    if (m_busy)
        return;
    setBusy(true);
    // Body and address are copied now, so edits made while the request runs change neither what is
    // sent nor the address used at the end.
    const QJsonObject body = requestBody();
    const QString email = m_email->text().trimmed();
    Message::guard(
        this,
        [this, body](std::function<void(const ApiResult &)> finish) {
            Api::post(QStringLiteral("/user/register"), body)->then(this, [this, finish](const ApiResult &r) {
                if (!r.ok()) {
                    finish(r);
                    return;
                }
                // Registering alone does not sign in: the session start has its own result, and
                // that one decides. Its value is replaced by a plain true because the last
                // callback looks at `ok` alone.
                Session::instance()->start(r.value(), this, [finish](const ApiResult &started) {
                    finish(started.ok() ? ApiResult::success(true) : started);
                });
            });
        },
        [this, email](bool ok, const QJsonValue &) {
            setBusy(false);
            if (!ok)
                return;
            // Home replaces the pages, this one included, so what follows uses the captured
            // address and no member of the page.
            auth::openHome(this);
            EmailVerify::instance()->sent(email);
        });
}

} // namespace tamvo::app
