#pragma once

#include "wallet/WalletUi.h"

#include <QJsonObject>
#include <optional>

class QComboBox;

namespace tamvo::app {

class Field;

// Earnings paid out by Pix, for a user ("USER"), an agency ("AGENCY") or the
// platform ("PLATFORM"): the balance, the limits, the request and the past
// requests. Every request waits for an administrator's authorisation.
class Withdraw : public WalletPage {
    Q_OBJECT
public:
    Withdraw(const QString &ownerType, const QString &agencyId, const QString &title, QWidget *parent = nullptr);

    void load();
    void submit();
    QString statementPath() const;
    bool platform() const { return m_owner == QLatin1String("PLATFORM"); }
    qint64 balance() const { return m_balance; }
    qint64 minimum() const { return m_minimum; }
    std::optional<qint64> dailyLimit() const { return m_daily; }
    const QList<QJsonObject> &rows() const { return m_rows; }
    bool isBusy() const { return m_busy; }
    Field *field(const QString &name) const;
    // The kinds of Pix key in the order offered: the value sent and its name.
    static QList<std::pair<QString, QString>> keyTypes();
    // The name of a kind of key as sent; an unknown one as it is.
    static QString keyTypeLabel(const QString &type);

signals:
    void loaded();

private:
    void redraw();
    QWidget *requestLine(const QJsonObject &row);

    QString m_owner;
    QString m_agencyId;
    QString m_keyType = QStringLiteral("CNPJ");
    qint64 m_balance = 0;
    qint64 m_minimum = 0;
    std::optional<qint64> m_daily;
    QList<QJsonObject> m_rows;
    bool m_busy = false;
    QWidget *m_form = nullptr;
};

} // namespace tamvo::app
