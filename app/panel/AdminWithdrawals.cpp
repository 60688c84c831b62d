/*
 * Shows withdrawal requests of one status as cards and lets an administrator authorise, refuse or
 * mark them as paid. A chip sets m_status and runs load(), whose reply passes through showRows()
 * to card(). A card's button turns the card off and asks for confirmation; a yes goes to send(),
 * and settle() then reloads the pages or gives the buttons back. The id sets and the page list are
 * shared by all pages, so a request taken on one page is held on the others too. The sets must be
 * updated before cards are rebuilt or switched, because both steps read them.
 */
#include "panel/AdminWithdrawals.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "panel/WalletAdmin.h"
#include "ui/Message.h"
#include "ui/UiButtons.h"
#include "ui/UiFields.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"
#include "wallet/Withdraw.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
constexpr char16_t kWithdrawalsInboxGlyph = 0xe156;
constexpr char16_t kWithdrawalsShieldGlyph = 0xe8e8; // verified_user
// The dynamic property on a card's panel that carries its withdrawal id; setCardBusy() finds the
// card by it.
const char *const kWithdrawalIdProperty = "withdrawalId";

// The withdrawal ids with an authorisation or mark on its way, the ids
// authorised, marked paid or refused in this session (a page opened before
// still lists them), and the pages that show cards; all outlive any one page
// (and the program's end).
QSet<QString> &callsOut()
{
    static auto *ids = new QSet<QString>;
    return *ids;
}
QSet<QString> &decided()
{
    // The initialiser runs once, so the clearing handler is connected once however often decided()
    // is called. It captures the pointer itself because ids has no value yet while the lambda
    // runs. Only the decided ids are dropped with the session; the ids in callsOut() leave when
    // their calls end.
    static auto *ids = [] {
        auto *made = new QSet<QString>;
        QObject::connect(Session::instance(), &Session::clearing, Session::instance(), [made] { made->clear(); });
        return made;
    }();
    return *ids;
}
// The pointers are not owned. The constructor adds a page and the destructor removes it, which
// lets send() and settle() walk the list without checking for pages that are gone.
QList<AdminWithdrawals *> &livePages()
{
    static auto *pages = new QList<AdminWithdrawals *>;
    return *pages;
}

// The requester's texts as their places show them.
QString holderOf(const QJsonObject &row) { return AdminList::shown(row, "holderName", Format::nameLimit); }
QString keyTypeOf(const QJsonObject &row) { return AdminList::shown(row, "pixKeyType", Format::keyLimit); }
QString keyOf(const QJsonObject &row) { return AdminList::shown(row, "pixKey", Format::keyLimit); }

// Shared by the card and the dialog of finish(), so the key reads the same in both places.
QString pixLine(const QJsonObject &row)
{
    return t(QStringLiteral("Pix {0}: {1}"), {Withdraw::keyTypeLabel(keyTypeOf(row)), keyOf(row)});
}
} // namespace

QList<std::pair<QString, QString>> AdminWithdrawals::labels()
{
    // The first text of a pair is the status sent in the query of load() and the ending of the
    // chip's object name in choose(). The second is translated on each call, so a new page takes
    // the language of that moment.
    return {{QStringLiteral("PENDING"), t(QStringLiteral("Aguardando"))},
            {QStringLiteral("SENDING"), t(QStringLiteral("Pix a caminho"))},
            {QStringLiteral("PAID"), t(QStringLiteral("Pagos"))},
            {QStringLiteral("REJECTED"), t(QStringLiteral("Recusados"))}};
}

QString AdminWithdrawals::ownerLabel(const QJsonValue &ownerType)
{
    // The static table keeps untranslated labels and t() runs on each call; storing translated
    // texts here would freeze the first language used.
    static const QList<std::pair<QString, const char *>> owners{
        {QStringLiteral("USER"), "Streamer"}, {QStringLiteral("AGENCY"), "Agência"}, {QStringLiteral("PLATFORM"), "Plataforma"}};
    // The comparison is between JSON values, so only a string matches: "AGENCY" gives the
    // translated "Agência", while null, a number or "agency" falls through to the empty text.
    for (const auto &[key, label] : owners)
        if (ownerType == QJsonValue(key))
            return t(QString::fromUtf8(label));
    return {};
}

