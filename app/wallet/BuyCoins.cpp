/*
 * Fetches the coin offer, draws it and sends a chosen package or custom amount down one of three
 * paths: site, wallet or store. The offer's flags and the buyer's region decide which path is
 * open. A change of offer, busy state or region rebuilds the content in redraw(), so what must
 * outlive a rebuild, such as the typed amount, is kept in members rather than in widgets. Site and
 * wallet purchases end in a payment page whose result reaches afterPayment(), while a store
 * purchase ends in an event of StorePurchase. Replies can arrive after the page is gone, so the
 * callbacks test a QPointer first.
 */
#include "wallet/BuyCoins.h"

#include "accounts/EmailVerify.h"
#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "core/Timers.h"
#include "ui/Message.h"
#include "ui/UiButtons.h"
#include "ui/UiFields.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"
#include "wallet/BoletoPayment.h"
#include "wallet/CardPayment.h"
#include "wallet/PaySheet.h"
#include "wallet/PixPayment.h"
#include "wallet/WalletPayment.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace tamvo::app {

namespace {
// The locale as the system names it. Qt's own locale maps a pair it holds
// no data for ("en_BR") onto another country, so read what was set.
QString systemLocaleName()
{
    // The order is the POSIX precedence: LC_ALL overrides LC_MESSAGES, which overrides LANG. A
    // variable set to an empty text counts as unset and the next one is tried.
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    // These names are written with dashes ("pt-BR"), which inBrazil() accepts too. An empty list
    // gives an empty name, and that counts as outside Brazil.
    return QLocale::system().uiLanguages().value(0);
}

// One replaceable source for the whole process, created on first use. A page asks it once and
// keeps the answer in m_abroad, so a new source only reaches pages that have not asked yet.
std::function<QString()> &systemLocaleSource()
{
    static std::function<QString()> source = systemLocaleName;
    return source;
}

// The translucent layer over the page while a purchase request runs.
class BuyCover : public QWidget {
public:
    // Clicks on the cover can pass to its parent page but not to the content beneath it. It does
    // not hold back the keyboard, which is why the purchase methods test m_busy as well.
    explicit BuyCover(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("buyCover"));
        auto *col = new QVBoxLayout(this);
        col->addWidget(new Spinner(32, this), 0, Qt::AlignCenter);
    }

protected:
    // An alpha of 120 out of 255 darkens the page by about 47 % and leaves the content readable.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 120)); }
};
} // namespace

// The cover and the timer have to exist before the first redraw(), which positions the cover. That
// first pass shows a spinner, because m_offer stays empty until load() has its answers.
BuyCoins::BuyCoins(QWidget *parent) : WalletPage(t(QStringLiteral("Comprar moedas")), parent)
{
    setObjectName(QStringLiteral("buyCoins"));
    m_cover = new BuyCover(this);
    m_cover->hide();
    m_resume = new QTimer(this);
    m_resume->setObjectName(QStringLiteral("buyResumeWait"));
    m_resume->setSingleShot(true);
    // Only the busy state ends here. A store event that comes in later still reaches the
    // connection below and can close the page.
    connect(m_resume, &QTimer::timeout, this, [this] {
        if (m_busy)
            setBusy(false);
    });
    // Back in the foreground while busy (a store purchase that never
    // reported): give up waiting 5 seconds later.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Starting a running timer restarts it, so each return to the foreground grants the full
        // wait again.
        if (state == Qt::ApplicationActive && m_busy)
            m_resume->start(Timers::scaled(std::chrono::milliseconds(5000)));
    });
    // StorePurchase is shared, so its outcome arrives as a signal and not as the answer to
    // buyStore(). An event without text only lifts the busy state: no notice appears and the page
    // stays open.
    connect(StorePurchase::instance(), &StorePurchase::event, this, [this](bool success, const QString &text) {
        setBusy(false);
        if (text.isEmpty())
            return;
        Message::show(this, text, !success);
        if (success)
            finish(true);
    });
    redraw();
    load();
}

BuyCoins::~BuyCoins() = default;

void BuyCoins::setSystemLocale(std::function<QString()> source)
{
    systemLocaleSource() = source ? std::move(source) : systemLocaleName;
}

