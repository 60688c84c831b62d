// The "payments" section of the parameter page: coins and withdrawals, where
// the service's own purchase shows, Efí with the certificate upload, and
// Stripe, with their tests and activations.
#include "panel/Params.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Platform.h"
#include "engine/platform/FileSelector.h"
#include "panel/PlatformParams.h"
#include "ui/Message.h"
#include "ui/UiButtons.h"
#include "ui/UiFields.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QPointer>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
// The fixed beginnings of Stripe's publishable and secret keys.
const char *const kStripePublishableForm = " (pk_…)";
// Holds UTF-8 bytes because of the ellipsis, so it has to go through QString::fromUtf8 before it
// joins a label.
const char *const kStripeSecretForm = " (sk_…)";

// Puts two widgets side by side at the foot of the column. Both get stretch 1, so they share the
// width equally whatever the length of their labels. The column takes ownership of the row layout.
QHBoxLayout *paymentsButtonRow(QVBoxLayout *column, QWidget *first, QWidget *second)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(Tokens::spaceSm);
    row->addWidget(first, 1);
    row->addWidget(second, 1);
    column->addLayout(row);
    return row;
}
} // namespace

// Builds a one-line status row whose icon and text follow a flag of the record. The text comes as
// a function, not a string, because it is asked for again at each refresh. The panel is returned
// without being placed: the caller adds it to its column.
QWidget *Params::statusPanel(const QString &name, const QString &flagKey, std::function<QString()> text,
                             QWidget *trailing)
{
    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Tokens::spaceSm + 2);
    // This glyph and colour last only until the refresher below runs for the first time, still
    // within this call.
    auto *icon = new IconView(ParamsIcons::verified, 22, ColorRole::green, inner);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto *label = new TextView({}, inner);
    // The label's name derives from the panel's: "paramsCertificate" gives
    // "paramsCertificateText".
    label->setObjectName(name + QStringLiteral("Text"));
    label->setTextFont(AppTheme::body(Tokens::textMd, 600));
    label->setMaxLines(1);
    // The label takes all the spare width, which pushes a trailing widget to the end of the row.
    row->addWidget(label, 1, Qt::AlignVCenter);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    auto *panel = new Panel(inner);
    panel->setObjectName(name);
    panel->setPadding(Tokens::radiusMd);
    // The refresher outlives this call, so the key and the text function are captured by value. It
    // also keeps bare pointers to the icon and the label, so neither may be deleted while the form
    // still runs its refreshers.
    follow([this, icon, label, flagKey, text] {
        const bool on = isOn(flagKey);
        icon->setGlyph(on ? ParamsIcons::verified : ParamsIcons::error);
        icon->setRole(on ? ColorRole::green : ColorRole::yellow);
        label->setText(text());
    });
    return panel;
}

