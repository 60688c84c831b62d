// The shared screen elements: texts, states and sizes.
#include "support/TestEnv.h"
#include "support/WidgetTestUtil.h"

#include "core/I18n.h"
#include "ui/FocusRing.h"
#include "ui/Navigator.h"
#include "ui/Overflow.h"
#include "ui/SafeText.h"
#include "ui/Theme.h"
#include "ui/Ui.h"
#include "ui/UiAvatar.h"
#include "ui/UiButtons.h"
#include "ui/UiFields.h"
#include "ui/UiMisc.h"
#include "ui/UiPanels.h"
#include "ui/UiPickers.h"
#include "ui/UiText.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace tamvo::app;
using tamvo::test::openDialog;

namespace {
} // namespace

// The language, the theme, the clipboard and the unsaved-changes flag belong to the whole process,
// so they carry over from one test to the next. A test that changes the language or theme sets it
// back to Portuguese or dark at its end, since others compare Portuguese texts; a new test must do
// the same.
class TestUiElements : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Sizes and line breaks checked below depend on the fonts, so they are loaded before any
        // element is built.
        AppTheme::loadFonts();
        I18n::instance()->set(QStringLiteral("pt"));
    }

    // Tab shows a ring on the button it reaches, drawn over the button; a
    // click shows none, and the ring follows a tab bar's current tab.
    void focusRingFollowsTheKeyboard()
    {
        // Called again in focusReturnsToTheOpener(), so installing twice in one process has to
        // work.
        FocusRing::install();
        QWidget window;
        window.resize(400, 200);
        auto *column = new QVBoxLayout(&window);
        // The empty callback is needed: a button without one is disabled and Tab would pass it by.
        auto *first = new GhostButton(QStringLiteral("Um"), [] {}, &window);
        auto *second = new GhostButton(QStringLiteral("Dois"), [] {}, &window);
        auto *tabs = new QTabBar(&window);
        tabs->addTab(QStringLiteral("A"));
        tabs->addTab(QStringLiteral("B"));
        column->addWidget(first);
        column->addWidget(second);
        column->addWidget(tabs);
        window.show();
        window.activateWindow();
        // Qt gives keyboard focus only in the active window, so the keys below would go nowhere
        // before this.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::mouseClick(first, Qt::LeftButton);
        // Puts the focus on the first button whether or not the click did, and gives the mouse as
        // the reason, so no ring may show and Tab starts from a known place.
        first->setFocus(Qt::MouseFocusReason);
        QVERIFY(!FocusRing::shown());

        // Sent to the window and not to a widget, so that Qt picks the focused widget and moves
        // the focus as for a real key press.
        QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
        QVERIFY(second->hasFocus());
        QWidget *ring = FocusRing::shown();
        QVERIFY(ring && ring->isVisible());
        QCOMPARE(ring->parentWidget(), second);
        const QImage shot = window.grab().toImage();
        // One pixel in from the left edge at half height, where the ring covers the button. The
        // point is mapped because the shot is of the whole window.
        const QPoint edge = second->mapTo(&window, QPoint(1, second->height() / 2));
        QCOMPARE(shot.pixelColor(edge).rgb(), TamvoPalette::of(second).orange.rgb());

        QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
        QVERIFY(tabs->hasFocus());
        QCOMPARE(FocusRing::shown()->parentWidget(), tabs);
        QTest::keyClick(window.windowHandle(), Qt::Key_Right);
        QCOMPARE(tabs->currentIndex(), 1);
        // The ring is a child of the tab bar, so its geometry and tabRect() use the same
        // coordinates.
        QCOMPARE(FocusRing::shown()->geometry(), tabs->tabRect(1));

        QTest::mouseClick(first, Qt::LeftButton);
        QTRY_VERIFY(!FocusRing::shown());
    }

    // Enter presses the focused button as Space does: a pill, an icon button
    // and a link-like push button; a check box leaves Enter alone.
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("presses");
        QTest::newRow("pill, Return") << "pill" << int(Qt::Key_Return) << 1;
        QTest::newRow("pill, keypad Enter") << "pill" << int(Qt::Key_Enter) << 1;
        QTest::newRow("icon button") << "tool" << int(Qt::Key_Return) << 1;
        QTest::newRow("link-like button") << "link" << int(Qt::Key_Return) << 1;
        QTest::newRow("check box") << "check" << int(Qt::Key_Return) << 0;
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, kind);
        QFETCH(int, key);
        QFETCH(int, presses);
        QWidget window;
        window.resize(300, 120);
        auto *column = new QVBoxLayout(&window);
        // The line edit comes first in the tab order and takes the first focus, so a single Tab
        // reaches the button.
        column->addWidget(new QLineEdit(&window));
        QAbstractButton *button = nullptr;
        if (kind == "pill")
            button = new GhostButton(QStringLiteral("Ver perfil"), [] {}, &window);
        else if (kind == "tool")
            button = new QToolButton(&window);
        else if (kind == "link")
            button = new QPushButton(QStringLiteral("Descobrir"), &window);
        else
            button = new QCheckBox(QStringLiteral("Lembrar"), &window);
        // Not each of these kinds takes focus in the same way by default; this makes them all
        // reachable by Tab.
        button->setFocusPolicy(Qt::StrongFocus);
        column->addWidget(button);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button);
        QTest::keyClick(window.windowHandle(), Qt::Key(key));
        // Waits for the click, which comes a little after the key because the press is animated.
        // With 0 expected there is nothing to wait for.
        if (presses)
            QTRY_COMPARE(clicked.count(), presses);
        // The count is checked again afterwards, so that a second click, or a late one on the
        // check box, is caught too.
        QTest::qWait(200); // past the press's animation
        QCOMPARE(clicked.count(), presses);
        if (kind == "check")
            QVERIFY(!button->isChecked());
    }

    // After Escape back from a pushed page the focus returns to the control
    // that opened it, with its ring when the keyboard had brought it there.
    void focusReturnsToTheOpener()
    {
        FocusRing::install();
        Navigator nav;
        nav.resize(360, 240);
        auto *first = new QWidget;
        auto *column = new QVBoxLayout(first);
        auto *other = new GhostButton(QStringLiteral("Outro"), [] {}, first);
        // Captures the navigator by reference, which holds because the button lives in a page of
        // that same navigator.
        auto *opener = new GhostButton(QStringLiteral("Abrir"), [&nav] {
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("pushedPage"));
            // Gives the pushed page something that can take the focus, so that it really leaves
            // the opener and has to be brought back.
            new QLineEdit(page);
            nav.push(page);
        }, first);
        column->addWidget(other);
        column->addWidget(opener);
        nav.push(first);
        nav.show();
        nav.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&nav));
        // Starting from the other button, Tab brings the focus to the opener by keyboard, the
        // condition for the ring to be there again after Escape.
        other->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(nav.windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), opener);
        QTest::keyClick(nav.windowHandle(), Qt::Key_Return);
        // Retried because Enter presses the button with a short delay and the page is pushed only
        // then.
        QTRY_COMPARE(nav.current()->objectName(), QString("pushedPage"));
        QTest::keyClick(nav.windowHandle(), Qt::Key_Escape);
        QTRY_COMPARE(nav.current(), first);
        QCOMPARE(QApplication::focusWidget(), opener);
        QVERIFY(FocusRing::shown() && FocusRing::shown()->parentWidget() == opener);
    }

    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        // First and last word: the "do" in the middle gives no letter.
        QTest::newRow("three words") << "luz do dia" << "LD";
        QTest::newRow("blank") << "   " << "?";
        QTest::newRow("absent") << QString() << "?";
        // With no letter or digit anywhere, the first emoji stands in. It takes two QString units,
        // so cutting after one would leave half a character.
        QTest::newRow("only emoji") << QString::fromUtf8("😀😀 🎉") << QString::fromUtf8("😀");
        // An emoji gives way to a word that has a letter, even if the emoji comes first.
        QTest::newRow("emoji then a word") << QString::fromUtf8("🔥 maria") << "M";
        // The accent is a separate combining character after the e. Letter and accent are kept
        // together and raised as one, so the result has three units for two initials.
        QTest::newRow("accent stays whole") << QString::fromUtf16(u"e\u0301va luz") << QString::fromUtf16(u"E\u0301L");
        QTest::newRow("digits count") << "ana 2" << "A2";
        QTest::newRow("other scripts") << QString::fromUtf8("ёлка") << QString::fromUtf8("Ё");
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(Ui::initialsOf(name), initials);
    }

    void avatar()
    {
        Avatar plain({QStringLiteral("luz do dia"), QString(), 40});
        QCOMPARE(plain.initials(), QStringLiteral("LD"));
        QVERIFY(!plain.showsPicture());
        QVERIFY(plain.requestedAddress().isEmpty());
        QVERIFY(plain.hasRing() && plain.hasGap());
        QCOMPARE(plain.size(), QSize(40, 40));

        // The fourth value is the ring's width, and 0 leaves the ring out.
        Avatar bare({QStringLiteral("x"), QString(), 40, 0});
        QVERIFY(!bare.hasRing());
        // The last flag closes the gap between ring and picture while the ring itself stays.
        Avatar tight({QStringLiteral("x"), QString(), 40, 2.5, 2, true});
        QVERIFY(tight.hasRing() && !tight.hasGap());

        // The picture is asked for at the drawn size.
        Avatar pictured({QStringLiteral("x"), QStringLiteral("https://h/file/image/a.png"), 40});
        QVERIFY(pictured.requestedAddress().contains(QLatin1String("/file/image/")));
        // 40 logical pixels need the 64 variant on a plain screen, and 80 on one of double
        // density, which rounds up to 96. Both are accepted so that the test does not depend on
        // the screen.
        QVERIFY(pictured.requestedAddress().endsWith(QLatin1String("x64/a.png"))
                || pictured.requestedAddress().endsWith(QLatin1String("x96/a.png")));
    }

    void gradientButtonStates()
    {
        int taps = 0;
        GradientButton button(QStringLiteral("Entrar"), [&] { ++taps; });
        button.resize(300, button.sizeHint().height());
        button.show();
        QCOMPARE(button.drawnOpacity(), 1.0);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(taps, 1);
        // Busy disables the button as well as dimming it, so the click below is not delivered as a
        // tap and the count stays at 1.
        button.setBusy(true);
        QVERIFY(!button.isEnabled());
        QCOMPARE(button.drawnOpacity(), 0.55);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(taps, 1);
        button.setBusy(false);
        QVERIFY(button.isEnabled());
        // 15 above and below the label.
        QVERIFY(button.sizeHint().height() >= 30 + 15);

        // Without a callback there is nothing to press, so the button starts disabled and looks
        // like the busy one.
        GradientButton idle(QStringLiteral("Entrar"));
        QVERIFY(!idle.isEnabled());
        QCOMPARE(idle.drawnOpacity(), 0.55);
        GhostButton ghost(QStringLiteral("Cancelar"));
        QVERIFY(!ghost.isEnabled());
    }

    // The button's glow goes past a parent cut to the button's size (the coin
    // shop's button at the bottom of its panel), but not out of a scroll
    // area's view.
    void glowReachesPastATightParent()
    {
        QWidget window;
        window.resize(400, 320);
        auto *panel = new QWidget(&window);
        // Exactly as high as the button, 100 to 152 in the window, so a glow that was a child of
        // this panel would be cut off at its edge.
        panel->setGeometry(50, 100, 300, 52);
        auto *button = new GradientButton(QStringLiteral("Comprar moedas"), [] {}, panel);
        button->setGeometry(panel->rect());
        auto *area = new QScrollArea(&window);
        area->setGeometry(50, 200, 300, 60);
        area->setFrameShape(QFrame::NoFrame);
        auto *content = new QWidget;
        content->resize(300, 400);
        auto *hidden = new GradientButton(QStringLiteral("Abaixo"), [] {}, content);
        // At y = 70 in a view 60 high, the button lies wholly below the visible part.
        hidden->setGeometry(0, 70, 300, 52);
        area->setWidget(content);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(button->glow()->isVisible());
        // The glow's parent is the window, not the panel, which is how it gets past the panel's
        // edge.
        QCOMPARE(button->glow()->parentWidget(), &window);
        // The scrolled-away button's glow stays inside the view.
        QVERIFY(!hidden->glow()->isVisible() || hidden->glow()->geometry().bottom() < 60);
        const QImage shot = window.grab().toImage();
        // The second shot differs from the first only by the two glows, so comparing pixels shows
        // the glow alone and not the colours around it.
        button->glow()->hide();
        hidden->glow()->hide();
        const QImage bare = window.grab().toImage();
        // Red under the panel, past its edge, over the dark window.
        QVERIFY2(qRed(shot.pixel(200, 152 + 8)) > qRed(bare.pixel(200, 152 + 8)) + 12, "no glow under the panel");
        // Nothing under the scroll area, and nothing over the pill's middle.
        QCOMPARE(shot.pixel(200, 262), bare.pixel(200, 262));
        QCOMPARE(shot.pixel(200, 126), bare.pixel(200, 126));
    }

    void obscuredFieldIsOneLine()
    {
        Field::Options o;
        o.label = QStringLiteral("Código");
        o.obscure = true;
        // Hiding wins over the number of lines: Qt's multi-line editors have no password mode, so
        // the field falls back to a single line edit.
        o.maxLines = 3;
        Field field(o);
        QVERIFY(field.lineEdit());
        QVERIFY(!field.textEdit());
        QCOMPARE(field.shownLines(), 1);
        field.setText(QStringLiteral("abc"));
        field.show();
        QCOMPARE(field.lineEdit()->displayText(), QString::fromUtf8("•••"));

        Field::Options multi;
        multi.maxLines = 3;
        // A multi-line editor has no length limit of its own in Qt, so the field cuts the text
        // itself, and must do so for text set by code as well as typed.
        multi.maxLength = 5;
        Field bio(multi);
        QVERIFY(bio.textEdit());
        bio.textEdit()->setPlainText(QStringLiteral("123456789"));
        QCOMPARE(bio.text(), QStringLiteral("12345"));
    }

    void passwordEye()
    {
        PasswordField field;
        QCOMPARE(field.findChild<TextView *>(QStringLiteral("fieldLabel"))->text(), QStringLiteral("Senha"));
        QCOMPARE(field.autofillHints(), QStringList{QStringLiteral("password")});
        QVERIFY(field.isObscured());
        // The glyph shows what a click will do, not the present state: the open eye stands there
        // while the text is hidden.
        QCOMPARE(field.eyeGlyph(), Icons::visibility);
        QTest::mouseClick(field.eyeButton(), Qt::LeftButton);
        QVERIFY(!field.isObscured());
        QCOMPARE(field.eyeGlyph(), Icons::visibilityOff);
        QTest::mouseClick(field.eyeButton(), Qt::LeftButton);
        QVERIFY(field.isObscured());
        // The third argument marks the field as one for choosing a password, so a password manager
        // offers a new one instead of filling in the old.
        PasswordField fresh(QString(), {}, true);
        QCOMPARE(fresh.autofillHints(), QStringList{QStringLiteral("newPassword")});
    }

    void copyUsername()
    {
        // The notice about the copy appears inside the window, so the line needs one around it for
        // the search below to find it.
        QWidget window;
        window.resize(400, 300);
        auto *line = new CopyUsername(QStringLiteral("ana"), &window);
        line->resize(200, 30);
        window.show();
        QCOMPARE(line->shownText(), QStringLiteral("@ana"));
        QCOMPARE(line->toolTip(), QStringLiteral("Copiar"));
        QTest::mouseClick(line, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("@ana"));
        auto *notice = window.findChild<SafeText *>(QStringLiteral("noticeTitle"));
        QVERIFY(notice);
        QCOMPARE(notice->text(), QStringLiteral("@ana copiado"));

        // A known text goes in first, so that "not copied" can be told from a lone @ having been
        // copied.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QWidget other;
        auto *empty = new CopyUsername(QString(), &other);
        other.show();
        QCOMPARE(empty->shownText(), QStringLiteral("@"));
        QTest::mouseClick(empty, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(!other.findChild<SafeText *>(QStringLiteral("noticeTitle")));
    }

    void languageButton()
    {
        // Spanish is neither the language of the other tests nor the first in the menu, so a
        // default cannot pass for the right answer.
        I18n::instance()->set(QStringLiteral("es"));
        LanguageButton compact(true);
        LanguageButton full(false);
        QCOMPARE(compact.shownLanguage(), QStringLiteral("ES"));
        QCOMPARE(full.shownLanguage(), QStringLiteral("Español"));
        // The caller owns the menu it gets. It is never opened here; its actions are read and
        // triggered directly.
        std::unique_ptr<QMenu> menu(compact.buildMenu());
        QStringList names;
        for (QAction *a : menu->actions())
            names << a->text();
        // The inner parentheses keep the macro from splitting the list at its commas.
        QCOMPARE(names, (QStringList{QStringLiteral("Português"), QStringLiteral("English"), QStringLiteral("Español")}));
        QVERIFY(!menu->actions().at(2)->icon().isNull()); // the check mark on the current one
        QVERIFY(menu->actions().at(0)->icon().isNull());
        menu->actions().at(1)->trigger();
        QCOMPARE(I18n::instance()->code(), QStringLiteral("en"));
        // The button was built before the change, so it has to follow the language by itself, as
        // the badge does below.
        QCOMPARE(compact.shownLanguage(), QStringLiteral("EN"));
        LiveBadge badge;
        QCOMPARE(badge.text(), QStringLiteral("LIVE"));
        I18n::instance()->set(QStringLiteral("pt"));
        QCOMPARE(badge.text(), QStringLiteral("AO VIVO"));
    }

    void themeModePicker()
    {
        AppTheme::instance()->set(ThemeMode::dark);
        ThemeModePicker picker;
        QCOMPARE(picker.chip(ThemeMode::dark)->text(), QStringLiteral("Escuro"));
        QCOMPARE(picker.chip(ThemeMode::light)->text(), QStringLiteral("Claro"));
        QCOMPARE(picker.chip(ThemeMode::system)->text(), QStringLiteral("Automático"));
        QVERIFY(picker.chip(ThemeMode::dark)->isChecked());
        // Created after the theme was set to dark, so it counts only changes made through the
        // chips.
        QSignalSpy changed(AppTheme::instance(), &AppTheme::changed);
        QTest::mouseClick(picker.chip(ThemeMode::light), Qt::LeftButton);
        QCOMPARE(AppTheme::instance()->mode(), ThemeMode::light);
        QVERIFY(picker.chip(ThemeMode::light)->isChecked());
        QVERIFY(!picker.chip(ThemeMode::dark)->isChecked());
        QTest::mouseClick(picker.chip(ThemeMode::light), Qt::LeftButton);
        // The second click on the chosen chip announces nothing and must not uncheck it, as it
        // would with an ordinary checkable button; one mode is selected at any time.
        QCOMPARE(changed.count(), 1);
        QVERIFY(picker.chip(ThemeMode::light)->isChecked());
        AppTheme::instance()->set(ThemeMode::dark);
    }

    void pageFrameInsideThePanel()
    {
        QWidget panel;
        // In a marked panel the frame shows no app bar of its own. The second half of the test
        // builds the same frame without the mark.
        PanelEmbed::mark(&panel);
        auto *column = new QVBoxLayout(&panel);
        auto *frame = new PageFrame(QStringLiteral("Parâmetros"), {}, new QWidget, &panel);
        column->addWidget(frame);
        panel.show();
        QVERIFY(!frame->hasAppBar());
        // isHidden() tells whether the widget itself was hidden, whatever its parents do. Without
        // actions the row must not take up room.
        QVERIFY(frame->findChild<QWidget *>(QStringLiteral("pageFrameActions"))->isHidden());

        auto *save = new QPushButton(QStringLiteral("Salvar"));
        PageFrame outside(QStringLiteral("Parâmetros"), {save}, new QWidget);
        outside.show();
        QVERIFY(outside.hasAppBar());
        QCOMPARE(outside.findChild<TextView *>(QStringLiteral("pageFrameTitle"))->text(), QStringLiteral("Parâmetros"));
        // The button was made without a parent; the frame has taken it into its app bar and with
        // that its ownership.
        QCOMPARE(save->parentWidget()->objectName(), QStringLiteral("pageFrameAppBar"));
    }

    // The answer comes through the callback: at once when nothing is unsaved, otherwise after the
    // dialog is closed. leaveDirty() itself returns while the dialog is still open, so callers
    // must not go on as if they had an answer.
    void leaveDirty()
    {
        QWidget screen;
        screen.show();
        // Empty means the callback has not run, which is different from having run with false.
        std::optional<bool> answer;
        Ui::leaveDirty(&screen, [&](bool ok) { answer = ok; });
        QCOMPARE(answer, std::optional<bool>(true));
        QVERIFY(!openDialog(QStringLiteral("confirmDialog")));

        Ui::panelDirty()->set(true);
        answer.reset();
        Ui::leaveDirty(&screen, [&](bool ok) { answer = ok; });
        QDialog *dialog = openDialog(QStringLiteral("confirmDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("confirmTitle"))->text(), QStringLiteral("Sair sem salvar?"));
        dialog->reject();
        QCOMPARE(answer, std::optional<bool>(false));
        // Staying keeps the flag, so the next attempt to leave asks again.
        QVERIFY(Ui::panelDirty()->value());

        answer.reset();
        Ui::leaveDirty(&screen, [&](bool ok) { answer = ok; });
        openDialog(QStringLiteral("confirmDialog"))->accept();
        QCOMPARE(answer, std::optional<bool>(true));
        // Agreeing to leave drops the changes and with them the flag, which also leaves it clear
        // for the tests after this one.
        QVERIFY(!Ui::panelDirty()->value());
    }

    void panelsAndTiles()
    {
        int taps = 0;
        StatTile tile({QStringLiteral("Ganhos do mês"), QStringLiteral("R$ 1.234,56"), Icons::inbox, std::nullopt,
                       QStringLiteral("até ontem"), [&] { ++taps; }});
        tile.resize(220, 140);
        tile.show();
        QCOMPARE(tile.findChild<TextView *>(QStringLiteral("statTileLabel"))->maxLines(), 2);
        QCOMPARE(tile.findChild<TextView *>(QStringLiteral("statTileValue"))->text(), QStringLiteral("R$ 1.234,56"));
        QCOMPARE(tile.findChild<TextView *>(QStringLiteral("statTileHint"))->text(), QStringLiteral("até ontem"));
        // A corner point, away from the texts in the middle: the whole tile takes the tap.
        QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(taps, 1);

        EmptyState empty(Icons::inbox, QStringLiteral("Nada por aqui"));
        QCOMPARE(empty.findChild<TextView *>(QStringLiteral("emptyStateTitle"))->text(), QStringLiteral("Nada por aqui"));
        // Without a body text the label is not created at all, so it leaves no empty line in the
        // layout.
        QVERIFY(!empty.findChild<TextView *>(QStringLiteral("emptyStateBody")));

        QWidget holder;
        auto *row = new QVBoxLayout(&holder);
        row->setContentsMargins(0, 0, 0, 0);
        auto *inner = new QWidget;
        row->addWidget(new Contained(inner));
        holder.resize(900, 100);
        holder.show();
        // Lets the pending layout run, so that the widths below are the final ones.
        QCoreApplication::processEvents();
        QCOMPARE(inner->width(), 560);
        // (900 - 560) / 2 = 170, so the content covers 170 to 729. QRect::center() rounds the
        // middle down to 449, hence the -1.
        QCOMPARE(inner->geometry().center().x(), 450 - 1);
    }

    // A text keeps its layout between paints; every change it is made of
    // still shows at the next paint, as a new text with the same settings
    // draws it, and the cut follows the width.
    void textFollowsEveryChangeOnceDrawn()
    {
        const QString words = QStringLiteral("Uma frase longa que não cabe numa linha estreita");
        // Applies the changes up to the given step on top of each other, so a fresh view brought
        // to step 4 has the same settings as the kept one after steps 1 to 4.
        auto configure = [&](TextView &v, int step) {
            v.setMaxLines(1);
            v.resize(140, 30);
            if (step >= 1)
                v.setText(QStringLiteral("Outra ") + words);
            if (step >= 2)
                v.resize(400, 30);
            if (step >= 3)
                v.setAlignment(Qt::AlignRight);
            if (step >= 4)
                v.setTextFont(AppTheme::body(18, QFont::Bold));
            if (step >= 5)
                v.setMaxLines(0);
            if (step >= 6)
                v.resize(90, 120);
        };
        TextView kept(words);
        configure(kept, 0);
        QVERIFY(kept.isElided());
        QImage before = kept.grab().toImage();
        for (int step = 1; step <= 6; ++step) {
            configure(kept, step);
            // Drawn for the first time, so it cannot hold an old layout; its picture is the
            // reference for the kept view, which was painted after each earlier step.
            TextView fresh(words);
            configure(fresh, step);
            fresh.setText(kept.text());
            const QImage now = kept.grab().toImage();
            // Guards the test itself: a step that changed nothing visible would also match the
            // fresh view and prove nothing about the kept layout.
            QVERIFY2(now != before, qPrintable(QStringLiteral("step %1 did not change the text").arg(step)));
            QVERIFY2(now == fresh.grab().toImage(), qPrintable(QStringLiteral("step %1 drew an old layout").arg(step)));
            QCOMPARE(kept.isElided(), fresh.isElided());
            QCOMPARE(kept.visibleLines(), fresh.visibleLines());
            before = now;
        }
        // The last step has no line limit and a width of 90, so the sentence must have wrapped.
        QVERIFY(kept.visibleLines() > 1);
    }

    void logoTintsTheWordMarkOnLight()
    {
        // Whether the word-mark band holds a pixel of exactly this colour.
        const auto wordHas = [](bool dark, const QColor &color) {
            // The theme is set before the logo is built, so this checks the colour for each theme,
            // not the change of a logo already shown.
            AppTheme::instance()->set(dark ? ThemeMode::dark : ThemeMode::light);
            TamvoLogo logo(42);
            const QImage shot = logo.grab().toImage();
            // Starts at 45 percent of the width, so that a matching colour in the drawing on the
            // left does not count as part of the word.
            for (int x = int(shot.width() * 0.45); x < shot.width(); ++x)
                for (int y = 0; y < shot.height(); ++y)
                    if (shot.pixelColor(x, y) == color)
                        return true;
            return false;
        };
        const QColor white(Qt::white);
        const QColor tint = QColor::fromRgba(TamvoLogo::wordTint);
        QVERIFY(wordHas(true, white));
        // Each theme is checked for the other's colour too, so a logo drawn with both would fail.
        QVERIFY(!wordHas(true, tint));
        QVERIFY(wordHas(false, tint));
        QVERIFY(!wordHas(false, white));
        AppTheme::instance()->set(ThemeMode::dark);
    }
};

TAMVO_TEST_MAIN(TestUiElements)
#include "tst_ui_elements.moc"
