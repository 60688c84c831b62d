// The short-video player: playbin with its picture into a track of our own
// (BGRx frames, as every other track) and its sound into the engine's output.
#include "VideoPlayer.h"

#include "AudioOutput.h"
#include "../BuildInfo.h"
#include "../platform/HandOff.h"
#include "GstUtil.h"
#include "VideoContainer.h"
#include "MediaStream.h"
#include "MediaTrack.h"
#include "TrackShared.h"

#include <gio/gio.h>
#include <gst/video/video.h>
#include <gst/app/gstappsink.h>

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryFile>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace tamvo::media {

namespace {

// playbin's flags: video, audio, soft volume (no subtitles), native video
// (the picture branch converts and scales itself, once) and download, so a
// network video is kept as it arrives and a loop or a seek back plays from
// what was fetched instead of asking the server again.
constexpr guint kPlayFlags = 0x1 | 0x2 | 0x10 | 0x40 | 0x80;
constexpr int kTickMs = 100;

class PlayerTrack : public MediaTrack {
public:
    PlayerTrack(std::shared_ptr<TrackShared> shared, QObject *parent)
        : MediaTrack(std::move(shared), false, QStringLiteral("video player"), parent)
    {
    }
};

// The trust store of every player's HTTPS source: the system's anchors plus
// TAMVO_CA_FILE. Null means the source keeps GIO's default (no extra CA).
GTlsDatabase *playerTlsDatabase()
{
    static std::once_flag once;
    static GTlsDatabase *db = nullptr;
    std::call_once(once, [] {
        const QString extra = qEnvironmentVariable("TAMVO_CA_FILE");
        if (extra.isEmpty())
            return;
        QByteArray pem;
        for (const QSslCertificate &c : QSslConfiguration::systemCaCertificates())
            pem += c.toPem();
        for (const QSslCertificate &c : QSslCertificate::fromPath(extra))
            pem += c.toPem();
        // The file lives as long as the process; GIO reads it once here.
        static QTemporaryFile anchors;
        if (pem.isEmpty() || !anchors.open() || anchors.write(pem) != pem.size() || !anchors.flush())
            return;
        GError *err = nullptr;
        db = g_tls_file_database_new(QFile::encodeName(anchors.fileName()).constData(), &err);
        if (err)
            g_error_free(err);
    });
    return db;
}

GstPadProbeReturn onSourceData(GstPad *, GstPadProbeInfo *info, gpointer data);

void onSourceSetup(GstElement *, GstElement *source, gpointer data)
{
    // Every byte the player reads passes the checks of the source's data.
    if (GstPad *pad = gst_element_get_static_pad(source, "src")) {
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, onSourceData, data, nullptr);
        gst_object_unref(pad);
    }
    // A redirect is judged before it is followed (see checkHeaders).
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(source), "automatic-redirect"))
        g_object_set(source, "automatic-redirect", FALSE, nullptr);
    if (!g_object_class_find_property(G_OBJECT_GET_CLASS(source), "tls-database"))
        return;
    if (GTlsDatabase *db = playerTlsDatabase())
        g_object_set(source, "tls-database", db, nullptr);
}

GstFlowReturn onPreroll(GstAppSink *sink, gpointer data)
{
    GstSample *sample = gst_app_sink_pull_preroll(sink);
    if (!sample)
        return GST_FLOW_OK;
    if (auto shared = lockWeakTrack(data))
        shared->storeFrame(sample);
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

// A decoder of many threads spends more on handing frames between them than
// on decoding a short video, and each thread keeps pictures of its own: one
// does up to 720p (a few MB less), two above.
constexpr int kSmallPicture = 1280 * 720;

GstPadProbeReturn onDecoderCaps(GstPad *pad, GstPadProbeInfo *info, gpointer)
{
    GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!event || GST_EVENT_TYPE(event) != GST_EVENT_CAPS)
        return GST_PAD_PROBE_OK;
    GstCaps *caps = nullptr;
    gst_event_parse_caps(event, &caps);
    const GstStructure *st = caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    int width = 0;
    int height = 0;
    if (st && gst_structure_get_int(st, "width", &width) && gst_structure_get_int(st, "height", &height)) {
        // Read when the decoder opens for these caps, which follows this probe.
        if (GstElement *decoder = gst_pad_get_parent_element(pad)) {
            g_object_set(decoder, "max-threads", qint64(width) * height <= kSmallPicture ? 1 : 2, nullptr);
            gst_object_unref(decoder);
        }
    }
    return GST_PAD_PROBE_OK;
}

