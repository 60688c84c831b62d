/*
 * Searches the accounts and edits one at a time. load fills the cards, and a tap on a card goes
 * through edit, which fetches the agencies, to openEditor. The dialog's controls write to one
 * shared Choice that starts as the record's own values. On acceptance save compares that Choice
 * with the record through changesOf and sends just the differences, one request after another, and
 * then the list loads again. Both startOf and the controls must give values in the same form, or
 * an untouched field would count as changed.
 */
#include "panel/AdminUsers.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "panel/WalletAdmin.h"
#include "ui/Message.h"
#include "ui/UiAvatar.h"
#include "ui/UiButtons.h"
#include "ui/UiFields.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace tamvo::app {

namespace {
constexpr char16_t kUsersSearchGlyph = 0xe8b6;
constexpr char16_t kUsersGiftGlyph = 0xe8f6;
constexpr char16_t kUsersTuneGlyph = 0xe429;
// The one level drawn in red on a card. The reports page sends the same number when it blocks an
// account.
constexpr int kBlockedLevel = -2;
// The one level at which the editor lets the agency be picked.
constexpr int kStreamerLevel = 1;

int userLevelOf(const QJsonValue &permission)
{
    // A missing or non-numeric level reads as 0, and a fraction is cut toward zero, so 1.7 gives
    // 1. levelLabel turns fractions away before it relies on this.
    const double d = permission.toDouble();
    return std::isfinite(d) ? int(d) : 0;
}

// "@username · email", or without the e-mail when the account has none.
QString userHandleLine(const QJsonObject &user)
{
    const QString email = AdminList::shown(user, "email", Format::emailLimit);
    const QString handle = QStringLiteral("@") + AdminList::shown(user, "username", Format::nameLimit);
    return email.isEmpty() ? handle : handle + QStringLiteral(" · ") + email;
}

// The setting a change path stands for, to name it when it fails.
QString userChangeName(const QString &path)
{
    // The endings match the paths built in changesOf, and the last return covers the review flag.
    // A new kind of change there needs its own branch here, or its failure is reported under the
    // review account's name.
    if (path.endsWith(QLatin1String("/permission")))
        return t(QStringLiteral("Nível de acesso"));
    if (path.endsWith(QLatin1String("/agency")))
        return t(QStringLiteral("Agência do streamer"));
    return t(QStringLiteral("Conta de revisão das lojas"));
}

// Each call waits for the one before; the first failure ends the run and
// says which setting it was. The list shows what the service holds after.
void runUserChanges(QPointer<AdminUsers> self, std::shared_ptr<QList<std::pair<QString, QJsonObject>>> steps)
{
    if (!self)
        return;
    // Reached after the last change has succeeded, and also at once when nothing was changed, so
    // saving an untouched editor just loads the list.
    if (steps->isEmpty()) {
        self->load();
        return;
    }
    // Takes the step out of the shared list, so each further call sees one fewer and the run ends
    // at the empty list.
    const auto [path, body] = steps->takeFirst();
    Api::put(path, body)->then(self, [self, steps, path](const ApiResult &r) {
        if (!self)
            return;
        // Steps already done stay done. If the level is saved and the agency fails, the review
        // flag is not sent, and the reload shows the new level with the old agency.
        if (!r.ok()) {
            Message::show(self, t(QStringLiteral("Não foi possível salvar \"{0}\": {1}"), {userChangeName(path), r.error().message()}), true);
            self->load();
            return;
        }
        runUserChanges(self, steps);
    });
}

QWidget *userLabelled(const QString &label, QWidget *control)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Tokens::spaceXs);
    // The label's object name is built from the control's, so userEditorLevel gives
    // userEditorLevelLabel. The control must have its name before it is passed in.
    column->addWidget(AdminList::text(control->objectName() + QStringLiteral("Label"), label, AppTheme::body(Tokens::textSm),
                                      ColorRole::muted));
    column->addWidget(control);
    return box;
}
} // namespace

QList<std::pair<int, QString>> AdminUsers::levels()
{
    // The order is that of the editor's level box. The ordinary user must stay first, because the
    // editor falls back to index 0 for a level that is not listed, such as 2.
    return {{0, t(QStringLiteral("Usuário"))},
            {1, t(QStringLiteral("Streamer"))},
            {3, t(QStringLiteral("Administrador"))},
            {kBlockedLevel, t(QStringLiteral("Bloqueado"))}};
}

