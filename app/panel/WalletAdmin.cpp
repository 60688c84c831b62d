/*
 * Runs two wallet dialogs, one that adds to or takes from the earnings of a user or an agency and
 * one that gives coins to a user. Both take their frame from PanelForms::dialog, fill its body
 * with fields and open it without blocking; the work goes on in the handler of the finished
 * signal, which checks the entries and posts them. Adjusting earnings fetches the balance first,
 * so that dialog appears only after a good reply. The calling widget is held weakly, since it may
 * be gone when an answer arrives.
 */
#include "panel/WalletAdmin.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "panel/PanelUi.h"
#include "ui/Message.h"
#include "ui/UiFields.h"
#include "ui/UiText.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <memory>

namespace tamvo::app {

namespace {
constexpr char16_t kPaymentsGlyph = 0xef63;
constexpr char16_t kNotesGlyph = 0xe26c;
constexpr char16_t kCoinGlyph = 0xe263;

// The view is created without a parent and gets one when it is added to a dialog's layout, so each
// caller has to add it.
TextView *walletAdminLine(const QString &name, const QString &text, const QFont &font, ColorRole role)
{
    auto *v = new TextView(text);
    v->setObjectName(name);
    v->setTextFont(font);
    v->setRole(role);
    return v;
}

// Serves both the balance reply and the adjustment reply, which carry the figure under the same
// name. A reply that is not an object reads as an empty one.
qint64 earningsOf(const QJsonValue &reply)
{
    return Json::whole(reply.toObject().value(QStringLiteral("earningCentavos")), 0);
}
} // namespace

namespace PanelForms {

// Builds title, empty body and answer buttons in that order and returns the dialog unopened. The
// caller fills the layout written to `*body` and then calls open(); what it adds stays between the
// title and the buttons. `body` is written without a test, so it must not be null.
QDialog *dialog(QWidget *context, const QString &name, const QString &title, const QString &confirm, const QColor &confirmColor,
                QVBoxLayout **body)
{
    QVBoxLayout *column = nullptr;
    QDialog *dialog = Message::dialog(context, name, &column);
    dialog->setMinimumWidth(380);
    auto *titleLabel = new QLabel(title, dialog);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    // Without this, QLabel would detect markup in a title on its own and render it.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(TamvoTheme::display(17));
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);
    *body = new QVBoxLayout;
    (*body)->setSpacing(10);
    // The column takes ownership of the body layout, so callers must not delete it.
    column->addLayout(*body);
    Message::answers(dialog, column, {QStringLiteral("dialogCancel"), t(QStringLiteral("Cancelar"))},
                     {QStringLiteral("dialogAccept"), confirm}, confirmColor);
    return dialog;
}

} // namespace PanelForms

