// The own profile's settings pages against the stand-in service: the edit
// body and its locks, the switches, change password, delete account, the
// blocked accounts page and the per-run block list at sign-out.
#include "support/SeenByUser.h"
#include "SocialTest.h"

#include "core/FileCache.h"
#include "core/Format.h"
#include "profile/Profile.h"
#include "profile/ProfileBlocked.h"
#include "profile/ProfileEdit.h"
#include "profile/Report.h"
#include "ui/SafeText.h"
#include "ui/UiFields.h"
#include "ui/UiPickers.h"

#include "core/I18n.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

using namespace tamvo::app;
using social::Fixture;

// Exercises the signed-in user's own pages and checks that edits, switches and account actions
// reach both the service and the local session. Each test, and each row of a data table, starts
// with a fresh sign-in from init(). Most then push a page, fill its fields by object name, call
// the page's action and wait for the reply. Pages that succeed close themselves, so tests hold
// them by guarded pointers. The language and the block list belong to the whole process and
// outlive a page.
class TestSocialProfile : public QObject {
    Q_OBJECT
    Fixture f;

    // Gives an empty object when nothing was sent, so a comparison of the body fails with a
    // readable difference instead of reading from an empty array.
    QJsonObject lastPut()
    {
        const QJsonArray puts = f.service.requests("PUT", "/user/me");
        return puts.isEmpty() ? QJsonObject() : social::bodyOf(puts.last());
    }

    // Waits first for a new PUT and then for the page to finish with the reply. With the second
    // wait alone, a save that sent nothing would pass, and lastPut() would return an older body.
    // The guarded pointer is needed because a successful save deletes the page during the wait.
    void saveAndWait(EditProfile *page)
    {
        const int before = f.service.requests("PUT", "/user/me").size();
        QPointer<EditProfile> alive(page);
        page->save();
        QTRY_VERIFY_WITH_TIMEOUT(f.service.requests("PUT", "/user/me").size() > before, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!alive || !alive->busy(), 5000);
    }

private slots:
    void initTestCase() { QVERIFY2(f.start(), qPrintable(f.service.error())); }
    void init() { QVERIFY(f.begin()); }

    void editBodyHasPhoneAndBioAlwaysNameAndHandleOnlyWhenChanged()
    {
        auto *page = f.push(new EditProfile);
        auto *name = f.find<Field>("nameField");
        auto *bio = f.find<Field>("bioField");
        auto *phone = f.find<Field>("phoneField");
        QVERIFY(name && bio && phone);
        // A name typed and put back is not a change, and its warning goes.
        name->setText("Ana B");
        // isVisibleTo() asks whether the note would show if the page did, so the answer does not
        // depend on the window being on screen yet.
        QVERIFY(f.find<TextView>("nameNote")->isVisibleTo(page));
        QCOMPARE(f.find<TextView>("nameNote")->text(), QString("Depois de trocar, o nome só pode mudar de novo em 7 dias."));
        name->setText("Ana");
        QVERIFY(!f.find<TextView>("nameNote")->isVisibleTo(page));
        bio->setText("  nova bio  ");
        phone->setText("");
        QPointer<EditProfile> alive(page);
        saveAndWait(page);
        const QJsonObject body = lastPut();
        // keys() returns the names sorted, so this list is complete: neither nickname nor username
        // was sent. The emptied phone is sent as an empty string and the blanks around the bio are
        // kept.
        QCOMPARE(body.keys(), QStringList({"bio", "phone"}));
        QCOMPARE(body["bio"].toString(), QString("  nova bio  "));
        QCOMPARE(body["phone"].toString(), QString(""));
        // Saved: the notice, the page closes, the session has the new bio.
        QTRY_VERIFY(!alive);
        QCOMPARE(Session::instance()->user()["bio"].toString(), QString("  nova bio  "));
    }

