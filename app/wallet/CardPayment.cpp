/*
 * Pays one coin purchase by card, either with a saved card or with a newly typed one. load()
 * fetches the saved cards and the setup for new ones. pay() then sends the id of the chosen card,
 * or first has CardTokenIo turn the typed data into a token; both ways meet in send(). A pending
 * purchase is handed to WaitPurchase, and any other result goes straight to onPurchaseDone().
 * m_selected separates the two ways: an id stands for a saved card, empty for the form. redraw()
 * rebuilds the view around the one form that is kept throughout.
 */
#include "wallet/CardPayment.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "ui/Message.h"
#include "ui/UiButtons.h"
#include "ui/UiFields.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"
#include "wallet/CardTokenIo.h"
#include "wallet/PayInput.h"
#include "wallet/WaitPurchase.h"

#include <QCheckBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
// A missing field reads as empty text.
QString trimmedText(const Field *f)
{
    return f ? f->text().trimmed() : QString();
}
} // namespace

// The order matters: redraw() asks m_wait whether a purchase is being watched and moves m_form,
// and field() finds nothing until the form is assigned. The first redraw() shows only a spinner,
// as load() has not answered yet.
CardPayment::CardPayment(const QJsonObject &body, qint64 coins, qint64 sitePriceCentavos, QWidget *parent)
    : WalletPage(t(QStringLiteral("Cartão de crédito")), parent), m_body(body), m_coins(coins), m_price(sitePriceCentavos)
{
    setObjectName(QStringLiteral("cardPayment"));
    m_wait = new WaitPurchase(this);
    connect(m_wait, &WaitPurchase::changed, this, [this] { redraw(); });
    connect(m_wait, &WaitPurchase::done, this, &CardPayment::onPurchaseDone);
    // The form lives as long as the page, so nothing typed is lost when the
    // page switches between saved cards, the form and the waiting view.
    m_form = newCardForm();
    const QJsonObject user = Session::instance()->user();
    // Prefilled once here and not in redraw(), so a correction by the buyer survives every
    // rebuild.
    field(QStringLiteral("cardHolder"))->setText(textOf(user.value(QStringLiteral("name"))).toUpper());
    field(QStringLiteral("cardBirth"))->setText(PayInput::brDate(textOf(user.value(QStringLiteral("birthDate")))));
    // The eighth digit starts the lookup. m_lastCep holds the last one looked up this way, so
    // removing a digit and typing it again does not send a second request; Enter in the field
    // still does.
    connect(field(QStringLiteral("cardCep")), &Field::textChanged, this, [this](const QString &text) {
        const QString cep = PayInput::digits(text);
        if (cep.size() == 8 && cep != m_lastCep) {
            m_lastCep = cep;
            lookupCep();
        }
    });
    redraw();
    load();
}

// Finds fields by object name inside the form, wherever the form currently sits. A name that does
// not exist gives null, and most callers use the result directly, so the names here and in
// newCardForm() have to agree.
Field *CardPayment::field(const QString &name) const
{
    return m_form ? m_form->findChild<Field *>(name) : nullptr;
}

// For fields that need only a label, a length, an icon and perhaps a mask. The CVV and the CEP are
// built by hand because they also need hidden text, or a spinner and an action on Enter.
Field *CardPayment::makeField(const QString &name, const QString &label, int maxLength, char16_t icon, const char *mask,
                              bool digits)
{
    auto *f = new Field({.label = label, .keyboard = digits ? Qt::ImhDigitsOnly : Qt::ImhNone, .prefixIcon = icon,
                         .maxLength = maxLength});
    f->setObjectName(name);
    if (mask)
        new DigitsMask(QString::fromLatin1(mask), f->lineEdit());
    m_all.append(f);
    return f;
}