// Examples: "en_BR.UTF-8" is in Brazil by its country, "pt_PT" is not in spite of its language,
// "pt" is by its language, and "C" has neither and is not.
bool BuyCoins::inBrazil(const QString &localeName)
{
    // "pt_BR.UTF-8@euro": language, country, then what we do not need.
    QString name = localeName.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QStringList parts = name.split(QLatin1Char('_'));
    // The last part is taken, not the second, so a script in the middle does no harm: "pt-Latn-BR"
    // still gives BR.
    const QString country = parts.size() > 1 ? parts.last().trimmed() : QString();
    // A named country settles the question either way. The language is asked only when there is
    // none.
    if (!country.isEmpty())
        return country.toUpper() == QLatin1String("BR");
    return parts.first().trimmed().toLower() == QLatin1String("pt");
}

void BuyCoins::resizeEvent(QResizeEvent *event)
{
    WalletPage::resizeEvent(event);
    // No layout manages the cover, so it has to follow the page's size by hand.
    m_cover->setGeometry(rect());
}

// Worked example: 100 coins at 7 centavos with 12.5 % off give a share of 10000 - 1250 = 8750 and
// a scaled total of 700 * 8750 = 6125000. Adding 5000 and dividing by 10000 gives 613, the exact
// 612.5 rounded up.
qint64 BuyCoins::customPrice(qint64 coins, qint64 coinPriceCentavos, double discountPercent)
{
    // No coin price is no price: a total of one centavo would not be what is charged.
    if (coinPriceCentavos < 1 || coins < 1)
        return 0;
    // The discount in hundredths of a percent keeps 12.5 % exact.
    const __int128 share = 10000 - __int128(std::llround(discountPercent * 100));
    // 64 bits are not enough for the product: 10^9 coins at 10^6 centavos without a discount make
    // 10^19, above the qint64 limit of about 9.2 * 10^18.
    const __int128 scaled = __int128(coins) * coinPriceCentavos * share;
    const __int128 half = 5000;
    // A discount above 100 % makes the total negative. Integer division cuts towards zero, so the
    // negative side is mirrored to round its halves the same way.
    __int128 price = scaled >= 0 ? (scaled + half) / 10000 : -((-scaled + half) / 10000);
    if (price > std::numeric_limits<qint64>::max())
        price = std::numeric_limits<qint64>::max();
    // A discount of 100 % or more still costs one centavo. This keeps 0 free as the sign for "no
    // price", which the callers test with price < 1.
    return price < 1 ? 1 : qint64(price);
}

// Pix and card have no lower limit here. Boleto needs a known minimum, and a price equal to it
// qualifies; without a minimum it is not offered.
QStringList BuyCoins::customMethods(qint64 priceCentavos, std::optional<qint64> boletoMinCentavos)
{
    QStringList methods{QStringLiteral("PIX"), QStringLiteral("CARD")};
    if (boletoMinCentavos && priceCentavos >= *boletoMinCentavos)
        methods << QStringLiteral("BOLETO");
    return methods;
}

// The locale is read on the first call only, and regionSwitch() then overwrites the stored answer.
// This caching is why the methods that depend on the region are not const.
bool BuyCoins::abroad()
{
    if (!m_abroad)
        m_abroad = !inBrazil(systemLocaleSource()());
    return *m_abroad;
}

// The comparison is strict: a missing flag, null or the text "true" all count as off. siteOn() and
// walletOn() ask for opposite regions, so they cannot both hold.
bool BuyCoins::siteOn()
{
    return m_offer && m_offer->value(QStringLiteral("sitePurchase")) == QJsonValue(true) && !abroad();
}

bool BuyCoins::walletOn()
{
    return m_offer && m_offer->value(QStringLiteral("walletPurchase")) == QJsonValue(true) && abroad();
}

// Unlike the site and the wallet, the store does not depend on the region.
bool BuyCoins::mobile() const
{
    return m_offer && m_offer->value(QStringLiteral("storePurchase")) == QJsonValue(true);
}

