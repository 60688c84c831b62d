/*
 * A sender is a thin handle on a SendChain shared with the streaming side: parameters and SSRC are
 * read under the chain's mutex, the encoded count is a plain atomic read.
 */
#include "RtpSender.h"

#include "MediaTrack.h"
#include "SendChain.h"

namespace tamvo::media {

// The kind is copied because the track pointer turns null when the track is destroyed.
RtpSender::RtpSender(MediaTrack *track, std::shared_ptr<SendChain> chain, QObject *parent)
    : QObject(parent), m_track(track), m_kind(track ? track->kind() : QString()), m_chain(std::move(chain))
{
}

RtpSender::~RtpSender() = default;

RtpParameters RtpSender::parameters() const
{
    std::lock_guard lock(m_chain->mutex);
    return m_chain->params;
}

bool RtpSender::setParameters(const RtpParameters &parameters, MediaError *error)
{
    {
        // The lock ends with this block because apply takes the same non-recursive mutex and would
        // deadlock.
        std::lock_guard lock(m_chain->mutex);
        if (m_chain->closed) {
            if (error)
                *error = {QStringLiteral("InvalidStateError"), QStringLiteral("the connection is closed")};
            return false;
        }
        if (parameters.encodings.size() != m_chain->params.encodings.size()) {
            if (error)
                *error = {QStringLiteral("InvalidModificationError"), QStringLiteral("encodings cannot be added or removed")};
            return false;
        }
    }
    m_chain->apply(parameters);
    return true;
}

quint64 RtpSender::framesEncoded() const
{
    return m_chain->encoded.load();
}

quint32 RtpSender::ssrc() const
{
    std::lock_guard lock(m_chain->mutex);
    if (m_chain->closed || !m_chain->payloader)
        return 0;
    GstStructure *stats = nullptr;
    g_object_get(m_chain->payloader, "stats", &stats, nullptr);
    guint ssrc = 0;
    // The property read returns a copy of the structure, which must be freed here.
    if (stats) {
        gst_structure_get_uint(stats, "ssrc", &ssrc);
        gst_structure_free(stats);
    }
    return ssrc;
}

} // namespace tamvo::media
