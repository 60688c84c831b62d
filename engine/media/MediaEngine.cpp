/*
 * Finds cameras, microphones and speakers through a GstDeviceMonitor, opens capture tracks on them
 * and picks the sink that playback uses. Device changes arrive on GStreamer's threads and are
 * queued to the GUI thread, where refreshDevices() rebuilds the table in which getUserMedia(),
 * switchCamera() and the select methods look up devices. initialize() has to run before a real
 * device can be found; getUserMedia() and createPeerConnection() call it themselves. The output
 * choice sits in globals behind a mutex, so playbackSink() can read it from other threads. A new
 * input or voice setting restarts the microphone tracks registered in m_local.
 */
#include "MediaEngine.h"

#include "AudioOutput.h"
#include "CaptureTrack.h"
#include "GstUtil.h"
#include "MediaStream.h"
#include "PeerConnection.h"
#include "TrackShared.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QTimer>
#include <atomic>
#include <mutex>

namespace tamvo::media {

// ---- playback output (any thread) -----------------------------------------

namespace {
// Guards g_outputDevice, g_outputId and g_soundServer: the GUI thread changes the choice while
// playback may be reading it elsewhere.
std::mutex g_outputMutex;
GstDevice *g_outputDevice = nullptr; // chosen output, a reference
QString g_outputId;
int g_soundServer = -1;              // -1 unknown, 0 none, 1 present
// Echo probes created and not yet destroyed. Atomic, because the last reference to a probe can go
// on a streaming thread.
std::atomic<int> g_liveProbes{0};
// The first engine made. The QPointer clears itself, so a device message still queued when the
// engine dies finds null.
QPointer<MediaEngine> g_engine;

// Takes a pulsesink to READY, the state in which it connects to its server, and keeps the answer
// for the life of the process. The caller must hold g_outputMutex; nothing here locks it.
bool soundServer()
{
    if (g_soundServer < 0) {
        // Counts as absent until the state change succeeds, so a missing plugin or a failed
        // connection is remembered and not tried again.
        g_soundServer = 0;
        if (GstElement *probe = gst_element_factory_make("pulsesink", nullptr)) {
            if (gst_element_set_state(probe, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE)
                g_soundServer = 1;
            // An element must be back in NULL before its last reference is dropped, also after a
            // failed state change.
            gst_element_set_state(probe, GST_STATE_NULL);
            gst_object_unref(probe);
        }
    }
    return g_soundServer == 1;
}
} // namespace

// Tries the chosen device first, then pulsesink, then fakesink; a device that yields no element
// falls through to the next choice. Each call makes a new element, so a changed output reaches
// only playback that starts later.
GstElement *playbackSink()
{
    std::lock_guard lock(g_outputMutex);
    GstElement *sink = nullptr;
    if (g_outputDevice)
        sink = gst_device_create_element(g_outputDevice, nullptr);
    if (!sink && soundServer())
        sink = gst_element_factory_make("pulsesink", nullptr);
    if (!sink) {
        // No sound card: the audio is still decoded and paced by the clock.
        sink = gst_element_factory_make("fakesink", nullptr);
        // Unlike real audio sinks, fakesink does not wait for the clock by default and would
        // consume audio as fast as it is decoded.
        g_object_set(sink, "sync", TRUE, nullptr);
    }
    // Joins a running pipeline: it must not hold that pipeline back waiting
    // for its preroll.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "async"))
        g_object_set(sink, "async", FALSE, nullptr);
    return sink;
}

// Asks the plugin registry on the first call only; both elements are needed, since the canceller
// compares the microphone with what the probe hears being played.
bool echoProbeWanted()
{
    static const bool dsp = gst::hasFactory("webrtcdsp") && gst::hasFactory("webrtcechoprobe");
    return dsp;
}

namespace {
// Runs as a weak-reference callback while the probe is being torn down, so the object must not be
// used here.
void probeGone(gpointer, GObject *)
{
    g_liveProbes.fetch_sub(1);
}
} // namespace

// Counts the probe until GObject destroys it. No reference is taken, so counting does not keep it
// alive. Call it once per probe, or that probe counts twice.
void trackEchoProbe(GstElement *probe)
{
    g_liveProbes.fetch_add(1);
    g_object_weak_ref(G_OBJECT(probe), probeGone, nullptr);
}

bool echoProbeLive()
{
    return g_liveProbes.load() > 0;
}

// ---- device monitor --------------------------------------------------------

struct DeviceMonitor {
    GstDeviceMonitor *monitor = nullptr;
    QHash<QString, GstDevice *> devices; // id -> reference

