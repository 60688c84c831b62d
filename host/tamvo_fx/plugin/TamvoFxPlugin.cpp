/*
 * Turns the app's channel messages into changes of the shared state and sprite store, and ties
 * frame processors to local video tracks. Attaching asks a factory for a processor, registers it
 * with the media engine as a per-frame callback and records it with its track and signal
 * connections; detaching undoes this in reverse. The look does not pass through the attachments:
 * processors built here read the shared state themselves, so "set" works before or after "attach".
 * Slow steps and evicted sprite ids travel back over the same channel.
 */
#include "TamvoFxPlugin.h"

#include "FxSpriteStore.h"
#include "FxState.h"

#include "engine/media/MediaEngine.h"
#include "engine/media/MediaTrack.h"

#include <cmath>

#ifdef TAMVO_FX_RENDER
#include "FxProcessor.h"
#include "FxRendered.h"
#endif

using tamvo::MethodCall;
using tamvo::MethodChannel;
using tamvo::MethodResult;

namespace {

// One slot for the whole process, shared by every plugin instance and made on first use. An empty
// function in it means that attach falls back to defaultFactory().
FxProcessorFactory &factorySlot()
{
    static FxProcessorFactory factory;
    return factory;
}

// A missing or non-string value becomes an empty string, which attach refuses and detach finds no
// entry for.
QString textOf(const QVariantMap &args, const char *key)
{
    const QVariant v = args.value(QLatin1String(key));
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

// Unlike textOf, keeps an absent value (nullopt) apart from an empty string that was really sent.
std::optional<QString> optionalText(const QVariantMap &args, const char *key)
{
    const QVariant v = args.value(QLatin1String(key));
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return std::nullopt;
}

// {"on": boolean}; missing or not a boolean is off.
bool switchOf(const QVariantMap &args)
{
    const QVariant on = args.value(QStringLiteral("on"));
    return on.typeId() == QMetaType::Bool && on.toBool();
}

// Cleans a typed list and wraps it in the same list type, so a QList<float> stays one: {1, NaN, 3}
// becomes {1, 0, 3}.
template <typename T>
QVariant finiteList(const QVariant &v)
{
    QList<T> list = v.value<QList<T>>();
    for (T &x : list)
        if (!std::isfinite(x))
            x = 0;
    return QVariant::fromValue(list);
}

#ifdef TAMVO_FX_RENDER
// A renderer fed from the shared state and store.
std::unique_ptr<FxProcessor> makeProcessor()
{
    FxProcessorEnv env;
    env.look = [] {
        const FxState::Snapshot snap = FxState::shared().snapshot();
        return FxProcessorEnv::Look{snap.settings, snap.compare};
    };
    // Sprites that cannot be decoded, or are too large for a texture, reach
    // the renderer as no image, so it never decodes them frame after frame.
    env.spriteBytes = [](const QString &id) { return FxSpriteStore::shared().usableBytes(id); };
    env.slow = [](const QString &step) { FxState::shared().reportSlow(step); };
    return FxProcessor::create(std::move(env));
}

std::shared_ptr<FxTrackProcessor> makeRendered(const QString &)
{
    // The first processor is built at once, so a machine that cannot render shows up here as null
    // and attach answers false. The builder is handed over along with it.
    std::unique_ptr<FxProcessor> first = makeProcessor();
    if (!first)
        return nullptr;
    return std::make_shared<FxRendered>(&makeProcessor, std::move(first));
}
#endif

} // namespace

// Walks nested maps and lists recursively on copies, leaving the caller's value as it was: {"a":
// [NaN, 0.5]} comes back as {"a": [0.0, 0.5]}. Values of other types are returned unchanged.
QVariant fxFiniteOnly(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
        return std::isfinite(value.toDouble()) ? value : QVariant(0.0);
    case QMetaType::Float:
        return std::isfinite(value.toFloat()) ? value : QVariant(0.0f);
    case QMetaType::QVariantMap: {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            *it = fxFiniteOnly(*it);
        return map;
    }
    case QMetaType::QVariantList: {
        QVariantList list = value.toList();
        for (QVariant &e : list)
            e = fxFiniteOnly(e);
        return list;
    }
    default:
        // Typed number lists have no constant type id to use as a case label, so they are
        // recognised by comparing meta types at run time.
        if (value.metaType() == QMetaType::fromType<QList<double>>())
            return finiteList<double>(value);
        if (value.metaType() == QMetaType::fromType<QList<float>>())
            return finiteList<float>(value);
        return value;
    }
}

TamvoFxPlugin::TamvoFxPlugin(tamvo::BinaryMessenger *messenger, QObject *parent)
    : PlatformService(parent), m_channel(new MethodChannel(messenger, QStringLiteral("tamvo/fx"), this))
{
    m_channel->setMethodCallHandler([this](const MethodCall &call, MethodChannel::ResultCallback result) {
        handleMethodCall(call, result);
    });
    // The callbacks set below sit in singletons that outlive this plugin. The guarded pointer
    // turns null when the channel is destroyed, so a late report is dropped instead of reaching a
    // dead object.
    QPointer<MethodChannel> channel(m_channel);
    FxState::shared().setOnSlow([channel](const QString &step) { sendSlow(channel, step); });
    // The app remembers what it sent: it must learn what the cap let go.
    FxSpriteStore::shared().setOnEvicted([channel](const QStringList &ids) {
        if (channel)
            channel->invokeMethod(QStringLiteral("evicted"),
                                  QVariantMap{{QStringLiteral("ids"), QVariantList(ids.cbegin(), ids.cend())}});
    });
}

