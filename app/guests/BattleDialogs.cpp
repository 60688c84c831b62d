// The invitation dialog, the format choice and the menu.
#include "guests/BattleDialogs.h"
#include "guests/BattleSheets.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "core/Timers.h"
#include "guests/BattleSeat.h"
#include "ui/BottomSheet.h"
#include "ui/Message.h"
#include "ui/SafeText.h"
#include "ui/Theme.h"
#include "ui/UiAvatar.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace tamvo::app {

namespace {
constexpr int kAskSeconds = 29;

// Every open dialog with the text of its battle's id: a newer one never
// hides an older one, and each closes only itself.
QMultiHash<QString, QPointer<QDialog>> &battleAskDialogs()
{
    // The table is built on the first call and shared by showBattleInvite, closeBattleAsk and
    // openBattleAsks. A QPointer turns null when its dialog is deleted, so readers test each entry
    // before using it.
    static QMultiHash<QString, QPointer<QDialog>> open;
    return open;
}

QString askNickOf(const QJsonObject &streamer) { return Format::safeText(streamer.value(QStringLiteral("nickname"))); }
// `ringed` on the dialog, whose surface is the initials' own disc colour.
Avatar *battleAvatar(QWidget *parent, const QJsonObject &streamer, int size, bool ringed = false)
{
    const QJsonValue pic = streamer.value(QStringLiteral("pictureUrl"));
    Avatar::Options o{askNickOf(streamer), pic.isString() ? pic.toString() : QString(), size, 0, 0, true};
    if (ringed)
        o = {o.name, o.pictureUrl, size};
    return new Avatar(o, parent);
}

// A dark battle sheet with its column of rows; `key` is the row's value.
QPushButton *battleSheetRow(BottomSheet *sheet, const QString &key, const QString &icon, const QString &title,
                            const QString &subtitle, const QColor &color)
{
    auto *row = new QPushButton(sheet->panel());
    row->setObjectName(QStringLiteral("battleRow_") + key);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(subtitle.isEmpty() ? 48 : 58);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(16, 6, 16, 6);
    h->setSpacing(14);
    h->addWidget(battleIcon(row, icon, color, 22));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title, row);
    titleLabel->setObjectName(QStringLiteral("battleRowTitle"));
    titleLabel->setFont(AppTheme::body(14, QFont::Bold));
    titleLabel->setStyleSheet(QStringLiteral("color:%1").arg(color.name()));
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto *sub = new QLabel(subtitle, row);
        sub->setObjectName(QStringLiteral("battleRowSubtitle"));
        sub->setFont(AppTheme::body(12));
        sub->setStyleSheet(QStringLiteral("color:%1").arg(AppTheme::muted().name()));
        texts->addWidget(sub);
    }
    h->addLayout(texts, 1);
    // The labels lie on top of the button and would otherwise be the target of the mouse. Letting
    // events through makes a press on the text a press on the row. Both labels must already be
    // children of the row for this search to find them.
    for (QLabel *l : row->findChildren<QLabel *>())
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    sheet->body()->addWidget(row);
    return row;
}

QFrame *battleDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("battleDivider"));
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:%1").arg(TamvoTheme::css(LiveColors::hairline)));
    return line;
}
} // namespace

// ---- the invitation dialog -------------------------------------------------------

