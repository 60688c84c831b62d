#pragma once

#include "videos/PageSteps.h"
#include "videos/VideoRecord.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace tamvo::app {

class VideoButton;
class VideoPost;

// The full-screen pager of a list of videos, one player page each, opened
// from a grid or by id. It counts as a screen covering broadcasts while open
// and keeps its own copy of the list (the records are shared), so removals
// leave the caller's list alone. The two videos after the current one are
// fetched into the video cache.
class VideoViewer : public QWidget {
    Q_OBJECT
public:
    VideoViewer(QList<VideoRef> videos, int index, bool openComments = false, const QString &commentId = {},
                QWidget *parent = nullptr);
    ~VideoViewer() override;

    int current() const { return m_current; }
    int count() const { return int(m_list.size()); }
    VideoPost *page(int i) const;
    void showPage(int i);
    void remove(const VideoRecord *video);
    void close();

protected:
    void resizeEvent(QResizeEvent *) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    void preload(int i);
    void placePages();
    void refreshBack();
    void turn(int step);

    QList<VideoRef> m_list;
    int m_index;
    int m_current;
    bool m_openComments;
    QString m_commentId;
    QHash<QString, QPointer<VideoPost>> m_pages;
    VideoButton *m_back = nullptr;
    PageSteps m_steps;
    bool m_closed = false;
    // The cover level the viewer runs at: every page it builds plays at it.
    int m_level = 0;
};

// Fetches one video by id and opens it in the viewer, with its comments when
// asked (the given comment brought forward).
void openVideo(QWidget *context, const QString &videoId, bool openComments = false, const QString &commentId = {});

} // namespace tamvo::app
