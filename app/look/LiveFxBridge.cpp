// The camera look's link to the host's effects renderer over `tamvo/fx`.
#include "look/LiveFxLook.h"

#include "core/Platform.h"
#include "look/LiveFx.h"
#include "look/StickerArt.h"
#include "media/LiveMediaPublisher.h"

#include "engine/channel/BinaryMessenger.h"
#include "engine/channel/MethodChannel.h"
#include "engine/media/MediaTrack.h"

#include <QTimer>

namespace tamvo::app {

namespace {

// Each name is used three ways in toNative(): to look up the chosen part, its palette and its
// weight. A name with no palette entry would still be sent, but as four zeros. The order here does
// not reach the message, since QVariantMap sorts by key.
const QStringList kMakeupOrder = {"lip",  "blush", "flush",   "shadow",    "liner",   "lash",
                                  "iris", "brow",  "contour", "highlight", "freckles"};

// Scales 8-bit channels to 0..1, so 255 becomes 1.0 and 51 becomes 0.2. The list has three
// entries; makeup appends a strength as the fourth, while the background colours go out as they
// are.
QVariantList rgbOf(const QColor &c)
{
    return {c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0};
}

} // namespace

// The returned array points at the static bytes without copying them, which holds only because the
// table lives as long as the program. A local buffer here would leave the caller with dangling
// data.
QByteArray LiveLook::makeupAtlas()
{
    // The asset "assets/fx/makeup.png", built into the library.
    static const unsigned char atlas[] = {
#include "look/assets/fx/makeup.png.inc"
    };
    return QByteArray::fromRawData(reinterpret_cast<const char *>(atlas), int(sizeof atlas));
}

// Creates the channel on first use and again whenever the platform's messenger has changed, so
// callers must ask for it each time rather than keep the pointer. A new channel has no call
// handler yet, hence the reset flag. Null without a messenger.
MethodChannel *LiveLook::channel()
{
    BinaryMessenger *messenger = Platform::messenger();
    if (!messenger)
        return nullptr;
    if (!m_channel || m_channelMessenger != messenger) {
        delete m_channel;
        m_channel = new MethodChannel(messenger, QStringLiteral("tamvo/fx"), this);
        m_channelMessenger = messenger;
        m_handlerInstalled = false;
    }
    return m_channel;
}

// channel() has to run before the flag is tested, because it clears the flag when it replaces the
// channel. After that, repeated calls do nothing until the next replacement.
void LiveLook::installHandler()
{
    MethodChannel *ch = channel();
    if (!ch || m_handlerInstalled)
        return;
    m_handlerInstalled = true;
    ch->setMethodCallHandler([this](const MethodCall &call, MethodChannel::ResultCallback reply) {
        if (call.method == QLatin1String("slow")) {
            const QVariant &args = call.arguments;
            // No arguments at all is accepted and reads as no step; only a value of another type
            // is refused.
            if (args.isValid() && !args.isNull() && args.typeId() != QMetaType::QVariantMap) {
                reply(MethodResult::error(QStringLiteral("bad-arguments"), QStringLiteral("slow takes a map")));
                return;
            }
            const QVariant step = args.toMap().value(QStringLiteral("step"));
            // A missing or null step is passed on as an empty string.
            setSlowFx(step.isNull() || !step.isValid() ? QString() : step.toString());
        } else if (call.method == QLatin1String("evicted")) {
            // Arguments that are not a map, or hold no list under "ids", turn into an empty list,
            // and nothing is forgotten.
            forgetSprites(call.arguments.toMap().value(QStringLiteral("ids")).toList());
        }
        // Also reached for method names not handled above, so the host gets a success for those
        // too.
        reply(MethodResult::success());
    });
}

// Hands the publisher two callbacks, so it can attach and detach cameras without calling this
// class directly. The null check is needed only in the second one, which reads the track's id;
// attach() deals with null itself.
void LiveLook::bridgePublisher()
{
    LivePublisher::setLookBridge(
        [](media::MediaTrack *track, std::function<void(bool)> done) {
            instance()->attach(track, std::move(done));
        },
        [](media::MediaTrack *track) {
            if (track)
                instance()->detach(track->id());
        });
}

void LiveLook::attach(media::MediaTrack *track, std::function<void(bool)> done)
{
    if (!track) {
        // Posted to the event loop, so the caller is not called back before attach() has returned.
        if (done)
            QTimer::singleShot(0, this, [done] { done(false); });
        return;
    }
    const QString id = track->id();
    // A camera that ends (a replaced track) takes its processor with it.
    if (!m_watched.contains(id)) {
        // The set keeps a track that is attached repeatedly from collecting a second pair of
        // connections.
        m_watched.insert(id);
        // Captures the id and not the track, which can no longer be used as a MediaTrack once
        // destroyed() is emitted. A track may both end and be destroyed; the second run finds
        // nothing left to remove.
        auto gone = [this, id] {
            m_watched.remove(id);
            detach(id);
        };
        connect(track, &media::MediaTrack::ended, this, gone);
        connect(track, &QObject::destroyed, this, gone);
    }
    attach(id, std::move(done));
}

// Runs in a fixed order: load the look, install the handler, send the sprites, then "set", then
// "attach". The sprites go first because "set" names them by id, and "set" precedes "attach" so
// the look is sent before the track. The track counts as attached only when the renderer answers
// with a boolean true.
void LiveLook::attach(const QString &trackId, std::function<void(bool)> done)
{
    // Lets the paths below answer without checking for an empty callback, which would throw if
    // called.
    auto answer = [done](bool ok) {
        if (done)
            done(ok);
    };
    if (trackId.isEmpty()) {
        QTimer::singleShot(0, this, [answer] { answer(false); });
        return;
    }
    load();
    installHandler();
    MethodChannel *ch = channel();
    if (!ch) {
        QTimer::singleShot(0, this, [answer] { answer(false); });
        return;
    }
    // The channel can be deleted and replaced while the sprites are on their way; the guard then
    // reads null and the attach is answered with false.
    QPointer<MethodChannel> guard(ch);
    sendSprites([this, guard, trackId, answer](bool ok) {
        if (!ok || !guard)
            return answer(false);
        guard->invokeMethod(QStringLiteral("set"), toNative());
        guard->invokeMethod(QStringLiteral("attach"), QVariantMap{{QStringLiteral("trackId"), trackId}},
                            [this, trackId, answer](const MethodResult &r) {
                                const bool attached = r.isSuccess() && r.value.typeId() == QMetaType::Bool
                                    && r.value.toBool();
                                if (attached) {
                                    m_attached.insert(trackId);
                                    // A change made while attaching reaches the renderer too.
                                    QTimer::singleShot(0, this, [this] { apply(); });
                                }
                                answer(attached);
                            });
    });
}

// Removing the id first makes a repeated call, or one for a track that never attached, end here
// without a message.
void LiveLook::detach(const QString &trackId)
{
    if (!m_attached.remove(trackId))
        return;
    if (MethodChannel *ch = channel())
        ch->invokeMethod(QStringLiteral("detach"), QVariantMap{{QStringLiteral("trackId"), trackId}});
}

// With no track attached nothing needs sending, as attach() sends the whole look itself.
void LiveLook::apply()
{
    if (m_attached.isEmpty())
        return;
    sendSprites([this](bool ok) {
        // Fetched when the sprites are done, since the channel may have changed in the meantime.
        MethodChannel *ch = channel();
        if (ok && ch)
            ch->invokeMethod(QStringLiteral("set"), toNative());
        syncDeepAR();
    });
}

void LiveLook::compare(bool on)
{
    if (!m_attached.isEmpty())
        sendSwitch(QStringLiteral("compare"), on);
}

void LiveLook::standby(bool on)
{
    // Also before any track is attached: a camera attached while the panel
    // is open finds the renderer held.
    sendSwitch(QStringLiteral("standby"), on);
}

void LiveLook::sendSwitch(const QString &method, bool on)
{
    if (MethodChannel *ch = channel())
        ch->invokeMethod(method, QVariantMap{{QStringLiteral("on"), on}});
}

// Records the id only once the renderer has confirmed it, so a sprite that failed is tried again
// by the next sendSprites(). Without a channel, done is called before this returns.
void LiveLook::sendSprite(const QString &id, const QByteArray &bytes, std::function<void(bool)> done)
{
    MethodChannel *ch = channel();
    if (!ch)
        return done(false);
    ch->invokeMethod(QStringLiteral("sprite"), QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("png"), bytes}},
                     [this, id, done](const MethodResult &r) {
                         if (r.isSuccess())
                             m_sentSprites.insert(id);
                         done(r.isSuccess());
                     });
}