QString AdminUsers::levelLabel(const QJsonValue &permission)
{
    // Without this check a missing level would read as 0 and be labelled an ordinary user, and 1.5
    // would be labelled a streamer. Both give an empty label instead.
    if (!permission.isDouble() || permission.toDouble() != std::floor(permission.toDouble()))
        return {};
    for (const auto &[level, label] : levels())
        if (level == userLevelOf(permission))
            return label;
    return {};
}

AdminUsers::Choice AdminUsers::startOf(const QJsonObject &user)
{
    // No agency becomes JSON null whether the key is null or absent, and an id becomes text. Those
    // are the two forms the agency box writes back, so picking the same agency again compares as
    // equal.
    const QJsonValue agency = user.value(QStringLiteral("AgencyId"));
    return {userLevelOf(user.value(QStringLiteral("permission"))),
            agency.isNull() || agency.isUndefined() ? QJsonValue(QJsonValue::Null) : QJsonValue(Format::plain(agency)),
            user.value(QStringLiteral("reviewAccount")) == QJsonValue(true)};
}

// The order of the list is the order of sending: level, agency, review flag. An ordinary user made
// a streamer with an agency gives two entries, with the permission first so that the level is
// stored before the agency. Equal values give an empty list.
QList<std::pair<QString, QJsonObject>> AdminUsers::changesOf(const QJsonObject &user, const Choice &choice)
{
    const Choice was = startOf(user);
    const QString id = Format::plain(user.value(QStringLiteral("id")));
    QList<std::pair<QString, QJsonObject>> out;
    if (choice.level != was.level)
        out.append({Api::path(QStringLiteral("/user/admin/{}/permission"), {id}), {{QStringLiteral("permission"), choice.level}}});
    // Compared with the record whatever level was chosen last.
    if (choice.agencyId != was.agencyId)
        out.append({Api::path(QStringLiteral("/user/admin/{}/agency"), {id}), {{QStringLiteral("AgencyId"), choice.agencyId}}});
    if (choice.review != was.review)
        out.append({Api::path(QStringLiteral("/user/admin/{}/review"), {id}), {{QStringLiteral("reviewAccount"), choice.review}}});
    return out;
}

AdminUsers::AdminUsers(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("adminUsers"));
    m_body = new AdminListBody(QStringLiteral("adminUsersList"), Tokens::containedWidth);
    // Must exist before the load at the end of the constructor, which reads its text. Typing alone
    // sends nothing; the submit handler starts the search.
    m_search = new Field({.label = t(QStringLiteral("Buscar por nome, @, e-mail ou telefone")),
                          .prefixIcon = kUsersSearchGlyph,
                          .submit = [this] { load(); }});
    m_search->setObjectName(QStringLiteral("adminUsersSearch"));
    m_body->head()->addWidget(m_search);
    auto *frame = new PageFrame(t(QStringLiteral("Usuários")), {}, m_body);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    load();
}

bool AdminUsers::isLoading() const
{
    return m_body->isLoading();
}

void AdminUsers::load()
{
    // The old cards stay in place under the busy bar until the reply arrives, unlike on the
    // reports page, which empties its list first.
    m_body->setLoading(true);
    // The search goes exactly as typed, also when empty.
    m_load.run(this, Api::get(QStringLiteral("/user/admin"), {{QStringLiteral("search"), m_search->text()}, {QStringLiteral("limit"), 50}}),
               [this](bool ok, const QJsonValue &reply) {
                   // A failed load replaces the cards with none. No empty widget is given to
                   // setCards here, so the space below the search stays blank.
                   m_body->setLoading(false);
                   showRows(ok ? AdminList::rowsOf(reply, QStringLiteral("rows")) : QJsonArray());
               });
}

void AdminUsers::showRows(const QJsonArray &rows)
{
    m_rows = rows;
    QList<QWidget *> cards;
    for (const QJsonValue &row : rows)
        cards.append(card(row.toObject()));
    m_body->setCards(cards);
}

