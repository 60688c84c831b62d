#pragma once

#include "PlatformService.h"

#include <QHash>
#include <QPointer>
#include <QUrl>
#include <functional>

class QTimer;

namespace tamvo {

class WebPageBackend;

// What an asynchronous script call gave back.
struct ScriptResult {
    enum class Kind { Value, Null, ScriptError };
    Kind kind = Kind::Null;
    // The value's text: a string as it stands, anything else as JSON.
    QString text;
};

// One page loaded with no view, in a private profile that keeps nothing on
// disk. The page's console output goes nowhere. Certificates are those the
// system trusts, plus the extra authorities of one PEM file, which count only
// for the page's own host; every other certificate error is refused.
class TAMVO_ENGINE_EXPORT HeadlessPage : public QObject {
    Q_OBJECT
public:
    HeadlessPage(const QUrl &url, const QString &extraCaFile, QObject *parent = nullptr);
    ~HeadlessPage() override;

    bool isLoaded() const { return m_loaded; }
    // Whether the main frame is still on the address it was opened at
    // (scheme, host, port and path; query and fragment may differ).
    bool onOwnAddress() const;
    // Runs `(async function (argName) { body })(argument)` in the page;
    // `argumentJson` is a JSON value written by a JSON writer, never text
    // pasted together. `done` runs once, unless the page goes first.
    void callAsync(const QString &body, const QString &argName, const QString &argumentJson,
                   std::function<void(const ScriptResult &)> done);
    // A plain expression's value.
    void evaluate(const QString &expression, std::function<void(const QVariant &)> done);

    // Whether a chain is trusted for `host` by the authorities of `caFile`.
    static bool chainTrusted(const QList<QByteArray> &derChain, const QString &host, const QString &caFile);
    // The same scheme, host, port and path.
    static bool sameAddress(const QUrl &a, const QUrl &b);

signals:
    // The first finished load of the main frame, or its failure.
    void loaded();
    void loadFailed(const QString &reason);

private:
    void poll();

    void fail(const QString &reason);

    WebPageBackend *m_page = nullptr; // null when the web engine's module did not load
    QUrl m_address;
    QTimer *m_poll = nullptr;
    QHash<int, std::function<void(const ScriptResult &)>> m_calls;
    int m_nextCall = 1;
    bool m_loaded = false;
    bool m_settled = false;
    bool m_polling = false;
};

// The headless web view of the platform. The web engine is loaded with the
// first page, not before.
class TAMVO_ENGINE_EXPORT WebView : public PlatformService {
    Q_OBJECT
public:
    using PlatformService::PlatformService;
    // Why no page can start in this process, or empty: as root the engine's
    // sandbox cannot start and the engine ends the whole program, so the
    // page is refused unless the sandbox was switched off for this run.
    static QString unavailableReason();
    // A new page that starts loading `url` at once; the caller owns it.
    HeadlessPage *open(const QUrl &url, const QString &extraCaFile, QObject *parent = nullptr);
};

} // namespace tamvo
