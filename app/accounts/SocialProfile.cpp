/*
 * Shows the last step of a first social sign-in: a form for the profile data still needed, sent
 * together with the sign-in's proof. The constructor stores the account, e-mail and name, builds
 * the form from them and hands it to the shared sign-up frame. A submit checks the fields, locks
 * the page, joins field values and proof into one request body and posts it. The busy flag links
 * these steps: it is raised before the post and lowered in its callback, so one request runs at a
 * time.
 */
#include "accounts/SocialProfile.h"

#include "accounts/LiveMock.h"
#include "accounts/LoginParts.h"
#include "accounts/NewUserParts.h"
#include "core/Api.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "ui/AuthLayout.h"
#include "ui/Message.h"
#include "ui/SafeText.h"
#include "ui/ShellIcons.h"
#include "ui/UiButtons.h"
#include "ui/UiFields.h"
#include "ui/UiText.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace tamvo::app {

SocialProfile::SocialProfile(const SocialAccount &account, const QString &email, const std::optional<QString> &name,
                             QWidget *parent)
    : QWidget(parent), m_account(account), m_emailText(email), m_nameArg(name)
{
    setObjectName(QStringLiteral("socialProfile"));
    // The form has to exist before signUpFrame places it, and buildForm reads the account, e-mail
    // and name set in the initializer list.
    m_form = buildForm();
    auth::signUpFrame(this, m_form, QStringLiteral("Falta pouco"), QStringLiteral("Falta pouco"),
                      QStringLiteral("Complete seu cadastro para entrar nas lives."), false,
                      QStringLiteral("socialProfileSubtitle"));
}

QWidget *SocialProfile::buildForm()
{
    const auth::FormColumn formColumn = auth::formColumn(QStringLiteral("socialProfileForm"));
    QWidget *form = formColumn.form;
    QVBoxLayout *col = formColumn.col;

    auto *email = new SafeText(m_emailText, form);
    email->setObjectName(QStringLiteral("socialProfileEmail"));
    email->setRole(ColorRole::muted);
    email->setTextFont(AppTheme::body(14));
    col->addWidget(email);
    col->addSpacing(16);

    Field::Options name;
    name.label = t(QStringLiteral("Nome completo"));
    name.prefixIcon = Icons::person;
    m_name = new Field(name, form);
    m_name->setObjectName(QStringLiteral("socialProfileName"));
    // A name passed to the constructor wins over the account's name, even if it is empty; without
    // either one the field starts blank. With "Ana" passed and "Ana Souza" in the account, the
    // field shows "Ana".
    m_name->setText(m_nameArg ? *m_nameArg : m_account.name.value_or(QString()));
    col->addWidget(m_name);

    Field::Options handle;
    handle.label = t(QStringLiteral("Seu @"));
    handle.hint = t(QStringLiteral("ex.: ")) + QStringLiteral("ana.souza");
    handle.prefixIcon = ShellIcons::alternateEmail;
    handle.maxLength = 30;
    m_handle = new Field(handle, form);
    m_handle->setObjectName(QStringLiteral("socialProfileHandle"));
    filterHandle(m_handle->lineEdit());
    col->addWidget(m_handle);

    Field::Options phone;
    phone.label = t(QStringLiteral("Celular com DDD"));
    phone.hint = QStringLiteral("(11) 99999-9999");
    phone.prefixIcon = ShellIcons::phone;
    phone.keyboard = Qt::ImhDialableCharactersOnly;
    m_phone = new Field(phone, form);
    m_phone->setObjectName(QStringLiteral("socialProfilePhone"));
    col->addWidget(m_phone);

    m_birth = new BirthDateTile(form);
    col->addWidget(m_birth);
    col->addSpacing(14);
    m_terms = new TermsTile(form);
    col->addWidget(m_terms);
    col->addSpacing(14);

    m_submit = new GradientButton(t(QStringLiteral("Criar minha conta")), [this] { submit(); }, form);
    m_submit->setObjectName(QStringLiteral("socialProfileSubmit"));
    m_submit->setExpand(true);
    col->addWidget(m_submit);

    // Enter walks from name to handle to phone to birth date and sends nothing; the request starts
    // from the button.
    connect(m_name->lineEdit(), &QLineEdit::returnPressed, m_handle->lineEdit(), [this] { m_handle->lineEdit()->setFocus(); });
    connect(m_handle->lineEdit(), &QLineEdit::returnPressed, m_phone->lineEdit(), [this] { m_phone->lineEdit()->setFocus(); });
    connect(m_phone->lineEdit(), &QLineEdit::returnPressed, m_birth, [this] { m_birth->setFocus(); });
    return form;
}

void SocialProfile::setBusy(bool busy)
{
    m_busy = busy;
    m_submit->setBusy(busy);
}

NewProfileFields SocialProfile::profileFields() const
{
    // The values are matched by position, so their order must follow NewProfileFields.
    return {m_name, m_handle, m_phone, m_birth, m_terms};
}

QJsonObject SocialProfile::requestBody() const
{
    QJsonObject o = profileFields().body();
    o.insert(QStringLiteral("idToken"), m_account.idToken);
    // idToken goes in even when it is empty, as for Apple, while the appleState key exists only
    // when a state is set.
    if (m_account.appleState)
        o.insert(QStringLiteral("appleState"), *m_account.appleState);
    return o;
}

void SocialProfile::submit()
{
    if (!profileFields().complete(this))
        return;
    if (m_busy)
        return;
    setBusy(true);
    const QJsonObject body = requestBody();
    auth::signIn(this, QStringLiteral("/user/social"), body, [this](bool ok) {
        // The lock goes first on both outcomes: after a failure the user can try again with the
        // fields still filled, and after a success openHome makes Home the only page, so nothing
        // may use this one afterwards.
        setBusy(false);
        if (ok)
            auth::openHome(this);
    });
}

} // namespace tamvo::app
