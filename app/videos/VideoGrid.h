#pragma once

#include "videos/VideoRecord.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class QGridLayout;
class QTimer;

namespace tamvo::app {

class GhostButton;

// One user's videos as a grid of portrait tiles inside a scrolling page:
// pages by "Ver mais", polls every 4 s while a video is being prepared, and
// opens the viewer on the ready videos. Reloads when videos change and when
// its viewer closes.
class VideoGrid : public QWidget {
    Q_OBJECT
public:
    VideoGrid(const QString &userId, bool mine, QWidget *parent = nullptr);

    const std::optional<QList<VideoRef>> &rows() const { return m_rows; }
    int total() const { return m_total; }
    bool isPolling() const;
    void load();
    void loadMore();
    void open(const VideoRef &video);

private:
    void rebuild();

    QString m_userId;
    bool m_mine;
    std::optional<QList<VideoRef>> m_rows;
    int m_total = 0;
    int m_page = 1;
    bool m_loadingMore = false;
    // Replies older than the newest load are dropped.
    int m_loadSeq = 0;
    QTimer *m_refresh = nullptr;
    QWidget *m_content = nullptr;
};

// The signed-in user's own videos with a post button.
class MyVideos : public QWidget {
    Q_OBJECT
public:
    explicit MyVideos(QWidget *parent = nullptr);
    VideoGrid *grid() const { return m_grid; }

private:
    VideoGrid *m_grid = nullptr;
};

} // namespace tamvo::app
