/*
 * Shows one agency and lets people with the right to do so change it. The record is fetched by
 * load, stored by replace and drawn by rebuild, which works out the viewer's rights again for each
 * drawing. An edit such as the gift split goes through mutate, whose reply is a new record that
 * takes the place of the old one, so the page shows what the service answered and not what was
 * clicked. Until the first record arrives m_record is empty and a spinner stands in; the block
 * builders read m_record directly and may run only after that check.
 */
#include "agency/AgencyDetail.h"

#include "agency/AgencyReview.h"
#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "core/Session.h"
#include "panel/Dashboards.h"
#include "panel/PanelUi.h"
#include "panel/WalletAdmin.h"
#include "ui/Message.h"
#include "ui/UiAvatar.h"
#include "ui/UiButtons.h"
#include "ui/UiFields.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"
#include "wallet/Statement.h"
#include "wallet/WalletUi.h"
#include "wallet/Withdraw.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace tamvo::app {

namespace {
constexpr int kDetailWidth = 560;

// Each flag is the key in the member record, the end of the chip's object name and the value given
// to setMember, so it must match the service's key. Labels stay untranslated here because the list
// is built once, while t() runs at each drawing.
const QList<std::pair<QString, const char *>> &agencyFlagLabels()
{
    static const QList<std::pair<QString, const char *>> labels{
        {QStringLiteral("canFinance"), "Ver financeiro e painel"},
        {QStringLiteral("canWithdraw"), "Pedir saque"},
        {QStringLiteral("canStreamers"), "Acompanhar streamers"},
    };
    return labels;
}

// The three named sections have fixed titles. Any other section, the empty one included, takes the
// agency's trade name, or "Agência" while there is no record or the name comes out empty.
QString detailTitle(const QString &section, const std::optional<QJsonObject> &record)
{
    if (section == QLatin1String("team"))
        return t(QStringLiteral("Equipe"));
    if (section == QLatin1String("streamers"))
        return t(QStringLiteral("Streamers"));
    if (section == QLatin1String("data"))
        return t(QStringLiteral("Dados da agência"));
    const QString name = record ? Format::shown(record->value(QStringLiteral("tradeName")), Format::nameLimit) : QString();
    return name.isEmpty() ? t(QStringLiteral("Agência")) : name;
}

QWidget *inactiveMark()
{
    auto *v = AgencyUi::text(QStringLiteral("detailInactive"), t(QStringLiteral("Inativa")), AppTheme::body(Tokens::textMd, QFont::Bold),
                             ColorRole::custom);
    v->setRole(ColorRole::custom, TamvoPalette::brandRed());
    return v;
}

// The button has no parent yet: the layout it is added to gives it one. The action is tied to the
// button and goes away with it.
QToolButton *closeButton(const QString &name, const QString &tooltip, std::function<void()> action)
{
    auto *b = new QToolButton;
    b->setObjectName(name);
    b->setToolTip(tooltip);
    b->setAutoRaise(true);
    b->setFont(AppTheme::icon(20));
    b->setText(QString(QChar(AgencyIcons::close)));
    b->setCursor(Qt::PointingHandCursor);
    QObject::connect(b, &QToolButton::clicked, b, std::move(action));
    return b;
}
} // namespace

// Turns a role and its flags into what the page may offer. An admin counts as owner and gets
// everything. A member with only canFinance gets finance and streamers, but not withdraw, invite
// or manage.
AgencyRights AgencyRights::of(bool admin, const QJsonObject &access)
{
    AgencyRights r;
    r.admin = admin;
    r.owner = admin || access.value(QStringLiteral("role")).toString() == QLatin1String("OWNER");
    // Reads r.owner through the reference, so owner must be set before the first call.
    auto can = [&](const char *flag) { return r.owner || Agency::isSet(access.value(QLatin1String(flag))); };
    r.finance = can("canFinance");
    r.withdraw = can("canWithdraw");
    // Finance includes seeing the streamers, but not inviting them: invite below asks for
    // canStreamers itself.
    r.streamers = can("canStreamers") || r.finance;
    r.invite = can("canStreamers");
    r.manage = r.owner;
    return r;
}

