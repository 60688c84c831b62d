#pragma once

#include "panel/AdminList.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

namespace tamvo::app {

// The administrators' reports: one status at a time, each report with what
// it says and where it happened, resolved, dismissed, or its account
// blocked and the report resolved in one go.
class AdminReports : public QWidget {
    Q_OBJECT
public:
    // The report reasons: key stored on the service, label shown (translated
    // on every read). The report sheet offers exactly these, in this order.
    static QList<std::pair<QString, QString>> reasons();
    // The statuses with their chip labels, in chip order.
    static QList<std::pair<QString, QString>> labels();

    explicit AdminReports(QWidget *parent = nullptr);
    void load();
    // Sets a report's status ("RESOLVED" or "DISMISSED") and loads again.
    void finish(const QJsonObject &report, const QString &status);
    // Blocks the reported account after a confirmation, then resolves it.
    void block(const QJsonObject &report);

    QString status() const { return m_status; }
    // Picks a status as its chip does.
    void choose(const QString &status);
    bool isLoading() const;
    const QJsonArray &reports() const { return m_reports; }
    AdminListBody *body() const { return m_body; }

private:
    void showRows(const QJsonArray &reports);
    QWidget *card(const QJsonObject &report);
    AdminListBody *m_body = nullptr;
    QString m_status = QStringLiteral("OPEN");
    QJsonArray m_reports;
    NewestLoad m_load;
};

} // namespace tamvo::app
