// The live room's parts for `./dev shot`: "live-chat" (every line kind, a
// pinned message, the input with its emoji strip), "live-badges" (level and
// member badges across the tiers, entry banners in each look) and
// "live-people" (the viewers and gifters sheets of the demo broadcast).
#include "App.h"
#include "Shots.h"
#include "live/Entry.h"
#include "live/GiftCatalog.h"
#include "live/GiftImage.h"
#include "live/Level.h"
#include "live/LiveChat.h"
#include "live/LiveChatInput.h"
#include "live/LiveIcons.h"
#include "live/LiveOverlay.h"
#include "live/LivePeople.h"
#include "live/Likes.h"
#include "live/Member.h"
#include "ui/Navigator.h"
#include "ui/UiMisc.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {

// A dark stand-in for the video under the overlay.
class ShotStage : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The gradient is computed from the current size on each paint, running corner to corner, so
    // it still spans the stage after the window is resized.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(0x3a, 0x24, 0x5c));
        g.setColorAt(0.5, QColor(0x1c, 0x3d, 0x5e));
        g.setColorAt(1, QColor(0x5c, 0x2a, 0x3e));
        p.fillRect(rect(), g);
    }
};

// Only for literals that LiveEvent::from accepts: its result is dereferenced directly, so a new
// sample line has to form a complete event.
LiveEvent shotLine(const char *json)
{
    return *LiveEvent::from(QJsonDocument::fromJson(json).object());
}

// Gives the shots the same 1280 by 800 window, so their pictures compare from run to run. Null
// when the app has no navigator; a caller has to return then, before it builds a page that nothing
// would own.
Navigator *shotNavigator()
{
    Navigator *nav = App::navigator();
    if (nav)
        shots::resizeWindow(nav->window(), {1280, 800});
    return nav;
}

} // namespace

TAMVO_SHOT("live-chat")
{
    Navigator *nav = shotNavigator();
    if (!nav)
        return;
    // The result is not checked here, unlike in "live-people": the chat lines below are literals
    // and don't wait for rows of the demo broadcast.
    shots::signInDemo();
    // The explicit optional picks the overload. A bare QString converts equally well to a
    // QJsonValue, so the call would be ambiguous.
    LiveClub::setName(std::optional<QString>(QStringLiteral("Luas")));
    GiftCatalog::load(nullptr, {});
    auto *page = new ShotStage;
    page->setObjectName(QStringLiteral("liveChatShot"));
    // Created before its siblings, because Qt stacks children in creation order and the shade has
    // to lie beneath the chat. It is not in the layout, so its geometry is set by hand further
    // down.
    auto *shade = new LiveShade(page);
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(16, 16, 16, 16);
    // The stretch takes the spare height above the widgets, which keeps the pinned bar, chat and
    // input together at the bottom of the stage.
    col->addStretch(1);
    auto *pinned = new PinnedBar(page);
    pinned->setPinned(QJsonDocument::fromJson(R"({"id":"c9","text":"Bem-vindos! Sigam @luna e mandem um oi 💜","streamer":true,"user":{"nickname":"Luna"}})").object(),
                      [] {});
    pinned->setMaximumWidth(460);
    col->addWidget(pinned);
    // The "3" and "Luna" are the same id and nickname as the user of the fourth sample line; keep
    // them in step when changing either.
    auto *chat = new LiveChatList({}, QStringLiteral("3"), QStringLiteral("Luna"), page);
    chat->setMinimumHeight(420);
    chat->setMaximumWidth(620);
    QList<LiveEvent> lines;
    // Between them the samples vary what a record may leave out: user 301 has neither level nor
    // member, 309 has a level only, 302 a member only. The member of 304 has "lit" false, which
    // gives the muted badge. One gift names a receiver in "to", the others don't.
    for (const char *json : {
             R"({"id":"1","type":"system","text":"Bia entrou na janelinha"})",
             R"({"id":"2","text":"boa noite gente!!","user":{"id":301,"nickname":"Caio"}})",
             R"({"id":"3","text":"oi @ana, chegou cedo hoje","user":{"id":306,"nickname":"Hugo","level":24,"member":{"level":34}}})",
             R"({"id":"4","text":"obrigada pelos presentes 💖","streamer":true,"user":{"id":3,"nickname":"Luna","level":22}})",
             R"({"id":"5","text":"sem spam no chat, por favor","mod":true,"user":{"id":304,"nickname":"Flor 🌸","level":13,"member":{"level":23,"lit":false}}})",
             R"({"id":"6","type":"gift","quantity":3,"user":{"id":312,"nickname":"Nina","level":55,"member":{"level":8}},"gift":{"id":12,"name":"Diamante","coins":199}})",
             R"({"id":"7","type":"gift","user":{"id":309,"nickname":"Kaká","level":42},"gift":{"id":1,"name":"Rosa","coins":1},"to":{"id":9,"nickname":"Bia"}})",
             R"({"id":"8","type":"levelup","level":25,"user":{"id":307,"nickname":"Íris","level":25}})",
             R"({"id":"9","type":"member","joined":true,"user":{"id":302,"nickname":"Duda","member":{"level":1}}})",
             R"({"id":"10","type":"member","level":20,"user":{"id":303,"nickname":"Enzo"}})",
             R"({"id":"11","type":"gift","user":{"id":311,"nickname":"Mel","level":47},"gift":{"id":31,"name":"Entrar no fã-clube","member":true,"coins":10}})",
             R"({"id":"12","text":"que voz linda ✨✨","user":{"id":310,"nickname":"Lia","level":42,"member":{"level":50}}})",
         })
        LiveParts::addLiveEvent(lines, shotLine(json));
    // Counts on one entry per literal, in the order above: index 5 is then the gift with id 6. A
    // sample inserted before it moves the index.
    lines[5].repeat = 2;
    chat->setEvents(lines);
    col->addWidget(chat);
    // The send callback answers done(true) at once, so nothing leaves the machine. The round
    // button gets an empty tap handler.
    auto *input = new LiveChatInput({[](const QString &, std::function<void(bool)> done) { done(true); },
                                     {new LiveRoundButton(LiveIcons::favorite, QStringLiteral("Presentes"), {},
                                                          TamvoPalette::brandGradient(), page)},
                                     std::nullopt,
                                     nullptr},
                                    page);
    input->setMaximumWidth(620);
    input->setEmojisOpen(true);
    col->addWidget(input);
    nav->push(page);
    // Follows the push, since the page's rectangle may change once the navigator takes it.
    shade->setGeometry(page->rect());
    // The condition also does work: each time it is asked, it fits the shade to the page again, in
    // case the layout has moved on. Returning false means it never ends the wait itself.
    shots::settle([page, shade] {
        shade->setGeometry(page->rect());
        return false;
    }, 1500);
}