void onElementSetup(GstElement *, GstElement *element, gpointer)
{
    GstElementFactory *factory = gst_element_get_factory(element);
    const gchar *name = factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : nullptr;
    if (!name || !g_str_has_prefix(name, "avdec_"))
        return;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads")) {
        g_object_set(element, "max-threads", 2, nullptr);
        if (GstPad *pad = gst_element_get_static_pad(element, "sink")) {
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, onDecoderCaps, nullptr, nullptr);
            gst_object_unref(pad);
        }
    }
    // Decoding straight into our buffers makes the decoder build a buffer
    // pool for each picture and copy into it anyway: with the program's heap
    // tuning (every block from 256 KiB mapped on its own) that was five times
    // the decoding itself. Its own reused pictures, copied once, are cheaper.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "direct-rendering"))
        g_object_set(element, "direct-rendering", FALSE, nullptr);
}

// A header of the source's reply, whatever case the server wrote it in.
const gchar *headerOf(const GstStructure *headers, const char *name)
{
    for (int i = 0, n = headers ? gst_structure_n_fields(headers) : 0; i < n; ++i) {
        const gchar *field = gst_structure_nth_field_name(headers, i);
        if (g_ascii_strcasecmp(field, name) == 0)
            return gst_structure_get_string(headers, field);
    }
    return nullptr;
}

// The length a reply declares: its body's, or the whole file's when it
// carries a range ("bytes 0-99/1000"); -1 when it says none.
qint64 declaredLength(const GstStructure *headers)
{
    qint64 length = -1;
    if (const gchar *body = headerOf(headers, "Content-Length"))
        length = QByteArray(body).trimmed().toLongLong();
    if (const gchar *range = headerOf(headers, "Content-Range")) {
        const QByteArray text(range);
        const qsizetype slash = text.lastIndexOf('/');
        bool ok = false;
        const qint64 whole = slash >= 0 ? text.mid(slash + 1).trimmed().toLongLong(&ok) : 0;
        if (ok)
            length = std::max(length, whole);
    }
    return length;
}

// More redirects than this in a row end the start.
constexpr int kMaxRedirects = 5;

} // namespace

// What the bus handler and the source's probe (streaming threads) share
// with the player.
struct PlayerShared {
    std::mutex mutex;
    VideoPlayer *owner = nullptr;
    GstElement *pipeline = nullptr; // owned by the player
    GstElement *videoSink = nullptr; // borrowed
    GstElement *convert = nullptr;   // borrowed: its input is the video's own size
    GstElement *fit = nullptr;       // borrowed: the size frames are scaled to
    std::shared_ptr<TrackShared> track = std::make_shared<TrackShared>();
    bool secure = false; // the source is https: no redirect may leave it
    // Set once the source went somewhere it may not, or its bytes are not a
    // video: nothing more it reads reaches the demuxer.
    std::atomic<bool> refused{false};
    // Set once the source met a redirect that may be followed: its error
    // that follows is not the player's.
    std::atomic<bool> redirecting{false};
    std::mutex headMutex;
    VideoStreamCheck check;

    void refuse(const QString &text)
    {
        if (refused.exchange(true))
            return;
        post([text](VideoPlayer *p) { p->onError(text); });
    }