AgencyDetail::AgencyDetail(const QString &id, const QString &section, QWidget *parent)
    : AgencyPage(detailTitle(section, std::nullopt), kDetailWidth, [this] { load(); }, parent), m_id(id), m_section(section)
{
    setObjectName(QStringLiteral("agencyDetail"));
    // The first drawing finds no record and shows the spinner while the request made by load is
    // under way.
    rebuild();
    load();
}

// Gives three results: JSON null for blank text, a number for a readable one, and nothing for bad
// input. " 12,5 " is trimmed, its comma becomes a point and the result is 12.5; "1.234,5" becomes
// "1.234.5" and is refused, since thousands separators are not handled.
std::optional<QJsonValue> AgencyDetail::percentOf(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QJsonValue(QJsonValue::Null);
    bool ok = false;
    const double v = QString(trimmed).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return QJsonValue(v);
}

// Looks for this agency among those of the session. Without a match the access object stays empty,
// so only an admin gets any rights. The result is not stored, so each drawing follows the session
// as it is then.
AgencyRights AgencyDetail::rights() const
{
    QJsonObject access;
    for (const QJsonObject &a : Session::instance()->agencies())
        if (Agency::textOf(a, QStringLiteral("id")) == m_id)
            access = a;
    return AgencyRights::of(Session::instance()->isAdmin(), access);
}

void AgencyDetail::load()
{
    // The page may be closed before the reply comes; the guarded pointer then turns null and the
    // reply is dropped. A failed request leaves the shown record in place.
    QPointer<AgencyDetail> self(this);
    Message::guard(this, Api::get(Api::path(QStringLiteral("/agency/{}"), {m_id})), [self](bool ok, const QJsonValue &reply) {
        if (self && ok)
            self->replace(reply);
    });
}

void AgencyDetail::replace(const QJsonValue &reply)
{
    // A reply that is not an object is ignored, so the last good record stays on the page.
    if (!reply.isObject())
        return;
    m_record = reply.toObject();
    redraw();
}

// Runs a changing call whose reply must be the whole updated record, because replace swaps the old
// one out completely. `after` runs only once the new record is stored, and not at all after a
// failure, a reply of another kind or the closing of the page.
void AgencyDetail::mutate(ApiCall *call, std::function<void()> after)
{
    QPointer<AgencyDetail> self(this);
    Message::guard(this, call, [self, after](bool ok, const QJsonValue &reply) {
        if (!self || !ok || !reply.isObject())
            return;
        self->replace(reply);
        if (after)
            after();
    });
}

void AgencyDetail::open(QWidget *page)
{
    QPointer<AgencyDetail> self(this);
    // The opened page's result is not used: the record is simply fetched again, since work done
    // there may have changed it.
    openWalletPage(this, page, [self](const QVariant &) {
        if (self)
            self->load();
    });
}

void AgencyDetail::editSplit()
{
    if (!m_record)
        return;
    // Accepts the percentage as a number or as text and gives blank for a missing or null one. Up
    // to 12 significant digits are kept without trailing zeros, so 12.5 shows as "12.5" and 40 as
    // "40".
    auto textOfPercent = [this](const char *key) {
        const QJsonValue v = m_record->value(QLatin1String(key));
        return v.isDouble() ? QString::number(v.toDouble(), 'g', 12) : v.isString() ? v.toString() : QString();
    };
    auto *holder = new QWidget;
    auto *col = new QVBoxLayout(holder);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(AgencyUi::text(QStringLiteral("splitNote"),
                                  t(QStringLiteral("Deixe em branco para usar o parâmetro geral. Vale para os presentes daqui em diante.")),
                                  AppTheme::body(Tokens::textMd), ColorRole::muted));
    auto *agency = new Field({.label = t(QStringLiteral("% da agência")), .keyboard = Qt::ImhFormattedNumbersOnly});
    agency->setObjectName(QStringLiteral("splitAgency"));
    // The fields start from the agency's own percentages, not from the ones in force that
    // dataBlock shows. An agency without its own therefore opens with blank fields, and saving
    // them blank sends null again.
    agency->setText(textOfPercent("ownAgencyPercent"));
    auto *streamer = new Field({.label = t(QStringLiteral("% do streamer")), .keyboard = Qt::ImhFormattedNumbersOnly});
    streamer->setObjectName(QStringLiteral("splitStreamer"));
    streamer->setText(textOfPercent("ownStreamerPercent"));
    col->addWidget(agency);
    col->addWidget(streamer);
    QPointer<AgencyDetail> self(this);
    AgencyUi::formDialog(this, QStringLiteral("splitDialog"), t(QStringLiteral("Divisão desta agência")), {holder}, t(QStringLiteral("Salvar")),
                         TamvoPalette::of(this).yellow, [self, agency, streamer](bool yes) {
                             if (!yes || !self)
                                 return;
                             // Only unreadable text gives an empty optional; blank gives a JSON
                             // null, which passes the test below. "12,5" and a blank field are
                             // thus sent as agencyPercent 12.5 and streamerPercent null.
                             const auto a = percentOf(agency->text());
                             const auto s = percentOf(streamer->text());
                             if (!a || !s) {
                                 // Refused before anything is sent.
                                 Message::error(self, std::nullopt);
                                 return;
                             }
                             self->mutate(Api::put(Api::path(QStringLiteral("/agency/{}/split"), {self->m_id}),
                                                   {{QStringLiteral("agencyPercent"), *a}, {QStringLiteral("streamerPercent"), *s}}));
                         });
}