    // The name field is sent as "nickname" and the handle field as "username". After the save both
    // are locked for their waiting times, 7 and 30 days.
    void changedNameAndHandleAreSentUntrimmed()
    {
        auto *page = f.push(new EditProfile);
        f.find<Field>("nameField")->setText(" Ana Clara ");
        f.find<Field>("handleField")->setText("ana.clara");
        QCOMPARE(f.find<TextView>("handleNote")->text(), QString("Depois de trocar, o @ só pode mudar de novo em 30 dias."));
        saveAndWait(page);
        const QJsonObject body = lastPut();
        QCOMPARE(body["nickname"].toString(), QString(" Ana Clara "));
        QCOMPARE(body["username"].toString(), QString("ana.clara"));
        QTRY_COMPARE(Session::instance()->user()["username"].toString(), QString("ana.clara"));
        // The service now locks both: a new page shows the waiting texts.
        auto *again = f.push(new EditProfile);
        // Takes the last match because children are listed in the order they were added, which
        // makes it the field of the newest page.
        QCOMPARE(f.nav->findChildren<TextView *>("nameNote").last()->text(),
                 QString("Você poderá trocar o nome de novo em 7 dias."));
        QCOMPARE(f.nav->findChildren<TextView *>("handleNote").last()->text(),
                 QString("Você poderá trocar o @ de novo em 30 dias."));
        QVERIFY(!f.nav->findChildren<Field *>("nameField").last()->isEnabled());
        Q_UNUSED(again);
    }

    // The safe-text view puts invisible separators before combining marks;
    // they are for display and never go to the service.
    void safeTextRewriteIsNeverSent()
    {
        // A star followed by a combining accent: safeText() puts a zero-width space (U+200B)
        // between them, and typedText() must take it out again to give back the same string.
        const QString raw = QString::fromUtf8("★\u0301 Ana");
        const QString shown = Format::safeText(raw);
        QVERIFY(shown != raw);
        QCOMPARE(EditProfile::typedText(shown), raw);
        int status = 0;
        // Stores the bio at the service directly, past the edit page. The session knows nothing of
        // it until the refresh below, and the edit page takes its text from the session.
        f.service.call("PUT", "/user/me", {{"bio", raw}}, &status, Session::instance()->token().toUtf8());
        QCOMPARE(status, 200);
        bool refreshed = false;
        Session::instance()->refresh(nullptr, [&](const ApiResult &) { refreshed = true; });
        QTRY_VERIFY(refreshed);
        auto *page = f.push(new EditProfile);
        QVERIFY(f.find<Field>("bioField")->text().contains(QChar(0x200B)));
        // Nothing was edited, yet the bio goes out, as it does with every save. The body must hold
        // the raw text although the field shows the separators.
        saveAndWait(page);
        QCOMPARE(lastPut()["bio"].toString(), raw);
    }

