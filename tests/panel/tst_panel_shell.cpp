// The panel frame: layouts by window size, sections through the
// unsaved-changes guard, the content stack and back requests, the drawer,
// the settings page and the view switcher.
#include "PanelTest.h"

#include "panel/MenuFooter.h"
#include "panel/SettingsPage.h"
#include "ui/UiPanels.h"

using namespace paneltest;

namespace {

// A section page that counts how often it was built.
struct ShellBuilds {
    // Keyed by the bare section or tab key, without the "page_" prefix. It is cleared in init(),
    // so every count a test reads belongs to that test function or data row alone.
    QHash<QString, int> count;
    // Builds nothing itself: the returned closure does, so a count goes up only when the panel
    // asks for the page. The object name, "page_users" for "users", is how tests find the page
    // again.
    std::function<QWidget *()> page(const QString &key)
    {
        // The closure holds a pointer to this object and its own copy of the key, so the
        // ShellBuilds must stay alive as long as a builder can still be called.
        return [this, key] {
            ++count[key];
            auto *w = new QWidget;
            w->setObjectName(QStringLiteral("page_") + key);
            return w;
        };
    }
};

} // namespace

// Each test opens a real PanelShell or page on the fixture's navigation stack, drives it by
// resizes, clicks and go(), then checks what is on show. The fixture, build counts and badge are
// shared by all tests, and Ui::panelDirty() is the common unsaved-edits flag that decides whether
// the guard asks.
class TestPanelShell : public QObject {
    Q_OBJECT
    Fixture f;
    ShellBuilds builds;
    // Handed to the "agencies" item by address, so setting it while a shell is open must reach the
    // button that is already built.
    IntNotifier badge;

    // Four sections and three settings tabs. Tab keys are bare here; go() reaches them as
    // "settings:catalog" and the like. "home" passes true after its builder and is expected inside
    // a pageFrame when wide, while "users" leaves that out and shows as its bare page.
    PanelShell::Config config(const QString &initial = QStringLiteral("home"), std::optional<QString> subtitle = {})
    {
        PanelShell::Config c;
        c.title = QStringLiteral("Painel administrativo");
        c.subtitle = subtitle;
        c.initial = initial;
        c.items = {{"home", 0xe66b, "Início", builds.page("home"), true},
                   {"users", 0xea21, "Usuários", builds.page("users")},
                   {"agencies", 0xf233, "Agências", builds.page("agencies"), false, &badge},
                   {"finance", 0xf092, "Financeiro", builds.page("finance"), true}};
        c.settings = {{"general", 0xe429, "Geral", builds.page("general")},
                      {"payments", 0xef63, "Pagamentos", builds.page("payments")},
                      {"catalog", 0xe8f6, "Catálogo", builds.page("catalog")}};
        return c;
    }

    // The window gets its size before the shell exists, so the shell's first layout is already the
    // one under test. The second event pass gives work queued during the first a chance to run.
    PanelShell *open(const QSize &size, PanelShell::Config c)
    {
        f.resize(size);
        auto *shell = new PanelShell(std::move(c));
        f.nav->push(shell);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return shell;
    }

    // The page at the bottom of the content stack, not the top one, so pages pushed over a section
    // don't change the result. Null in the narrow layout, where content() is null.
    static QWidget *contentRoot(PanelShell *shell)
    {
        return shell->content() ? shell->content()->widget(0) : nullptr;
    }

    // Looks at both button kinds, since the settings entry is not a PanelMenuButton. Comparing the
    // result with a one-element list therefore proves that entry is highlighted and that nothing
    // else is.
    static QStringList selectedMenu(QWidget *menu)
    {
        QStringList out;
        for (auto *b : menu->findChildren<PanelMenuButton *>())
            if (b->isSelected())
                out << b->label();
        for (auto *b : menu->findChildren<MenuIconButton *>())
            if (b->action().selected)
                out << b->action().label;
        return out;
    }