namespace WalletAdmin {

// Asks for the present balance and builds the dialog in the reply, so the figure on show is the
// one the service just gave. Nothing opens if the request fails.
void adjustEarnings(QWidget *context, const QString &name, const QString &userId, const QString &agencyId)
{
    // The same ids go into the query for the balance and into the object posted later, which keeps
    // both requests on the same target. An empty id is left out, not sent as an empty string.
    QJsonObject target;
    ApiQuery query;
    if (!userId.isEmpty()) {
        target.insert(QStringLiteral("UserId"), userId);
        query.append({QStringLiteral("UserId"), userId});
    }
    if (!agencyId.isEmpty()) {
        target.insert(QStringLiteral("AgencyId"), agencyId);
        query.append({QStringLiteral("AgencyId"), agencyId});
    }
    QPointer<QWidget> screen(context);
    Message::guard(context, Api::get(QStringLiteral("/wallet/admin/balance"), query), [screen, name, target](bool ok, const QJsonValue &balance) {
        if (!ok || !screen)
            return;
        QVBoxLayout *body = nullptr;
        QDialog *dialog = PanelForms::dialog(screen, QStringLiteral("adjustDialog"), t(QStringLiteral("Ajustar ganhos")),
                                             t(QStringLiteral("Salvar")), TamvoPalette::of(screen).yellow, &body);
        body->addWidget(walletAdminLine(QStringLiteral("adjustName"), name, AppTheme::body(Tokens::textMd, QFont::Bold), ColorRole::text));
        body->addWidget(walletAdminLine(QStringLiteral("adjustNow"), t(QStringLiteral("Ganhos agora: {0}"), {Format::money(earningsOf(balance))}),
                                        AppTheme::body(Tokens::textMd), ColorRole::muted));
        // Shared by the chip handlers and the finished handler, which run after this function has
        // returned, when a local bool would be gone. It starts true to match the chip created as
        // selected.
        auto adding = std::make_shared<bool>(true);
        auto *chips = new QHBoxLayout;
        auto *add = new PanelChip(t(QStringLiteral("Adicionar")), true);
        add->setObjectName(QStringLiteral("adjustAdd"));
        auto *remove = new PanelChip(t(QStringLiteral("Remover")), false);
        remove->setObjectName(QStringLiteral("adjustRemove"));
        for (PanelChip *chip : {add, remove}) {
            // Each press sets both chips, so exactly one stays selected, and pressing the selected
            // one again changes nothing.
            QObject::connect(chip, &QPushButton::clicked, dialog, [adding, add, remove, chip] {
                *adding = chip == add;
                add->setSelected(*adding);
                remove->setSelected(!*adding);
            });
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        body->addLayout(chips);
        auto *amount = new Field({.label = t(QStringLiteral("Valor (R$)")), .keyboard = Qt::ImhFormattedNumbersOnly, .prefixIcon = kPaymentsGlyph});
        amount->setObjectName(QStringLiteral("adjustAmount"));
        body->addWidget(amount);
        auto *reason = new Field({.label = t(QStringLiteral("Motivo (aparece no extrato)")), .prefixIcon = kNotesGlyph, .maxLength = 180});
        reason->setObjectName(QStringLiteral("adjustReason"));
        body->addWidget(reason);
        body->addWidget(walletAdminLine(QStringLiteral("adjustNote"),
                                        t(QStringLiteral("Ao adicionar, o valor sai dos ganhos da plataforma; ao remover, volta para ela.")),
                                        AppTheme::body(Tokens::textSm), ColorRole::dim));
        // Cancelling ends here without a message. The fields are read through plain pointers,
        // which holds because they belong to the dialog that is sending this signal.
        QObject::connect(dialog, &QDialog::finished, dialog, [screen, target, adding, amount, reason](int code) {
            if (code != QDialog::Accepted || !screen)
                return;
            // The dialog is closed before the check: a wrong entry ends here.
            const qint64 centavos = Format::centavosOf(amount->text()).value_or(0);
            // Text that could not be read has become 0 through value_or and ends in the same
            // message as a zero entry. Only positive amounts go on, because the direction comes
            // from the chips alone.
            if (centavos <= 0) {
                Message::show(screen, t(QStringLiteral("Informe o valor")), true);
                return;
            }
            const QString why = reason->text().trimmed();
            // Spaces at the ends do not count: " ok " has two characters left and is refused.
            if (why.size() < 3) {
                Message::show(screen, t(QStringLiteral("Informe o motivo do ajuste")), true);
                return;
            }
            QJsonObject body = target;
            // The sign carries the direction: an entry of 1050 centavos goes out as 1050 when
            // adding and as -1050 when removing.
            body.insert(QStringLiteral("amountCentavos"), *adding ? centavos : -centavos);
            body.insert(QStringLiteral("reason"), why);
            // The total in the message is read from this reply, not worked out from the balance
            // fetched earlier, which may have changed while the dialog was open.
            Message::guard(screen, Api::post(QStringLiteral("/wallet/admin/adjustment"), body), [screen](bool ok, const QJsonValue &reply) {
                if (ok && screen)
                    Message::show(screen, t(QStringLiteral("Ajuste feito. Ganhos agora: {0}."), {Format::money(earningsOf(reply))}));
            });
        });
        dialog->open();
    });
}

// Opens straight away without asking for a balance first. The id names the account in the request,
// while nickname and username serve only the texts.
void giveCourtesyCoins(QWidget *context, const QJsonObject &user)
{
    if (!context)
        return;
    const QString id = Format::plain(user.value(QStringLiteral("id")));
    const QString nickname = Format::shown(user.value(QStringLiteral("nickname")), Format::nameLimit);
    const QString username = Format::shown(user.value(QStringLiteral("username")), Format::nameLimit);
    QVBoxLayout *body = nullptr;
    QDialog *dialog = PanelForms::dialog(context, QStringLiteral("courtesyDialog"), t(QStringLiteral("Moedas de cortesia")),
                                         t(QStringLiteral("Adicionar")), TamvoPalette::of(context).yellow, &body);
    body->addWidget(walletAdminLine(QStringLiteral("courtesyTo"), t(QStringLiteral("Para {0} (@{1})."), {nickname, username}),
                                    AppTheme::body(Tokens::textMd, QFont::Bold), ColorRole::text));
    body->addWidget(walletAdminLine(QStringLiteral("courtesyNote"),
                                    t(QStringLiteral("As moedas entram na carteira da conta e o valor delas sai dos ganhos da plataforma. No "
                                                     "extrato aparece como cortesia.")),
                                    AppTheme::body(13), ColorRole::muted));
    auto *count = new Field({.label = t(QStringLiteral("Quantidade de moedas")), .keyboard = Qt::ImhDigitsOnly, .prefixIcon = kCoinGlyph});
    count->setObjectName(QStringLiteral("courtesyCount"));
    // A sign, a point or a space can't be typed. The pattern also allows an empty field, which the
    // handler below has to catch. The field owns the validator.
    count->lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), count));
    body->addWidget(count);
    QPointer<QWidget> screen(context);
    QObject::connect(dialog, &QDialog::finished, dialog, [screen, id, username, count](int code) {
        if (code != QDialog::Accepted || !screen)
            return;
        bool ok = false;
        const int coins = count->text().toInt(&ok);
        // An empty field and a number above 2147483647 both make toInt report failure; 0 converts
        // but is stopped by the second test. "007" counts as 7.
        if (!ok || coins < 1) {
            Message::show(screen, t(QStringLiteral("Informe a quantidade de moedas")), true);
            return;
        }
        Message::guard(screen, Api::post(QStringLiteral("/wallet/admin/courtesy"), {{QStringLiteral("UserId"), id}, {QStringLiteral("coins"), coins}}),
                       [screen, coins, username](bool done, const QJsonValue &reply) {
                           // The first number is the amount given, taken from the entry; the last
                           // is the new total, taken from the reply. If the widget has gone, the
                           // message is skipped but the coins have still been given.
                           if (done && screen)
                               Message::show(screen, t(QStringLiteral("{0} moedas de cortesia para @{1}. Agora tem {2} moedas."),
                                                       {Format::coins(double(coins)), username,
                                                        Format::coins(reply.toObject().value(QStringLiteral("coins")))}));
                       });
    });
    // The handler is connected before the dialog opens, so no answer can be missed.
    dialog->open();
}

} // namespace WalletAdmin

} // namespace tamvo::app