BattleAsk BattleAsk::of(const BattleRecord &battle, const QString &liveId, const std::optional<QJsonObject> &from)
{
    BattleAsk a;
    // The presence of `from` alone decides which dialog this is: with it a start request, without
    // it an invitation. The steps below read different parts of the record for each.
    a.request = from.has_value();
    if (from) {
        a.from = *from;
    } else {
        // An invitation takes its sender from the member in slot 0, whatever that member's status.
        // The comparison is with a JSON number, so a slot sent as text does not match; with no
        // match `from` stays an empty map.
        for (const QJsonObject &m : battleAllMembers(battle))
            if (m.value(QStringLiteral("slot")) == QJsonValue(0)) {
                a.from = battleMap(m.value(QStringLiteral("streamer")));
                break;
            }
    }
    const QJsonValue winner = battle ? battle->value(QStringLiteral("winner")) : QJsonValue();
    // `together` needs an invitation and `rematch` a request, so the two are never both set. A
    // rematch also needs a winner in the record, and null counts as none.
    a.together = !a.request && battleTogether(battle);
    a.rematch = a.request && !winner.isUndefined() && !winner.isNull();
    const QJsonValue seconds = battle ? battle->value(QStringLiteral("seconds")) : QJsonValue();
    // Seconds become whole minutes by rounding: 300 gives 5, while 90 gives 1.5 and so 2. The
    // fallback of 300 seconds is the same five minutes as the final 5.
    a.minutes = Json::wholeInt(QJsonValue(std::round(Json::number(seconds, 300) / 60)), 5);
    const QJsonObject request = battle ? battleMap(battle->value(QStringLiteral("request"))) : QJsonObject();
    const QJsonValue size = battle ? battle->value(QStringLiteral("size")) : QJsonValue();
    // A request counts the members who have accepted; an invitation goes by the size the record
    // states. The kind is split the same way, since a request carries a format of its own.
    a.size = a.request ? int(battleMembers(battle).size()) : Json::wholeInt(size, 2);
    const QJsonValue kind = a.request ? request.value(QStringLiteral("kind")) : (battle ? battle->value(QStringLiteral("kind")) : QJsonValue());
    a.kind = kind.isString() ? kind.toString() : QStringLiteral("SOLO");
    for (const QJsonObject &m : a.request ? battleMembers(battle) : battleAllMembers(battle)) {
        const QString status = m.value(QStringLiteral("status")).toString();
        // An invitation walks the whole member list, so those still invited appear beside the
        // accepted and any other status is dropped. A request's list was already cut to accepted
        // members.
        if (!a.request && status != QLatin1String("ACCEPTED") && status != QLatin1String("INVITED"))
            continue;
        if (battleIdText(m.value(QStringLiteral("liveId"))) != liveId)
            a.faces.append(battleMap(m.value(QStringLiteral("streamer"))));
    }
    // Two lives have no mates to name, so the line needs TEAMS and at least three. A request
    // passes the teams it proposes; an invitation passes nullopt and leaves battleTeamLine with
    // the record alone.
    if (!liveId.isEmpty() && a.kind == QLatin1String("TEAMS") && a.size >= 3)
        a.teamLine = battleTeamLine(battle, liveId,
                                    a.request ? std::optional(battleMap(request.value(QStringLiteral("teams")))) : std::nullopt);
    return a;
}

QString BattleAsk::title() const
{
    if (request)
        return rematch ? t(QStringLiteral("Revanche")) : t(QStringLiteral("Batalha"));
    return together ? t(QStringLiteral("Convite para live juntos")) : t(QStringLiteral("Convite para batalha"));
}

QString BattleAsk::text() const
{
    const QString name = askNickOf(from);
    if (request)
        return rematch ? t(QStringLiteral("{0} quer uma revanche de {1} min."), {name, minutes})
                       : t(QStringLiteral("{0} quer começar uma batalha de {1} min."), {name, minutes});
    if (together)
        return size > 2 ? t(QStringLiteral("{0} chamou você para fazer live juntos com {1} lives."), {name, size})
                        : t(QStringLiteral("{0} chamou você para fazer live juntos."), {name});
    return t(QStringLiteral("{0} chamou você para uma batalha de {1} min."), {name, minutes});
}

QString BattleAsk::formatLine() const { return !together && size > 2 ? battleFormatName(kind, size) : QString(); }

