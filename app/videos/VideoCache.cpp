/*
 * Downloads videos into one cache folder and answers with the path of the stored file. preload()
 * first looks in m_running for a download to share, then in the folder through cached(), and only
 * then lets download() stream the body into a partial file that is checked, closed and renamed.
 * The single instance holds the running table, the folder path and the trim flag. folder() must
 * come before a partial file is written, since its first success clears old ones. A stored file is
 * followed by trim(), which works on another thread.
 */
#include "videos/VideoCache.h"

#include "core/Network.h"
#include "core/FileCache.h"
#include "core/Timers.h"
#include "engine/BuildInfo.h"
#include "engine/media/VideoContainer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QTimer>
#include <QtConcurrent>
#include <memory>

namespace tamvo::app {

namespace {
const QString kVideoSuffix = QStringLiteral(".mp4");
const QString kVideoPartSuffix = QStringLiteral(".part");
constexpr std::chrono::milliseconds kVideoConnectTimeout{20000};
// No bytes for this long ends a download.
constexpr std::chrono::milliseconds kVideoReceiveTimeout{60000};

// How much of a download waits in memory before it goes to the file.
constexpr qint64 kVideoReadBuffer = 1024 * 1024;
} // namespace

VideoCache *VideoCache::instance()
{
    static VideoCache *single = new VideoCache;
    return single;
}

VideoCache::VideoCache() : m_network(Network::create(this)) {}

QString VideoCache::folder()
{
    VideoCache *self = instance();
    if (!self->m_dir.isEmpty())
        return self->m_dir;
    const QString path = AppCache::videoFolder();
    if (!path.isEmpty() && QDir().mkpath(path)) {
        // Set before removeStaleParts(), which reads m_dir itself; with an empty path QDir would
        // list the working directory. A failed mkpath() leaves m_dir empty.
        self->m_dir = path;
        removeStaleParts();
    }
    return self->m_dir;
}

void VideoCache::removeStaleParts()
{
    // No download of this run has started yet: partial files are leftovers.
    QDir dir(instance()->m_dir);
    for (const QString &name : dir.entryList({QLatin1Char('*') + kVideoPartSuffix}, QDir::Files | QDir::Hidden))
        dir.remove(name);
}

// The name depends on the exact address: SHA-1 gives 20 bytes, so 40 hex digits plus ".mp4", 44
// characters. The same video under another query string is a separate file.
QString VideoCache::nameOf(const QString &url)
{
    return QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex())
           + kVideoSuffix;
}

int VideoCache::running()
{
    return int(instance()->m_running.size());
}

bool VideoCache::isTrimming()
{
    return instance()->m_trimming.load();
}

QString VideoCache::cached(const QString &url)
{
    if (url.isEmpty())
        return {};
    const QString dir = folder();
    if (dir.isEmpty())
        return {};
    const QString path = dir + QLatin1Char('/') + nameOf(url);
    // setFileTime() needs an open file, and ReadWrite opens it without truncating. If the open
    // fails the path is still returned, only with its old time.
    QFile file(path);
    if (!file.exists())
        return {};
    // Played or stored last: the youngest for the next trim.
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    return path;
}

QFuture<QString> VideoCache::preload(const QString &url)
{
    if (url.isEmpty())
        return QtFuture::makeReadyFuture(QString());
    VideoCache *self = instance();
    const auto it = self->m_running.constFind(url);
    if (it != self->m_running.cend())
        return *it;
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    const QFuture<QString> future = promise->future();
    // Entered before the lookup and the download, so a second preload() of the same address gets
    // this future instead of opening the same partial file again.
    self->m_running.insert(url, future);
    // The entry goes first: code that runs on the finished future and calls preload() again then
    // gets a fresh lookup, not this old result.
    auto finish = [self, url, promise](const QString &file) {
        self->m_running.remove(url);
        promise->addResult(file);
        promise->finish();
    };
    const QString hit = cached(url);
    const QString dir = folder();
    if (!hit.isEmpty() || dir.isEmpty() || !BuildInfo::isFetchable(QUrl(url))) {
        // Answered on the next turn of the loop, like a download.
        QTimer::singleShot(0, self, [finish, hit] { finish(hit); });
        return future;
    }
    self->download(url, dir, finish);
    return future;
}

