/*
 * Keeps an ordered list of weak track pointers and filters it by kind on request. Each change made
 * through addTrack() or removeTrack() is announced with tracksChanged().
 */
#include "MediaStream.h"

#include <QUuid>

namespace tamvo::media {

MediaStream::MediaStream(const QString &id, QObject *parent)
    : QObject(parent), m_id(id.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : id)
{
}

// Skips tracks deleted since they were added, so callers get no null pointers.
QList<MediaTrack *> MediaStream::tracks() const
{
    QList<MediaTrack *> out;
    for (const auto &t : m_tracks)
        if (t)
            out.append(t);
    return out;
}

QList<MediaTrack *> MediaStream::videoTracks() const
{
    QList<MediaTrack *> out;
    for (MediaTrack *t : tracks())
        if (t->kind() == QLatin1String("video"))
            out.append(t);
    return out;
}

QList<MediaTrack *> MediaStream::audioTracks() const
{
    QList<MediaTrack *> out;
    for (MediaTrack *t : tracks())
        if (t->kind() == QLatin1String("audio"))
            out.append(t);
    return out;
}

// Null and tracks already present are ignored without a signal, so repeated calls are harmless.
void MediaStream::addTrack(MediaTrack *track)
{
    if (!track || tracks().contains(track))
        return;
    m_tracks.append(track);
    emit tracksChanged();
}

void MediaStream::removeTrack(MediaTrack *track)
{
    if (m_tracks.removeAll(track) > 0)
        emit tracksChanged();
}

} // namespace tamvo::media