// Builds the form once. The object names given here are how field(), problem(), pay() and redraw()
// reach its parts.
QWidget *CardPayment::newCardForm()
{
    auto *form = new QWidget(this);
    form->setObjectName(QStringLiteral("cardForm"));
    // The form is a child of the page but not in any layout yet, so without this it would show up
    // in the page's corner before redraw() places it.
    form->hide();
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // Puts two widgets side by side, sharing the width by their stretch values: 1 and 2 give the
    // second twice the room of the first.
    auto pair = [](QWidget *a, int sa, QWidget *b, int sb) {
        auto *row = new QHBoxLayout;
        row->setSpacing(Tokens::spaceSm);
        row->addWidget(a, sa);
        row->addWidget(b, sb);
        return row;
    };
    Field *number = makeField(QStringLiteral("cardNumber"), t(QStringLiteral("Número do cartão")), 0, WalletIcons::card,
                              PayInput::cardPattern, true);
    col->addWidget(number);
    Field *expiry = makeField(QStringLiteral("cardExpiry"), t(QStringLiteral("Validade")), 0, 0, PayInput::expiryPattern, true);
    expiry->lineEdit()->setPlaceholderText(t(QStringLiteral("MM/AA")));
    auto *cvv = new Field({.label = t(QStringLiteral("CVV")), .obscure = true, .keyboard = Qt::ImhDigitsOnly, .maxLength = 4});
    cvv->setObjectName(QStringLiteral("cardCvv"));
    // Accepts zero to four digits so that the text can be edited freely. The demand for at least
    // three is made later, in problem().
    cvv->lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), cvv->lineEdit()));
    m_all.append(cvv);
    col->addLayout(pair(expiry, 1, cvv, 1));
    col->addWidget(makeField(QStringLiteral("cardHolder"), t(QStringLiteral("Nome impresso no cartão")), 60, WalletIcons::person));
    col->addWidget(makeField(QStringLiteral("cardCpf"), t(QStringLiteral("CPF do titular")), 0, WalletIcons::badge,
                             PayInput::cpfPattern, true));
    Field *birth = makeField(QStringLiteral("cardBirth"), t(QStringLiteral("Nascimento do titular")), 0, WalletIcons::cake,
                             PayInput::datePattern, true);
    birth->lineEdit()->setPlaceholderText(t(QStringLiteral("DD/MM/AAAA")));
    col->addWidget(birth);
    col->addWidget(new SectionTitle(t(QStringLiteral("Endereço da fatura"))));
    m_cepSpinner = new Spinner(16);
    m_cepSpinner->hide();
    // Enter repeats the lookup even for the same CEP, which is the way to try again after an
    // error.
    auto *cep = new Field({.label = t(QStringLiteral("CEP")), .keyboard = Qt::ImhDigitsOnly, .prefixIcon = WalletIcons::place,
                           .suffix = m_cepSpinner, .submit = [this] { lookupCep(); }});
    cep->setObjectName(QStringLiteral("cardCep"));
    new DigitsMask(QString::fromLatin1(PayInput::cepPattern), cep->lineEdit());
    m_all.append(cep);
    col->addWidget(cep);
    col->addWidget(makeField(QStringLiteral("cardStreet"), t(QStringLiteral("Rua")), 150));
    col->addLayout(pair(makeField(QStringLiteral("cardNumberAddr"), t(QStringLiteral("Número")), 20), 1,
                        makeField(QStringLiteral("cardComplement"), t(QStringLiteral("Complemento")), 100), 2));
    col->addWidget(makeField(QStringLiteral("cardDistrict"), t(QStringLiteral("Bairro")), 80));
    Field *uf = makeField(QStringLiteral("cardUf"), t(QStringLiteral("UF")), 2);
    // Small letters may be typed; pay() turns them into capitals before sending.
    uf->lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z]{0,2}")), uf->lineEdit()));
    col->addLayout(pair(makeField(QStringLiteral("cardCity"), t(QStringLiteral("Cidade")), 80), 3, uf, 1));
    auto *save = new QCheckBox(t(QStringLiteral("Guardar este cartão para as próximas compras")));
    save->setObjectName(QStringLiteral("cardSave"));
    // The box is ticked before the signal is connected, so this does not reach m_saveCard. The
    // member's starting value has to match the ticked box.
    save->setChecked(true);
    connect(save, &QCheckBox::toggled, this, [this](bool on) { m_saveCard = on; });
    col->addWidget(save);
    col->addWidget(walletText(QStringLiteral("cardSaveNote"),
                              t(QStringLiteral("Guardamos só um código do banco e o final do cartão, nunca o número.")),
                              AppTheme::body(Tokens::textSm), ColorRole::muted));
    return form;
}

