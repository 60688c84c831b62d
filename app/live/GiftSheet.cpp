/*
 * Builds the bottom sheet where a viewer picks a recipient, sorts and stars gifts, and sends one
 * with a tap. Every change of state goes into a member first and then through redraw(), which
 * throws away the recipient row and the content and builds them again from those members. open()
 * presents the sheet and then load() fetches the catalogue and wallet together, followed by the
 * user's favourites and recent gifts. A tap runs send(), which checks the balance, asks through
 * GiftConfirm and closes the sheet once the gift went through. Replies check a QPointer and
 * isClosed() before they touch the sheet.
 */
#include "live/GiftSheet.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "core/Platform.h"
#include "engine/platform/Preferences.h"
#include "live/GiftCatalog.h"
#include "live/GiftImage.h"
#include "live/GiftSend.h"
#include "live/LiveIcons.h"
#include "ui/Message.h"
#include "ui/Theme.h"
#include "ui/UiAvatar.h"
#include "ui/UiText.h"
#include "wallet/WalletUi.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tamvo::app {

namespace {

constexpr int kGiftTilesPerRow = 4;
constexpr int kGiftTileGap = 8;
// Width divided by height, so a tile 80 wide is int(80 / 0.78) = 102 high.
constexpr qreal kGiftTileRatio = 0.78;
// Share of the window's height that the catalogue grid may take before it scrolls.
constexpr qreal kGiftGridMaxHeight = 0.36;
// Glyphs of the icon font: the star button must use AppTheme::icon() or these characters will not
// show as stars.
constexpr char16_t kStarFilled = 0xe838;
constexpr char16_t kStarOutline = 0xe83a;

qint64 giftCoinsOf(const QJsonObject &gift) { return Json::whole(gift.value(QStringLiteral("coins")), 0); }

// Ids are compared as text throughout the sheet, against m_selected, the favourites and the recent
// list, so a gift's JSON id has to pass through here first.
QString giftIdOf(const QJsonObject &gift) { return Json::id(gift.value(QStringLiteral("id"))); }

// One gift of a grid: picture, name, price, the star; a tap sends it.
class GiftSheetTile : public QWidget {
public:
    GiftSheetTile(bool selected, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), m_selected(selected), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset is half of the thicker 1.5 pen. A stroke is centred on its path, so without it
        // the outer half of the border would be cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        QColor fill = m_selected ? TamvoPalette::pink() : QColor(255, 255, 255);
        fill.setAlphaF(m_selected ? 0.16 : 0.04);
        QColor border = m_selected ? TamvoPalette::pink() : QColor(255, 255, 255, 26);
        p.setPen(QPen(border, m_selected ? 1.5 : 1));
        p.setBrush(fill);
        p.drawRoundedRect(box, 14, 14);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must fall inside the tile, so a press that is dragged off it sends nothing.
        // The star is a button of its own and takes its clicks before they get here.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }
    // The star keeps the top-right corner.
    void resizeEvent(QResizeEvent *) override
    {
        // The star is found by its object name, which tile() sets, so both places must use the
        // same one. It is not part of the tile's layout and has to be moved by hand: in a tile 80
        // wide the 22 wide star lands at x = 56.
        if (auto *star = findChild<QWidget *>(QStringLiteral("giftTileStar"), Qt::FindDirectChildrenOnly))
            star->move(width() - star->width() - 2, 2);
    }

private:
    bool m_selected;
    std::function<void()> m_onTap;
};

// A recipient: the avatar in a ring (orange when chosen) over its label.
class GiftRecipientEntry : public QWidget {
public:
    GiftRecipientEntry(const QJsonObject &user, const QString &label, bool chosen, std::function<void()> onTap,
                       QWidget *parent)
        : QWidget(parent), m_chosen(chosen), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setFixedWidth(64);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 3, 0, 0);
        column->setSpacing(4);
        // The avatar's own ring is off because paintEvent() draws the ring. The size of 42 and the
        // top margin of 3 are also built into the numbers there, so they have to change together.
        auto *avatar = new Avatar({.name = user.value(QStringLiteral("nickname")).toString(),
                                   .pictureUrl = user.value(QStringLiteral("pictureUrl")).toString(),
                                   .size = 42,
                                   .ringWidth = 0},
                                  this);
        // Presses pass through the avatar to the entry, which handles the tap.
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(avatar, 0, Qt::AlignHCenter);
        auto *name = new TextView(label, this);
        name->setObjectName(QStringLiteral("giftRecipientName"));
        name->setTextFont(AppTheme::body(11.5, QFont::Bold));
        // The choice is fixed at construction; choosing another recipient makes redraw() build new
        // entries instead of updating these.
        name->setRole(ColorRole::custom, chosen ? Qt::white : LiveColors::grey);
        name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        name->setMaxLines(1);
        column->addWidget(name);
    }
    bool chosen() const { return m_chosen; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_chosen)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(TamvoPalette::brandOrange(), 2));
        p.setBrush(Qt::NoBrush);
        // Two pixels of room on each side of the avatar. In the 64 wide entry the avatar starts at
        // x = 11 and y = 3, and the ring's path at x = 9 and y = 1, so the 2 wide pen stays inside
        // the widget at the top.
        const qreal d = 42 + 4;
        p.drawEllipse(QRectF((width() - d) / 2, 1, d, d));
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && m_onTap)
            m_onTap();
    }

