#pragma once

#include <QWidget>

namespace tamvo::app {

// The wish to register an agency, carried from the sign-in screen to Home.
// Held in memory only: it survives navigation and signing out, not the app.
namespace AgencyIntent {
bool pending();
void setPending(bool pending);
// When the wish is set: clears it and, once the current frame is drawn and
// `context` still exists, pushes the agency sign-up over it.
void resume(QWidget *context);
} // namespace AgencyIntent

// The agency explainer that the sign-in screen opens ("Sou agência"): what
// the registration asks, then sign in or create an account.
class AgencyWelcome : public QWidget {
    Q_OBJECT
public:
    explicit AgencyWelcome(QWidget *parent = nullptr);
    // "Já tenho conta no Tamvo": the wish is set and the page closes.
    void haveAccount();
    // "Criar uma conta agora": the wish is set and the sign-up replaces the page.
    void createAccount();

signals:
    // True for "Já tenho conta no Tamvo"; not sent for a plain back.
    void answered(bool result);
};

} // namespace tamvo::app