void CardPayment::load()
{
    QPointer<CardPayment> self(this);
    Message::guard(this, Api::get(QStringLiteral("/wallet/cards")), [self](bool ok, const QJsonValue &v) {
        if (!self)
            return;
        // Without the list there is nothing to pay with. The page closes with an empty result,
        // which reads as false, so the page that opened it stays open.
        if (!ok || !v.isObject()) {
            self->finish(QVariant());
            return;
        }
        const QJsonObject reply = v.toObject();
        const QJsonValue setup = reply.value(QStringLiteral("setup"));
        // An empty m_setup means no new card can be entered. Saved cards can still be paid with.
        self->m_setup = setup.isObject() ? std::optional(setup.toObject()) : std::nullopt;
        self->m_cards.clear();
        for (const QJsonValue &c : reply.value(QStringLiteral("cards")).toArray())
            if (c.isObject())
                self->m_cards.append(c.toObject());
        // The first saved card is chosen in advance. With none saved the selection stays empty,
        // and that brings up the form.
        self->m_selected = self->m_cards.isEmpty() ? std::nullopt
                                                   : std::optional(textOf(self->m_cards.first().value(QStringLiteral("id"))));
        const QJsonValue last = reply.value(QStringLiteral("lastPayer"));
        Field *cpf = self->field(QStringLiteral("cardCpf"));
        // The last payer's CPF goes only into an empty field, so it does not replace anything
        // typed. It is formatted with the same pattern the field's mask uses.
        if (last.isObject() && cpf->text().isEmpty())
            cpf->setText(DigitsMask::format(QString::fromLatin1(PayInput::cpfPattern), textOf(last[QStringLiteral("cpf")])));
        // Has to be set before redraw(), which otherwise draws the spinner again.
        self->m_loaded = true;
        self->redraw();
    });
}

// Called on the eighth digit and on Enter. An incomplete CEP is ignored, and so is a call while
// another lookup runs.
void CardPayment::lookupCep()
{
    const QString cep = PayInput::digits(field(QStringLiteral("cardCep"))->text());
    if (cep.size() != 8 || m_cepBusy)
        return;
    m_cepBusy = true;
    m_cepSpinner->show();
    QPointer<CardPayment> self(this);
    Api::get(Api::path(QStringLiteral("/wallet/cep/{}"), {cep}))->then(this, [self](const ApiResult &r) {
        if (!self)
            return;
        // Reset before the result is examined, so that a failed lookup also removes the spinner
        // and allows another try.
        self->m_cepBusy = false;
        self->m_cepSpinner->hide();
        if (!r.ok()) {
            Message::error(self, r.error());
            return;
        }
        if (!r.value().isObject())
            return;
        const QJsonObject a = r.value().toObject();
        // Fills a field only if the reply has text for it. A CEP can cover a whole town and come
        // without street or district, and then what the buyer typed must stay.
        auto fill = [&](const char *key, const char *name) {
            const QJsonValue v = a.value(QLatin1String(key));
            if (v.isString() && !v.toString().isEmpty())
                self->field(QLatin1String(name))->setText(v.toString());
        };
        fill("street", "cardStreet");
        fill("district", "cardDistrict");
        // City and UF are written without that test, so they do not keep the values of an earlier
        // CEP.
        self->field(QStringLiteral("cardCity"))->setText(textOf(a.value(QStringLiteral("city"))));
        self->field(QStringLiteral("cardUf"))->setText(textOf(a.value(QStringLiteral("state"))));
    });
}

// Worked example with today in March 2030: a card marked 03/30 gives 1 April on both sides and
// passes, while 02/30 gives 1 March against 1 April and has expired. For 12/30 addMonths() carries
// over into January 2031. The month must be from 1 to 12, which problem() checks before calling,
// and two-digit years are read as 2000 to 2099.
bool CardPayment::expiryCurrent(int month, int year2, const QDate &today)
{
    // The first day of the month after the expiry against the one after
    // this month: a card that expires this month still passes.
    const QDate after = QDate(2000 + year2, month, 1).addMonths(1);
    const QDate now = QDate(today.year(), today.month(), 1).addMonths(1);
    return after >= now;
}

