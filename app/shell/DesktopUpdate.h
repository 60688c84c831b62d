#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QWidget;

namespace tamvo::app {

// The desktop build's self-update from the downloads host: the manifest
// check, the offer dialog, the download with its SHA-256 check and the
// installer script that swaps the install folder once the app has ended.
class DesktopUpdate : public QObject {
    Q_OBJECT
public:
    // A store build updates through its store; this one updates itself.
    static constexpr bool fromStore = false;
    static bool supported() { return !fromStore; }

    struct CheckResult {
        std::optional<QJsonObject> manifest; // a newer build, when offered
        bool failed = false;                 // the check itself failed
    };
    using CheckDone = std::function<void(const CheckResult &)>;

    // Asks the downloads host for the newest build; done runs on the GUI
    // thread while context lives.
    static void check(QObject *context, CheckDone done);
    // The offer dialog over the app; closed runs once it has closed.
    static void show(QWidget *context, const QJsonObject &manifest, std::function<void()> closed = {});
    static bool dialogShown();
    static void openStore();

    // The build offered by a manifest: `build` as a whole number or its
    // decimal text, else 0.
    static qint64 manifestBuild(const QJsonObject &manifest);
    // A manifest is offered only with a whole build number and a plain file
    // name (no folders, nothing that would change the download address).
    static bool usable(const QJsonObject &manifest);
    // A download that receives nothing for this long fails.
    static int downloadIdleTimeoutMs();
    static void setDownloadIdleTimeoutMs(int ms); // for tests
    static qint64 installedBuild();
    // No build is larger: a larger download stops as it passes this.
    static qint64 maxDownloadBytes();
    static void setMaxDownloadBytes(qint64 bytes); // for tests
    static constexpr qint64 kMaxDownloadBytes = 512LL * 1024 * 1024;

    // The installer: a POSIX shell script taking the app's process id, the
    // downloaded archive and the install folder.
    static QString installerScript();
    // The folder the running program was installed into, or empty when it
    // does not run from an install (a development build).
    static QString installFolder();
    static void setInstallFolder(const QString &folder); // for tests
    // A private folder for the download and the script; removed after a
    // failed update and when the app ends, unless it was handed over (to
    // the installer, or to the user who installs by hand).
    static QString workFolder();
    static void removeWorkFolder();
    static void handOverWorkFolder();

    // The largest manifest taken; a larger one fails the check as it comes.
    static constexpr qint64 kMaxManifestBytes = 64 * 1024;
    // The release notes are shown as plain text, cut to this many characters.
    static constexpr int kMaxNotesChars = 4000;

    // How the app ends itself for the installer; tests replace it.
    static void setQuitHook(std::function<void()> hook);
    static void quitForInstall();

    static QNetworkAccessManager *network();
};

} // namespace tamvo::app
