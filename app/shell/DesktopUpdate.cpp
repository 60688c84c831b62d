#include "shell/DesktopUpdate.h"

#include "core/Network.h"
#include "core/Platform.h"
#include "core/Timers.h"
#include "core/Tls.h"
#include "shell/DesktopUpdateDialog.h"

#include "engine/BuildInfo.h"
#include "engine/platform/AppInfo.h"
#include "engine/platform/UrlLauncher.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QRegularExpression>

#include <cmath>

namespace tamvo::app {

namespace {
constexpr int kCheckTimeoutMs = 10000;
// Connect plus receive: a host that trickles bytes still ends by then.
constexpr auto kCheckDeadline = std::chrono::milliseconds(2 * kCheckTimeoutMs);
std::function<void()> s_quitHook;
QString s_installFolder;
int s_downloadIdleMs = 30000;
qint64 s_maxDownloadBytes = DesktopUpdate::kMaxDownloadBytes;
QString s_workFolder;
QString s_handedOver;

// At exit the work folder goes, unless the installer or the user took it.
void removeWorkFolderAtExit()
{
    DesktopUpdate::removeWorkFolder();
}
} // namespace

QNetworkAccessManager *DesktopUpdate::network()
{
    static auto *nam = [] {
        auto *n = Network::create(QCoreApplication::instance());
        n->setObjectName(QStringLiteral("desktopUpdateNetwork"));
        // Redirects are followed only while they stay on the downloads host
        // (same scheme, host and port).
        n->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        return n;
    }();
    return nam;
}

namespace {
QNetworkRequest downloadsRequest(const QString &path)
{
    QUrl url = BuildInfo::downloadsUrl();
    url.setPath(path, QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setSslConfiguration(appTls());
    return request;
}
} // namespace

qint64 DesktopUpdate::manifestBuild(const QJsonObject &manifest)
{
    const QJsonValue v = manifest.value(QStringLiteral("build"));
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == std::floor(d) && std::abs(d) < 9e15 ? qint64(d) : 0;
    }
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

bool DesktopUpdate::usable(const QJsonObject &manifest)
{
    const QString file = manifest.value(QStringLiteral("file")).toString();
    // Anchored as a whole: "$" alone would also accept a final line break.
    static const QRegularExpression plainName(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._+-]+")));
    return manifestBuild(manifest) > 0 && plainName.match(file).hasMatch()
           && file != QLatin1String(".") && file != QLatin1String("..");
}

int DesktopUpdate::downloadIdleTimeoutMs()
{
    return s_downloadIdleMs;
}

void DesktopUpdate::setDownloadIdleTimeoutMs(int ms)
{
    s_downloadIdleMs = ms;
}

qint64 DesktopUpdate::maxDownloadBytes()
{
    return s_maxDownloadBytes;
}

void DesktopUpdate::setMaxDownloadBytes(qint64 bytes)
{
    s_maxDownloadBytes = bytes;
}

qint64 DesktopUpdate::installedBuild()
{
    bool ok = false;
    const qint64 n = Platform::appInfo()->buildNumber().toLongLong(&ok);
    return ok ? n : 0;
}

void DesktopUpdate::check(QObject *context, CheckDone done)
{
    if (!supported()) {
        QMetaObject::invokeMethod(context, [done] { done({}); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request = downloadsRequest(QStringLiteral("/downloads/latest-macos.json"));
    QUrl url = request.url();
    url.setQuery(QStringLiteral("t=%1").arg(QDateTime::currentMSecsSinceEpoch()));
    request.setUrl(url);
    // No bytes for 10 s, connecting included, ends the request.
    request.setTransferTimeout(kCheckTimeoutMs);
    QNetworkReply *reply = network()->get(request);
    // A manifest is a few hundred bytes: a huge one is cut off as it comes,
    // and the whole check has a deadline.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > kMaxManifestBytes || total > kMaxManifestBytes)
            reply->abort();
    });
    Timers::singleShot(reply, kCheckDeadline, [reply] { reply->abort(); });
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, done] {
        reply->deleteLater();
        CheckResult result;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
            result.failed = true;
            done(result);
            return;
        }
        // Also when it all came in one piece, before the progress could cut it.
        const QByteArray body = reply->read(kMaxManifestBytes + 1);
        if (body.size() > kMaxManifestBytes) {
            result.failed = true;
            done(result);
            return;
        }
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        if (doc.isObject() && usable(doc.object()) && installedBuild() < manifestBuild(doc.object()))
            result.manifest = doc.object();
        done(result);
    });
    // The context went away first: nobody is waiting for the answer.
    QObject::connect(context, &QObject::destroyed, reply, &QNetworkReply::abort);
}

