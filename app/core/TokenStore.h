#pragma once

#include <QObject>
#include <functional>

namespace tamvo::app {

// Keeps the session token, a secret: in the desktop's keyring (Secret Service
// through QtKeychain) under "security-token"; where no keyring answers, in the
// preference store, whose file only the user can read. Never logged.
class TokenStore : public QObject {
    Q_OBJECT
public:
    explicit TokenStore(QObject *parent = nullptr);

    static const QString &key();

    // Each completes on the event loop; `done` runs only while `this` lives.
    void read(std::function<void(const QString &token)> done);
    void write(const QString &token, std::function<void()> done);
    void remove(std::function<void()> done);

private:
    bool keyringReachable() const;
};

} // namespace tamvo::app
