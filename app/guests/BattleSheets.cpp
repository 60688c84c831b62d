// The invite sheet and the lobby, and the dark sheet and icons every battle
// sheet shares.
#include "guests/BattleSheets.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "guests/BattleSeat.h"
#include "ui/BottomSheet.h"
#include "ui/Message.h"
#include "ui/Theme.h"
#include "ui/UiAvatar.h"
#include "ui/UiButtons.h"
#include "ui/UiMisc.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QJsonArray>

namespace tamvo::app {

namespace {
// Looks the code point up in a table built on the first call. A name missing from the table gets
// the same 0xea0b as "bolt", so a mistyped name shows the bolt and raises no error.
QChar battleGlyph(const QString &name)
{
    static const QHash<QString, char16_t> glyphs{
        {QStringLiteral("bolt"), 0xea0b},   {QStringLiteral("group"), 0xf233}, {QStringLiteral("pair"), 0xe7fb},
        {QStringLiteral("single"), 0xe7fd}, {QStringLiteral("flag"), 0xe153}, {QStringLiteral("close"), 0xe5cd},
        {QStringLiteral("hide"), 0xe8f5},   {QStringLiteral("unlink"), 0xe16f},
    };
    return QChar(glyphs.value(name, 0xea0b));
}
} // namespace

// The glyph is ordinary label text, so it takes shape only with the icon font set here. The object
// name carries the name as passed, even when the glyph fell back to the bolt. Pass an opaque
// colour: QColor::name() writes #rrggbb and leaves alpha out.
QLabel *battleIcon(QWidget *parent, const QString &name, const QColor &color, int size)
{
    auto *icon = new QLabel(QString(battleGlyph(name)), parent);
    icon->setObjectName(QStringLiteral("battleIcon_") + name);
    icon->setFont(AppTheme::icon(size));
    icon->setStyleSheet(QStringLiteral("color:%1").arg(color.name()));
    return icon;
}

// Builds the sheet without presenting it: the caller fills body() first and then calls present()
// with its own result handler.
BottomSheet *battleSheet(QWidget *context, const QString &name)
{
    auto *sheet = new BottomSheet(context);
    sheet->setObjectName(name);
    sheet->setPanelColor(QColor::fromRgba(0xFF14141C));
    // Dark in either theme: its chips and buttons take the dark look too.
    DarkWorld::mark(sheet);
    return sheet;
}

// ---- the invite sheet and the lobby -----------------------------------------------
namespace {
// Wrapping is on by default here, so a caller that needs one line, such as the name in
// sheetPerson, has to switch it off afterwards. The style sheet holds just the colour; a later
// setStyleSheet on the label replaces it whole.
QLabel *sheetText(QWidget *parent, const QString &name, const QString &text, const QFont &font, const QColor &color)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(font);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color:%1").arg(color.name()));
    return l;
}

// Reads the id out of the nested "streamer" object, not off the row itself. The result is the key
// shared by the picks, the sides, the busy mark and the row's object name, so they have to get it
// through the same function to match.
QString sheetStreamerId(const QJsonObject &row)
{
    return battleIdText(battleMap(row.value(QStringLiteral("streamer"))).value(QStringLiteral("id")));
}

// Hands its layout back through `tail` so that the caller can append controls after the texts. The
// texts take the stretch, which pushes those controls to the right edge. `tail` is written without
// a check and must not be null.
QWidget *sheetPerson(QWidget *parent, const QJsonObject &streamer, const QString &subtitle, QHBoxLayout **tail)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(16, 6, 16, 6);
    const QJsonValue pic = streamer.value(QStringLiteral("pictureUrl"));
    const QString nick = Format::safeText(streamer.value(QStringLiteral("nickname")));
    // A pictureUrl that is missing, null or not a string turns into an empty string, and the
    // nickname goes along with it.
    h->addWidget(new Avatar({nick, pic.isString() ? pic.toString() : QString(), 40, 0, 0, true}, row));
    auto *texts = new QVBoxLayout;
    auto *name = sheetText(row, QStringLiteral("battlePersonName"), nick, AppTheme::body(14, QFont::Bold), Qt::white);
    name->setWordWrap(false);
    texts->addWidget(name);
    texts->addWidget(sheetText(row, QStringLiteral("battlePersonSubtitle"), subtitle, AppTheme::body(12), TamvoPalette::dark().muted));
    h->addLayout(texts, 1);
    *tail = h;
    return row;
}
} // namespace

