// The guest seats for `./dev shot`: "guest-grid2", "guest-grid4",
// "guest-grid6", "guest-grid9" (a grid with speaking, muted and gifted
// seats), "guest-side" (the column with its pill, and one with a free seat),
// "guest-talk" (the conversation with a speaking ring), "guest-tiles"
// (away, in trouble, pending), "guest-sheet" (the streamer's sheet),
// "guest-menus" (the streamer's menu), "guest-card", "guest-self",
// "guest-list" and "guest-invite".
#include "App.h"
#include "Shots.h"
#include "guests/GuestDialogs.h"
#include "guests/GuestHostSheet.h"
#include "guests/GuestStage.h"
#include "core/I18n.h"
#include "ui/Navigator.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {

// A dark page with a phone-wide stage in the middle.
class GuestShotPage : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Runs from corner to corner of the current size, so the gradient stretches with the page.
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(0x23, 0x18, 0x36));
        g.setColorAt(1, QColor(0x10, 0x1c, 0x2c));
        p.fillRect(rect(), g);
    }
};

// A still picture standing in for a seat's live video.
class GuestShotVideo : public QWidget {
public:
    // `hue` must lie within 0 to 359, as it goes to QColor::fromHsv() unchanged. The widget starts
    // without a parent; whoever creates it has to place it.
    explicit GuestShotVideo(int hue) : m_hue(hue) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor::fromHsv(m_hue, 120, 170));
        // The lower colour is 40 degrees further round the wheel, and the modulo keeps it in
        // range: 330 becomes 10 instead of 370.
        g.setColorAt(1, QColor::fromHsv((m_hue + 40) % 360, 150, 70));
        p.fillRect(rect(), g);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 60));
        // A head and shoulders scaled by the shorter side. On a 360 x 720 picture the head is
        // centred at (180, 302.4) with radii 64.8 and 72; the shoulders sit at 95% of the height,
        // so the lower edge cuts them off.
        const qreal s = std::min(width(), height());
        p.drawEllipse(QPointF(width() / 2.0, height() * 0.42), s * 0.18, s * 0.2);
        p.drawEllipse(QPointF(width() / 2.0, height() * 0.95), s * 0.36, s * 0.3);
    }

private:
    int m_hue;
};

const char *const kShotNames[] = {"Luna", "Rafa Beats", "Caio", "Bia Sol", "Duda", "Nanda", "Theo", "Mel", "Jo", "Kiko"};

// Ids start at 100, and names repeat after ten: shotUser(1) is id "101", "Rafa Beats", username
// "rafabeats". Other helpers and shots rely on this numbering.
QJsonObject shotUser(int i)
{
    return QJsonObject{{"id", QString::number(100 + i)}, {"nickname", QString::fromUtf8(kShotNames[i % 10])},
                       {"username", QString::fromUtf8(kShotNames[i % 10]).toLower().remove(' ')}};
}

GuestsState shotState(const QString &layout, int guests, int max = 8)
{
    QJsonArray list;
    // Seats are numbered from 1, and the number decides how each looks: 2, 5 and 8 have the
    // microphone off, odd ones have the camera on, 4 is WAITING and 5 is muted by the host. Seat 3
    // has 4050 coins. A shot that needs one of these looks must ask for enough guests to reach it.
    for (int i = 1; i <= guests; ++i)
        list.append(QJsonObject{{"user", shotUser(i)},
                                {"status", i == 4 ? "WAITING" : "ACTIVE"},
                                {"mic", i % 3 != 2},
                                {"cam", i % 2 == 1},
                                {"tier", "small"},
                                {"hostMic", i != 5},
                                {"coins", i * 1350}});
    // Dereferenced at once, so the object built here must remain one that GuestsState::from()
    // accepts.
    return *GuestsState::from(QJsonObject{{"liveId", "shot"},
                                          {"layout", layout},
                                          {"guests", list},
                                          {"max", max},
                                          {"host", QJsonObject{{"coins", 48200}}}});
}

GuestSeat shotSeat(const GuestInfo &g, bool compact, const QObject *owner)
{
    GuestSeat s{g.user};
    // Turns the id back into the seat number, so `g` must come from shotUser(). Number 1 is drawn
    // speaking and number 2 with a gift of 500.
    const int n = g.id().toInt() - 100;
    if (g.cam) {
        s.videoSource = owner;
        // Each call makes a new picture. The factor spreads the hues: seats 1, 3 and 5 get 47, 141
        // and 235.
        s.makeVideo = [n] { return new GuestShotVideo(n * 47 % 360); };
    }
    s.mic = g.mic;
    s.coins = g.coins;
    s.compact = compact;
    s.radius = compact ? std::optional<qreal>(12) : std::nullopt;
    s.pending = !g.active();
    s.speaking = n == 1;
    if (n == 2)
        s.plus = GiftPlus{500, 1};
    return s;
}