TAMVO_SHOT("live-badges")
{
    Navigator *nav = shotNavigator();
    if (!nav)
        return;
    LiveClub::setName(std::optional<QString>(QStringLiteral("Luas")));
    auto *page = new ShotStage;
    page->setObjectName(QStringLiteral("liveBadgesShot"));
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(14);
    auto *levels = new QHBoxLayout;
    levels->setSpacing(8);
    for (int level : {1, 5, 10, 15, 20, 25, 30, 35, 40, 45, 49, 50, 60})
        levels->addWidget(new LevelBadge(level, 18, page));
    levels->addStretch();
    col->addLayout(levels);
    auto *members = new QHBoxLayout;
    members->setSpacing(8);
    // These records have no "lit" field, which MemberBadge reads as lit. The next loop sets it to
    // false to show the muted gradient, border and ink at two levels.
    for (int level : {1, 10, 20, 30, 40, 50})
        members->addWidget(new MemberBadge(QJsonObject{{"level", level}}, 18, {}, page));
    for (int level : {12, 50})
        members->addWidget(new MemberBadge(QJsonObject{{"level", level}, {"lit", false}}, 18, {}, page));
    // The club name is given in the options, so this badge neither shows the LiveClub name nor
    // follows its changes.
    members->addWidget(new MemberBadge(QJsonObject{{"level", 7}}, 18, {QString(), false, true}, page));
    // Without a record the button paints the round gift icon that invites a viewer to join; with
    // one, as in the next line, it paints the heart and level.
    members->addWidget(new MemberButton(std::nullopt, {}, page));
    members->addWidget(new MemberButton(QJsonObject{{"level", 33}}, {}, page));
    members->addStretch();
    col->addLayout(members);
    auto *avatars = new QHBoxLayout;
    for (int level : {12, 44, 45, 49, 52})
        avatars->addWidget(new LevelAvatar(QJsonObject{{"nickname", QStringLiteral("Nível %1").arg(level)}, {"level", level}}, 56, page));
    auto *gifts = new QHBoxLayout;
    for (const char *json : {R"({"coins":1})", R"({"coins":199})", R"({"coins":5000})", R"({"coins":39999})",
                             R"({"name":"Tamvo Estrela"})", R"({"member":true})"})
        avatars->addWidget(new GiftImage(QJsonDocument::fromJson(json).object(), 40, page));
    avatars->addWidget(new GiftValue(1990, false, page));
    avatars->addWidget(new GiftValue(52000, true, page));
    avatars->addWidget(new LikesCount(5120, 12, page));
    avatars->addStretch();
    col->addLayout(avatars);
    col->addLayout(gifts);
    // The entries vary level and membership separately: level 0 and level 12 without a member,
    // then three lit members, and last an unlit one whose long name tests how the banner fits its
    // text.
    const char *entries[] = {
        R"({"id":"e1","user":{"nickname":"Caio","level":0}})",
        R"({"id":"e2","user":{"nickname":"Duda","level":12}})",
        R"({"id":"e3","user":{"nickname":"Enzo","level":18,"member":{"level":23}}})",
        R"({"id":"e4","user":{"nickname":"Hugo","level":28,"member":{"level":34}}})",
        R"({"id":"e5","user":{"nickname":"Kaká","level":37,"member":{"level":50}}})",
        R"({"id":"e6","user":{"nickname":"Nina com um nome bem comprido mesmo","level":55,"member":{"level":8,"lit":false}}})",
    };
    for (const char *json : entries) {
        auto *banner = new EntryBanner(page);
        banner->setFixedHeight(34);
        banner->setRecord(QJsonDocument::fromJson(json).object());
        col->addWidget(banner);
    }
    auto *bannerRow = new QHBoxLayout;
    auto *giftBanner = new GiftBanner(QStringLiteral("3"), QStringLiteral("Luna"), page);
    giftBanner->setFixedSize(300, 44);
    giftBanner->setLine(shotLine(R"({"id":"b1","type":"gift","user":{"nickname":"Nina","level":55},"gift":{"id":12,"name":"Diamante","coins":199},"to":{"id":9,"nickname":"Bia"}})"), 3);
    bannerRow->addWidget(giftBanner);
    auto *plus = new GiftPlusBadge(page);
    plus->setFixedSize(140, 64);
    bannerRow->addWidget(plus);
    bannerRow->addStretch();
    col->addLayout(bannerRow);
    col->addStretch();
    nav->push(page);
    // Set after the push, so the value arrives on a page the navigator already has and the wait
    // starts right behind it.
    plus->setPlus({597, 1});
    shots::settle([] { return false; }, 400);
}