void LiveLook::forgetSprites(const QVariantList &ids)
{
    bool forgot = false;
    // The non-short-circuit |= matters: with || the loop would stop removing ids after the first
    // hit.
    for (const QVariant &id : ids)
        forgot |= id.typeId() == QMetaType::QString && m_sentSprites.remove(id.toString());
    // What the look still uses goes out again.
    if (forgot)
        apply();
}

void LiveLook::sendSprites(std::function<void(bool ok)> done)
{
    // The steps run one after another; the photo and the atlas fail alone,
    // a sticker drawing fails the whole call.
    struct Step {
        QString id;
        // Called only when the step's turn comes, so a sticker is not drawn if an earlier step has
        // ended the run.
        std::function<QByteArray()> bytes;
        bool fatal;
    };
    auto steps = std::make_shared<QList<Step>>();
    if (background == QLatin1String("photo") && photoBytes && !m_sentSprites.contains(photoSprite())) {
        // A copy of its own keeps the step's bytes the same if the look's photo changes before it
        // is sent.
        const QByteArray photo = *photoBytes;
        steps->append({photoSprite(), [photo] { return photo; }, false});
    }
    if (anyMakeup() && !m_sentSprites.contains(QStringLiteral("makeup")))
        steps->append({QStringLiteral("makeup"), &LiveLook::makeupAtlas, false});
    for (const QString &img : LiveStickers::sprites(sticker)) {
        if (!m_sentSprites.contains(img))
            steps->append({img, [img] { return StickerArt::png(img).value_or(QByteArray()); }, true});
    }
    // Each reply starts the next step, so the function must outlive this call. It does so by
    // holding a shared pointer to itself, a cycle that has to be broken wherever the run ends.
    auto next = std::make_shared<std::function<void(int)>>();
    *next = [this, steps, next, done](int i) {
        if (i >= steps->size()) {
            // Dropping the step function ends its captures: keep what is needed first.
            const auto finish = done;
            *next = nullptr; // breaks the cycle
            return finish(true);
        }
        const Step &step = (*steps)[i];
        const QByteArray bytes = step.bytes();
        // Nothing to send (no drawing, no atlas): the step is skipped.
        if (bytes.isEmpty())
            return (*next)(i + 1);
        // Copied because the reply can arrive after this frame, and its reference to the step, are
        // gone.
        const bool fatal = step.fatal;
        sendSprite(step.id, bytes, [next, done, i, fatal](bool ok) {
            if (!ok && fatal) {
                *next = nullptr;
                return done(false);
            }
            (*next)(i + 1);
        });
    };
    (*next)(0);
}