// Adds the rows from top to bottom in the order of the calls, so moving a call moves its row. The
// string given to each field or switch is its key in the record, and the refreshers registered
// here read the same keys: a renamed key has to change in both places.
void Params::payments(QVBoxLayout *column)
{
    addHeading(column, t(QStringLiteral("Moedas e saque")));
    addField(column, QStringLiteral("coinPriceCentavos"), t(QStringLiteral("Preço de 1 moeda (R$)")), FieldKind::decimal);
    addField(column, QStringLiteral("convertBonusPercent"), t(QStringLiteral("% de bônus na troca de ganhos por moedas")),
             FieldKind::decimal);
    addHint(column, t(QStringLiteral("Quem não é streamer não saca: troca os ganhos por moedas pelo preço de 1 moeda. O bônus sai da plataforma.")));
    addField(column, QStringLiteral("minWithdrawalCentavos"), t(QStringLiteral("Saque mínimo (R$)")), FieldKind::decimal);
    // The two daily limits share one row: they are added to the layout that pair() returns instead
    // of to the column.
    QHBoxLayout *limits = pair(column);
    addField(limits, QStringLiteral("withdrawalDailyStreamerCentavos"), t(QStringLiteral("Limite por dia do streamer (R$)")),
             FieldKind::decimal);
    addField(limits, QStringLiteral("withdrawalDailyAgencyCentavos"), t(QStringLiteral("Limite por dia da agência (R$)")),
             FieldKind::decimal);
    addHint(column, t(QStringLiteral("Todo saque espera autorização em Autorizar saques. O limite soma os pedidos do dia que não foram recusados.")));

    addHeading(column, t(QStringLiteral("Comprar pela Tamvo (Efí)")));
    addHint(column, t(QStringLiteral("Escolha onde a compra pela Tamvo (Pix, cartão e boleto) aparece. No Android e no iPhone, desligado: só os pacotes fixos da Google/Apple; ligado: aparece também a compra pela Tamvo, com desconto e quantidade livre de moedas. No Mac, no Windows e no navegador não há loja: desligado, ninguém compra moedas por ali.")));
    // One independent switch per platform. The fee and discount fields further down stay visible
    // whatever these say; only the boleto minimum is tied to a switch.
    addSwitch(column, QStringLiteral("sitePurchaseAndroid"), t(QStringLiteral("Mostrar no Android")));
    addSwitch(column, QStringLiteral("sitePurchaseIos"), t(QStringLiteral("Mostrar no iPhone")));
    addSwitch(column, QStringLiteral("sitePurchaseMacos"), t(QStringLiteral("Mostrar no Mac")));
    addSwitch(column, QStringLiteral("sitePurchaseWindows"), t(QStringLiteral("Mostrar no Windows")));
    addSwitch(column, QStringLiteral("sitePurchaseWeb"), t(QStringLiteral("Mostrar no navegador")));
    addField(column, QStringLiteral("googleFeePercent"), t(QStringLiteral("Taxa da Google (%): desconto no Android")),
             FieldKind::decimal);
    addField(column, QStringLiteral("appleFeePercent"), t(QStringLiteral("Taxa da Apple (%): desconto no iPhone")),
             FieldKind::decimal);
    addField(column, QStringLiteral("siteDiscountPercent"), t(QStringLiteral("% de desconto no Mac, no Windows e no navegador")),
             FieldKind::decimal);
    addHint(column, t(QStringLiteral("A Google e a Apple não informam a taxa por sistema: confira no Play Console e no App Store Connect. Hoje é 15% nas duas até US$ 1 milhão por ano (na Apple, com o Small Business Program).")));
    // Coins are counted in units, hence the whole kind here where prices and percentages use
    // decimal.
    addField(column, QStringLiteral("siteMinCoins"), t(QStringLiteral("Mínimo de moedas por compra no site")), FieldKind::whole);
    addField(column, QStringLiteral("siteMaxCoins"), t(QStringLiteral("Máximo de moedas por compra no site")), FieldKind::whole);
    addSwitch(column, QStringLiteral("efiBoleto"), t(QStringLiteral("Aceitar boleto")),
              t(QStringLiteral("Pix e cartão à vista sempre aparecem. O boleto tem tarifa fixa e o crédito só entra quando ele compensa.")));
    // The pointer is kept so that the refresher below can show or hide this field as the switch
    // changes.
    Field *boletoMin = addField(column, QStringLiteral("efiBoletoMinCentavos"), t(QStringLiteral("Boleto a partir de (R$)")),
                                FieldKind::decimal);
    // Hidden with the switch off, still part of the body.
    follow([this, boletoMin] { boletoMin->setVisible(isOn(QStringLiteral("efiBoleto"))); });

    addHeading(column, t(QStringLiteral("Efí (Pix, cartão, boleto e Pix dos saques)")));
    addHint(column, t(QStringLiteral("Na conta Efí, crie uma aplicação com a API Pix (com envio de Pix e webhook) e a API de Emissões ligadas, gere o certificado e cadastre a chave Pix. Aqui: preencha, salve, envie o certificado, teste a conexão e ative o aviso do Pix.")));
    addField(column, QStringLiteral("efiClientId"), t(QStringLiteral("Client ID")), FieldKind::text);
    addSecret(column, QStringLiteral("efiClientSecret"), t(QStringLiteral("Client Secret")));
    addField(column, QStringLiteral("efiPixKey"), t(QStringLiteral("Chave Pix da conta Efí")), FieldKind::text);
    addField(column, QStringLiteral("efiAccountId"), t(QStringLiteral("Identificador de conta do Efí")), FieldKind::text);
    addHint(column, t(QStringLiteral("Para o cartão de crédito dentro do app. Fica na conta Efí em API > Introdução > Identificador de Conta. Sem ele, o cartão não aparece.")));
    addSwitch(column, QStringLiteral("efiSandbox"), t(QStringLiteral("Ambiente de testes (homologação)")),
              t(QStringLiteral("Use as credenciais e o certificado de homologação. Desligue para cobrar de verdade.")));

    // Created before the status panel because it is passed in as its trailing widget. It starts
    // without a label: the refresher after the panel supplies one from the record.
    auto *certificateButton = new GhostButton({}, [this] { sendCertificate(); });
    certificateButton->setObjectName(QStringLiteral("paramsCertificateSend"));
    certificateButton->setIconGlyph(ParamsIcons::upload);
    // The same flag picks the icon inside statusPanel and the sentence here. With the flag on and
    // a stored name of "efi.p12", the name takes the place of {0}; with it off, the name is not
    // read at all.
    column->addWidget(statusPanel(QStringLiteral("paramsCertificate"), QStringLiteral("efiCertificateSet"), [this] {
        return isOn(QStringLiteral("efiCertificateSet"))
                   ? t(QStringLiteral("Certificado: {0}"), {Format::shown(record().value(QStringLiteral("efiCertificateName")), Format::noteLimit)})
                   : t(QStringLiteral("Certificado não enviado"));
    }, certificateButton));
    // statusPanel refreshes only its own icon and label, so the button needs a refresher of its
    // own. Both labels lead to the same upload.
    follow([this, certificateButton] {
        certificateButton->setLabel(isOn(QStringLiteral("efiCertificateSet")) ? t(QStringLiteral("Trocar"))
                                                                               : t(QStringLiteral("Enviar .p12")));
    });

    auto *efiTest = new GhostButton(t(QStringLiteral("Testar conexão")), [this] { testEfi(); });
    efiTest->setObjectName(QStringLiteral("paramsEfiTest"));
    efiTest->setIconGlyph(ParamsIcons::science);
    auto *efiHook = new GhostButton(t(QStringLiteral("Ativar aviso do Pix")), [this] { efiWebhook(); });
    efiHook->setObjectName(QStringLiteral("paramsEfiWebhook"));
    efiHook->setIconGlyph(ParamsIcons::bolt);
    paymentsButtonRow(column, efiTest, efiHook);
    // efiReady is among the keys copied from the reply to a certificate upload, so this button can
    // become enabled without a reload. A missing key counts as off.
    follow([this, efiHook] { efiHook->setEnabled(isOn(QStringLiteral("efiReady"))); });
    addHint(column, t(QStringLiteral("Salve os parâmetros antes de testar. O aviso do Pix confirma as compras por Pix e os Pix dos saques na hora.")), true);

    addHeading(column, t(QStringLiteral("Stripe (Google Pay e Apple Pay de fora do Brasil)")));
    addHint(column, t(QStringLiteral("Só para quem está fora do Brasil, no navegador, no Mac e no Windows: aparecem só Google Pay e Apple Pay, pelo preço cheio do pacote, em reais. No celular, quem está fora do Brasil compra pela Google ou pela Apple. No painel do Stripe, em Desenvolvedores > Chaves de API, copie a chave publicável e a secreta. Salve, teste e toque em Ativar no Stripe.")));
    // The key's form is appended after translation, so the lookup text stays the plain label and
    // the suffix is the same in every language.
    addField(column, QStringLiteral("stripePublishableKey"),
             t(QStringLiteral("Chave publicável")) + QString::fromUtf8(kStripePublishableForm), FieldKind::text);
    addSecret(column, QStringLiteral("stripeSecretKey"), t(QStringLiteral("Chave secreta")) + QString::fromUtf8(kStripeSecretForm));
    // No trailing widget here: the activation button sits in the row below.
    column->addWidget(statusPanel(QStringLiteral("paramsStripeNotices"), QStringLiteral("stripeWebhookSet"), [this] {
        return isOn(QStringLiteral("stripeWebhookSet")) ? t(QStringLiteral("Avisos de pagamento ativados no Stripe"))
                                                        : t(QStringLiteral("Avisos de pagamento ainda não ativados"));
    }));
    auto *stripeTest = new GhostButton(t(QStringLiteral("Testar Stripe")), [this] { testStripe(); });
    stripeTest->setObjectName(QStringLiteral("paramsStripeTest"));
    stripeTest->setIconGlyph(ParamsIcons::science);
    auto *stripeOn = new GhostButton(t(QStringLiteral("Ativar no Stripe")), [this] { activateStripe(); });
    stripeOn->setObjectName(QStringLiteral("paramsStripeActivate"));
    stripeOn->setIconGlyph(ParamsIcons::bolt);
    paymentsButtonRow(column, stripeTest, stripeOn);
    // Read from the record, not from what is typed: filling in the keys does not enable the button
    // by itself.
    follow([this, stripeOn] { stripeOn->setEnabled(isOn(QStringLiteral("stripeReady"))); });
    addHint(column, t(QStringLiteral("Ativar no Stripe liga os avisos de pagamento (as moedas entram e saem no reembolso) e registra o domínio da página de pagamento, que o Apple Pay exige. Com chaves de teste, as compras viram moedas de teste.")), true);
}