void showBattleInvite(QWidget *context, const BattleRecord &battle, const QString &liveId,
                      const std::optional<QJsonObject> &from, std::function<void(bool)> done)
{
    const BattleAsk ask = BattleAsk::of(battle, liveId, from);
    const QString id = battle ? battleIdText(battle->value(QStringLiteral("id"))) : QString();
    QVBoxLayout *column = nullptr;
    QDialog *dialog = Message::dialog(context, QStringLiteral("battleInvite"), &column);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(battleIcon(dialog, ask.together ? QStringLiteral("pair") : QStringLiteral("bolt"), BattleColors::gold, 22));
    auto *title = new QLabel(ask.title(), dialog);
    title->setObjectName(QStringLiteral("battleInviteTitle"));
    title->setFont(TamvoTheme::display(18));
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);
    auto *faces = new QHBoxLayout;
    faces->addStretch(1);
    // Above two lives each face collected by BattleAsk::of is shown at 40; otherwise the sender
    // alone fills the row at 72.
    if (ask.size > 2) {
        for (const QJsonObject &face : ask.faces)
            faces->addWidget(battleAvatar(dialog, face, 40, true));
    } else {
        faces->addWidget(battleAvatar(dialog, ask.from, 72, true));
    }
    faces->addStretch(1);
    column->addLayout(faces);
    auto *text = new SafeText(ask.text(), dialog);
    text->setObjectName(QStringLiteral("battleInviteText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWrap(true);
    column->addWidget(text);
    if (!ask.formatLine().isEmpty()) {
        auto *format = new QLabel(ask.formatLine(), dialog);
        format->setObjectName(QStringLiteral("battleInviteFormat"));
        format->setAlignment(Qt::AlignCenter);
        format->setFont(AppTheme::body(14, QFont::Bold));
        format->setStyleSheet(QStringLiteral("color:%1").arg(BattleColors::gold.name()));
        column->addWidget(format);
    }
    if (ask.teamLine) {
        auto *teams = new QLabel(*ask.teamLine, dialog);
        teams->setObjectName(QStringLiteral("battleInviteTeams"));
        teams->setAlignment(Qt::AlignCenter);
        teams->setWordWrap(true);
        teams->setFont(AppTheme::body(12));
        teams->setStyleSheet(QStringLiteral("color:%1").arg(AppTheme::muted().name()));
        column->addWidget(teams);
    }
    Message::answers(dialog, column, {QStringLiteral("battleInviteRefuse"), t(QStringLiteral("Recusar"))},
                     {QStringLiteral("battleInviteAccept"), t(QStringLiteral("Aceitar"))}, BattleColors::gold);
    // Escape and the window's close count as a refusal; a tap outside does nothing (modal).
    battleAskDialogs().insert(id, dialog);
    // The timer belongs to this dialog: it can close nothing else.
    Timers::singleShot(dialog, std::chrono::seconds(kAskSeconds), [dialog] { dialog->reject(); });
    // The reject() calls of the timer and of closeBattleAsk both end here, so the table entry is
    // dropped and `done` is answered in one place.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, id, done = std::move(done)](int code) {
        battleAskDialogs().remove(id, dialog);
        // Also drops entries of this battle whose dialog was deleted without finishing, which left
        // a null pointer behind.
        battleAskDialogs().remove(id, QPointer<QDialog>());
        if (done)
            done(code == QDialog::Accepted);
    });
    dialog->open();
}

void closeBattleAsk(const QString &id)
{
    // values() returns a separate list. That matters because reject() runs the finished handler,
    // which removes entries from the table while this loop is still going. The visibility test
    // skips dialogs already closed.
    for (const QPointer<QDialog> &dialog : battleAskDialogs().values(id))
        if (dialog && dialog->isVisible())
            dialog->reject();
}

int openBattleAsks(const QString &id)
{
    // A null `id`, the default argument, counts the dialogs of all battles. Entries whose dialog
    // is gone are null and are not counted.
    int n = 0;
    for (auto it = battleAskDialogs().begin(); it != battleAskDialogs().end(); ++it)
        if (it.value() && (id.isNull() || it.key() == id))
            ++n;
    return n;
}

// ---- format choice -----------------------------------------------------------------

