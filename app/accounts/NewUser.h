#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

namespace tamvo::app {

class BirthDateTile;
class Field;
class GradientButton;
struct NewProfileFields;
class PasswordField;
class TermsTile;

// The sign-up screen: name, @, e-mail, phone, birth date, password and the
// terms; a successful sign-up signs in at once.
class NewUser : public QWidget {
    Q_OBJECT
public:
    explicit NewUser(QWidget *parent = nullptr);

    void submit();
    bool isBusy() const { return m_busy; }
    // The body of POST "/user/register".
    QJsonObject requestBody() const;

private:
    NewProfileFields profileFields() const;
    QWidget *buildForm();
    void setBusy(bool busy);

    bool m_busy = false;
    QPointer<QWidget> m_form;
    Field *m_name = nullptr;
    Field *m_handle = nullptr;
    Field *m_email = nullptr;
    Field *m_phone = nullptr;
    BirthDateTile *m_birth = nullptr;
    PasswordField *m_password = nullptr;
    TermsTile *m_terms = nullptr;
    GradientButton *m_submit = nullptr;
};

} // namespace tamvo::app
