/*
 * Downloads gift animations and sounds to a folder, keeps some animations in memory and plays one
 * at a time over a window. Files come in through fetch(), which joins calls for the same address,
 * downloads to a .part file and renames it once its header fits. play() checks the bytes and lays
 * a GiftFxView over the window; that view decodes on a worker thread and paints on its own. They
 * share one GiftFxState, built on first use and deleted by forget(). Each play ends through a
 * GiftFxEnding, so its callback runs once.
 */
#include "live/GiftFx.h"

#include "core/Network.h"
#include "core/Json.h"
#include "core/Platform.h"
#include "core/Timers.h"
#include "core/Tls.h"
#include "engine/platform/AudioPlayer.h"
#include "engine/BuildInfo.h"
#include "live/GiftCatalog.h"
#include "live/GiftFxHeader.h"
#include "live/LiveEvent.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent>
#include <memory>

namespace tamvo::app {

namespace {
using FxDone = std::function<void(bool)>;

// Completes once, however the animation ends (its last frame, stop, the
// time limit, or its window going away).
struct GiftFxEnding {
    bool ended = false;
    std::function<void()> then;
    void end()
    {
        // The flag is set and `then` moved out before it runs, so an end() reached again from
        // inside the callback does nothing. Moving it out also frees what the callback captured.
        if (ended)
            return;
        ended = true;
        if (then)
            std::exchange(then, {})();
    }
};

struct GiftFxState {
    // Parent of the network manager and context for the timers and connections here, so they go
    // away with the state.
    QObject owner;
    QNetworkAccessManager *network = nullptr;
    // Addresses whose file is known to be complete. It starts empty: a file left by an earlier run
    // is noticed when fetch() first looks for it.
    QSet<QString> onDisk;
    // Files held in memory by the player, oldest first.
    QList<QPair<QString, QByteArray>> memory;
    // The animation on screen: who started it, its view, and how it ends.
    QPointer<QWidget> page;
    // Not owned: the pointer turns null when the player is deleted, and fxSound() then asks init()
    // for another.
    QPointer<SoundPlayer> player;
    QWidget *view = nullptr;
    std::shared_ptr<GiftFxEnding> ending;
    // An address is a key here from the start of its fetch until fxFinishFetch(); the list holds
    // the callbacks of the calls that joined it.
    QHash<QString, QList<FxDone>> loading;
    bool prefetching = false;
    QList<std::function<void()>> prefetchWaiters;
    bool folderKnown = false;
    QString folder;
};

qsizetype fxMemoryAt(const GiftFxState &s, const QString &address)
{
    for (qsizetype i = 0; i < s.memory.size(); ++i) {
        if (s.memory.at(i).first == address)
            return i;
    }
    return -1;
}

// Kept apart from fxState() so that stop() and forget() can reach the state without creating one.
GiftFxState *&fxStateSlot()
{
    static GiftFxState *state = nullptr;
    return state;
}

GiftFxState &fxState()
{
    GiftFxState *&state = fxStateSlot();
    if (!state) {
        state = new GiftFxState;
        state->network = Network::create(&state->owner);
    }
    return *state;
}

QString fxText(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return Json::id(value);
}

// Looks the gift up by id and prefers the catalogue's address; the record's own is used only where
// the catalogue has no entry or a null or absent value.
QString fxAddressOf(const std::optional<QJsonObject> &gift, const QString &key)
{
    if (!gift)
        return {};
    const std::optional<QJsonObject> entry = GiftCatalog::byId(gift->value(QStringLiteral("id")));
    QJsonValue value = entry ? entry->value(key) : QJsonValue(QJsonValue::Undefined);
    if (value.isNull() || value.isUndefined())
        value = gift->value(key);
    return fxText(value);
}

// Downloads go only to web addresses (https while the API is: the network
// manager would also read file:, qrc: and data: addresses) on the service's
// own hosts (scheme, host and port) or to an address the catalogue lists: a
// gift record from another user cannot send the app elsewhere. Every
// redirect is held to the same.
bool fxFetchable(const QUrl &url)
{
    if (!BuildInfo::isFetchable(url))
        return false;
    if (BuildInfo::isServiceOrigin(url))
        return true;
    // Both sides are compared in fully encoded form, so a difference in escaping alone does not
    // make a listed address fail. While no catalogue is held, only the service's own origin
    // passes.
    const QString address = url.toString(QUrl::FullyEncoded);
    if (const auto &catalogue = GiftCatalog::held())
        for (const QJsonValue &entry : *catalogue)
            for (const char *key : {"animationUrl", "soundUrl"})
                if (QUrl(fxText(entry.toObject().value(QLatin1String(key)))).toString(QUrl::FullyEncoded) == address)
                    return true;
    return false;
}

bool fxIsSound(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".m4a"));
}

