/*
 * Reads, writes and removes one secret, using the keyring when a session bus is connected and the
 * preference store otherwise. A keyring job that fails to read or write also falls back to the
 * preferences, so a reader has to look in both places. Callbacks are tied to this object and run
 * from the event loop.
 */
#include "core/TokenStore.h"

#include "core/Platform.h"

#include "engine/platform/Preferences.h"

#include <QDBusConnection>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace tamvo::app {

namespace {
const QString kService = QStringLiteral("Tamvo");

Preferences *prefs() { return Platform::preferences(); }
} // namespace

TokenStore::TokenStore(QObject *parent) : QObject(parent) {}

const QString &TokenStore::key()
{
    static const QString name = QStringLiteral("security-token");
    return name;
}

bool TokenStore::keyringReachable() const
{
    // Without a session bus there is no Secret Service to ask (tests, CI,
    // bare sessions); asking would only fail slowly.
    return QDBusConnection::sessionBus().isConnected();
}

void TokenStore::read(std::function<void(const QString &)> done)
{
    auto fromPrefs = [done] {
        // An empty preference is reported as a null string, which Session::restore() takes as no
        // stored session.
        const QString stored = prefs()->getString(key());
        done(stored.isEmpty() ? QString() : stored);
    };
    if (!keyringReachable()) {
        // The zero timer keeps the callback asynchronous, as it is with a keyring job.
        QTimer::singleShot(0, this, fromPrefs);
        return;
    }
    auto *job = new QKeychain::ReadPasswordJob(kService, this);
    job->setAutoDelete(true);
    // QtKeychain's own plain-text fallback stays off, since this class does the falling back
    // itself.
    job->setInsecureFallback(false);
    job->setKey(key());
    connect(job, &QKeychain::Job::finished, this, [job, done, fromPrefs](QKeychain::Job *) {
        // A missing entry, an empty one and a keyring error all lead to the preferences, where an
        // earlier write may have had to put the token.
        if (job->error() == QKeychain::NoError && !job->textData().isEmpty())
            done(job->textData());
        else
            fromPrefs();
    });
    job->start();
}

void TokenStore::write(const QString &token, std::function<void()> done)
{
    auto toPrefs = [token, done] {
        prefs()->setString(key(), token);
        done();
    };
    if (!keyringReachable()) {
        QTimer::singleShot(0, this, toPrefs);
        return;
    }
    auto *job = new QKeychain::WritePasswordJob(kService, this);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key());
    job->setTextData(token);
    connect(job, &QKeychain::Job::finished, this, [job, done, toPrefs](QKeychain::Job *) {
        if (job->error() != QKeychain::NoError) {
            toPrefs();
            return;
        }
        // The keyring holds it now; no copy stays in the preference file.
        prefs()->remove(key());
        done();
    });
    job->start();
}

void TokenStore::remove(std::function<void()> done)
{
    // Removed whether or not a keyring answers, because read() falls back to this copy and would
    // otherwise bring the token back.
    prefs()->remove(key());
    if (!keyringReachable()) {
        QTimer::singleShot(0, this, done);
        return;
    }
    auto *job = new QKeychain::DeletePasswordJob(kService, this);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key());
    // The job's error is not looked at: done runs even when there was no entry to delete.
    connect(job, &QKeychain::Job::finished, this, [done](QKeychain::Job *) { done(); });
    job->start();
}

} // namespace tamvo::app
