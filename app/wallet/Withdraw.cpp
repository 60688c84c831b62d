/*
 * Builds a payout page whose visible column is thrown away and rebuilt from member state on each
 * change. The constructor makes the input fields once, draws the page with zero amounts and starts
 * the load; three chained requests then fill the balance, limits and past requests, and the page
 * is drawn again. Submitting reads the fields, asks for confirmation, posts the request and, on
 * success, loads again. Amounts are whole centavos throughout. The busy flag and the long-lived
 * form are what carry over between redraws, so the form has to exist before the first redraw.
 */
#include "wallet/Withdraw.h"

#include "accounts/EmailVerify.h"
#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "ui/Message.h"
#include "ui/UiButtons.h"
#include "ui/UiFields.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

namespace tamvo::app {

// The owner type decides the shape of the form: the key type, key, holder and document inputs are
// created for the platform alone. The other owners get just the amount and the limit line.
Withdraw::Withdraw(const QString &ownerType, const QString &agencyId, const QString &title, QWidget *parent)
    : WalletPage(title, parent), m_owner(ownerType), m_agencyId(agencyId)
{
    setObjectName(QStringLiteral("withdraw"));
    // The fields outlive every redraw, so typing is never lost.
    m_form = new QWidget(this);
    // Until redraw() puts it in a layout, the form is a bare child of the page and would otherwise
    // show at its corner.
    m_form->hide();
    auto *col = new QVBoxLayout(m_form);
    col->setContentsMargins(0, 0, 0, 0);
    auto *amount = new Field({.label = t(QStringLiteral("Valor (R$)")), .keyboard = Qt::ImhFormattedNumbersOnly,
                              .prefixIcon = WalletIcons::payments});
    amount->setObjectName(QStringLiteral("withdrawAmount"));
    col->addWidget(amount);
    auto *limit = walletText(QStringLiteral("withdrawLimit"), QString(), AppTheme::body(Tokens::textSm), ColorRole::dim);
    col->addWidget(limit);
    if (platform()) {
        auto *type = new ChoiceBox;
        type->setObjectName(QStringLiteral("withdrawKeyType"));
        type->setToolTip(t(QStringLiteral("Tipo da chave")));
        // The box is filled before the signal is connected, so the automatic selection of the
        // first entry does not reach the handler. This works because m_keyType already starts as
        // CNPJ, the first entry of keyTypes(); a new first entry needs a new initial value too.
        for (const auto &[value, label] : keyTypes())
            type->addItem(label, value);
        connect(type, &QComboBox::currentIndexChanged, this, [this, type](int) {
            // With nothing selected the data is an invalid variant, which reads as empty text and
            // falls back to CNPJ.
            const QString v = type->currentData().toString();
            m_keyType = v.isEmpty() ? QStringLiteral("CNPJ") : v;
        });
        col->addWidget(walletText(QStringLiteral("withdrawKeyTypeLabel"), t(QStringLiteral("Tipo da chave")),
                                  AppTheme::body(Tokens::textLabel), ColorRole::muted));
        col->addWidget(type);
        auto add = [col](const QString &name, const QString &label, char16_t icon, bool digits) {
            auto *f = new Field({.label = label, .keyboard = digits ? Qt::ImhDigitsOnly : Qt::ImhNone, .prefixIcon = icon});
            f->setObjectName(name);
            col->addWidget(f);
        };
        add(QStringLiteral("withdrawPixKey"), t(QStringLiteral("Chave Pix")), WalletIcons::key, false);
        add(QStringLiteral("withdrawHolder"), t(QStringLiteral("Titular")), WalletIcons::business, false);
        add(QStringLiteral("withdrawHolderDoc"), t(QStringLiteral("CPF/CNPJ do titular")), WalletIcons::badge, true);
    }
    // Draws first so the page has content while the requests run; load() draws again once all
    // three have answered.
    redraw();
    load();
}

QList<std::pair<QString, QString>> Withdraw::keyTypes()
{
    return {{QStringLiteral("CNPJ"), QStringLiteral("CNPJ")},
            {QStringLiteral("CPF"), QStringLiteral("CPF")},
            {QStringLiteral("EMAIL"), QStringLiteral("E-mail")},
            {QStringLiteral("PHONE"), t(QStringLiteral("Telefone"))},
            {QStringLiteral("RANDOM"), t(QStringLiteral("Aleatória"))}};
}

QString Withdraw::keyTypeLabel(const QString &type)
{
    for (const auto &[value, label] : keyTypes())
        if (value == type)
            return label;
    return type;
}

// Searches from m_form, so it finds a field wherever the form is currently parented. The result is
// null for a name that was not created, such as withdrawPixKey when the owner is not the platform.
Field *Withdraw::field(const QString &name) const
{
    return m_form->findChild<Field *>(name);
}

// Any owner type other than AGENCY and PLATFORM falls through to the user's own statement.
QString Withdraw::statementPath() const
{
    if (m_owner == QLatin1String("AGENCY"))
        return Api::path(QStringLiteral("/wallet/agency/{}/statement"), {m_agencyId});
    if (platform())
        return QStringLiteral("/wallet/platform/statement");
    return QStringLiteral("/wallet/statement");
}

void Withdraw::load()
{
    // One guard over the three calls, one after the other: any failure
    // shows its error and changes nothing.
    const QString owner = m_owner;
    const QVariant agency = m_agencyId.isEmpty() ? QVariant() : QVariant(m_agencyId);
    const QString statement = statementPath();
    // Shared by the callbacks because they run after load() has returned. It holds the statement
    // at index 0 and the parameters at index 1; the withdrawals reply is not stored but arrives as
    // the guard's value.
    auto results = std::make_shared<QList<QJsonValue>>();
    QPointer<Withdraw> self(this);
    Message::guard(
        this,
        [self, owner, agency, statement, results](std::function<void(const ApiResult &)> done) {
            // The steps are written in reverse, since each lambda captures the one that follows
            // it. They run as statement, then second, then third. A failed reply goes straight to
            // done, which ends the chain without starting the next request.
            auto third = [self, owner, agency, results, done](const ApiResult &r) {
                if (!r.ok() || !self)
                    return done(r);
                results->append(r.value());
                Api::get(QStringLiteral("/wallet/withdrawals"), {{QStringLiteral("ownerType"), owner}, {QStringLiteral("AgencyId"), agency}})
                    ->then(self, done);
            };
            auto second = [self, results, done, third](const ApiResult &r) {
                if (!r.ok() || !self)
                    return done(r);
                results->append(r.value());
                Api::get(QStringLiteral("/param/public"))->then(self, third);
            };
            // One entry is enough here: only the balance is read from the statement.
            Api::get(statement, {{QStringLiteral("kind"), QStringLiteral("EARNING")}, {QStringLiteral("limit"), 1}})->then(self, second);
        },
        [self, results](bool ok, const QJsonValue &list) {
            // If the page went away midway, done may receive a successful early reply, so success
            // alone does not prove that both stored replies are there.
            if (!self || !ok || results->size() < 2)
                return;
            const QJsonObject params = results->at(1).toObject();
            self->m_balance = Json::amount(results->at(0).toObject().value(QStringLiteral("balance")), 0);
            self->m_minimum = Json::amount(params.value(QStringLiteral("minWithdrawalCentavos")), 0);
            // The platform has no daily limit parameter: its key stays empty and m_daily becomes
            // nullopt, which selects the limit text without an amount in redraw().
            const QString key = self->m_owner == QLatin1String("USER")     ? QStringLiteral("withdrawalDailyStreamerCentavos")
                                : self->m_owner == QLatin1String("AGENCY") ? QStringLiteral("withdrawalDailyAgencyCentavos")
                                                                           : QString();
            self->m_daily = key.isEmpty() ? std::nullopt : Json::amount(params.value(key));
            self->m_rows.clear();
            for (const QJsonValue &r : list.toObject().value(QStringLiteral("rows")).toArray())
                if (r.isObject())
                    self->m_rows.append(r.toObject());
            // The page is redrawn before the signal, so whoever listens to loaded() finds the new
            // values already on screen.
            self->redraw();
            emit self->loaded();
        });
}

void Withdraw::submit()
{
    // While a request is in flight this returns before the email check is even asked.
    if (m_busy || !EmailVerify::check())
        return;
    // Unreadable text and zero are both refused, so the smallest amount that passes is 1 centavo.
    // The minimum and daily limit are not compared here; redraw() displays them.
    const auto amount = Format::centavosOf(field(QStringLiteral("withdrawAmount"))->text());
    if (!amount || *amount < 1) {
        Message::show(this, t(QStringLiteral("Informe o valor")), true);
        return;
    }
    // The body is fixed before the question is shown, so what is posted matches the amount the
    // user confirmed. An empty agency id is sent as JSON null, not as an empty string.
    QJsonObject body{{QStringLiteral("ownerType"), m_owner},
                     {QStringLiteral("AgencyId"), m_agencyId.isEmpty() ? QJsonValue() : QJsonValue(m_agencyId)},
                     {QStringLiteral("amountCentavos"), *amount}};
    if (platform()) {
        body.insert(QStringLiteral("pixKeyType"), m_keyType);
        body.insert(QStringLiteral("pixKey"), field(QStringLiteral("withdrawPixKey"))->text().trimmed());
        body.insert(QStringLiteral("holderName"), field(QStringLiteral("withdrawHolder"))->text().trimmed());
        body.insert(QStringLiteral("holderDocument"), field(QStringLiteral("withdrawHolderDoc"))->text().trimmed());
    }
    // Both the answer and the reply can come after the page is gone; each callback tests this
    // pointer first.
    QPointer<Withdraw> self(this);
    Message::confirm(this, t(QStringLiteral("Confirmar saque")), t(QStringLiteral("Sacar {0} por Pix?"), {Format::money(*amount)}),
                     t(QStringLiteral("Sacar")), [self, body](bool yes) {
                         if (!yes || !self)
                             return;
                         // The flag is set before the redraw because the submit button is built
                         // anew there and takes its busy look from it.
                         self->m_busy = true;
                         self->redraw();
                         Message::guard(self, Api::post(QStringLiteral("/wallet/withdrawal"), body), [self](bool ok, const QJsonValue &) {
                             if (!self)
                                 return;
                             // Cleared on failure too, so the user can try again, with the typed
                             // amount still in place. The redraw at the end is what frees the
                             // button in either case.
                             self->m_busy = false;
                             if (ok) {
                                 self->field(QStringLiteral("withdrawAmount"))->setText(QString());
                                 Message::show(self, t(QStringLiteral("Saque pedido! Depois de autorizado, o Pix é enviado e você recebe um aviso.")));
                                 self->load();
                             }
                             self->redraw();
                         });
                     });
}

// The line is returned without a parent; the layout that redraw() adds it to takes ownership.
QWidget *Withdraw::requestLine(const QJsonObject &row)
{
    auto *line = new QWidget;
    line->setObjectName(QStringLiteral("withdrawalRow"));
    auto *h = new QHBoxLayout(line);
    h->setContentsMargins(0, Tokens::spaceSm, 0, Tokens::spaceSm);
    auto *texts = new QVBoxLayout;
    texts->addWidget(walletText(QStringLiteral("withdrawalAmount"), Format::money(row.value(QStringLiteral("amountCentavos"))),
                                AppTheme::body(Tokens::textMd, QFont::Black)));
    QString when = Format::dateTime(row.value(QStringLiteral("createdAt")));
    const QString note = Format::shown(row.value(QStringLiteral("note")), Format::noteLimit);
    if (!note.isEmpty())
        when += QStringLiteral(" · ") + note;
    texts->addWidget(walletText(QStringLiteral("withdrawalWhen"), when, AppTheme::body(Tokens::textSm), ColorRole::muted));
    h->addLayout(texts, 1);
    const QString status = textOf(row.value(QStringLiteral("status")));
    // A status not listed here is shown as received, in the same yellow as the pending ones.
    const QString label = status == QLatin1String("PENDING")   ? t(QStringLiteral("Aguardando autorização"))
                          : status == QLatin1String("SENDING")  ? t(QStringLiteral("Pix a caminho"))
                          : status == QLatin1String("PAID")     ? t(QStringLiteral("Pago"))
                          : status == QLatin1String("REJECTED") ? t(QStringLiteral("Recusado"))
                                                                : status;
    auto *chip = walletText(QStringLiteral("withdrawalStatus"), label, AppTheme::body(Tokens::textSm, QFont::Bold),
                            status == QLatin1String("PAID") ? ColorRole::green : status == QLatin1String("REJECTED") ? ColorRole::custom : ColorRole::yellow);
    // The custom role needs its colour given separately, and walletText() has no argument for one.
    if (status == QLatin1String("REJECTED"))
        chip->setRole(ColorRole::custom, TamvoPalette::brandRed());
    h->addWidget(chip);
    return line;
}

void Withdraw::redraw()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("withdrawContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(Tokens::spaceMd, Tokens::spaceMd, Tokens::spaceMd, Tokens::spaceLg);
    col->setSpacing(Tokens::spaceMd);
    // Takes the form out of the old content before that is replaced; left there, the fields and
    // their text would go with it.
    m_form->setParent(this);
    m_form->hide();
    auto *balanceRow = new QWidget;
    auto *h = new QHBoxLayout(balanceRow);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(walletText(QStringLiteral("withdrawAvailable"), t(QStringLiteral("Disponível para saque")),
                            AppTheme::body(Tokens::textMd), ColorRole::muted),
                 1);
    h->addWidget(walletText(QStringLiteral("withdrawBalance"), Format::money(m_balance), AppTheme::display(20)));
    col->addWidget(new Panel(balanceRow));
    const QString note = m_owner == QLatin1String("USER")     ? t(QStringLiteral("O Pix vai para a chave CPF da sua conta."))
                         : m_owner == QLatin1String("AGENCY") ? t(QStringLiteral("O Pix vai para a chave CNPJ da agência."))
                                                              : t(QStringLiteral("Informe a chave Pix e o titular da conta da plataforma."));
    col->addWidget(walletText(QStringLiteral("withdrawNote"), note, AppTheme::body(Tokens::textMd), ColorRole::muted));
    field(QStringLiteral("withdrawAmount"))->lineEdit()->setPlaceholderText(t(QStringLiteral("Mínimo {0}"), {Format::money(m_minimum)}));
    // Tests whether a limit exists, not its size: a daily limit of 0 is still shown as an amount.
    m_form->findChild<TextView *>(QStringLiteral("withdrawLimit"))
        ->setText(m_daily ? t(QStringLiteral("Limite por dia: {0}. Todo saque é conferido e autorizado pela plataforma antes do Pix."),
                              {Format::money(*m_daily)})
                          : t(QStringLiteral("Todo saque é conferido e autorizado antes do Pix.")));
    col->addWidget(m_form);
    // Undoes the hide above; moving to a new parent does not make the form visible by itself.
    m_form->show();
    auto *go = new GradientButton(t(QStringLiteral("Pedir saque")), [this] { submit(); });
    go->setObjectName(QStringLiteral("withdrawSubmit"));
    go->setIconGlyph(WalletIcons::upRight);
    go->setExpand(true);
    go->setBusy(m_busy);
    col->addWidget(go);
    col->addWidget(new SectionTitle(t(QStringLiteral("Saques"))));
    if (m_rows.isEmpty())
        col->addWidget(walletText(QStringLiteral("withdrawNone"), t(QStringLiteral("Nenhum saque ainda.")), AppTheme::body(Tokens::textMd),
                                  ColorRole::muted));
    for (const QJsonObject &row : std::as_const(m_rows)) {
        col->addWidget(requestLine(row));
        auto *rule = new QFrame;
        rule->setFrameShape(QFrame::HLine);
        col->addWidget(rule);
    }
    // Takes up the spare height, so a short list stays at the top.
    col->addStretch(1);
    setContent(content);
}

} // namespace tamvo::app