    // Runs before the source reads a body. A redirect is not followed by
    // the source itself: one to an address the player may play (never from
    // https to http) starts the player again there. A body longer than any
    // video is not read.
    void checkHeaders(const GstStructure *message)
    {
        guint status = 0;
        gst_structure_get_uint(message, "http-status-code", &status);
        const GstStructure *headers = nullptr;
        if (const GValue *v = gst_structure_get_value(message, "response-headers"); v && GST_VALUE_HOLDS_STRUCTURE(v))
            headers = gst_value_get_structure(v);
        if (status >= 300 && status <= 399) {
            const gchar *from = gst_structure_get_string(message, "uri");
            const gchar *location = headerOf(headers, "Location");
            const QUrl to = QUrl(QString::fromUtf8(from ? from : "")).resolved(QUrl(QString::fromUtf8(location ? location : "")));
            if (!location || !BuildInfo::isFetchable(to) || (secure && to.scheme().toLower() != QLatin1String("https")))
                return refuse(QStringLiteral("the video's address was redirected to one that is not allowed"));
            if (!redirecting.exchange(true))
                post([to](VideoPlayer *p) { p->onRedirect(to); });
            return;
        }
        std::lock_guard lock(headMutex);
        if (status >= 200 && status <= 299 && !check.declare(declaredLength(headers)))
            refuse(QStringLiteral("the video is larger than any the service takes"));
    }

    // The first bytes must open ISO media: no playlist, page or other
    // container is followed or read further. Each buffer is checked before
    // it passes, so nothing but a possible start of a video goes through;
    // neither does a box or a body larger than any video.
    void checkData(GstBuffer *buffer)
    {
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
            return refuse(QStringLiteral("the video could not be read"));
        const guint64 offset = GST_BUFFER_OFFSET(buffer);
        bool ok = false;
        {
            std::lock_guard lock(headMutex);
            ok = check.pass(offset == GST_BUFFER_OFFSET_NONE ? -1 : qint64(offset),
                            reinterpret_cast<const char *>(map.data), qint64(map.size));
        }
        gst_buffer_unmap(buffer, &map);
        if (!ok)
            refuse(QStringLiteral("the file is not a video the player takes"));
    }

    template <typename F> void post(F fn)
    {
        std::lock_guard lock(mutex);
        if (owner)
            postTo(owner, [o = owner, fn] { fn(o); });
    }

    static GstBusSyncReply onMessage(GstBus *, GstMessage *msg, gpointer data)
    {
        auto *self = static_cast<PlayerShared *>(data);
        switch (GST_MESSAGE_TYPE(msg)) {
        case GST_MESSAGE_ERROR: {
            if (self->redirecting)
                break; // the source's own failure to follow it
            const QString text = gst::errorText(msg);
            self->post([text](VideoPlayer *p) { p->onError(text); });
            break;
        }
        case GST_MESSAGE_EOS:
            self->post([](VideoPlayer *p) { p->onEos(); });
            break;
        case GST_MESSAGE_ASYNC_DONE:
            if (GST_MESSAGE_SRC(msg) == GST_OBJECT(self->pipeline))
                self->post([](VideoPlayer *p) { p->onAsyncDone(); });
            break;
        case GST_MESSAGE_ELEMENT:
            if (const GstStructure *st = gst_message_get_structure(msg); st && gst_structure_has_name(st, "http-headers"))
                self->checkHeaders(st);
            break;
        case GST_MESSAGE_DURATION_CHANGED:
            self->post([](VideoPlayer *p) {
                gint64 d = 0;
                if (p->m_shared->pipeline && gst_element_query_duration(p->m_shared->pipeline, GST_FORMAT_TIME, &d)
                    && d > 0)
                    p->m_duration = d / 1000;
                emit p->changed();
            });
            break;
        default:
            break;
        }
        gst_message_unref(msg);
        return GST_BUS_DROP;
    }
};

namespace {
GstPadProbeReturn onSourceData(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    auto *shared = static_cast<PlayerShared *>(data);
    if (GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info); buffer && !shared->refused && !shared->redirecting)
        shared->checkData(buffer);
    if (!shared->refused && !shared->redirecting)
        return GST_PAD_PROBE_OK;
    GST_PAD_PROBE_INFO_FLOW_RETURN(info) = GST_FLOW_ERROR;
    return GST_PAD_PROBE_DROP;
}
} // namespace

