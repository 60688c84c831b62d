// A change of theme or language reaches every drawing a screen keeps: on
// Home's feed (wide and narrow), the room, the studio, the wallet and the
// panel, each kept control after the change looks as on the same screen
// built afresh in the new look. The theme changes as a user changes it: a
// click on the theme button where the screen has one, which leaves no focus
// ring behind.
#include "support/NavFixture.h"
#include "support/SeenByUser.h"
#include "support/TestEnv.h"

#include "core/I18n.h"
#include "core/Realtime.h"
#include "core/Timers.h"
#include "live/LiveFocus.h"
#include "panel/Panels.h"
#include "room/LivePage.h"
#include "room/LiveRoom.h"
#include "shell/Home.h"
#include "studio/LiveStudio.h"
#include "ui/FocusRing.h"
#include "ui/Theme.h"
#include "videos/HomeFeed.h"
#include "videos/HomeFeedState.h"
#include "wallet/Wallet.h"

#include <QAbstractButton>
#include <QDir>
#include <QJsonArray>

using namespace tamvo::app;

namespace {

// The share of pixels that differ by more than a trace of antialiasing.
double differing(const QImage &a, const QImage &b)
{
    // A control whose size changed counts as wholly different, so it fails the 1% limit. Equal
    // sizes also keep the reads of b below inside its bounds.
    if (a.size() != b.size())
        return 1;
    qint64 off = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // The widest gap of the four channels decides: a pixel off by 40 in red alone still
            // passes, one off by 41 counts.
            if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                          std::abs(qAlpha(p) - qAlpha(q))}) > 40)
                ++off;
        }
    // Two null images have equal sizes and reach this line, where the division would be 0 by 0.
    // Otherwise 50 differing pixels of a 100 by 50 control give 0.01.
    return a.isNull() ? 0 : double(off) / (qint64(a.width()) * a.height());
}

} // namespace

// Each row builds a screen, changes the look on it, takes pictures of the kept controls, closes
// it, builds it again and compares the two sets. Theme and language live in singletons that
// outlast the navigator, so the second build comes up in the new look without being told.
class TestLookChange : public QObject {
    Q_OBJECT
    tamvo::test::NavFixture f;

    struct Screen {
        QString who;
        QSize size;
        // Object names. Several widgets may share one, so pictures() keeps a list for each name.
        QStringList kept;       // the controls compared, by name
        // When empty, the test toggles AppTheme itself instead of clicking.
        QString themeButton;    // where the screen has one
    };

    // The names here must match the branches of open() and the rows of followsTheChange_data(). An
    // unknown name gives an empty Screen.
    static Screen screenOf(const QString &name)
    {
        const QStringList side{"videoLike", "videoComments", "videoShare", "videoMute", "videoMore"};
        if (name == "home wide")
            return {"ana@tamvo.test", {1600, 1000}, side + QStringList{"feedTabsPill", "feedPrev", "feedNext", "feedSidePanel"}, "menuTheme"};
        if (name == "home narrow")
            return {"ana@tamvo.test", {480, 860}, side + QStringList{"feedTopFollowing", "feedTopForyou"}, {}};
        if (name == "room")
            return {"ana@tamvo.test", {480, 860},
                    {"roomStreamer", "roomLikes", "roomTopGifters", "roomLivePill", "roomClose", "roomShare",
                     "roomGifts", "quickGift", "liveChatPill"},
                    {}};
        if (name == "studio")
            return {"rafa@tamvo.test", {480, 860},
                    {"studioTopGifters", "studioLiveBadge", "studioEnd", "studioAirControls", "liveChatPill"},
                    {}};
        if (name == "wallet")
            return {"luna@tamvo.test", {900, 900}, {"walletContent"}, {}};
        if (name == "panel")
            return {"admin@tamvo.test", {1400, 900}, {"dashTiles", "dashLine", "dashCard", "menuFooter"}, "menuTheme"};
        return {};
    }

