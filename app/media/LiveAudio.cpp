/*
 * Keeps one process-wide record of the chosen microphone and output, and of who is recording and
 * who is playing a voice. The choices are read from the preferences once and looked up in the
 * current device list at each use. From this record the audio mode is derived. Most changes reach
 * it through a delayed timer, while a new recording settles it at once, before capture opens. A
 * mode change sets voice processing first, then the output, then the input if something records.
 * The end of the code counts the holders of the wake lock and keeps the background stop callback.
 */
#include "media/LiveAudio.h"

#include "core/Platform.h"
#include "media/LiveMedia.h"

#include "engine/Engine.h"
#include "engine/media/MediaEngine.h"
#include "engine/media/WakeLock.h"
#include "engine/platform/PluginKeys.h"
#include "engine/platform/PluginRegistry.h"
#include "engine/platform/Preferences.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace tamvo::app {

namespace {

const QString kIn = QStringLiteral("tamvo.audio.in");
const QString kOut = QStringLiteral("tamvo.audio.out");

// The pointers in `recorders` and `voices` are just keys and are not dereferenced here, so each
// owner must take itself out before it is destroyed.
struct AudioState {
    std::optional<QString> inputId, inputLabel, inputKind;
    std::optional<QString> outputId, outputLabel;
    bool loaded = false;
    QString mode;
    // The timer deletes itself after it fires; the QPointer then reads null instead of dangling.
    QPointer<QTimer> modeTimer;
    std::optional<QString> lastDevices;
    QSet<const void *> recorders;
    QSet<const void *> voices;
    QMetaObject::Connection watch;
};

AudioState &audioState()
{
    static AudioState s;
    return s;
}

// Gives both branches of `device ? opt(...) : std::nullopt` one type, without which the
// conditional would not compile.
std::optional<QString> opt(const QString &s)
{
    return s;
}

// A chosen device that was unplugged is not found; the choice stays stored.
std::optional<LiveAudio::Device> find(const QList<LiveAudio::Device> &list, const std::optional<QString> &id,
                                      const std::optional<QString> &label)
{
    if (!id)
        return std::nullopt;
    // The whole list is searched by id before a label is tried, so an exact id wins over an
    // earlier device that has the same label.
    for (const auto &d : list)
        if (d.id == *id)
            return d;
    // An empty label is skipped because it would match the first device that has no label either.
    if (label && !label->isEmpty())
        for (const auto &d : list)
            if (d.label == *label)
                return d;
    return std::nullopt;
}

// The mode is recorded even without an engine. Voice processing is on for "call"; "listen" and
// "media" both turn it off.
void applyMode(const QString &mode)
{
    audioState().mode = mode;
    if (auto *engine = LiveMedia::engine())
        engine->setVoiceProcessing(mode == QLatin1String("call"));
}

bool btMicChosen()
{
    AudioState &s = audioState();
    if (!s.inputId)
        return false;
    if (auto d = find(LiveAudio::inputs(), s.inputId, s.inputLabel))
        return LiveAudio::kindOf(*d) == QLatin1String("bluetooth");
    // The chosen microphone is not listed, but it was Bluetooth when stored. A listed Bluetooth
    // output then counts as that headset being present, so the answer is still true.
    if (s.inputKind && *s.inputKind == QLatin1String("bluetooth")) {
        for (const auto &o : LiveAudio::outputs())
            if (LiveAudio::kindOf(o) == QLatin1String("bluetooth"))
                return true;
    }
    return false;
}

bool headsetOut()
{
    AudioState &s = audioState();
    const auto outs = LiveAudio::outputs();
    // An output choice that is found decides alone: with a USB output chosen the answer is false,
    // even if a Bluetooth one is listed too.
    if (auto d = find(outs, s.outputId, s.outputLabel)) {
        const QString k = LiveAudio::kindOf(*d);
        return k == QLatin1String("bluetooth") || k == QLatin1String("wired");
    }
    // Without a usable choice a listed Bluetooth output is enough. A wired one does not count
    // here, only when it was chosen.
    for (const auto &o : outs)
        if (LiveAudio::kindOf(o) == QLatin1String("bluetooth"))
            return true;
    return false;
}

// The order of the tests matters. Without a recorder the mode is "listen", however many voices
// play. With a recorder, a built-in microphone and no voice it is "media"; add a voice and it
// becomes "call", unless the sound goes to a headset, where it stays "media". A Bluetooth
// microphone means "call" even with no voice.
QString wantedMode()
{
    AudioState &s = audioState();
    if (s.recorders.isEmpty())
        return QStringLiteral("listen");
    if (btMicChosen())
        return QStringLiteral("call");
    if (s.voices.isEmpty())
        return QStringLiteral("media");
    if (headsetOut())
        return QStringLiteral("media");
    return QStringLiteral("call");
}

void settle()
{
    const QString wanted = wantedMode();
    // With the mode unchanged nothing is routed again, so repeated calls cost no device selection.
    if (wanted == audioState().mode)
        return;
    applyMode(wanted);
    LiveAudio::route();
    if (!audioState().recorders.isEmpty())
        LiveAudio::applyInput();
}

// Each call replaces the pending timer, so a burst of changes ends in one settle: calls at 0 and
// 400 ms settle at about 1000 ms.
void modeLater()
{
    AudioState &s = audioState();
    if (s.modeTimer)
        s.modeTimer->deleteLater();
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    timer->setInterval(600);
    // deleteLater takes effect back in the event loop, so the timer still exists while its own
    // handler runs.
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        timer->deleteLater();
        settle();
    });
    s.modeTimer = timer;
    timer->start();
}

