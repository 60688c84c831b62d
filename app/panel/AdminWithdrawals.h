#pragma once

#include "panel/AdminList.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

#include <functional>

namespace tamvo::app {

// The administrators' withdrawal requests, one status at a time: a waiting
// request is authorised (the service pays it by Pix), rejected with a note,
// or marked as paid outside.
class AdminWithdrawals : public QWidget {
    Q_OBJECT
public:
    // The statuses with their chip labels, in chip order.
    static QList<std::pair<QString, QString>> labels();
    // The label of an owner type; empty for one outside the table.
    static QString ownerLabel(const QJsonValue &ownerType);

    explicit AdminWithdrawals(QWidget *parent = nullptr);
    ~AdminWithdrawals() override;
    void load();
    void authorize(const QJsonObject &row);
    // "PAID" (paid outside) or "REJECTED", through its dialog.
    void finish(const QJsonObject &row, const QString &status);

    QString status() const { return m_status; }
    void choose(const QString &status);
    bool isLoading() const;
    const QJsonArray &rows() const { return m_rows; }
    AdminListBody *body() const { return m_body; }

private:
    void showRows(const QJsonArray &rows);
    QWidget *card(const QJsonObject &row);
    // While a dialog or call of a card runs, none of its buttons takes a
    // tap; a failure gives them back, a success leaves them off until the
    // reloaded list replaces the card.
    void setCardBusy(const QString &id, bool busy);
    // Sends a request's call once no other call for it is out and none has
    // decided it in this session. Both kinds of ids are kept for every page,
    // so a rebuilt list or a new page shows their cards off; when a call
    // ends every page hears of it.
    void send(const QString &id, const QString &path, const QJsonObject &body, std::function<void(const QJsonValue &reply)> done);
    static bool taken(const QString &id);
    static void settle(const QString &id, bool ok);
    AdminListBody *m_body = nullptr;
    QString m_status = QStringLiteral("PENDING");
    QJsonArray m_rows;
    NewestLoad m_load;
};

} // namespace tamvo::app
