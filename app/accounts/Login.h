#pragma once

#include "accounts/SocialLogin.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QToolButton;
class QVBoxLayout;

namespace tamvo::app {

class AuthLayout;
class Field;
class GhostButton;
class GradientButton;
class PasswordField;
class SocialButton;

// A confirmation link waiting for its account to sign in.
struct LoginLink {
    QString token;
    QString email;
    bool expired = false;
};

// The agency subsystem's side of the sign-in screen: its explainer page and
// the pending agency sign-up flag. Empty until that subsystem sets them.
struct AgencyHooks {
    std::function<QWidget *()> welcome;
    std::function<bool()> pending;
    std::function<void()> clear;
};

// The sign-in screen: e-mail or phone and password, the ways to sign up and
// recover a password, Google and Apple.
class Login : public QWidget {
    Q_OBJECT
public:
    explicit Login(QWidget *parent = nullptr);
    explicit Login(const LoginLink &link, QWidget *parent = nullptr);
    ~Login() override;

    static void setAgencyHooks(AgencyHooks hooks);

    void submit();
    // `provider` yields the account, nothing when cancelled, or an error.
    using Provider = std::function<void(QWidget *context, SocialLogin::Done done)>;
    void social(const Provider &provider);
    bool isBusy() const { return m_busy; }
    const LoginLink &link() const { return m_link; }

private:
    void build();
    QWidget *buildForm();
    QWidget *buildNarrow();
    void setBusy(bool busy);
    void refreshNotice();
    void done();
    void agency();

    LoginLink m_link;
    bool m_busy = false;
    QPointer<QWidget> m_form;
    QVBoxLayout *m_noticeBox = nullptr;
    Field *m_login = nullptr;
    PasswordField *m_password = nullptr;
    GradientButton *m_enter = nullptr;
    GhostButton *m_create = nullptr;
    SocialButton *m_google = nullptr;
    SocialButton *m_apple = nullptr;
    QToolButton *m_agency = nullptr;
    AuthLayout *m_layout = nullptr;
};

} // namespace tamvo::app
