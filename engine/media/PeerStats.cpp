// Statistics of a peer connection: webrtcbin's reports in the usual names,
// completed with what only this side knows.
#include "PeerInternal.h"

#include "MediaTrack.h"
#include "RtpSender.h"

#include <QHash>

namespace tamvo::media {

namespace {

// The index is webrtcbin's enum value, which starts at 1, so slot 0 is a filler. 3 gives
// "outbound-rtp"; a value beyond the table, such as 15, is returned as its digits.
QString statsTypeName(int t)
{
    static const char *names[] = {"", "codec", "inbound-rtp", "outbound-rtp", "remote-inbound-rtp",
                                  "remote-outbound-rtp", "csrc", "peer-connection", "data-channel", "stream",
                                  "transport", "candidate-pair", "local-candidate", "remote-candidate",
                                  "certificate"};
    return t > 0 && t < int(std::size(names)) ? QString::fromLatin1(names[t]) : QString::number(t);
}

// "bytes-sent" -> "bytesSent"
QString camel(const char *name)
{
    QString out;
    bool up = false;
    for (const char *p = name; *p; ++p) {
        // A separator is dropped and only marks the next letter, so "round-trip-time" becomes
        // "roundTripTime" and a run of separators counts as one.
        if (*p == '-' || *p == '_') {
            up = true;
            continue;
        }
        out += up ? QChar(*p).toUpper() : QChar(*p);
        up = false;
    }
    return out;
}

// The 64-bit casts pick Qt's own integer types, as GLib's may be a different C++ type of the same
// width. A value of another type, such as a nested structure, gives an invalid variant, which
// reportOf leaves out.
QVariant toVariant(const GValue *v)
{
    const GType t = G_VALUE_TYPE(v);
    if (t == G_TYPE_INT) return g_value_get_int(v);
    if (t == G_TYPE_UINT) return g_value_get_uint(v);
    if (t == G_TYPE_INT64) return qint64(g_value_get_int64(v));
    if (t == G_TYPE_UINT64) return quint64(g_value_get_uint64(v));
    if (t == G_TYPE_DOUBLE) return g_value_get_double(v);
    if (t == G_TYPE_FLOAT) return double(g_value_get_float(v));
    if (t == G_TYPE_BOOLEAN) return bool(g_value_get_boolean(v));
    if (t == G_TYPE_STRING) return QString::fromUtf8(g_value_get_string(v));
    if (G_TYPE_IS_ENUM(t)) return g_value_get_enum(v);
    return {};
}

} // namespace

StatsReport peerdetail::reportOf(const GstStructure *s)
{
    StatsReport r;
    const int n = gst_structure_n_fields(s);
    for (int i = 0; i < n; ++i) {
        const char *name = gst_structure_nth_field_name(s, i);
        const GValue *v = gst_structure_get_value(s, name);
        // Handled apart because toVariant would give the bare enum number, while completeStats
        // compares type names.
        if (qstrcmp(name, "type") == 0) {
            r.insert(QStringLiteral("type"), statsTypeName(g_value_get_enum(v)));
            continue;
        }
        const QVariant q = toVariant(v);
        if (q.isValid())
            r.insert(camel(name), q);
    }
    return r;
}


// Completes webrtcbin's reports with what only this side knows: the kind of
// each RTP stream, encoded frames, and the media sources with their levels.
void PeerConnection::completeStats(QList<StatsReport> &reports) const
{
    // Senders without an SSRC yet all return 0 and would share one key, so they are left out. A
    // report lacking an SSRC also reads as 0 and therefore finds no sender.
    QHash<quint32, RtpSender *> bySsrc;
    for (RtpSender *s : senders())
        if (s->ssrc())
            bySsrc.insert(s->ssrc(), s);
    // The remote description names the SSRC of each received stream.
    QHash<quint32, QString> remoteKind;
    // Holds the kind from the latest m= line while the SDP is walked in order. After "m=audio 9
    // ..." the line "a=ssrc:1234 cname:x" stores 1234 as audio. Taking the first word also keeps a
    // trailing carriage return out of the number.
    QString section;
    for (const QString &line : m_remoteSdp.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("m=")))
            section = line.mid(2).section(QLatin1Char(' '), 0, 0);
        else if (line.startsWith(QLatin1String("a=ssrc:")))
            remoteKind.insert(line.mid(7).section(QLatin1Char(' '), 0, 0).toUInt(), section);
    }
    for (StatsReport &r : reports) {
        const QString type = r.value(QStringLiteral("type")).toString();
        const quint32 ssrc = r.value(QStringLiteral("ssrc")).toUInt();
        if (type == QLatin1String("outbound-rtp")) {
            if (RtpSender *s = bySsrc.value(ssrc)) {
                r.insert(QStringLiteral("kind"), s->kind());
                r.insert(QStringLiteral("framesEncoded"), s->framesEncoded());
                if (s->track())
                    r.insert(QStringLiteral("trackIdentifier"), s->track()->id());
            } else {
                // An RTP report that matches no known SSRC loses the kind webrtcbin gave it, here
                // and for inbound streams below, so a kind that remains is one this side has
                // confirmed.
                r.remove(QStringLiteral("kind"));
            }
        } else if (type == QLatin1String("inbound-rtp")) {
            if (remoteKind.contains(ssrc))
                r.insert(QStringLiteral("kind"), remoteKind.value(ssrc));
            else
                r.remove(QStringLiteral("kind"));
        }
    }
    // Received tracks: their levels and shown frames go on the inbound report
    // of their kind.
    for (MediaTrack *t : remoteTracks()) {
        // Needs the kinds settled by the loop above: an inbound report left without one matches no
        // track and gets no level, frame count or identifier.
        for (StatsReport &r : reports) {
            if (r.value(QStringLiteral("type")) != QLatin1String("inbound-rtp")
                || r.value(QStringLiteral("kind")) != t->kind())
                continue;
            // A track's level starts at -1, so a negative value means nothing has been measured
            // and the field is left out instead of reported as silence.
            if (t->kind() == QLatin1String("audio") && t->audioLevel() >= 0)
                r.insert(QStringLiteral("audioLevel"), t->audioLevel());
            if (t->kind() == QLatin1String("video"))
                r.insert(QStringLiteral("framesDecoded"), t->frameCount());
            r.insert(QStringLiteral("trackIdentifier"), t->id());
        }
    }
    // Goes by senders, not by reports, so a source is listed even before its stream has an SSRC. A
    // sender whose track was destroyed adds none.
    for (RtpSender *s : senders()) {
        MediaTrack *t = s->track();
        if (!t)
            continue;
        StatsReport source;
        source.insert(QStringLiteral("type"), QStringLiteral("media-source"));
        source.insert(QStringLiteral("id"), QStringLiteral("source-") + t->id());
        source.insert(QStringLiteral("kind"), t->kind());
        source.insert(QStringLiteral("trackIdentifier"), t->id());
        // A disabled track is sent as silence, so its level is given as 0 whatever was measured.
        if (t->kind() == QLatin1String("audio") && t->audioLevel() >= 0)
            source.insert(QStringLiteral("audioLevel"), t->enabled() ? t->audioLevel() : 0.0);
        if (t->kind() == QLatin1String("video"))
            source.insert(QStringLiteral("frames"), t->frameCount());
        reports.append(source);
    }
}


} // namespace tamvo::media