// A coin price is not required here. Without one the panel still appears, but customPrice() gives
// 0 and the buy button gets no action.
std::optional<QJsonObject> BuyCoins::custom()
{
    if (!siteOn())
        return std::nullopt;
    const QJsonValue c = m_offer->value(QStringLiteral("custom"));
    // Both limits are needed to draw the panel.
    if (!c.isObject() || !Json::amount(c[QStringLiteral("minCoins")]) || !Json::amount(c[QStringLiteral("maxCoins")]))
        return std::nullopt;
    return c.toObject();
}

// In percent, so 12.5 means 12.5 %. Anything that is not a number counts as no discount.
double BuyCoins::discount() const
{
    const QJsonValue d = m_offer ? m_offer->value(QStringLiteral("siteDiscountPercent")) : QJsonValue();
    return d.isDouble() ? d.toDouble() : 0;
}

// An empty or unreadable field gives 0, which customPrice() answers with "no price".
qint64 BuyCoins::customCoins() const
{
    bool ok = false;
    const qint64 n = m_amount.toLongLong(&ok);
    return ok ? n : 0;
}

// Two requests run in sequence, first the packages and then the store's products for them. The
// offer is stored only after the second, so the cards are not drawn before their store prices are
// known.
void BuyCoins::load()
{
    QPointer<BuyCoins> self(this);
    Message::guard(this, Api::get(QStringLiteral("/wallet/packages")), [self](bool ok, const QJsonValue &v) {
        if (!self || !ok)
            return;
        // A reply that is not an object is an offer with nothing in it.
        const QJsonObject offer = v.toObject();
        // The list stays empty when the store is off, yet it is still passed on, because the
        // callback below is what stores the offer and ends the spinner.
        QStringList ids;
        if (offer.value(QStringLiteral("storePurchase")) == QJsonValue(true))
            for (const QJsonValue &row : offer.value(QStringLiteral("rows")).toArray())
                if (row[QStringLiteral("googleProductId")].isString())
                    ids << row[QStringLiteral("googleProductId")].toString();
        StorePurchase::instance()->products(ids, [self, offer](const QMap<QString, StoreProduct> &products) {
            if (!self)
                return;
            self->m_offer = offer;
            self->m_products = products;
            self->redraw();
        });
    });
}

// Empty when the package names no product or the store did not return it. packageCard() then falls
// back to the service's price, and choose() cannot take the store path.
std::optional<StoreProduct> BuyCoins::productOf(const QJsonObject &package) const
{
    const QJsonValue id = package.value(QStringLiteral("googleProductId"));
    if (id.isString() && m_products.contains(id.toString()))
        return m_products.value(id.toString());
    return std::nullopt;
}

void BuyCoins::setBusy(bool busy)
{
    m_busy = busy;
    // A timer left running from one purchase could otherwise end the busy state of the next.
    if (!busy)
        m_resume->stop();
    redraw();
}