    // The screen on a new navigator with fresh demo data, once what it keeps is drawn.
    bool open(const QString &name)
    {
        const Screen s = screenOf(name);
        if (!f.begin(s.who, s.size))
            return false;
        Navigator *nav = f.nav.get();
        if (name.startsWith("home")) {
            auto *home = new Home;
            // The service's order, so both builds show the same videos.
            if (auto *feed = home->findChild<HomeFeed *>())
                feed->state()->setShuffle([](QList<QJsonObject> &) {});
            nav->push(home);
            return QTest::qWaitFor([&] { return tamvo::test::seenByUser(nav->findChild<QWidget *>("videoLike")); },
                                   tamvo::test::mediaWaitMs(10000));
        }
        if (name == "room") {
            auto *page = LivePage::open(nav, "101", {}, false);
            // The count of top gifters is awaited as well as the running state, because
            // roomTopGifters is one of the controls compared.
            return QTest::qWaitFor([&] { return page->room() && page->room()->state().running
                                                && page->room()->state().topCount > 0; }, 10000);
        }
        if (name == "studio") {
            Realtime::instance()->connect();
            if (!QTest::qWaitFor([] { return Realtime::instance()->isConnected(); }, 10000))
                return false;
            LiveStudio::open(nav);
            LiveStudio *studio = nullptr;
            // The current page may not be the studio yet. The cast then gives null and the
            // condition stops before state() is read; once it succeeds, the pointer stays set for
            // the steps below.
            if (!QTest::qWaitFor([&] { return (studio = qobject_cast<LiveStudio *>(nav->current()))
                                              && studio->state().cameraReady; }, 10000))
                return false;
            studio->findChild<QAbstractButton *>("studioGoLive")->click();
            // The event below is addressed with the live's id, so the studio has to be on air
            // first.
            if (!QTest::qWaitFor([&] { return studio->onAir(); }, tamvo::test::mediaWaitMs(20000)))
                return false;
            // Three gifters, drawn with their initials.
            QJsonArray top;
            // Fixed people and amounts (ids 301 to 303 with 300, 200 and 100 coins) make both
            // builds draw the same top list.
            for (int i = 0; i < 3; ++i)
                top.append(QJsonObject{{"user", QJsonObject{{"id", 301 + i}, {"nickname", QString("Fã %1").arg(i)}}},
                                       {"coins", 300 - i * 100}});
            f.service.emitEvent("live:top", QJsonObject{{"liveId", studio->liveId()}, {"top", top}, {"count", 3}},
                                "live:" + studio->liveId());
            return QTest::qWaitFor([&] { return tamvo::test::seenByUser(nav->findChild<QWidget *>("studioTopGifters")); },
                                   5000);
        }
        if (name == "wallet") {
            auto *wallet = f.push(new Wallet);
            // The balance is an optional that is empty until it is known, so a wallet still
            // waiting for it is not compared.
            return QTest::qWaitFor([&] { return wallet->balance().has_value(); }, 8000);
        }
        if (name == "panel") {
            openPlatformPanel(nav->current());
            return QTest::qWaitFor([&] {
                const auto lines = nav->findChildren<QWidget *>("dashLine");
                return !lines.isEmpty() && tamvo::test::seenByUser(lines.first());
            }, 8000);
        }
        return false;
    }