private:
    bool m_chosen;
    std::function<void()> m_onTap;
};

TextView *giftSheetText(const QString &name, const QString &text, const QFont &font, const QColor &color,
                        QWidget *parent)
{
    auto *view = new TextView(text, parent);
    view->setObjectName(name);
    view->setTextFont(font);
    view->setRole(ColorRole::custom, color);
    return view;
}

} // namespace

GiftSheet *GiftSheet::open(QWidget *context, const QString &giftId, const QString &liveId,
                           std::function<void()> onBuyCoins, const QList<QJsonObject> &recipients,
                           const QString &toId, std::function<void()> closed)
{
    // An open chat keyboard closes, before and after.
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    // onBuyCoins is moved into the sheet, so it must not be used in this function afterwards.
    auto *sheet = new GiftSheet(context, giftId, liveId, std::move(onBuyCoins), recipients, toId);
    sheet->present([closed](const QVariant &) {
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        if (closed)
            closed();
    });
    // Called after present(), so the sheet is already up with its spinner while the requests run.
    sheet->load();
    return sheet;
}

GiftSheet::GiftSheet(QWidget *context, const QString &giftId, const QString &liveId,
                     std::function<void()> onBuyCoins, const QList<QJsonObject> &recipients, const QString &toId)
    : BottomSheet(context), m_liveId(liveId), m_onBuyCoins(std::move(onBuyCoins)), m_recipients(recipients),
      m_selected(giftId), m_to(toId)
{
    setObjectName(QStringLiteral("giftSheet"));
    setPanelColor(LiveColors::sheet);
    setMaxHeightFactor(0.92);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(giftSheetText(QStringLiteral("giftSheetTitle"), t(QStringLiteral("Presentes")),
                                    TamvoTheme::display(18), Qt::white, panel()),
                      1);
    auto *coin = new IconView(LiveIcons::coin, 18, ColorRole::custom, panel());
    coin->setRole(ColorRole::custom, LiveColors::gold);
    header->addWidget(coin);
    m_balanceText = giftSheetText(QStringLiteral("giftSheetBalance"), Format::coins(0.0),
                                  AppTheme::body(14, QFont::Bold), Qt::white, panel());
    header->addWidget(m_balanceText);
    auto *recharge = new QPushButton(t(QStringLiteral("Recarregar")), panel());
    recharge->setObjectName(QStringLiteral("giftSheetRecharge"));
    recharge->setFlat(true);
    recharge->setCursor(Qt::PointingHandCursor);
    recharge->setStyleSheet(QStringLiteral("color: %1; font-weight: 800;").arg(LiveColors::gold.name()));
    // The sheet stays open here; what the recharge shows is up to the callback, and an empty
    // callback makes the button do nothing.
    connect(recharge, &QPushButton::clicked, this, [this] {
        if (m_onBuyCoins)
            m_onBuyCoins();
    });
    header->addWidget(recharge);
    body()->addLayout(header);

    m_recipientRow = new QWidget(panel());
    m_recipientRow->setObjectName(QStringLiteral("giftRecipients"));
    // The layout installs itself on the row, which owns it. redraw() casts the layouts of this row
    // and of m_content to QVBoxLayout without a check, so both must keep that type.
    new QVBoxLayout(m_recipientRow);
    m_recipientRow->layout()->setContentsMargins(0, 0, 0, 0);
    body()->addWidget(m_recipientRow);

    m_content = new QWidget(panel());
    m_content->setObjectName(QStringLiteral("giftSheetContent"));
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(8);
    body()->addWidget(m_content, 1);

    m_footer = giftSheetText(QStringLiteral("giftSheetFooter"), QString(), AppTheme::body(12.5), LiveColors::grey,
                             panel());
    m_footer->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    body()->addWidget(m_footer);
    // Has to come last, as redraw() uses the balance text, the recipient row, the content and the
    // footer. With no catalogue yet it draws the spinner.
    redraw();
}

