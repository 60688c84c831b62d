#pragma once

#include <QJsonObject>
#include <QWidget>
#include <optional>

class QLineEdit;
class QScrollArea;

namespace tamvo::app {

// "Contas bloqueadas": the users the signed-in user blocked, with a search
// by name or @ and an unblock button each.
class BlockedAccounts : public QWidget {
    Q_OBJECT
public:
    explicit BlockedAccounts(QWidget *parent = nullptr);
    void load();
    void unblock(const QString &id);
    void setSearch(const QString &text);
    const std::optional<QList<QJsonObject>> &rows() const { return m_rows; }
    // Whether a row passes the search text.
    static bool matches(const QJsonObject &row, const QString &search);

signals:
    void redrawn();

private:
    void redraw();
    std::optional<QList<QJsonObject>> m_rows;
    QString m_search;
    QScrollArea *m_scroll = nullptr;
    QLineEdit *m_field = nullptr;
    QWidget *m_fieldRow = nullptr;
};

} // namespace tamvo::app
