#pragma once

#include <QPointer>
#include <QWidget>

class QToolButton;

namespace tamvo::app {

class Field;
class GradientButton;
class PasswordField;
class TextView;

// A new password in two steps: a 6-digit code sent to the account, then the
// code with the new password.
class Recovery : public QWidget {
    Q_OBJECT
public:
    explicit Recovery(const QString &login = {}, QWidget *parent = nullptr);

    void sendCode();
    void confirm();
    bool isSent() const { return m_sent; }
    bool isBusy() const { return m_busy; }

protected:
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    QWidget *buildForm();
    void setBusy(bool busy);
    void showStep();
    QString stepText() const;

    bool m_sent = false;
    bool m_busy = false;
    QPointer<QWidget> m_form;
    QPointer<TextView> m_narrowText;
    QWidget *m_frame = nullptr;
    Field *m_login = nullptr;
    QWidget *m_second = nullptr;
    Field *m_code = nullptr;
    PasswordField *m_password = nullptr;
    GradientButton *m_send = nullptr;
    GradientButton *m_save = nullptr;
    QToolButton *m_again = nullptr;
};

} // namespace tamvo::app