QList<BattleFormatRow> battleFormatRows(const BattleRecord &battle, const QString &liveId)
{
    const QList<QJsonObject> members = battleMembers(battle);
    QList<BattleFormatRow> rows;
    // No rows means there is nothing to choose, which showBattleFormat turns into an immediate
    // answer. Only accepted members count, so three lives with one invitation pending still have
    // no choice.
    if (members.size() < 3)
        return rows;
    QList<QJsonObject> others;
    for (const QJsonObject &m : members)
        if (battleIdText(m.value(QStringLiteral("liveId"))) != liveId)
            others.append(m);
    // Builds the start call's body for a team battle by mapping each member's id to 0 on my side
    // or 1 against. With me as 1, mate 2 and rivals 3 and 4, the map reads 1:0, 2:0, 3:1, 4:1. The
    // own id needs no place in `mates`.
    auto teamsWith = [&](const QStringList &mates) {
        QJsonObject teams;
        for (const QJsonObject &m : members) {
            const QString id = battleIdText(m.value(QStringLiteral("liveId")));
            teams.insert(id, id == liveId || mates.contains(id) ? 0 : 1);
        }
        return QJsonObject{{QStringLiteral("kind"), QStringLiteral("teams")}, {QStringLiteral("teams"), teams}};
    };
    const int n = int(members.size());
    rows.append({QStringLiteral("group"), battleFormatName(QStringLiteral("SOLO"), n), t(QStringLiteral("Quem receber mais moedas vence.")),
                 QJsonObject{{QStringLiteral("kind"), QStringLiteral("solo")}}});
    const QString teamName = n == 4 ? t(QStringLiteral("2 contra 2")) : t(QStringLiteral("2 contra 1"));
    QStringList names;
    // Naming one mate fixes the whole split, so each other member gets a row. Four lives give the
    // group row and three pairings; three lives give the group row, two pairings and the single
    // row below. Both make four rows.
    for (const QJsonObject &o : others) {
        const QString name = askNickOf(battleMap(o.value(QStringLiteral("streamer"))));
        names.append(name);
        rows.append({QStringLiteral("pair"), teamName, t(QStringLiteral("Seu time: {0}"), {name}),
                     teamsWith({battleIdText(o.value(QStringLiteral("liveId")))})});
    }
    // With no mates the map puts me alone at 0 and both others at 1. Four lives skip this row, as
    // it would be one against three.
    if (n == 3)
        rows.append({QStringLiteral("single"), teamName, t(QStringLiteral("Você sozinho contra {0}"), {joinNames(names)}), teamsWith({})});
    return rows;
}

void showBattleFormat(QWidget *context, const BattleRecord &battle, const QString &liveId,
                      std::function<void(std::optional<QJsonObject>)> done)
{
    const QList<BattleFormatRow> rows = battleFormatRows(battle, liveId);
    if (rows.isEmpty()) {
        // The callback runs before this function returns, with an empty body. That differs from
        // nullopt, which stands for a sheet closed without a choice.
        done(QJsonObject());
        return;
    }
    BottomSheet *sheet = battleSheet(context, QStringLiteral("battleFormat"));
    auto *title = new QLabel(t(QStringLiteral("Formato da batalha")), sheet->panel());
    title->setObjectName(QStringLiteral("battleFormatTitle"));
    title->setFont(TamvoTheme::display(18));
    sheet->body()->addWidget(title);
    for (int i = 0; i < rows.size(); ++i) {
        QPushButton *row = battleSheetRow(sheet, QString::number(i), rows[i].icon, rows[i].title, rows[i].subtitle, Qt::white);
        // The body is copied into the handler because `rows` is gone by the time a row is clicked.
        QObject::connect(row, &QPushButton::clicked, sheet, [sheet, body = rows[i].body] { sheet->closeWith(body); });
        if (i == 0)
            sheet->body()->addWidget(battleDivider(sheet->panel()));
    }
    sheet->present([done = std::move(done)](const QVariant &v) {
        done(v.isValid() ? std::optional(v.toJsonObject()) : std::nullopt);
    });
}

// ---- the battle menu -----------------------------------------------------------------

QList<BattleMenuRow> battleMenuRows(const BattleRecord &battle, const QString &liveId)
{
    const QString status = battle ? battle->value(QStringLiteral("status")).toString() : QString();
    const QString request = battleRequest(battle, liveId);
    const QJsonValue winner = battle ? battle->value(QStringLiteral("winner")) : QJsonValue();
    const bool rematch = !winner.isUndefined() && !winner.isNull();
    const bool manage = battleCanManage(battle, liveId);
    const bool several = battleOtherLiveIds(battle, liveId).size() > 1;
    QList<BattleMenuRow> rows;
    if (status == QLatin1String("ACTIVE") && manage)
        rows.append({QStringLiteral("end"), t(QStringLiteral("Encerrar batalha")), QStringLiteral("flag")});
    // While no battle runs, at most one of cancel and start is offered, and a request already
    // accepted offers neither. Accepting someone else's request keeps the key "start", and its
    // title takes precedence over the rematch wording.
    if (status != QLatin1String("ACTIVE")) {
        if (request == QLatin1String("mine"))
            rows.append({QStringLiteral("cancel"), t(QStringLiteral("Cancelar pedido de batalha")), QStringLiteral("close")});
        else if (request != QLatin1String("accepted"))
            rows.append({QStringLiteral("start"),
                         request == QLatin1String("theirs") ? t(QStringLiteral("Aceitar a batalha"))
                         : rematch                          ? t(QStringLiteral("Revanche"))
                                                            : t(QStringLiteral("Iniciar batalha")),
                         QStringLiteral("bolt")});
    }
    // The key is the same as for a running battle, and as the status cannot be both, it appears
    // once at most. For a manager with a winner and no request, RESULT lists start as "Revanche",
    // then this row, then leave.
    if (status == QLatin1String("RESULT") && manage)
        rows.append({QStringLiteral("end"), t(QStringLiteral("Tirar o resultado da tela")), QStringLiteral("hide")});
    rows.append({QStringLiteral("leave"), several ? t(QStringLiteral("Sair da batalha")) : t(QStringLiteral("Desconectar")),
                 QStringLiteral("unlink"), true});
    return rows;
}