void DesktopUpdate::show(QWidget *context, const QJsonObject &manifest, std::function<void()> closed)
{
    if (!context) {
        if (closed)
            closed();
        return;
    }
    auto *dialog = new DesktopUpdateDialog(manifest, Platform::appInfo()->version(), context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [closed] {
        if (closed)
            closed();
    });
    dialog->open();
}

bool DesktopUpdate::dialogShown()
{
    return DesktopUpdateDialog::isShown();
}

void DesktopUpdate::openStore()
{
    // A store build would open its product page; this build has none.
}

void DesktopUpdate::setInstallFolder(const QString &folder)
{
    s_installFolder = folder;
}

QString DesktopUpdate::installFolder()
{
    if (!s_installFolder.isEmpty())
        return QFileInfo::exists(s_installFolder + QStringLiteral("/.tamvo-install")) ? s_installFolder : QString();
    // An installed copy carries this marker beside the program; a build tree
    // does not, and is never swapped.
    const QString folder = QCoreApplication::applicationDirPath();
    return QFileInfo::exists(folder + QStringLiteral("/.tamvo-install")) ? folder : QString();
}

QString DesktopUpdate::workFolder()
{
    // Readable by the user alone, so nobody else can put a file where the
    // installer will look; made again after a failure removed it.
    if (!s_workFolder.isEmpty() && QFileInfo(s_workFolder).isDir())
        return s_workFolder;
    QTemporaryDir dir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)
                      + QStringLiteral("/tamvo-update-XXXXXX"));
    if (!dir.isValid())
        return {};
    dir.setAutoRemove(false);
    static const bool registered = [] {
        qAddPostRoutine(removeWorkFolderAtExit);
        return true;
    }();
    Q_UNUSED(registered);
    s_workFolder = dir.path();
    return s_workFolder;
}

void DesktopUpdate::removeWorkFolder()
{
    if (!s_workFolder.isEmpty() && s_workFolder != s_handedOver)
        QDir(s_workFolder).removeRecursively();
    s_workFolder.clear();
}

void DesktopUpdate::handOverWorkFolder()
{
    s_handedOver = s_workFolder;
}

QString DesktopUpdate::installerScript()
{
    return QStringLiteral(R"SH(#!/bin/sh
# Swaps the Tamvo install folder for the downloaded one once the app has ended.
# The old copy stays until the new program answers its start check; else it
# is put back. Tamvo starts again either way.
pid="$1"
archive="$2"
app="$3"
while kill -0 "$pid" 2>/dev/null; do
  sleep 0.5
done
mnt="$(mktemp -d)"
# No owners from the archive, and modes under the user's umask.
if tar -xzf "$archive" -C "$mnt" --no-same-owner --no-same-permissions >/dev/null 2>&1; then
  src=""
  for entry in "$mnt"/*; do
    if [ -d "$entry" ]; then src="$entry"; break; fi
  done
  rm -rf "$app.new" "$app.old"
  # Only a real folder of the archive (not a link out of it) holding the
  # program replaces the install, and only with files, folders and links.
  if [ -n "$src" ] && [ ! -L "$src" ] && [ -f "$src/tamvo" ] && [ ! -L "$src/tamvo" ] && [ -x "$src/tamvo" ] \
    && [ -z "$(find "$src" ! -type f ! -type d ! -type l 2>/dev/null | head -n 1)" ] && cp -a "$src" "$app.new"; then
    if mv "$app" "$app.old"; then
      if mv "$app.new" "$app" && timeout 60 "$app/tamvo" --start-check </dev/null >/dev/null 2>&1; then
        rm -rf "$app.old"
      else
        rm -rf "$app"
        mv "$app.old" "$app"
      fi
    fi
  fi
  rm -rf "$app.new"
fi
rm -rf "$mnt"
rm -f "$archive" "$0"
rmdir "$(dirname "$0")" 2>/dev/null
nohup "$app/tamvo" >/dev/null 2>&1 &
)SH");
}

void DesktopUpdate::setQuitHook(std::function<void()> hook)
{
    s_quitHook = std::move(hook);
}

void DesktopUpdate::quitForInstall()
{
    if (s_quitHook) {
        s_quitHook();
        return;
    }
    QCoreApplication::exit(0);
}

} // namespace tamvo::app