    // For moves that should meet no question. Where the guard is expected, tests call shell->go()
    // themselves and follow it with f.answer().
    void go(PanelShell *shell, const QString &key)
    {
        shell->go(key);
        QCoreApplication::processEvents();
    }

private slots:
    // A failure here makes Qt Test skip every test in the class, so the service's own error text
    // is put in the message.
    void initTestCase() { QVERIFY2(f.start(), qPrintable(f.service.error())); }
    // Qt Test runs this before every test function and again before each data row. Without the
    // resets, builds from an earlier row would break checks such as "home built once".
    void init()
    {
        QVERIFY(f.begin());
        builds.count.clear();
        badge.set(0);
    }

    // The rows sit on both sides of each limit: 1180 against 1179 for the full menu, and 899 just
    // under the wide layout. 1400 by 499 has ample width, so only its height can make it narrow.
    // The menu width of 0 is not read for narrow rows.
    void layoutBySize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<int>("menuWidth");
        QTest::newRow("wide, full menu") << QSize(1400, 900) << true << 248;
        QTest::newRow("1180 wide: full menu") << QSize(1180, 800) << true << 248;
        QTest::newRow("1179 wide: compact menu") << QSize(1179, 800) << true << 76;
        QTest::newRow("899 wide: narrow") << QSize(899, 900) << false << 0;
        QTest::newRow("short side under 500: narrow") << QSize(1400, 499) << false << 0;
    }
    void layoutBySize()
    {
        QFETCH(QSize, size);
        QFETCH(bool, wide);
        QFETCH(int, menuWidth);
        PanelShell *shell = open(size, config());
        QCOMPARE(shell->isWide(), wide);
        if (wide) {
            QTRY_COMPARE(shell->menuColumn()->width(), menuWidth);
            const auto buttons = shell->menuColumn()->findChildren<PanelMenuButton *>();
            // One button for each item in config(); the settings entry is not counted.
            QCOMPARE(buttons.size(), 4);
            // Compact: icons alone with the label as tooltip.
            QCOMPARE(buttons.first()->isCompact(), menuWidth == 76);
            QCOMPARE(buttons.first()->toolTip().isEmpty(), menuWidth != 76);
            QCOMPARE(contentRoot(shell)->objectName(), QString("pageFrame"));
        } else {
            QVERIFY(!shell->content());
            QVERIFY(f.shown("panelDrawerButton"));
            // The body is the first section straight from its builder.
            QVERIFY(shell->findChild<QWidget *>("page_home"));
            QVERIFY(!shell->findChild<QWidget *>("pageFrame"));
        }
        // Crossing 1180 only switches the menu; the content keeps its pages.
        if (wide) {
            // The extra page is a marker: a stack rebuilt by the resize would hold one page again
            // instead of two.
            shell->content()->push(new QWidget);
            // Moves to the other side of 1180 while staying wide: 1400 and 1180 go down to 1000
            // and must turn compact, 1179 goes up to 1300 and must turn full.
            f.resize(QSize(size.width() < 1180 ? 1300 : 1000, 800));
            QCOMPARE(shell->isCompact(), size.width() >= 1180);
            QCOMPARE(shell->content()->count(), 2);
        }
    }

    // Refusing must leave the section, its page and the unsaved flag as they were. Accepting moves
    // on and clears the flag, so the next move isn't questioned again.
    void goPassesTheGuard()
    {
        PanelShell *shell = open({1400, 900}, config());
        go(shell, "users");
        QCOMPARE(shell->current(), QString("users"));
        Ui::panelDirty()->set(true);
        shell->go("finance");
        QVERIFY(f.answer(false));
        QCOMPARE(shell->current(), QString("users"));
        QVERIFY(Ui::panelDirty()->value());
        QVERIFY(shell->findChild<QWidget *>("page_users"));
        // Asked anew, because a refusal drops the request instead of keeping it for later.
        shell->go("finance");
        QVERIFY(f.answer(true));
        QTRY_COMPARE(shell->current(), QString("finance"));
        QVERIFY(!Ui::panelDirty()->value());
        QCOMPARE(selectedMenu(shell->menuColumn()), QStringList{"Financeiro"});
    }

    // "general" does exist, but only as a settings tab, so go() must not find it without
    // "settings:" in front.
    void unknownKeysAreIgnored_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("no such section") << "withdrawals";
        QTest::newRow("settings tab without prefix") << "general";
    }
    void unknownKeysAreIgnored()
    {
        QFETCH(QString, key);
        PanelShell *shell = open({1400, 900}, config());
        // Set so that a guard run by mistake would show itself as a dialog.
        Ui::panelDirty()->set(true);
        bool done = false;
        // The callback has to run even though nothing changes, and within the call itself: done is
        // checked before any events are processed.
        shell->go(key, [&] { done = true; });
        QVERIFY(done);
        QCoreApplication::processEvents();
        QVERIFY(!f.dialog());
        QCOMPARE(shell->current(), QString("home"));
        // Still the single build from opening, so the ignored key didn't rebuild the current
        // section either.
        QCOMPARE(builds.count.value("home"), 1);
    }

    // Choosing the section already on show is a real move: pages pushed over it go and its builder
    // runs again, once for each go(). A settings tab behaves differently and ignores being chosen
    // twice.
    void sameSectionStartsAfresh()
    {
        PanelShell *shell = open({1400, 900}, config());
        go(shell, "users");
        shell->content()->push(new QWidget);
        QCOMPARE(shell->content()->count(), 2);
        go(shell, "users");
        QTRY_COMPARE(shell->content()->count(), 1);
        QCOMPARE(builds.count.value("users"), 2);
    }

    // An unknown tab still opens the settings page and falls back to "general", the first tab,
    // whereas an unknown section key is ignored altogether.
    void settingsTabs_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("tab");
        QTest::newRow("wide, catalogue") << QSize(1400, 900) << "settings:catalog" << "catalog";
        QTest::newRow("wide, unknown tab") << QSize(1400, 900) << "settings:nope" << "general";
        QTest::newRow("narrow, catalogue") << QSize(700, 900) << "settings:catalog" << "catalog";
    }
    void settingsTabs()
    {
        QFETCH(QSize, size);
        QFETCH(QString, key);
        QFETCH(QString, tab);
        PanelShell *shell = open(size, config());
        // Taken after the shell is open, so the narrow case can demand exactly one more page on
        // the app's stack.
        const int pages = f.nav->count();
        go(shell, key);
        SettingsPage *settings = nullptr;
        if (shell->isWide()) {
            // The assignment is repeated on each try: the cast gives null while the old section is
            // still at the root, and settings keeps the pointer once it succeeds.
            QTRY_VERIFY(settings = qobject_cast<SettingsPage *>(contentRoot(shell)));
            // "Configurações" is highlighted while the settings page shows.
            QCOMPARE(selectedMenu(shell->menuColumn()), QStringList{"Configurações"});
        } else {
            QTRY_COMPARE(f.nav->count(), pages + 1);
            QVERIFY(settings = f.nav->currentWidget()->findChild<SettingsPage *>());
            // In the narrow layout the settings page lies over the shell on the app's stack, so
            // the shell's own section doesn't change.
            QCOMPARE(shell->current(), QString("home"));
        }
        QCOMPARE(settings->tab(), tab);
        QCOMPARE(settings->tabPage()->objectName(), "page_" + tab);
    }

    // When narrow, the shell's body stays the first item, "home", whatever the initial key is.
    // Another initial section is pushed over it in a panelPageHost, so going back from it lands on
    // the shell and not outside the panel.
    void narrowStartPushesTheInitialSection()
    {
        PanelShell *shell = open({700, 900}, config("users"));
        QTRY_COMPARE(f.nav->currentWidget()->objectName(), QString("panelPageHost"));
        QVERIFY(f.nav->currentWidget()->findChild<QWidget *>("page_users"));
        QVERIFY(shell->findChild<QWidget *>("page_home"));
        QCOMPARE(shell->current(), QString("home"));
        // The pushed page closes back to the shell.
        f.nav->back();
        QTRY_COMPARE(f.nav->currentWidget(), shell);
    }

    // The wide counterpart: the initial section goes straight into the content stack, and nothing
    // is pushed on the app's stack.
    void wideStartShowsTheInitialSection()
    {
        PanelShell *shell = open({1400, 900}, config("users"));
        QCOMPARE(shell->current(), QString("users"));
        QCOMPARE(contentRoot(shell)->objectName(), QString("page_users"));
        QCOMPARE(f.nav->currentWidget(), shell);
    }

    void narrowDrawer()
    {
        PanelShell *shell = open({700, 900}, config());
        go(shell, "users");
        QTRY_COMPARE(f.nav->currentWidget()->objectName(), QString("panelPageHost"));
        f.nav->back();
        QTRY_COMPARE(f.nav->currentWidget(), shell);
        press(f.shown("panelDrawerButton"));
        QVERIFY(shell->isDrawerOpen());
        QWidget *drawerMenu = shell->findChild<QWidget *>("panelDrawerMenu");
        QVERIFY(drawerMenu);
        QCOMPARE(drawerMenu->width(), PanelShell::drawerWidth);
        // Inside the drawer nothing is highlighted, "Configurações" included.
        QVERIFY(selectedMenu(drawerMenu).isEmpty());
        // "home" asks the guard, then only closes the drawer.
        Ui::panelDirty()->set(true);
        // Compared at the end to show that "home", already the shell's body, adds no page of its
        // own.
        const int pages = f.nav->count();
        shell->go("home");
        QVERIFY(f.answer(true));
        QTRY_VERIFY(!shell->isDrawerOpen());
        QCOMPARE(f.nav->count(), pages);
    }

    // Back is offered from the inside out: first the content stack's pushed page, then the
    // settings page with its guard, and only then the panel itself.
    void backRequests()
    {
        PanelShell *shell = open({1400, 900}, config());
        auto *inner = new QWidget;
        shell->content()->push(inner);
        // The content stack closes its own page first.
        QVERIFY(f.nav->back());
        QCOMPARE(shell->content()->count(), 1);
        QCOMPARE(f.nav->currentWidget(), shell);
        // The settings page at the root refuses while edits are unsaved.
        go(shell, "settings");
        Ui::panelDirty()->set(true);
        // True although nothing closes yet: the request counts as handled once the guard has taken
        // it up.
        QVERIFY(f.nav->back());
        QVERIFY(f.answer(true));
        // A fixed wait, because the shell is already the current page and a QTRY check would pass
        // at once. This leaves time for a wrongly queued close to show up.
        QTest::qWait(50);
        QCOMPARE(f.nav->currentWidget(), shell);
        // Nothing left to handle: the panel closes.
        QVERIFY(f.nav->back());
        QTRY_VERIFY(f.nav->currentWidget() != shell);
    }

    // Three pages are stacked: the fixture's own, a plain widget and the shell. Once accepted,
    // back() drops to the first one and takes the widget under the shell along, so it does more
    // than a single pop. A refusal leaves all three.
    void backToTheApp()
    {
        f.nav->push(new QWidget);
        PanelShell *shell = open({1400, 900}, config());
        QCOMPARE(f.nav->count(), 3);
        Ui::panelDirty()->set(true);
        shell->back();
        QVERIFY(f.answer(false));
        QCOMPARE(f.nav->count(), 3);
        shell->back();
        QVERIFY(f.answer(true));
        QTRY_COMPARE(f.nav->count(), 1);
    }

    // PanelNav::open works from any widget inside the panel and reports whether it found one.
    // Called from the fixture's own page it returns false; called from the content's root page it
    // changes section.
    void panelNavOutsideAPanelDoesNothing()
    {
        QVERIFY(!PanelNav::open(f.nav->currentWidget(), "users"));
        PanelShell *shell = open({1400, 900}, config());
        QVERIFY(PanelNav::open(contentRoot(shell), "users"));
        QTRY_COMPARE(shell->current(), QString("users"));
    }

    // A missing subtitle and an empty one differ only in the narrow bar: missing falls back to the
    // title, empty leaves the bar blank. Neither adds a line to the wide menu.
    void subtitle_data()
    {
        QTest::addColumn<std::optional<QString>>("subtitle");
        QTest::addColumn<bool>("menuLine");
        QTest::addColumn<QString>("barTitle");
        QTest::newRow("none") << std::optional<QString>() << false << "Painel administrativo";
        QTest::newRow("empty") << std::optional<QString>(QString()) << false << "";
        QTest::newRow("trade name") << std::optional<QString>("Agência Estrela") << true << "Agência Estrela";
    }
    void subtitle()
    {
        QFETCH(std::optional<QString>, subtitle);
        QFETCH(bool, menuLine);
        QFETCH(QString, barTitle);
        PanelShell *wide = open({1400, 900}, config("home", subtitle));
        QCOMPARE(wide->menuColumn()->findChild<QWidget *>("panelSubtitle") != nullptr, menuLine);
        QCOMPARE(wide->menuColumn()->findChild<TextView *>("panelTitle")->text(), QString("PAINEL ADMINISTRATIVO"));
        f.nav->pop();
        PanelShell *narrow = open({700, 900}, config("home", subtitle));
        QCOMPARE(narrow->findChild<TextView *>("panelAppBarTitle")->text(), barTitle);
    }

    // Both widths give the wide layout; they fall on either side of 1180, so one row has icons
    // alone and the other has labels.
    void menuBadge_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("compact") << 1100;
        QTest::newRow("full") << 1400;
    }
    void menuBadge()
    {
        QFETCH(int, width);
        PanelShell *shell = open({width, 900}, config());
        PanelMenuButton *agencies = nullptr;
        for (auto *b : shell->menuColumn()->findChildren<PanelMenuButton *>())
            if (b->label() == QString("Agências"))
                agencies = b;
        QVERIFY(agencies);
        QVERIFY(agencies->badgeBox().isEmpty());
        // Set after the shell is built, so the button has to follow the notifier and not just read
        // it once.
        badge.set(150);
        QCOMPARE(agencies->badgeCount(), 150);
        const QRectF box = agencies->badgeBox();
        QVERIFY(!box.isEmpty());
        QCOMPARE(box.height(), 18.0);
        if (agencies->isCompact()) {
            // Over the icon's top right corner, drawn outside the icon.
            QVERIFY(box.top() < (PanelMenuButton::height - 21) / 2.0);
            // The right edge of a centred 21 pixel icon: in a button 60 wide it would be at 40.5,
            // and the badge must reach past that.
            QVERIFY(box.right() > (agencies->width() + 21) / 2.0);
        } else {
            // With labels the badge ends 12 pixels inside the button's right edge, so at 188 in a
            // button 200 wide.
            QCOMPARE(box.right(), agencies->width() - 12.0);
        }
        badge.set(0);
        QVERIFY(agencies->badgeBox().isEmpty());
    }

    void settingsListOrChips_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("listed");
        QTest::newRow("759: chips") << 759 << false;
        QTest::newRow("760: list") << 760 << true;
    }
    // The page is pushed without a shell around it, so its own width decides between list and
    // chips. Exactly one of the two may be on show.
    void settingsListOrChips()
    {
        QFETCH(int, width);
        QFETCH(bool, listed);
        auto *page = new SettingsPage(config().settings, "payments");
        f.nav->push(page);
        page->resize(width, 700);
        f.resize({width, 700});
        QTRY_COMPARE(page->isListed(), listed);
        QTRY_COMPARE(f.shown("settingsList") != nullptr, listed);
        QCOMPARE(f.shown("settingsChips") != nullptr, !listed);
        if (listed)
            QCOMPARE(f.shown("settingsList")->width(), SettingsPage::listWidth);
        else
            QVERIFY(f.shown<QPushButton>("settingsChip_payments")->isChecked());
        // The tab's page knows it is inside the settings page.
        QVERIFY(PanelEmbed::of(page->tabPage()));
    }

    void settingsTabsPassTheGuard()
    {
        auto *page = new SettingsPage(config().settings, "general");
        f.nav->push(page);
        // Only the opening tab is built; the other builders wait until their tab is chosen.
        QCOMPARE(builds.count.value("general"), 1);
        // The tab on show: no guard, no rebuild.
        Ui::panelDirty()->set(true);
        page->select("general");
        QCoreApplication::processEvents();
        QVERIFY(!f.dialog());
        QCOMPARE(builds.count.value("general"), 1);
        page->select("payments");
        QVERIFY(f.answer(false));
        QCOMPARE(page->tab(), QString("general"));
        QVERIFY(Ui::panelDirty()->value());
        page->select("payments");
        QVERIFY(f.answer(true));
        QTRY_COMPARE(page->tab(), QString("payments"));
        QVERIFY(!Ui::panelDirty()->value());
        // Waited for separately from tab(), so the test doesn't depend on the key and the page
        // changing at the same moment.
        QTRY_COMPARE(page->tabPage()->objectName(), QString("page_payments"));
    }

    void narrowSettingsRefusesBack()
    {
        PanelShell *shell = open({700, 900}, config());
        go(shell, "settings");
        QTRY_COMPARE(f.nav->currentWidget()->objectName(), QString("panelPageHost"));
        QWidget *host = f.nav->currentWidget();
        Ui::panelDirty()->set(true);
        // The app bar's back control asks instead of closing.
        auto *back = host->findChild<QAbstractButton *>("pageFrameBack");
        // isHidden() looks only at the button's own state, while isVisible() would also depend on
        // its parents being shown.
        QVERIFY(back && !back->isHidden());
        back->click();
        QVERIFY(f.answer(false));
        // Compared by pointer: the same host must still be there, not a fresh one with the edits
        // lost.
        QCOMPARE(f.nav->currentWidget(), host);
        back->click();
        QVERIFY(f.answer(true));
        QTRY_COMPARE(f.nav->currentWidget(), shell);
    }

    // Going narrow drops the wide layout's page: with unsaved edits the
    // leave guard asks first; kept, the panel stays wide until they are gone.
    void narrowingPassesTheGuard()
    {
        PanelShell *shell = open({1400, 900}, config());
        go(shell, "settings:general");
        QTRY_VERIFY(qobject_cast<SettingsPage *>(contentRoot(shell)));
        // Kept to prove after the refusal that this very widget survived, and not a rebuilt
        // settings page.
        QWidget *page = contentRoot(shell);
        Ui::panelDirty()->set(true);
        f.resize({700, 900});
        QVERIFY(f.answer(false));
        QVERIFY(shell->isWide());
        QCOMPARE(contentRoot(shell), page);
        // Still narrow, only a different size: the refusal must hold through further resizes
        // without a second question.
        f.resize({680, 900});
        QCoreApplication::processEvents();
        QVERIFY(!f.dialog()); // asked once
        // No resize follows, so the change of the flag alone must make the shell carry out the
        // narrowing it had put off.
        Ui::panelDirty()->set(false); // saved or undone
        QTRY_VERIFY(!shell->isWide());
        // Wide again with nothing unsaved, to run the same narrowing once more with the other
        // answer.
        f.resize({1400, 900});
        QTRY_VERIFY(shell->isWide());
        Ui::panelDirty()->set(true);
        f.resize({700, 900});
        QVERIFY(f.answer(true));
        QTRY_VERIFY(!shell->isWide());
        QVERIFY(!Ui::panelDirty()->value());
    }

    // A view is built when it comes on show, not in advance, and isn't kept: returning to the
    // first one builds it a second time.
    void twoViews()
    {
        int first = 0;
        int second = 0;
        auto *views = new TwoViews({{"Alterações", [&] { ++first; return new QWidget; }},
                                    {"Acessos invisíveis", [&] { ++second; return new QWidget; }}});
        f.nav->push(views);
        QCOMPARE(first, 1);
        press(views->findChild<QPushButton *>("twoViewsChip1"));
        QCOMPARE(views->index(), 1);
        QCOMPARE(second, 1);
        // A checkable button on its own would switch off at the second press. The chip of the
        // current view must stay checked and must not rebuild the view.
        press(views->findChild<QPushButton *>("twoViewsChip1"));
        QCOMPARE(second, 1);
        QVERIFY(views->findChild<QPushButton *>("twoViewsChip1")->isChecked());
        press(views->findChild<QPushButton *>("twoViewsChip0"));
        QCOMPARE(first, 2);
        QVERIFY(!views->findChild<QPushButton *>("twoViewsChip1")->isChecked());
    }
};

TAMVO_TEST_MAIN(TestPanelShell)
#include "tst_panel_shell.moc"
