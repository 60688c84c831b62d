// Other people's profiles against the stand-in service: the profile page,
// follow lists with paging and optimistic follow, report and block, the
// share sheet and the mini profile.
#include "SocialTest.h"

#include "accounts/EmailVerify.h"

#include "profile/FollowList.h"
#include "profile/MiniProfile.h"
#include "profile/Report.h"
#include "profile/ShareSheet.h"
#include "profile/UserProfile.h"
#include "ui/UiFields.h"

#include <QClipboard>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace tamvo::app;
using social::Fixture;

class TestSocialPeople : public QObject {
    Q_OBJECT
    Fixture f;

    // Waits up to five seconds for the page to hold either a profile or an error. Only a timeout
    // gives null, so a caller that needs the data must test page->profile() as well. It uses
    // qWaitFor because the QTRY macros return without a value and do not compile in a function
    // that returns a pointer.
    UserProfile *openUser(const QString &username)
    {
        auto *page = f.push(new UserProfile(username));
        if (!QTest::qWaitFor([&] { return page->profile().has_value() || page->error().has_value(); }, 5000))
            return nullptr;
        return page;
    }

    // Keeps the order of the rows, so comparing the result with a list checks sorting as well as
    // content. An id that is absent or not a number comes out as "0".
    static QStringList ids(const QList<QJsonObject> &rows)
    {
        QStringList out;
        for (const auto &r : rows)
            out << QString::number(r["id"].toInt());
        return out;
    }

private slots:
    // Runs once for the whole class, while init() runs again before each test function. The
    // service's own error text goes into the failure message.
    void initTestCase() { QVERIFY2(f.start(), qPrintable(f.service.error())); }
    void init() { QVERIFY(f.begin()); }

    void profileFollowAndOwnRules()
    {
        UserProfile *page = openUser("luna");
        QVERIFY(page && page->profile());
        QVERIFY(f.find("profileSafety") && f.find("profileShare"));
        QVERIFY(page->profile()->value("isFollowing").toBool());
        // Read before the toggle and compared as a difference, so the test does not depend on how
        // many followers luna starts with.
        const double before = page->profile()->value("followers").toDouble();
        page->toggleFollow();
        // The reply can only arrive once the event loop runs, so busy() must already be true when
        // toggleFollow() returns. The checks after the wait then see the settled state.
        QVERIFY(page->busy());
        QTRY_VERIFY(!page->busy());
        QCOMPARE(f.service.requests("DELETE", "/user/3/follow").size(), 1);
        QVERIFY(!page->profile()->value("isFollowing").toBool());
        QCOMPARE(page->profile()->value("followers").toDouble(), before - 1);
        // The own public page: no flag, no follow and message row.
        UserProfile *own = openUser("ana");
        // The searches below start at this page and not at the navigator: luna's page was pushed
        // first, was not popped, and has a profileSafety and a profileShare of its own.
        QVERIFY(own && own->profile());
        QVERIFY(!own->findChild<QWidget *>("profileSafety"));
        QVERIFY(!own->findChild<QWidget *>("profileFollow"));
        QVERIFY(own->findChild<QWidget *>("profileShare"));
    }