    // Takes the handler off the bus before stopping the monitor, so that the shutdown queues no
    // more refreshes.
    ~DeviceMonitor()
    {
        if (monitor) {
            GstBus *bus = gst_device_monitor_get_bus(monitor);
            gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
            gst_object_unref(bus);
            gst_device_monitor_stop(monitor);
            gst_object_unref(monitor);
        }
        clear();
    }
    void clear()
    {
        // Every entry carries the one reference that refreshDevices() took for it.
        for (GstDevice *d : std::as_const(devices))
            gst_object_unref(d);
        devices.clear();
    }
};

namespace {

// Uses the first non-empty of internal-name, the listed properties in their order, and the display
// name. A device without internal-name, with device.path "/dev/video0" and node.name "cam", gets
// "/dev/video0".
QString deviceIdOf(GstDevice *device)
{
    QString id;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(device), "internal-name")) {
        gchar *name = nullptr;
        // Hands back an allocated copy that must be freed. A null name becomes an empty QString,
        // which leads on to the fallbacks below.
        g_object_get(device, "internal-name", &name, nullptr);
        id = QString::fromUtf8(name);
        g_free(name);
    }
    if (id.isEmpty()) {
        if (GstStructure *props = gst_device_get_properties(device)) {
            for (const char *key : {"device.path", "object.path", "api.v4l2.path", "node.name"}) {
                if (const gchar *v = gst_structure_get_string(props, key)) {
                    id = QString::fromUtf8(v);
                    break;
                }
            }
            gst_structure_free(props);
        }
    }
    if (id.isEmpty()) {
        gchar *name = gst_device_get_display_name(device);
        id = QString::fromUtf8(name);
        g_free(name);
    }
    return id;
}

// The device's form factor and its bus, as "form/bus" (either may be
// missing): the form says what it is (a headset on any bus), the bus how it
// is connected.
QString groupOf(GstDevice *device)
{
    QStringList parts;
    if (GstStructure *props = gst_device_get_properties(device)) {
        if (const gchar *form = gst_structure_get_string(props, "device.form_factor"))
            parts << QString::fromUtf8(form);
        // The first key present wins, so one bus at most is added. Form "headset" on bus "usb"
        // gives "headset/usb", a bus alone gives "usb", and neither gives an empty string.
        for (const char *key : {"device.bus", "udev.bus"}) {
            if (const gchar *v = gst_structure_get_string(props, key)) {
                parts << QString::fromUtf8(v);
                break;
            }
        }
        gst_structure_free(props);
    }
    return parts.join(QLatin1Char('/'));
}

// Runs on the thread that posts the message, so it only queues the refresh; g_engine is looked at
// later, on the application's thread. Returning GST_BUS_DROP leaves the message to this handler,
// hence the unref, and keeps messages from piling up on the bus.
GstBusSyncReply onDeviceMessage(GstBus *, GstMessage *msg, gpointer)
{
    const GstMessageType t = GST_MESSAGE_TYPE(msg);
    if (t == GST_MESSAGE_DEVICE_ADDED || t == GST_MESSAGE_DEVICE_REMOVED || t == GST_MESSAGE_DEVICE_CHANGED) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { if (g_engine) QMetaObject::invokeMethod(g_engine, "refreshDevices"); }, Qt::QueuedConnection);
    }
    gst_message_unref(msg);
    return GST_BUS_DROP;
}