    // Each kept control that the user sees, as it draws itself once the
    // pictures it loads (avatars, covers) are in.
    QMap<QString, QList<QImage>> pictures(const QStringList &names)
    {
        // A name with no widget in sight gets no key at all, which the comparison of keys in the
        // test then notices. One common pixel format lets whole images be compared with == here
        // and pixel by pixel in differing().
        const auto take = [&] {
            QMap<QString, QList<QImage>> out;
            for (const QString &name : names)
                for (QWidget *w : f.nav->findChildren<QWidget *>(name))
                    if (tamvo::test::seenByUser(w))
                        out[name].append(w->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
            return out;
        };
        // Pictures come one by one with no signal for the last: settled is
        // half a second without a change.
        QMap<QString, QList<QImage>> last = take();
        // Counts equal passes in a row, and one change sets it back to 0. If the last avatar
        // arrives in pass 7, passes 8 to 12 must all match before the loop ends. It gives up after
        // 50 passes, at least five seconds.
        int still = 0;
        for (int i = 0; i < 50 && still < 5; ++i) {
            QTest::qWait(100);
            QMap<QString, QList<QImage>> now = take();
            still = now == last ? still + 1 : 0;
            last = std::move(now);
        }
        // Only a warning: the last pictures taken are still returned and compared.
        if (still < 5)
            qWarning() << "the kept controls were still changing";
        return last;
    }

    // Runs between the two builds and again from cleanup(), where resetting an empty navigator
    // does nothing. The cover count is shared beyond the screen, so it must fall back to 0 before
    // the next one opens.
    void close()
    {
        f.nav.reset();
        QTRY_COMPARE(LiveFocus::covers()->value(), 0);
    }

private slots:
    void initTestCase()
    {
        qputenv("TAMVO_MEDIA_TEST_SOURCES", "1");
        QVERIFY2(f.start(), qPrintable(f.service.error()));
        FocusRing::install();
    }
    void init()
    {
        Timers::setScale(100.0); // the studio's heartbeat stays out of the way
        I18n::instance()->set("pt");
        AppTheme::instance()->set(ThemeMode::dark);
    }
    // Also runs when a check has ended the test early, with the screen still open and the new look
    // still set.
    void cleanup()
    {
        close();
        Timers::setScale(1.0);
        I18n::instance()->set("pt");
        AppTheme::instance()->set(ThemeMode::dark);
    }

    // Six screens by three changes make 18 rows. Both texts are compared literally later, so a new
    // row needs its branch there too.
    void followsTheChange_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("change");
        for (const char *screen : {"home wide", "home narrow", "room", "studio", "wallet", "panel"})
            for (const char *change : {"to light", "to dark", "to English"})
                QTest::addRow("%s, %s", screen, change) << QString(screen) << QString(change);
    }
    void followsTheChange()
    {
        QFETCH(QString, screen);
        QFETCH(QString, change);
        const Screen s = screenOf(screen);
        // init() leaves the theme dark, so this row has to start light, before the screen is
        // built.
        if (change == "to dark")
            AppTheme::instance()->set(ThemeMode::light);
        QVERIFY2(open(screen), "the screen did not come up");
        // Every kept control is on screen, so each is compared.
        for (const QString &name : s.kept) {
            // Empty once one widget of that name is seen, otherwise the reason for the failure
            // message. It looks the widgets up anew on each try, as they may appear late.
            const auto firstSeen = [&] {
                const auto all = f.nav->findChildren<QWidget *>(name);
                for (QWidget *w : all)
                    if (tamvo::test::seenByUser(w))
                        return QString();
                return all.isEmpty() ? name + " is not there" : tamvo::test::unseenWhy(all.first());
            };
            QTRY_VERIFY2_WITH_TIMEOUT(firstSeen().isEmpty(), qPrintable(firstSeen()), 8000);
        }

        if (change == "to English") {
            I18n::instance()->set("en");
        } else if (!s.themeButton.isEmpty()) {
            auto *button = f.nav->findChild<QAbstractButton *>(s.themeButton);
            tamvo::test::scrollIntoView(button);
            TAMVO_VERIFY_SEEN(button);
            // Read before the click, so the flip can be checked. The button itself is not used
            // afterwards, since the change may have rebuilt it.
            const bool dark = AppTheme::instance()->isDark();
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            QTRY_COMPARE(AppTheme::instance()->isDark(), !dark);
            // A click shows no ring, on the rebuilt button or anywhere else.
            for (int pass = 0; pass < 3; ++pass)
                QCoreApplication::sendPostedEvents();
            // With no ring shown() is null, so the message asks for its parent only when there is
            // one.
            QVERIFY2(!FocusRing::shown(), FocusRing::shown()
                                              ? qPrintable(FocusRing::shown()->parentWidget()->objectName())
                                              : "");
        } else {
            AppTheme::instance()->toggle();
        }
        // Taken before close(), which destroys the controls.
        const QMap<QString, QList<QImage>> changed = pictures(s.kept);
        close();

        QVERIFY2(open(screen), "the screen did not come up again");
        const QMap<QString, QList<QImage>> fresh = pictures(s.kept);
        // A control seen in only one of the two builds fails here, before any picture is compared.
        QCOMPARE(changed.keys(), fresh.keys());
        const QString dump = QDir::temp().filePath("look-change");
        for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) {
            // value() returns a temporary list, which this const reference keeps alive for the
            // loop body.
            const QList<QImage> &was = changed.value(it.key());
            // Equal counts also make the index below valid in both lists.
            QCOMPARE(was.size(), it.value().size());
            for (int i = 0; i < was.size(); ++i) {
                const double off = differing(was.at(i), it.value().at(i));
                // The pictures are saved before the check, because a failing QVERIFY2 leaves the
                // function at once.
                if (off > 0.01) {
                    QDir().mkpath(dump);
                    // Gives names such as "home wide-to light-feedNext-0", with the pair told
                    // apart by the endings -changed and -fresh.
                    const QString base = QString("%1/%2-%3-%4-%5").arg(dump, screen, change, it.key()).arg(i);
                    was.at(i).save(base + "-changed.png");
                    it.value().at(i).save(base + "-fresh.png");
                }
                QVERIFY2(off <= 0.01, qPrintable(QString("%1 #%2: %3 of its pixels keep the old look (%4)")
                                                      .arg(it.key()).arg(i).arg(off).arg(dump)));
            }
        }
    }
};

TAMVO_TEST_MAIN(TestLookChange)
#include "tst_look_change.moc"
