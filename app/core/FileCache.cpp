/*
 * Serves pictures from memory, then disk, then the network, and measures and empties the disk
 * caches. CachedImage looks in the in-memory images and otherwise waits on PictureCache, which
 * reads the file on a worker thread and downloads when that gives no picture. Watchers bring each
 * worker's result back to the thread of their object. The map of running loads has no lock, so
 * bytes() has to be called on the cache's own thread.
 */
#include "core/FileCache.h"

#include "core/Network.h"
#include "core/PictureHeader.h"

#include <QPointer>

#include "core/Tls.h"
#include "engine/BuildInfo.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent>
#include <algorithm>
#include <memory>

namespace tamvo::app {

namespace {
const QString kImageSegment = QStringLiteral("/file/image/");
const QString kFolderName = QStringLiteral("tamvo-images");
const QString kVideoFolderName = QStringLiteral("tamvo-videos");
const QString kSuffix = QStringLiteral(".img");
const QString kPartSuffix = QStringLiteral(".img.part");
constexpr int kConnectTimeoutMs = 20000;
constexpr int kReceiveTimeoutMs = 40000;
// A picture larger than this is cut off as it arrives and fails.
constexpr qint64 kMaxPictureBytes = 10 * 1024 * 1024;
// The in-memory images, by cost in KiB.
constexpr int kMemoryKiB = 100 * 1024;

QCache<QString, QImage> &memory()
{
    static QCache<QString, QImage> images(kMemoryKiB);
    return images;
}

int costOf(const QImage &image)
{
    // At least 1, so that tiny images still count toward the limit. An image of 640x640 at 4 bytes
    // per pixel has 1638400 bytes and costs 1600.
    return qMax(1, int(image.sizeInBytes() / 1024));
}

QImage decode(const QByteArray &bytes)
{
    QImage image;
    image.loadFromData(bytes);
    return image;
}

// A cache hit: the file's bytes and image, its time set to now (its last
// use). A file that no longer decodes is dropped so the picture is fetched
// again.
PictureResult readCached(const QString &path)
{
    PictureResult r;
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return r;
    // CacheFolder::trim sorts by this time, so a picture that is still being used outlives one
    // that was only downloaded later.
    file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    r.bytes = file.readAll();
    file.close();
    r.image = decode(r.bytes);
    if (r.image.isNull()) {
        QFile::remove(path);
        return {};
    }
    r.ok = true;
    return r;
}

// A download's body: decoded, and stored only when it is a picture.
PictureResult storeDownloaded(const QByteArray &body, const QString &folder, const QString &name)
{
    PictureResult r;
    r.bytes = body;
    // The header first: a picture that promises a huge size is never
    // decoded (decoding reserves its pixels up front).
    if (!readPictureHeader(body)) {
        r.error = QStringLiteral("not a picture");
        return r;
    }
    r.image = decode(body);
    if (r.image.isNull()) {
        r.error = QStringLiteral("not a picture");
        return r;
    }
    r.ok = true;
    // Without a folder the picture is still good to show; it is just not kept.
    if (folder.isEmpty())
        return r;
    const QString target = folder + QLatin1Char('/') + name;
    // For `ab12.img` this gives `ab12.img.part`. The body is written under that name first, so
    // readCached never opens a half-written file, and trim, which looks for names ending in
    // `.img`, passes it over.
    const QString part = target.left(target.size() - kSuffix.size()) + kPartSuffix;
    QFile file(part);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(body) == body.size()
                   && file.flush();
    file.close();
    if (written) {
        // QFile::rename does not replace an existing file, so the old one has to go first.
        QFile::remove(target);
        written = QFile::rename(part, target);
    }
    // The result stays ok here: a failed write costs only the disk copy, not the picture already
    // decoded.
    if (!written)
        QFile::remove(part);
    return r;
}

// Adds up the files directly in the folder, unfinished part files included, without entering
// subfolders. An empty path or a missing folder counts as 0.
qint64 folderBytes(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return 0;
    qint64 total = 0;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        total += info.size();
    return total;
}

void emptyFolder(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(name);
}
} // namespace

QString FileUrl::sized(const QString &address, double pixels)
{
    const int at = address.indexOf(kImageSegment);
    if (at < 0)
        return address;
    const int nameStart = at + kImageSegment.size();
    const QString name = address.mid(nameStart);
    if (name.contains(QLatin1Char('/')))
        return address;
    // The steps have to stay in ascending order, since the first one that is large enough wins.
    // For `/file/image/a.jpg`, 100 pixels give `/file/image/128x128/a.jpg`, 1080 still gives the
    // 1080 variant, and 1081 falls through to the unchanged address.
    for (int step : steps()) {
        if (pixels <= step)
            return address.left(nameStart) + QStringLiteral("%1x%1/").arg(step) + name;
    }
    return address;
}

const QList<int> &FileUrl::steps()
{
    static const QList<int> all{64, 96, 128, 200, 256, 400, 640, 800, 1080};
    return all;
}

PictureCache *PictureCache::instance()
{
    // Never deleted, so workers that hold `this`, as the one in trim() does, cannot outlive it.
    static PictureCache *single = new PictureCache;
    return single;
}

PictureCache::PictureCache() : m_network(Network::create(this)) {}

QString PictureCache::folder()
{
    if (m_folderKnown)
        return m_folder;
    // Set before the attempt, so a failure is remembered too and the folder is not tried again
    // during this run.
    m_folderKnown = true;
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        return m_folder;
    const QString path = base + QLatin1Char('/') + kFolderName;
    if (QDir().mkpath(path))
        m_folder = path;
    return m_folder;
}

QString PictureCache::nameOf(const QString &address)
{
    return QString::fromLatin1(QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha1).toHex())
           + kSuffix;
}

