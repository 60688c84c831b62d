/*
 * Covers the spending side of gifts: whether to ask first, the question itself, the request that
 * sends one gift, the running combo and the way to the coin shop. GiftConfirm::confirm() goes
 * through shouldAsk(), which answers from process-wide memory or from the service, and opens the
 * dialog only when needed. After a yes the gift sheet calls sendGift() and, on success,
 * GiftCombo::start(). Replies are bound to the I18n instance rather than the screen, so they are
 * handled even after the screen closes, and a QPointer decides what may still touch it.
 */
#include "live/GiftSend.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "core/Session.h"
#include "live/GiftCatalog.h"
#include "live/GiftImage.h"
#include "live/LiveFocus.h"
#include "live/LiveIcons.h"
#include "ui/Message.h"
#include "ui/Theme.h"
#include "ui/UiBase.h"
#include "ui/UiText.h"
#include "wallet/BuyCoins.h"
#include "wallet/WalletUi.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace tamvo::app {

namespace {


// One answer is held at a time; userId keeps it from being used for another account that signs in
// later.
struct RememberedAsk {
    QString userId;
    bool ask = true;
};
std::optional<RememberedAsk> &rememberedAsk()
{
    static std::optional<RememberedAsk> answer;
    return answer;
}

QString signedInId()
{
    return Json::id(Session::instance()->user().value(QStringLiteral("id")));
}

qint64 priceOf(const QJsonObject &gift)
{
    return Json::whole(gift.value(QStringLiteral("coins")), 0);
}

QString pricedText(const QJsonObject &gift)
{
    // The singular needs a JSON number equal to 1; 0, 2 or a value that is not a number takes the
    // plural text.
    const QJsonValue coins = gift.value(QStringLiteral("coins"));
    if (coins.isDouble() && coins.toDouble() == 1)
        return t(QStringLiteral("1 moeda"));
    return t(QStringLiteral("{0} moedas"), {Format::coins(double(priceOf(gift)))});
}

// Returns at once; `done` runs when the dialog finishes, with false for any ending other than
// acceptance.
void showConfirmDialog(QWidget *context, const QJsonObject &gift, const QString &toName,
                       std::function<void(bool)> done)
{
    QVBoxLayout *column = nullptr;
    QDialog *dialog = Message::dialog(context, QStringLiteral("giftConfirmDialog"), &column);

    auto *title = new TextView(t(QStringLiteral("Enviar presente?")), dialog);
    title->setObjectName(QStringLiteral("giftConfirmTitle"));
    title->setTextFont(TamvoTheme::display(18));
    column->addWidget(title);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new GiftImage(gift, 48, dialog), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    const QString name = GiftCatalog::nameOf(gift);
    auto *question = new TextView(toName.isEmpty() ? t(QStringLiteral("Enviar {0}?"), {name})
                                                   : t(QStringLiteral("Enviar {0} para {1}?"), {name, toName}),
                                  dialog);
    question->setObjectName(QStringLiteral("giftConfirmQuestion"));
    question->setTextFont(AppTheme::body(15, QFont::Bold));
    texts->addWidget(question);
    auto *priceRow = new QHBoxLayout;
    priceRow->setSpacing(4);
    auto *coin = new IconView(LiveIcons::coin, 16, ColorRole::custom, dialog);
    coin->setRole(ColorRole::custom, LiveColors::gold);
    priceRow->addWidget(coin);
    auto *price = new TextView(pricedText(gift), dialog);
    price->setObjectName(QStringLiteral("giftConfirmPrice"));
    price->setTextFont(AppTheme::body(13.5, QFont::DemiBold));
    price->setRole(ColorRole::muted);
    priceRow->addWidget(price, 1);
    texts->addLayout(priceRow);
    row->addLayout(texts, 1);
    column->addLayout(row);

    auto *again = new QCheckBox(t(QStringLiteral("Não perguntar novamente")), dialog);
    again->setObjectName(QStringLiteral("giftConfirmAgain"));
    again->setChecked(true);
    again->setStyleSheet(QStringLiteral("QCheckBox::indicator:checked { background: %1; border-radius: 3px; }")
                             .arg(TamvoPalette::brandOrange().name()));
    column->addWidget(again);

    Message::answers(dialog, column, {QStringLiteral("giftConfirmCancel"), t(QStringLiteral("Cancelar"))},
                     {QStringLiteral("giftConfirmSend"), t(QStringLiteral("Enviar"))}, LiveColors::gold);
    QObject::connect(dialog, &QDialog::finished, dialog, [again, done = std::move(done)](int code) {
        const bool yes = code == QDialog::Accepted;
        // The tick counts only together with a yes: cancelling with the box still checked keeps
        // the question on for the next gift.
        if (yes && again->isChecked()) {
            // Remembered at once: the setting's request may fail, the answer holds.
            rememberedAsk() = RememberedAsk{signedInId(), false};
            Api::put(QStringLiteral("/wallet/gifts/confirm"), {{QStringLiteral("confirm"), false}});
        }
        done(yes);
    });
    dialog->open();
}

} // namespace

