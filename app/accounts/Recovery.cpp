/*
 * Runs both steps of a password reset on one page. m_sent says which step is on, and showStep()
 * derives from it what is visible, what is enabled and which subtitle is shown. sendCode() sets it
 * after a successful reply and nothing sets it back, while confirm() sends the code with the new
 * password and then leaves the page. Both requests share m_busy, so just one of them runs at a
 * time.
 */
#include "accounts/Recovery.h"

#include "accounts/LiveMock.h"
#include "accounts/LoginParts.h"
#include "core/Api.h"
#include "core/I18n.h"
#include "ui/AuthLayout.h"
#include "ui/Message.h"
#include "ui/Navigator.h"
#include "ui/ShellIcons.h"
#include "ui/UiButtons.h"
#include "ui/UiFields.h"
#include "ui/UiText.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
constexpr char16_t kPin = 0xf045;
} // namespace

Recovery::Recovery(const QString &login, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("recovery"));
    m_form = buildForm();
    // Possible only after buildForm(), which creates the field.
    m_login->setText(login.trimmed());
    // The frame may call the lambda again for a new narrow page, so it reads the step's text at
    // that moment and points m_narrowText at the newest label. The subtitle handed over here
    // directly is fixed at its first-step text, which is why showStep() also rewrites the labels.
    m_frame = auth::frame(this, m_form, t(QStringLiteral("Nova senha")), stepText(), true, [this] {
        m_narrowText = auth::narrowSubtitle(stepText(), QStringLiteral("recoveryStepText"));
        return auth::barPage(t(QStringLiteral("Nova senha")), true, m_narrowText, 440, m_form);
    });
    // Hides the second step, which buildForm() leaves in the form next to the first.
    showStep();
}

QString Recovery::stepText() const
{
    return m_sent ? t(QStringLiteral("Digite o código de 6 números que enviamos por e-mail e WhatsApp e escolha a nova senha. O código vale por 15 minutos."))
                  : t(QStringLiteral("Informe o e-mail ou o telefone da sua conta. Vamos enviar um código para você criar uma nova senha."));
}

QWidget *Recovery::buildForm()
{
    const auth::FormColumn formColumn = auth::formColumn(QStringLiteral("recoveryForm"));
    QWidget *form = formColumn.form;
    QVBoxLayout *col = formColumn.col;

    Field::Options login;
    login.label = t(QStringLiteral("E-mail ou telefone"));
    login.prefixIcon = ShellIcons::alternateEmail;
    login.keyboard = Qt::ImhEmailCharactersOnly;
    // In the second step the login is settled, so submitting this field no longer asks for a code.
    login.submit = [this] {
        if (!m_sent)
            sendCode();
    };
    m_login = new Field(login, form);
    m_login->setObjectName(QStringLiteral("recoveryLogin"));
    col->addWidget(m_login);

    m_send = new GradientButton(t(QStringLiteral("Enviar código")), [this] { sendCode(); }, form);
    m_send->setObjectName(QStringLiteral("recoverySend"));
    m_send->setExpand(true);
    col->addWidget(m_send);

    m_second = new QWidget(form);
    m_second->setObjectName(QStringLiteral("recoveryStep2"));
    auto *second = new QVBoxLayout(m_second);
    second->setContentsMargins(0, 0, 0, 0);
    second->setSpacing(0);
    Field::Options code;
    code.label = t(QStringLiteral("Código"));
    code.prefixIcon = kPin;
    code.keyboard = Qt::ImhDigitsOnly;
    code.maxLength = 6;
    code.autofillHints = {QStringLiteral("oneTimeCode")};
    m_code = new Field(code, m_second);
    m_code->setObjectName(QStringLiteral("recoveryCode"));
    // Accepts zero to six digits, so the field can be emptied and filled digit by digit. It keeps
    // letters and blanks out but does not ask for a full code: "123" passes as well.
    m_code->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), m_code->lineEdit()));
    second->addWidget(m_code);
    m_password = new PasswordField(t(QStringLiteral("Nova senha")), [this] { confirm(); }, true, m_second);
    m_password->setObjectName(QStringLiteral("recoveryPassword"));
    second->addWidget(m_password);
    second->addWidget(auth::passwordHint(m_second));
    second->addSpacing(14);
    m_save = new GradientButton(t(QStringLiteral("Salvar nova senha")), [this] { confirm(); }, m_second);
    m_save->setObjectName(QStringLiteral("recoverySave"));
    m_save->setExpand(true);
    second->addWidget(m_save);
    second->addSpacing(8);
    m_again = auth::textButton(t(QStringLiteral("Enviar outro código")), ColorRole::muted, m_second,
                               QStringLiteral("recoveryAgain"), 13.5, 600);
    // The login field is locked by now but keeps its text, so the new code is asked for the same
    // account.
    connect(m_again, &QToolButton::clicked, this, [this] { sendCode(); });
    second->addWidget(m_again, 0, Qt::AlignHCenter);
    col->addWidget(m_second);
    return form;
}

