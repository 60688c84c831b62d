/*
 * Builds the fields of one section of the platform's parameters and translates between them and
 * the JSON record, on top of the loading and saving in ParamsForm. The base calls build() once,
 * when the first record arrives, and fill() after each load. body() goes the other way and serves
 * both the PUT and the check for unsaved edits, so what it leaves out is neither sent nor counted
 * as an edit. Fields are found by key, so a key must be spelled alike in the layout, the share
 * lines and PlatformParams.
 */
#include "panel/Params.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "panel/Integrations.h"
#include "panel/ParamHistory.h"
#include "panel/PlatformParams.h"
#include "ui/Message.h"
#include "ui/UiButtons.h"
#include "ui/UiFields.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

namespace tamvo::app {

namespace {
constexpr int kParamsWidth = 640;
// The host of Meta's developer site, named in the webhook's help text.
const char *const kMetaDevelopersHost = "developers.facebook.com";

// A field's number for the share lines: 0 when it is not one.
double paramsShareOf(const Params *page, const QString &key)
{
    // A missing field or an unreadable text counts as 0, so the line keeps showing a figure while
    // a number is half typed: 50 for the streamer and nothing readable for the agency leaves 50
    // for the platform.
    const Field *f = page->field(key);
    return f ? PlatformParams::numberOf(f->text()).value_or(0.0) : 0.0;
}

QString paramsSharePercent(double rest)
{
    // Subtracting doubles can leave a tiny error far behind the decimal point. Rounding to
    // hundredths drops it: 100 less 33.33 twice comes to about 3334 hundredths, so 33.34 is passed
    // on.
    return Format::percent(std::round(rest * 100.0) / 100.0);
}
} // namespace

// The base takes its title from sectionOf(section) and not from m_section, which is initialised
// only after the base. load() is called here for a like reason: its reply runs build(), fill() and
// body(), which belong to this class and need m_section.
Params::Params(const QString &section, QWidget *parent)
    : ParamsForm(titleOf(PlatformParams::sectionOf(section)), {}, kParamsWidth, parent),
      m_section(PlatformParams::sectionOf(section))
{
    setObjectName(QStringLiteral("params_") + m_section);
    load();
}

QString Params::titleOf(const QString &section)
{
    // Normalised here too, so a caller can pass a raw name; whatever is neither payments nor comms
    // ends at the general title.
    const QString s = PlatformParams::sectionOf(section);
    if (s == QLatin1String("payments"))
        return t(QStringLiteral("Pagamentos"));
    if (s == QLatin1String("comms"))
        return t(QStringLiteral("Comunicação"));
    return t(QStringLiteral("Parâmetros gerais"));
}

QString Params::savedNotice() const
{
    return t(QStringLiteral("Parâmetros salvos!"));
}

// Goes through the known keys rather than the widgets and keeps those of this section that can be
// read. touch() runs it after each edit, so it must stay free of side effects and give the same
// result for the same input.
QJsonObject Params::body() const
{
    using PlatformParams::Kind;
    QJsonObject out;
    for (const auto &[key, kind] : PlatformParams::allKeys()) {
        if (!PlatformParams::mine(m_section, key))
            continue;
        // A switch's value comes from the record, where flag() stores each click, and not from the
        // widget. The key is therefore sent whether or not the section built a switch for it, with
        // false when the record lacks it.
        if (kind == Kind::toggle) {
            out.insert(key, isOn(key));
            continue;
        }
        const Field *f = field(key);
        // A key without a field on the page is left out, since there is nothing to read it from.
        if (!f)
            continue;
        const QString text = f->text();
        switch (kind) {
        case Kind::number:
            // The test is on the optional and not on the number, so a typed 0 is sent, while an
            // unreadable text leaves the key out instead of sending 0.
            if (const auto n = PlatformParams::numberOf(text))
                out.insert(key, *n);
            break;
        case Kind::money:
            // Handled like a number: an amount that cannot be read is absent from the request.
            if (const auto c = Format::centavosOf(text))
                out.insert(key, double(*c));
            break;
        case Kind::text:
            // An emptied text field is sent as an empty string, unlike an emptied secret, which is
            // left out.
            out.insert(key, text);
            break;
        case Kind::secret:
            // Only spaces would replace a working credential with nothing.
            if (!text.trimmed().isEmpty())
                out.insert(key, text);
            break;
        // Already dealt with above, before a field was looked for.
        case Kind::toggle:
            break;
        }
    }
    return out;
}

// Runs for the keys of all sections; setFieldText() ignores those without a field here. Secrets
// are skipped because showRecord() empties them, and switches because their refreshers read the
// record. relanguage() also calls this with the typed values laid over the record for a moment, so
// the values have to be read from record() each time and not kept.
void Params::fill()
{
    using PlatformParams::Kind;
    const QJsonObject &r = record();
    for (const auto &[key, kind] : PlatformParams::allKeys()) {
        const QJsonValue v = r.value(key);
        if (kind == Kind::number)
            setFieldText(key, PlatformParams::numberText(v));
        else if (kind == Kind::money)
            setFieldText(key, PlatformParams::moneyText(v));
        else if (kind == Kind::text)
            setFieldText(key, Format::plain(v));
    }
}

// Called with the record already stored, so refreshers registered during the layout can read it
// straight away. The save button goes in after the section and so stays below its fields.
void Params::build(QVBoxLayout *column)
{
    if (m_section == QLatin1String("payments"))
        payments(column);
    else if (m_section == QLatin1String("comms"))
        comms(column);
    else
        general(column);
    addSaveButton(column, t(QStringLiteral("Salvar")));
}

QHBoxLayout *Params::pair(QVBoxLayout *column)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(Tokens::spaceSm + 4);
    // Joined to the column while still empty; widgets added to the row later then get the column's
    // widget as their parent.
    column->addLayout(row);
    return row;
}

