#pragma once

#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <optional>

class QLineEdit;
class QScrollArea;
class QTimer;
class QToolButton;

namespace tamvo::app {

class Field;

// The people section of Discover: suggestions to follow and a strip of
// broadcasts on air while nothing is searched, else the people whose name
// or handle matches, 20 a page; follow, open and unblock from the rows.
class PeopleSearch : public QWidget {
    Q_OBJECT
public:
    static constexpr int pageSize = 20;
    static constexpr int debounceMs = 350;
    explicit PeopleSearch(bool peopleFirst, QWidget *parent = nullptr);

    void load();
    void loadMore();
    void loadLives();
    // The field's actions: a change, the search key, the clear button.
    void typed();
    void submit();
    void clear();
    void follow(const QString &rowId);
    void openUser(const QString &rowId);
    void unblock(const QString &rowId);

    QString query() const { return m_query; }
    const std::optional<QList<QJsonObject>> &rows() const { return m_rows; }
    const QList<QJsonObject> &lives() const { return m_lives; }
    int page() const { return m_page; }
    bool more() const { return m_more; }
    bool loadingMore() const { return m_loadingMore; }
    QLineEdit *field() const;
    QScrollArea *scrollArea() const { return m_scroll; }

signals:
    void redrawn();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void redraw();
    QWidget *strip(QWidget *parent);
    bool m_peopleFirst;
    bool m_focused = false;
    Field *m_field = nullptr;
    QToolButton *m_clear = nullptr;
    QTimer *m_debounce = nullptr;
    QScrollArea *m_scroll = nullptr;
    QString m_query;
    std::optional<QList<QJsonObject>> m_rows;
    QList<QJsonObject> m_lives;
    int m_page = 1;
    bool m_more = false;
    bool m_loadingMore = false;
    int m_generation = 0;
};

} // namespace tamvo::app