    // The list has 26 followers: the first load brings 20 rows and page 2 the other 6, after which
    // more() turns false.
    void followListsPageTwoAfterTwentyRows()
    {
        auto *page = f.push(new FollowListPage("3", "luna", 0));
        QCOMPARE(page->title(), QString("@luna"));
        QCOMPARE(page->currentTab(), 0);
        FollowTab *tab = page->tab(0);
        QTRY_VERIFY(tab->rows().has_value());
        QCOMPARE(tab->rows()->size(), 20);
        QVERIFY(tab->more());
        // The first load sends no query at all; a page number appears only from page 2 on.
        QVERIFY(f.service.requests("GET", "/user/3/followers").first().toObject()["query"].toObject().isEmpty());
        // Scrolling near the end asks for page 2.
        QScrollBar *bar = tab->scrollArea()->verticalScrollBar();
        // Rows need a layout pass before the bar has a range. Without this wait the jump to the
        // maximum could be a move from 0 to 0, which emits no signal and loads nothing.
        QTRY_VERIFY(bar->maximum() > 300);
        bar->setValue(bar->maximum());
        QTRY_COMPARE(tab->rows()->size(), 26);
        const QJsonArray gets = f.service.requests("GET", "/user/3/followers");
        QCOMPARE(gets.last().toObject()["query"].toObject()["page"].toString(), QString("2"));
        QVERIFY(!tab->more());
        const QStringList shown = ids(*tab->rows());
        // A set drops duplicates, so 26 distinct ids prove that page 2 repeated no row of page 1.
        QCOMPARE(QSet<QString>(shown.begin(), shown.end()).size(), 26);
        // No more pages: scrolling again asks nothing.
        const int asked = gets.size();
        // The bar is moved away first because setting a scroll bar to the value it already has
        // emits no signal. The 100 ms after it give an unwanted request time to reach the service.
        bar->setValue(0);
        bar->setValue(bar->maximum());
        QTest::qWait(100);
        QCOMPARE(f.service.requests("GET", "/user/3/followers").size(), asked);
    }

    // Tab 1 is the list of accounts this user follows. A loaded empty list is an optional with a
    // value and no rows, which is how the page tells it from a list still loading. An empty
    // username gives an empty title, not a lone "@".
    void followListsEmptyTexts()
    {
        auto *own = f.push(new FollowListPage("5", "", 1));
        QCOMPARE(own->title(), QString());
        QTRY_VERIFY(own->tab(1)->rows().has_value());
        QVERIFY(own->tab(1)->rows()->isEmpty());
        QVERIFY(Fixture::shows("Esta conta ainda não segue ninguém"));
    }