// Builds a whole new content from the members. The pointers into the previous one are cleared
// first, since not every branch creates the custom panel and refreshCustom() relies on null to
// know that.
void BuyCoins::redraw()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("buyContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(Tokens::spaceMd, Tokens::spaceMd, Tokens::spaceMd, Tokens::spaceLg);
    col->setSpacing(Tokens::spaceMd);
    // Read before m_field is cleared. The rebuilt field is a new widget and would otherwise lose
    // the cursor, for example when the busy state changes.
    const bool refocus = m_field && m_field->hasFocus();
    m_field = nullptr;
    m_total = nullptr;
    m_customButton = nullptr;
    if (!m_offer) {
        col->addStretch(1);
        col->addWidget(new Spinner(28), 0, Qt::AlignCenter);
        col->addStretch(1);
        setContent(content);
        return;
    }
    col->addWidget(walletText(QStringLiteral("buyIntro"),
                              t(QStringLiteral("Escolha quantas moedas quer. Pagou, as moedas já entram na sua carteira para enviar presentes nas lives.")),
                              AppTheme::body(Tokens::textMd), ColorRole::muted));
    // The discount belongs to purchases through the site, so it is not advertised where that way
    // is closed.
    if (siteOn() && discount() > 0) {
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new IconView(WalletIcons::offer, 22, ColorRole::orange));
        h->addWidget(walletText(QStringLiteral("buyDiscount"),
                                t(QStringLiteral("Comprando direto pela Tamvo você ganha {0} de desconto."),
                                  {Format::percent(discount())}),
                                AppTheme::body(Tokens::textMd, QFont::DemiBold)),
                     1);
        auto *panel = new Panel(row);
        panel->setObjectName(QStringLiteral("buyDiscountPanel"));
        panel->setGradient(TamvoGradient{{{0, QColor(255, 45, 61, 40)}, {1, QColor(255, 154, 74, 40)}}});
        col->addWidget(panel);
    }
    const QJsonArray rows = m_offer->value(QStringLiteral("rows")).toArray();
    const auto c = custom();
    if (c) {
        col->addWidget(customPanel(*c));
        // The heading separates the packages from the custom panel, so it is not needed when
        // either is absent.
        if (!rows.isEmpty())
            col->addWidget(new SectionTitle(t(QStringLiteral("Pacotes"))));
    }
    for (const QJsonValue &row : rows)
        if (row.isObject())
            col->addWidget(packageCard(row.toObject()));
    if (rows.isEmpty() && !c)
        col->addWidget(new EmptyState(WalletIcons::coin, t(QStringLiteral("Nenhum pacote disponível agora"))));
    const bool noWay = !mobile() && !siteOn() && !walletOn();
    if (walletOn() && !rows.isEmpty())
        col->addWidget(walletText(QStringLiteral("buyWalletNote"),
                                  t(QStringLiteral("Fora do Brasil você paga com Google Pay ou Apple Pay, em reais. O banco do seu cartão faz a conversão.")),
                                  AppTheme::body(Tokens::textSm), ColorRole::muted, Qt::AlignHCenter));
    if (noWay && abroad() && !rows.isEmpty())
        col->addWidget(walletText(QStringLiteral("buyAbroadNote"),
                                  t(QStringLiteral("Para comprar de fora do Brasil, use o app Tamvo no celular.")),
                                  AppTheme::body(Tokens::textSm), ColorRole::muted, Qt::AlignHCenter));
    // The raw flags are read here, without the region that siteOn() and walletOn() add, because
    // the switch has to offer the way that is open on the other side.
    const bool site = m_offer->value(QStringLiteral("sitePurchase")) == QJsonValue(true);
    const bool wallet = m_offer->value(QStringLiteral("walletPurchase")) == QJsonValue(true);
    QString switchText;
    if (site || wallet) {
        // Abroad the switch leads back to the site if there is one. In Brazil it leads to the
        // store or, failing that, the wallet. With only sitePurchase set, a buyer in Brazil gets
        // no switch, as nothing would open up abroad.
        if (abroad() && site)
            switchText = t(QStringLiteral("Está no Brasil? Pague com Pix, cartão ou boleto"));
        else if (!abroad() && (mobile() || wallet))
            switchText = mobile() ? t(QStringLiteral("Fora do Brasil? Compre pela {0}"), {QStringLiteral("Google")})
                                  : t(QStringLiteral("Fora do Brasil? Pague com Google Pay ou Apple Pay"));
    }
    if (!switchText.isEmpty()) {
        auto *region = new GhostButton(switchText, m_busy ? Action() : Action([this] { regionSwitch(); }));
        region->setObjectName(QStringLiteral("regionSwitch"));
        region->setIconGlyph(WalletIcons::globe);
        region->setColorRole(ColorRole::muted);
        col->addWidget(region, 0, Qt::AlignHCenter);
    }
    col->addStretch(1);
    setContent(content);
    // Focus can only be restored now that the new field is part of the page.
    if (refocus && m_field)
        m_field->setFocus();
    m_cover->setVisible(m_busy);
    m_cover->setGeometry(rect());
    // Raised last, so that content just put in cannot lie above the cover.
    m_cover->raise();
}