// The file is what its name says: an animated WebP or an ISO media (M4A).
bool fxHeaderFits(const QString &path, bool sound)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && giftHeaderFits(file.read(giftHeaderBytes), sound);
}

// Streams the address into `part`, stopping once it passes `cap`; `done`
// gets true only for a whole 2xx body.
void fxDownload(const QString &address, const QString &part, qint64 cap, FxDone done)
{
    GiftFxState &s = fxState();
    const QUrl url(address);
    auto file = std::make_shared<QFile>(part);
    if (!fxFetchable(url) || !file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Reported from the event loop, so `done` does not run before this function has returned,
        // the same as for a real download.
        QTimer::singleShot(0, &s.owner, [done] { done(false); });
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(GiftFx::receiveTimeoutMs);
    // With this policy a redirect waits for redirectAllowed(), which gives the handler below the
    // chance to refuse it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setSslConfiguration(appTls());
    QNetworkReply *reply = s.network->get(request);
    auto refused = std::make_shared<bool>(false);

    // The reply's own address is already the target here: the address
    // being fetched is kept apart to tell a downgrade.
    auto fetching = std::make_shared<QUrl>(url);
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, refused, fetching](const QUrl &to) {
        // A relative target is resolved against the latest hop, which is why `fetching` moves
        // along with each redirect that is allowed.
        const QUrl target = fetching->resolved(to);
        const bool downgrade = fetching->scheme().toLower() == QLatin1String("https")
                               && target.scheme().toLower() != QLatin1String("https");
        if (fxFetchable(target) && !downgrade) {
            *fetching = target;
            emit reply->redirectAllowed();
            return;
        }
        *refused = true;
        // The flag is set first, because abort() leads to the finished handler, which reads it.
        reply->abort();
    });
    // No separate connect time-out exists: stop waiting when nothing has
    // come back within it.
    QTimer *connectTimer = Timers::singleShot(reply, std::chrono::milliseconds(GiftFx::connectTimeoutMs),
                                              [reply] { reply->abort(); });
    // Over https a completed handshake already proves the connection, so the timer can stop before
    // any header arrives. Plain http stops it at the first header.
    QObject::connect(reply, &QNetworkReply::encrypted, connectTimer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, connectTimer, refused, cap] {
        connectTimer->stop();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // Turns down a body that announces itself as too large before it is written. The length
        // may be missing, so the bytes are also counted as they arrive.
        if (length.isValid() && length.toLongLong() > cap) {
            *refused = true;
            reply->abort();
        }
    });
    auto written = std::make_shared<qint64>(0);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, file, written, refused, cap] {
        if (*refused)
            return;
        const QByteArray chunk = reply->readAll();
        *written += chunk.size();
        // A short write, as on a full disk, ends the download just like passing the cap.
        if (*written > cap || file->write(chunk) != chunk.size()) {
            *refused = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &s.owner, [reply, file, refused, done] {
        reply->deleteLater();
        if (!*refused && reply->bytesAvailable() > 0)
            file->write(reply->readAll());
        // Buffered data can still fail to reach the disk, so the result of flush() counts towards
        // success. The file is closed before `done`, whose caller reads, renames or removes it.
        const bool flushed = file->flush();
        file->close();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        done(!*refused && flushed && reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299);
    });
}