AdminWithdrawals::AdminWithdrawals(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("adminWithdrawals"));
    m_body = new AdminListBody(QStringLiteral("adminWithdrawalsList"), Tokens::containedWidth);
    // m_status already holds PENDING here from its member initialiser, so the chips and the first
    // load() start from the same status.
    m_body->head()->addWidget(AdminList::chips(QStringLiteral("withdrawalChips"), labels(), m_status, [this](const QString &key) {
        m_status = key;
        load();
    }));
    auto *frame = new PageFrame(t(QStringLiteral("Autorizar saques")), {}, m_body);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    livePages().append(this);
    load();
}

AdminWithdrawals::~AdminWithdrawals()
{
    // Without this, the next settle() or send() from another page would call into a destroyed
    // page.
    livePages().removeOne(this);
}

// True while a call for the id is out and after one has succeeded in this session. A failed call
// leaves the id in neither set, so the request can be tried again.
bool AdminWithdrawals::taken(const QString &id)
{
    return callsOut().contains(id) || decided().contains(id);
}

void AdminWithdrawals::send(const QString &id, const QString &path, const QJsonObject &body,
                            std::function<void(const QJsonValue &reply)> done)
{
    // Checked again here although authorize() and finish() check first, because time passes while
    // their dialogs are open. If two pages both ask about the same id and the first is confirmed,
    // the second confirmation ends here and no second call goes out.
    if (taken(id))
        return;
    // Inserted before the pages are told and the call is made, so a card built from now on starts
    // with its buttons off.
    callsOut().insert(id);
    for (AdminWithdrawals *page : livePages())
        page->setCardBusy(id, true);
    ApiCall *call = Api::put(path, body);
    // Connected first, so the id is free again before the page hears back.
    call->then(call, [id](const ApiResult &r) { settle(id, r.ok()); });
    // The reply is passed on only after a success, and done may be empty, as it is when finish()
    // sends.
    Message::guard(this, call, [done = std::move(done)](bool ok, const QJsonValue &reply) {
        if (ok && done)
            done(reply);
    });
}

void AdminWithdrawals::settle(const QString &id, bool ok)
{
    callsOut().remove(id);
    // Recorded before the pages reload: the new list may still hold this request, and card() then
    // finds it taken and keeps its buttons off.
    if (ok)
        decided().insert(id);
    for (AdminWithdrawals *page : livePages()) {
        // A success reloads every page, whatever status it shows, since the request may leave one
        // list and enter another. A failure changes no list, so only the buttons of this id come
        // back.
        if (ok)
            page->load();
        else
            page->setCardBusy(id, false);
    }
}

bool AdminWithdrawals::isLoading() const
{
    return m_body->isLoading();
}

void AdminWithdrawals::choose(const QString &status)
{
    // Clicking the chip runs its callback, which sets m_status and loads, so there is one path for
    // changing the status. A status without a chip changes nothing.
    if (auto *chip = findChild<QAbstractButton *>(QStringLiteral("withdrawalChips_") + status))
        chip->click();
}

void AdminWithdrawals::load()
{
    m_body->setLoading(true);
    // The old cards go at once, so no button of the previous status can be pressed while the new
    // list is on its way. m_rows keeps the previous rows until showRows() runs.
    m_body->setCards({});
    m_load.run(this, Api::get(QStringLiteral("/wallet/admin/withdrawals"), {{QStringLiteral("status"), m_status}, {QStringLiteral("limit"), 100}}),
               [this](bool ok, const QJsonValue &reply) {
                   m_body->setLoading(false);
                   // A failed call passes an empty array, which clears m_rows and leaves the empty
                   // state as the only content.
                   showRows(ok ? AdminList::rowsOf(reply, QStringLiteral("rows")) : QJsonArray());
               });
}

void AdminWithdrawals::showRows(const QJsonArray &rows)
{
    m_rows = rows;
    QList<QWidget *> cards;
    for (const QJsonValue &r : rows)
        cards.append(card(r.toObject()));
    auto *empty = new EmptyState(kWithdrawalsInboxGlyph, t(QStringLiteral("Nenhum saque aqui")));
    empty->setObjectName(QStringLiteral("adminWithdrawalsEmpty"));
    m_body->setCards(cards, empty);
}