QWidget *BuyCoins::customPanel(const QJsonObject &c)
{
    const qint64 min = Json::amount(c.value(QStringLiteral("minCoins")), 0);
    const qint64 max = Json::amount(c.value(QStringLiteral("maxCoins")), 0);
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(Tokens::spaceSm);
    col->addWidget(walletText(QStringLiteral("customAsk"), t(QStringLiteral("Quantas moedas você quer?")),
                              AppTheme::body(Tokens::textLg, QFont::Bold)));
    col->addWidget(walletText(QStringLiteral("customRange"),
                              t(QStringLiteral("De {0} a {1} moedas, comprando pela Tamvo."),
                                {Format::coins(double(min)), Format::coins(double(max))}),
                              AppTheme::body(Tokens::textSm), ColorRole::muted));
    auto *field = new Field({.label = t(QStringLiteral("Quantidade de moedas")),
                             .keyboard = Qt::ImhDigitsOnly,
                             .prefixIcon = WalletIcons::coin,
                             .maxLength = 9,
                             .submit = [this] {
                                 // Enter reads the current offer and amount again. An amount
                                 // outside the limits is ignored silently, as the button has no
                                 // action then either.
                                 const qint64 n = customCoins();
                                 const auto cc = custom();
                                 if (cc && !m_busy && n >= Json::amount(cc->value(QStringLiteral("minCoins")), 0) &&
                                     n <= Json::amount(cc->value(QStringLiteral("maxCoins")), 0))
                                     chooseCustom();
                             }});
    field->setObjectName(QStringLiteral("customField"));
    m_field = field->lineEdit();
    m_field->setObjectName(QStringLiteral("customAmount"));
    // Nine digits at most, so the amount fits easily into a qint64. Empty text is accepted,
    // otherwise the field could not be cleared.
    m_field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), m_field));
    // The text is restored before textChanged is connected, so a rebuild does not count as typing.
    m_field->setText(m_amount);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_amount = text;
        refreshCustom();
    });
    col->addWidget(field);
    m_total = walletText(QStringLiteral("customTotal"), QStringLiteral(" "), AppTheme::body(Tokens::textMd, QFont::Bold));
    col->addWidget(m_total);
    m_customButton = new GradientButton(t(QStringLiteral("Comprar moedas")));
    m_customButton->setObjectName(QStringLiteral("customBuy"));
    m_customButton->setIconGlyph(WalletIcons::coin);
    m_customButton->setExpand(true);
    col->addWidget(m_customButton);
    auto *panel = new Panel(box);
    panel->setObjectName(QStringLiteral("customPanel"));
    // Runs after the label and the button exist, and gives both their first state from the
    // restored amount.
    refreshCustom();
    return panel;
}

// The total and the button follow every keystroke; the field stays.
void BuyCoins::refreshCustom()
{
    const auto c = custom();
    if (!c || !m_total || !m_customButton)
        return;
    const qint64 n = customCoins();
    const qint64 min = Json::amount(c->value(QStringLiteral("minCoins")), 0);
    const qint64 max = Json::amount(c->value(QStringLiteral("maxCoins")), 0);
    // The same calculation as in chooseCustom(), so the total shown here is the price handed to
    // the pay sheet.
    const qint64 price = customPrice(n, Json::amount(c->value(QStringLiteral("coinPriceCentavos")), 0), discount());
    m_total->setText(price < 1 ? QStringLiteral(" ") : t(QStringLiteral("Total: {0}"), {Format::money(price)}));
    m_customButton->setLabel(n < 1 ? t(QStringLiteral("Comprar moedas"))
                                   : t(QStringLiteral("Comprar {0} moedas"), {Format::coins(double(n))}));
    // The total appears for an amount outside the limits too, but the button only gets an action
    // inside them and while nothing is running.
    m_customButton->setAction(n >= min && n <= max && price > 0 && !m_busy ? Action([this] { chooseCustom(); }) : Action());
}