QWidget *AdminUsers::card(const QJsonObject &user)
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Tokens::spaceSm + 4);
    const QString nickname = AdminList::shown(user, "nickname", Format::nameLimit);
    auto *avatar = new Avatar({.name = nickname, .pictureUrl = AdminList::field(user, "pictureUrl"), .size = 40, .ringWidth = 0});
    avatar->setObjectName(QStringLiteral("adminUserAvatar"));
    row->addWidget(avatar);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto *name = AdminList::text(QStringLiteral("adminUserName"), nickname + QStringLiteral("  @") + AdminList::shown(user, "username", Format::nameLimit),
                                 AppTheme::body(Tokens::textMd, QFont::Bold));
    name->setMaxLines(1);
    lines->addWidget(name);
    QString second = AdminList::shown(user, "email", Format::emailLimit);
    const QJsonValue agency = user.value(QStringLiteral("agency"));
    if (agency.isObject()) {
        const QString trade = AdminList::shown(agency.toObject(), "tradeName", Format::nameLimit);
        // The separator appears when both parts exist. An account without an e-mail shows the
        // trade name alone, and one without an agency shows the e-mail alone.
        second = second.isEmpty() ? trade : second + QStringLiteral(" · ") + trade;
    }
    auto *detail = AdminList::text(QStringLiteral("adminUserDetail"), second, AppTheme::body(Tokens::textSm), ColorRole::muted);
    detail->setMaxLines(1);
    lines->addWidget(detail);
    row->addLayout(lines, 1);
    if (user.value(QStringLiteral("reviewAccount")) == QJsonValue(true))
        row->addWidget(AdminList::text(QStringLiteral("adminUserReview"), t(QStringLiteral("Revisão")), AppTheme::body(Tokens::textSm),
                                       ColorRole::muted));
    const QJsonValue permission = user.value(QStringLiteral("permission"));
    // The label is checked first because -2.5 would be cut to -2 and pass for blocked. Its label
    // is empty, so it is not treated as such.
    const bool blocked = !levelLabel(permission).isEmpty() && userLevelOf(permission) == kBlockedLevel;
    auto *level = AdminList::text(QStringLiteral("adminUserLevel"), levelLabel(permission), AppTheme::body(Tokens::textSm, QFont::Bold),
                                  blocked ? ColorRole::custom : ColorRole::yellow, TamvoPalette::brandRed());
    level->setMaxLines(1);
    row->addWidget(level);
    auto *panel = new Panel(content);
    panel->setObjectName(QStringLiteral("adminUserCard"));
    panel->setPadding(Tokens::spaceSm + 4);
    // The card carries its own copy of the record, which becomes the starting point that the
    // editor's changes are later measured against.
    panel->setTapAction([this, user] { edit(user); });
    return panel;
}

void AdminUsers::edit(const QJsonObject &user)
{
    QPointer<AdminUsers> self(this);
    // The agencies are fetched on each edit, before the dialog is built, so it opens with its
    // agency box filled. If the call fails, no editor opens. The empty key tells rowsOf that the
    // reply itself is the list.
    Message::guard(this, Api::get(QStringLiteral("/agency")), [self, user](bool ok, const QJsonValue &reply) {
        if (ok && self)
            self->openEditor(user, AdminList::rowsOf(reply, {}));
    });
}