// Builds the complete look on each call. Every key is written even when its effect is off, so one
// "set" describes the full state and does not depend on the one before.
QVariantMap LiveLook::toNative() const
{
    QVariantMap m;
    for (const char *k : {"smooth", "whiten", "sharpen", "slim", "nose"})
        m.insert(QLatin1String(k), beauty.value(QLatin1String(k), 0.0));
    m.insert(QStringLiteral("eyes"), beauty.value(QStringLiteral("eyes"), 0.0));
    for (const QString &part : kMakeupOrder) {
        const LookPart p = parts.value(part);
        const QList<QColor> &pal = LiveMakeup::palette(part);
        // An index of −1 means the part is off; one past the palette's end is treated the same
        // way.
        if (p.index < 0 || p.index >= pal.size()) {
            m.insert(part, QVariantList{0, 0, 0, 0});
            continue;
        }
        QVariantList rgba = rgbOf(pal[p.index]);
        // The fourth entry is strength, not opacity of the colour. A lip amount of 0.6 with
        // makeupAmount 0.5 and weight 0.75 gives 0.225.
        rgba << p.amount * makeupAmount * LiveMakeup::weight(part);
        m.insert(part, rgba);
    }
    m.insert(QStringLiteral("gloss"), gloss ? makeupAmount * 0.8 : 0.0);
    // Turns "smooth" into "gpxSmooth" and so on, with each value held at 0.
    for (const QString &k : LiveBeauty::gpxKeys())
        m.insert(QStringLiteral("gpx") + k.left(1).toUpper() + k.mid(1), 0);
    // An unknown shape has index −1, which is raised to 0, the number of "natural".
    m.insert(QStringLiteral("browShape"), std::max(0, int(LiveBrows::shapes().indexOf(browShape))));
    const auto matrix = LiveFilters::withAmount(filter, filterAmount);
    m.insert(QStringLiteral("filter"), matrix ? QVariant(QVariantList(matrix->cbegin(), matrix->cend())) : QVariant());
    const bool photo = background == QLatin1String("photo");
    // A photo background without its bytes falls back to 0, the mode of "none", since there is no
    // picture to name in bgImg.
    m.insert(QStringLiteral("bg"), photo && !photoBytes ? 0 : LiveBackgrounds::mode(background));
    const auto colours = LiveBackgrounds::colours(background);
    m.insert(QStringLiteral("bgA"), colours ? rgbOf(colours->first) : QVariantList{0, 0, 0});
    m.insert(QStringLiteral("bgB"), colours ? rgbOf(colours->second) : QVariantList{0, 0, 0});
    m.insert(QStringLiteral("bgImg"), photo && photoBytes ? photoSprite() : QString());
    m.insert(QStringLiteral("bgImgA"), photoAspect);
    QVariantList stickers;
    for (const QVariant &p : LiveStickers::placements(sticker)) {
        QVariantMap placement = p.toMap();
        const QSize size = StickerArt::canvas(placement.value(QStringLiteral("img")).toString());
        // Width over height of the drawing: a 200 × 100 canvas gives 2.0. An empty size gives 1.0,
        // which also avoids dividing by zero.
        placement.insert(QStringLiteral("a"), size.isEmpty() ? 1.0 : double(size.width()) / size.height());
        stickers << placement;
    }
    m.insert(QStringLiteral("stickers"), stickers);
    return m;
}

} // namespace tamvo::app
