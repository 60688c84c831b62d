#pragma once

#include <QJsonObject>
#include <QWidget>
#include <optional>

class QScrollArea;
class QTabBar;
class QStackedWidget;
class QVBoxLayout;

namespace tamvo::app {

// One tab of the follow lists: who follows a user ("followers") or whom the
// user follows ("following"), paged 20 at a time.
class FollowTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int pageSize = 20;
    FollowTab(const QString &userId, const QString &kind, QWidget *parent = nullptr);

    void load();
    void loadMore();
    void follow(const QString &rowId);
    void openUser(const QString &rowId);

    const std::optional<QList<QJsonObject>> &rows() const { return m_rows; }
    const std::optional<QString> &error() const { return m_error; }
    int page() const { return m_page; }
    bool more() const { return m_more; }
    bool loadingMore() const { return m_loadingMore; }
    bool isMe() const;
    QScrollArea *scrollArea() const { return m_scroll; }

signals:
    void redrawn();

private:
    void redraw();
    int indexOf(const QString &rowId) const;
    QString m_userId;
    QString m_kind;
    std::optional<QList<QJsonObject>> m_rows;
    std::optional<QString> m_error;
    int m_page = 1;
    bool m_more = false;
    bool m_loadingMore = false;
    int m_request = 0;
    QScrollArea *m_scroll = nullptr;
};

// The follow lists of a user, on two tabs: "Seguidores" and "Seguindo".
class FollowListPage : public QWidget {
    Q_OBJECT
public:
    FollowListPage(const QString &userId, const QString &username, int initialTab, QWidget *parent = nullptr);
    FollowTab *tab(int index) const;
    int currentTab() const;
    QString title() const { return m_title; }

private:
    QString m_title;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_views = nullptr;
};

} // namespace tamvo::app
