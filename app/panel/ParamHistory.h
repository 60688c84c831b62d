#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>
#include <optional>

class QScrollArea;

namespace tamvo::app {

// A read-only list loaded once when the page opens, shown as cards in the
// order of the reply; a reply that is not a list (or a failure) shows the
// empty state.
class HistoryList : public QWidget {
    Q_OBJECT
public:
    bool isLoaded() const { return m_rows.has_value(); }
    QJsonArray rows() const { return m_rows.value_or(QJsonArray()); }

signals:
    void loaded();

protected:
    HistoryList(const QString &title, const QString &path, int maxWidth, QWidget *parent);
    virtual QWidget *emptyState() const = 0;
    virtual QWidget *card(const QJsonObject &row) const = 0;

private:
    void showRows();
    QScrollArea *m_scroll = nullptr;
    int m_maxWidth;
    std::optional<QJsonArray> m_rows;
};

// Who changed which platform parameters, and when.
class ParamHistory : public HistoryList {
    Q_OBJECT
public:
    explicit ParamHistory(QWidget *parent = nullptr);
    // "Sistema", or "nickname (@username)".
    static QString whoOf(const QJsonValue &user);
    // The changed keys' labels joined with " · ".
    static QString fieldsOf(const QJsonValue &fields);

protected:
    QWidget *emptyState() const override;
    QWidget *card(const QJsonObject &row) const override;
};

// Each time an administrator entered a broadcast invisibly, or started or
// stopped recording one.
class GhostHistory : public HistoryList {
    Q_OBJECT
public:
    explicit GhostHistory(QWidget *parent = nullptr);
    // "Começou a gravar", "Parou de gravar" or "Entrou invisível".
    static QString actionText(const QString &action);

protected:
    QWidget *emptyState() const override;
    QWidget *card(const QJsonObject &row) const override;
};

} // namespace tamvo::app