QWidget *BuyCoins::packageCard(const QJsonObject &package)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(Tokens::spaceMd);
    h->addWidget(new IconView(WalletIcons::coin, 30, ColorRole::orange));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(walletText(QStringLiteral("packageCoins"), WalletUi::coinsText(package.value(QStringLiteral("coins"))),
                                AppTheme::body(Tokens::textLg, QFont::Bold)));
    QString price;
    // A known store product puts the store's own price text on the card, and the site price
    // becomes a second line if there is a discount. Without a product the service's price is
    // shown: the site price where the site is open, else priceCentavos.
    if (const auto product = productOf(package)) {
        price = product->price;
        if (siteOn() && discount() > 0)
            texts->addWidget(walletText(QStringLiteral("packageSite"),
                                        t(QStringLiteral("ou {0} pela Tamvo"),
                                          {Format::money(package.value(QStringLiteral("sitePriceCentavos")))}),
                                        AppTheme::body(Tokens::textSm), ColorRole::green));
    } else {
        price = Format::money(package.value(siteOn() ? QStringLiteral("sitePriceCentavos") : QStringLiteral("priceCentavos")));
    }
    h->addLayout(texts, 1);
    h->addWidget(walletText(QStringLiteral("packagePrice"), price, AppTheme::body(Tokens::textLg, QFont::Bold)));
    h->addWidget(new IconView(WalletIcons::chevron, 22, ColorRole::muted));
    auto *card = new Panel(row);
    card->setObjectName(QStringLiteral("package_") + textOf(package.value(QStringLiteral("id"))));
    if (!m_busy)
        card->setTapAction([this, package] { choose(package); });
    return card;
}

// With the site open the pay sheet asks for the method. Otherwise the store is used if the offer
// has it, and the wallet only if it does not.
void BuyCoins::choose(const QJsonObject &package)
{
    if (m_busy || !EmailVerify::check())
        return;
    const auto product = productOf(package);
    if (!mobile() && !siteOn()) {
        if (walletOn())
            buyWallet(package);
        else
            Message::show(this,
                          abroad() ? t(QStringLiteral("Para comprar de fora do Brasil, use o app Tamvo no celular."))
                                   : t(QStringLiteral("Este pacote não está disponível agora")),
                          true);
        return;
    }
    // From here on the store is available but the site is not, so a package needs a store product
    // to be bought. walletPurchase is not consulted even abroad.
    if (!siteOn()) {
        if (product)
            buyStore(*product);
        else
            Message::show(this, t(QStringLiteral("Este pacote não está disponível agora")), true);
        return;
    }
    QStringList methods;
    for (const QJsonValue &m : package.value(QStringLiteral("siteMethods")).toArray())
        methods << m.toString();
    const qint64 coins = Json::amount(package.value(QStringLiteral("coins")), 0);
    const qint64 price = Json::amount(package.value(QStringLiteral("sitePriceCentavos")), 0);
    QPointer<BuyCoins> self(this);
    // An empty answer means no method was chosen. "store" counts only with a product; any other
    // method goes to the site with the package's id.
    PaySheet::ask(this, {coins, methods, price, discount(), product}, [self, package, product, coins, price](const QString &method) {
        if (!self || method.isEmpty())
            return;
        if (method == QLatin1String("store") && product)
            self->buyStore(*product);
        else if (method != QLatin1String("store"))
            self->buySite({{QStringLiteral("CreditPackageId"), package.value(QStringLiteral("id"))}}, method, coins, price);
    });
}

// Limits and price are checked again although the button and Enter already do so, because the
// method is public and can be called without them.
void BuyCoins::chooseCustom()
{
    const auto c = custom();
    if (!c || m_busy)
        return;
    const qint64 n = customCoins();
    const qint64 min = Json::amount(c->value(QStringLiteral("minCoins")), 0);
    const qint64 max = Json::amount(c->value(QStringLiteral("maxCoins")), 0);
    if (n < min || n > max) {
        Message::show(this, t(QStringLiteral("Escolha de {0} a {1} moedas"), {Format::coins(double(min)), Format::coins(double(max))}),
                      true);
        return;
    }
    const qint64 price = customPrice(n, Json::amount(c->value(QStringLiteral("coinPriceCentavos")), 0), discount());
    if (price < 1) {
        Message::show(this, t(QStringLiteral("Este pacote não está disponível agora")), true);
        return;
    }
    // Asked last, so that the email check only comes up for an amount that can really be bought.
    if (!EmailVerify::check())
        return;
    // Without focus on the field, the rebuild that setBusy() causes will not put the cursor back
    // into it.
    if (m_field)
        m_field->clearFocus();
    const auto boletoMin = Json::amount(c->value(QStringLiteral("boletoMinCentavos")));
    QPointer<BuyCoins> self(this);
    // A custom amount has no store product, so none is passed and the answer "store" is ignored.
    PaySheet::ask(this, {n, customMethods(price, boletoMin), price, discount(), std::nullopt}, [self, n, price](const QString &method) {
        if (self && !method.isEmpty() && method != QLatin1String("store"))
            self->buySite({{QStringLiteral("coins"), n}}, method, n, price);
    });
}