// The list order is the chip order on screen. Side by side offers no TEAMS entries, since there is
// no score to split; in a battle the sizes 3 and 4 appear twice, once per kind, so size alone does
// not identify a format.
QList<BattleFormat> BattleInviteSheet::formats(bool together)
{
    if (together)
        return {{2, QStringLiteral("SOLO")}, {3, QStringLiteral("SOLO")}, {4, QStringLiteral("SOLO")}};
    return {{2, QStringLiteral("SOLO")}, {3, QStringLiteral("SOLO")}, {3, QStringLiteral("TEAMS")},
            {4, QStringLiteral("SOLO")}, {4, QStringLiteral("TEAMS")}};
}

// Wires the result path: whatever the content passes to closeWith() arrives here as a variant. A
// valid one is unwrapped to a JSON object, an invalid one becomes nullopt. With pickOnly the
// object is the bare choice of a live; otherwise it is the battle the server answered with.
void BattleInviteSheet::open(QWidget *context, const QString &liveId, bool pickOnly,
                             std::function<void(std::optional<QJsonObject>)> done)
{
    BottomSheet *sheet = battleSheet(context, QStringLiteral("battleInviteSheet"));
    sheet->setMaxHeightFactor(0.8);
    sheet->body()->addWidget(new BattleInviteSheet(sheet, liveId, pickOnly));
    sheet->present([done = std::move(done)](const QVariant &v) {
        done(v.isValid() ? std::optional(v.toJsonObject()) : std::nullopt);
    });
}

// Pick-only starts with the mode already set, because an empty mode is what makes build() show the
// choice between battle and side by side. build() runs before load() so that there is something to
// see while the list of lives is still on its way.
BattleInviteSheet::BattleInviteSheet(BottomSheet *sheet, const QString &liveId, bool pickOnly)
    : QWidget(sheet->panel()), m_sheet(sheet), m_liveId(liveId), m_pickOnly(pickOnly), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("battleInvite"));
    m_column->setContentsMargins(0, 0, 0, 0);
    if (pickOnly)
        m_mode = QStringLiteral("battle");
    build();
    load();
}

// A failed request stores an empty list, not an unset one. That difference matters to build():
// unset means still loading and shows the spinner, empty ends the wait with the nobody-available
// text. Entries that are not objects are dropped.
void BattleInviteSheet::load()
{
    // The sheet can be closed before the answer comes, so the callback holds a guarded pointer and
    // gives up when the widget is gone.
    QPointer<BattleInviteSheet> self(this);
    Message::guard(this, Api::get(QStringLiteral("/live/battle/opponents")), [self](bool ok, const QJsonValue &v) {
        if (!self)
            return;
        QList<QJsonObject> rows;
        if (ok)
            for (const QJsonValue &r : v.toObject().value(QStringLiteral("rows")).toArray())
                if (r.isObject())
                    rows.append(r.toObject());
        self->m_rows = rows;
        self->build();
    });
}

// Changing mode starts over: format, picks and sides belong to the mode being left. The loaded
// rows stay, so going back and forth sends no new request. An empty mode, as the back button
// passes, leads to the first screen again.
void BattleInviteSheet::choose(const QString &mode)
{
    m_mode = mode;
    m_format = BattleFormat();
    m_picked.clear();
    m_teams.clear();
    build();
}

// One seat is the user's own, so a format of size n has room for n - 1 picks. Going from 4 to 3
// with A, B and C picked drops C, the latest, together with its side; A and B keep theirs. Picks
// and sides have to shrink together, or a live picked again later could meet a stale entry.
void BattleInviteSheet::setFormat(const BattleFormat &format)
{
    m_format = format;
    while (m_picked.size() > format.size - 1)
        m_teams.remove(m_picked.takeLast());
    build();
}

