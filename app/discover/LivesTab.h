#pragma once

#include "core/Api.h"
#include "core/Location.h"

#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <optional>

class QScrollArea;

namespace tamvo::app {

// The broadcasts the service picks for the user, as a grid of tiles paged
// 20 at a time; it reloads from the first page when a broadcast it opened
// closes.
class LivesTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int pageSize = 20;
    explicit LivesTab(QWidget *parent = nullptr);
    void load();
    void loadMore();
    void open(const QString &liveId);

    const std::optional<QList<QJsonObject>> &rows() const { return m_rows; }
    int page() const { return m_page; }
    bool more() const { return m_more; }
    bool loadingMore() const { return m_loadingMore; }
    QScrollArea *scrollArea() const { return m_scroll; }

signals:
    void redrawn();

private:
    void redraw();
    QScrollArea *m_scroll = nullptr;
    std::optional<QList<QJsonObject>> m_rows;
    int m_page = 1;
    bool m_more = false;
    bool m_loadingMore = false;
    int m_generation = 0;
};

// Broadcasts and people near the user: first the location's state and, when
// it is not granted, a prompt; then the coarse position goes to the service
// and the lists come with their distances, people 20 at a time.
class NearbyTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int pageSize = 20;
    explicit NearbyTab(QWidget *parent = nullptr);
    void start(bool ask = false);
    void load();
    void loadMore();
    void follow(const QString &personId);

    bool loading() const { return m_loading; }
    bool locationFailed() const { return m_locationFailed; }
    std::optional<LocationState> locationState() const { return m_state; }
    std::optional<Position> position() const { return m_position; }
    const QList<QJsonObject> &lives() const { return m_lives; }
    const QList<QJsonObject> &people() const { return m_people; }
    bool visibleNearby() const { return m_visible; }
    int page() const { return m_page; }
    bool more() const { return m_more; }
    bool loadingMore() const { return m_loadingMore; }
    QScrollArea *scrollArea() const { return m_scroll; }

signals:
    void redrawn();

private:
    void redraw();
    QWidget *prompt();
    ApiQuery queryFor(int page) const;
    QScrollArea *m_scroll = nullptr;
    std::optional<LocationState> m_state;
    bool m_loading = true;
    bool m_locationFailed = false;
    std::optional<Position> m_position;
    QList<QJsonObject> m_lives;
    QList<QJsonObject> m_people;
    bool m_visible = true;
    int m_page = 1;
    bool m_more = false;
    bool m_loadingMore = false;
    // Newest first page: a reply of an older one (or a next page that
    // crosses it) is dropped.
    int m_generation = 0;
    int m_starts = 0;
};

// The profile's switch for being seen nearby was saved: when it is on, the
// user is visible and location is allowed, the position goes to the service.
void nearbyVisibleChanged(bool on);

} // namespace tamvo::app