// Checks the form from top to bottom and returns the first complaint, so the buyer sees one
// message at a time. An empty result means the form can be sent.
std::optional<QString> CardPayment::problem() const
{
    const QString number = PayInput::digits(field(QStringLiteral("cardNumber"))->text());
    // Only the number of digits is checked here; spaces from the mask do not count.
    if (number.size() < 13 || number.size() > 19)
        return t(QStringLiteral("Número do cartão inválido"));
    static const QRegularExpression expiryForm(QStringLiteral("^(\\d{2})/(\\d{2})$"));
    const auto m = expiryForm.match(field(QStringLiteral("cardExpiry"))->text());
    // A text that does not match gives month 0, so nothing is read from an incomplete expiry.
    const int month = m.hasMatch() ? m.captured(1).toInt() : 0;
    if (!m.hasMatch() || month < 1 || month > 12)
        return t(QStringLiteral("Confira a validade do cartão (MM/AA)"));
    if (!expiryCurrent(month, m.captured(2).toInt(), QDate::currentDate()))
        return t(QStringLiteral("Este cartão está vencido"));
    static const QRegularExpression cvvForm(QStringLiteral("^\\d{3,4}$"));
    if (!cvvForm.match(field(QStringLiteral("cardCvv"))->text()).hasMatch())
        return t(QStringLiteral("Confira o código de segurança (CVV)"));
    if (!PayInput::twoWords(field(QStringLiteral("cardHolder"))->text()))
        return t(QStringLiteral("Informe o nome do titular como está no cartão"));
    if (!PayInput::validCpf(field(QStringLiteral("cardCpf"))->text()))
        return t(QStringLiteral("CPF inválido"));
    // The same conversion is used in pay() for the value that is sent, so a date that passes here
    // can be converted there.
    if (!PayInput::isoDate(field(QStringLiteral("cardBirth"))->text()))
        return t(QStringLiteral("Confira a data de nascimento do titular"));
    if (PayInput::digits(field(QStringLiteral("cardCep"))->text()).size() != 8)
        return t(QStringLiteral("Confira o CEP"));
    static const QRegularExpression ufForm(QStringLiteral("^[A-Za-z]{2}$"));
    // The complement is not in this list and may stay empty.
    for (const char *name : {"cardStreet", "cardNumberAddr", "cardDistrict", "cardCity"})
        if (trimmedText(field(QLatin1String(name))).isEmpty())
            return t(QStringLiteral("Preencha o endereço da fatura do cartão"));
    // The UF is tested by its form, exactly two letters, and shares the address message with the
    // fields above.
    if (!ufForm.match(trimmedText(field(QStringLiteral("cardUf")))).hasMatch())
        return t(QStringLiteral("Preencha o endereço da fatura do cartão"));
    return std::nullopt;
}

void CardPayment::setBusy(bool busy)
{
    m_busy = busy;
    redraw();
}

