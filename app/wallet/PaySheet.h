#pragma once

#include "ui/BottomSheet.h"
#include "wallet/StorePurchase.h"

#include <QStringList>
#include <optional>

namespace tamvo::app {

// "Como você prefere pagar?": the store option when there is a product,
// then Pix, card and boleto in that order, each only when offered. Closes
// with "store", "PIX", "CARD" or "BOLETO", or nothing when dismissed.
class PaySheet : public BottomSheet {
    Q_OBJECT
public:
    struct Offer {
        qint64 coins = 0;
        QStringList methods;
        qint64 priceCentavos = 0;
        double discount = 0;
        std::optional<StoreProduct> product;
    };
    PaySheet(QWidget *context, const Offer &offer);
    static void ask(QWidget *context, const Offer &offer, std::function<void(const QString &method)> done);
};

} // namespace tamvo::app
