#pragma once

#include "ui/Ui.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageReader>
#include <QJsonArray>
#include <QWidget>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tamvo {
class SoundPlayer;
}

namespace tamvo::app {

class LiveEvent;

// Gift effects: the animation and sound files of the catalogue's gifts, kept
// in a disk cache of their own ("gift-fx" in the app's data folder) so an
// animation can start at once when a gift arrives.
class GiftFx {
public:
    // Downloads stop as soon as a file grows past these; real effects are a
    // few hundred kilobytes.
    static constexpr qint64 maxAnimationBytes = 16LL * 1024 * 1024;
    static constexpr qint64 maxSoundBytes = 4LL * 1024 * 1024;
    static constexpr int connectTimeoutMs = 15000;
    static constexpr int receiveTimeoutMs = 120000;
    // How long the gift queue waits for a missing animation.
    static constexpr int waitForMs = 3000;

    // The player: files held in memory, the largest canvas decoded, the cut
    // off for a view that never ends, the fade, and a frame without a delay.
    static constexpr int maxMemoryFiles = 4;
    static constexpr int maxSide = 2048;
    static constexpr int playLimitMs = 30000;
    static constexpr int fadeMs = 250;
    static constexpr int defaultFrameMs = 42;
    static constexpr int maxFrameWidth = 600;
    // The folder is trimmed, oldest files first, once it holds more.
    static constexpr qint64 maxFolderBytes = 64LL * 1024 * 1024;
    static constexpr qint64 trimFolderTo = 48LL * 1024 * 1024;

    // Makes the shared gift sound player ("gift-fx", kept after a sound
    // ends) when there is none yet. The app's entry calls it at start-up.
    static void init();
    // Puts another sound player in its place (tests).
    static void usePlayer(SoundPlayer *player);

    // True while an animation is on screen; the chat field follows it.
    static BoolNotifier *showing();

    // Plays the gift's animation over `page`'s window, one at a time in the
    // whole app. `done(true)` once one was shown and has ended, been stopped
    // or cut off; `done(false)` when nothing was shown (not on disk yet: the
    // download starts; not decodable: the file is dropped).
    static void play(QWidget *page, const LiveEvent &event, std::function<void(bool)> done = {});
    // Without a page stops whatever shows; with one only what it started.
    static void stop(QWidget *page = nullptr);
    // The file's bytes, from memory or read from disk (the latest four are
    // kept); empty when it is not on disk yet, and then it is fetched.
    static QByteArray bytes(const QString &address);
    static int memoryCount();

    // The cache file's name of an address: its 32-bit FNV-1a hash over the
    // UTF-16 units in 8 hex digits, with "m4a" when the path ends so, else
    // "webp".
    static QString fileName(const QString &address);
    // The animation (sound) address of a gift record: the catalogue entry's,
    // else the record's own; empty for none.
    static QString urlOf(const std::optional<QJsonObject> &gift);
    static QString soundOf(const std::optional<QJsonObject> &gift);

    // The gift's animation is in memory or complete on disk.
    static bool canPlay(const LiveEvent &event);
    // Fetches the animation for at most waitForMs (scaled by Timers), starts
    // the sound's download, then tells whether the animation is ready.
    static void waitFor(QObject *context, const LiveEvent &event, std::function<void(bool)> done);

    // Downloads every effect of the catalogue one after another, then
    // deletes the folder's other files. Joins a prefetch under way.
    static void prefetch(std::function<void()> done = {});
    // The same over a given catalogue list.
    static void prefetchFrom(const QJsonArray &gifts, std::function<void()> done = {});

    static bool ready(const QString &address);
    // Makes sure the address's file is in the cache; one download per
    // address at a time, shared by every caller. `done(false)` on a failure.
    static void fetch(const QString &address, std::function<void(bool ok)> done = {});
    // Deletes the folder's files that belong to none of the addresses.
    static void cleanup(const QSet<QString> &addresses);
    // Empty when the folder cannot be had.
    static QString folder();
    // A file that went missing or does not decode: forgotten and removed, so
    // it is fetched again.
    static void drop(const QString &address);

    // Downloads under way (tests).
    static int loading();
    // Back to a fresh process's state, the folder resolved again (tests).
    static void forget();
};

// The animation on screen: frames decoded one at a time off the GUI
// thread, each shown for its own delay, drawn bottom-centred over the whole window; it lets clicks
// through to the page below and fades out after the last frame.
struct GiftFxDecoder;
struct GiftFxFrame {
    QImage image; // null after the last frame or on a failure
    int delay = 0;
};

class GiftFxView : public QWidget {
    Q_OBJECT
public:
    GiftFxView(QWidget *window, const QByteArray &bytes, std::function<void()> onDone);
    // When each frame shown so far was due, in ms from the start.
    const QList<int> &dues() const { return m_dues; }
    const QImage &frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Frames are decoded on a worker, one ahead of the one on screen, no
    // larger than they are drawn.
    void decodeAhead();
    void showAt(const GiftFxFrame &frame);
    void fade();

    std::shared_ptr<GiftFxDecoder> m_decoder;
    bool m_decoding = false;
    bool m_decodedAll = false;
    bool m_waiting = true;
    std::optional<GiftFxFrame> m_pending;
    QElapsedTimer m_clock;
    QImage m_frame;
    QList<int> m_dues;
    int m_due = 0;
    int m_index = 0;
    std::function<void()> m_onDone;
};

} // namespace tamvo::app