// A saved card skips the form checks and CardTokenIo and is sent by its id alone. A new card needs
// m_setup, a form without complaints and a token, in that order, before anything is posted.
void CardPayment::pay()
{
    // Stops a second tap from paying twice while the first request is running.
    if (m_busy)
        return;
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    if (m_selected) {
        setBusy(true);
        send({{QStringLiteral("id"), *m_selected}});
        return;
    }
    if (!m_setup) {
        Message::show(this, t(QStringLiteral("Cartão indisponível no momento. Use o Pix.")), true);
        return;
    }
    // Checked before the busy state begins, so a complaint leaves the form as it is, ready to be
    // corrected.
    if (const auto why = problem()) {
        Message::show(this, *why, true);
        return;
    }
    setBusy(true);
    // problem() has already ensured the form MM/AA, so the first and last two characters are month
    // and year: "03/30" becomes "03" and "2030".
    const QString expiry = field(QStringLiteral("cardExpiry"))->text();
    // The card number and the CVV go into this request to CardTokenIo and nowhere else. The
    // purchase sent afterwards carries the token instead, and new code should keep it that way.
    const QJsonObject request{
        {QStringLiteral("bank"), m_setup->value(QStringLiteral("bank"))},
        {QStringLiteral("account"), m_setup->value(QStringLiteral("account"))},
        {QStringLiteral("sandbox"), m_setup->value(QStringLiteral("sandbox")) == QJsonValue(true)},
        {QStringLiteral("number"), PayInput::digits(field(QStringLiteral("cardNumber"))->text())},
        {QStringLiteral("cvv"), field(QStringLiteral("cardCvv"))->text()},
        {QStringLiteral("month"), expiry.left(2)},
        {QStringLiteral("year"), QStringLiteral("20") + expiry.right(2)},
        {QStringLiteral("holderName"), trimmedText(field(QStringLiteral("cardHolder")))},
        {QStringLiteral("holderDocument"), PayInput::digits(field(QStringLiteral("cardCpf"))->text())},
        {QStringLiteral("reuse"), m_saveCard},
    };
    QPointer<CardPayment> self(this);
    CardTokenIo::cardToken(request, [self](const QJsonObject &reply) {
        if (!self)
            return;
        // Anything but a plain true counts as failure. The busy state ends first, so the buyer can
        // correct the data and try again.
        if (reply.value(QStringLiteral("ok")) != QJsonValue(true)) {
            self->setBusy(false);
            Message::show(self, CardTokenIo::tokenError(textOf(reply.value(QStringLiteral("error")))), true);
            return;
        }
        auto text = [&](const char *name) { return trimmedText(self->field(QLatin1String(name))); };
        // What the service receives: the token, mask and brand from the reply, plus the holder and
        // the billing address. "number" is the house number in the street here, not the card
        // number as in the request above.
        QJsonObject card{
            {QStringLiteral("token"), reply.value(QStringLiteral("token"))},
            {QStringLiteral("mask"), reply.value(QStringLiteral("mask"))},
            {QStringLiteral("brand"), reply.value(QStringLiteral("brand"))},
            {QStringLiteral("save"), self->m_saveCard},
            {QStringLiteral("holderName"), text("cardHolder")},
            {QStringLiteral("cpf"), PayInput::digits(text("cardCpf"))},
            {QStringLiteral("birthDate"), PayInput::isoDate(text("cardBirth")).value_or(QString())},
            {QStringLiteral("zipCode"), PayInput::digits(text("cardCep"))},
            {QStringLiteral("street"), text("cardStreet")},
            {QStringLiteral("number"), text("cardNumberAddr")},
            {QStringLiteral("complement"), text("cardComplement")},
            {QStringLiteral("district"), text("cardDistrict")},
            {QStringLiteral("city"), text("cardCity")},
            {QStringLiteral("state"), text("cardUf").toUpper()},
        };
        self->send(card);
    });
}

// The last step for both kinds of card: the object holds either just an id or the token with the
// holder's data. The method and card are added to a copy, so m_body stays unchanged and a refused
// payment can be followed by another with the same purchase.
void CardPayment::send(const QJsonObject &card)
{
    QJsonObject body = m_body;
    body.insert(QStringLiteral("method"), QStringLiteral("CARD"));
    body.insert(QStringLiteral("card"), card);
    QPointer<CardPayment> self(this);
    Message::guard(this, Api::post(QStringLiteral("/wallet/purchase/site"), body), [self](bool ok, const QJsonValue &v) {
        if (!self)
            return;
        // Cleared directly rather than through setBusy(), which would rebuild the page once more
        // before the outcome has been looked at.
        self->m_busy = false;
        if (!ok || !v.isObject()) {
            self->redraw();
            return;
        }
        const QJsonObject purchase = v.toObject();
        // Only PENDING is worth waiting for. Every other status is treated as final.
        if (purchase.value(QStringLiteral("status")).toString() == QLatin1String("PENDING"))
            self->m_wait->start(purchase);
        else
            self->onPurchaseDone(purchase);
    });
}

// Reached from send() when the reply is already final, and from WaitPurchase when a pending
// purchase ends. Any status other than PAID counts as a refusal.
void CardPayment::onPurchaseDone(const QJsonObject &purchase)
{
    if (purchase.value(QStringLiteral("status")).toString() == QLatin1String("PAID")) {
        Message::show(this, t(QStringLiteral("Pagamento confirmado! As moedas já estão na sua carteira.")));
        finish(true);
        return;
    }
    // Has to come before redraw(), which keeps showing the waiting view as long as a purchase is
    // watched. After it the cards and the form come back with everything typed.
    m_wait->forget();
    redraw();
    Message::show(this, t(QStringLiteral("O cartão foi recusado. Confira os dados ou use outro cartão.")), true);
}

// Takes the digits of the mask and keeps the last four, so "**** 1234" gives 1234. With fewer than
// four digits it shows dots and not a misleading part.
QString CardPayment::last4(const QJsonObject &card)
{
    const QString d = PayInput::digits(textOf(card.value(QStringLiteral("mask"))));
    return d.size() >= 4 ? d.right(4) : QStringLiteral("••••");
}