// The fields in `keys` have to be added before this call. field() finds nothing for a later one,
// no connection is made, and the line would follow loads and switch clicks but not the typing.
void Params::shareLine(QVBoxLayout *column, const QString &name, std::function<void(TextView *)> update,
                       const QStringList &keys)
{
    auto *line = new TextView;
    line->setObjectName(name);
    line->setTextFont(AppTheme::body(Tokens::textMd + 1, 800));
    column->addWidget(line);
    // The line is the context object, so these connections end when it is deleted.
    for (const QString &key : keys)
        if (Field *f = field(key))
            connect(f, &Field::textChanged, line, [line, update] { update(line); });
    // Also after each load, when the fields are refilled quietly.
    follow([line, update] { update(line); });
}

void Params::general(QVBoxLayout *column)
{
    addHeading(column, t(QStringLiteral("Divisão de cada presente")));
    addHint(column, t(QStringLiteral("Vale para todas as agências sem percentual próprio. Streamer sem agência: a parte da agência fica com a plataforma.")));
    QHBoxLayout *split = pair(column);
    addField(split, QStringLiteral("streamerPercent"), t(QStringLiteral("% streamer")), FieldKind::decimal);
    addField(split, QStringLiteral("agencyPercent"), t(QStringLiteral("% agência")), FieldKind::decimal);
    shareLine(column, QStringLiteral("paramsPlatformShare"), [this](TextView *line) {
        // With 50 for the streamer and 20 for the agency the platform keeps 30. With 60 and 45 the
        // rest is -5, and the line turns red to show that the two shares exceed the whole gift.
        const double rest = 100.0 - paramsShareOf(this, QStringLiteral("streamerPercent"))
                            - paramsShareOf(this, QStringLiteral("agencyPercent"));
        line->setText(t(QStringLiteral("Plataforma fica com {0}"), {paramsSharePercent(rest)}));
        line->setRole(rest < 0 ? ColorRole::custom : ColorRole::yellow, TamvoPalette::brandRed());
    }, {QStringLiteral("streamerPercent"), QStringLiteral("agencyPercent")});

    addHeading(column, t(QStringLiteral("Presente para quem está na janelinha")));
    addHint(column, t(QStringLiteral("Fora da batalha. O valor é dividido entre a pessoa da janelinha e o streamer dono da live; cada parte segue a divisão acima. Na batalha, só o dono da live recebe.")));
    addField(column, QStringLiteral("guestSharePercent"), t(QStringLiteral("% para quem está na janelinha")), FieldKind::decimal);
    shareLine(column, QStringLiteral("paramsOwnerShare"), [this](TextView *line) {
        const double guest = paramsShareOf(this, QStringLiteral("guestSharePercent"));
        const double rest = 100.0 - guest;
        line->setText(t(QStringLiteral("Dono da live fica com {0}"), {paramsSharePercent(rest)}));
        // A guest share of 120 makes the rest -20. A negative share has to be tested by itself,
        // since -10 gives a rest of 110, which passes the first test.
        line->setRole(rest < 0 || guest < 0 ? ColorRole::custom : ColorRole::yellow, TamvoPalette::brandRed());
    }, {QStringLiteral("guestSharePercent")});

    addHeading(column, t(QStringLiteral("Conta e avisos")));
    addField(column, QStringLiteral("minAge"), t(QStringLiteral("Idade mínima para criar conta")), FieldKind::whole);
    addField(column, QStringLiteral("announceGiftCoins"), t(QStringLiteral("Aviso em todas as lives a partir de (moedas)")),
             FieldKind::whole);

    addHeading(column, t(QStringLiteral("Nível de quem presenteia")));
    addHint(column, t(QStringLiteral("O primeiro nível é barato e cada faixa de 5 níveis custa pelo menos o dobro da anterior. Mudando as moedas do nível 50, a curva toda acompanha. Padrão: nível 10 = 16.383 moedas, nível 25 = 503.069 e nível 50 = 28.571.430 (≈ R$ 2 milhões).")));
    addField(column, QStringLiteral("gifterLevelTopCoins"), t(QStringLiteral("Moedas para o nível 50")), FieldKind::whole);
    addField(column, QStringLiteral("entryNoticeLevel"), t(QStringLiteral("Aviso de entrada na live a partir do nível")),
             FieldKind::whole);

    addHeading(column, t(QStringLiteral("Membro da live")));
    addHint(column, t(QStringLiteral("Quem manda o presente de membro vira membro do streamer. Cada moeda em presente para ele vale 1 ponto e as tarefas do dia (assistir 5 minutos, mensagem, curtida e compartilhar) valem os pontos abaixo, uma vez por dia cada. Padrão: nível 10 = 2.867 pontos, nível 20 = 33.143 e nível 50 = 5.000.000.")));
    addField(column, QStringLiteral("memberTopPoints"), t(QStringLiteral("Pontos para o nível 50 de membro")), FieldKind::whole);
    addField(column, QStringLiteral("memberTaskPoints"), t(QStringLiteral("Pontos de cada tarefa do dia")), FieldKind::whole);
    addField(column, QStringLiteral("memberEntryLevel"), t(QStringLiteral("Aviso de entrada de membro a partir do nível")),
             FieldKind::whole);
    addField(column, QStringLiteral("memberIdleDays"), t(QStringLiteral("Dias parado antes de perder pontos")), FieldKind::whole);
    // Takes whole numbers only, unlike the shares at the top of the page, which are decimals.
    addField(column, QStringLiteral("memberDecayPercent"), t(QStringLiteral("Pontos perdidos por dia parado (%)")),
             FieldKind::whole);

    addHeading(column, t(QStringLiteral("Batalhas")));
    addField(column, QStringLiteral("battleSeconds"), t(QStringLiteral("Duração da batalha (segundos)")), FieldKind::whole);
    addField(column, QStringLiteral("battleAfterSeconds"), t(QStringLiteral("Resultado na tela (segundos)")), FieldKind::whole);

    addHeading(column, t(QStringLiteral("Volta logo")));
    addField(column, QStringLiteral("awayMinutes"), t(QStringLiteral("Minutos no volta logo (1 a 60)")), FieldKind::whole);
    addHint(column, t(QStringLiteral("Quanto tempo a live e a janelinha esperam quem saiu do app ou da tela da live. Depois disso, a live acaba ou a pessoa sai da janelinha.")));
}

