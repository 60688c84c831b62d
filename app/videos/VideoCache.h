#pragma once

#include "engine/media/VideoContainer.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>
#include <atomic>

class QNetworkAccessManager;

namespace tamvo::app {

// Downloaded videos on disk, so the next videos of the feed and the viewer
// start at once: "tamvo-videos" in the application cache folder, one
// "<sha1 of the address>.mp4" per address, written as ".part" and moved into
// place when complete, trimmed oldest first. Only ISO media of https hosts
// is kept. Failures end in an empty result
// and nothing else. GUI thread; file work runs on workers.
class VideoCache : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 trimAbove = 600LL * 1024 * 1024;
    static constexpr qint64 trimTo = 480LL * 1024 * 1024;
    // No video the service takes is larger: a bigger download stops.
    static constexpr qint64 maxBytes = media::maxVideoBytes;

    // Starts the background download of `url` unless one runs (then that
    // one); the file's path, or empty. An empty address gives empty at once.
    static QFuture<QString> preload(const QString &url);
    // The cache file of `url` when it exists, its time set to now; else empty.
    static QString cached(const QString &url);
    // The folder, created on first use; empty when it cannot be had (the next
    // call tries again).
    static QString folder();
    static QString nameOf(const QString &url);
    // Removes the partial files left by an earlier run (done when the
    // folder is first found, before any download of this run).
    static void removeStaleParts();
    static int running();
    static bool isTrimming();
    // At most one at a time; a trim asked for meanwhile is dropped.
    static QFuture<void> trim();

private:
    VideoCache();
    static VideoCache *instance();
    void download(const QString &url, const QString &dir, std::function<void(QString)> done);

    QNetworkAccessManager *m_network = nullptr;
    QHash<QString, QFuture<QString>> m_running;
    std::atomic<bool> m_trimming{false};
    QString m_dir;
};

} // namespace tamvo::app