// Unticking removes the pick and its side. Ticking works while there is room, so size 3 takes two
// picks. When full, the state stays as it is, but build() still runs and redraws the box that the
// click has just flipped.
void BattleInviteSheet::togglePick(const QString &id)
{
    if (m_picked.contains(id)) {
        m_picked.removeAll(id);
        m_teams.remove(id);
    } else if (m_picked.size() < m_format.size - 1) {
        m_picked.append(id);
        // The size is read after the append: the first pick lands on side 0, with the user, and
        // later ones on side 1, against. Picking A, B and C for two against two gives 0, 1, 1
        // without touching the side chips.
        m_teams.insert(id, m_picked.size() == 1 ? 0 : 1);
    }
    build();
}

// Moves one live and leaves the others where they are, so the sides may be uneven for a while. The
// split is checked when the invitations are sent, in inviteMany().
void BattleInviteSheet::setSide(const QString &id, int side)
{
    m_teams.insert(id, side);
    build();
}

// Tells the user how much is left to chance: with several seats the label counts the open ones
// that will be drawn, and with one opponent the button itself means a draw, as named lives are
// called from their own rows.
QString BattleInviteSheet::mainLabel() const
{
    if (multi())
        return freeSlots() > 0 ? t(QStringLiteral("Enviar convites ({0} sorteados)"), {freeSlots()}) : t(QStringLiteral("Enviar convites"));
    return m_mode == QLatin1String("together") ? t(QStringLiteral("Sortear uma live")) : t(QStringLiteral("Sortear adversário"));
}

// Pick-only has to be tested first, because it also runs with the mode "battle" and would
// otherwise get the battle text. The number shown leaves out the user's own live: a format of size
// 4 says up to 3.
QString BattleInviteSheet::explanation() const
{
    if (m_pickOnly)
        return t(QStringLiteral("Escolha quem entra na vaga aberta."));
    if (multi())
        return m_format.teams() ? t(QStringLiteral("Escolha até {0} lives e o time de cada uma. As vagas que sobrarem são sorteadas."), {m_format.size - 1})
                                : t(QStringLiteral("Escolha até {0} lives. As vagas que sobrarem são sorteadas."), {m_format.size - 1});
    if (m_mode == QLatin1String("together"))
        return t(QStringLiteral("Quem assiste as duas lives vê vocês lado a lado. A batalha pode começar quando os dois quiserem."));
    return t(QStringLiteral("Quem receber mais moedas em presentes durante a batalha vence. Quem assiste as duas lives vê vocês lado a lado."));
}

// Success is judged by the answer holding a "battle" object, not by the request's flag. Anything
// else keeps the sheet open, and since the busy mark is cleared before build(), the controls come
// back enabled for another try.
void BattleInviteSheet::finish(const QJsonValue &answer)
{
    m_busy.clear();
    const QJsonValue battle = answer.toObject().value(QStringLiteral("battle"));
    if (battle.isObject() && m_sheet)
        m_sheet->closeWith(battle.toObject());
    else
        build();
}

// One invitation, to a named live or, with nullopt, to one that is drawn. In pick-only mode
// nothing is sent from here: the choice closes the sheet, and the caller adds the slot and posts
// it, as showBattleLobby() does.
void BattleInviteSheet::invite(const std::optional<QString> &streamerId)
{
    if (m_pickOnly) {
        m_sheet->closeWith(streamerId ? QJsonObject{{QStringLiteral("StreamerId"), *streamerId}}
                                      : QJsonObject{{QStringLiteral("random"), true}});
        return;
    }
    // Set and drawn before the request leaves, so the controls are already disabled while it runs.
    // The value also says where the waiting shows: a streamer id puts a spinner in that row,
    // "random" makes the main button busy.
    m_busy = streamerId.value_or(QStringLiteral("random"));
    build();
    QJsonObject body{{QStringLiteral("LiveId"), m_liveId}, {QStringLiteral("mode"), m_mode.isEmpty() ? QStringLiteral("battle") : m_mode}};
    if (streamerId)
        body.insert(QStringLiteral("StreamerId"), *streamerId);
    else
        body.insert(QStringLiteral("random"), true);
    // Guards against the sheet closing while the request is out; the answer is then ignored here.
    QPointer<BattleInviteSheet> self(this);
    Message::guard(this, Api::post(QStringLiteral("/live/battle"), body), [self](bool, const QJsonValue &v) {
        if (self)
            self->finish(v);
    });
}