void Recovery::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The frame may have been rebuilt with the first step's subtitle.
    QTimer::singleShot(0, this, [this] { showStep(); });
}

// The zero timer waits until the event loop runs again, when the layout work of this event is
// done. With the page as its context it is dropped if the page goes away first.
void Recovery::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(0, this, [this] { showStep(); });
}

// Sets everything from m_sent and changes no state, so it can be called any number of times, as
// the resize and show events do.
void Recovery::showStep()
{
    m_login->setEnabled(!m_sent);
    m_send->setVisible(!m_sent);
    m_second->setVisible(m_sent);
    const QString text = stepText();
    // Null before a narrow page was first built and again once its label is destroyed.
    if (m_narrowText)
        m_narrowText->setText(text);
    if (m_frame) {
        // The wide pane's subtitle belongs to the frame and may be a new label after a rebuild, so
        // it is looked up by object name each time and no pointer to it is kept.
        for (TextView *subtitle : m_frame->findChildren<TextView *>(QStringLiteral("authSubtitle")))
            subtitle->setText(text);
    }
}

void Recovery::setBusy(bool busy)
{
    m_busy = busy;
    m_send->setBusy(busy);
    m_save->setBusy(busy);
    m_again->setEnabled(!busy);
}

// Serves the first request as well as "Enviar outro código". An empty login is reported without
// sending anything.
void Recovery::sendCode()
{
    const QString login = m_login->text().trimmed();
    if (login.isEmpty()) {
        Message::show(this, t(QStringLiteral("Informe o e-mail ou telefone da conta")), true);
        return;
    }
    if (m_busy)
        return;
    setBusy(true);
    QJsonObject body;
    body.insert(QStringLiteral("login"), login);
    Message::guard(this, Api::post(QStringLiteral("/user/reset"), body), [this](bool ok, const QJsonValue &reply) {
        setBusy(false);
        if (!ok)
            return;
        // Set on success alone, so a failed first request stays on the first step. A later failed
        // resend leaves the second step open, and an earlier code can still be typed in.
        m_sent = true;
        showStep();
        Message::show(this, Api::successMessage(reply));
    });
}

// Checks neither the code nor the password here; the service's reply decides. On failure the page
// stays as it is, with the fields filled for another try.
void Recovery::confirm()
{
    if (m_busy)
        return;
    setBusy(true);
    QJsonObject body;
    // Still the login the code was sent for, because showStep() disabled the field when the code
    // went out.
    body.insert(QStringLiteral("login"), m_login->text().trimmed());
    body.insert(QStringLiteral("code"), m_code->text().trimmed());
    body.insert(QStringLiteral("password"), m_password->text());
    Message::guard(this, Api::post(QStringLiteral("/user/reset/confirm"), body), [this](bool ok, const QJsonValue &reply) {
        setBusy(false);
        if (!ok)
            return;
        // The reply can come after the user has moved on, so the pop below runs only while this
        // page is the current one; otherwise it would remove some other page.
        Message::show(this, Api::successMessage(reply, t(QStringLiteral("Senha alterada! Entre com a nova senha."))));
        // Back to the sign-in screen.
        if (Navigator *nav = auth::navigatorOf(this); nav && nav->current() == this)
            nav->pop();
    });
}

} // namespace tamvo::app