VideoPlayer *VideoPlayer::file(const QString &path, QObject *parent)
{
    return new VideoPlayer(QUrl::fromLocalFile(path), true, parent);
}

VideoPlayer *VideoPlayer::network(const QUrl &url, QObject *parent)
{
    return new VideoPlayer(url, false, parent);
}

VideoPlayer::VideoPlayer(const QUrl &source, bool local, QObject *parent)
    : QObject(parent), m_source(source), m_local(local), m_shared(std::make_shared<PlayerShared>())
{
    m_shared->owner = this;
    m_shared->track->id = QStringLiteral("player-video");
    m_shared->track->kind = QStringLiteral("video");
    m_stream = new MediaStream(QStringLiteral("player"), this);
    m_stream->addTrack(new PlayerTrack(m_shared->track, m_stream));
    m_tick = new QTimer(this);
    m_tick->setInterval(kTickMs);
    connect(m_tick, &QTimer::timeout, this, &VideoPlayer::changed);
}

VideoPlayer::~VideoPlayer()
{
    release();
}

MediaTrack *VideoPlayer::videoTrack() const
{
    if (!m_stream)
        return nullptr;
    const auto tracks = m_stream->videoTracks();
    return tracks.isEmpty() ? nullptr : tracks.first();
}

void VideoPlayer::initialize(std::function<void(const MediaError &)> done)
{
    m_initDone = std::move(done);
    if (m_released)
        return fail(QStringLiteral("the player was released"));
    if (m_shared->pipeline)
        return fail(QStringLiteral("already initialised"));
    const QByteArray uri = openSource();
    if (uri.isEmpty())
        return;
    if (!gst::ensureInit())
        return fail(QStringLiteral("GStreamer is not available"));
    GstElement *playbin = gst_element_factory_make("playbin", nullptr);
    GError *err = nullptr;
    // Converted at the video's own size (one pass the converter does
    // fastest), then scaled as BGRx: a third cheaper than both in one step.
    GstElement *video = gst_parse_bin_from_description(
        "videoconvert name=convert ! video/x-raw,format=BGRx ! videoscale "
        "! capsfilter name=fit caps=video/x-raw,format=BGRx "
        "! appsink name=show max-buffers=2 enable-last-sample=false",
        TRUE,
        &err);
    if (err)
        g_error_free(err);
    if (!playbin || !video) {
        if (playbin)
            gst_object_unref(playbin);
        if (video)
            gst_object_unref(video);
        return fail(QStringLiteral("the player could not be built"));
    }
    GstElement *show = gst::byName(video, "show");
    GstElement *convert = gst::byName(video, "convert");
    GstElement *fit = gst::byName(video, "fit");
    GstAppSinkCallbacks cb{};
    cb.new_sample = onShowSample;
    cb.new_preroll = onPreroll;
    gst_app_sink_set_callbacks(GST_APP_SINK(show), &cb, newWeakTrack(m_shared->track),
                               deleteWeakTrack);
    GstElement *audio = playbackSink();
    // playbin prerolls its sinks together, so this one takes part.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(audio), "async"))
        g_object_set(audio, "async", TRUE, nullptr);
    g_object_set(playbin, "uri", uri.constData(), "flags", kPlayFlags, "video-sink", video, "audio-sink", audio,
                 "volume", m_volume, nullptr);
    if (gst::hasFactory("scaletempo"))
        g_object_set(playbin, "audio-filter", gst_element_factory_make("scaletempo", nullptr), nullptr);
    m_shared->secure = m_source.scheme().toLower() == QLatin1String("https");
    g_signal_connect(playbin, "source-setup", G_CALLBACK(onSourceSetup), m_shared.get());
    g_signal_connect(playbin, "element-setup", G_CALLBACK(onElementSetup), nullptr);
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->pipeline = playbin;
        m_shared->videoSink = show;
        m_shared->convert = convert;
        m_shared->fit = fit;
    }
    applyFrameSize();
    GstBus *bus = gst_element_get_bus(playbin);
    gst_bus_set_sync_handler(bus, PlayerShared::onMessage, m_shared.get(), nullptr);
    gst_object_unref(bus);
    if (gst_element_set_state(playbin, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        fail(QStringLiteral("the video could not be opened"));
}

// The address playbin reads, or empty after a failure. A local file is
// opened here, without waiting on it (a pipe would block until a writer
// came), and read through its descriptor only once it is a regular file.
QByteArray VideoPlayer::openSource()
{
    if (!m_local) {
        if (!BuildInfo::isFetchable(m_source)) {
            fail(QStringLiteral("only https addresses and local files are played"));
            return {};
        }
        m_shared->check = VideoStreamCheck(maxVideoBytes);
        return m_source.toEncoded();
    }
    // The user's own file (or the cache's, capped as it came): no cap.
    m_shared->check = VideoStreamCheck(std::numeric_limits<qint64>::max());
    const QByteArray path = QFile::encodeName(m_source.toLocalFile());
    m_fd = path.isEmpty() ? -1 : ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
        fail(QStringLiteral("the video is not a file that can be read"));
        return {};
    }
    return "fd://" + QByteArray::number(m_fd);
}

