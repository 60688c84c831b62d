// Battles for `./dev shot`: "battle-stage-two", "battle-stage-guests", "battle-stage-result",
// "battle-stage-teams", "battle-stage-four", "battle-stage-together",
// "battle-invite", "battle-sheet", "battle-sheet-format", "battle-lobby",
// "battle-format" and "battle-menu". The other seats receive the stand-in
// service's demo broadcasts.
#include "App.h"
#include "Shots.h"
#include "core/Api.h"
#include "guests/BattleDialogs.h"
#include "guests/BattleSheets.h"
#include "guests/BattleStage.h"
#include "guests/GuestTile.h"
#include "ui/Navigator.h"

#include <QApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QPainter>
#include <QVBoxLayout>
#include <memory>

namespace tamvo::app {

namespace {

// A dark page with a gradient, standing in for the owner's camera too.
class BattleShotPage : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The gradient runs from the top left to the bottom right corner and is rebuilt on each
        // paint, so it fits the current size after a resize.
        QPainter p(this);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(0x3a, 0x1e, 0x4a));
        g.setColorAt(1, QColor(0x12, 0x2a, 0x48));
        p.fillRect(rect(), g);
    }
};

// Returns null when there is no navigator or the demo sign-in fails, and the shots then draw
// nothing. The window gets its size before the page is pushed, and the 480 wide stage in
// battleShotStage() relies on that width.
BattleShotPage *battleShotPage()
{
    Navigator *nav = App::navigator();
    if (!nav || !shots::signInDemo())
        return nullptr;
    shots::resizeWindow(nav->window(), {480, 860});
    auto *page = new BattleShotPage;
    page->setObjectName(QStringLiteral("battleShotPage"));
    nav->push(page);
    return page;
}

// Builds one accepted member. The fan ids step down by three per slot, so seats never share a fan:
// slot 0 gets 312 to 310, slot 1 gets 309 to 307. A place of 0 means that the field is left out.
QJsonObject battleShotMember(const QString &liveId, int slot, int team, qint64 score, const QString &nick, int place = 0)
{
    // With a score of 0 the loop adds no fans, so the member also goes without an "mvp". Otherwise
    // the coins are whole-number shares of the score: 860 gives 430, 286 and 215, largest first,
    // which is why the first entry serves as the "mvp".
    QJsonArray top;
    const char *fans[] = {"Nina", "Kaká", "Mel"};
    for (int i = 0; i < 3 && score > 0; ++i)
        top.append(QJsonObject{{"user", QJsonObject{{"id", 312 - slot * 3 - i}, {"nickname", fans[i]}}}, {"coins", double(score / (i + 2))}});
    QJsonObject m{{"liveId", liveId}, {"slot", slot}, {"team", team}, {"status", "ACCEPTED"}, {"score", double(score)},
                  {"streamer", QJsonObject{{"id", 3 + slot}, {"nickname", nick}}}, {"top", top}};
    if (!top.isEmpty())
        m.insert("mvp", top.first());
    if (place > 0)
        m.insert("place", place);
    return m;
}

// Builds a whole record around the members. "size" follows their count, while the host, and the
// winner of a "RESULT", is fixed as "500", so a shot needs a member with that live id.
QJsonObject battleShotRecord(const QString &status, const QJsonArray &members, const QString &kind = "SOLO",
                             const QString &mode = "BATTLE")
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Sums the members' scores per team, and the map hands the teams out in ascending order. In
    // "battle-stage-teams" the scores 900, 700 and 450 become 900 for team 0 and 1150 for team 1.
    QMap<int, double> totals;
    for (const QJsonValue &m : members)
        totals[m[QStringLiteral("team")].toInt()] += m[QStringLiteral("score")].toDouble();
    QJsonArray teams;
    for (auto it = totals.begin(); it != totals.end(); ++it)
        teams.append(QJsonObject{{"team", it.key()}, {"score", it.value()}});
    // "now" and "endsAt" come from one clock reading, so each record starts with exactly 154 of
    // its 300 seconds left.
    return {{"id", 901}, {"status", status}, {"mode", mode}, {"kind", kind}, {"size", members.size()}, {"host", "500"},
            {"seconds", 300}, {"now", now.toString(Qt::ISODateWithMs)}, {"endsAt", now.addSecs(154).toString(Qt::ISODateWithMs)},
            {"winner", status == "RESULT" ? QJsonValue("500") : QJsonValue()}, {"teams", teams}, {"members", members}};
}