// Accepts a plain number or a map with "ideal": 640 and {"ideal": 640} both give 640. A missing
// key, text that is no number, zero or a negative value gives the fallback.
int idealOf(const QVariantMap &video, const char *key, int fallback)
{
    const QVariant v = video.value(QString::fromLatin1(key));
    const int n = v.typeId() == QMetaType::QVariantMap ? v.toMap().value(QStringLiteral("ideal")).toInt() : v.toInt();
    return n > 0 ? n : fallback;
}

} // namespace

// ---- engine ------------------------------------------------------------------

MediaEngine::MediaEngine(QObject *parent) : PlatformService(parent)
{
    // A later engine does not displace a living one; the place becomes free again when that engine
    // is destroyed.
    if (!g_engine)
        g_engine = this;
    m_testSources = qEnvironmentVariable("TAMVO_MEDIA_TEST_SOURCES") == QLatin1String("1");
}

// Defined here because the unique_ptr needs the complete DeviceMonitor to delete it, and the
// header only declares that type.
MediaEngine::~MediaEngine() = default;

MediaEngine *MediaEngine::instance()
{
    return g_engine;
}

bool MediaEngine::isSupported() const
{
    return gst::ensureInit() && gst::hasFactory("webrtcbin");
}

QString MediaEngine::unsupportedReason() const
{
    return isSupported() ? QString() : QStringLiteral("GStreamer with webrtcbin is not installed");
}

// May be called repeatedly: a later call can still turn test sources on, but the monitor is set up
// once. When GStreamer cannot start, m_ready stays false and the next call tries again.
void MediaEngine::initialize(const QVariantMap &options)
{
    if (options.value(QStringLiteral("testSources")).toBool())
        m_testSources = true;
    if (m_ready || !gst::ensureInit())
        return;
    m_ready = true;
    m_monitor = std::make_unique<DeviceMonitor>();
    m_monitor->monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(m_monitor->monitor, "Video/Source", nullptr);
    gst_device_monitor_add_filter(m_monitor->monitor, "Audio/Source", nullptr);
    gst_device_monitor_add_filter(m_monitor->monitor, "Audio/Sink", nullptr);
    GstBus *bus = gst_device_monitor_get_bus(m_monitor->monitor);
    // Installed before the start, so a device that appears while the monitor is starting still
    // queues a refresh.
    gst_bus_set_sync_handler(bus, onDeviceMessage, nullptr, nullptr);
    gst_object_unref(bus);
    gst_device_monitor_start(m_monitor->monitor);
    // Fills the list at once; a queued refresh would come too late for a getUserMedia() that
    // continues right after this call.
    refreshDevices();
}

// Rebuilds the device table and the public list together. The table is renewed even when the list
// turns out equal, as the GstDevice objects behind the same ids may be new ones; devicesChanged()
// is emitted only for a real difference.
void MediaEngine::refreshDevices()
{
    if (m_injected || !m_monitor || !m_monitor->monitor)
        return;
    m_monitor->clear();
    QList<MediaDevice> list;
    GList *devices = gst_device_monitor_get_devices(m_monitor->monitor);
    for (GList *l = devices; l; l = l->next) {
        auto *d = GST_DEVICE(l->data);
        MediaDevice md;
        md.id = deviceIdOf(d);
        md.groupId = groupOf(d);
        gchar *name = gst_device_get_display_name(d);
        md.label = QString::fromUtf8(name);
        g_free(name);
        if (gst_device_has_classes(d, "Video/Source"))
            md.kind = QStringLiteral("videoinput");
        else if (gst_device_has_classes(d, "Audio/Source"))
            md.kind = QStringLiteral("audioinput");
        else if (gst_device_has_classes(d, "Audio/Sink"))
            md.kind = QStringLiteral("audiooutput");
        else
            continue;
        // Monitors of outputs are not microphones.
        if (md.kind == QLatin1String("audioinput") && md.id.endsWith(QLatin1String(".monitor")))
            continue;
        // The first device with a given kind and id wins, which keeps list and table in step. The
        // kind is part of the key because an input and an output may share an id.
        if (m_monitor->devices.contains(md.kind + '/' + md.id))
            continue;
        // Takes a reference of its own, since those held by the GList are released after the loop.
        m_monitor->devices.insert(md.kind + '/' + md.id, GST_DEVICE(gst_object_ref(d)));
        list.append(md);
    }
    g_list_free_full(devices, gst_object_unref);
    if (list == m_devices)
        return;
    m_devices = list;
    emit devicesChanged();
}