// Keeps the folder under its cap, oldest files first; `keep` stays.
void fxTrimFolder(const QString &keep)
{
    const QString dir = GiftFx::folder();
    if (dir.isEmpty())
        return;
    QFileInfoList files;
    qint64 total = 0;
    // Time puts the newest first and Reversed turns that round, so the loop below removes the
    // files used longest ago; bytes() renews a file's time when it reads it.
    for (const QFileInfo &info : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden, QDir::Time | QDir::Reversed)) {
        if (info.fileName().endsWith(QLatin1String(".part")))
            continue;
        files.append(info);
        total += info.size();
    }
    if (total <= GiftFx::maxFolderBytes)
        return;
    QSet<QString> gone;
    for (const QFileInfo &info : std::as_const(files)) {
        if (total <= GiftFx::trimFolderTo)
            break;
        // A file that cannot be removed still counts towards the total, and the loop moves on to
        // the next.
        if (info.fileName() == keep || !QFile::remove(info.filePath()))
            continue;
        total -= info.size();
        gone.insert(info.fileName());
    }
    GiftFxState &s = fxState();
    // Addresses cannot be recovered from file names, so each address is hashed again to see
    // whether its file went.
    for (auto it = s.onDisk.begin(); it != s.onDisk.end();)
        it = gone.contains(GiftFx::fileName(*it)) ? s.onDisk.erase(it) : std::next(it);
}

void fxFinishFetch(const QString &address, bool ok)
{
    GiftFxState &s = fxState();
    if (ok)
        s.onDisk.insert(address);
    // The waiters are taken out before they are called, so one that fetches the same address again
    // starts anew rather than joining a finished download.
    const QList<FxDone> waiters = s.loading.take(address);
    for (const FxDone &waiter : waiters) {
        if (waiter)
            waiter(ok);
    }
}

void fxFinishPrefetch()
{
    GiftFxState &s = fxState();
    s.prefetching = false;
    // Moved out first: a waiter may start the next prefetch, which fills a new list.
    const auto waiters = std::exchange(s.prefetchWaiters, {});
    for (const auto &waiter : waiters) {
        if (waiter)
            waiter();
    }
}

// True when a prefetch runs already (`done` then waits for it).
bool fxJoinPrefetch(std::function<void()> done)
{
    GiftFxState &s = fxState();
    // Appended before the check, so the first caller and those who join later are answered
    // together.
    s.prefetchWaiters.append(std::move(done));
    if (s.prefetching)
        return true;
    s.prefetching = true;
    return false;
}

// Fetches one address after another, whatever the result of each, so one failure does not stop the
// rest. Two gifts with both files give four addresses: positions 0 to 3 are fetched, and position
// 4 ends the walk.
void fxFetchInTurn(std::shared_ptr<QStringList> addresses, int at)
{
    if (at >= addresses->size()) {
        // Files outside the list are deleted here, so the list must name everything worth keeping;
        // an empty one empties the folder.
        GiftFx::cleanup(QSet<QString>(addresses->cbegin(), addresses->cend()));
        fxFinishPrefetch();
        return;
    }
    GiftFx::fetch(addresses->at(at), [addresses, at](bool) { fxFetchInTurn(addresses, at + 1); });
}

void fxWalk(const QJsonArray &gifts)
{
    auto addresses = std::make_shared<QStringList>();
    for (const QJsonValue &value : gifts) {
        const QJsonObject gift = value.toObject();
        const QString picture = fxText(gift.value(QStringLiteral("imageUrl")));
        if (!picture.isEmpty())
            GiftPictures::instance()->request(picture);
    }
    // Each gift's animation goes right before its sound, in catalogue order. An address listed
    // twice costs nothing the second time once its file is there.
    for (const QJsonValue &value : gifts) {
        const QJsonObject gift = value.toObject();
        for (const char *key : {"animationUrl", "soundUrl"}) {
            const QString address = fxText(gift.value(QLatin1String(key)));
            if (!address.isEmpty())
                addresses->append(address);
        }
    }
    fxFetchInTurn(addresses, 0);
}
} // namespace

BoolNotifier *GiftFx::showing()
{
    static BoolNotifier *notifier = new BoolNotifier;
    return notifier;
}

// Names the file by a 32-bit FNV-1a hash over the address's UTF-16 units, padded to eight hex
// digits: a hash of 0xab2 gives 00000ab2.webp. The ending is judged from the path alone, so a
// query after .m4a does not hide a sound. Changing the scheme orphans the files already stored.
QString GiftFx::fileName(const QString &address)
{
    quint32 hash = 0x811C9DC5u;
    for (const QChar unit : address) {
        hash ^= unit.unicode();
        hash *= 16777619u;
    }
    const QUrl url(address);
    const bool sound = url.isValid() && url.path().endsWith(QLatin1String(".m4a"));
    return QStringLiteral("%1.%2").arg(hash, 8, 16, QLatin1Char('0')).arg(sound ? QLatin1String("m4a") : QLatin1String("webp"));
}