// Sends all invitations in one request, so the battle is created with its seats filled by picks
// first and draws after. The sides are checked before anything is marked busy, which leaves the
// sheet usable when the split does not fit.
void BattleInviteSheet::inviteMany()
{
    // Kept in pick order, because the teams that come back are matched to m_picked by index.
    // Without teams everyone counts as against the user, side 1.
    QList<int> sides;
    for (const QString &id : m_picked)
        sides.append(m_format.teams() ? m_teams.value(id, 1) : 1);
    // No value means that the chosen sides cannot form this format. In two against two, for
    // example, two picks both set to play with the user would make a team of three, and the
    // message asks for one with and two against.
    const auto teams = battleInviteTeams(m_format, sides);
    if (!teams) {
        Message::show(this, m_format.size == 4 ? t(QStringLiteral("No 2 contra 2, escolha 1 pessoa para o seu time e 2 contra."))
                                               : t(QStringLiteral("No 2 contra 1, escolha 1 pessoa para o seu time e 1 contra, ou 2 contra você.")));
        return;
    }
    m_busy = QStringLiteral("many");
    build();
    QJsonArray invites;
    // The index decides who gets the seat: those below the number of picks name a live, the rest
    // ask for a draw. With one pick and three teams returned, entry 0 carries a StreamerId and
    // entries 1 and 2 carry "random", each with its own team.
    for (int i = 0; i < teams->size(); ++i)
        invites.append(i < m_picked.size() ? QJsonObject{{QStringLiteral("StreamerId"), m_picked[i]}, {QStringLiteral("team"), teams->at(i)}}
                                           : QJsonObject{{QStringLiteral("random"), true}, {QStringLiteral("team"), teams->at(i)}});
    const QJsonObject body{{QStringLiteral("LiveId"), m_liveId},
                           {QStringLiteral("mode"), m_mode.isEmpty() ? QStringLiteral("battle") : m_mode},
                           {QStringLiteral("kind"), m_format.teams() ? QStringLiteral("teams") : QStringLiteral("solo")},
                           {QStringLiteral("invites"), invites}};
    QPointer<BattleInviteSheet> self(this);
    Message::guard(this, Api::post(QStringLiteral("/live/battle"), body), [self](bool, const QJsonValue &v) {
        if (self)
            self->finish(v);
    });
}