QList<MediaDevice> MediaEngine::enumerateDevices() const
{
    return m_devices;
}

void MediaEngine::setDevicesForTesting(const QList<MediaDevice> &devices)
{
    // From here on refreshDevices() returns at once, so real device events cannot overwrite the
    // injected list.
    m_injected = true;
    m_devices = devices;
    emit devicesChanged();
}

// Looks up every requested device before opening a track, so a missing microphone or camera fails
// without having started the other. The tracks are then opened, audio first.
MediaStream *MediaEngine::getUserMedia(const QVariantMap &constraints, MediaError *error, QObject *parent)
{
    auto fail = [error](const QString &name, const QString &text) -> MediaStream * {
        if (error)
            *error = {name, text};
        return nullptr;
    };
    initialize();
    if (!isSupported())
        return fail(QStringLiteral("NotSupportedError"), unsupportedReason());
    const QVariant audioC = constraints.value(QStringLiteral("audio"));
    const QVariant videoC = constraints.value(QStringLiteral("video"));
    // A map counts as a request even when it is empty; toBool() alone would turn a map into false.
    const bool wantAudio = audioC.typeId() == QMetaType::QVariantMap || audioC.toBool();
    const bool wantVideo = videoC.typeId() == QMetaType::QVariantMap || videoC.toBool();
    if (!wantAudio && !wantVideo)
        return fail(QStringLiteral("TypeError"), QStringLiteral("neither audio nor video was asked for"));

    // A given id must match exactly. An empty id takes the first listed device of that kind that
    // is also in the table. The pointer is borrowed from the table, which a refresh empties.
    auto find = [this](const QString &kind, const QString &id) -> GstDevice * {
        if (!m_monitor)
            return nullptr;
        if (!id.isEmpty())
            return m_monitor->devices.value(kind + '/' + id);
        for (const MediaDevice &d : std::as_const(m_devices))
            if (d.kind == kind)
                if (GstDevice *g = m_monitor->devices.value(kind + '/' + d.id))
                    return g;
        return nullptr;
    };

    CaptureSource videoSource;
    CaptureSource audioSource;
    if (wantVideo) {
        const QVariantMap v = videoC.toMap();
        if (!m_testSources) {
            videoSource.device = find(QStringLiteral("videoinput"), v.value(QStringLiteral("deviceId")).toString());
            if (!videoSource.device)
                return fail(QStringLiteral("NotFoundError"), QStringLiteral("no camera was found"));
        }
        // The defaults are portrait, 720 by 1280 at 30 frames a second. A plain true for video
        // becomes an empty map here and so gets all three.
        videoSource.width = idealOf(v, "width", 720);
        videoSource.height = idealOf(v, "height", 1280);
        videoSource.fps = idealOf(v, "frameRate", 30);
        videoSource.pattern = m_testPattern;
    }
    if (wantAudio) {
        // The constraint's own deviceId goes before the input chosen with selectAudioInput().
        // Unlike a camera, a microphone id that is not found falls back to the first microphone
        // listed.
        QString id = audioC.toMap().value(QStringLiteral("deviceId")).toString();
        if (id.isEmpty())
            id = m_input;
        if (!m_testSources) {
            audioSource.device = find(QStringLiteral("audioinput"), id);
            if (!audioSource.device && !id.isEmpty())
                audioSource.device = find(QStringLiteral("audioinput"), QString());
            if (!audioSource.device)
                return fail(QStringLiteral("NotFoundError"), QStringLiteral("no microphone was found"));
        }
        audioSource.deviceId = id;
        audioSource.voiceProcessing = m_voiceProcessing;
        // Echo cancelling needs a living probe at this moment; restartMicrophones() decides it
        // afresh for tracks already open.
        audioSource.echoCancel = m_voiceProcessing && echoProbeLive();
    }

    auto *stream = new MediaStream(QString(), parent);
    // Registers a track only after it has started, so m_local never receives one that failed to
    // open.
    auto open = [&](const QString &kind, const CaptureSource &source, const QString &label) {
        auto *track = new CaptureTrack(kind, label, stream);
        if (!track->start(source, error)) {
            delete track;
            return false;
        }
        m_local.insert(track->id(), track);
        connect(track, &QObject::destroyed, this, &MediaEngine::trackGone);
        stream->addTrack(track);
        return true;
    };
    // A failure with audio skips video altogether. If video fails after audio has opened, the
    // running microphone is stopped before the stream is deleted.
    if ((wantAudio && !open(QStringLiteral("audio"), audioSource, QStringLiteral("microphone")))
        || (wantVideo && !open(QStringLiteral("video"), videoSource, QStringLiteral("camera")))) {
        for (MediaTrack *t : stream->tracks())
            t->stop();
        delete stream;
        return nullptr;
    }
    return stream;
}