QString GiftFx::urlOf(const std::optional<QJsonObject> &gift)
{
    return fxAddressOf(gift, QStringLiteral("animationUrl"));
}

QString GiftFx::soundOf(const std::optional<QJsonObject> &gift)
{
    return fxAddressOf(gift, QStringLiteral("soundUrl"));
}

// Bytes in memory count even when their file has been trimmed from the folder, so this alone does
// not promise a file on disk.
bool GiftFx::ready(const QString &address)
{
    const GiftFxState &s = fxState();
    return fxMemoryAt(s, address) >= 0 || s.onDisk.contains(address);
}

bool GiftFx::canPlay(const LiveEvent &event)
{
    const QString address = urlOf(event.gift);
    return !address.isEmpty() && ready(address);
}

QString GiftFx::folder()
{
    GiftFxState &s = fxState();
    if (s.folderKnown)
        return s.folder;
    // Set before the attempt, so a folder that cannot be made is not tried again; callers then get
    // an empty string and must check for it.
    s.folderKnown = true;
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty())
        return s.folder;
    const QString path = base + QStringLiteral("/gift-fx");
    if (QDir().mkpath(path))
        s.folder = path;
    return s.folder;
}

// Calls back at once when the file is already there, so `done` can run before fetch() returns;
// callers must have their own state ready first. An empty `done` is allowed. A failure is not
// remembered, and the next call tries again.
void GiftFx::fetch(const QString &address, std::function<void(bool)> done)
{
    GiftFxState &s = fxState();
    if (ready(address)) {
        if (done)
            done(true);
        return;
    }
    const auto running = s.loading.find(address);
    if (running != s.loading.end()) {
        running->append(std::move(done));
        return;
    }
    s.loading.insert(address, {std::move(done)});
    const QString dir = folder();
    if (dir.isEmpty()) {
        QTimer::singleShot(0, &s.owner, [address] { fxFinishFetch(address, false); });
        return;
    }
    const QString name = fileName(address);
    const QString path = dir + QLatin1Char('/') + name;
    // The final name exists only after a finished download passed its header check, so its
    // presence is enough and nothing is read here.
    if (QFileInfo(path).isFile()) {
        fxFinishFetch(address, true);
        return;
    }
    const QString part = path + QStringLiteral(".part");
    const bool sound = fxIsSound(name);
    fxDownload(address, part, sound ? maxSoundBytes : maxAnimationBytes, [address, path, part, sound](bool ok) {
        ok = ok && fxHeaderFits(part, sound);
        if (ok) {
            // QFile::rename does not overwrite, so an existing file under the final name has to go
            // first.
            QFile::remove(path);
            ok = QFile::rename(part, path);
        }
        // The new file's name is passed to the trim, so it is not deleted to make room for itself.
        if (!ok)
            QFile::remove(part);
        else
            fxTrimFolder(QFileInfo(path).fileName());
        fxFinishFetch(address, ok);
    });
}

void GiftFx::waitFor(QObject *context, const LiveEvent &event, std::function<void(bool)> done)
{
    const QString address = urlOf(event.gift);
    if (address.isEmpty() || ready(address)) {
        // An empty address answers false, a ready one true, both before returning.
        done(!address.isEmpty());
        return;
    }
    const QString sound = soundOf(event.gift);
    const QPointer<QObject> alive(context);
    auto settled = std::make_shared<bool>(false);
    auto settle = [alive, settled, address, sound, done] {
        if (*settled)
            return;
        *settled = true;
        // The sound is fetched only now, so it does not compete with the animation for the line
        // while someone waits.
        if (!sound.isEmpty())
            fetch(sound);
        // Asks ready() instead of trusting which path got here, so the time limit and the finished
        // download share one answer.
        if (alive)
            done(ready(address));
    };
    // The download goes on after the wait when it only took too long.
    Timers::singleShot(context, std::chrono::milliseconds(waitForMs), settle);
    // Started after the timer because a file from an earlier run settles this immediately;
    // whichever comes second finds `settled` true.
    fetch(address, [settle](bool) { settle(); });
}