// Lays the current screen out anew from the state.
void BattleInviteSheet::build()
{
    // The old screen goes at once: hidden now, deleted when the loop is back.
    std::function<void(QLayout *)> clear = [&clear](QLayout *layout) {
        // Takes items from the front until none is left. Widgets are deleted later and not on the
        // spot, because build() often runs inside the click handler of a button that is being
        // cleared. Nested layouts are emptied first, as deleting a layout does not delete the
        // widgets it arranges.
        while (QLayoutItem *item = layout->takeAt(0)) {
            if (QWidget *w = item->widget()) {
                w->hide();
                w->deleteLater();
            } else if (QLayout *inner = item->layout()) {
                clear(inner);
            }
            delete item;
        }
    };
    clear(m_column);
    // An empty busy mark means that no invitation is under way. The controls built below take
    // their enabled state from it, so it has to be settled before build() is called.
    const bool idle = m_busy.isEmpty();
    if (m_mode.isEmpty()) {
        m_column->addWidget(sheetText(this, QStringLiteral("battleInviteHeading"), t(QStringLiteral("Conectar com outras lives")),
                                      TamvoTheme::display(18), Qt::white));
        m_column->addWidget(sheetText(this, QStringLiteral("battleInviteQuestion"), t(QStringLiteral("O que vocês querem fazer?")),
                                      AppTheme::body(13), TamvoPalette::dark().muted));
        const struct {
            const char *key;
            QString title;
            QString text;
        } choices[] = {
            {"battle", t(QStringLiteral("Batalha")),
             t(QStringLiteral("De 2 a 4 lives: 1 contra 1, cada um por si, 2 contra 1 ou 2 contra 2. Quem receber mais moedas em presentes vence."))},
            {"together", t(QStringLiteral("Live juntos")),
             t(QStringLiteral("De 2 a 4 lives lado a lado conversando, sem placar. A batalha pode começar depois."))},
        };
        for (const auto &c : choices) {
            auto *row = new QPushButton(this);
            row->setObjectName(QStringLiteral("battleChoice_") + QLatin1String(c.key));
            row->setFlat(true);
            // A push button takes its size from its own text and icon, not from a layout placed
            // inside it, so the height for the icon and texts is set by hand.
            row->setMinimumHeight(92);
            auto *h = new QHBoxLayout(row);
            h->setSpacing(12);
            const bool bolt = QLatin1String(c.key) == QLatin1String("battle");
            QLabel *icon = battleIcon(row, bolt ? QStringLiteral("bolt") : QStringLiteral("pair"), Qt::white, 22);
            icon->setFixedSize(44, 44);
            icon->setAlignment(Qt::AlignCenter);
            // Replaces the style sheet that battleIcon() set, which is why the colour is given
            // again. The radius of 22 is half of the fixed 44, which makes the background a
            // circle.
            icon->setStyleSheet(QStringLiteral("color:white;border-radius:22px;background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 %1,stop:1 %2)")
                                    .arg(TamvoTheme::css(bolt ? BattleColors::red : BattleColors::blue),
                                         TamvoTheme::css(bolt ? TamvoPalette::brandOrange() : BattleColors::purple)));
            h->addWidget(icon);
            auto *texts = new QVBoxLayout;
            texts->addWidget(sheetText(row, QStringLiteral("battleChoiceTitle"), c.title, AppTheme::body(15, QFont::Bold), Qt::white));
            texts->addWidget(sheetText(row, QStringLiteral("battleChoiceText"), c.text, AppTheme::body(12), TamvoPalette::dark().muted));
            h->addLayout(texts, 1);
            h->addWidget(sheetText(row, QStringLiteral("battleChoiceChevron"), QStringLiteral("›"), AppTheme::body(22), TamvoPalette::dark().muted));
            // The labels cover most of the button, so mouse events are made to pass through them
            // and the whole row acts as one button. This has to come after the last label is
            // added, as it walks the children that exist now.
            for (QLabel *l : row->findChildren<QLabel *>())
                l->setAttribute(Qt::WA_TransparentForMouseEvents);
            // The key is copied into the lambda: `choices` is local to this call and gone by the
            // time of the click.
            connect(row, &QPushButton::clicked, this, [this, key = QString::fromLatin1(c.key)] { choose(key); });
            m_column->addWidget(row);
        }
        return;
    }
    const bool together = m_mode == QLatin1String("together");
    auto *header = new QHBoxLayout;
    // Pick-only has no first screen to return to and fills one seat of an existing battle, so both
    // the back button and the format chips further down are left out.
    if (!m_pickOnly) {
        auto *back = new BackButton(this);
        back->setObjectName(QStringLiteral("battleInviteBack"));
        back->setEnabled(idle);
        connect(back, &QToolButton::clicked, this, [this] { choose({}); });
        header->addWidget(back);
    }
    header->addWidget(sheetText(this, QStringLiteral("battleInviteTitle"),
                                m_pickOnly ? t(QStringLiteral("Chamar outra pessoa"))
                                : together ? t(QStringLiteral("Live juntos"))
                                           : t(QStringLiteral("Batalha")),
                                TamvoTheme::display(18), Qt::white),
                      1);
    m_column->addLayout(header);
    if (!m_pickOnly) {
        auto *chips = new QGridLayout;
        chips->setSpacing(6);
        int n = 0;
        for (const BattleFormat &f : formats(together)) {
            const QString label = together ? (f.size == 2 ? t(QStringLiteral("2 lives")) : t(QStringLiteral("{0} lives"), {f.size}))
                                           : battleFormatName(f.kind, f.size);
            auto *chip = new Chip(label, this);
            chip->setObjectName(QStringLiteral("battleFormat_%1_%2").arg(f.size).arg(f.kind));
            // Compared as a whole format, since size 3 alone would fit both the solo chip and the
            // teams chip.
            chip->setChecked(f == m_format);
            chip->setEnabled(idle);
            connect(chip, &QPushButton::clicked, this, [this, f] { setFormat(f); });
            // Three chips to a row: the five battle formats fill row 0 and then columns 0 and 1 of
            // row 1, while the three side-by-side ones fit in a single row.
            chips->addWidget(chip, n / 3, n % 3);
            ++n;
        }
        m_column->addLayout(chips);
    }
    m_column->addWidget(sheetText(this, QStringLiteral("battleInviteExplain"), explanation(), AppTheme::body(12), TamvoPalette::dark().muted));
    // Without an action the button is drawn and held as disabled.
    Action send;
    if (idle)
        send = [this] {
            if (multi())
                inviteMany();
            else
                invite(std::nullopt);
        };
    auto *main = new GradientButton(mainLabel(), send, this);
    main->setObjectName(QStringLiteral("battleInviteMain"));
    // The main button turns busy just for its own request. When a row's live is being called,
    // m_busy holds that id, so the button is disabled but shows no progress.
    main->setBusy(m_busy == (multi() ? QStringLiteral("many") : QStringLiteral("random")));
    m_column->addWidget(main);
    // Unset rows mean that the answer is still due. The main button is already laid out above, so
    // a draw can be started without waiting for the list.
    if (!m_rows) {
        auto *loading = new Spinner(24, this);
        loading->setObjectName(QStringLiteral("battleInviteLoading"));
        m_column->addWidget(loading, 0, Qt::AlignHCenter);
        return;
    }
    if (m_rows->isEmpty()) {
        m_column->addWidget(sheetText(this, QStringLiteral("battleInviteEmpty"),
                                      together ? t(QStringLiteral("Ninguém disponível agora. Tente daqui a pouco."))
                                               : t(QStringLiteral("Ninguém disponível para batalha agora. Tente daqui a pouco.")),
                                      AppTheme::body(13), TamvoPalette::dark().muted));
        return;
    }
    for (const QJsonObject &r : *m_rows) {
        const QString id = sheetStreamerId(r);
        // A viewer count that is missing or not a number is shown as 0.
        const QString viewers = Format::compact(r.value(QStringLiteral("viewers")).isDouble() ? r.value(QStringLiteral("viewers")) : QJsonValue(0));
        const QString sub = r.value(QStringLiteral("following")) == QJsonValue(true) ? t(QStringLiteral("Você segue · {0} assistindo"), {viewers})
                                                                                   : t(QStringLiteral("{0} assistindo"), {viewers});
        QHBoxLayout *tail = nullptr;
        QWidget *row = sheetPerson(this, battleMap(r.value(QStringLiteral("streamer"))), sub, &tail);
        row->setObjectName(QStringLiteral("battleOpponent_") + id);
        if (multi()) {
            const bool picked = m_picked.contains(id);
            // The side chips appear once a live is picked, and just in a team format; before that
            // there is no side to choose.
            if (picked && m_format.teams()) {
                for (int side = 0; side < 2; ++side) {
                    auto *seg = new Chip(side == 0 ? t(QStringLiteral("Comigo")) : t(QStringLiteral("Contra")), row);
                    seg->setObjectName(side == 0 ? QStringLiteral("battleSideWith") : QStringLiteral("battleSideAgainst"));
                    seg->setChecked(sideOf(id) == side);
                    seg->setEnabled(idle);
                    connect(seg, &QPushButton::clicked, this, [this, id, side] { setSide(id, side); });
                    tail->addWidget(seg);
                }
            }
            auto *box = new QCheckBox(row);
            box->setObjectName(QStringLiteral("battlePick"));
            box->setChecked(picked);
            // A picked live can still be unticked when the seats are full, while the others are
            // locked until one is free. During a request all boxes are locked.
            box->setEnabled(idle && (picked || freeSlots() > 0));
            connect(box, &QCheckBox::clicked, this, [this, id] { togglePick(id); });
            tail->addWidget(box);
        } else if (m_busy == id) {
            auto *calling = new Spinner(18, row);
            calling->setObjectName(QStringLiteral("battleCalling"));
            tail->addWidget(calling);
        } else {
            Action call;
            if (idle)
                call = [this, id] { invite(id); };
            // As with the main button, an empty action stands for disabled, so the other rows
            // cannot send a second invitation while one is running.
            auto *button = new GhostButton(t(QStringLiteral("Chamar")), call, row);
            button->setObjectName(QStringLiteral("battleCall"));
            button->setExpand(false);
            tail->addWidget(button);
        }
        m_column->addWidget(row);
    }
}