// Qt clears QPointers before it emits destroyed(), so the null test is what finds the dead entry.
// The argument is only compared, as its MediaTrack part is already gone.
void MediaEngine::trackGone(QObject *track)
{
    for (auto it = m_local.begin(); it != m_local.end();) {
        if (!it.value() || it.value() == track)
            it = m_local.erase(it);
        else
            ++it;
    }
}

// Restarts the same track on another source, so the stream and whoever shows the track keep their
// pointers.
bool MediaEngine::switchCamera(MediaTrack *track, MediaError *error)
{
    auto *capture = qobject_cast<CaptureTrack *>(track);
    if (!capture || capture->kind() != QLatin1String("video") || capture->isEnded()) {
        if (error)
            *error = {QStringLiteral("InvalidStateError"), QStringLiteral("not a live camera track")};
        return false;
    }
    CaptureSource source = capture->source();
    if (!source.device) {
        // Test sources show the switch by their pattern.
        m_testPattern = m_testPattern == 0 ? 18 : 0;
        source.pattern = m_testPattern;
        return capture->start(source, error);
    }
    QList<GstDevice *> cameras;
    for (const MediaDevice &d : std::as_const(m_devices))
        if (d.kind == QLatin1String("videoinput"))
            if (GstDevice *g = m_monitor->devices.value(d.kind + '/' + d.id))
                cameras.append(g);
    if (cameras.size() < 2)
        return true; // one camera: nothing to switch to
    // Steps through the cameras and wraps: with three, index 2 goes to (2 + 1) % 3 = 0. A camera
    // no longer listed gives -1 and so moves to the first.
    const int at = cameras.indexOf(source.device);
    source.device = cameras.at((at + 1) % cameras.size());
    return capture->start(source, error);
}

bool MediaEngine::selectAudioInput(const QString &deviceId)
{
    if (deviceId == m_input)
        return true;
    m_input = deviceId;
    restartMicrophones();
    return true;
}

// Stores the choice for the next playbackSink() call; sinks already playing are left alone. An
// empty id clears the device, which brings back the default sink.
bool MediaEngine::selectAudioOutput(const QString &deviceId)
{
    GstDevice *device = nullptr;
    if (!deviceId.isEmpty() && m_monitor)
        device = m_monitor->devices.value(QStringLiteral("audiooutput/") + deviceId);
    std::lock_guard lock(g_outputMutex);
    if (g_outputDevice)
        gst_object_unref(g_outputDevice);
    // Needs its own reference, because refreshDevices() releases those of the table while this
    // choice stays.
    g_outputDevice = device ? GST_DEVICE(gst_object_ref(device)) : nullptr;
    g_outputId = deviceId;
    return deviceId.isEmpty() || device || m_injected;
}

QString MediaEngine::audioOutput() const
{
    std::lock_guard lock(g_outputMutex);
    return g_outputId;
}