// An empty id chooses the form. That is refused without m_setup, because a new card could not be
// turned into a token.
void CardPayment::select(const std::optional<QString> &cardId)
{
    if (m_busy || (!cardId && !m_setup))
        return;
    m_selected = cardId;
    redraw();
}

// Asks first, then deletes at the service, and changes the local list only once that has
// succeeded. The page can close during either step, so both callbacks test it again.
void CardPayment::removeCard(const QJsonObject &card)
{
    const QString id = textOf(card.value(QStringLiteral("id")));
    QPointer<CardPayment> self(this);
    Message::confirm(this, t(QStringLiteral("Apagar cartão")),
                     t(QStringLiteral("Apagar o cartão final {0}? Para usar de novo, é só digitar os dados outra vez."), {last4(card)}),
                     t(QStringLiteral("Apagar")), [self, id](bool yes) {
                         if (!yes || !self)
                             return;
                         Message::guard(self, Api::del(Api::path(QStringLiteral("/wallet/cards/{}"), {id})),
                                        [self, id](bool ok, const QJsonValue &) {
                                            if (!ok || !self)
                                                return;
                                            self->m_cards.removeIf([&](const QJsonObject &c) {
                                                return textOf(c.value(QStringLiteral("id"))) == id;
                                            });
                                            // If the chosen card was deleted, the first remaining
                                            // one takes its place, or the form if none is left.
                                            // With A and B saved and A chosen, deleting A selects
                                            // B, while deleting B leaves A chosen.
                                            if (self->m_selected == id)
                                                self->m_selected = self->m_cards.isEmpty()
                                                                       ? std::nullopt
                                                                       : std::optional(textOf(self->m_cards.first().value(QStringLiteral("id"))));
                                            self->redraw();
                                        });
                     });
}

QWidget *CardPayment::cardTile(const QJsonObject &card)
{
    const QString id = textOf(card.value(QStringLiteral("id")));
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    // An empty selection equals no id, so all tiles appear unchosen while the form is in use.
    const bool on = m_selected == id;
    h->addWidget(new IconView(on ? char16_t(0xe837) : char16_t(0xe836), 22, on ? ColorRole::orange : ColorRole::muted));
    h->addWidget(new IconView(WalletIcons::card, 22, ColorRole::text));
    auto *texts = new QVBoxLayout;
    const QString brand = textOf(card.value(QStringLiteral("brand")));
    // A card without a brand is titled with the word for card, in capitals like the brands.
    texts->addWidget(walletText(QStringLiteral("cardTitle"),
                                t(QStringLiteral("{0} final {1}"), {(brand.isEmpty() ? t(QStringLiteral("Cartão")) : brand).toUpper(), last4(card)}),
                                AppTheme::body(Tokens::textMd, QFont::Bold)));
    auto *holder = walletText(QStringLiteral("cardHolderLine"), textOf(card.value(QStringLiteral("holderName"))),
                              AppTheme::body(Tokens::textSm), ColorRole::muted);
    holder->setMaxLines(1);
    texts->addWidget(holder);
    h->addLayout(texts, 1);
    // The card is captured by value, because m_cards may be refilled or shortened while the tile
    // still exists.
    auto *del = new GhostButton(QString(), m_busy ? Action() : Action([this, card] { removeCard(card); }));
    del->setObjectName(QStringLiteral("cardDelete"));
    del->setIconGlyph(WalletIcons::del);
    del->setToolTip(t(QStringLiteral("Apagar cartão")));
    h->addWidget(del);
    auto *tile = new Panel(row);
    tile->setObjectName(QStringLiteral("card_") + id);
    if (!m_busy)
        tile->setTapAction([this, id] { select(id); });
    return tile;
}