GiftComboValue *GiftCombo::current()
{
    // Created on first use and owned by the I18n instance, so all callers listen to the same
    // object.
    static auto *value = new GiftComboValue(I18n::instance());
    return value;
}

void GiftComboValue::set(std::optional<GiftCombo> value)
{
    // Clearing an empty combo stays silent, while a combo equal to the last one is still
    // announced.
    if (!value && !m_value)
        return;
    m_value = std::move(value);
    emit changed();
}

void GiftCombo::start(const QJsonObject &gift, const QString &liveId, const QString &to)
{
    // The fields take `to` before liveId, the reverse of the parameters; both are strings, so a
    // swap would compile.
    current()->set(GiftCombo{gift, to, liveId, 1});
}

void GiftConfirm::shouldAsk(QObject *context, std::function<void(bool)> done)
{
    // Read before the request, so the answer is filed under the user it was asked for even if the
    // session changes meanwhile.
    const QString id = signedInId();
    if (const auto &known = rememberedAsk(); known && known->userId == id) {
        done(known->ask);
        return;
    }
    QPointer<QObject> alive(context);
    Api::get(QStringLiteral("/wallet/gifts/mine"))->then(I18n::instance(), [id, alive, done](const ApiResult &r) {
        // Only a literal false turns the question off; a failed request, a missing field or null
        // all mean asking.
        const bool ask = !r.ok() || r.value().toObject().value(QStringLiteral("confirm")) != QJsonValue(false);
        rememberedAsk() = RememberedAsk{id, ask};
        // The answer is kept even when the context is gone, but `done` is then not called.
        if (alive)
            done(ask);
    });
}

void GiftConfirm::confirm(QWidget *context, const QJsonObject &gift, const QString &toName,
                          std::function<void(bool)> done)
{
    QPointer<QWidget> screen(context);
    // With a remembered answer this runs before confirm() returns, otherwise after the reply.
    shouldAsk(context, [screen, gift, toName, done](bool ask) {
        if (!ask) {
            done(true);
            return;
        }
        if (!screen) {
            done(false);
            return;
        }
        showConfirmDialog(screen, gift, toName, done);
    });
}

void GiftConfirm::forget()
{
    rememberedAsk().reset();
}

namespace LiveExtras {

void sendGift(QWidget *context, const QJsonObject &gift, const QString &liveId, std::function<void()> onBuyCoins,
              const QString &toId, std::function<void(bool)> done)
{
    // Calling an empty std::function throws, so a missing `done` becomes one that does nothing.
    if (!done)
        done = [](bool) {};
    QPointer<QWidget> screen(context);
    const QJsonObject body{{QStringLiteral("GiftId"), gift.value(QStringLiteral("id"))},
                           {QStringLiteral("StreamerId"), toId},
                           {QStringLiteral("LiveId"), liveId},
                           {QStringLiteral("quantity"), 1}};
    Api::post(QStringLiteral("/wallet/gift"), body)->then(I18n::instance(), [screen, onBuyCoins, done](const ApiResult &r) {
        if (r.ok()) {
            if (screen)
                afterGift(r.value());
            done(true);
            return;
        }
        if (screen) {
            // The lack of coins is recognised by its message text, so this string has to match
            // what error().message() gives.
            if (r.error().message() == t(QStringLiteral("Moedas insuficientes"))) {
                Message::show(screen, t(QStringLiteral("Moedas insuficientes. Recarregue para enviar.")), true);
                if (onBuyCoins)
                    onBuyCoins();
            } else {
                Message::show(screen, r.error().message(), true);
            }
        }
        done(false);
    });
}

void afterGift(const QJsonValue &reply)
{
    // A reply without a usable level leaves the session's level as it is.
    const std::optional<qint64> level = Json::whole(reply.toObject().value(QStringLiteral("level")));
    if (level && Session::instance()->hasUser())
        Session::instance()->patchUser(QStringLiteral("level"), double(*level));
}

} // namespace LiveExtras

void openBuyCoins(QWidget *context, std::function<void()> closed)
{
    LiveFocus::cover();
    // Uncovered however the page ends, even when it never opened.
    auto once = std::make_shared<bool>(false);
    // Both endings hold their own copy of this function, so the flag lives in shared memory: the
    // first call finds false and uncovers, a later one finds true and returns. That keeps each
    // cover() paired with one uncover().
    auto uncover = [once, closed] {
        if (std::exchange(*once, true))
            return;
        LiveFocus::uncover();
        if (closed)
            closed();
    };
    auto *page = new BuyCoins;
    QObject::connect(page, &QObject::destroyed, [uncover] { uncover(); });
    openWalletPage(context, page, [uncover](const QVariant &) { uncover(); });
}

} // namespace tamvo::app
