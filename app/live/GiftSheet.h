#pragma once

#include "ui/BottomSheet.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <functional>
#include <optional>

class QGridLayout;
class QHBoxLayout;
class QScrollArea;

namespace tamvo::app {

class TextView;

// The sheet in which a viewer picks a paid gift and, with guests on stage,
// its recipient: the balance with a way to buy coins, up to four pinned
// favourites, the catalogue in a remembered order; a tap sends through the
// confirmation, and a sent gift becomes the quick-gift button's combo.
class GiftSheet : public BottomSheet {
    Q_OBJECT
public:
    static constexpr int maxFavourites = 4;
    static inline const QString orderKey = QStringLiteral("giftSheetOrder");

    // `recipients` (the streamer first) offers a choice from two entries.
    static GiftSheet *open(QWidget *context, const QString &giftId, const QString &liveId,
                           std::function<void()> onBuyCoins, const QList<QJsonObject> &recipients,
                           const QString &toId, std::function<void()> closed = {});

    // The catalogue in an order: "desc" by price down, "recent" by the
    // recent list then price, anything else by price up.
    static QJsonArray sorted(const QJsonArray &catalogue, const QString &order, const QStringList &recent);

    QString order() const { return m_order; }
    QStringList favourites() const { return m_favourites; }
    QString selected() const { return m_selected; }
    QString to() const { return m_to; }
    bool sending() const { return m_sending; }
    bool favouritesInFlight() const { return m_favouritesInFlight; }
    bool favouritesKnown() const { return m_mineKnown; }
    qint64 balance() const { return m_balance; }

    void setOrder(const QString &order);
    void toggleFavourite(const QString &id);
    // Adds or removes an id; false when the list is full.
    static bool flipFavourite(QStringList &favourites, const QString &id);
    void send(const QJsonObject &gift);
    void choose(const QString &recipientId);

private:
    GiftSheet(QWidget *context, const QString &giftId, const QString &liveId, std::function<void()> onBuyCoins,
              const QList<QJsonObject> &recipients, const QString &toId);
    void load();
    void redraw();
    void pushFavourites();
    QWidget *tile(const QJsonObject &gift);
    QString recipientName() const;
    bool hasChoice() const { return m_recipients.size() >= 2; }

    QString m_liveId;
    std::function<void()> m_onBuyCoins;
    QList<QJsonObject> m_recipients;
    std::optional<QJsonArray> m_catalogue;
    qint64 m_balance = 0;
    QString m_selected;
    QString m_to;
    bool m_sending = false;
    QString m_order = QStringLiteral("asc");
    QStringList m_favourites;
    QStringList m_recent;
    // Favourites go out one at a time: the list the service last accepted,
    // and whether a newer list waits for the one in flight.
    QStringList m_acceptedFavourites;
    bool m_favouritesInFlight = false;
    bool m_favouritesWaiting = false;
    // Until the service's favourites are known, toggles are kept to be laid
    // over them.
    bool m_mineKnown = false;
    QStringList m_earlyToggles;

    TextView *m_balanceText = nullptr;
    QWidget *m_recipientRow = nullptr;
    QWidget *m_content = nullptr;
    QScrollArea *m_gridScroll = nullptr;
    TextView *m_footer = nullptr;
};

} // namespace tamvo::app