QString battleMenuSubtitle(const BattleRecord &battle, const QString &liveId)
{
    if (!battle || battle->value(QStringLiteral("status")) != QJsonValue(QStringLiteral("ACTIVE")))
        return t(QStringLiteral("Conectados"));
    const QJsonValue kind = battle->value(QStringLiteral("kind"));
    // The size is the other broadcasts plus this one, so two others make 3.
    return t(QStringLiteral("Batalha valendo")) + QStringLiteral(" · ") +
           battleFormatName(kind.isString() ? kind.toString() : QString(), int(battleOtherLiveIds(battle, liveId).size()) + 1);
}

void showBattleMenu(QWidget *context, const BattleRecord &battle, const QString &liveId,
                    std::function<void(std::optional<QString>)> done)
{
    BottomSheet *sheet = battleSheet(context, QStringLiteral("battleMenu"));
    QStringList names;
    QList<QJsonObject> streamers;
    for (const QString &id : battleOtherLiveIds(battle, liveId)) {
        streamers.append(battleStreamerOf(battle, id));
        names.append(askNickOf(streamers.last()));
    }
    auto *header = new QHBoxLayout;
    auto *faces = new QWidget(sheet->panel());
    faces->setObjectName(QStringLiteral("battleMenuFaces"));
    // Faces overlap: each one after the first adds 16 to the width and sits 16 further right, so
    // three need 40 + 32 = 72. With no streamers the width stays 40 and the loop still draws one
    // avatar, since value(0) of an empty list is an empty map.
    const int more = std::max<int>(0, int(streamers.size()) - 1);
    faces->setFixedSize(40 + 16 * more, 40);
    for (int i = 0; i < std::max<int>(1, int(streamers.size())); ++i)
        battleAvatar(faces, streamers.value(i), 40)->move(16 * i, 0);
    header->addWidget(faces);
    auto *texts = new QVBoxLayout;
    auto *title = new QLabel(names.isEmpty() ? QString() : joinNames(names), sheet->panel());
    title->setObjectName(QStringLiteral("battleMenuTitle"));
    title->setFont(AppTheme::body(15, QFont::Bold));
    texts->addWidget(title);
    auto *subtitle = new QLabel(battleMenuSubtitle(battle, liveId), sheet->panel());
    subtitle->setObjectName(QStringLiteral("battleMenuSubtitle"));
    subtitle->setStyleSheet(QStringLiteral("color:%1").arg(AppTheme::muted().name()));
    texts->addWidget(subtitle);
    header->addLayout(texts, 1);
    sheet->body()->addLayout(header);
    sheet->body()->addWidget(battleDivider(sheet->panel()));
    for (const BattleMenuRow &r : battleMenuRows(battle, liveId)) {
        QPushButton *row = battleSheetRow(sheet, r.key, r.icon, r.title, {}, r.danger ? BattleColors::red : Qt::white);
        QObject::connect(row, &QPushButton::clicked, sheet, [sheet, key = r.key] { sheet->closeWith(key); });
    }
    // The chosen row's key comes back as text; an invalid value, when no row was chosen, becomes
    // nullopt.
    sheet->present([done = std::move(done)](const QVariant &v) {
        done(v.isValid() ? std::optional(v.toString()) : std::nullopt);
    });
}

} // namespace tamvo::app