// The request carries an empty body, so the fields' unsaved text does not reach the service. That
// is why the hint under the buttons asks to save first.
void Params::testEfi()
{
    test(QStringLiteral("/param/efi/test"));
}

// Goes through test() as well, since all it needs is an empty POST and the confirmation shown.
void Params::efiWebhook()
{
    test(QStringLiteral("/param/efi/webhook"));
}

void Params::testStripe()
{
    test(QStringLiteral("/param/stripe/test"));
}

// Unlike the Efí actions, this one ends in load(), because the status row reads stripeWebhookSet
// from the record.
void Params::activateStripe()
{
    // The reload after it would drop unsaved edits.
    discarding([this] {
        // The page can be destroyed while the request is under way; the pointer then turns null
        // and the reply is dropped. It is taken inside the action because that may run later,
        // after the leave guard's answer.
        QPointer<Params> self(this);
        Message::guard(this, Api::post(QStringLiteral("/param/stripe/activate")), [self](bool ok, const QJsonValue &reply) {
            if (!self || !ok)
                return;
            Message::show(self, Api::successMessage(reply));
            // Reached only on success: a failed activation returns above without reloading.
            self->load();
        });
    });
}

// Asks for a file and hands its path on. Nothing is reloaded on this route, so it does not pass
// through discarding() and unsaved edits can stay.
void Params::sendCertificate()
{
    const FileSelector::Group group{t(QStringLiteral("Certificado")), {QStringLiteral("application/x-pkcs12")},
                                    {QStringLiteral("p12"), QStringLiteral("pfx")}};
    QPointer<Params> self(this);
    Platform::files()->openFile(this, group, [self](const FileSelector::Result &r) {
        // Without a path there is no file to send, so the page is left as it was.
        if (!self || !r.path)
            return;
        self->sendCertificateFile(*r.path);
    });
}

