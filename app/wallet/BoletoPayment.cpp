/*
 * Covers paying by boleto in two stages: a sheet that asks for the payer's name and CPF, and a
 * page that shows the issued purchase until it is settled. askBoletoPayer() prefills the sheet and
 * hands its answer to the caller's callback, with nullopt meaning no payer was given. The page
 * draws the purchase it was opened with, then redraws from WaitPurchase as the watched copy
 * changes. Payment ends the page through settlePurchase().
 */
#include "wallet/BoletoPayment.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "ui/Message.h"
#include "ui/UiButtons.h"
#include "ui/UiFields.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"
#include "wallet/PayInput.h"
#include "wallet/PixCode.h"
#include "wallet/WaitPurchase.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace tamvo::app {

void askBoletoPayer(QWidget *context, std::function<void(const std::optional<QJsonObject> &)> done)
{
    QPointer<QWidget> page(context);
    // No guard: without a prefill the sheet simply opens empty.
    Api::get(QStringLiteral("/wallet/cards"))->then(context, [page, done](const ApiResult &r) {
        // The callback is still told when the page is gone, so its owner is not left waiting for
        // an answer.
        if (!page) {
            done(std::nullopt);
            return;
        }
        // A failed request or a reply of another shape ends as an empty object, so the reads below
        // need no checks of their own.
        const QJsonObject last = r.ok() ? r.value().toObject().value(QStringLiteral("lastPayer")).toObject() : QJsonObject();
        QString name = textOf(last.value(QStringLiteral("name")));
        // The account's own name steps in only when the last payer has no name or a null one. An
        // empty string that was stored is kept.
        if (!last.contains(QStringLiteral("name")) || last.value(QStringLiteral("name")).isNull())
            name = textOf(Session::instance()->user().value(QStringLiteral("name")));
        // Uses the same pattern as the mask on the sheet's field, so the prefill looks the way
        // typed digits do.
        const QString cpf = DigitsMask::format(QString::fromLatin1(PayInput::cpfPattern), textOf(last.value(QStringLiteral("cpf"))));
        auto *sheet = new BoletoPayerSheet(page, name, cpf);
        // A valid value is the map that submit() closes with. An invalid one means the sheet
        // closed without an answer, and becomes nullopt.
        sheet->present([done](const QVariant &v) {
            if (v.isValid())
                done(QJsonObject::fromVariantMap(v.toMap()));
            else
                done(std::nullopt);
        });
    });
}

BoletoPayerSheet::BoletoPayerSheet(QWidget *context, const QString &name, const QString &cpf) : BottomSheet(context)
{
    setObjectName(QStringLiteral("boletoPayerSheet"));
    body()->addWidget(walletText(QStringLiteral("payerTitle"), t(QStringLiteral("Quem vai pagar o boleto?")), AppTheme::display(19)));
    body()->addWidget(walletText(QStringLiteral("payerHelp"), t(QStringLiteral("O boleto sai no nome e no CPF de quem vai pagar.")),
                                 AppTheme::body(Tokens::textMd), ColorRole::muted));
    m_name = new Field({.label = t(QStringLiteral("Nome completo")), .prefixIcon = WalletIcons::person, .maxLength = 120});
    m_name->setObjectName(QStringLiteral("payerName"));
    m_name->setText(name);
    body()->addWidget(m_name);
    // The keyboard's submit action and the button below both call submit(), so neither path skips
    // the checks.
    m_cpf = new Field({.label = t(QStringLiteral("CPF")), .keyboard = Qt::ImhDigitsOnly, .prefixIcon = WalletIcons::badge,
                       .submit = [this] { submit(); }});
    m_cpf->setObjectName(QStringLiteral("payerCpf"));
    new DigitsMask(QString::fromLatin1(PayInput::cpfPattern), m_cpf->lineEdit());
    m_cpf->setText(cpf);
    body()->addWidget(m_cpf);
    auto *go = new GradientButton(t(QStringLiteral("Gerar boleto")), [this] { submit(); });
    go->setObjectName(QStringLiteral("payerSubmit"));
    go->setIconGlyph(WalletIcons::receipt);
    go->setExpand(true);
    body()->addWidget(go);
}

// Checks the name first, then the CPF, and shows one message at a time. A failed check returns
// before closeWith(), so the sheet stays open with what was typed.
void BoletoPayerSheet::submit()
{
    const QString name = m_name->text().trimmed();
    if (!PayInput::twoWords(name)) {
        Message::show(this, t(QStringLiteral("Informe o nome completo de quem vai pagar")), true);
        return;
    }
    if (!PayInput::validCpf(m_cpf->text())) {
        Message::show(this, t(QStringLiteral("CPF inválido")), true);
        return;
    }
    // The keys are the ones askBoletoPayer() reads from the last payer, and its callback receives
    // them as JSON. The CPF leaves as bare digits, without the mask's punctuation.
    closeWith(QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("cpf"), PayInput::digits(m_cpf->text())}});
}

// Acts only on the exact status "PAID". With another one the page stays open, so a purchase that
// ended as "FAILED" can still show its expired notice.
void settlePurchase(WalletPage *page, const QJsonObject &purchase)
{
    if (purchase.value(QStringLiteral("status")).toString() != QLatin1String("PAID"))
        return;
    Message::show(page, t(QStringLiteral("Pagamento confirmado! As moedas já estão na sua carteira.")));
    page->finish(true);
}

