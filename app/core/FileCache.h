#pragma once

#include <QByteArray>
#include <QCache>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <atomic>
#include <functional>

class QNetworkAccessManager;

namespace tamvo::app {

// The outcome of loading one picture: its bytes (empty when the service sent
// an empty body) and, when they are a picture, the decoded image.
struct PictureResult {
    bool ok = false;
    QByteArray bytes;
    QImage image;
    QString error;
};

// Addresses of the service's pre-scaled square variants of a picture.
namespace FileUrl {
// The smallest variant not smaller than `pixels`, or the address unchanged
// (not a service picture, already a variant, or larger than the largest).
QString sized(const QString &address, double pixels);
const QList<int> &steps();
} // namespace FileUrl

// The picture cache on disk: "tamvo-images" in the application cache folder,
// one "<sha1 of the address>.img" per picture, trimmed oldest first. One
// address is loaded once however many images ask for it at the same time.
// File work and decoding run on worker threads.
class PictureCache : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 trimAbove = 150LL * 1024 * 1024;
    static constexpr qint64 trimTo = 120LL * 1024 * 1024;

    static PictureCache *instance();

    // The folder, created on first use; empty when it cannot be had (then
    // pictures are downloaded every time and never stored).
    QString folder();
    static QString nameOf(const QString &address);
    // The picture's bytes (and image). Completes on the GUI thread's loop.
    QFuture<PictureResult> bytes(const QString &address);
    // Loads in flight.
    int running() const { return int(m_running.size()); }
    bool isTrimming() const { return m_trimming.load(); }
    // Deletes the oldest ".img" files until at most trimTo remain, when they
    // pass trimAbove. At most one at a time; the future says when it ended.
    QFuture<void> trim();

signals:
    // After AppCache::clear: every shown picture loads again.
    void cleared();

private:
    PictureCache();
    void load(const QString &address, std::function<void(PictureResult)> done);
    void download(const QString &address, std::function<void(PictureResult)> done);

    QNetworkAccessManager *m_network = nullptr;
    QHash<QString, QFuture<PictureResult>> m_running;
    std::atomic<bool> m_trimming{false};
    bool m_folderKnown = false;
    QString m_folder;
};

// An image source keyed by its address: two are equal when their addresses
// are, so the in-memory cache holds one decoded image per address.
class CachedImage {
public:
    CachedImage() = default;
    explicit CachedImage(QString address) : m_address(std::move(address)) {}
    const QString &address() const { return m_address; }
    bool operator==(const CachedImage &other) const { return m_address == other.m_address; }

    // The image when it is in memory already.
    QImage peek() const;
    // Loads through memory, disk and network; calls `done` on the GUI thread
    // while `context` lives, with the image or an error text.
    void load(QObject *context, std::function<void(const QImage &, const QString &error)> done) const;

    // The in-memory image cache.
    static void clearMemory();
    static int memoryCount();

private:
    QString m_address;
};

inline size_t qHash(const CachedImage &image, size_t seed = 0)
{
    return qHash(image.address(), seed);
}

namespace FileCache {
// The image source of an address, of its sized variant when `pixels` > 0.
CachedImage cachedImage(const QString &address, double pixels = 0);
} // namespace FileCache

// What the disk caches of pictures and videos share.
namespace CacheFolder {
// Deletes the oldest files of `folder` whose names end in `suffix` while
// they add up to more than `to`, once they add up to more than `above`.
void trim(const QString &folder, const QString &suffix, qint64 above, qint64 to);
// The TLS settings of a cache's own downloads: the defaults plus the extra
// authorities of TAMVO_CA_FILE.
QSslConfiguration sslConfiguration();
} // namespace CacheFolder

// The disk caches as the profile's cache entry sees them.
namespace AppCache {
// Bytes of all files in the video cache folder and the picture cache folder.
QFuture<qint64> size();
// Deletes the files of both folders, then empties the in-memory images and
// tells shown pictures to load again.
QFuture<void> clear();
// The video cache's folder (it may not exist).
QString videoFolder();
} // namespace AppCache

} // namespace tamvo::app
