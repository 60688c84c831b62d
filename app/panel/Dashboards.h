#pragma once

#include "panel/Dashboard.h"

namespace tamvo::app {

// The signed-in streamer's earnings.
class StreamerDashboard : public DashboardBase {
    Q_OBJECT
public:
    explicit StreamerDashboard(QWidget *parent = nullptr);
    QString path() const override { return QStringLiteral("/dashboard/streamer"); }

protected:
    QList<QWidget *> build(const QJsonObject &data) override;
};

// One agency's finances; not embedded it is a page of its own.
class AgencyDashboard : public DashboardBase {
    Q_OBJECT
public:
    AgencyDashboard(const QString &agencyId, bool embedded, QWidget *parent = nullptr);
    QString path() const override;

protected:
    QList<QWidget *> build(const QJsonObject &data) override;

private:
    QString m_agencyId;
};

// The platform's finances.
class PlatformDashboard : public DashboardBase {
    Q_OBJECT
public:
    explicit PlatformDashboard(QWidget *parent = nullptr);
    QString path() const override { return QStringLiteral("/dashboard/platform"); }
    // "Compras de crédito": the price of the paid purchase rows.
    static qint64 paidCentavos(const QJsonArray &purchases);
    static QString providerName(const QJsonObject &row);

protected:
    QList<QWidget *> build(const QJsonObject &data) override;
};

// The profile's "Meus ganhos": the streamer dashboard in a page.
QWidget *streamerDashboardPage();

} // namespace tamvo::app