QFuture<PictureResult> PictureCache::bytes(const QString &address)
{
    const auto it = m_running.constFind(address);
    if (it != m_running.cend())
        return *it;
    // QPromise can only be moved while std::function needs a target it can copy, so the callback
    // holds the promise through a shared pointer.
    auto promise = std::make_shared<QPromise<PictureResult>>();
    promise->start();
    const QFuture<PictureResult> future = promise->future();
    m_running.insert(address, future);
    load(address, [this, address, promise](PictureResult result) {
        // The entry goes before the promise finishes, so anyone who asks again after the result
        // starts a new load instead of getting the old future.
        m_running.remove(address);
        promise->addResult(std::move(result));
        promise->finish();
    });
    return future;
}

void PictureCache::load(const QString &address, std::function<void(PictureResult)> done)
{
    const QString dir = folder();
    if (dir.isEmpty()) {
        download(address, std::move(done));
        return;
    }
    const QString path = dir + QLatin1Char('/') + nameOf(address);
    auto *watcher = new QFutureWatcher<PictureResult>(this);
    connect(watcher, &QFutureWatcher<PictureResult>::finished, this, [this, watcher, address, done] {
        watcher->deleteLater();
        PictureResult hit = watcher->result();
        // A missing file, one that cannot be opened and one that no longer decodes all come back
        // as not ok, and all lead to a download.
        if (hit.ok)
            done(std::move(hit));
        else
            download(address, done);
    });
    // Set after the connection is made, so that a read which ends quickly is not missed.
    watcher->setFuture(QtConcurrent::run([path] { return readCached(path); }));
}

void PictureCache::download(const QString &address, std::function<void(PictureResult)> done)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    // This failure is reported from the event loop like the other endings, so `done` does not run
    // before bytes() has returned its future.
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        // Only the service's addresses are fetched; a local path is never read.
        QTimer::singleShot(0, this, [done] { done({false, {}, {}, QStringLiteral("bad address")}); });
        return;
    }
    QNetworkRequest request(url);
    // This limits silence, not the whole download: the reply is aborted when no data moves for 40
    // seconds.
    request.setTransferTimeout(kReceiveTimeoutMs);
    request.setSslConfiguration(CacheFolder::sslConfiguration());
    QNetworkReply *reply = m_network->get(request);

    // No separate connect time-out exists: stop waiting when nothing has
    // come back within it.
    auto *connectTimer = new QTimer(reply);
    connectTimer->setSingleShot(true);
    connect(connectTimer, &QTimer::timeout, reply, &QNetworkReply::abort);
    // Whichever comes first stops the timer: the headers or the end of the TLS handshake. A plain
    // http address has no handshake and depends on the headers.
    connect(reply, &QNetworkReply::metaDataChanged, connectTimer, &QTimer::stop);
    connect(reply, &QNetworkReply::encrypted, connectTimer, &QTimer::stop);
    connectTimer->start(kConnectTimeoutMs);
    // `total` is -1 while the length is unknown, so then the count of received bytes is what ends
    // the reply. A stated length over the limit ends it at the first report.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > kMaxPictureBytes || total > kMaxPictureBytes)
            reply->abort();
    });

    const QString dir = folder();
    const QString name = nameOf(address);
    connect(reply, &QNetworkReply::finished, this, [this, reply, done, dir, name] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The aborts of the timers and of the size limit arrive here as well, since abort()
        // finishes the reply with an error.
        if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
            done({false, {}, {}, reply->errorString()});
            return;
        }
        // Only what arrived: read(n) reserves n bytes first.
        const QByteArray body = reply->read(std::min(reply->bytesAvailable(), kMaxPictureBytes + 1));
        // The read above takes up to one byte more than the limit, which is enough to tell a body
        // that is too long from one of exactly the limit.
        if (body.size() > kMaxPictureBytes) {
            done({false, {}, {}, QStringLiteral("too large")});
            return;
        }
        // An empty body is ok but has no image, which lets CachedImage::load give it its own
        // message. Nothing is stored, so the next load asks the service again.
        if (body.isEmpty()) {
            done({true, {}, {}, {}});
            return;
        }
        auto *watcher = new QFutureWatcher<PictureResult>(this);
        connect(watcher, &QFutureWatcher<PictureResult>::finished, this, [this, watcher, done, dir] {
            watcher->deleteLater();
            PictureResult result = watcher->result();
            // Worked out before the result is moved into `done`. The trim comes after `done`, so
            // the picture does not wait for it.
            const bool stored = result.ok && !dir.isEmpty();
            done(std::move(result));
            if (stored)
                trim();
        });
        watcher->setFuture(QtConcurrent::run([body, dir, name] { return storeDownloaded(body, dir, name); }));
    });
}