void AdminUsers::openEditor(const QJsonObject &user, const QJsonArray &agencies)
{
    // Shared by the handlers below and the one that saves. `user` is left untouched, since
    // changesOf needs the original values for its comparison.
    auto choice = std::make_shared<Choice>(startOf(user));
    QVBoxLayout *body = nullptr;
    QDialog *dialog = PanelForms::dialog(this, QStringLiteral("userEditor"), AdminList::shown(user, "nickname", Format::nameLimit), t(QStringLiteral("Salvar")),
                                         TamvoPalette::of(this).yellow, &body);
    body->addWidget(AdminList::text(QStringLiteral("userEditorHandle"), userHandleLine(user), AppTheme::body(Tokens::textMd), ColorRole::muted));
    QPointer<AdminUsers> self(this);
    auto *coins = new GhostButton(t(QStringLiteral("Dar moedas de cortesia")), [self, dialog, user] {
        // Closes the editor as rejected before the next dialog opens, so changes made in it so far
        // are not saved. The same holds for the earnings button.
        dialog->reject();
        if (self)
            WalletAdmin::giveCourtesyCoins(self, user);
    });
    coins->setObjectName(QStringLiteral("userEditorCoins"));
    coins->setIconGlyph(kUsersGiftGlyph);
    auto *earnings = new GhostButton(t(QStringLiteral("Ajustar ganhos")), [self, dialog, user] {
        dialog->reject();
        if (self)
            WalletAdmin::adjustEarnings(self, AdminList::shown(user, "nickname", Format::nameLimit) + QStringLiteral(" (@") +
                                            AdminList::shown(user, "username", Format::nameLimit) + QStringLiteral(")"),
                                        Format::plain(user.value(QStringLiteral("id"))));
    });
    earnings->setObjectName(QStringLiteral("userEditorEarnings"));
    earnings->setIconGlyph(kUsersTuneGlyph);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(coins);
    buttons->addWidget(earnings);
    buttons->addStretch(1);
    body->addLayout(buttons);

    auto *level = new ChoiceBox;
    level->setObjectName(QStringLiteral("userEditorLevel"));
    int shown = 0;
    for (const auto &[value, label] : levels()) {
        // count() before the item is added is the index it will get. Level 3 is the third entry,
        // so shown becomes 2.
        if (value == choice->level)
            shown = level->count();
        level->addItem(label, value);
    }
    // A level outside the table shows "Usuário" but stays chosen until picked.
    level->setCurrentIndex(shown);
    body->addWidget(userLabelled(t(QStringLiteral("Nível de acesso")), level));

    auto *agency = new ChoiceBox;
    agency->setObjectName(QStringLiteral("userEditorAgency"));
    // An invalid QVariant as the item's data stands for no agency; the handler below turns it back
    // into JSON null.
    agency->addItem(t(QStringLiteral("Sem agência")), QVariant());
    for (const QJsonValue &a : agencies)
        agency->addItem(AdminList::shown(a.toObject(), "tradeName", Format::nameLimit), Format::plain(a.toObject().value(QStringLiteral("id"))));
    if (choice->agencyId.isString()) {
        int at = agency->findData(choice->agencyId.toString());
        // An agency the list does not hold still shows as the account's.
        if (at < 0) {
            const QString trade = AdminList::shown(user.value(QStringLiteral("agency")).toObject(), "tradeName", Format::nameLimit);
            // The added item carries the account's id as its data, so picking another agency and
            // then this one again leaves no change to send. Without a trade name the id itself is
            // the label.
            agency->addItem(trade.isEmpty() ? choice->agencyId.toString() : trade, choice->agencyId.toString());
            at = agency->count() - 1;
        }
        agency->setCurrentIndex(at);
    }
    // Disabling the box does not clear the chosen agency. Moving a streamer to another level sends
    // the level alone, unless the agency was changed before.
    agency->setEnabled(choice->level == kStreamerLevel);
    body->addWidget(userLabelled(t(QStringLiteral("Agência do streamer")), agency));

    // activated comes from a pick by the user, not from setCurrentIndex. That is why the index set
    // above does not overwrite a level that is missing from the table.
    QObject::connect(level, &QComboBox::activated, dialog, [choice, level, agency](int index) {
        choice->level = level->itemData(index).toInt();
        agency->setEnabled(choice->level == kStreamerLevel);
    });
    QObject::connect(agency, &QComboBox::activated, dialog, [choice, agency](int index) {
        const QVariant id = agency->itemData(index);
        choice->agencyId = id.isValid() ? QJsonValue(id.toString()) : QJsonValue(QJsonValue::Null);
    });

    auto *review = new QCheckBox(t(QStringLiteral("Conta de revisão das lojas")));
    review->setObjectName(QStringLiteral("userEditorReview"));
    review->setChecked(choice->review);
    QObject::connect(review, &QCheckBox::toggled, dialog, [choice](bool on) { choice->review = on; });
    body->addWidget(review);
    body->addWidget(AdminList::text(QStringLiteral("userEditorReviewNote"),
                                    t(QStringLiteral("Compras pela Google/Apple viram moedas de teste e os presentes dela não valem dinheiro")),
                                    AppTheme::body(Tokens::textSm), ColorRole::muted));

    // Cancelling, closing and the two buttons above end with another code, so nothing is saved.
    // The connection is made before the dialog opens, so no result can be missed.
    QObject::connect(dialog, &QDialog::finished, this, [self, user, choice](int code) {
        if (code == QDialog::Accepted && self)
            self->save(user, *choice);
    });
    // open() returns at once instead of waiting for the answer, so the signal below reaches its
    // listeners while the dialog is still up.
    dialog->open();
    emit editorOpened(dialog);
}

void AdminUsers::save(const QJsonObject &user, const Choice &choice)
{
    // The list is on the heap because the requests go on after this function returns; each pending
    // reply handler keeps it alive.
    runUserChanges(this, std::make_shared<QList<std::pair<QString, QJsonObject>>>(changesOf(user, choice)));
}

} // namespace tamvo::app
