#pragma once

#include "core/ApiException.h"

#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace tamvo::app {

// The proof of identity of a Google or Apple sign-in, sent to the service.
struct SocialAccount {
    QString idToken;                   // Google: the identity token; Apple: empty
    std::optional<QString> name;       // Google: the display name
    std::optional<QString> appleState; // Apple: the state of the browser sign-in
    // {"idToken", "name" (null when none), "appleState" only when set}
    QJsonObject body() const;
};

// How a sign-in ended: an account, nothing (the user cancelled) or an error
// to show like a service error.
struct SocialOutcome {
    std::optional<SocialAccount> account;
    std::optional<ApiException> error;
};

// Google and Apple sign-in in the system browser. Google: OAuth 2.0 for
// installed apps with a loopback redirect and PKCE; Apple: its page with a
// random state, then the service is polled for that state.
class SocialLogin {
public:
    using Done = std::function<void(const SocialOutcome &)>;

    static bool google() { return true; }
    static bool apple() { return true; }

    // `context` hosts the waiting dialog; `done` runs once, on the GUI thread.
    static void withGoogle(QWidget *context, Done done);
    static void withApple(QWidget *context, Done done);

    // 16 secure random bytes as base64url without padding (22 characters).
    static QString randomState();
    // The PKCE pair: a random verifier and its S256 challenge.
    static QString randomVerifier();
    static QString challengeOf(const QString &verifier);
    // "Exception: NAME", or any other failure's text, cut to 120 characters.
    static QString codeText(const QString &text);

    // Build settings, overridable from the environment.
    static QString googleAuthUrl();  // TAMVO_OAUTH_AUTH_URL
    static QString googleTokenUrl(); // TAMVO_OAUTH_TOKEN_URL
    static QString googleClientId(); // TAMVO_OAUTH_CLIENT_ID
    static QString appleAuthUrl();   // TAMVO_APPLE_AUTH_URL
    static QString appleClientId();  // TAMVO_APPLE_CLIENT_ID
};

} // namespace tamvo::app
