#pragma once

#include "look/LiveFx.h"

#include <QFutureWatcher>
#include <QImage>
#include <QPointer>
#include <QWidget>

namespace tamvo::media {
class VideoRenderer;
}

namespace tamvo::app {

class FxStickerLayer;

// A broadcast's video with the streamer's effects drawn over it for viewers:
// fitted by the effects state (cover, or contain over a dark gradient),
// through its colour filter, with the emoji stickers over the faces. Each
// frame is fitted and filtered off the GUI thread, only where it shows.
class FxVideo : public QWidget {
    Q_OBJECT
public:
    FxVideo(media::VideoRenderer *renderer, const LiveFxState &state, bool mirror, QWidget *parent = nullptr);

    void setState(const LiveFxState &state);
    const LiveFxState &state() const { return m_state; }
    void setMirror(bool mirror);
    void setRenderer(media::VideoRenderer *renderer);
    // A still picture in place of a renderer's frames (a paused or demo picture).
    void setPicture(const QImage &picture);
    // A nearly opaque card over the video (its corners rounded by `corner`)
    // in the same window: the video under it, which shows only faintly, is
    // refreshed every few frames, so the card is not drawn again with each.
    void setCover(QWidget *cover, int corner);

    // The video's own size; empty before the first frame.
    QSize videoSize() const;
    // Where each emoji square goes for this state and size (tests and layout).
    struct Square {
        QString emoji;
        QRectF rect;
        double angle; // degrees, clockwise on screen
    };
    static QList<Square> layout(const LiveFxState &state, QSizeF area, QSizeF video, bool mirror);

signals:
    // A frame was made ready and will be painted.
    void framePrepared();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

public:
    // A frame fitted into an area: the part of it that shows, filtered, and
    // where it goes.
    struct Shown {
        QImage picture;
        QPoint at;
    };
    static Shown fit(const QImage &frame, QSize area, const LiveFxState &state, bool mirror);

private:
    void markOpaque();
    QImage currentFrame() const;
    void relayout(bool animate);
    // Fits the current frame off the GUI thread where it is filtered; a frame that arrives meanwhile is fitted next (frames in
    // between are skipped). Else the frame is drawn as it stands.
    void prepare();
    bool direct() const;
    // Asks for the frame to be painted: everywhere, or around the cover.
    void refresh();
    // Where a frame of `frame`'s size goes in `area`, scaled as the state fits it.
    static QRect placed(QSize frame, QSize area, const LiveFxState &state);
    // `frame` scaled to `place` (flipped left to right where `mirror`),
    // written into `target` inside `area` only.
    static void scaleInto(const QImage &frame, const QRect &place, const QRect &area, bool mirror, QImage &target);

    QPointer<media::VideoRenderer> m_renderer;
    QMetaObject::Connection m_frames;
    QMetaObject::Connection m_sizes;
    LiveFxState m_state;
    bool m_mirror = false;
    QImage m_picture;
    FxStickerLayer *m_stickers;
    QFutureWatcher<Shown> *m_fitting;
    bool m_again = false;
    Shown m_shown;
    QRect m_direct; // where the unfiltered frame goes; empty otherwise
    QImage m_frame; // the unfiltered frame shown
    QPointer<QWidget> m_cover;
    int m_coverCorner = 0;
    int m_sinceUnder = 0; // frames since the area under the cover was painted
};

} // namespace tamvo::app