// Seats demo users as guests of a demo broadcast on the stand-in (each with a
// generated picture) and answers that broadcast's guest state.
QHash<QString, GuestsState> battleShotSeated(QObject *owner, const QString &liveId, const QList<int> &userIds)
{
    // The counter is shared with the callbacks because an answer may arrive after the wait below
    // has run out, when a plain local would be gone. A refused seat counts as answered too, so one
    // failure does not hold up the wait.
    auto pending = std::make_shared<qsizetype>(userIds.size());
    for (int id : userIds)
        Api::post(QStringLiteral("/__test/guests/act"), {{QStringLiteral("liveId"), liveId}, {QStringLiteral("userId"), id},
                                                         {QStringLiteral("act"), QStringLiteral("sit")}, {QStringLiteral("tone"), false}})
            ->then(owner, [pending](const ApiResult &) { --*pending; });
    shots::settle([pending] { return *pending == 0; }, 8000);
    auto state = std::make_shared<std::optional<GuestsState>>();
    auto done = std::make_shared<bool>(false);
    Api::get(Api::path(QStringLiteral("/live/{}/guests"), {liveId}))->then(owner, [state, done](const ApiResult &r) {
        if (r.ok())
            *state = GuestsState::from(r.value());
        *done = true;
    });
    // A failed or late answer leaves the state unset and yields an empty hash, and the stage then
    // shows that broadcast without guests.
    shots::settle([done] { return *done; }, 5000);
    return *state ? QHash<QString, GuestsState>{{liveId, **state}} : QHash<QString, GuestsState>{};
}

// Shows a stage on a fresh page and waits for its pictures. Guests are seated only at broadcast
// "101", and the stage draws them only when that is the single other broadcast, so theirGuests
// suits records of two members.
void battleShotStage(const QJsonObject &battle, const QList<int> &theirGuests = {})
{
    BattleShotPage *page = battleShotPage();
    if (!page)
        return;
    auto *stage = new BattleStage(page);
    // The stage's height and the height in its inputs are the same 560, so the layout is worked
    // out for the space it really has.
    stage->setGeometry(0, 90, 480, 560);
    BattleStage::Inputs in;
    in.battle = battle;
    in.myLiveId = QStringLiteral("500");
    in.myVideo = new BattleShotPage;
    in.height = 560;
    if (!theirGuests.isEmpty())
        in.othersGuests = battleShotSeated(page, QStringLiteral("101"), theirGuests);
    // The inputs come before the wait because they open the receivers and decide what others()
    // answers; with no inputs the condition below would hold at once.
    stage->setInputs(in);
    stage->show();
    // Holds once each other broadcast has video and each guest tile shows its own. The tiles are
    // looked up anew each time, since a redraw may create or delete them meanwhile.
    shots::settle([stage] {
        for (const QString &id : stage->others())
            if (!stage->feed(id) || !stage->feed(id)->hasVideo)
                return false;
        for (const GuestTile *tile : stage->findChildren<GuestTile *>(QStringLiteral("battleTheirGuest")))
            if (!tile->videoShown())
                return false;
        return true;
    }, 8000);
    stage->redraw();
    // A condition that never holds turns settle() into a plain wait for the given time; guest
    // tiles get 2000 milliseconds instead of 900.
    shots::settle([] { return false; }, theirGuests.isEmpty() ? 900 : 2000);
}

} // namespace

TAMVO_SHOT("battle-stage-two")
{
    battleShotStage(battleShotRecord("ACTIVE", {battleShotMember("500", 0, 0, 1240, "Rafa"), battleShotMember("101", 1, 1, 860, "Luna")}));
}

// Luna's three guests as tiles over her seat, received from the stand-in.
TAMVO_SHOT("battle-stage-guests")
{
    battleShotStage(battleShotRecord("ACTIVE", {battleShotMember("500", 0, 0, 1240, "Rafa"), battleShotMember("101", 1, 1, 860, "Luna")}),
                    {7, 8, 6});
}

// The "RESULT" status makes the stage show its end text instead of the remaining time, and names
// "500" as the winner.
TAMVO_SHOT("battle-stage-result")
{
    battleShotStage(battleShotRecord("RESULT", {battleShotMember("500", 0, 0, 2400, "Rafa", 1), battleShotMember("101", 1, 1, 860, "Luna", 2)}));
}

// One broadcast against two, so the columns hold one and two seats and the totals are 900 against
// 1150.
TAMVO_SHOT("battle-stage-teams")
{
    battleShotStage(battleShotRecord("ACTIVE", {battleShotMember("500", 0, 0, 900, "Rafa"), battleShotMember("101", 1, 1, 700, "Luna"),
                                                battleShotMember("102", 2, 1, 450, "Caio")},
                                     "TEAMS"));
}

// Four teams of one, including a score of 0, so one seat has neither fans nor an "mvp".
TAMVO_SHOT("battle-stage-four")
{
    battleShotStage(battleShotRecord("ACTIVE", {battleShotMember("500", 0, 0, 300, "Rafa"), battleShotMember("101", 1, 1, 1800, "Luna"),
                                                battleShotMember("102", 2, 2, 0, "Caio"), battleShotMember("103", 3, 3, 650, "Bia")}));
}

// Joined broadcasts without scores: three lives on separate teams, one filling the left column and
// two stacked in the right.
TAMVO_SHOT("battle-stage-together")
{
    battleShotStage(battleShotRecord("LINKED", {battleShotMember("500", 0, 0, 0, "Rafa"), battleShotMember("101", 1, 1, 0, "Luna"),
                                                battleShotMember("102", 2, 2, 0, "Caio")},
                                     "SOLO", "TOGETHER"));
}