void GiftFx::init()
{
    GiftFxState &s = fxState();
    if (s.player)
        return;
    if (AudioPlayer *audio = Platform::audio()) {
        s.player = audio->player(QStringLiteral("gift-fx"));
        if (s.player)
            s.player->setReleaseMode(SoundPlayer::ReleaseMode::Stop);
    }
}

void GiftFx::usePlayer(SoundPlayer *player)
{
    fxState().player = player;
}

void GiftFx::prefetch(std::function<void()> done)
{
    if (fxJoinPrefetch(std::move(done)))
        return;
    GiftCatalog::load(&fxState().owner, [](const ApiResult &result) {
        // Without a list there is nothing to compare against, so the stored files stay and only
        // the waiters are released.
        if (!result.ok() || !result.value().isArray()) {
            fxFinishPrefetch();
            return;
        }
        fxWalk(result.value().toArray());
    });
}

void GiftFx::prefetchFrom(const QJsonArray &gifts, std::function<void()> done)
{
    // While another prefetch runs, `gifts` is not walked and `done` waits for the one under way.
    if (fxJoinPrefetch(std::move(done)))
        return;
    fxWalk(gifts);
}

// Works by file name, so anything in the folder that no given address hashes to is removed,
// leftover .part files included.
void GiftFx::cleanup(const QSet<QString> &addresses)
{
    const QString dir = folder();
    if (dir.isEmpty())
        return;
    QSet<QString> names;
    for (const QString &address : addresses)
        names.insert(fileName(address));
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &info : entries) {
        if (!names.contains(info.fileName()))
            QFile::remove(info.filePath());
    }
    // An address whose file just went is fetched again when asked for.
    GiftFxState &s = fxState();
    for (auto it = s.onDisk.begin(); it != s.onDisk.end();) {
        if (names.contains(fileName(*it)))
            ++it;
        else
            it = s.onDisk.erase(it);
    }
}

// Forgets the address in memory and on disk together, so ready() turns false and the next bytes()
// or fetch() downloads it again.
void GiftFx::drop(const QString &address)
{
    GiftFxState &s = fxState();
    s.onDisk.remove(address);
    if (const qsizetype at = fxMemoryAt(s, address); at >= 0)
        s.memory.removeAt(at);
    const QString dir = folder();
    if (!dir.isEmpty())
        QFile::remove(dir + QLatin1Char('/') + fileName(address));
}

int GiftFx::loading()
{
    return int(fxState().loading.size());
}

// The animation is stopped first, because its ending still reaches for the state. The next use
// builds a fresh one.
void GiftFx::forget()
{
    stop();
    delete std::exchange(fxStateSlot(), nullptr);
}

// Empty means not available now: an address not on disk is fetched in the background, and a later
// call can succeed.
QByteArray GiftFx::bytes(const QString &address)
{
    GiftFxState &s = fxState();
    if (const qsizetype at = fxMemoryAt(s, address); at >= 0)
        return s.memory.at(at).second;
    if (!s.onDisk.contains(address)) {
        fetch(address);
        return {};
    }
    QFile file(folder() + QLatin1Char('/') + fileName(address));
    // Read last: the youngest for the folder's trim.
    const QByteArray data = file.open(QIODevice::ReadWrite) ? file.readAll() : QByteArray();
    if (!data.isEmpty())
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    if (data.isEmpty()) {
        // Gone or unreadable: fetched again next time.
        drop(address);
        return {};
    }
    // Makes room before adding, oldest entry first. A hit in memory does not move an entry, so the
    // order is that of loading.
    while (s.memory.size() >= maxMemoryFiles)
        s.memory.removeFirst();
    s.memory.append({address, data});
    return data;
}

int GiftFx::memoryCount()
{
    return int(fxState().memory.size());
}

namespace {
// The gift's sound from the cache; one not on disk yet is fetched for next
// time and this gift plays silently.
void fxSound(const LiveEvent &event)
{
    const QString sound = GiftFx::soundOf(event.gift);
    if (sound.isEmpty())
        return;
    GiftFxState &s = fxState();
    if (!s.player)
        GiftFx::init();
    if (!s.player)
        return;
    // Tests the disk and not ready(), because the player is handed a path.
    if (!s.onDisk.contains(sound)) {
        GiftFx::fetch(sound);
        return;
    }
    s.player->stop();
    s.player->play(GiftFx::folder() + QLatin1Char('/') + GiftFx::fileName(sound), QStringLiteral("audio/mp4"));
}
} // namespace