void Params::sendCertificateFile(const QString &path)
{
    // A certificate is a few kilobytes: a large file is the wrong one, and
    // it is not read into memory to find that out.
    const QFileInfo info(path);
    // A file of exactly the limit passes. QFileInfo gives size 0 for a path that does not exist,
    // so that case also passes here and is reported by the failed open below.
    if (info.size() > kMaxCertificate) {
        Message::show(this, t(QStringLiteral("O certificado passa de 1 MB. Escolha o arquivo .p12 do Efí.")), true);
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Message::show(this, t(QStringLiteral("Não deu para ler o arquivo.")), true);
        return;
    }
    // Reads at most one byte over the limit, which bounds memory even if the file grew after the
    // size check. Exactly kMaxCertificate bytes are accepted; getting one more proves the file is
    // too large.
    const QByteArray bytes = file.read(kMaxCertificate + 1);
    if (bytes.size() > kMaxCertificate) {
        Message::show(this, t(QStringLiteral("O certificado passa de 1 MB. Escolha o arquivo .p12 do Efí.")), true);
        return;
    }
    // JSON cannot carry raw bytes, so the content goes as base64, which is plain ASCII and a third
    // longer: 3000 bytes become 4000 characters. The name is sent without its folders:
    // "/tmp/efi.p12" becomes "efi.p12".
    const QJsonObject body{{QStringLiteral("name"), info.fileName()},
                           {QStringLiteral("file"), QString::fromLatin1(bytes.toBase64())}};
    QPointer<Params> self(this);
    Message::guard(this, Api::post(QStringLiteral("/param/efi/certificate"), body), [self](bool ok, const QJsonValue &reply) {
        if (!self || !ok)
            return;
        // Only the certificate's keys change: the fields and the flag stay.
        const QJsonObject r = reply.toObject();
        // A key absent from the reply is removed from the record, since inserting an undefined
        // value into a QJsonObject erases the key; isOn() then reads it as off.
        for (const char *key : {"efiCertificateSet", "efiCertificateName", "efiReady"})
            self->mutableRecord().insert(QLatin1String(key), r.value(QLatin1String(key)));
        // Has to follow the inserts, because writing through mutableRecord() does not run the
        // refreshers. This updates the status row, the upload button's label and the Pix notice
        // button.
        self->refresh();
        Message::show(self, t(QStringLiteral("Certificado enviado")));
    });
}

} // namespace tamvo::app