BoletoPayment::BoletoPayment(const QJsonObject &purchase, QWidget *parent)
    : WalletPage(t(QStringLiteral("Boleto")), parent), m_opened(purchase)
{
    setObjectName(QStringLiteral("boletoPayment"));
    m_wait = new WaitPurchase(this);
    // Connected before start() is called, so an early change is not missed.
    connect(m_wait, &WaitPurchase::changed, this, &BoletoPayment::redraw);
    connect(m_wait, &WaitPurchase::done, this, [this](const QJsonObject &p) { settlePurchase(this, p); });
    // Draws from the purchase passed in, as the watch has not started yet. m_wait must exist by
    // now because p() reads it.
    redraw();
    // Waiting starts after the first frame.
    QTimer::singleShot(0, this, [this] { m_wait->start(m_opened); });
}

QJsonObject BoletoPayment::p() const
{
    // The watched copy wins once there is one; until then the purchase the page was opened with
    // stands in.
    return m_wait->watched().value_or(m_opened);
}

void BoletoPayment::redraw()
{
    // One copy serves the whole redraw, so status, codes and texts come from the same state of the
    // purchase.
    const QJsonObject p = this->p();
    // The content is built anew on each change instead of being updated in place. Widgets added to
    // the layout become children of this one, so they go when it goes.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("boletoContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(Tokens::spaceMd, Tokens::spaceMd, Tokens::spaceMd, Tokens::spaceLg);
    col->setSpacing(Tokens::spaceMd);
    col->addWidget(WalletUi::priceHeader(Format::money(p.value(QStringLiteral("priceCentavos"))),
                                         WalletUi::coinsText(p.value(QStringLiteral("coins"))), 34));
    // Without a readable date the due line is left out.
    if (const auto due = Format::parseDate(p.value(QStringLiteral("expiresAt"))))
        col->addWidget(walletText(QStringLiteral("boletoDue"), t(QStringLiteral("Vencimento: {0}"), {due->toString(QStringLiteral("dd/MM/yyyy"))}),
                                  AppTheme::body(Tokens::textSm), ColorRole::dim, Qt::AlignHCenter));
    // Only "FAILED" takes this branch: no codes are offered, and the one button ends the page with
    // false. Other statuses get the payment layout below.
    if (p.value(QStringLiteral("status")).toString() == QLatin1String("FAILED")) {
        col->addWidget(new EmptyState(WalletIcons::calendar, t(QStringLiteral("Este boleto venceu. Volte e faça a compra de novo."))));
        auto *back = new GhostButton(t(QStringLiteral("Voltar")), [this] { finish(false); });
        back->setObjectName(QStringLiteral("boletoBack"));
        col->addWidget(back, 0, Qt::AlignHCenter);
    } else {
        const QString line = textOf(p.value(QStringLiteral("barcode")));
        const QString pdf = textOf(p.value(QStringLiteral("boletoUrl")));
        const QString pix = PixCode::of(p);
        col->addWidget(new SectionTitle(t(QStringLiteral("Linha digitável"))));
        auto *panel = new Panel(WalletUi::selectableCode(QStringLiteral("boletoLine"), line, 2));
        col->addWidget(panel);
        // An empty line passes an empty Action, so the button has no handler that would copy
        // nothing and still report success. The line is captured by value, since the local is gone
        // by the time of the tap.
        auto *copy = new GradientButton(t(QStringLiteral("Copiar linha digitável")),
                                        line.isEmpty() ? Action() : Action([this, line] {
                                            WalletUi::copy(this, line, t(QStringLiteral("Linha digitável copiada")));
                                        }));
        copy->setObjectName(QStringLiteral("boletoCopy"));
        copy->setIconGlyph(WalletIcons::copy);
        copy->setExpand(true);
        col->addWidget(copy);
        // The PDF button appears only when the purchase carries an address for it.
        if (!pdf.isEmpty()) {
            auto *open = new GhostButton(t(QStringLiteral("Abrir o boleto (PDF)")), [pdf] { WalletUi::openOutside(pdf); });
            open->setObjectName(QStringLiteral("boletoPdf"));
            open->setIconGlyph(WalletIcons::pdf);
            col->addWidget(open, 0, Qt::AlignHCenter);
        }
        // Pix is an extra way to pay the same purchase, and the title, QR code and copy button
        // come or go together.
        if (!pix.isEmpty()) {
            col->addWidget(new SectionTitle(t(QStringLiteral("Ou pague com Pix na hora"))));
            col->addWidget(new QrView(pix, 200), 0, Qt::AlignHCenter);
            auto *copyPix = new GhostButton(t(QStringLiteral("Copiar código Pix")), [this, pix] {
                WalletUi::copy(this, pix, t(QStringLiteral("Código Pix copiado")));
            });
            copyPix->setObjectName(QStringLiteral("boletoCopyPix"));
            copyPix->setIconGlyph(WalletIcons::pix);
            col->addWidget(copyPix, 0, Qt::AlignHCenter);
        }
        col->addWidget(WalletUi::waitingLine());
        // The note mentions Pix only when the code is shown above, as the two ways credit the
        // coins at different speeds.
        col->addWidget(walletText(QStringLiteral("boletoNote"),
                                  pix.isEmpty() ? t(QStringLiteral("As moedas entram quando o boleto compensar (1 a 3 dias úteis). Pode fechar esta tela."))
                                                : t(QStringLiteral("Pelo Pix as moedas entram na hora. Pelo boleto, quando ele compensar (1 a 3 dias úteis). Pode fechar esta tela.")),
                                  AppTheme::body(Tokens::textSm), ColorRole::dim, Qt::AlignHCenter));
    }
    // Takes up the spare height so that the blocks stay together at the top.
    col->addStretch(1);
    setContent(content);
}

} // namespace tamvo::app