TAMVO_SHOT("battle-invite")
{
    if (BattleShotPage *page = battleShotPage()) {
        // The own broadcast sits in slot 1 and shares team 0 with Luna, against Caio and Bia on
        // team 1.
        QJsonObject b = battleShotRecord("INVITED", {battleShotMember("101", 0, 0, 0, "Luna"), battleShotMember("500", 1, 0, 0, "Rafa"),
                                                     battleShotMember("102", 2, 1, 0, "Caio"), battleShotMember("103", 3, 1, 0, "Bia")},
                                         "TEAMS");
        showBattleInvite(page, b, QStringLiteral("500"), std::nullopt, [](bool) {});
        // The grab takes the main window only: the dialog is laid into it.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("battleInvite") && w->isVisible()) {
                // Passing Qt::Widget drops the window flags, which makes the dialog an ordinary
                // child of the page. The loop runs over a list returned by value, so this change
                // does not disturb it.
                w->setParent(page, Qt::Widget);
                w->adjustSize();
                // At most 400 wide, with at least 20 left free on each side: a 480 wide page gives
                // 400, placed at x = 40.
                w->resize(std::min(400, page->width() - 40), w->sizeHint().height());
                w->move((page->width() - w->width()) / 2, (page->height() - w->height()) / 2);
                // setParent() hides the widget, so it has to be shown again.
                w->show();
            }
        shots::settle([] { return false; }, 600);
    }
}

TAMVO_SHOT("battle-sheet")
{
    if (BattleShotPage *page = battleShotPage()) {
        BattleInviteSheet::open(page, QStringLiteral("500"), false, [](std::optional<QJsonObject>) {});
        shots::settle([] { return false; }, 800);
    }
}

TAMVO_SHOT("battle-sheet-format")
{
    if (BattleShotPage *page = battleShotPage()) {
        BattleInviteSheet::open(page, QStringLiteral("500"), false, [](std::optional<QJsonObject>) {});
        // Looked up from the window, because the sheet need not be a child of the page it was
        // opened for.
        auto *sheet = page->window()->findChild<BattleInviteSheet *>();
        if (!sheet)
            return;
        // The mode and the format are chosen before the picks, and the picks wait until the row of
        // opponent 4 exists, since the list is loaded after opening. With "3" and "4" picked, a
        // battle of four has 4 - 1 - 2 = 1 free slot.
        sheet->choose(QStringLiteral("battle"));
        sheet->setFormat({4, QStringLiteral("TEAMS")});
        shots::settle([sheet] { return sheet->findChild<QWidget *>(QStringLiteral("battleOpponent_4")) != nullptr; }, 5000);
        sheet->togglePick(QStringLiteral("3"));
        sheet->togglePick(QStringLiteral("4"));
        shots::settle([] { return false; }, 600);
    }
}

TAMVO_SHOT("battle-lobby")
{
    if (BattleShotPage *page = battleShotPage()) {
        QJsonArray members{battleShotMember("500", 0, 0, 0, "Rafa"), battleShotMember("101", 1, 0, 0, "Luna"),
                           battleShotMember("102", 2, 1, 0, "Caio"), battleShotMember("103", 3, 1, 0, "Bia")};
        // toObject() hands out a copy, so the changed member has to be written back into the
        // array. The lobby then shows two accepted members, one declined and one still invited.
        QJsonObject declined = members[2].toObject();
        declined["status"] = "DECLINED";
        members[2] = declined;
        QJsonObject invited = members[3].toObject();
        invited["status"] = "INVITED";
        members[3] = invited;
        showBattleLobby(page, battleShotRecord("INVITED", members, "TEAMS"), QStringLiteral("500"), [](std::optional<QJsonObject>) {});
        shots::settle([] { return false; }, 600);
    }
}

TAMVO_SHOT("battle-format")
{
    if (BattleShotPage *page = battleShotPage()) {
        // Starts from three linked broadcasts that have not scored yet.
        showBattleFormat(page,
                         battleShotRecord("LINKED", {battleShotMember("500", 0, 0, 0, "Rafa"), battleShotMember("101", 1, 1, 0, "Luna"),
                                                     battleShotMember("102", 2, 2, 0, "Caio")}),
                         QStringLiteral("500"), [](std::optional<QJsonObject>) {});
        shots::settle([] { return false; }, 600);
    }
}

TAMVO_SHOT("battle-menu")
{
    if (BattleShotPage *page = battleShotPage()) {
        // Uses a finished battle with both places set, so the menu is the one for a result.
        showBattleMenu(page, battleShotRecord("RESULT", {battleShotMember("500", 0, 0, 900, "Rafa", 1), battleShotMember("101", 1, 1, 300, "Luna", 2)}),
                       QStringLiteral("500"), [](std::optional<QString>) {});
        shots::settle([] { return false; }, 600);
    }
}

} // namespace tamvo::app
