#pragma once

#include "wallet/WalletUi.h"

#include <QJsonArray>
#include <QJsonObject>
#include <optional>

class QCheckBox;

namespace tamvo::app {

class Field;
class GradientButton;
class Spinner;
class WaitPurchase;

// "Cartão de crédito": saved cards or a new card with the holder's data and
// billing address; a new card becomes a token through the card page before
// the purchase is sent. Closes with true when paid, false from "Voltar" of
// the waiting view.
class CardPayment : public WalletPage {
    Q_OBJECT
public:
    CardPayment(const QJsonObject &body, qint64 coins, qint64 sitePriceCentavos, QWidget *parent = nullptr);

    bool isLoaded() const { return m_loaded; }
    bool isBusy() const { return m_busy; }
    const std::optional<QString> &selected() const { return m_selected; }
    const QList<QJsonObject> &cards() const { return m_cards; }
    bool hasSetup() const { return m_setup.has_value(); }
    WaitPurchase *waiter() const { return m_wait; }
    // The first rule of the form that fails, or none.
    std::optional<QString> problem() const;
    void pay();
    void select(const std::optional<QString> &cardId);
    void removeCard(const QJsonObject &card);
    void lookupCep();
    Field *field(const QString &name) const;

    static QString last4(const QJsonObject &card);
    // Whether a "MM/AA" expiry has not passed (this month still counts).
    static bool expiryCurrent(int month, int year2, const QDate &today);

private:
    void load();
    void redraw();
    QWidget *cardTile(const QJsonObject &card);
    QWidget *newCardForm();
    Field *makeField(const QString &name, const QString &label, int maxLength = 0, char16_t icon = 0,
                     const char *mask = nullptr, bool digits = false);
    void onPurchaseDone(const QJsonObject &purchase);
    void send(const QJsonObject &card);
    void setBusy(bool busy);

    QJsonObject m_body;
    qint64 m_coins;
    qint64 m_price;
    bool m_loaded = false;
    bool m_busy = false;
    bool m_saveCard = true;
    bool m_cepBusy = false;
    QString m_lastCep;
    std::optional<QString> m_selected;
    std::optional<QJsonObject> m_setup;
    QList<QJsonObject> m_cards;
    QList<Field *> m_all;
    QWidget *m_form = nullptr;
    Spinner *m_cepSpinner = nullptr;
    WaitPurchase *m_wait = nullptr;
};

} // namespace tamvo::app