QWidget *AdminWithdrawals::card(const QJsonObject &row)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Tokens::spaceXs + 2);
    auto *top = new QHBoxLayout;
    top->addWidget(AdminList::text(QStringLiteral("withdrawalAmount"), Format::money(row.value(QStringLiteral("amountCentavos"))),
                                   AppTheme::display(18)),
                   1);
    top->addWidget(AdminList::text(QStringLiteral("withdrawalOwner"), ownerLabel(row.value(QStringLiteral("ownerType"))),
                                   AppTheme::body(Tokens::textSm, QFont::Bold), ColorRole::yellow),
                   0, Qt::AlignTop);
    column->addLayout(top);
    column->addWidget(AdminList::text(QStringLiteral("withdrawalHolder"), holderOf(row), AppTheme::body(Tokens::textMd)));
    column->addWidget(AdminList::text(QStringLiteral("withdrawalPix"), pixLine(row), AppTheme::body(Tokens::textSm), ColorRole::muted));
    column->addWidget(AdminList::text(QStringLiteral("withdrawalTime"), Format::dateTime(row.value(QStringLiteral("createdAt"))),
                                      AppTheme::body(Tokens::textXs), ColorRole::dim));
    const QString note = AdminList::shown(row, "note", Format::noteLimit);
    if (!note.isEmpty())
        column->addWidget(AdminList::text(QStringLiteral("withdrawalNote"), note, AppTheme::body(Tokens::textSm), ColorRole::muted));
    // The status decides the lower part of the card: SENDING adds a waiting line, PENDING adds the
    // three buttons, and other values add neither.
    const QString status = AdminList::field(row, "status");
    if (status == QLatin1String("SENDING"))
        column->addWidget(AdminList::text(QStringLiteral("withdrawalSending"),
                                          t(QStringLiteral("Autorizado em {0}. Esperando o Efí confirmar o Pix."),
                                            {Format::dateTime(row.value(QStringLiteral("authorizedAt")))}),
                                          AppTheme::body(Tokens::textSm), ColorRole::yellow));
    if (status == QLatin1String("PENDING")) {
        // The button handlers hold a guarded pointer to the page and their own copy of the row, so
        // they act on the request as it was when the card was built.
        QPointer<AdminWithdrawals> self(this);
        auto *pay = new GradientButton(t(QStringLiteral("Autorizar e pagar por Pix")), [self, row] {
            if (self)
                self->authorize(row);
        });
        pay->setObjectName(QStringLiteral("withdrawalAuthorize"));
        pay->setIconGlyph(kWithdrawalsShieldGlyph);
        pay->setExpand(true);
        column->addWidget(pay);
        auto *buttons = new QHBoxLayout;
        auto *reject = new GhostButton(t(QStringLiteral("Recusar")), [self, row] {
            if (self)
                self->finish(row, QStringLiteral("REJECTED"));
        });
        reject->setObjectName(QStringLiteral("withdrawalReject"));
        reject->setColorRole(ColorRole::custom, TamvoPalette::brandRed());
        reject->setExpand(true);
        auto *paid = new GhostButton(t(QStringLiteral("Já paguei por fora")), [self, row] {
            if (self)
                self->finish(row, QStringLiteral("PAID"));
        });
        paid->setObjectName(QStringLiteral("withdrawalPaid"));
        paid->setExpand(true);
        buttons->addWidget(reject);
        buttons->addWidget(paid);
        column->addLayout(buttons);
    }
    // Must come after the buttons are added, because it searches the finished content. It covers a
    // card rebuilt while its call is out, or listed again after its decision.
    if (taken(AdminList::field(row, "id")))
        for (PillButton *button : content->findChildren<PillButton *>())
            button->setEnabled(false);
    auto *panel = new Panel(content);
    panel->setObjectName(QStringLiteral("withdrawalCard"));
    panel->setProperty(kWithdrawalIdProperty, AdminList::field(row, "id"));
    panel->setPadding(Tokens::spaceMd - 2);
    return panel;
}

// Acts on this page only; send() and settle() repeat it for the others. A page that does not show
// the id is left unchanged.
void AdminWithdrawals::setCardBusy(const QString &id, bool busy)
{
    for (QWidget *card : m_body->cards()) {
        if (card->property(kWithdrawalIdProperty).toString() != id)
            continue;
        for (PillButton *button : card->findChildren<PillButton *>())
            button->setEnabled(!busy);
    }
}