// The body says what is bought, by CreditPackageId or by coins; the method and, for a boleto, the
// payer are added here. A card goes to its own page first, which sends the purchase itself, so
// nothing is posted for it at this point.
void BuyCoins::buySite(const QJsonObject &body, const QString &method, qint64 coins, qint64 priceCentavos)
{
    QPointer<BuyCoins> self(this);
    if (method == QLatin1String("CARD")) {
        openWalletPage(this, new CardPayment(body, coins, priceCentavos), [self](const QVariant &r) {
            if (self)
                self->afterPayment(r);
        });
        return;
    }
    // Everything is captured by value, because for a boleto this runs only after the payer sheet
    // has answered and buySite() has long returned.
    auto send = [self, body, method](const QJsonValue &payer) {
        if (!self)
            return;
        QJsonObject b = body;
        b.insert(QStringLiteral("method"), method);
        if (payer.isObject())
            b.insert(QStringLiteral("payer"), payer);
        self->setBusy(true);
        Message::guard(self, Api::post(QStringLiteral("/wallet/purchase/site"), b), [self, method](bool ok, const QJsonValue &v) {
            if (!self)
                return;
            // The busy state ends on failure as well, and before the payment page opens, so the
            // page beneath is usable again on return.
            self->setBusy(false);
            if (!ok || !v.isObject())
                return;
            // The cast gives both branches a common type; pointers to two unrelated page classes
            // have none.
            QWidget *page = method == QLatin1String("BOLETO") ? static_cast<QWidget *>(new BoletoPayment(v.toObject()))
                                                              : new PixPayment(v.toObject());
            openWalletPage(self, page, [self](const QVariant &r) {
                if (self)
                    self->afterPayment(r);
            });
        });
    };
    if (method == QLatin1String("BOLETO")) {
        // No payer means the sheet was left without an answer, and then nothing is sent.
        askBoletoPayer(this, [send](const std::optional<QJsonObject> &payer) {
            if (payer)
                send(*payer);
        });
        return;
    }
    // Pix needs no payer: the null value is not an object, so the request goes out without that
    // key.
    send(QJsonValue());
}

void BuyCoins::buyWallet(const QJsonObject &package)
{
    setBusy(true);
    QPointer<BuyCoins> self(this);
    Message::guard(this, Api::post(QStringLiteral("/wallet/purchase/wallet"), {{QStringLiteral("CreditPackageId"), package.value(QStringLiteral("id"))}}),
                   [self](bool ok, const QJsonValue &v) {
                       if (!self)
                           return;
                       self->setBusy(false);
                       if (!ok || !v.isObject())
                           return;
                       openWalletPage(self, new WalletPayment(v.toObject()), [self](const QVariant &r) {
                           if (self)
                               self->afterPayment(r);
                       });
                   });
}

// The callback only tells whether the purchase failed to start. Without an error the busy state
// stays on until StorePurchase sends its event or the resume timer gives up.
void BuyCoins::buyStore(const StoreProduct &product)
{
    setBusy(true);
    QPointer<BuyCoins> self(this);
    const QString tag = textOf(m_offer ? m_offer->value(QStringLiteral("googleAccountId")) : QJsonValue());
    StorePurchase::instance()->buy(product, tag, [self](const std::optional<QString> &error) {
        if (!self || !error)
            return;
        Message::show(self, t(QStringLiteral("Opa, deu um erro inesperado. Tente de novo.")), true);
        self->setBusy(false);
    });
}

// Only true closes this page too. A payment page left with false or an empty result returns the
// buyer to the offer for another try.
void BuyCoins::afterPayment(const QVariant &result)
{
    if (result.toBool())
        finish(true);
}

void BuyCoins::regionSwitch()
{
    if (m_busy)
        return;
    // Replaces the answer taken from the locale for as long as this page lives. The offer is not
    // fetched again, since it already holds the flags for both regions.
    m_abroad = !abroad();
    // The custom panel exists only on the site side, so a typed amount is not carried across the
    // switch.
    m_amount.clear();
    redraw();
}

} // namespace tamvo::app