TamvoFxPlugin::~TamvoFxPlugin()
{
    // The ids are copied first because detach erases from m_attached, which would invalidate the
    // iterator of a loop over the map itself.
    QStringList ids;
    for (const auto &[id, entry] : m_attached)
        ids << id;
    for (const QString &id : ids)
        detach(id);
}

void TamvoFxPlugin::handleMethodCall(const MethodCall &call, const MethodChannel::ResultCallback &result)
{
    // Arguments that are not a map count as an empty one, so "compare" and "standby" then switch
    // off and "attach" answers false.
    const bool isMap = call.arguments.typeId() == QMetaType::QVariantMap;
    const QVariantMap args = isMap ? call.arguments.toMap() : QVariantMap();
    const QString &m = call.method;
    if (m == QLatin1String("attach")) {
        result(MethodResult::success(attach(textOf(args, "trackId"))));
    } else if (m == QLatin1String("detach")) {
        detach(textOf(args, "trackId"));
        result(MethodResult::success());
    } else if (m == QLatin1String("set")) {
        // Takes the raw arguments, not args, so parseSettings itself meets a value that is not a
        // map. Non-finite numbers are replaced before parsing.
        const FxSettings settings = parseSettings(fxFiniteOnly(call.arguments));
        FxSpriteStore::shared().setInUse(settings.spriteIds());
        FxState::shared().setSettings(settings);
        result(MethodResult::success());
    } else if (m == QLatin1String("compare")) {
        FxState::shared().setCompare(switchOf(args));
        result(MethodResult::success());
    } else if (m == QLatin1String("standby")) {
        FxState::shared().setStandby(switchOf(args));
        result(MethodResult::success());
    } else if (m == QLatin1String("deepar")) {
        FxState::shared().setDeepar({optionalText(args, "key"), optionalText(args, "path")});
        result(MethodResult::success());
    } else if (m == QLatin1String("sprite")) {
        const QVariant id = args.value(QStringLiteral("id"));
        const QVariant png = args.value(QStringLiteral("png"));
        // A message with a wrongly typed id or image stores nothing, yet is still answered with
        // success.
        if (id.typeId() == QMetaType::QString && png.typeId() == QMetaType::QByteArray)
            FxSpriteStore::shared().store(id.toString(), png.toByteArray());
        result(MethodResult::success());
    } else {
        result(MethodResult::notImplemented());
    }
}

bool TamvoFxPlugin::attach(const QString &trackId)
{
    // Attaching twice is harmless: the existing processor stays and the answer is true.
    if (m_attached.count(trackId))
        return true;
    if (trackId.isEmpty())
        return false;
    auto *engine = tamvo::media::MediaEngine::instance();
    tamvo::media::MediaTrack *track = engine ? engine->localTrack(trackId) : nullptr;
    if (!track || track->kind() != QLatin1String("video") || track->isEnded())
        return false;
    const FxProcessorFactory factory = factorySlot() ? factorySlot() : defaultFactory();
    // Nothing has been registered or recorded yet, so a null processor needs no undoing.
    std::shared_ptr<FxTrackProcessor> processor = factory ? factory(trackId) : nullptr;
    if (!processor)
        return false;
    // The lambda shares ownership, so the processor lives as long as the engine holds the
    // callback, even once its entry here is gone.
    const bool added = engine->registerFrameProcessor(
        trackId, [processor](tamvo::media::VideoFrameView &frame) { return processor->process(frame); });
    if (!added)
        return false;

    Entry entry;
    entry.processor = processor;
    entry.track = track;
    // A track that ends or goes away without a "detach" (a replaced camera)
    // must not keep its processor.
    auto gone = [this, trackId] { detach(trackId); };
    // The ended signal is queued, so detach runs from the event loop and not inside the track's
    // own emission. The destroyed signal cannot wait in the same way, as the track is about to go.
    entry.watches << connect(track, &tamvo::media::MediaTrack::ended, this, gone, Qt::QueuedConnection)
                  << connect(track, &QObject::destroyed, this, gone);
    m_attached.emplace(trackId, std::move(entry));
    return true;
}

void TamvoFxPlugin::detach(const QString &trackId)
{
    const auto it = m_attached.find(trackId);
    if (it == m_attached.end())
        return;
    // The entry leaves the map before anything is called, so a nested detach of the same id finds
    // nothing and returns.
    Entry entry = std::move(it->second);
    m_attached.erase(it);
    for (const auto &c : entry.watches)
        disconnect(c);
    // Qt clears guarded pointers before it emits destroyed, so in that case the engine is not
    // called and the processor is just closed.
    if (entry.track) {
        if (auto *engine = tamvo::media::MediaEngine::instance())
            engine->registerFrameProcessor(trackId, {});
    }
    entry.processor->close();
}

QStringList TamvoFxPlugin::attachedTracks() const
{
    QStringList ids;
    for (const auto &[id, entry] : m_attached)
        ids << id;
    return ids;
}

std::shared_ptr<FxTrackProcessor> TamvoFxPlugin::processorOf(const QString &trackId) const
{
    const auto it = m_attached.find(trackId);
    return it == m_attached.end() ? nullptr : it->second.processor;
}

void TamvoFxPlugin::setProcessorFactory(FxProcessorFactory factory)
{
    // Takes effect at the next attach; tracks already attached keep their processors.
    factorySlot() = std::move(factory);
}

FxProcessorFactory TamvoFxPlugin::defaultFactory()
{
#ifdef TAMVO_FX_RENDER
    return &makeRendered;
#else
    // Until the renderer is built in, an attached track's frames pass through.
    return [](const QString &) { return std::make_shared<FxPassThrough>(); };
#endif
}

void TamvoFxPlugin::sendSlow(MethodChannel *channel, const QString &step)
{
    if (channel)
        channel->invokeMethod(QStringLiteral("slow"), QVariantMap{{QStringLiteral("step"), step}});
}
