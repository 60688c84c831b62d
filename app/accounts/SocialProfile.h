#pragma once

#include "accounts/SocialLogin.h"

#include <QPointer>
#include <QWidget>
#include <optional>

namespace tamvo::app {

class BirthDateTile;
class Field;
class GradientButton;
struct NewProfileFields;
class TermsTile;

// Completes the sign-up of a first Google or Apple sign-in: what the service
// still needs, sent with the same proof of identity.
class SocialProfile : public QWidget {
    Q_OBJECT
public:
    SocialProfile(const SocialAccount &account, const QString &email, const std::optional<QString> &name,
                  QWidget *parent = nullptr);

    void submit();
    bool isBusy() const { return m_busy; }
    QJsonObject requestBody() const;

private:
    NewProfileFields profileFields() const;
    QWidget *buildForm();
    void setBusy(bool busy);

    SocialAccount m_account;
    QString m_emailText;
    std::optional<QString> m_nameArg;
    bool m_busy = false;
    QPointer<QWidget> m_form;
    Field *m_name = nullptr;
    Field *m_handle = nullptr;
    Field *m_phone = nullptr;
    BirthDateTile *m_birth = nullptr;
    TermsTile *m_terms = nullptr;
    GradientButton *m_submit = nullptr;
};

} // namespace tamvo::app
