/*
 * Declares a QObject that groups tracks under one id, generated when none is given, and signals
 * additions and removals.
 */
#pragma once

#include "MediaTrack.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace tamvo::media {

// A group of tracks shown and sent together.
class TAMVO_ENGINE_EXPORT MediaStream : public QObject {
    Q_OBJECT
public:
    explicit MediaStream(const QString &id = {}, QObject *parent = nullptr);

    QString id() const { return m_id; }
    QList<MediaTrack *> tracks() const;
    QList<MediaTrack *> videoTracks() const;
    QList<MediaTrack *> audioTracks() const;
    void addTrack(MediaTrack *track);
    void removeTrack(MediaTrack *track);

signals:
    void tracksChanged();

private:
    QString m_id;
    // Weak pointers: the list does not keep tracks alive, and a deleted one reads as null.
    QList<QPointer<MediaTrack>> m_tracks;
};

} // namespace tamvo::media
