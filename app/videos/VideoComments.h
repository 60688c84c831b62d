#pragma once

#include "videos/VideoRecord.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

namespace tamvo::app {

class LiveSpinner;

// The comments of one video: a list paged backwards by `createdAt`, an
// optional highlighted comment first, a composer, and a menu per comment
// (copy, delete, block or report). Shown in a sheet or embedded in the wide
// feed's side panel; the host hears the total after each post and delete.
class VideoComments : public QWidget {
    Q_OBJECT
public:
    using CountChanged = std::function<void(int total)>;
    static constexpr int kPage = 30;

    VideoComments(VideoRef video, CountChanged onCount, const QString &focusId, bool embedded,
                  QWidget *parent = nullptr);
    ~VideoComments() override;

    const QList<QJsonObject> &rows() const { return m_rows; }
    bool isLoading() const { return m_loading; }
    bool more() const { return m_more; }
    bool isSending() const { return m_sending; }
    int total() const { return m_total; }
    const QString &focusedId() const { return m_focusedId; }
    QPlainTextEdit *composer() const { return m_composer; }
    QScrollArea *list() const { return m_scroll; }

    void load();
    void send();
    void options(const QString &commentId);

    // The embedded composer, when one is on screen: the player page's
    // comments action focuses it instead of opening the sheet.
    static QWidget *focusTarget();

signals:
    void closeRequested();

private:
    void redraw();
    void removeRow(const QString &id);
    QWidget *rowWidget(const QJsonObject &row);
    void maybeLoadMore();

    VideoRef m_video;
    CountChanged m_onCount;
    QString m_focusId;
    bool m_embedded;
    QList<QJsonObject> m_rows;
    bool m_loading = true;
    bool m_more = true;
    bool m_sending = false;
    int m_total = 0;
    QString m_focusedId;
    QLabel *m_header = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_listColumn = nullptr;
    QLabel *m_empty = nullptr;
    LiveSpinner *m_spinner = nullptr;
    QPlainTextEdit *m_composer = nullptr;
    QWidget *m_sendButton = nullptr;
    LiveSpinner *m_sendSpinner = nullptr;
};

// Opens the comments of a video in a sheet; `closed` runs when it goes.
void showVideoComments(QWidget *context, VideoRef video, VideoComments::CountChanged onCount,
                       const QString &focusId = {}, std::function<void()> closed = {});

} // namespace tamvo::app