void GiftSheet::load()
{
    // The stored order is read before any request, so the first grid already comes out sorted by
    // it. Without preferences, or with nothing stored, m_order keeps its initial value.
    if (Preferences *prefs = Platform::preferences(); prefs && prefs->contains(orderKey)) {
        m_order = prefs->getString(orderKey);
        redraw();
    }
    QPointer<GiftSheet> self(this);
    Message::guard(
        this,
        [self](std::function<void(const ApiResult &)> finish) {
            // The wallet is requested only after the catalogue arrived. Either failure is passed
            // on as the result of the whole step, and success packs both replies into one object,
            // so the sheet never shows gifts next to a balance that is still unknown.
            GiftCatalog::load(self, [finish](const ApiResult &catalogue) {
                if (!catalogue.ok()) {
                    finish(catalogue);
                    return;
                }
                Api::get(QStringLiteral("/wallet"))->then(I18n::instance(), [finish, catalogue](const ApiResult &wallet) {
                    if (!wallet.ok()) {
                        finish(wallet);
                        return;
                    }
                    finish(ApiResult::success(QJsonObject{{QStringLiteral("catalogue"), catalogue.value()},
                                                          {QStringLiteral("wallet"), wallet.value()}}));
                });
            });
        },
        [self](bool ok, const QJsonValue &value) {
            // The requests are not tied to the sheet's lifetime, so it may be closed or deleted by
            // now. On failure nothing is stored and the sheet stays as it was.
            if (!ok || !self || self->isClosed())
                return;
            self->m_catalogue = value.toObject().value(QStringLiteral("catalogue")).toArray();
            const QJsonValue coins =
                value.toObject().value(QStringLiteral("wallet")).toObject().value(QStringLiteral("coins"));
            self->m_balance = Json::whole(coins, 0);
            self->redraw();
            // Asked for after the grid is drawn: favourites and recent gifts refine the sheet, and
            // gifts can be sent before they arrive.
            Api::get(QStringLiteral("/wallet/gifts/mine"))->then(self, [self](const ApiResult &r) {
                if (!self || self->isClosed())
                    return;
                self->m_mineKnown = true;
                // Taken out and emptied in one step, so that stars tapped before the reply are
                // applied a single time.
                const QStringList toggles = std::exchange(self->m_earlyToggles, {});
                if (r.ok()) {
                    auto texts = [](const QJsonValue &list) {
                        QStringList out;
                        for (const QJsonValue &id : list.toArray())
                            out << Json::id(id);
                        return out;
                    };
                    const QJsonObject mine = r.value().toObject();
                    self->m_favourites = texts(mine.value(QStringLiteral("favorites")));
                    // Copied before the early toggles are laid on top, so that a failed save goes
                    // back to what the service really holds.
                    self->m_acceptedFavourites = self->m_favourites;
                    self->m_recent = texts(mine.value(QStringLiteral("recent")));
                    // Replays the early taps on the service's list: with 7 and 9 stored and 12
                    // tapped early, the list becomes 7, 9, 12. An addition that finds the list
                    // full is dropped without a message.
                    for (const QString &id : toggles)
                        flipFavourite(self->m_favourites, id);
                }
                self->redraw();
                if (!toggles.isEmpty())
                    self->pushFavourites();
            });
        });
}