// ---- the lobby ---------------------------------------------------------------------------

QString battleLobbySubtitle(const BattleRecord &battle, const QJsonObject &member, const QString &liveId)
{
    static const QHash<QString, const char *> statuses{
        {QStringLiteral("ACCEPTED"), "Aceitou"}, {QStringLiteral("INVITED"), "Esperando resposta..."},
        {QStringLiteral("DECLINED"), "Recusou"}, {QStringLiteral("EXPIRED"), "Não respondeu"}};
    QStringList parts;
    if (battleIdText(member.value(QStringLiteral("liveId"))) == liveId)
        parts.append(t(QStringLiteral("Você")));
    else
        parts.append(t(QString::fromUtf8(statuses.value(member.value(QStringLiteral("status")).toString(), "Saiu"))));
    if (battle && battle->value(QStringLiteral("kind")) == QJsonValue(QStringLiteral("TEAMS"))) {
        // Sides are relative to the user's own entry, so the same member reads differently on each
        // screen. If no such entry is found, the rows are labelled as the other team.
        const auto me = battleMe(battle, liveId);
        parts.append(me && battleTeamOf(*me) == battleTeamOf(member) ? t(QStringLiteral("Seu time")) : t(QStringLiteral("Time adversário")));
    }
    return parts.join(QStringLiteral(" · "));
}