void Params::comms(QVBoxLayout *column)
{
    // "E-mail" and "Instagram" read the same in every language.
    addHeading(column, QStringLiteral("E-mail"));
    addField(column, QStringLiteral("mailSmtp"), t(QStringLiteral("Servidor SMTP")), FieldKind::text);
    addField(column, QStringLiteral("mailPort"), t(QStringLiteral("Porta")), FieldKind::port);
    addField(column, QStringLiteral("mailFrom"), t(QStringLiteral("E-mail que envia")), FieldKind::text);
    addSecret(column, QStringLiteral("mailPassword"), t(QStringLiteral("Senha do e-mail")));
    addHint(column, t(QStringLiteral("Caixa de entrada: para ver aqui os e-mails que chegarem nesta caixa, preencha o servidor IMAP (salve antes de testar).")));
    QHBoxLayout *imapRow = pair(column);
    addField(imapRow, QStringLiteral("mailImap"), t(QStringLiteral("Servidor IMAP")), FieldKind::text);
    addField(imapRow, QStringLiteral("mailImapPort"), t(QStringLiteral("Porta IMAP")), FieldKind::port);
    // The stretch is set by position, so both fields must be in the row already. At 3 to 2, a
    // width of 500 gives the server about 300 and the port about 200.
    imapRow->setStretch(0, 3);
    imapRow->setStretch(1, 2);
    imapRow->setStretch(0, 3);
    imapRow->setStretch(1, 2);
    auto *imapTest = new GhostButton(t(QStringLiteral("Testar leitura do e-mail")), [this] { testImap(); });
    imapTest->setObjectName(QStringLiteral("paramsTestImap"));
    imapTest->setIconGlyph(ParamsIcons::mail);
    column->addWidget(imapTest, 0, Qt::AlignLeft);
    // What was saved, not what is typed, is what the test reads.
    follow([this, imapTest] {
        // A missing, null or empty server name turns the button off. follow() runs this at once
        // and again after each load, so a newly saved name enables the button when the reload
        // arrives.
        const QJsonValue imap = record().value(QStringLiteral("mailImap"));
        imapTest->setEnabled(imap.isString() && !imap.toString().isEmpty());
    });

    addHeading(column, t(QStringLiteral("WhatsApp (API oficial)")));
    addField(column, QStringLiteral("whatsappPhoneNumberId"), t(QStringLiteral("ID do número (Phone number ID)")), FieldKind::text);
    addSecret(column, QStringLiteral("whatsappToken"), t(QStringLiteral("Token de acesso")));
    addField(column, QStringLiteral("whatsappCodeTemplate"), t(QStringLiteral("Modelo do código de recuperação")), FieldKind::text);

    addHeading(column, QStringLiteral("Instagram"));
    addField(column, QStringLiteral("instagramUsername"), t(QStringLiteral("Conta (@)")), FieldKind::text);
    addField(column, QStringLiteral("instagramUserId"), t(QStringLiteral("ID da conta")), FieldKind::text);
    addSecret(column, QStringLiteral("instagramToken"), t(QStringLiteral("Token de acesso")));

    addHeading(column, t(QStringLiteral("Caixa de entrada: WhatsApp e Instagram")));
    // The box tells the user to paste the app's secret key below it, so the two secret fields have
    // to come after it.
    inboxWebhookBox(column);
    addSecret(column, QStringLiteral("metaAppSecret"), t(QStringLiteral("Chave secreta do app da Meta (App secret)")));
    addSecret(column, QStringLiteral("instagramAppSecret"), t(QStringLiteral("Chave secreta do app do Instagram (só se for outro app)")));

    addHeading(column, t(QStringLiteral("Suporte")));
    addField(column, QStringLiteral("supportEmail"), t(QStringLiteral("E-mail de suporte")), FieldKind::text);
}