    // The desktop's pull-to-refresh: a failed first load offers "Tentar de
    // novo", and F5 loads again too.
    void followListRetriesAfterAFailure()
    {
        // The failure is keyed by route pattern, with ":id" standing for any user, and stays in
        // force until "fail" is set to null below.
        f.service.set({{"fail", QJsonObject{{"/user/:id/followers", 500}}}});
        auto *page = f.push(new FollowListPage("3", "luna", 0));
        FollowTab *tab = page->tab(0);
        QTRY_VERIFY(tab->findChild<QWidget *>("followError"));
        // After a failure rows() has no value at all, so the error view cannot be confused with
        // the text for an empty list.
        QVERIFY(!tab->rows().has_value());
        auto *retry = tab->findChild<QAbstractButton *>("retryButton");
        QVERIFY(retry);
        QCOMPARE(retry->text(), QString("Tentar de novo"));
        f.service.set({{"fail", QJsonValue()}});
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_VERIFY(tab->rows().has_value());
        QCOMPARE(tab->rows()->size(), 20);
        QVERIFY(!tab->findChild<QWidget *>("followError"));
        // Two requests so far: the one that failed and the one from the retry button. F5 and
        // Ctrl+R must then add exactly one each.
        const int asked = f.service.requests("GET", "/user/3/followers").size();
        QCOMPARE(asked, 2);
        // Qt runs a window's shortcuts only while that window is active, so the activation has to
        // be finished before the keys are sent.
        f.nav->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.nav.get()));
        QTest::keyClick(f.nav.get(), Qt::Key_F5);
        QTRY_COMPARE(f.service.requests("GET", "/user/3/followers").size(), asked + 1);
        QTest::keyClick(f.nav.get(), Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE(f.service.requests("GET", "/user/3/followers").size(), asked + 2);
    }

    // An unfollow changes the row before the service answers, and a refusal puts it back. Index 1
    // is user 4 throughout, as the id list below fixes the order.
    void followIsOptimisticAndRollsBack()
    {
        auto *page = f.push(new FollowListPage("1", "ana", 1));
        FollowTab *tab = page->tab(1);
        QTRY_VERIFY(tab->rows().has_value());
        QCOMPARE(ids(*tab->rows()), QStringList({"3", "4", "5", "6", "7"}));
        // A failure can also be an object with a status and a message; the message is what the
        // user gets to read.
        f.service.set({{"fail", QJsonObject{{"/user/:id/follow", QJsonObject{{"status", 403}, {"msg", "Agora não dá."}}}}}});
        tab->follow("4");
        QCOMPARE(tab->rows()->at(1)["isFollowing"].toBool(), false); // at once
        QTRY_COMPARE(tab->rows()->at(1)["isFollowing"].toBool(), true);
        QTRY_VERIFY(Fixture::shows("Agora não dá."));
        f.service.set({{"fail", QJsonValue()}});
        tab->follow("4");
        QCOMPARE(tab->rows()->at(1)["isFollowing"].toBool(), false);
        // The refused attempt was recorded too, so the second DELETE brings the count to 2. The
        // wait also makes sure the request has gone out before the row is read again.
        QTRY_COMPARE(f.service.requests("DELETE", "/user/4/follow").size(), 2);
        QTRY_COMPARE(tab->rows()->at(1)["followers"].toInt(), 2309);
        QCOMPARE(tab->rows()->at(1)["isFollowing"].toBool(), false);
    }

    // The body is compared as a whole object, so a missing key, an extra key or an id sent as a
    // number would fail. Keys without a value must be present as null.
    void reportSendsSixKeysAndNeedsAReason()
    {
        UserProfile *page = openUser("caio");
        QVERIFY(page);
        std::optional<bool> result;
        Report::showSafety(page, page->displayName(), "4", {}, [&](bool b) { result = b; });
        QTRY_VERIFY(f.sheet<BottomSheet>());
        social::tap(f.find("safetyReport"));
        QTRY_VERIFY(f.sheet<ReportSheet>());
        ReportSheet *sheet = f.sheet<ReportSheet>();
        QVERIFY(Fixture::shows("Denunciar Caio ao vivo"));
        // Without a reason nothing is posted and the sheet stays open, so the same pointer is used
        // for the second attempt.
        sheet->send();
        QTRY_VERIFY(Fixture::shows("Escolha o motivo da denúncia"));
        QCOMPARE(f.service.requests("POST", "/report").size(), 0);
        sheet->findChild<QRadioButton *>("reason_SPAM")->click();
        // Details of blanks only are sent as an empty string, while "message" stays null.
        sheet->findChild<Field *>("reportDetails")->setText("   ");
        sheet->send();
        QTRY_VERIFY(result.has_value());
        // The callback gets false here because the user was reported but not blocked; the test of
        // the combined choice expects true.
        QCOMPARE(*result, false);
        const QJsonObject body = social::bodyOf(f.service.requests("POST", "/report").first());
        QCOMPARE(body, QJsonObject({{"UserId", "4"},
                                    {"LiveId", QJsonValue()},
                                    {"VideoId", QJsonValue()},
                                    {"reason", "SPAM"},
                                    {"message", QJsonValue()},
                                    {"details", ""}}));
        QVERIFY(Fixture::shows("Denúncia enviada. Nossa equipe vai analisar."));
        QCOMPARE(f.service.requests("POST", "/user/4/block").size(), 0);
    }

    // One choice makes two requests, a report and a block, and a single notice covers both. The
    // first value of the list passed to showSafety() arrives in the report as LiveId.
    void blockAndReportBlocksToo()
    {
        QSignalSpy changed(Report::blockedNow(), &BlockedNow::changed);
        std::optional<bool> result;
        Report::showSafety(f.nav->current(), "Rafa", "6", {QJsonValue("104"), QJsonValue("oi"), QJsonValue()},
                           [&](bool b) { result = b; });
        QTRY_VERIFY(f.find("safetyBoth"));
        social::tap(f.find("safetyBoth"));
        QTRY_VERIFY(f.sheet<ReportSheet>());
        f.sheet<ReportSheet>()->findChild<QRadioButton *>("reason_OTHER")->click();
        f.sheet<ReportSheet>()->send();
        QTRY_VERIFY(result.has_value());
        QVERIFY(*result); // the service answers both with an empty body
        QCOMPARE(social::bodyOf(f.service.requests("POST", "/report").first())["LiveId"].toString(), QString("104"));
        QCOMPARE(f.service.requests("POST", "/user/6/block").size(), 1);
        // One block must give one signal. The spy was created before the tap, so it would also
        // count a second one sent along the way.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(Report::blockedNow()->value().last(), QString("6"));
        QVERIFY(Fixture::shows("Rafa foi bloqueado e a denúncia foi enviada."));
    }

    void blockThenUnblockFromTheProfile()
    {
        QSignalSpy changed(Report::blockedNow(), &BlockedNow::changed);
        // A guarded pointer, since a successful block closes and deletes the page. It turns null
        // by itself, which the wait for !page below depends on.
        QPointer<UserProfile> page = openUser("duda");
        QVERIFY(page);
        page->safety();
        QTRY_VERIFY(f.find("safetyBlock"));
        social::tap(f.find("safetyBlock"));
        QVERIFY(f.confirm(true));
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(Report::blockedNow()->value().last(), QString("7"));
        QTRY_VERIFY(!page); // a blocked user's page closes
        // Opened afresh, the profile now comes back with isBlocked set, and the page shows the
        // blocked view in place of its usual actions.
        page = openUser("duda");
        QVERIFY(page && page->profile()->value("isBlocked").toBool());
        QVERIFY(f.find("blockedView"));
        QVERIFY(!page->findChild<QWidget *>("profileShare") && !page->findChild<QWidget *>("profileSafety"));
        social::tapButton(page->findChild<QWidget *>("unblockButton"));
        QVERIFY(f.confirm(true));
        QTRY_VERIFY(page->findChild<QWidget *>("profileShare"));
        QCOMPARE(f.service.requests("DELETE", "/user/7/block").size(), 1);
        QVERIFY(!page->profile()->value("isBlocked").toBool());
        // Unblocking leaves the run's list as it was.
        QCOMPARE(Report::blockedNow()->value().last(), QString("7"));
    }

    // Covers the order of the people offered, the marks that follow a sending, and the limit of
    // one message per person and opening.
    void shareSheetPeopleAndSendToAChat()
    {
        const QString link = "https://tamvo.test/u/luna";
        auto *sheet = new ShareSheet(f.nav->current(), "Siga Luna no Tamvo", link);
        sheet->present({});
        QTRY_VERIFY(!sheet->isLoading());
        // Conversations that may send first, then followed people, once each;
        // Caio's conversation cannot send but he is followed.
        QCOMPARE(ids(sheet->people()), QStringList({"3", "8", "4", "5", "6", "7"}));
        sheet->send(sheet->people().at(1));
        // The mark is an optional inside an optional: no outer value means nothing was sent, an
        // outer value with an empty inner one means the sending is under way, and an inner true
        // means it arrived.
        QVERIFY(sheet->mark("8").has_value() && !sheet->mark("8")->has_value());
        QTRY_VERIFY(sheet->mark("8") && sheet->mark("8")->value_or(false));
        // Sending takes two steps: the chat with user 8 is requested first, then the message is
        // posted to that chat, here c3. The link goes on a line of its own below the text.
        QCOMPARE(f.service.requests("POST", "/chat/with/8").size(), 1);
        const QJsonArray sent = f.service.requests("POST", "/chat/c3/messages");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(social::bodyOf(sent.first()), QJsonObject({{"text", "Siga Luna no Tamvo\n" + link}}));
        sheet->send(sheet->people().at(1)); // once per opening
        QTest::qWait(50);
        QCOMPARE(f.service.requests("POST", "/chat/with/8").size(), 1);
        sheet->dismiss();
    }

    void shareCopyAndMoreCopyTheLinkOnly()
    {
        // Emptied first, so that the comparison below cannot pass on text left from before. An
        // empty link then opens no sheet at all.
        QGuiApplication::clipboard()->clear();
        showShareSheet(f.nav->current(), "Link do perfil copiado!", "Siga Luna no Tamvo", "");
        QTest::qWait(20);
        QVERIFY(!f.sheet<ShareSheet>());
        showShareSheet(f.nav->current(), "Link do perfil copiado!", "Siga Luna no Tamvo", "https://tamvo.test/u/luna");
        QTRY_VERIFY(f.find("shareCopy"));
        social::tap(f.find("shareCopy"));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QString("https://tamvo.test/u/luna"));
        QVERIFY(Fixture::shows("Link do perfil copiado!"));
        // No system share here: "Mais opções" copies too.
        QGuiApplication::clipboard()->clear();
        showShareSheet(f.nav->current(), "Link do perfil copiado!", "Siga Luna no Tamvo", "https://tamvo.test/u/luna");
        QTRY_VERIFY(f.sheet<ShareSheet>());
        social::tap(f.sheet<ShareSheet>()->findChild<QWidget *>("shareMore"));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QString("https://tamvo.test/u/luna"));
    }

    // Signs in as theo in place of the account from init(), since theo's e-mail is unconfirmed.
    void shareNeedsAConfirmedEmail()
    {
        QVERIFY(f.begin("theo@tamvo.test"));
        // Gives the prompt the current navigator as its host; the dialog is looked up under that
        // window further down.
        EmailVerify::instance()->init(f.nav.get());
        auto *sheet = new ShareSheet(f.nav->current(), "Veja", "https://tamvo.test/l/101");
        sheet->present({});
        QTRY_VERIFY(!sheet->isLoading());
        QVERIFY(!sheet->people().isEmpty());
        sheet->send(sheet->people().first());
        // The confirmation prompt opens at once; nothing is sent.
        QVERIFY(EmailVerify::instance()->isAsking());
        auto *prompt = f.nav->window()->findChild<QDialog *>("verifyDialog");
        QVERIFY(prompt);
        QVERIFY(prompt->isVisible());
        QVERIFY(f.service.requests("POST", "/chat/with/1").isEmpty());
        // No mark at all: the sending was stopped before it began, so the person does not show as
        // waiting.
        QVERIFY(!sheet->mark("1"));
        // Closing the prompt ends the asking state, which lives in a shared instance and would
        // otherwise last beyond this test.
        prompt->reject();
        QTRY_VERIFY(!EmailVerify::instance()->isAsking());
        sheet->dismiss();
    }

    void miniProfileRules()
    {
        std::optional<bool> result;
        // Without a username there is nothing to open: the call returns null and reports false
        // before it returns, so the result is checked without waiting.
        QVERIFY(!MiniProfile::open(f.nav->current(), "101", {{"nickname", "Sem @"}}, {}, [&](bool b) { result = b; }));
        QCOMPARE(result, std::optional<bool>(false));

        // Self: no flag, follow or mention, but the full profile.
        MiniProfile::Options options;
        // Mention and moderation are both switched on here, so that their absence from the own
        // profile comes from the rule for oneself and not from missing options.
        options.onMention = [](const QString &) {};
        options.moderation = LiveModeration{};
        MiniProfile *self = MiniProfile::open(f.nav->current(), "101", {{"username", "ana"}, {"id", 1}}, options);
        QTRY_VERIFY(self->profile().has_value());
        QVERIFY(!self->findChild<QWidget *>("miniFlag") && !self->findChild<QWidget *>("miniFollow"));
        QVERIFY(!self->findChild<QWidget *>("miniMention") && !self->findChild<QWidget *>("miniMute"));
        QVERIFY(self->findChild<QWidget *>("miniFullProfile"));
        self->dismiss();

        // Following reports the new state once per successful request.
        QList<bool> told;
        options.onFollow = [&](bool on) { told << on; };
        // Theo, user 8, is not among the accounts ana follows, so the first toggle is a follow and
        // reports true.
        MiniProfile *sheet = MiniProfile::open(f.nav->current(), "101", {{"username", "theo"}, {"id", 8}}, options);
        QTRY_VERIFY(sheet->profile().has_value());
        QVERIFY(sheet->findChild<QWidget *>("miniFlag") && sheet->findChild<QWidget *>("miniMention"));
        sheet->toggleFollow();
        QTRY_COMPARE(told, QList<bool>({true}));
        f.service.set({{"fail", QJsonObject{{"/user/:id/follow", 500}}}});
        sheet->toggleFollow();
        // Waits for the failed request to finish before comparing; otherwise the unchanged list
        // would prove only that no reply had come yet.
        QTRY_VERIFY(!sheet->busy());
        QCOMPARE(told, QList<bool>({true}));
        sheet->dismiss();
    }
};

TAMVO_TEST_MAIN(TestSocialPeople)
#include "tst_social_people.moc"