// `done` gets false when nothing was shown and true once a started animation is over, also when it
// was stopped or its window closed. The checks come before stop(), so a gift that cannot play
// leaves the current one running.
void GiftFx::play(QWidget *page, const LiveEvent &event, std::function<void(bool)> done)
{
    if (!done)
        done = [](bool) {};
    const QString address = urlOf(event.gift);
    const QByteArray data = address.isEmpty() ? QByteArray() : bytes(address);
    if (data.isEmpty() || !page || !page->isVisible()) {
        done(false);
        return;
    }
    {
        QBuffer probe;
        probe.setData(data);
        QImageReader reader(&probe, "webp");
        // The size is read without decoding a frame, so an oversized picture is turned away before
        // it takes up memory.
        const QSize size = reader.size();
        if (!reader.canRead() || !size.isValid() || size.width() > maxSide || size.height() > maxSide) {
            drop(address);
            done(false);
            return;
        }
    }
    // Ends the previous animation and runs its callback before the new one is entered in the
    // state.
    stop();
    GiftFxState &s = fxState();
    auto ending = std::make_shared<GiftFxEnding>();
    // The view reports its end only from a timer, so there is time to set `ending->then` below,
    // which needs the view's pointer.
    auto *view = new GiftFxView(page->window(), data, [ending] { ending->end(); });
    s.page = page;
    s.view = view;
    s.ending = ending;
    ending->then = [view, done] {
        GiftFxState &st = fxState();
        // stop() clears the view from the state before ending it, so this part is skipped there
        // and the view is not hidden or deleted twice.
        if (st.view == view) {
            st.view = nullptr;
            st.page = nullptr;
            view->hide();
            view->deleteLater();
            showing()->set(false);
        }
        done(true);
    };
    // A window closed under the animation ends it too.
    QObject::connect(view, &QObject::destroyed, &s.owner, [view, ending] {
        GiftFxState &st = fxState();
        if (st.view == view) {
            st.view = nullptr;
            st.page = nullptr;
            showing()->set(false);
        }
        ending->end();
    });
    // A backstop for an animation that does not reach its last frame in time; it ends without the
    // fade.
    Timers::singleShot(view, std::chrono::milliseconds(playLimitMs), [ending] { ending->end(); });
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    showing()->set(true);
    fxSound(event);
}

// Without a page it stops whatever is playing; with one, only an animation that this page started.
void GiftFx::stop(QWidget *page)
{
    GiftFxState *s = fxStateSlot();
    if (!s || (page && s->page != page))
        return;
    if (s->player)
        s->player->stop();
    s->page = nullptr;
    if (QWidget *view = std::exchange(s->view, nullptr)) {
        view->hide();
        view->deleteLater();
    }
    showing()->set(false);
    // Comes last: the callback may start the next animation, so view, page and ending must already
    // be cleared or this call would wipe the new ones.
    if (auto ending = std::exchange(s->ending, {}))
        ending->end();
}

// The reader of one animation; one worker task at a time uses it.
struct GiftFxDecoder {
    // The buffer points at these bytes and the reader at the buffer. Declared in this order, they
    // are destroyed in reverse, users first.
    QByteArray bytes;
    QBuffer buffer;
    QImageReader reader;
    int index = 0;
    bool opened = false;

    // Returns the next frame, or an empty one after the last frame or on an error. With three
    // frames, calls at index 0, 1 and 2 read and the call at index 3 comes back empty. Runs on a
    // worker, so it touches only its own members.
    GiftFxFrame next(const QSize &bound)
    {
        if (!opened) {
            opened = true;
            buffer.setBuffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            reader.setDevice(&buffer);
            reader.setFormat("webp");
        }
        // Every frame once, whatever the file's loop count says.
        const int frames = std::max(1, reader.imageCount());
        QImage image = index < frames ? reader.read() : QImage();
        ++index;
        if (image.isNull())
            return {};
        const int delay = reader.nextImageDelay() > 0 ? reader.nextImageDelay() : GiftFx::defaultFrameMs;
        // Shrinks only, and does so on the worker, so the GUI thread holds smaller images;
        // enlarging is left to paintEvent().
        if (image.width() > bound.width() || image.height() > bound.height())
            image = image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return {image, delay};
    }
};