// Builds the block in one of two forms: an admin gets the review widget when the record holds an
// owner object, and everyone else gets a card with status and company data. Contact line and split
// follow in both. It needs a loaded record.
QWidget *AgencyDetail::dataBlock()
{
    const QJsonObject r = *m_record;
    const AgencyRights rights = this->rights();
    const QString status = r.value(QStringLiteral("status")).toString();
    const bool active = Agency::isSet(r.value(QStringLiteral("isActive")));
    const bool approved = status == QLatin1String("APPROVED") || !(status == QLatin1String("DRAFT") || status == QLatin1String("PENDING") ||
                                                                   status == QLatin1String("REJECTED"));
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("detailData"));
    auto *col = new QVBoxLayout(block);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    const QJsonValue owner = r.value(QStringLiteral("owner"));
    if (rights.admin && owner.isObject()) {
        // The review widget is made once and then handed each new record, because making it anew
        // would load its documents again. Its own edits come back through replace, like any other
        // reply.
        if (!m_review) {
            QPointer<AgencyDetail> self(this);
            m_review = new AgencyReview(r, [self](const QJsonObject &record) {
                if (self)
                    self->replace(record);
            });
            // The block grows when its documents load: the page lays out again.
            connect(m_review, &AgencyReview::changed, this, [this] { redraw(); });
        } else {
            m_review->setAgency(r);
        }
        col->addWidget(m_review);
        // rebuild hid the widget explicitly, and that state survives a change of parent, so
        // without this call it would stay invisible from the second drawing on.
        m_review->show();
    } else {
        auto *card = new QWidget;
        auto *cardCol = new QVBoxLayout(card);
        cardCol->setContentsMargins(0, 0, 0, 0);
        cardCol->setSpacing(10);
        // An approved, active agency gets no mark at all; an approved but inactive one gets the
        // red mark; any other status gets its chip.
        if (status == QLatin1String("APPROVED") && !active)
            cardCol->addWidget(inactiveMark());
        else if (status != QLatin1String("APPROVED"))
            cardCol->addWidget(new AgencyStatusChip(r.value(QStringLiteral("status"))), 0, Qt::AlignLeft);
        cardCol->addWidget(new AgencyCompany(r));
        auto *panel = new Panel(card);
        panel->setObjectName(QStringLiteral("detailStatusCard"));
        col->addWidget(panel);
    }
    col->addWidget(AgencyUi::text(QStringLiteral("detailContact"), Agency::contactLine(r), AppTheme::body(Tokens::textLabel),
                                  ColorRole::muted));
    if (rights.admin && approved && status == QLatin1String("APPROVED") && !active)
        col->addWidget(inactiveMark());
    QWidget *adjust = nullptr;
    if (rights.admin) {
        auto *b = new GhostButton(t(QStringLiteral("Ajustar")), [this] { editSplit(); });
        b->setObjectName(QStringLiteral("detailEditSplit"));
        adjust = b;
    }
    col->addWidget(new SectionTitle(t(QStringLiteral("Divisão dos presentes")), adjust));
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    // These keys hold the split in force, whether it is the agency's own or the general one; the
    // note under the tiles tells which by customSplit.
    const struct {
        const char *label;
        const char *key;
    } parts[] = {{"Streamer", "streamerPercent"}, {"Agência", "agencyPercent"}, {"Plataforma", "platformPercent"}};
    for (const auto &part : parts) {
        auto *tile = new StatTile({.label = t(QString::fromUtf8(part.label)), .value = Format::percent(r.value(QLatin1String(part.key)))});
        tile->setObjectName(QStringLiteral("detailTile_") + QLatin1String(part.key));
        tiles->addWidget(tile, 1);
    }
    col->addLayout(tiles);
    col->addWidget(AgencyUi::text(QStringLiteral("detailSplitNote"),
                                  Agency::isSet(r.value(QStringLiteral("customSplit"))) ? t(QStringLiteral("Percentual próprio desta agência."))
                                                                                       : t(QStringLiteral("Segue o parâmetro geral da plataforma.")),
                                  AppTheme::body(Tokens::textSm), ColorRole::dim));
    return block;
}