// Draws the battle as it is at this moment; nothing here refreshes the rows later. Its buttons
// close the sheet with a short text, "cancel" or "slot:" plus a number, and the handler at the end
// turns that into requests. `done` gets a battle after a successful refill and nullopt otherwise.
void showBattleLobby(QWidget *context, const BattleRecord &battle, const QString &liveId,
                     std::function<void(std::optional<QJsonObject>)> done)
{
    const bool host = battleIsHost(battle, liveId);
    const QList<QJsonObject> members = battleAllMembers(battle);
    const QJsonValue kindValue = battle ? battle->value(QStringLiteral("kind")) : QJsonValue();
    const QJsonValue sizeValue = battle ? battle->value(QStringLiteral("size")) : QJsonValue();
    const int size = Json::wholeInt(sizeValue, int(members.size()));
    BottomSheet *sheet = battleSheet(context, QStringLiteral("battleLobby"));
    sheet->body()->addWidget(sheetText(sheet->panel(), QStringLiteral("battleLobbyTitle"),
                                       battleFormatName(kindValue.isString() ? kindValue.toString() : QStringLiteral("SOLO"), size, battleTogether(battle)),
                                       TamvoTheme::display(18), Qt::white));
    sheet->body()->addWidget(sheetText(sheet->panel(), QStringLiteral("battleLobbyHint"), t(QStringLiteral("Começa quando todos aceitarem.")),
                                       AppTheme::body(12), TamvoPalette::dark().muted));
    for (const QJsonObject &m : members) {
        QHBoxLayout *tail = nullptr;
        QWidget *row = sheetPerson(sheet->panel(), battleMap(m.value(QStringLiteral("streamer"))), battleLobbySubtitle(battle, m, liveId), &tail);
        const QString status = m.value(QStringLiteral("status")).toString();
        row->setObjectName(QStringLiteral("battleLobbyRow_") + battleIdText(m.value(QStringLiteral("slot"))));
        // A seat can be refilled by the host once its member has neither accepted nor is still
        // being waited for, so declined, expired and unknown statuses all count. Other viewers of
        // the lobby see no button on such a row.
        if (host && status != QLatin1String("ACCEPTED") && status != QLatin1String("INVITED")) {
            auto *again = new QPushButton(t(QStringLiteral("Chamar outra")), row);
            again->setObjectName(QStringLiteral("battleLobbyRefill"));
            again->setFlat(true);
            QObject::connect(again, &QPushButton::clicked, sheet,
                             [sheet, slot = battleIdText(m.value(QStringLiteral("slot")))] { sheet->closeWith(QStringLiteral("slot:") + slot); });
            tail->addWidget(again);
        } else if (status == QLatin1String("ACCEPTED")) {
            tail->addWidget(sheetText(row, QStringLiteral("battleLobbyAccepted"), QStringLiteral("✓"), AppTheme::body(16, QFont::Bold), BattleColors::green));
        }
        sheet->body()->addWidget(row);
    }
    // Host and guest share one button and one request; the label alone differs.
    auto *cancel = new QPushButton(host ? t(QStringLiteral("Cancelar convites")) : t(QStringLiteral("Sair da batalha")), sheet->panel());
    cancel->setObjectName(QStringLiteral("battleLobbyCancel"));
    cancel->setFlat(true);
    cancel->setStyleSheet(QStringLiteral("color:%1;font-weight:700").arg(BattleColors::red.name()));
    QObject::connect(cancel, &QPushButton::clicked, sheet, [sheet] { sheet->closeWith(QStringLiteral("cancel")); });
    sheet->body()->addWidget(cancel);
    const QString id = battle ? battleIdText(battle->value(QStringLiteral("id"))) : QString();
    // The context may be destroyed while the lobby, the pick sheet or a request is open, so it is
    // checked again before each later use as a parent.
    QPointer<QWidget> place(context);
    sheet->present([place, id, liveId, done = std::move(done)](const QVariant &v) {
        const QString choice = v.toString();
        // A sheet closed without a choice gives an empty string here. The caller is still told,
        // with nullopt, so it is not left waiting.
        if (!place || choice.isEmpty())
            return done(std::nullopt);
        if (choice == QLatin1String("cancel")) {
            // The answer is not waited for: `done` reports at once that there is no new battle to
            // show.
            Message::guard(place, Api::post(Api::path(QStringLiteral("/live/battle/{}/decline"), {id})));
            return done(std::nullopt);
        }
        bool ok = false;
        // Skips the five characters of "slot:", so "slot:2" gives 2. If the rest is not a number,
        // `ok` stays false and the request below carries a null slot.
        const int slot = choice.mid(5).toInt(&ok);
        // Opened in pick-only mode, so it returns who to call and sends nothing. The battle id and
        // slot are known here, not in that sheet, which is why the request is put together in this
        // callback.
        BattleInviteSheet::open(place, liveId, true, [place, id, slot, ok, done](std::optional<QJsonObject> pick) {
            if (!pick || !place)
                return done(std::nullopt);
            QJsonObject body = *pick;
            body.insert(QStringLiteral("slot"), ok ? QJsonValue(slot) : QJsonValue());
            Message::guard(place, Api::post(Api::path(QStringLiteral("/live/battle/{}/invite"), {id}), body),
                           [done](bool, const QJsonValue &v) {
                               // As in the invite sheet, the "battle" object in the answer
                               // decides: with it the caller gets the updated battle, without it
                               // nullopt.
                               const QJsonValue battle = v.toObject().value(QStringLiteral("battle"));
                               done(battle.isObject() ? std::optional(battle.toObject()) : std::nullopt);
                           });
        });
    });
}

} // namespace tamvo::app