void Params::inboxWebhookBox(QVBoxLayout *column)
{
    auto *inner = new QWidget;
    auto *box = new QVBoxLayout(inner);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(Tokens::spaceSm);
    auto *title = new TextView(t(QStringLiteral("Webhook da Meta")), inner);
    title->setTextFont(AppTheme::body(Tokens::textMd + 1, 800));
    box->addWidget(title);
    // The host and "messages" are joined in outside t(), so they stay the same in each language.
    // The sentence around them is translated in three pieces, and a translation has to make sense
    // with the pieces in this order.
    addHint(box, t(QStringLiteral("No app da Meta (")) + QString::fromLatin1(kMetaDevelopersHost)
                     + t(QStringLiteral("), em WhatsApp > Configuração e em Instagram > Webhooks, use este endereço e este token e assine o campo "))
                     + QStringLiteral("\"messages\"")
                     + t(QStringLiteral(". Depois cole abaixo a chave secreta do app (Configurações do app > Básico).")));
    // Both rows start empty; their values come with the record, through the refresher at the end.
    QWidget *url = copyRow(QStringLiteral("inboxWebhookUrl"), t(QStringLiteral("Endereço")), {});
    QWidget *token = copyRow(QStringLiteral("inboxWebhookToken"), t(QStringLiteral("Token de verificação")), {});
    box->addWidget(url);
    box->addWidget(token);
    auto *panel = new Panel(inner);
    panel->setObjectName(QStringLiteral("inboxWebhookBox"));
    panel->setPadding(Tokens::radiusMd);
    column->addWidget(panel);
    // Finds the labels by the name copyRow() gives them, which is the row's name with "Value"
    // added. findChild() returns null for any other name, so renaming a row needs the same change
    // here.
    follow([this, url, token] {
        const QJsonValue hook = record().value(QStringLiteral("inboxWebhook"));
        // Without a webhook object an empty one is read, so both labels are written again and do
        // not keep what an earlier load put there.
        const QJsonObject o = hook.isObject() ? hook.toObject() : QJsonObject();
        url->findChild<QLabel *>(QStringLiteral("inboxWebhookUrlValue"))->setText(Format::shown(o.value(QStringLiteral("url")), Format::noteLimit));
        token->findChild<QLabel *>(QStringLiteral("inboxWebhookTokenValue"))
            ->setText(Format::shown(o.value(QStringLiteral("verifyToken")), Format::noteLimit));
    });
}

// Unlike the Params constructor, which turns an unknown name into the general section, this
// accepts exact keys only. The pages come without a parent, so the caller has to give them one or
// delete them. Params and the two histories have already sent their request when they are
// returned, so a page is best made only when it is about to be shown.
QWidget *paramsPageOf(const QString &key)
{
    if (key == QLatin1String("general") || key == QLatin1String("payments") || key == QLatin1String("comms"))
        return new Params(key);
    if (key == QLatin1String("integrations"))
        return new Integrations;
    if (key == QLatin1String("paramHistory"))
        return new ParamHistory;
    if (key == QLatin1String("ghostHistory"))
        return new GhostHistory;
    return nullptr;
}

void Params::testImap()
{
    // Sends only the path, so what is typed but not saved plays no part. test() shows the server's
    // message when the request succeeds.
    test(QStringLiteral("/inbox/email/test"));
}

} // namespace tamvo::app