// Starts again at the address a redirect gave, checked already by the
// source's header check; only before the first frame.
void VideoPlayer::onRedirect(const QUrl &to)
{
    if (m_released || !m_shared->pipeline)
        return;
    if (m_initialized)
        return onError(QStringLiteral("the video's address was redirected while it played"));
    if (++m_redirects > kMaxRedirects)
        return onError(QStringLiteral("the video's address was redirected too often"));
    gst_element_set_state(m_shared->pipeline, GST_STATE_NULL);
    {
        std::lock_guard lock(m_shared->headMutex);
        m_shared->check = VideoStreamCheck(maxVideoBytes);
    }
    m_shared->refused = false;
    m_shared->redirecting = false;
    const QByteArray uri = to.toEncoded();
    g_object_set(m_shared->pipeline, "uri", uri.constData(), nullptr);
    if (gst_element_set_state(m_shared->pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        fail(QStringLiteral("the video could not be opened"));
}

void VideoPlayer::fail(const QString &text)
{
    m_error = text;
    if (auto done = std::exchange(m_initDone, nullptr))
        done({QStringLiteral("NotReadableError"), text});
    emit changed();
}

void VideoPlayer::onAsyncDone()
{
    if (m_released)
        return;
    if (!m_initialized) {
        if (!m_error.isEmpty())
            return;
        gint64 d = 0;
        if (gst_element_query_duration(m_shared->pipeline, GST_FORMAT_TIME, &d) && d > 0)
            m_duration = d / 1000;
        readSize();
        m_initialized = true;
        if (m_rate != 1.0)
            doSeek(0, m_rate);
        if (m_playing)
            gst_element_set_state(m_shared->pipeline, GST_STATE_PLAYING);
        if (auto done = std::exchange(m_initDone, nullptr))
            done({});
        emit changed();
        return;
    }
    if (m_seeking)
        finishSeek(true);
}

void VideoPlayer::readSize()
{
    GstPad *pad = gst_element_get_static_pad(m_shared->convert, "sink");
    GstCaps *caps = pad ? gst_pad_get_current_caps(pad) : nullptr;
    if (caps) {
        GstVideoInfo info;
        if (gst_video_info_from_caps(&info, caps)) {
            int w = info.width;
            if (info.par_n > 0 && info.par_d > 0 && info.par_n != info.par_d)
                w = int(qint64(w) * info.par_n / info.par_d);
            m_size = QSize(w, info.height);
        }
        gst_caps_unref(caps);
    }
    if (pad)
        gst_object_unref(pad);
}

void VideoPlayer::onEos()
{
    if (m_released || !m_initialized)
        return;
    if (m_looping) {
        ++m_laps;
        doSeek(0, m_rate);
    } else {
        m_playing = false;
        m_tick->stop();
    }
    emit changed();
}

void VideoPlayer::onError(const QString &text)
{
    if (m_released)
        return;
    m_playing = false;
    m_tick->stop();
    if (m_seeking)
        finishSeek(false);
    fail(text);
}

void VideoPlayer::play()
{
    if (m_released)
        return;
    m_playing = true;
    if (m_initialized)
        gst_element_set_state(m_shared->pipeline, GST_STATE_PLAYING);
    m_tick->start();
    emit changed();
}

void VideoPlayer::pause()
{
    if (m_released)
        return;
    m_playing = false;
    if (m_initialized)
        gst_element_set_state(m_shared->pipeline, GST_STATE_PAUSED);
    m_tick->stop();
    emit changed();
}

bool VideoPlayer::doSeek(qint64 us, double rate)
{
    const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    const bool ok = gst_element_seek(m_shared->pipeline, rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET,
                                     std::max<qint64>(0, us) * 1000, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
    if (ok) {
        m_seeking = true;
        m_seekTarget = std::max<qint64>(0, us);
    }
    return ok;
}

void VideoPlayer::seekTo(qint64 us, std::function<void(bool)> done)
{
    if (m_seekDone)
        std::exchange(m_seekDone, nullptr)(false);
    if (m_released || !m_initialized) {
        if (done)
            done(false);
        return;
    }
    if (m_duration > 0)
        us = std::min(us, m_duration);
    if (!doSeek(us, m_rate)) {
        if (done)
            done(false);
        return;
    }
    m_seekDone = std::move(done);
    emit changed();
}

void VideoPlayer::finishSeek(bool ok)
{
    m_seeking = false;
    if (auto done = std::exchange(m_seekDone, nullptr))
        done(ok);
    emit changed();
}

void VideoPlayer::setVolume(double volume)
{
    m_volume = std::clamp(volume, 0.0, 1.0);
    if (m_shared->pipeline)
        g_object_set(m_shared->pipeline, "volume", m_volume, nullptr);
}

bool VideoPlayer::setPlaybackSpeed(double rate)
{
    if (!(rate > 0.0) || rate > 16.0 || m_released)
        return false;
    if (rate == m_rate)
        return true;
    if (m_initialized && !doSeek(position(), rate))
        return false;
    m_rate = rate;
    emit changed();
    return true;
}

void VideoPlayer::setFrameSize(QSize size)
{
    if (!size.isValid() || size.isEmpty())
        size = QSize();
    // Within a pixel is the same picture: no renegotiation for rounding.
    if (size == m_frameSize || (size.isValid() && m_frameSize.isValid()
                                && std::abs(size.width() - m_frameSize.width()) <= 1
                                && std::abs(size.height() - m_frameSize.height()) <= 1))
        return;
    m_frameSize = size;
    applyFrameSize();
}

void VideoPlayer::applyFrameSize()
{
    if (!m_shared->fit)
        return;
    GstCaps *caps = m_frameSize.isEmpty()
                        ? gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr)
                        : gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT,
                                              m_frameSize.width(), "height", G_TYPE_INT, m_frameSize.height(),
                                              "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
    g_object_set(m_shared->fit, "caps", caps, nullptr);
    gst_caps_unref(caps);
}

qint64 VideoPlayer::position() const
{
    if (!m_initialized || m_released)
        return 0;
    if (m_seeking)
        return m_seekTarget;
    gint64 pos = 0;
    if (!gst_element_query_position(m_shared->pipeline, GST_FORMAT_TIME, &pos) || pos < 0)
        return 0;
    const qint64 us = pos / 1000;
    return m_duration > 0 ? std::min(us, m_duration) : us;
}

void VideoPlayer::release()
{
    if (m_released)
        return;
    m_released = true;
    m_playing = false;
    m_tick->stop();
    GstElement *pipeline = nullptr;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->owner = nullptr;
        pipeline = std::exchange(m_shared->pipeline, nullptr);
        m_shared->videoSink = nullptr;
        m_shared->convert = nullptr;
        m_shared->fit = nullptr;
    }
    // Stopped before the handler goes, so no message arrives without it.
    gst::release(pipeline);
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    m_initDone = nullptr;
    if (m_seekDone)
        std::exchange(m_seekDone, nullptr)(false);
    m_seeking = false;
}

} // namespace tamvo::media