GiftFxView::GiftFxView(QWidget *window, const QByteArray &bytes, std::function<void()> onDone)
    : QWidget(window), m_decoder(std::make_shared<GiftFxDecoder>()), m_onDone(std::move(onDone))
{
    setObjectName(QStringLiteral("giftFxView"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    m_decoder->bytes = bytes;
    setGeometry(window->rect());
    window->installEventFilter(this);
    raise();
    show();
    // Frame times are measured from this moment, the wait for the first decoded frame included.
    m_clock.start();
    decodeAhead();
}

bool GiftFxView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        // Raised again so the view stays above its siblings. The event is passed on, so the window
        // still handles its own resize.
        raise();
    }
    return QWidget::eventFilter(watched, event);
}

void GiftFxView::decodeAhead()
{
    // The decoder has no lock: this flag is what keeps two tasks from using it at the same time.
    if (m_decoding || m_decodedAll)
        return;
    m_decoding = true;
    // At least 1 each way, so a window with no size does not produce an empty bound.
    const QSize bound(std::max(1, std::min(width(), GiftFx::maxFrameWidth)), std::max(1, height()));
    // The task shares ownership of the decoder, so a view deleted during a decode does not take it
    // away from the worker.
    auto decoder = m_decoder;
    // A watcher of our own, not a continuation with us as context: that one
    // posts to the view from the worker even after the view is gone.
    auto *watcher = new QFutureWatcher<GiftFxFrame>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        const GiftFxFrame frame = watcher->result();
        m_decoding = false;
        m_decodedAll = frame.image.isNull();
        // When the shown frame is already out and the next was late, this one goes straight to
        // showAt(). Otherwise it is kept in `m_pending`, which holds one frame at most.
        if (m_waiting) {
            m_waiting = false;
            showAt(frame);
        } else {
            m_pending = frame;
        }
    });
    watcher->setFuture(QtConcurrent::run([decoder, bound] { return decoder->next(bound); }));
}

// Shows a frame when it is due; the last frame stays for its full delay,
// a failure ends early.
void GiftFxView::showAt(const GiftFxFrame &frame)
{
    // Due times are absolute, so a late frame does not delay those after it. Due at 120 with the
    // clock at 100 waits 20; with the clock at 150 it shows at once, and a delay of 40 sets the
    // next to 160, only 10 away.
    const qint64 wait = std::max<qint64>(0, m_due - m_clock.elapsed());
    if (frame.image.isNull()) {
        QTimer::singleShot(wait, this, [this] { fade(); });
        return;
    }
    // The next frame is decoded while this one waits its turn, which keeps the view one frame
    // ahead.
    decodeAhead();
    QTimer::singleShot(wait, this, [this, frame] {
        m_frame = frame.image;
        m_dues.append(m_due);
        update();
        m_due += frame.delay;
        ++m_index;
        if (m_pending)
            showAt(*std::exchange(m_pending, std::nullopt));
        else
            m_waiting = true;
    });
}

void GiftFxView::fade()
{
    auto *effect = new QGraphicsOpacityEffect(this);
    // The animation below has no start value and so begins from this one.
    effect->setOpacity(1);
    setGraphicsEffect(effect);
    auto *animation = new QPropertyAnimation(effect, "opacity", this);
    animation->setDuration(GiftFx::fadeMs);
    animation->setEndValue(0.0);
    animation->start();
    // The view does not delete itself: the callback leads to the ending set in play(), which hides
    // and removes it.
    QTimer::singleShot(GiftFx::fadeMs, this, [this] {
        if (m_onDone)
            std::exchange(m_onDone, {})();
    });
}

void GiftFxView::paintEvent(QPaintEvent *)
{
    if (m_frame.isNull())
        return;
    const QRect area = rect();
    QSize size = m_frame.size().scaled(QSize(std::min(area.width(), GiftFx::maxFrameWidth), area.height()),
                                       Qt::KeepAspectRatio);
    // Centred across and resting on the bottom edge. QRect::bottom() is one less than top plus
    // height, hence the + 1: in a view 800 high, a picture 400 high starts at 799 + 1 - 400 = 400.
    const QRect target(area.left() + (area.width() - size.width()) / 2, area.bottom() + 1 - size.height(),
                       size.width(), size.height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_frame);
}

} // namespace tamvo::app