void VideoCache::download(const QString &url, const QString &dir, std::function<void(QString)> done)
{
    const QString target = dir + QLatin1Char('/') + nameOf(url);
    const QString partPath = target + kVideoPartSuffix;
    auto part = std::make_shared<QFile>(partPath);
    if (!part->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QTimer::singleShot(0, this, [done] { done({}); });
        return;
    }
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(int(Timers::scaled(kVideoReceiveTimeout, Timers::Guard).count()));
    request.setSslConfiguration(CacheFolder::sslConfiguration());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    // Qt stops reading from the network once this much is unread, so the body cannot pile up in
    // memory; the readyRead handler has to keep draining the reply.
    reply->setReadBufferSize(kVideoReadBuffer);

    // There is no connect time-out of its own: give up when nothing came back.
    auto *connectTimer = new QTimer(reply);
    connectTimer->setSingleShot(true);
    connect(connectTimer, &QTimer::timeout, reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::metaDataChanged, connectTimer, &QTimer::stop);
    connectTimer->start(Timers::scaled(kVideoConnectTimeout, Timers::Guard));

    // The check the player's source makes: a body or a box larger than any
    // video the service takes, or bytes that do not open as a video, end
    // the download where they are seen.
    auto writeFailed = std::make_shared<bool>(false);
    auto check = std::make_shared<media::VideoStreamCheck>(maxBytes);
    // Refuses by the announced length before the body is written. The flag is set before abort(),
    // as that emits finished and the handler there reads it.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, writeFailed, check] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && !check->declare(length.toLongLong())) {
            *writeFailed = true;
            reply->abort();
        }
    });
    auto head = std::make_shared<QByteArray>();
    // Shared by readyRead and finished. It keeps the first bytes in head for the final container
    // test, and once writeFailed is set nothing more is written; a short write counts as a
    // failure.
    auto keep = [part, writeFailed, head, check](const QByteArray &chunk) {
        if (head->size() < media::containerHeadBytes)
            head->append(chunk.left(media::containerHeadBytes - head->size()));
        if (*writeFailed || !check->pass(-1, chunk.constData(), chunk.size()) || part->write(chunk) != chunk.size())
            *writeFailed = true;
        return !*writeFailed;
    };
    connect(reply, &QNetworkReply::readyRead, reply, [reply, keep] {
        if (!keep(reply->readAll()))
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, part, writeFailed, head, keep, target, done] {
        reply->deleteLater();
        // Bytes may still be buffered when finished comes; without this the tail of the file would
        // be missing. The result is not needed, as a failure stays in writeFailed.
        if (const QByteArray rest = reply->readAll(); !rest.isEmpty())
            keep(rest);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        const bool flushed = part->flush();
        const qint64 written = part->size();
        part->close();
        // The size is compared with the announced length, so a body cut short is refused: 1000
        // announced and 900 written gives false. With no length header the other tests decide
        // alone.
        bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299 && !*writeFailed
                  && flushed && (!length.isValid() || length.toLongLong() == written)
                  && media::videoContainerOf(*head) == media::VideoContainer::isoMedia;
        if (ok) {
            // The partial file replaces an older copy only once complete.
            QFile::remove(target);
            ok = QFile::rename(part->fileName(), target);
        }
        if (!ok) {
            QFile::remove(part->fileName());
            done({});
            return;
        }
        done(target);
        trim();
    });
}

QFuture<void> VideoCache::trim()
{
    VideoCache *self = instance();
    // exchange() tests and claims in one step, so one caller wins. A ready future here means that
    // no trim was started, not that one has finished.
    if (self->m_trimming.exchange(true))
        return QtFuture::makeReadyFuture();
    const QString dir = folder();
    if (dir.isEmpty()) {
        self->m_trimming.store(false);
        return QtFuture::makeReadyFuture();
    }
    return QtConcurrent::run([self, dir] {
        CacheFolder::trim(dir, kVideoSuffix, trimAbove, trimTo);
        self->m_trimming.store(false);
    });
}

} // namespace tamvo::app