// Returns a sorted copy and leaves the catalogue untouched. "desc" puts the dearest first,
// "recent" follows the recent list, and any other order, also an empty one, gives the cheapest
// first. The sorts are stable, so gifts of equal price keep the catalogue's order.
QJsonArray GiftSheet::sorted(const QJsonArray &catalogue, const QString &order, const QStringList &recent)
{
    QList<QJsonObject> gifts;
    for (const QJsonValue &gift : catalogue)
        gifts << gift.toObject();
    auto rank = [&recent](const QJsonObject &gift) {
        const qsizetype at = recent.indexOf(giftIdOf(gift));
        // A gift missing from the list ranks behind all that are in it. With recent gifts 7 and 3,
        // gift 7 gets 0, gift 3 gets 1 and any other gets 2; those others then tie and are sorted
        // by price, cheapest first.
        return at < 0 ? recent.size() : at;
    };
    if (order == QLatin1String("desc")) {
        std::stable_sort(gifts.begin(), gifts.end(),
                         [](const QJsonObject &a, const QJsonObject &b) { return giftCoinsOf(a) > giftCoinsOf(b); });
    } else if (order == QLatin1String("recent")) {
        std::stable_sort(gifts.begin(), gifts.end(), [&rank](const QJsonObject &a, const QJsonObject &b) {
            const auto ra = rank(a), rb = rank(b);
            return ra != rb ? ra < rb : giftCoinsOf(a) < giftCoinsOf(b);
        });
    } else {
        std::stable_sort(gifts.begin(), gifts.end(),
                         [](const QJsonObject &a, const QJsonObject &b) { return giftCoinsOf(a) < giftCoinsOf(b); });
    }
    QJsonArray out;
    for (const QJsonObject &gift : gifts)
        out.append(gift);
    return out;
}

void GiftSheet::setOrder(const QString &order)
{
    m_order = order;
    redraw();
    // Stored for the next sheet; without preferences the order lasts only as long as this one.
    if (Preferences *prefs = Platform::preferences())
        prefs->setString(orderKey, order);
}

void GiftSheet::choose(const QString &recipientId)
{
    m_to = recipientId;
    redraw();
}

// Adds or removes one id and returns false only when the list is full and was left unchanged.
// Membership is tested before the limit, so a star can still be taken off a full list. A new id
// goes to the end, which is also its place in the favourites row.
bool GiftSheet::flipFavourite(QStringList &favourites, const QString &id)
{
    if (favourites.contains(id))
        favourites.removeAll(id);
    else if (favourites.size() >= maxFavourites)
        return false;
    else
        favourites << id;
    return true;
}

void GiftSheet::toggleFavourite(const QString &id)
{
    // Works on the local list first, so the star changes at once and the service hears of it
    // later.
    if (!flipFavourite(m_favourites, id)) {
        Message::show(this, t(QStringLiteral("Você já tem 4 favoritos. Tire um para colocar outro.")), true);
        return;
    }
    redraw();
    // Sent once the service's list is known, laid over it.
    if (!m_mineKnown)
        m_earlyToggles << id;
    else
        pushFavourites();
}

// One PUT at a time, each with the latest whole list; a failure goes back to
// the last list the service accepted (a copy taken per toggle could undo a
// toggle the service kept, and the next toggle would then erase it there).
void GiftSheet::pushFavourites()
{
    if (m_favouritesInFlight) {
        // A flag is enough in place of a queue, since each request carries the whole list: three
        // toggles during one PUT lead to a single further PUT with the final state.
        m_favouritesWaiting = true;
        return;
    }
    m_favouritesInFlight = true;
    m_favouritesWaiting = false;
    // m_favourites may change while the request runs, so the list that was sent is kept apart;
    // only that one may count as accepted.
    const QStringList sent = m_favourites;
    QPointer<GiftSheet> self(this);
    Api::put(QStringLiteral("/wallet/gifts/favorites"), {{QStringLiteral("favorites"), QJsonArray::fromStringList(sent)}})
        ->then(this, [self, sent](const ApiResult &r) {
            if (!self || self->isClosed())
                return;
            // Cleared before the follow-up below, because pushFavourites() would otherwise just
            // set the waiting flag again and send nothing.
            self->m_favouritesInFlight = false;
            if (!r.ok()) {
                // The rollback also discards toggles made during the request, so there is nothing
                // left to send.
                self->m_favouritesWaiting = false;
                self->m_favourites = self->m_acceptedFavourites;
                self->redraw();
                return;
            }
            self->m_acceptedFavourites = sent;
            if (self->m_favouritesWaiting)
                self->pushFavourites();
        });
}

// Empty when there is no choice of recipient or when m_to is not among them; the confirmation and
// the footer then use their wording without a name.
QString GiftSheet::recipientName() const
{
    if (!hasChoice())
        return {};
    for (const QJsonObject &user : m_recipients)
        if (Json::id(user.value(QStringLiteral("id"))) == m_to)
            return Format::safeText(user.value(QStringLiteral("nickname")));
    return {};
}

