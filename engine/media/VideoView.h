#pragma once

#include "../EngineExport.h"

#include <QPointer>
#include <QWidget>

namespace tamvo::media {

class VideoRenderer;

// Draws a renderer's frames: filling the widget (cover) or fitted inside
// it (contain), optionally mirrored.
class TAMVO_ENGINE_EXPORT VideoView : public QWidget {
    Q_OBJECT
public:
    explicit VideoView(QWidget *parent = nullptr);

    void setRenderer(VideoRenderer *renderer);
    VideoRenderer *renderer() const { return m_renderer; }
    void setCover(bool cover);
    void setMirror(bool mirror);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<VideoRenderer> m_renderer;
    QMetaObject::Connection m_connection;
    bool m_cover = true;
    bool m_mirror = false;
};

} // namespace tamvo::media