    // Any part of a day counts as a whole one: 49 hours are two days and one hour and give 3,
    // while exactly 48 hours give 2. A past, unreadable or absent date gives 0, which means no
    // lock.
    void daysLeft_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("days");
        const QDateTime now = QDateTime::fromString("2026-03-10T12:00:00Z", Qt::ISODate);
        QTest::newRow("one hour") << QJsonValue(now.addSecs(3600).toString(Qt::ISODate)) << 1;
        QTest::newRow("49 hours") << QJsonValue(now.addSecs(49 * 3600).toString(Qt::ISODate)) << 3;
        QTest::newRow("exactly 2 days") << QJsonValue(now.addDays(2).toString(Qt::ISODate)) << 2;
        QTest::newRow("past") << QJsonValue(now.addSecs(-60).toString(Qt::ISODate)) << 0;
        QTest::newRow("unparsable") << QJsonValue("amanhã") << 0;
        QTest::newRow("absent") << QJsonValue() << 0;
    }
    void daysLeft()
    {
        QFETCH(QJsonValue, value);
        QFETCH(int, days);
        // The current time is passed in, so the result does not depend on the clock of the
        // machine. It must be the same instant the data rows were built from.
        QCOMPARE(EditProfile::daysLeft(value, QDateTime::fromString("2026-03-10T12:00:00Z", Qt::ISODate)), days);
    }

    void switchWritesOneKeyAndMovesAfterRefresh()
    {
        auto *page = f.push(new Profile);
        auto *box = f.find<QCheckBox>("switch_notifyWhatsapp");
        QVERIFY(box && !box->isChecked());
        // The whole row takes the tap, as a switch tile does.
        QWidget *row = f.find("rowSwitch_notifyWhatsapp");
        // The box has to lie inside the row for the next click to mean anything: it is sent to the
        // row itself, near the left edge, and not to the box.
        QVERIFY(row && row->isAncestorOf(box));
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(24, row->height() / 2));
        // It stays where the record has it until the refreshed record says so.
        QTRY_COMPARE(f.service.requests("PUT", "/user/me").size(), 1);
        // Compared as a whole object: a switch sends its own key only, and must not write back
        // other settings that may have changed elsewhere.
        QCOMPARE(lastPut(), QJsonObject({{"notifyWhatsapp", true}}));
        // The box is looked up anew on each try, because the refreshed record rebuilds the page
        // and the earlier pointer may no longer be valid.
        QTRY_VERIFY(f.find<QCheckBox>("switch_notifyWhatsapp")->isChecked());
        Q_UNUSED(page);
    }

    void ownProfileRowsForAViewer()
    {
        f.push(new Profile);
        QVERIFY(f.find("chipViewer"));
        // find() also returns hidden widgets, so null means that the chips and sections for other
        // roles were not built at all.
        QVERIFY(!f.find("chipStreamer") && !f.find("chipPlatform"));
        QVERIFY(f.find("goLiveButton"));
        QVERIFY(!f.find("sectionStreamer") && !f.find("sectionPlatform"));
        QVERIFY(f.find("agencyInvite"));
        // Absent nearbyVisible would read on; here it is true, push true.
        QVERIFY(f.find<QCheckBox>("switch_nearbyVisible")->isChecked());
    }

    // The sizes are binary: 5242880 is 5 times 1048576 and 2147483648 is 2 times 1073741824. The
    // small values carry one decimal, while 15 MB has none.
    void cacheText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("size");
        QTest::newRow("5 MB") << qint64(5242880) << "5.0 MB";
        QTest::newRow("15 MB") << qint64(15728640) << "15 MB";
        QTest::newRow("2 GB") << qint64(2147483648) << "2.0 GB";
    }
    void cacheText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, size);
        // The space in front and the full stop behind pin down the whole number, so "5.0 MB" could
        // not match the end of "15.0 MB".
        QVERIFY(Profile::cacheText(bytes).contains(" " + size + "."));
    }

    // The cache row measures again whenever the page shows: what was
    // watched while it was hidden counts.
    void cacheSizeCountsWhatWasWatchedSince()
    {
        auto *page = f.push(new Profile);
        QTRY_VERIFY(page->cacheSize().has_value());
        const qint64 before = *page->cacheSize(); // pictures earlier tests kept
        // Keeps the starting size small beside the 2516582 bytes written below, so the video
        // decides what the row shows.
        QVERIFY(before < 100000);
        // A page opened from the tab's own row, as from its gear.
        QPointer<QWidget> opener = f.find("rowLogout");
        opener->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), opener.data());
        // Any page on top will do; its only task is to hide the profile while the file is written.
        f.push(new QWidget);
        QVERIFY(QDir().mkpath(AppCache::videoFolder()));
        QFile watched(AppCache::videoFolder() + "/watched.mp4");
        QVERIFY(watched.open(QIODevice::WriteOnly));
        watched.write(QByteArray(2516582, 'v'));
        watched.close();
        // Showing the profile again is what starts the new measurement.
        f.nav->pop();
        QTRY_VERIFY(page->cacheSize().value_or(-1) >= before + 2516582); // and pictures the tab loaded
        // Looks up row and subtitle on each call, since the wait repeats it and either may be
        // absent at first. A missing one gives an empty text, which simply does not match.
        const auto cacheLine = [this] {
            QWidget *row = f.find("rowCache");
            auto *subtitle = row ? row->findChild<TextView *>("rowSubtitle") : nullptr;
            return subtitle ? subtitle->text() : QString();
        };
        // 2516582 bytes divided by 1048576 are just under 2.4, which the row rounds to one
        // decimal.
        QTRY_VERIFY2(cacheLine().contains(" 2.4 MB."), qPrintable(cacheLine()));
        // The new size did not rebuild the tab under the focus given back.
        QVERIFY(opener);
        QCOMPARE(QApplication::focusWidget(), opener.data());
        // The folder is shared with the other tests, which would otherwise measure this file as
        // well.
        QFile::remove(watched.fileName());
    }

    void changePasswordEmptyReplyIsSuccessAndWrongCurrentStays()
    {
        auto *page = f.push(new ChangePassword);
        QPointer<ChangePassword> alive(page);
        f.find<Field>("currentPassword")->setText("errada");
        f.find<Field>("newPassword")->setText("nova1234");
        page->save();
        QTRY_VERIFY(f.Fixture::shows("A senha atual está incorreta."));
        // A wrong current password leaves the page open and idle, so the same fields can be
        // corrected and sent again.
        QVERIFY(alive && !page->busy());
        f.find<Field>("currentPassword")->setText("tamvo123");
        page->save();
        // The service answers 204 with no body: still a success.
        QTRY_VERIFY(!alive);
        QVERIFY(Fixture::shows("Senha alterada. Os outros aparelhos foram desconectados."));
        // Changing the password signs out the other devices only; this session keeps its user.
        QVERIFY(Session::instance()->hasUser());
    }

    void deleteAccountCancelSendsNothingConfirmSignsOut()
    {
        auto *page = f.push(new DeleteAccount);
        f.find<Field>("deletePassword")->setText("tamvo123");
        page->remove();
        QVERIFY(f.confirm(false));
        // A request that must not happen cannot be waited for, so the test allows 50 ms for one to
        // show up.
        QTest::qWait(50);
        QCOMPARE(f.service.requests("DELETE", "/user/me").size(), 0);
        // The same page is used again without retyping, so cancelling must leave both the page and
        // the password as they were.
        page->remove();
        QVERIFY(f.confirm(true));
        QTRY_COMPARE(f.service.requests("DELETE", "/user/me").size(), 1);
        QCOMPARE(social::bodyOf(f.service.requests("DELETE", "/user/me").first()), QJsonObject({{"password", "tamvo123"}}));
        // The session is cleared only after the service has answered, hence the wait here and not
        // right after the confirmation.
        QTRY_VERIFY(Session::instance()->token().isNull());
        QVERIFY(!Session::instance()->hasUser());
    }

    // The service's yes ends the account even when the page was closed
    // while the request was on its way.
    void deleteAccountClearsTheSessionAfterThePageClosed()
    {
        // The answer is held back 300 ms so that the pop below surely comes first. Clearing the
        // session therefore must not depend on the page still being there.
        f.service.set({{"delayMs", QJsonObject{{"/user/me", 300}}}});
        auto *page = f.push(new DeleteAccount);
        f.find<Field>("deletePassword")->setText("tamvo123");
        page->remove();
        QVERIFY(f.confirm(true));
        f.nav->pop();
        QTRY_COMPARE(f.service.requests("DELETE", "/user/me").size(), 1);
        QTRY_VERIFY(Session::instance()->token().isNull());
        QVERIFY(!Session::instance()->hasUser());
        // Takes the delay off again, so that later requests to this route are answered at their
        // usual speed.
        f.service.set({{"delayMs", QJsonValue()}});
    }

    // The Profile tab follows a new language where it stands, scroll included.
    void profileFollowsTheLanguageInPlace()
    {
        // A low window makes the page taller than its view; without a scroll range the position
        // check would compare 0 with 0.
        f.nav->resize(600, 500);
        auto *page = f.push(new Profile);
        auto *scroll = page->findChild<QScrollArea *>("profileScroll");
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 200);
        scroll->verticalScrollBar()->setValue(150);
        // The language is set for the whole process. The guard restores it even when a failing
        // check leaves the function early.
        auto back = qScopeGuard([] { I18n::instance()->set("pt"); });
        auto *language = page->findChild<LanguageButton *>("languageButton");
        QVERIFY(language);
        // The menu belongs to the caller, so the pointer here deletes it. Triggering its action
        // chooses the language without opening the menu on screen.
        std::unique_ptr<QMenu> menu(language->buildMenu());
        menu->findChild<QAction *>("language_en")->trigger();
        auto *edit = page->findChild<QAbstractButton *>("editProfileButton");
        // The same button object is read after both language changes, which shows that its text
        // was replaced in place and the page was not rebuilt.
        QCOMPARE(edit->text(), QString("Edit profile"));
        QVERIFY(Fixture::shows("Language"));
        QVERIFY(!Fixture::shows("Idioma"));
        QCOMPARE(scroll->verticalScrollBar()->value(), 150);
        QCOMPARE(f.nav->current(), page);
        I18n::instance()->set("pt");
        QCOMPARE(edit->text(), QString("Editar perfil"));
    }

    // A new session record rebuilds the page where the user was.
    void profileKeepsItsScrollWhenTheSessionChanges()
    {
        f.nav->resize(600, 500);
        auto *page = f.push(new Profile);
        auto *scroll = page->findChild<QScrollArea *>("profileScroll");
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 200);
        scroll->verticalScrollBar()->setValue(180);
        // The spy is set up before the refresh, so the redraw cannot be missed. The position is
        // compared only after that signal, once the rebuilt page is in place.
        QSignalSpy redrawn(page, &Profile::redrawn);
        Session::instance()->refresh();
        QVERIFY(redrawn.wait(5000));
        QCOMPARE(scroll->verticalScrollBar()->value(), 180);
    }

    // Settings rows show their whole subtitles (the cache row's arrives
    // late and wraps) at every width, scrolled down or not.
    void rowSubtitlesAreWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 380;
        QTest::newRow("middle") << 700;
        QTest::newRow("wide") << 1300;
    }
    void rowSubtitlesAreWhole()
    {
        QFETCH(int, width);
        f.nav->resize(width, 560);
        auto *page = f.push(new Profile);
        auto *scroll = page->findChild<QScrollArea *>("profileScroll");
        // The cache subtitle appears only after its size was measured. Checking the rows earlier
        // would leave out the one most likely to wrap.
        QTRY_VERIFY(f.find("rowCache") && f.find("rowCache")->findChild<TextView *>("rowSubtitle"));
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTRY_COMPARE(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());
        const auto subtitles = page->findChildren<TextView *>("rowSubtitle");
        QVERIFY(!subtitles.isEmpty());
        for (TextView *text : subtitles) {
            QVERIFY2(!text->isElided(), qPrintable(text->text()));
            // A text can be cut off at the bottom without being elided, so its height is also
            // compared with what it needs at its current width.
            QVERIFY2(text->height() >= text->heightForWidth(text->width()), qPrintable(text->text()));
        }
    }

    void ownProfileAsksToConfirmTheEmail_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<bool>("banner");
        QTest::newRow("unconfirmed") << "theo@tamvo.test" << true;
        QTest::newRow("confirmed") << "ana@tamvo.test" << false;
    }
    void ownProfileAsksToConfirmTheEmail()
    {
        QFETCH(QString, who);
        QFETCH(bool, banner);
        // A second sign-in that replaces the one from init(), so that each row runs with its own
        // account.
        QVERIFY(f.begin(who));
        auto *page = f.push(new Profile);
        auto *shown = page->findChild<QWidget *>("emailVerifyBanner");
        // A banner that was never built and one that is merely hidden both count as not shown.
        QCOMPARE(shown != nullptr && shown->isVisible(), banner);
    }

    // The refusal comes from the service after the confirmation. The user stays signed in, and the
    // page is no longer busy, so another attempt is possible.
    void deleteAccountWrongPasswordKeepsUser()
    {
        auto *page = f.push(new DeleteAccount);
        f.find<Field>("deletePassword")->setText("errada");
        page->remove();
        QVERIFY(f.confirm(true));
        QTRY_VERIFY(Fixture::shows("Senha incorreta."));
        QVERIFY(Session::instance()->hasUser());
        QVERIFY(!page->busy());
    }

    void blockedAccountsSearchAndUnblock()
    {
        const QByteArray token = Session::instance()->token().toUtf8();
        // Both blocks are made straight at the service before the page is pushed, so its first
        // load already contains them.
        f.service.call("POST", "/user/3/block", {}, nullptr, token);
        f.service.call("POST", "/user/4/block", {}, nullptr, token);
        auto *page = f.push(new BlockedAccounts);
        QTRY_VERIFY(page->rows().has_value());
        QCOMPARE(page->rows()->size(), 2);
        // Typing filters the list under a field that stays: focus and caret
        // are where the keys left them.
        QPointer<QLineEdit> field = f.find<QLineEdit>("blockedSearch");
        TAMVO_VERIFY_SEEN(field);
        field->setFocus();
        QTest::keyClicks(field, "lun");
        QTRY_VERIFY(f.find("blocked_3") && !f.find("blocked_4"));
        // Typing "@" at the start gives "@lun" with the caret at 1. Had the filter rebuilt the
        // field or set its text again, the pointer would be null or the caret would have moved.
        QTest::keyClick(field, Qt::Key_Home);
        QTest::keyClicks(field, "@");
        QVERIFY(field);
        QCOMPARE(f.find<QLineEdit>("blockedSearch"), field.data());
        QCOMPARE(field->text(), QString("@lun"));
        QCOMPARE(field->cursorPosition(), 1);
        QTRY_VERIFY(f.find("blocked_3") && !f.find("blocked_4"));
        // The search ignores blanks around the text, a leading "@" and upper case, so this finds
        // the same account as "lun".
        page->setSearch("  @LUN ");
        QVERIFY(f.find("blocked_3") && !f.find("blocked_4"));
        page->setSearch("zzz");
        QVERIFY(Fixture::shows("Ninguém encontrado"));
        page->setSearch("luna");
        page->unblock("3");
        QVERIFY(f.confirm(true));
        // User 4 is still blocked but does not match "luna". The list is therefore not empty, only
        // filtered to nothing, and the search field must stay.
        QTRY_COMPARE(page->rows()->size(), 1);
        QCOMPARE(f.service.requests("DELETE", "/user/3/block").size(), 1);
        QTRY_VERIFY(Fixture::shows("Ninguém encontrado"));
        QVERIFY(f.find("blockedSearch"));
    }

    void blockedAccountsEmpty()
    {
        auto *page = f.push(new BlockedAccounts);
        QTRY_VERIFY(page->rows().has_value());
        QVERIFY(Fixture::shows("Você não bloqueou ninguém."));
        // With nobody blocked the field exists but is hidden, and the text differs from the one
        // for a search without a match.
        QVERIFY(!f.find("blockedSearch")->isVisibleTo(page));
    }

    // One account's blocks must not mark users for the next account.
    void blockedNowIsEmptiedAtSignOut()
    {
        // Emptying it is no block: listeners take the last id of a change.
        Report::blockedNow()->append("3");
        // Both spies start after the append above, so its own signal is not counted and a changed
        // signal seen here could only come from the sign-out.
        QSignalSpy changed(Report::blockedNow(), &BlockedNow::changed);
        QSignalSpy reset(Report::blockedNow(), &BlockedNow::reset);
        QVERIFY(f.clearSession());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(reset.count(), 1);
        QVERIFY(Report::blockedNow()->value().isEmpty());
    }
};

TAMVO_TEST_MAIN(TestSocialProfile)
#include "tst_social_profile.moc"