TAMVO_SHOT("live-people")
{
    Navigator *nav = shotNavigator();
    // Here a failed sign-in ends the shot, because the sheets show loaded rows and not literals.
    if (!nav || !shots::signInDemo())
        return;
    LiveClub::setName(std::optional<QString>(QStringLiteral("Luas")));
    auto *page = new ShotStage;
    nav->push(page);
    auto *header = new QHBoxLayout(page);
    header->setAlignment(Qt::AlignTop);
    header->setContentsMargins(16, 16, 16, 16);
    auto *ranking = new RankingPill(QStringLiteral("3"), {}, page);
    header->addWidget(ranking);
    header->addStretch();
    // Only nicknames are given. Three rows make TopGifters::widthFor return 2 * 20 + 32 = 72: two
    // overlapped steps and one full avatar.
    header->addWidget(new TopGifters({QJsonObject{{"user", QJsonObject{{"nickname", "Nina"}}}},
                                      QJsonObject{{"user", QJsonObject{{"nickname", "Kaká"}}}},
                                      QJsonObject{{"user", QJsonObject{{"nickname", "Mel"}}}}},
                                     {}, page));
    header->addWidget(new ViewersPill(1530, {}, page));
    LiveModeration moderation;
    // A user without a "muted" field counts as not muted, since toBool() on a missing value is
    // false.
    moderation.isMuted = [](const QJsonObject &user) { return user.value(QStringLiteral("muted")).toBool(); };
    auto *viewers = ViewersSheet::open(page, QStringLiteral("101"), {}, moderation);
    auto *gifters = GiftersSheet::open(page, QStringLiteral("101"), {});
    // An empty list also counts as arrived, because rows() only lacks a value until a load has
    // filled it. Both sheets must have answered; 8000 bounds the wait.
    shots::settle([viewers, gifters] { return viewers->rows().has_value() && gifters->rows().has_value(); }, 8000);
    // Arrived rows only prove that the data is in. This pause leaves time for layout and painting
    // before the panels are moved.
    shots::settle([] { return false; }, 300);
    // Both sheets side by side, for the picture only.
    viewers->panel()->move(40, viewers->panel()->y());
    // Mirrors the left panel's margin of 40 on the right. In a sheet 1280 wide, a panel of 480
    // would land at x = 1280 - 480 - 40 = 760.
    gifters->panel()->move(gifters->width() - gifters->panel()->width() - 40, gifters->panel()->y());
    shots::settle([] { return false; }, 800);
}

} // namespace tamvo::app
