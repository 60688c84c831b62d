#pragma once

#include <QJsonObject>
#include <QList>
#include <QWidget>

class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace tamvo::app {

// What happened around the user's videos and profile: likes, comments and
// new followers, paged by date, with a follow-back button. Opening it marks
// the activity as seen.
class ActivityPage : public QWidget {
    Q_OBJECT
public:
    explicit ActivityPage(QWidget *parent = nullptr);

    void load(bool next = false);
    void open(const QJsonObject &item);
    void profile(const QJsonObject &item);
    void follow(const QJsonObject &item);

    const QList<QJsonObject> &items() const { return m_items; }
    bool isLoading() const { return m_loading; }
    bool more() const { return m_more; }

    // The action text of a row ("curtiu seu vídeo", ...).
    static QString actionOf(const QJsonObject &item);

signals:
    void loadedNow();

private:
    void redraw();

    QList<QJsonObject> m_items;
    bool m_loading = true;
    bool m_more = false;
    int m_nextLoads = 0;
    QTimer *m_reload;
    QScrollArea *m_scroll;
};

// The Messages tab's row that opens the activity and shows how much is unseen.
class ActivityEntry : public QWidget {
    Q_OBJECT
public:
    explicit ActivityEntry(QWidget *parent = nullptr);
    QString countText() const;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *) override;
};

// Opens what one activity points to: the follower's profile, or the video
// (with its comments for a comment). Each text may be empty.
void openActivity(QWidget *context, const QString &kind, const QString &username, const QString &videoId,
                  const QString &commentId);

} // namespace tamvo::app