void deviceChanged()
{
    QStringList parts;
    for (const auto &d : LiveAudio::inputs())
        parts << d.kind + ':' + d.id;
    for (const auto &d : LiveAudio::outputs())
        parts << d.kind + ':' + d.id;
    const QString signature = parts.join('|');
    AudioState &s = audioState();
    // The signature looks like "audioinput:a|audiooutput:b". A signal that leaves it equal, such
    // as a camera being plugged in, stops here. The first signal passes, as there is nothing to
    // compare it with.
    if (s.lastDevices && *s.lastDevices == signature)
        return;
    s.lastDevices = signature;
    LiveAudio::changes()->bump();
    LiveAudio::route();
    if (!s.recorders.isEmpty())
        LiveAudio::applyInput();
    modeLater();
}

// A null device removes the key, so the next start reads no choice and is automatic. A device is
// written as id, label and kind, the order in which `load` reads them back.
void store(const QString &key, const LiveAudio::Device *device)
{
    Preferences *prefs = Platform::preferences();
    if (!prefs)
        return;
    if (device)
        prefs->setStringList(key, {device->id, device->label, LiveAudio::kindOf(*device)});
    else
        prefs->remove(key);
}

media::WakeLock *wakeLock()
{
    if (Engine *engine = Engine::instance())
        if (auto *w = engine->registry()->service<media::WakeLock>(QString::fromUtf8(PluginKeys::wakeLock)))
            return w;
    // The fallback belongs to the application object. It is used when there is no engine or no
    // wake lock is registered.
    static QPointer<media::WakeLock> local;
    if (!local)
        local = new media::WakeLock(QCoreApplication::instance());
    return local;
}

QSet<const void *> &holders()
{
    static QSet<const void *> h;
    return h;
}

std::function<void()> &stopCallback()
{
    static std::function<void()> f;
    return f;
}

} // namespace

void LiveAudio::init()
{
    if (auto *engine = LiveMedia::engine())
        engine->initialize();
}

void LiveAudio::load()
{
    AudioState &s = audioState();
    if (s.loaded)
        return;
    // Set before the work and not cleared again except by resetForTesting, so the preferences are
    // read and the engine connected once. Callers can therefore call `load` freely.
    s.loaded = true;
    if (Preferences *prefs = Platform::preferences()) {
        const QStringList in = prefs->getStringList(kIn);
        // A list of fewer than two texts is not a choice.
        if (in.size() >= 2) {
            s.inputId = in.at(0);
            s.inputLabel = in.at(1);
            if (in.size() >= 3)
                s.inputKind = in.at(2);
        }
        // The stored kind of the output is not read back: headsetOut judges a listed device by
        // `kindOf` and has no use for the kind of a missing one.
        const QStringList out = prefs->getStringList(kOut);
        if (out.size() >= 2) {
            s.outputId = out.at(0);
            s.outputLabel = out.at(1);
        }
    }
    applyMode(QStringLiteral("listen"));
    if (auto *engine = LiveMedia::engine()) {
        engine->initialize();
        // With the engine as context the connection ends when the engine is destroyed. The handle
        // is kept so that resetForTesting can cut it earlier.
        s.watch = QObject::connect(engine, &media::MediaEngine::devicesChanged, engine, [] { deviceChanged(); });
    }
}