void AdminWithdrawals::authorize(const QJsonObject &row)
{
    const QString id = AdminList::field(row, "id");
    if (taken(id))
        return;
    // Off from the moment the question opens, so a second tap on this card cannot open another
    // dialog for it.
    setCardBusy(id, true);
    QPointer<AdminWithdrawals> self(this);
    Message::confirm(
        this, t(QStringLiteral("Autorizar saque")),
        t(QStringLiteral("Mandar {0} por Pix para {1} ({2}: {3})? O Efí só paga se a chave for do CPF/CNPJ do titular."),
          {Format::money(row.value(QStringLiteral("amountCentavos"))), holderOf(row), keyTypeOf(row), keyOf(row)}),
        t(QStringLiteral("Autorizar e pagar")), [self, id](bool yes) {
            if (!self)
                return;
            if (!yes) {
                // After a no, the buttons come back only if the id is still free. If another page
                // sent a call for it meanwhile, taken() is true and they stay off.
                self->setCardBusy(id, taken(id));
                return;
            }
            self->send(id, Api::path(QStringLiteral("/wallet/admin/withdrawal/{}/authorize"), {id}), QJsonObject(),
                       [self](const QJsonValue &reply) {
                           // The reply tells the two successes apart: PAID means the payment is
                           // complete, and any other status gets the message that confirmation is
                           // pending.
                           const bool paid = reply.toObject().value(QStringLiteral("status")) == QJsonValue(QStringLiteral("PAID"));
                           Message::show(self, paid ? t(QStringLiteral("Pix enviado e saque pago!"))
                                                    : t(QStringLiteral("Pix autorizado. O saque fica como pago quando o Efí confirmar.")));
                       });
        });
}

void AdminWithdrawals::finish(const QJsonObject &row, const QString &status)
{
    const QString id = AdminList::field(row, "id");
    // Only PAID selects the payment wording; any other status gets the refusal form. The status
    // itself goes into the request body as given.
    const bool paid = status == QLatin1String("PAID");
    if (taken(id))
        return;
    setCardBusy(id, true);
    QVBoxLayout *body = nullptr;
    QDialog *dialog = PanelForms::dialog(this, QStringLiteral("withdrawalDialog"),
                                         paid ? t(QStringLiteral("Confirmar pagamento")) : t(QStringLiteral("Recusar saque")),
                                         paid ? t(QStringLiteral("Já paguei")) : t(QStringLiteral("Recusar")),
                                         paid ? TamvoPalette::of(this).yellow : TamvoPalette::brandRed(), &body);
    body->addWidget(AdminList::text(QStringLiteral("withdrawalDialogAmount"),
                                    t(QStringLiteral("{0} para {1}"), {Format::money(row.value(QStringLiteral("amountCentavos"))), holderOf(row)}),
                                    AppTheme::body(Tokens::textMd, QFont::Bold)));
    body->addWidget(AdminList::text(QStringLiteral("withdrawalDialogPix"), pixLine(row), AppTheme::body(Tokens::textSm), ColorRole::muted));
    // Stays null for a payment mark, and the finished handler uses that to send an empty note.
    Field *reason = nullptr;
    if (paid) {
        body->addWidget(AdminList::text(QStringLiteral("withdrawalDialogWarning"),
                                        t(QStringLiteral("Use só se você já fez o Pix por fora (sem o Efí). Para pagar pelo Efí, use "
                                                         "Autorizar e pagar por Pix.")),
                                        AppTheme::body(Tokens::textSm), ColorRole::yellow));
    } else {
        reason = new Field({.label = t(QStringLiteral("Motivo (vai para quem pediu)"))});
        reason->setObjectName(QStringLiteral("withdrawalDialogNote"));
        body->addWidget(reason);
    }
    QPointer<AdminWithdrawals> self(this);
    // Runs for every way the dialog can close. The reason field belongs to the dialog, so its text
    // is read here, while finished is being emitted, and not in a later reply.
    QObject::connect(dialog, &QDialog::finished, this, [self, id, status, reason](int code) {
        if (!self)
            return;
        if (code != QDialog::Accepted) {
            self->setCardBusy(id, taken(id));
            return;
        }
        // The note goes exactly as typed; always empty for a payment mark.
        const QString note = reason ? reason->text() : QString();
        // The empty last argument means no message after a success; the reloaded lists show the
        // result.
        self->send(id, Api::path(QStringLiteral("/wallet/admin/withdrawal/{}"), {id}),
                   {{QStringLiteral("status"), status}, {QStringLiteral("note"), note}}, {});
    });
    dialog->open();
}

} // namespace tamvo::app