// Builds the card of one team member. The owner's card has neither a remove button nor chips,
// since AgencyRights::of gives an owner every right whatever the flags say. The click handlers
// keep their own copy of the member, so they do not depend on m_record staying the same.
QWidget *AgencyDetail::memberCard(const QJsonObject &member, const AgencyRights &rights)
{
    const QJsonObject user = member.value(QStringLiteral("user")).toObject();
    const bool isOwner = member.value(QStringLiteral("role")).toString() == QLatin1String("OWNER");
    auto *inner = new QWidget;
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    const QString nickname = Format::shown(user.value(QStringLiteral("nickname")), Format::nameLimit);
    top->addWidget(new Avatar({nickname, Agency::textOf(user, QStringLiteral("pictureUrl")), 40, 0}));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(AgencyUi::text(QStringLiteral("memberName"), nickname, AppTheme::body(Tokens::textMd, QFont::Bold)));
    texts->addWidget(AgencyUi::text(QStringLiteral("memberLine"),
                                    isOwner ? t(QStringLiteral("Proprietária"))
                                            : QStringLiteral("@") + Format::shown(user.value(QStringLiteral("username")), Format::nameLimit),
                                    AppTheme::body(Tokens::textLabel), ColorRole::muted));
    top->addLayout(texts, 1);
    QPointer<AgencyDetail> self(this);
    if (rights.manage && !isOwner)
        top->addWidget(closeButton(QStringLiteral("memberRemove"), t(QStringLiteral("Remover da equipe")), [self, member] {
                           if (self)
                               self->removeMember(member);
                       }),
                       0, Qt::AlignTop);
    col->addLayout(top);
    if (!isOwner) {
        auto *chips = new QHBoxLayout;
        chips->setSpacing(6);
        for (const auto &[flag, label] : agencyFlagLabels()) {
            const bool on = Agency::isSet(member.value(flag));
            auto *chip = new PanelChip(t(QString::fromUtf8(label)), on);
            chip->setObjectName(QStringLiteral("memberChip_") + flag);
            // Without the manage right the chips still show what the member may do, but cannot be
            // clicked.
            chip->setEnabled(rights.manage);
            // The chip shows the record: it changes when the reply has come.
            QObject::connect(chip, &QPushButton::clicked, chip, [self, chip, member, flag, on] {
                // Puts the chip back to the drawn value and asks for the opposite. A chip drawn as
                // off stays off when clicked, while true is sent for its flag.
                chip->setSelected(on);
                if (self)
                    self->setMember(member, flag, !on);
            });
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        col->addLayout(chips);
    }
    auto *card = new Panel(inner);
    card->setObjectName(QStringLiteral("memberCard"));
    return card;
}

QWidget *AgencyDetail::teamBlock()
{
    // Worked out once and passed to the cards, so the whole block is drawn with the same rights.
    const AgencyRights rights = this->rights();
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("detailTeam"));
    auto *col = new QVBoxLayout(block);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    QWidget *add = nullptr;
    if (rights.manage) {
        auto *b = new GhostButton(t(QStringLiteral("Adicionar")), [this] { addMember(); });
        b->setObjectName(QStringLiteral("teamAdd"));
        b->setIconGlyph(AgencyIcons::add);
        add = b;
    }
    col->addWidget(new SectionTitle(t(QStringLiteral("Equipe")), add));
    for (const QJsonObject &member : Json::maps(m_record->value(QStringLiteral("members"))))
        col->addWidget(memberCard(member, rights));
    return block;
}

