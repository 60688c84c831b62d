#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QUrl;

namespace tamvo {
class AppLinks;
}

namespace tamvo::app {

class Navigator;
class TextView;

// E-mail confirmation on the client: the confirmation links that arrive as
// app links, the gate other features ask before they act, the prompt, the
// dialogs after sign-up and confirmation, and resending the link.
class EmailVerify : public QObject {
    Q_OBJECT
public:
    static EmailVerify *instance();

    // Keeps the navigator and starts listening to incoming app links; once.
    void init(Navigator *navigator);
    void start(Navigator *navigator) { init(navigator); }
    // Start-up has shown its first real screen: a link that came earlier is
    // processed now.
    void ready();

    // The 64-hex-digit token of a confirmation link, lower-cased, or none.
    static std::optional<QString> tokenOf(const QUrl &link);

    // Confirms a token for the signed-in account and shows the outcome.
    void confirm(const QString &token, std::function<void()> done = {});
    // confirm() after the next frame and 350 ms.
    void confirmLater(const QString &token);
    // After the next frame and 350 ms: "a link went to this address".
    void sent(const QString &email);
    // The confirmation prompt, one at a time; `message` replaces the default.
    void ask(const QString &message = {});
    // Asks the service for a new link and tells the outcome on `context`.
    void resend(QWidget *context, std::function<void()> done = {});
    // The gate: true to go on; false when the e-mail is unconfirmed (the
    // prompt is then opening). Never waits, never sends anything.
    static bool check();

    // The platform's stream of incoming links (a local one without a host).
    static tamvo::AppLinks *appLinks();

    bool isAsking() const { return m_asking; }
    bool isReady() const { return m_ready; }
    std::optional<QString> pendingToken() const { return m_pending; }
    std::optional<QString> handledToken() const { return m_handled; }

private:
    explicit EmailVerify(QObject *parent = nullptr);
    void onLink(const QUrl &link);
    void receive(const QString &token);
    void process();
    void openLogin(const QString &token, const QString &email, bool expired);
    void later(std::function<void()> action);
    void run(const std::function<void()> &action);
    // The current page of the navigator while it is shown, else null.
    QWidget *context() const;
    void dialog(const QString &title, const QString &text, char16_t icon, const QColor &color, bool offerResend,
                std::function<void()> done = {});

    QPointer<Navigator> m_navigator;
    std::optional<QString> m_pending;
    std::optional<QString> m_handled;
    bool m_ready = false;
    bool m_asking = false;
    bool m_listening = false;
};

// The reminder card of the own profile page while the e-mail is unconfirmed.
class EmailVerifyBanner : public QWidget {
    Q_OBJECT
public:
    explicit EmailVerifyBanner(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void refresh();
    TextView *m_text = nullptr;
};

} // namespace tamvo::app