QList<LiveAudio::Device> LiveAudio::inputs()
{
    QList<Device> out;
    if (auto *engine = LiveMedia::engine())
        for (const auto &d : engine->enumerateDevices())
            if (d.kind == QLatin1String("audioinput"))
                out.append(d);
    return out;
}

QList<LiveAudio::Device> LiveAudio::outputs()
{
    QList<Device> out;
    QStringList keys;
    if (auto *engine = LiveMedia::engine()) {
        for (const auto &d : engine->enumerateDevices()) {
            if (d.kind != QLatin1String("audiooutput"))
                continue;
            const QString kind = kindOf(d);
            if (kind == QLatin1String("earpiece"))
                continue;
            // Speakers share one key, so just the first of them is kept, while other outputs are
            // told apart by id. Speakers "s1" and "s2" with a USB output "u1" give s1 and u1.
            const QString key = kind == QLatin1String("speaker") ? QStringLiteral("speaker") : d.id;
            if (keys.contains(key))
                continue;
            keys.append(key);
            out.append(d);
        }
    }
    return out;
}

// The first matching test wins, so their order is part of the result: "Headset/Bluetooth" gives
// "bluetooth", but "Headset/USB" gives "wired".
QString LiveAudio::kindOf(const Device &device)
{
    const QString id = device.id.toLower();
    const QString label = device.label.toLower();
    // The group is "form/bus" from the engine (either part may be missing).
    const QStringList group = device.groupId.toLower().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Empty parts are dropped, so for "/usb" this holds the bus instead of the form. That is why
    // bus words are looked up in the whole list.
    const QString form = group.value(0);
    auto inGroup = [&group](const QString &word) { return group.contains(word); };
    auto busStarts = [&group](QLatin1String prefix) {
        return std::any_of(group.cbegin(), group.cend(), [prefix](const QString &g) { return g.startsWith(prefix); });
    };
    if (id == QLatin1String("speaker") || form == QLatin1String("speaker") || label.contains(QLatin1String("speakerphone")))
        return QStringLiteral("speaker");
    if (id == QLatin1String("earpiece") || form == QLatin1String("receiver") || form == QLatin1String("handset")
        || label.contains(QLatin1String("earpiece")))
        return QStringLiteral("earpiece");
    // A Bluetooth headset is routed as Bluetooth, whatever its form.
    if (id == QLatin1String("bluetooth") || busStarts(QLatin1String("bluetooth")))
        return QStringLiteral("bluetooth");
    // The form decides before the bus: a headset on USB or a sound card is
    // still a headset, and needs no voice processing meant for speakers.
    if (id == QLatin1String("wired-headset") || inGroup(QStringLiteral("wired-headset"))
        || inGroup(QStringLiteral("microphonewired")) || form == QLatin1String("headset")
        || form == QLatin1String("headphone") || form == QLatin1String("headphones"))
        return QStringLiteral("wired");
    if (form == QLatin1String("internal") || form == QLatin1String("microphone")
        || form == QLatin1String("microphonebuiltin") || label.startsWith(QLatin1String("built-in microphone")))
        return QStringLiteral("builtin");
    if (inGroup(QStringLiteral("usb")) || inGroup(QStringLiteral("usbaudio")) || inGroup(QStringLiteral("linein")))
        return QStringLiteral("usb");
    return QStringLiteral("other");
}

// Returns the id in the present list, which differs from the stored one when the device was found
// by its label. None means automatic or not plugged in.
std::optional<QString> LiveAudio::currentInputId()
{
    load();
    if (auto d = find(inputs(), audioState().inputId, audioState().inputLabel))
        return d->id;
    return std::nullopt;
}

QVariantMap LiveAudio::audioConstraints()
{
    QVariantMap m{{QStringLiteral("echoCancellation"), true}, {QStringLiteral("noiseSuppression"), true}};
    // Without a found device no "deviceId" is asked for and the pick is left to the engine.
    if (auto id = currentInputId())
        m.insert(QStringLiteral("deviceId"), *id);
    return m;
}

void LiveAudio::applyInput()
{
    load();
    // A missing device changes nothing: the engine keeps the input it has.
    if (auto d = find(inputs(), audioState().inputId, audioState().inputLabel))
        if (auto *engine = LiveMedia::engine())
            engine->selectAudioInput(d->id);
}

void LiveAudio::route()
{
    load();
    if (auto d = find(outputs(), audioState().outputId, audioState().outputLabel))
        if (auto *engine = LiveMedia::engine())
            engine->selectAudioOutput(d->id);
}