// Draws a streamer or a pending invite: `invite` picks the object name, the faded picture, the
// lighter text and the waiting line. `close` may be null for a viewer who may not remove the
// entry; otherwise the row takes it over.
QWidget *AgencyDetail::personRow(const QJsonObject &user, bool invite, QWidget *close)
{
    auto *row = new QWidget;
    row->setObjectName(invite ? QStringLiteral("inviteRow") : QStringLiteral("streamerRow"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(12);
    const QString nickname = Format::shown(user.value(QStringLiteral("nickname")), Format::nameLimit);
    auto *avatar = new Avatar({nickname, Agency::textOf(user, QStringLiteral("pictureUrl")), 40, 0});
    if (invite) {
        // The effect sits on the picture alone, so the texts keep full opacity and are toned down
        // by their colour role. The avatar owns the effect once it is set.
        auto *fade = new QGraphicsOpacityEffect(avatar);
        fade->setOpacity(0.55);
        avatar->setGraphicsEffect(fade);
    }
    h->addWidget(avatar);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(AgencyUi::text(QStringLiteral("personLine"),
                                    nickname + QStringLiteral("  @") + Format::shown(user.value(QStringLiteral("username")), Format::nameLimit),
                                    AppTheme::body(Tokens::textMd, invite ? QFont::Normal : QFont::Bold), invite ? ColorRole::muted : ColorRole::text));
    if (invite)
        texts->addWidget(AgencyUi::text(QStringLiteral("inviteWaiting"), t(QStringLiteral("Convite enviado · esperando resposta")),
                                        AppTheme::body(Tokens::textSm), ColorRole::yellow));
    h->addLayout(texts, 1);
    if (close)
        h->addWidget(close);
    return row;
}

// Lists the streamers first and the open invites after them. The rights differ: removing a
// streamer needs manage, while inviting and cancelling an invite need only invite.
QWidget *AgencyDetail::streamersBlock()
{
    const AgencyRights rights = this->rights();
    const QJsonObject &r = *m_record;
    const QList<QJsonObject> streamers = Json::maps(r.value(QStringLiteral("streamers")));
    const QList<QJsonObject> invites = Json::maps(r.value(QStringLiteral("invites")));
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("detailStreamers"));
    auto *col = new QVBoxLayout(block);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    QWidget *invite = nullptr;
    // New invites also need an active agency; the cancel buttons further down do not, so open
    // invites can still be withdrawn in an inactive one.
    if (rights.invite && Agency::isSet(r.value(QStringLiteral("isActive")))) {
        auto *b = new GhostButton(t(QStringLiteral("Convidar")), [this] { inviteStreamer(); });
        b->setObjectName(QStringLiteral("streamersInvite"));
        b->setIconGlyph(AgencyIcons::addPerson);
        invite = b;
    }
    // Only streamers are counted: three of them and two open invites give "Streamers (3)". The
    // empty note below appears only when both lists are empty.
    col->addWidget(new SectionTitle(t(QStringLiteral("Streamers ({0})"), {streamers.size()}), invite));
    if (streamers.isEmpty() && invites.isEmpty())
        col->addWidget(AgencyUi::text(QStringLiteral("streamersNone"),
                                      rights.invite ? t(QStringLiteral("Nenhum streamer ainda. Toque em Convidar para chamar um streamer pelo @."))
                                                    : t(QStringLiteral("Nenhum streamer associado ainda.")),
                                      AppTheme::body(Tokens::textMd), ColorRole::muted));
    QPointer<AgencyDetail> self(this);
    for (const QJsonObject &s : streamers)
        col->addWidget(personRow(s, false,
                                 rights.manage ? closeButton(QStringLiteral("streamerRemove"), t(QStringLiteral("Tirar da agência")),
                                                             [self, s] {
                                                                 if (self)
                                                                     self->removeStreamer(s);
                                                             })
                                               : nullptr));
    // A streamer entry is the user itself, but an invite holds its user under "user". The row gets
    // that inner object, while cancelInvite gets the whole invite.
    for (const QJsonObject &i : invites)
        col->addWidget(personRow(i.value(QStringLiteral("user")).toObject(), true,
                                 rights.invite ? closeButton(QStringLiteral("inviteCancel"), t(QStringLiteral("Cancelar convite")),
                                                             [self, i] {
                                                                 if (self)
                                                                     self->cancelInvite(i);
                                                             })
                                               : nullptr));
    return block;
}

// Draws the page from nothing out of m_record, the section and the rights; apart from the review
// block no widget is carried over. It runs with or without a record.
void AgencyDetail::rebuild()
{
    setTitle(detailTitle(m_section, m_record));
    // The review block outlives the content: its loaded links stay.
    if (m_review) {
        // Moved to the page itself so that it does not go away with the old content when
        // setContent swaps it. Hiding keeps it from showing loose on the page if this drawing does
        // not use it.
        m_review->hide();
        m_review->setParent(this);
    }
    QVBoxLayout *col = nullptr;
    QWidget *content = AgencyUi::column(QStringLiteral("detailColumn"), &col, 14);
    if (!m_record) {
        col->addStretch(1);
        auto *spin = new Spinner(28);
        spin->setObjectName(QStringLiteral("detailLoading"));
        col->addWidget(spin, 0, Qt::AlignHCenter);
        col->addStretch(1);
    } else {
        const AgencyRights rights = this->rights();
        if (shows(QStringLiteral("data")))
            col->addWidget(dataBlock());
        // Money buttons appear only in the view without a section, and each under its own right:
        // finance opens statement and dashboard, withdraw opens the withdrawal.
        if (m_section.isEmpty() && rights.finance) {
            col->addWidget(new SectionTitle(t(QStringLiteral("Financeiro"))));
            auto *row = new QHBoxLayout;
            row->setSpacing(10);
            QPointer<AgencyDetail> self(this);
            const QString id = m_id;
            auto *statement = new GhostButton(t(QStringLiteral("Extrato")), [self, id] {
                if (self)
                    self->open(new Statement(t(QStringLiteral("Extrato da agência")), Api::path(QStringLiteral("/wallet/agency/{}/statement"), {id}),
                                             {}, false));
            });
            statement->setObjectName(QStringLiteral("detailStatement"));
            statement->setExpand(true);
            auto *dashboard = new GhostButton(t(QStringLiteral("Painel")), [self, id] {
                if (self)
                    self->open(new AgencyDashboard(id, false));
            });
            dashboard->setObjectName(QStringLiteral("detailDashboard"));
            dashboard->setExpand(true);
            row->addWidget(statement, 1);
            row->addWidget(dashboard, 1);
            col->addLayout(row);
        }
        if (rights.admin && shows(QStringLiteral("data"))) {
            QPointer<AgencyDetail> self(this);
            auto *adjust = new GhostButton(t(QStringLiteral("Ajustar ganhos")), [self] {
                // The trade name is read at the click, so it comes from the latest record and not
                // from the one this button was drawn with.
                if (self)
                    WalletAdmin::adjustEarnings(self, Agency::textOf(*self->m_record, QStringLiteral("tradeName")), {}, self->m_id);
            });
            adjust->setObjectName(QStringLiteral("detailAdjust"));
            col->addWidget(adjust, 0, Qt::AlignLeft);
        }
        if (m_section.isEmpty() && rights.withdraw) {
            QPointer<AgencyDetail> self(this);
            const QString id = m_id;
            auto *withdraw = new GradientButton(t(QStringLiteral("Sacar")), [self, id] {
                if (self)
                    self->open(new Withdraw(QStringLiteral("AGENCY"), id, t(QStringLiteral("Saque da agência"))));
            });
            withdraw->setObjectName(QStringLiteral("detailWithdraw"));
            withdraw->setExpand(true);
            col->addWidget(withdraw);
        }
        // The team is drawn for every viewer, with its controls depending on manage, whereas the
        // streamers need a right just to be seen.
        if (shows(QStringLiteral("team")))
            col->addWidget(teamBlock());
        if (shows(QStringLiteral("streamers")) && rights.streamers)
            col->addWidget(streamersBlock());
        col->addStretch(1);
    }
    // The content is set only when complete, and the signal comes last so that listeners find the
    // new content in place.
    setContent(content);
    emit changed();
}

} // namespace tamvo::app
