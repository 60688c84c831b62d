/*
 * Sorts the platform's parameter keys into fixed lists in two ways: by the kind of value they hold
 * and by the section that edits them. allKeys joins the kind lists, and mine answers from the
 * payment and comms lists first, leaving to the general section what remains of allKeys. A second
 * set of functions turns JSON values into field text and typed text back into numbers, where an
 * empty optional means the text was not accepted. The key lists are built once on first use and
 * then handed out by reference.
 */
#include "panel/PlatformParams.h"

#include "core/I18n.h"
#include "core/Json.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <cmath>

namespace tamvo::app {

namespace PlatformParams {

namespace {
// Key names are plain ASCII, so reading them as Latin-1 loses nothing. The order is kept as
// written, which the group lists rely on.
QStringList paramKeyList(std::initializer_list<const char *> keys)
{
    QStringList out;
    for (const char *k : keys)
        out << QString::fromLatin1(k);
    return out;
}

// Keys the payments section owns, whatever their kind: coinPriceCentavos is money, efiBoleto a
// switch, stripeSecretKey a secret. This list only decides ownership; the kind comes from the
// group lists below, so a new payment key has to be added in both places. Left out here, a key
// that is in a group falls to the general section.
const QStringList &paymentKeys()
{
    static const QStringList keys = paramKeyList(
        {"coinPriceCentavos", "convertBonusPercent", "minWithdrawalCentavos", "withdrawalDailyStreamerCentavos",
         "withdrawalDailyAgencyCentavos", "sitePurchaseAndroid", "sitePurchaseIos", "sitePurchaseMacos",
         "sitePurchaseWindows", "sitePurchaseWeb", "googleFeePercent", "appleFeePercent", "siteDiscountPercent",
         "siteMinCoins", "siteMaxCoins", "efiBoleto", "efiBoletoMinCentavos", "efiClientId", "efiClientSecret",
         "efiPixKey", "efiAccountId", "efiSandbox", "stripePublishableKey", "stripeSecretKey"});
    return keys;
}

// Keys the comms section owns, mixed in kind like the payment keys. No key may stand in both
// section lists, since mine would then answer yes for two sections.
const QStringList &commsKeys()
{
    static const QStringList keys = paramKeyList(
        {"mailSmtp", "mailPort", "mailFrom", "mailPassword", "mailImap", "mailImapPort", "whatsappPhoneNumberId",
         "whatsappToken", "whatsappCodeTemplate", "instagramUsername", "instagramUserId", "instagramToken",
         "metaAppSecret", "instagramAppSecret", "supportEmail"});
    return keys;
}
} // namespace

// Number keys of all sections together: mailPort belongs to comms, siteMinCoins to payments and
// minAge to general.
const QStringList &numbers()
{
    static const QStringList keys = paramKeyList(
        {"streamerPercent", "agencyPercent", "siteDiscountPercent", "googleFeePercent", "appleFeePercent", "minAge",
         "mailPort", "mailImapPort", "announceGiftCoins", "gifterLevelTopCoins", "entryNoticeLevel", "memberTopPoints",
         "memberTaskPoints", "memberEntryLevel", "memberIdleDays", "memberDecayPercent", "battleSeconds",
         "battleAfterSeconds", "siteMinCoins", "siteMaxCoins", "guestSharePercent", "convertBonusPercent",
         "awayMinutes"});
    return keys;
}

// Amounts kept in centavos, the unit moneyText expects. They stand apart from numbers() because a
// stored 1250 has to show as 12,50 and not as 1250.
const QStringList &money()
{
    static const QStringList keys = paramKeyList({"coinPriceCentavos", "minWithdrawalCentavos",
                                                  "withdrawalDailyStreamerCentavos", "withdrawalDailyAgencyCentavos",
                                                  "efiBoletoMinCentavos"});
    return keys;
}

const QStringList &texts()
{
    static const QStringList keys = paramKeyList(
        {"mailSmtp", "mailFrom", "mailImap", "whatsappPhoneNumberId", "whatsappCodeTemplate", "instagramUserId",
         "instagramUsername", "supportEmail", "efiClientId", "efiPixKey", "efiAccountId", "stripePublishableKey"});
    return keys;
}

// Keys of the secret kind; flagOf builds the matching flag name from one, so mailPassword gives
// mailPasswordSet.
const QStringList &secrets()
{
    static const QStringList keys = paramKeyList({"mailPassword", "whatsappToken", "instagramToken", "efiClientSecret",
                                                  "stripeSecretKey", "metaAppSecret", "instagramAppSecret"});
    return keys;
}

// Every switch here is also a payment key, so the other two sections have none.
const QStringList &switches()
{
    static const QStringList keys = paramKeyList({"sitePurchaseAndroid", "sitePurchaseIos", "sitePurchaseMacos",
                                                  "sitePurchaseWindows", "sitePurchaseWeb", "efiSandbox", "efiBoleto"});
    return keys;
}

// Flattens the groups into pairs on the first call and returns the same list afterwards. A key
// placed in two groups would appear twice with different kinds, so each key belongs in one group
// only.
const QList<QPair<QString, Kind>> &allKeys()
{
    static const QList<QPair<QString, Kind>> all = [] {
        QList<QPair<QString, Kind>> out;
        // Pointers are enough here because each group function returns a reference to its own
        // static list, which outlives this lambda.
        const QList<QPair<const QStringList *, Kind>> groups{{&numbers(), Kind::number}, {&money(), Kind::money},
                                                             {&texts(), Kind::text}, {&secrets(), Kind::secret},
                                                             {&switches(), Kind::toggle}};
        for (const auto &g : groups)
            for (const QString &k : *g.first)
                out.append({k, g.second});
        return out;
    }();
    return all;
}

// The comparison is exact and case-sensitive, so "Payments" also gives "general".
QString sectionOf(const QString &section)
{
    if (section == QLatin1String("payments") || section == QLatin1String("comms"))
        return section;
    return QStringLiteral("general");
}

// The section name is normalised first, so an unknown section behaves like general. For payments
// and comms the answer comes straight from their lists; general has no list of its own and is
// found by exclusion.
bool mine(const QString &section, const QString &key)
{
    const QString s = sectionOf(section);
    if (s == QLatin1String("payments"))
        return paymentKeys().contains(key);
    if (s == QLatin1String("comms"))
        return commsKeys().contains(key);
    // Exclusion comes before the search because allKeys holds the keys of all three sections.
    // mailPort is stopped here, while streamerPercent passes and is found below.
    if (paymentKeys().contains(key) || commsKeys().contains(key))
        return false;
    // A key in no group gives false even for general: liveVideoKbps has a label further down but
    // no entry in allKeys, so no section claims it.
    for (const auto &k : allKeys())
        if (k.first == key)
            return true;
    return false;
}

// Accepts a JSON number, string or boolean; null, arrays and objects leave the text empty. A
// string passes through as it came, apart from the trimming at the end, so the result need not be
// a number.
QString numberText(const QJsonValue &value)
{
    QString text;
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Format 'f' rules out an exponent, and the shortest precision writes only the digits
        // needed to read the same double back. A value that is not finite gives an empty text.
        text = std::isfinite(d) ? QString::number(d, 'f', QLocale::FloatingPointShortest) : QString();
    } else if (value.isString()) {
        text = value.toString();
    } else if (value.isBool()) {
        text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    // A point followed only by zeros goes ("70.0" shows "70").
    const qsizetype point = text.lastIndexOf(QLatin1Char('.'));
    // The second test wants at least one character after the point, so "5." stays as it is. For
    // "70.00" the point is at 2, both characters after it are zeros and the cut at 2 leaves "70";
    // "12.50" stops at the 5 and keeps its last zero.
    if (point >= 0 && point + 1 < text.size()) {
        bool zeros = true;
        for (qsizetype i = point + 1; i < text.size() && zeros; ++i)
            zeros = text.at(i) == QLatin1Char('0');
        if (zeros)
            text.truncate(point);
    }
    return text;
}

std::optional<double> numberOf(const QString &text)
{
    QString plain = text;
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = plain.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

QString moneyText(const QJsonValue &centavos)
{
    // Read as the amount is shown and charged elsewhere (numeric text too).
    const qint64 c = Json::amount(centavos, 0);
    // The sign is taken off before the split and written back on its own. For -7 the whole part is
    // 0 and could not carry the minus; handled apart, it gives "-0,07".
    const qint64 whole = (c < 0 ? -c : c) / 100;
    const qint64 cents = (c < 0 ? -c : c) % 100;
    const QChar mark = I18n::instance()->code() == QLatin1String("en") ? QLatin1Char('.') : QLatin1Char(',');
    // Cents are padded to two digits, so 5 becomes "05". Reais get no grouping marks: 123456
    // centavos shows as "1234,56", a form numberOf can read back.
    return QStringLiteral("%1%2%3%4")
        .arg(c < 0 ? QStringLiteral("-") : QString())
        .arg(whole)
        .arg(mark)
        .arg(cents, 2, 10, QLatin1Char('0'));
}

// Stricter than numberOf: "2.5", "1e3", an empty text and a value beyond 64 bits all give nothing.
std::optional<qint64> wholeOf(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

} // namespace PlatformParams

// Looks the key up in a table of Portuguese texts and passes the hit through t() at each call, so
// the table need not be rebuilt when the language changes. Keys outside the parameter groups, such
// as cfTurnKeyId or efiWebhook, have labels here too.
QString fieldLabel(const QString &key)
{
    static const QHash<QString, const char *> labels{
        {QStringLiteral("cfRealtimeAppId"), "App ID do SFU"},
        {QStringLiteral("cfRealtimeAppToken"), "API Token do SFU"},
        {QStringLiteral("cfTurnKeyId"), "Key ID do TURN"},
        {QStringLiteral("cfTurnKeyToken"), "API Token do TURN"},
        {QStringLiteral("deeparKeyAndroid"), "Chave da DeepAR (Android)"},
        {QStringLiteral("deeparKeyIos"), "Chave da DeepAR (iPhone)"},
        {QStringLiteral("deeparKeyMacos"), "Chave da DeepAR (Mac)"},
        {QStringLiteral("deeparKeyWeb"), "Chave da DeepAR (Web)"},
        {QStringLiteral("liveVideoKbps"), "Qualidade máxima do vídeo (kbps)"},
        {QStringLiteral("liveHalfKbps"), "Meia tela (kbps): batalha 1 contra 1 e grade de 2"},
        {QStringLiteral("liveQuadKbps"), "Quadrinho (kbps): grade de 4 e batalha 2 contra 2"},
        {QStringLiteral("liveSmallKbps"), "Janelinha pequena (kbps): grade de 6 e 9, lateral"},
        {QStringLiteral("liveAudioKbps"), "Áudio de cada microfone (kbps)"},
        {QStringLiteral("liveVideoGuests"), "Convidados com vídeo ao mesmo tempo"},
        {QStringLiteral("liveTalkSeats"), "Vagas na conversa (4 a 12)"},
        {QStringLiteral("announceGiftCoins"), "Aviso em todas as lives a partir de (moedas)"},
        {QStringLiteral("gifterLevelTopCoins"), "Moedas para o nível 50"},
        {QStringLiteral("entryNoticeLevel"), "Aviso de entrada na live a partir do nível"},
        {QStringLiteral("memberTopPoints"), "Pontos para o nível 50 de membro"},
        {QStringLiteral("memberTaskPoints"), "Pontos de cada tarefa do dia"},
        {QStringLiteral("memberEntryLevel"), "Aviso de entrada de membro a partir do nível"},
        {QStringLiteral("memberIdleDays"), "Dias parado antes de perder pontos"},
        {QStringLiteral("memberDecayPercent"), "Pontos perdidos por dia parado (%)"},
        {QStringLiteral("battleSeconds"), "Duração da batalha (segundos)"},
        {QStringLiteral("battleAfterSeconds"), "Resultado na tela (segundos)"},
        {QStringLiteral("guestSharePercent"), "% para quem está na janelinha"},
        {QStringLiteral("convertBonusPercent"), "% de bônus na troca de ganhos por moedas"},
        {QStringLiteral("awayMinutes"), "Minutos no volta logo (1 a 60)"},
        {QStringLiteral("efiClientId"), "Client ID do Efí"},
        {QStringLiteral("efiClientSecret"), "Client Secret do Efí"},
        {QStringLiteral("efiCertificate"), "Certificado do Efí"},
        {QStringLiteral("efiPixKey"), "Chave Pix da conta Efí"},
        {QStringLiteral("efiAccountId"), "Identificador de conta do Efí"},
        {QStringLiteral("efiSandbox"), "Ambiente de testes do Efí"},
        {QStringLiteral("efiWebhook"), "Aviso do Pix no Efí"},
        {QStringLiteral("efiBoleto"), "Aceitar boleto"},
        {QStringLiteral("efiBoletoMinCentavos"), "Boleto a partir de"},
        {QStringLiteral("stripePublishableKey"), "Chave publicável do Stripe"},
        {QStringLiteral("stripeSecretKey"), "Chave secreta do Stripe"},
        {QStringLiteral("stripeWebhook"), "Avisos do Stripe"},
        {QStringLiteral("withdrawalDailyStreamerCentavos"), "Limite por dia do streamer"},
        {QStringLiteral("withdrawalDailyAgencyCentavos"), "Limite por dia da agência"},
        {QStringLiteral("streamerPercent"), "% streamer"},
        {QStringLiteral("agencyPercent"), "% agência"},
        {QStringLiteral("coinPriceCentavos"), "Preço de 1 moeda"},
        {QStringLiteral("minWithdrawalCentavos"), "Saque mínimo"},
        {QStringLiteral("siteDiscountPercent"), "% de desconto no Mac, no Windows e no navegador"},
        {QStringLiteral("googleFeePercent"), "Taxa da Google (%): desconto no Android"},
        {QStringLiteral("appleFeePercent"), "Taxa da Apple (%): desconto no iPhone"},
        {QStringLiteral("siteMinCoins"), "Mínimo de moedas por compra no site"},
        {QStringLiteral("siteMaxCoins"), "Máximo de moedas por compra no site"},
        {QStringLiteral("sitePurchaseAndroid"), "Comprar pela Tamvo no Android"},
        {QStringLiteral("sitePurchaseIos"), "Comprar pela Tamvo no iPhone"},
        {QStringLiteral("sitePurchaseMacos"), "Comprar pela Tamvo no Mac"},
        {QStringLiteral("sitePurchaseWindows"), "Comprar pela Tamvo no Windows"},
        {QStringLiteral("sitePurchaseWeb"), "Comprar pela Tamvo no navegador"},
        {QStringLiteral("mailPassword"), "Senha do e-mail"},
        {QStringLiteral("whatsappToken"), "Token do WhatsApp"},
        {QStringLiteral("instagramToken"), "Token do Instagram"},
    };
    // The labels carry accents, so they are read as UTF-8, unlike the key names.
    const auto it = labels.constFind(key);
    return it == labels.constEnd() ? key : t(QString::fromUtf8(it.value()));
}

} // namespace tamvo::app
