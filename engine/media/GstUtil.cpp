/*
 * Small helpers around GStreamer for starting the library, parsing and searching pipelines, and
 * handling their bus and teardown. watchBus() puts a synchronous handler on a pipeline's bus that
 * routes level readings to their track and errors to a callback; release() stops the pipeline and
 * removes that handler.
 */
#include "GstUtil.h"

#include "TrackShared.h"

#include <mutex>

namespace tamvo::media::gst {

bool ensureInit()
{
    // The first call decides: a failed start is remembered and not tried again.
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        GError *err = nullptr;
        ok = gst_init_check(nullptr, nullptr, &err);
        if (err)
            g_error_free(err);
    });
    return ok;
}

bool hasFactory(const char *name)
{
    GstElementFactory *f = gst_element_factory_find(name);
    if (!f)
        return false;
    gst_object_unref(f);
    return true;
}

GstElement *parse(const QString &description, QString *error)
{
    GError *err = nullptr;
    // The flag makes recoverable problems, such as a missing element, fail the whole parse instead
    // of giving a partial pipeline.
    GstElement *p = gst_parse_launch_full(description.toUtf8().constData(), nullptr,
                                          GST_PARSE_FLAG_FATAL_ERRORS, &err);
    if (err) {
        if (error)
            *error = QString::fromUtf8(err->message);
        g_error_free(err);
        if (p)
            gst_object_unref(p);
        return nullptr;
    }
    return p;
}

// The result is borrowed: callers must not unref it or use it after the bin lets the element go.
// Null when no element has that name.
GstElement *byName(GstElement *bin, const char *name)
{
    GstElement *e = gst_bin_get_by_name(GST_BIN(bin), name);
    if (e)
        gst_object_unref(e); // the bin keeps its own reference
    return e;
}

namespace {
using ErrorFn = std::function<void(const QString &)>;

GstBusSyncReply onMessage(GstBus *, GstMessage *msg, gpointer data)
{
    switch (GST_MESSAGE_TYPE(msg)) {
    case GST_MESSAGE_ELEMENT: {
        const GstStructure *s = gst_message_get_structure(msg);
        if (s && gst_structure_has_name(s, "level") && GST_IS_ELEMENT(GST_MESSAGE_SRC(msg))) {
            if (auto track = trackOfElement(GST_ELEMENT(GST_MESSAGE_SRC(msg))))
                track->storeLevel(s);
        }
        break;
    }
    case GST_MESSAGE_ERROR: {
        const QString text = errorText(msg);
        auto *fn = static_cast<ErrorFn *>(data);
        if (fn && *fn)
            (*fn)(text);
        break;
    }
    default:
        break;
    }
    // A handler that answers DROP must free the message itself. Nothing is queued, so the bus
    // needs no reader and does not fill up.
    gst_message_unref(msg);
    return GST_BUS_DROP;
}

void deleteFn(gpointer p)
{
    delete static_cast<ErrorFn *>(p);
}
} // namespace

void watchBus(GstElement *pipeline, std::function<void(const QString &)> onError)
{
    GstBus *bus = gst_element_get_bus(pipeline);
    // The bus owns the heap copy of the callback and frees it through deleteFn when the handler is
    // replaced or removed.
    gst_bus_set_sync_handler(bus, onMessage, new ErrorFn(std::move(onError)), deleteFn);
    gst_object_unref(bus);
}

QString errorText(GstMessage *error)
{
    GError *err = nullptr;
    gst_message_parse_error(error, &err, nullptr);
    const QString text = err ? QString::fromUtf8(err->message) : QStringLiteral("stream error");
    if (err)
        g_error_free(err);
    return text;
}

void release(GstElement *&pipeline)
{
    if (!pipeline)
        return;
    // Going to NULL first stops the streaming threads, so the callback is not deleted under a
    // thread still using it. The caller's pointer ends up null, which makes a second release
    // harmless.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    GstBus *bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(pipeline);
    pipeline = nullptr;
}

} // namespace tamvo::media::gst