// Pushes the page and fixes the window at 1280 x 800, the size the coordinates in these shots are
// worked out for. Without a navigator it returns null, and callers stop before building anything.
Navigator *guestShotNavigator(QWidget *page)
{
    Navigator *nav = App::navigator();
    if (!nav)
        return nullptr;
    shots::resizeWindow(nav->window(), {1280, 800});
    nav->push(page);
    return nav;
}

// Grid shots seat fewer guests than cells where a free seat should show.
void gridShot(const QString &layout, int guests)
{
    auto *page = new GuestShotPage;
    page->setObjectName(QStringLiteral("guestGridShot"));
    if (!guestShotNavigator(page))
        return;
    const GuestsState state = shotState(layout, guests);
    auto *grid = new GuestGrid(page);
    const int arrangement = GuestGrid::arrangement(state.gridSize());
    const QSizeF phone(400, 800);
    // Centred: (1280 - 400) / 2 puts the left edge at 440. The height comes from the arrangement,
    // measured against a 400 x 800 phone.
    grid->setGeometry((1280 - 400) / 2, 110, 400, int(GuestGrid::heightOn(arrangement, phone)));
    // The host is not in the state's guest list and gets a seat of his own here; id "1" cannot
    // clash with guests, who start at 101.
    GuestSeat host{QJsonObject{{"id", "1"}, {"nickname", "Streamer"}}};
    host.videoSource = page;
    host.makeVideo = [] { return new GuestShotVideo(330); };
    host.mic = true;
    host.coins = 48200;
    grid->set(state, {host, [page](const GuestInfo &g) { return shotSeat(g, false, page); },
                      [] { return EmptySeatLook{t(QStringLiteral("Vaga livre"))}; }});
}

GuestsState shotStateFor(const QString &layout, int guests) { return shotState(layout, guests); }
} // namespace

// The count leaves out the host. GRID2 with 1 guest and GRID4 with 3 make two and four people,
// while GRID6 with 4 makes five and GRID9 with 6 makes seven.
TAMVO_SHOT("guest-grid2") { gridShot(QStringLiteral("GRID2"), 1); }
TAMVO_SHOT("guest-grid4") { gridShot(QStringLiteral("GRID4"), 3); }
TAMVO_SHOT("guest-grid6") { gridShot(QStringLiteral("GRID6"), 4); }
TAMVO_SHOT("guest-grid9") { gridShot(QStringLiteral("GRID9"), 6); }

TAMVO_SHOT("guest-side")
{
    auto *page = new GuestShotPage;
    page->setObjectName(QStringLiteral("guestSideShot"));
    if (!guestShotNavigator(page))
        return;
    auto *video = new GuestShotVideo(330);
    video->setParent(page);
    // Two phone pictures of 360 x 720 side by side: this one spans x 300 to 660, the second starts
    // at 700.
    video->setGeometry(300, 40, 360, 720);
    auto *many = new GuestSide(video);
    many->set(shotStateFor(QStringLiteral("SIDE"), 6),
              {[page](const GuestInfo &g) { return shotSeat(g, true, page); }, std::nullopt, [] {}});
    // Placed after set(), because the column's size is read here to keep it 10 from the right edge
    // and 90 from the bottom.
    many->move(360 - many->width() - 10, 720 - many->height() - 90);
    auto *video2 = new GuestShotVideo(200);
    video2->setParent(page);
    video2->setGeometry(700, 40, 360, 720);
    auto *few = new GuestSide(video2);
    few->set(shotStateFor(QStringLiteral("SOLO"), 2),
             {[page](const GuestInfo &g) { return shotSeat(g, true, page); },
              EmptySeatLook{t(QStringLiteral("Vaga livre")), true, [] {}}, [] {}});
    few->move(360 - few->width() - 10, 720 - few->height() - 90);
}

TAMVO_SHOT("guest-talk")
{
    auto *page = new GuestShotPage;
    page->setObjectName(QStringLiteral("guestTalkShot"));
    if (!guestShotNavigator(page))
        return;
    auto *stage = new TalkStage(page);
    stage->setGeometry((1280 - 400) / 2, 60, 400, 620);
    GuestsState state = shotState(QStringLiteral("TALK"), 5);
    TalkStage::Inputs in;
    in.host = QJsonObject{{"id", "1"}, {"nickname", "Streamer"}};
    in.title = QStringLiteral("Papo da noite: música e histórias");
    in.emptyLabel = t(QStringLiteral("Vaga livre"));
    in.onEmpty = [] {};
    in.onTap = [](const QJsonObject &, const std::optional<GuestInfo> &) {};
    // These ids must match the host's "1" and shotUser()'s numbering: the host and guest 1 speak,
    // guest 2 shows a gift and guest 3 is away.
    in.speaking = {QStringLiteral("1"), QStringLiteral("101")};
    in.plus = {{QStringLiteral("102"), GiftPlus{250, 1}}};
    in.statusOf = [](const QString &id) { return id == QLatin1String("103") ? QStringLiteral("away") : QString(); };
    stage->set(state, in);
}