// An unchanged value returns early, so open microphones are not restarted for nothing.
void MediaEngine::setVoiceProcessing(bool on)
{
    if (on == m_voiceProcessing)
        return;
    m_voiceProcessing = on;
    restartMicrophones();
}

// Applies the current voice settings and input to each live microphone by starting its track again
// with an edited copy of its source. Video tracks and ended tracks are passed over.
void MediaEngine::restartMicrophones()
{
    for (const auto &t : std::as_const(m_local)) {
        auto *capture = qobject_cast<CaptureTrack *>(t.data());
        if (!capture || capture->kind() != QLatin1String("audio") || capture->isEnded())
            continue;
        CaptureSource source = capture->source();
        source.voiceProcessing = m_voiceProcessing;
        source.echoCancel = m_voiceProcessing && echoProbeLive();
        // Test sources have no device and keep their source; only the voice settings change for
        // them.
        if (source.device && source.deviceId != m_input && m_monitor) {
            GstDevice *chosen = m_monitor->devices.value(QStringLiteral("audioinput/") + m_input);
            if (chosen || m_input.isEmpty()) {
                source.device = chosen ? chosen : source.device;
                source.deviceId = m_input;
            }
        }
        capture->start(source, nullptr);
    }
}

// Null for an unknown id and also for a track that has been deleted, since the table holds
// QPointers.
MediaTrack *MediaEngine::localTrack(const QString &trackId) const
{
    return m_local.value(trackId);
}

// An empty function is stored as a null pointer, which lets process() pass frames through
// untouched. The call may block until the frame in progress is finished.
bool MediaEngine::registerFrameProcessor(const QString &trackId, FrameProcessor processor)
{
    MediaTrack *track = localTrack(trackId);
    if (!track || track->kind() != QLatin1String("video"))
        return false;
    track->shared()->replaceProcessor(processor ? std::make_shared<FrameProcessor>(std::move(processor)) : nullptr);
    return true;
}

// Waits for the next frame or for two seconds, whichever comes first, then encodes the picture and
// calls done. An unsuitable track is answered through a zero timer, so done does not run inside
// this call there either.
void MediaEngine::captureFrame(MediaTrack *track, std::function<void(const QByteArray &)> done, const char *format)
{
    const QByteArray fmt(format);
    auto encode = [fmt](const QImage &image) {
        QByteArray out;
        if (image.isNull())
            return out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, fmt.constData());
        return out;
    };
    if (!track || track->kind() != QLatin1String("video") || track->isEnded()) {
        QTimer::singleShot(0, this, [done] { done({}); });
        return;
    }
    // Ask for a fresh frame (a local track converts frames only while shown).
    QPointer<MediaTrack> guard(track);
    // Opens the preview valve of a track nobody is showing; finish() gives this renderer back.
    track->addRenderer();
    // Shared by the copies of finish held by the connection and the timer: the first to run sets
    // it, and the other then does nothing.
    auto finished = std::make_shared<bool>(false);
    auto conn = std::make_shared<QMetaObject::Connection>();
    auto finish = [guard, done, encode, finished, conn](bool fromFrame) {
        if (*finished)
            return;
        *finished = true;
        QObject::disconnect(*conn);
        QImage image;
        // A track deleted in the meantime yields an empty result. On a timeout the last stored
        // frame is used if there is one.
        if (guard) {
            if (fromFrame || !guard->currentFrame().isNull())
                image = guard->currentFrame();
            guard->removeRenderer();
        }
        done(encode(image));
    };
    *conn = connect(track, &MediaTrack::frameAvailable, this, [finish] { finish(true); });
    QTimer::singleShot(2000, this, [finish] { finish(false); });
}

PeerConnection *MediaEngine::createPeerConnection(const QVariantMap &configuration, MediaError *error, QObject *parent)
{
    initialize();
    auto *pc = new PeerConnection(configuration, parent);
    // The constructor cannot return a failure, so it is read from error() and the half-made object
    // is deleted here.
    if (!pc->error().isNull()) {
        if (error)
            *error = pc->error();
        delete pc;
        return nullptr;
    }
    return pc;
}

} // namespace tamvo::media