// A listed device is stored here but not selected; `applyInput` hands it to the engine.
void LiveAudio::setInput(const Device *device)
{
    load();
    AudioState &s = audioState();
    s.inputId = device ? opt(device->id) : std::nullopt;
    s.inputLabel = device ? opt(device->label) : std::nullopt;
    s.inputKind = device ? opt(kindOf(*device)) : std::nullopt;
    store(kIn, device);
    // Automatic: the system's default input again.
    if (!device)
        if (auto *engine = LiveMedia::engine())
            engine->selectAudioInput(QString());
    modeLater();
}

void LiveAudio::setOutput(const Device *device)
{
    load();
    AudioState &s = audioState();
    s.outputId = device ? opt(device->id) : std::nullopt;
    s.outputLabel = device ? opt(device->label) : std::nullopt;
    store(kOut, device);
    if (!device)
        if (auto *engine = LiveMedia::engine())
            engine->selectAudioOutput(QString());
    // Unlike the microphone, a chosen output is selected at once. After a change to automatic this
    // finds no device and does nothing.
    route();
    modeLater();
}

void LiveAudio::startRecording(const void *publisher)
{
    AudioState &s = audioState();
    if (s.recorders.contains(publisher))
        return;
    // Registered before `settle`, because wantedMode answers "listen" while there is no recorder.
    s.recorders.insert(publisher);
    load();
    // The pending timer would repeat what `settle` does now. Waiting for it would let capture
    // begin in the old mode.
    if (s.modeTimer) {
        s.modeTimer->stop();
        s.modeTimer->deleteLater();
    }
    settle();
}

void LiveAudio::stopRecording(const void *publisher)
{
    // The delay lets a recording that restarts within 600 ms keep its mode, since startRecording
    // stops the timer.
    if (audioState().recorders.remove(publisher))
        modeLater();
}

void LiveAudio::addVoice(const void *viewer)
{
    if (audioState().voices.contains(viewer))
        return;
    audioState().voices.insert(viewer);
    modeLater();
}

void LiveAudio::removeVoice(const void *viewer)
{
    if (audioState().voices.remove(viewer))
        modeLater();
}

// Has no parent and is not deleted, so listeners can stay connected for the life of the process.
AudioChanges *LiveAudio::changes()
{
    static auto *c = new AudioChanges;
    return c;
}

// These getters do not call `load`; before it has run they are empty unless a setter filled them.
std::optional<QString> LiveAudio::inputId() { return audioState().inputId; }
std::optional<QString> LiveAudio::inputLabel() { return audioState().inputLabel; }
std::optional<QString> LiveAudio::inputKind() { return audioState().inputKind; }
std::optional<QString> LiveAudio::outputId() { return audioState().outputId; }
std::optional<QString> LiveAudio::outputLabel() { return audioState().outputLabel; }
QString LiveAudio::mode() { return audioState().mode; }

void LiveAudio::resetForTesting()
{
    AudioState &s = audioState();
    // Must come before the state is replaced, as the handle is lost with it. The old connection
    // would stay and the next `load` would add a second one.
    QObject::disconnect(s.watch);
    if (s.modeTimer)
        s.modeTimer->deleteLater();
    s = AudioState{};
}

// ---- wake lock and background ------------------------------------------------

void KeepAwake::hold(const void *holder)
{
    if (holders().contains(holder))
        return;
    holders().insert(holder);
    // Enabled on the step from none to one holder. With hold(a), hold(b), release(a), release(b)
    // the lock goes on at the first call and off at the last.
    if (holders().size() == 1)
        if (auto *w = wakeLock())
            w->enable();
}

void KeepAwake::release(const void *holder)
{
    if (!holders().remove(holder))
        return;
    if (holders().isEmpty())
        if (auto *w = wakeLock())
            w->disable();
}

void KeepAwake::set(const void *holder, bool on)
{
    if (on)
        hold(holder);
    else
        release(holder);
}

bool KeepAwake::isOn()
{
    return !holders().isEmpty();
}

void BackgroundAudio::start(std::function<void()> onStop, const QString &, const QString &, const QString &)
{
    // A second start replaces the first callback without calling it.
    stopCallback() = std::move(onStop);
}

void BackgroundAudio::stop()
{
    stopCallback() = nullptr;
}

bool BackgroundAudio::hasStop()
{
    return bool(stopCallback());
}

void BackgroundAudio::pressStop()
{
    // Works on a copy, so the callback may call `stop` and clear the stored one while it runs.
    if (auto onStop = stopCallback())
        onStop();
}

} // namespace tamvo::app
