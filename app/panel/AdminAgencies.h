#pragma once

#include "panel/AdminList.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

class QCheckBox;

namespace tamvo::app {

class Field;
class PanelChip;

// The administrators' agencies: a status filter (waiting registrations
// first when there are any), search by name or CNPJ on submit, each
// approved agency's split and on/off switch, and the agency's page.
class AdminAgencies : public QWidget {
    Q_OBJECT
public:
    // The filter in chip order; the empty key is no filter.
    static QList<std::pair<QString, QString>> filters();

    explicit AdminAgencies(QWidget *parent = nullptr);
    void load();
    // Chooses a filter; the selected one again does nothing.
    void filter(const QString &status);
    // Switches an approved agency on or off.
    void toggle(const QJsonObject &row);

    QString status() const { return m_status; }
    bool isLoading() const;
    const QJsonArray &rows() const { return m_rows; }
    Field *search() const { return m_search; }
    AdminListBody *body() const { return m_body; }

private:
    void showRows(const QJsonArray &rows);
    QWidget *card(const QJsonObject &row);
    void relabelPending();
    Field *m_search = nullptr;
    AdminListBody *m_body = nullptr;
    QString m_status;
    QJsonArray m_rows;
    PanelChip *m_pendingChip = nullptr;
    NewestLoad m_load;
};

} // namespace tamvo::app