TAMVO_SHOT("guest-tiles")
{
    auto *page = new GuestShotPage;
    page->setObjectName(QStringLiteral("guestTilesShot"));
    if (!guestShotNavigator(page))
        return;
    // Three large tiles above and four compact ones below. The large ones are 300 wide with gaps
    // of 30, from x 160 to 1120, which leaves 160 free on both sides.
    const struct {
        const char *status;
        bool pending;
        bool compact;
        QRect where;
    } tiles[] = {
        {"away", false, false, {160, 120, 300, 380}},
        {"trouble", false, false, {490, 120, 300, 380}},
        {"", true, false, {820, 120, 300, 380}},
        {"away", false, true, {400, 540, 62, 83}},
        {"trouble", false, true, {480, 540, 62, 83}},
        {"", true, true, {560, 540, 62, 83}},
        {"", false, true, {640, 540, 62, 83}},
    };
    int i = 1;
    for (const auto &tile : tiles) {
        auto *w = new GuestTile(page);
        w->setGeometry(tile.where);
        // The increment happens here, so the lines below already see the next number: the first
        // tile shows user 1 but takes hue 80, an open microphone and 2400 coins from i = 2.
        GuestSeat s{shotUser(i++)};
        s.videoSource = page;
        // Captured by value, so each tile keeps its own hue. The seventh tile gets 8 * 40 = 320;
        // an eighth would reach 360, which QColor::fromHsv() rejects.
        s.makeVideo = [i] { return new GuestShotVideo(i * 40); };
        s.status = QString::fromLatin1(tile.status);
        s.pending = tile.pending;
        s.compact = tile.compact;
        s.mic = i % 2 == 0;
        s.coins = 1200 * i;
        s.framed = tile.compact;
        s.radius = tile.compact ? std::optional<qreal>(8) : std::optional<qreal>(14);
        s.teamColor = tile.compact ? std::nullopt : std::optional<QColor>(GuestColors::ownSide());
        w->set(s);
    }
}

TAMVO_SHOT("guest-sheet")
{
    // The sheet asks the service for the broadcast's state: signed in.
    shots::signInDemo();
    auto *page = new GuestShotPage;
    page->setObjectName(QStringLiteral("guestSheetShot"));
    if (!guestShotNavigator(page))
        return;
    // Users 7 and 8 are asking while 1 to 3 are seated, so nobody appears in both lists.
    const QJsonArray requests{QJsonObject{{"user", shotUser(7)}}, QJsonObject{{"user", shotUser(8)}}};
    GuestHostSheet::open(page, true, QStringLiteral("shot"), {}, requests, shotState(QStringLiteral("GRID2"), 3, 4));
}

TAMVO_SHOT("guest-menus")
{
    auto *page = new GuestShotPage;
    page->setObjectName(QStringLiteral("guestMenusShot"));
    if (!guestShotNavigator(page))
        return;
    // Index 4 is the fifth guest, the one whose microphone the host has turned off; the state
    // needs at least five guests for it to exist.
    GuestDialogs::showHostGuestMenu(page, shotState(QStringLiteral("SIDE"), 5).guests[4], false, {});
}

TAMVO_SHOT("guest-card")
{
    auto *page = new GuestShotPage;
    page->setObjectName(QStringLiteral("guestCardShot"));
    if (!guestShotNavigator(page))
        return;
    GuestDialogs::showGuestCard(page, shotUser(2), true, true, {});
}

TAMVO_SHOT("guest-self")
{
    auto *page = new GuestShotPage;
    page->setObjectName(QStringLiteral("guestSelfShot"));
    if (!guestShotNavigator(page))
        return;
    GuestDialogs::showGuestSelfSheet(page, true, false, false, {});
}

TAMVO_SHOT("guest-list")
{
    auto *page = new GuestShotPage;
    page->setObjectName(QStringLiteral("guestListShot"));
    if (!guestShotNavigator(page))
        return;
    // Five guests bring both the WAITING fourth and the host-muted fifth into the list.
    GuestListSheet::open(page, {}, shotState(QStringLiteral("GRID4"), 5));
}

TAMVO_SHOT("guest-invite")
{
    auto *page = new GuestShotPage;
    page->setObjectName(QStringLiteral("guestInviteShot"));
    if (!guestShotNavigator(page))
        return;
    QWidget *dialog = GuestDialogs::showGuestInvite(page, shotUser(1), {});
    // The window grab takes no other windows: the dialog is drawn inside.
    dialog->setWindowFlags(Qt::Widget);
    dialog->resize(360, dialog->sizeHint().height());
    // Centres the dialog across the window: (1280 - 360) / 2 is 460.
    dialog->move(460, 200);
    // Changing window flags hides a widget in Qt, so it has to be shown again.
    dialog->show();
}

} // namespace tamvo::app