void GiftSheet::send(const QJsonObject &gift)
{
    // One gift at a time: taps are ignored from the user's yes until the service answers.
    if (m_sending)
        return;
    // Marks the tapped tile as selected, which is also where tile() puts the spinner once
    // m_sending is set.
    m_selected = giftIdOf(gift);
    redraw();
    // Tells of a lack of coins without a request, using the balance from load(). A balance equal
    // to the price passes: 100 coins buy a gift of 100.
    if (m_balance < giftCoinsOf(gift)) {
        Message::show(this, t(QStringLiteral("Moedas insuficientes. Recarregue para enviar.")), true);
        if (m_onBuyCoins)
            m_onBuyCoins();
        return;
    }
    QPointer<GiftSheet> self(this);
    // The callback may run at once or after a request and a dialog, so the sheet is checked again
    // before it is used.
    GiftConfirm::confirm(this, gift, recipientName(), [self, gift](bool yes) {
        if (!yes || !self || self->isClosed())
            return;
        self->m_sending = true;
        self->redraw();
        // Copied when the request starts. The recipients stay tappable while it runs, and the
        // combo must name the one the gift went to, not one chosen since.
        const QString to = self->m_to;
        const QString liveId = self->m_liveId;
        LiveExtras::sendGift(self, gift, liveId, self->m_onBuyCoins, to, [self, gift, liveId, to](bool ok) {
            if (!self || self->isClosed())
                return;
            if (ok) {
                GiftCombo::start(gift, liveId, to);
                // m_sending stays set on this path, so the closing sheet accepts no second tap.
                self->closeWith(true);
                return;
            }
            // sendGift() has already shown the error; here the sheet only takes taps again and
            // swaps the spinner back for the picture.
            self->m_sending = false;
            self->redraw();
        });
    });
}

// Builds one tile from the current state. It is called for the favourites and again for the
// catalogue, so a starred gift has two tiles with the same object name, and both show the
// selection.
QWidget *GiftSheet::tile(const QJsonObject &gift)
{
    const QString id = giftIdOf(gift);
    const bool selected = id == m_selected;
    auto *tile = new GiftSheetTile(selected, [this, gift] { send(gift); }, m_content);
    tile->setObjectName(QStringLiteral("giftTile_") + id);
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(4, 10, 4, 6);
    column->setSpacing(3);
    column->addStretch(1);
    if (selected && m_sending) {
        auto *busy = new Spinner(20, tile);
        busy->setObjectName(QStringLiteral("giftTileBusy"));
        // As large as the picture it replaces, so the tile's content does not jump when sending
        // starts or fails.
        busy->setFixedSize(38, 38);
        column->addWidget(busy, 0, Qt::AlignHCenter);
    } else {
        auto *image = new GiftImage(gift, 38, tile);
        // Presses on the picture go to the tile beneath it, which sends the gift.
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(image, 0, Qt::AlignHCenter);
    }
    auto *name = giftSheetText(QStringLiteral("giftTileName"), GiftCatalog::nameOf(gift),
                               AppTheme::body(11.5, QFont::Bold), Qt::white, tile);
    name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    name->setMaxLines(1);
    column->addWidget(name);
    auto *price = new QHBoxLayout;
    price->setSpacing(2);
    price->addStretch(1);
    auto *coin = new IconView(LiveIcons::coin, 12, ColorRole::custom, tile);
    coin->setRole(ColorRole::custom, LiveColors::gold);
    price->addWidget(coin);
    price->addWidget(giftSheetText(QStringLiteral("giftTilePrice"), Format::coins(double(giftCoinsOf(gift))),
                                   AppTheme::body(11, QFont::DemiBold), LiveColors::grey, tile));
    price->addStretch(1);
    column->addLayout(price);
    column->addStretch(1);

    const bool favourite = m_favourites.contains(id);
    // Left out of the column on purpose: it floats over the corner, where the tile's resizeEvent()
    // places it.
    auto *star = new QPushButton(QString(favourite ? kStarFilled : kStarOutline), tile);
    star->setObjectName(QStringLiteral("giftTileStar"));
    star->setFlat(true);
    star->setCursor(Qt::PointingHandCursor);
    star->setToolTip(favourite ? t(QStringLiteral("Tirar dos favoritos")) : t(QStringLiteral("Fixar nos favoritos")));
    QFont icons = AppTheme::icon(16);
    star->setFont(icons);
    star->setFixedSize(22, 22);
    star->setStyleSheet(QStringLiteral("color: %1; border: none;").arg((favourite ? LiveColors::gold : LiveColors::grey).name()));
    connect(star, &QPushButton::clicked, this, [this, id] { toggleFavourite(id); });
    return tile;
}