QFuture<void> PictureCache::trim()
{
    const QString dir = folder();
    // exchange() tests and sets in one step, so of two calls only one starts a worker. The other
    // gets a future that is already finished and does not wait for the running trim. The flag is
    // cleared on the worker thread, which is why it is atomic.
    if (dir.isEmpty() || m_trimming.exchange(true))
        return QtFuture::makeReadyFuture();
    return QtConcurrent::run([this, dir] {
        CacheFolder::trim(dir, kSuffix, trimAbove, trimTo);
        m_trimming.store(false);
    });
}

QImage CachedImage::peek() const
{
    // The cache owns the image and may drop it at a later insert or clear, so the caller gets its
    // own QImage, not the pointer.
    const QImage *image = memory().object(m_address);
    return image ? *image : QImage();
}

void CachedImage::load(QObject *context, std::function<void(const QImage &, const QString &)> done) const
{
    // A hit in memory calls `done` before load() returns, while the other endings come later
    // through the event loop; callers must be ready for both.
    if (const QImage *image = memory().object(m_address)) {
        done(*image, {});
        return;
    }
    const QString address = m_address;
    // The watcher is a child of `context`, so it goes when the context does, while the shared load
    // runs on for others who asked for the same address.
    auto *watcher = new QFutureWatcher<PictureResult>(context);
    QObject::connect(watcher, &QFutureWatcher<PictureResult>::finished, context, [watcher, address, done] {
        watcher->deleteLater();
        const PictureResult r = watcher->result();
        if (r.ok && r.bytes.isEmpty()) {
            done({}, QStringLiteral("Imagem vazia: ") + address);
            return;
        }
        if (!r.ok || r.image.isNull()) {
            done({}, r.error.isEmpty() ? QStringLiteral("Imagem inválida: ") + address : r.error);
            return;
        }
        // QCache takes ownership, and deletes the image at once when its cost alone is over the
        // limit. That is why `done` below gets `r.image` and not the cached pointer.
        memory().insert(address, new QImage(r.image), costOf(r.image));
        done(r.image, {});
    });
    watcher->setFuture(PictureCache::instance()->bytes(address));
}

void CachedImage::clearMemory()
{
    memory().clear();
}

int CachedImage::memoryCount()
{
    return int(memory().count());
}

CachedImage FileCache::cachedImage(const QString &address, double pixels)
{
    return CachedImage(pixels > 0 ? FileUrl::sized(address, pixels) : address);
}

void CacheFolder::trim(const QString &folder, const QString &suffix, qint64 above, qint64 to)
{
    QFileInfoList files;
    qint64 total = 0;
    const QFileInfoList all = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : all) {
        if (!info.fileName().endsWith(suffix))
            continue;
        files.append(info);
        total += info.size();
    }
    // The gap between the two limits keeps each new file from causing another deletion. With the
    // pictures' limits, a folder at 151 MiB is cut to 120 MiB or less and can then grow by about
    // 30 MiB before the next cut.
    if (total <= above)
        return;
    std::sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return a.lastModified() < b.lastModified();
    });
    for (const QFileInfo &info : std::as_const(files)) {
        if (total <= to)
            break;
        QFile::remove(info.filePath()); // a failed delete still counts
        total -= info.size();
    }
}

QSslConfiguration CacheFolder::sslConfiguration()
{
    return appTls();
}

QString AppCache::videoFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return base.isEmpty() ? QString() : base + QLatin1Char('/') + kVideoFolderName;
}

QFuture<qint64> AppCache::size()
{
    const QString videos = videoFolder();
    // folder() may fill its members on first use and has no lock, so it is asked here and the
    // worker gets only the path.
    const QString pictures = PictureCache::instance()->folder();
    return QtConcurrent::run([videos, pictures] { return folderBytes(videos) + folderBytes(pictures); });
}

QFuture<void> AppCache::clear()
{
    const QString videos = videoFolder();
    const QString pictures = PictureCache::instance()->folder();
    PictureCache *cache = PictureCache::instance();
    // The worker hands the end back to the GUI thread itself: a continuation
    // attached with then(context) was seen not to run when the pool was busy.
    QPointer<PictureCache> guard(cache);
    return QtConcurrent::run([videos, pictures, guard] {
        // The files go before the signal: pictures that load again on cleared() would otherwise be
        // read from the old files.
        emptyFolder(videos);
        emptyFolder(pictures);
        // Queued, so the returned future can finish before this part has run. Its end means that
        // the files were dealt with, not that the in-memory images are gone or that cleared() was
        // emitted.
        QMetaObject::invokeMethod(
            guard.data(),
            [guard] {
                if (!guard)
                    return;
                CachedImage::clearMemory();
                emit guard->cleared();
            },
            Qt::QueuedConnection);
    });
}

} // namespace tamvo::app