// Draws one of three views: a spinner until load() has answered, the waiting notice while a
// purchase is watched, or the choice of card. The form may still be a child of the previous
// content, and Qt deletes children with their parent, so it is taken back by the page before
// setContent() is called.
void CardPayment::redraw()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("cardContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(Tokens::spaceMd, Tokens::spaceMd, Tokens::spaceMd, Tokens::spaceLg);
    col->setSpacing(Tokens::spaceMd);
    // The form is kept aside while another content shows.
    m_form->setParent(this);
    m_form->hide();
    if (!m_loaded) {
        col->addStretch(1);
        col->addWidget(new Spinner(28), 0, Qt::AlignCenter);
        col->addStretch(1);
        setContent(content);
        return;
    }
    col->addWidget(WalletUi::priceHeader(Format::money(m_price),
                                         t(QStringLiteral("{0} moedas · à vista"), {Format::coins(double(m_coins))}), 26));
    // This view has no pay button, so a second payment cannot be started while the first is
    // undecided.
    if (m_wait->watched()) {
        col->addWidget(new Spinner(28), 0, Qt::AlignCenter);
        col->addWidget(walletText(QStringLiteral("cardWaiting"),
                                  t(QStringLiteral("Pagamento em análise. As moedas entram assim que o banco do cartão confirmar.")),
                                  AppTheme::body(Tokens::textMd), ColorRole::muted, Qt::AlignHCenter));
        // Leaves with false, so the page that opened this one stays open. Nothing here cancels the
        // purchase.
        auto *back = new GhostButton(t(QStringLiteral("Voltar")), [this] { finish(false); });
        back->setObjectName(QStringLiteral("cardBack"));
        col->addWidget(back, 0, Qt::AlignHCenter);
        col->addStretch(1);
        setContent(content);
        return;
    }
    // With no saved cards there is nothing to choose between, so the list and the row for another
    // card are left out and the form appears at once.
    if (!m_cards.isEmpty()) {
        col->addWidget(new SectionTitle(t(QStringLiteral("Seus cartões"))));
        for (const QJsonObject &card : std::as_const(m_cards))
            col->addWidget(cardTile(card));
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        // The reverse of the test in cardTile(): this row is the chosen one when no card id is
        // selected.
        h->addWidget(new IconView(m_selected ? char16_t(0xe836) : char16_t(0xe837), 22,
                                  m_selected ? ColorRole::muted : ColorRole::orange));
        h->addWidget(new IconView(WalletIcons::addCard, 22));
        h->addWidget(walletText(QStringLiteral("otherCardText"), t(QStringLiteral("Usar outro cartão")),
                                AppTheme::body(Tokens::textMd, QFont::Bold)),
                     1);
        auto *other = new Panel(row);
        other->setObjectName(QStringLiteral("cardOther"));
        // Without m_setup the row is still shown but cannot be tapped, in line with the refusal in
        // select().
        if (!m_busy && m_setup)
            other->setTapAction([this] { select(std::nullopt); });
        col->addWidget(other);
    }
    if (!m_selected) {
        if (!m_setup) {
            col->addWidget(new EmptyState(WalletIcons::cardOff, t(QStringLiteral("Cartão indisponível no momento. Use o Pix."))));
        } else {
            // m_saveCard is used twice in one payment, as "reuse" for the token and later as
            // "save" for the purchase. Locking the box while busy keeps the two the same.
            m_form->findChild<QCheckBox *>(QStringLiteral("cardSave"))->setEnabled(!m_busy);
            // Adding the form to the layout makes it a child of this content, which is why the
            // next redraw() has to take it back first.
            col->addWidget(m_form);
            // A widget hidden explicitly stays hidden when its parent is shown, so the form must
            // be shown by hand.
            m_form->show();
        }
    }
    // The button works with a saved card or with the setup for a new one. With neither it stays
    // visible but has no action, below the notice that cards are unavailable.
    auto *payButton = new GradientButton(t(QStringLiteral("Pagar {0}"), {Format::money(m_price)}),
                                         m_selected || m_setup ? Action([this] { pay(); }) : Action());
    payButton->setObjectName(QStringLiteral("cardPay"));
    payButton->setIconGlyph(WalletIcons::lock);
    payButton->setExpand(true);
    payButton->setBusy(m_busy);
    col->addWidget(payButton);
    auto *safe = new QWidget;
    auto *h = new QHBoxLayout(safe);
    h->setContentsMargins(0, 0, 0, 0);
    h->addStretch(1);
    h->addWidget(new IconView(WalletIcons::shield, 16, ColorRole::muted));
    h->addWidget(walletText(QStringLiteral("cardSafe"), t(QStringLiteral("Pagamento seguro: o número do cartão não fica com o Tamvo.")),
                            AppTheme::body(Tokens::textSm), ColorRole::muted));
    h->addStretch(1);
    col->addWidget(safe);
    col->addStretch(1);
    setContent(content);
}

} // namespace tamvo::app