// Draws the whole sheet from its members and can be called at any time after the constructor has
// made the fixed parts. Widgets inside the recipient row and the content live only until the next
// call, so pointers to them must not be kept; m_gridScroll is the exception and is renewed here.
void GiftSheet::redraw()
{
    m_balanceText->setText(Format::coins(double(m_balance)));

    // Recipients.
    clearLayout(m_recipientRow->layout());
    m_recipientRow->setVisible(hasChoice());
    if (hasChoice()) {
        auto *column = static_cast<QVBoxLayout *>(m_recipientRow->layout());
        column->addWidget(giftSheetText(QStringLiteral("giftRecipientsTitle"), t(QStringLiteral("Para quem")),
                                        AppTheme::body(13, QFont::Bold), LiveColors::grey, m_recipientRow));
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        // The first recipient counts as the streamer and is labelled so in place of the nickname,
        // so callers have to put the streamer first. first() needs a list that is not empty, which
        // hasChoice() has to ensure.
        const QString streamerId = Json::id(m_recipients.first().value(QStringLiteral("id")));
        for (const QJsonObject &user : m_recipients) {
            const QString id = Json::id(user.value(QStringLiteral("id")));
            const QString label = id == streamerId ? t(QStringLiteral("Streamer"))
                                                   : Format::safeText(user.value(QStringLiteral("nickname")));
            auto *entry = new GiftRecipientEntry(user, label, id == m_to, [this, id] { choose(id); }, m_recipientRow);
            entry->setObjectName(QStringLiteral("giftRecipient_") + id);
            row->addWidget(entry);
        }
        row->addStretch(1);
        column->addLayout(row);
    }

    // Body.
    const int scrolled = m_gridScroll ? m_gridScroll->verticalScrollBar()->value() : 0;
    // Reset because the spinner and the empty text make no scroll area, and the next call would
    // otherwise read the removed one.
    m_gridScroll = nullptr;
    auto *content = static_cast<QVBoxLayout *>(m_content->layout());
    clearLayout(content);
    // No catalogue means it is still loading, which differs from a loaded catalogue without gifts.
    if (!m_catalogue) {
        auto *loading = new Spinner(28, m_content);
        loading->setObjectName(QStringLiteral("giftSheetLoading"));
        content->addSpacing(40);
        content->addWidget(loading, 0, Qt::AlignHCenter);
        content->addSpacing(40);
    } else if (m_catalogue->isEmpty()) {
        auto *empty = giftSheetText(QStringLiteral("giftSheetEmpty"), t(QStringLiteral("Nenhum presente disponível agora")),
                                    AppTheme::body(13.5), LiveColors::grey, m_content);
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(120);
        content->addWidget(empty);
    } else {
        // Room for the catalogue's scroll bar.
        const int width = std::max(200, panel()->width() - 2 * Tokens::spaceLg - 12);
        // The three gaps between four tiles come off first: a width of 344 gives (344 - 24) / 4 =
        // 80. The floor of 200 above still leaves tiles 44 wide when the panel is very narrow or
        // not laid out yet.
        const int tileWidth = (width - (kGiftTilesPerRow - 1) * kGiftTileGap) / kGiftTilesPerRow;
        const QSize tileSize(tileWidth, int(tileWidth / kGiftTileRatio));
        auto grid = [&](const QList<QJsonObject> &gifts, QWidget *parent) {
            auto *holder = new QWidget(parent);
            auto *layout = new QGridLayout(holder);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(kGiftTileGap);
            for (int i = 0; i < gifts.size(); ++i) {
                QWidget *one = tile(gifts.at(i));
                // tile() creates its widget under m_content; it moves to the holder here so that
                // it scrolls and goes away with its grid.
                one->setParent(holder);
                one->setFixedSize(tileSize);
                // Filled row by row: the gift at index 5 lands in row 1, column 1.
                layout->addWidget(one, i / kGiftTilesPerRow, i % kGiftTilesPerRow, Qt::AlignLeft | Qt::AlignTop);
            }
            // The empty column after the last tile takes the spare width, so a row with one or two
            // gifts stays packed to the left.
            layout->setColumnStretch(kGiftTilesPerRow, 1);
            return holder;
        };
        content->addWidget(giftSheetText(QStringLiteral("giftFavouritesTitle"), t(QStringLiteral("Seus favoritos")),
                                         AppTheme::body(13, QFont::Bold), Qt::white, m_content));
        QList<QJsonObject> pinned;
        // The outer loop runs over the favourites to show them in the order they were starred. An
        // id that the catalogue no longer has gets no tile but stays in the list.
        for (const QString &id : m_favourites) {
            for (const QJsonValue &gift : *m_catalogue) {
                if (giftIdOf(gift.toObject()) == id) {
                    pinned << gift.toObject();
                    break;
                }
            }
        }
        if (pinned.isEmpty()) {
            content->addWidget(giftSheetText(QStringLiteral("giftFavouritesHint"),
                                             t(QStringLiteral("Toque na estrela de um presente para fixar até 4 aqui.")),
                                             AppTheme::body(12.5), LiveColors::grey, m_content));
        } else {
            QWidget *favourites = grid(pinned, m_content);
            favourites->setObjectName(QStringLiteral("giftFavourites"));
            content->addWidget(favourites);
        }

        auto *chips = new QHBoxLayout;
        chips->setSpacing(6);
        const QList<std::pair<QString, QString>> orders{{QStringLiteral("asc"), t(QStringLiteral("Menor preço"))},
                                                         {QStringLiteral("desc"), t(QStringLiteral("Maior preço"))},
                                                         {QStringLiteral("recent"), t(QStringLiteral("Mais recentes"))}};
        for (const auto &[code, label] : orders) {
            auto *chip = new QPushButton(label, m_content);
            chip->setObjectName(QStringLiteral("giftOrder_") + code);
            chip->setCheckable(true);
            // A click also flips the chip's own checked state, but setOrder() rebuilds the chips
            // from m_order, so tapping the active one leaves it checked.
            chip->setChecked(code == m_order);
            chip->setCursor(Qt::PointingHandCursor);
            chip->setStyleSheet(QStringLiteral("QPushButton { color: white; background: rgba(255,255,255,16); border: 1px "
                                               "solid %2; border-radius: 12px; padding: 4px 12px; }"
                                               "QPushButton:checked { background: %1; border-color: %1; }")
                                    .arg(TamvoPalette::pink().name(), TamvoTheme::css(LiveColors::hairline)));
            // The init capture copies the code, as the list it comes from ends with this call
            // while the click comes later.
            connect(chip, &QPushButton::clicked, this, [this, code = code] { setOrder(code); });
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        content->addLayout(chips);

        QList<QJsonObject> all;
        for (const QJsonValue &gift : sorted(*m_catalogue, m_order, m_recent))
            all << gift.toObject();
        m_gridScroll = new QScrollArea(m_content);
        m_gridScroll->setObjectName(QStringLiteral("giftGridScroll"));
        m_gridScroll->setFrameShape(QFrame::NoFrame);
        m_gridScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_gridScroll->setStyleSheet(QStringLiteral("background: transparent;"));
        QWidget *catalogue = grid(all, m_gridScroll);
        catalogue->setObjectName(QStringLiteral("giftCatalogue"));
        m_gridScroll->setWidget(catalogue);
        // Rounds up to whole rows: 10 gifts give (10 + 3) / 4 = 3.
        const int rows = int((all.size() + kGiftTilesPerRow - 1) / kGiftTilesPerRow);
        const int needed = rows * tileSize.height() + std::max(0, rows - 1) * kGiftTileGap;
        const int limit = window() ? int(window()->height() * kGiftGridMaxHeight) : needed;
        // As high as the rows need, up to the window's share but never less than one tile unless
        // no more is needed. Three rows of 102 with two gaps of 8 need 322; in a window 800 high
        // the limit is 288, so the grid is 288 high and scrolls.
        m_gridScroll->setFixedHeight(std::min(needed, std::max(tileSize.height(), limit)));
        m_gridScroll->verticalScrollBar()->setValue(scrolled);
        content->addWidget(m_gridScroll);
    }

    // Looked up again on each redraw, so the footer follows choose().
    const QString name = recipientName();
    m_footer->setText(name.isEmpty() ? t(QStringLiteral("Toque num presente para enviar."))
                                     : t(QStringLiteral("Toque num presente para enviar para {0}."), {name}));
}

} // namespace tamvo::app
