// The live room's screen parts: the chat list's lines and gestures, the
// pinned bar, the chat input's send steps, the moderation menu and the
// overlay controls.
#include "LiveTestUtil.h"
#include "support/Contrast.h"
#include "support/SeenByUser.h"
#include "support/TestEnv.h"

#include "core/I18n.h"
#include "live/Entry.h"
#include "live/GiftFx.h"
#include "live/GiftImage.h"
#include "live/LiveChat.h"
#include "live/LiveChatInput.h"
#include "live/LiveIcons.h"
#include "live/LiveModeration.h"
#include "live/LiveOverlay.h"
#include "live/Member.h"
#include "ui/BottomSheet.h"
#include "ui/Theme.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace tamvo::app;

using tamvo::test::json;

namespace {

// Parses a JSON literal into an event. The optional is dereferenced unchecked, so the text has to
// be a payload that LiveEvent::from accepts.
LiveEvent line(const char *text) { return *LiveEvent::from(json(text)); }


// Holds the button 150 ms past the list's own long-press time. qWait keeps the event loop running,
// so a timer can fire while the button is still down and the release comes after the long press
// was recognised.
void longPress(QWidget *w, const QPoint &at)
{
    QTest::mousePress(w, Qt::LeftButton, {}, at);
    QTest::qWait(LiveChatList::longPressMs + 150);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
}

template <typename T = QWidget> T *openSheetChild(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (T *child = top->findChild<T *>(name); child && child->isVisible())
            return child;
    return nullptr;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. A failed check returns from the slot at once, which is why the theme and the club
// name are put back by scope guards and not by a last statement.
class TestLiveWidgets : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test, so the text that later tests measure and draw uses the
    // app's fonts.
    void initTestCase() { AppTheme::loadFonts(); }

    // The two gestures are independent. Chat and gift lines take both, a system line takes
    // neither, and level-up and member lines take only the tap. An author without an id can still
    // be long-pressed, but a tap on that line reports nothing.
    void chatGestures_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("taps");
        QTest::addColumn<bool>("longPresses");
        QTest::addRow("chat") << R"({"id":"c1","text":"oi","user":{"id":7,"nickname":"Bia"}})" << true << true;
        QTest::addRow("gift") << R"({"id":"g1","type":"gift","user":{"id":7,"nickname":"Bia"},"gift":{"id":1,"name":"Rosa","coins":5}})"
                              << true << true;
        QTest::addRow("system") << R"({"id":"s1","type":"system","text":"Bia entrou na janelinha"})" << false << false;
        QTest::addRow("level-up") << R"({"id":"l1","type":"levelup","level":12,"user":{"id":7,"nickname":"Bia"}})" << true
                                  << false;
        QTest::addRow("member") << R"({"id":"m1","type":"member","joined":true,"user":{"id":7,"nickname":"Bia"}})" << true
                                << false;
        QTest::addRow("author without id") << R"({"id":"c2","text":"oi","user":{"nickname":"Anônimo"}})" << false << true;
    }
    void chatGestures()
    {
        QFETCH(QString, payload);
        QFETCH(bool, taps);
        QFETCH(bool, longPresses);
        QStringList tapped, pressed;
        // The first callback receives long presses and the second taps. Recording ids instead of
        // counts also shows that the event handed over is the one under the pointer.
        LiveChatList list({[&](const LiveEvent &e) { pressed << e.id; }, [&](const LiveEvent &e) { tapped << e.id; }},
                          "3", "Luna");
        list.resize(500, 400);
        list.show();
        const LiveEvent e = *LiveEvent::from(QJsonDocument::fromJson(payload.toUtf8()).object());
        // The line under test goes in at index 1, behind another chat line. A list that mixed up
        // its rows would report "older" instead of the expected id.
        list.setEvents({line(R"({"id":"older","text":"antes","user":{"id":1}})"), e});
        const QRect row = list.rowRect(1);
        QVERIFY(!row.isEmpty());
        // lineAt must undo rowRect: the centre of row 1 maps back to index 1.
        QCOMPARE(list.lineAt(row.center()), std::optional<int>(1));
        QTest::mouseClick(&list, Qt::LeftButton, {}, row.center());
        QCOMPARE(tapped, taps ? QStringList{e.id} : QStringList{});
        // The tap was checked just before and its entry is still in the list, so a release that
        // also counted as a tap would make the list two long.
        longPress(&list, row.center());
        QCOMPARE(pressed, longPresses ? QStringList{e.id} : QStringList{});
        // A long press is not also a tap.
        QCOMPARE(tapped.size(), taps ? 1 : 0);
    }

    // The chat's names, lines and system lines and the entry banner's
    // "entrou" stand out from white, yellow and black video in both themes.
    void readableOverAnyVideo_data()
    {
        QTest::addColumn<QColor>("picture");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {true, false}) {
            const char *theme = dark ? "dark" : "light";
            QTest::addRow("white, %s", theme) << QColor(Qt::white) << dark;
            QTest::addRow("yellow, %s", theme) << QColor(255, 255, 0) << dark;
            QTest::addRow("black, %s", theme) << QColor(Qt::black) << dark;
        }
    }
    // Draws the chat and the entry banner onto a plain picture that stands for the video, then
    // measures how far the drawing stands out from that colour.
    void readableOverAnyVideo()
    {
        QFETCH(QColor, picture);
        QFETCH(bool, dark);
        const ThemeMode before = AppTheme::instance()->mode();
        AppTheme::instance()->set(dark ? ThemeMode::dark : ThemeMode::light);
        // The theme is shared by the whole process. The guard puts the old mode back even when a
        // check below returns early.
        const auto back = qScopeGuard([before] { AppTheme::instance()->set(before); });

        LiveChatList list({}, "3", "Luna");
        list.resize(420, 240);
        list.setEvents({line(R"({"id":"s","type":"system","text":"Bia entrou na janelinha"})"),
                        line(R"({"id":"c","text":"que voz linda","user":{"id":7,"nickname":"Bia"}})")});
        QImage drawn(list.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(picture);
        // DrawChildren without DrawWindowBackground keeps the widget's background out of the
        // image, so the text lies directly on the picture colour as it would on video.
        list.render(&drawn, {}, {}, QWidget::DrawChildren);
        const QRect system = list.rowRect(0);
        // The avatar's own colours could stand out by themselves and hide unreadable text, so the
        // first 26 pixels are left out of the measured area.
        const QRect chat = list.rowRect(1).adjusted(26, 0, 0, 0); // past the avatar
        QVERIFY(!system.isEmpty() && !chat.isEmpty());
        // The measure is taken a second time only to print the value reached when it falls below
        // 3.
        QVERIFY2(tamvo::test::standsOut(drawn, system, picture) >= 3, qPrintable(QString::number(tamvo::test::standsOut(drawn, system, picture))));
        QVERIFY2(tamvo::test::standsOut(drawn, chat, picture) >= 3, qPrintable(QString::number(tamvo::test::standsOut(drawn, chat, picture))));

        const QJsonObject entry = json(R"({"user":{"id":7,"nickname":"Bia"}})");
        const QSize size = EntryBanner::sizeOf(entry).toSize();
        QImage banner(size, QImage::Format_ARGB32_Premultiplied);
        banner.fill(picture);
        {
            // The painter lives in its own block so that it has finished with the image before the
            // pixels are read.
            QPainter p(&banner);
            EntryBanner::paintEntry(p, &list, entry, -1);
        }
        // The words sit in the banner's right part, over its lighter end.
        const QRect words(size.width() / 2, 0, size.width() / 2, size.height());
        QVERIFY2(tamvo::test::standsOut(banner, words, picture) >= 3, qPrintable(QString::number(tamvo::test::standsOut(banner, words, picture))));
    }

    // The banner keeps its drawing while it stays on show: a new club name
    // still reaches its member badge.
    void entryBannerFollowsTheClubName()
    {
        // The club name is shared state, so it is cleared again on every way out of the test,
        // before another test draws a member badge.
        const auto restore = qScopeGuard([] { LiveClub::setName(std::optional<QString>()); });
        LiveClub::setName(std::optional<QString>(QStringLiteral("Luas")));
        EntryBanner banner;
        banner.setRecord(json(R"({"id":1,"user":{"id":7,"nickname":"Bia","member":{"level":3}}})"));
        // The test lays nothing out, so the banner is given its wanted size by hand; the first
        // picture then holds the whole badge.
        banner.resize(banner.sizeHint());
        const QImage before = banner.grab().toImage();
        const int width = banner.sizeHint().width();

        LiveClub::setName(std::optional<QString>(QStringLiteral("Luas Cheias do Norte")));
        // No new record is set between the two grabs. A different picture therefore means that the
        // kept drawing was thrown away because of the name alone, and the wider size hint shows
        // that the layout was measured again as well.
        QVERIFY(banner.grab().toImage() != before);
        QVERIFY(banner.sizeHint().width() > width);
    }

    // Each row pairs a payload with the exact plain text of its line, spaces included: two spaces
    // follow the author part in chat and gift lines, and a gift line ends in a space after the
    // receiver's name.
    void chatLineTexts_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<QString>("words");
        // The shown count is quantity times repeat: 3 roses sent 2 times read as x6. With no "to"
        // in the payload, the receiver is the streamer's name given to flowOf.
        QTest::addRow("gift x6 to the streamer")
            << R"({"type":"gift","quantity":3,"user":{"id":7,"nickname":"Bia"},"gift":{"id":1,"name":"Rosa","coins":5}})"
            << 2 << "Bia  enviou Rosa x6 para Luna ";
        // A total of one shows no count, and the guest named in "to" takes the streamer's place.
        QTest::addRow("single gift to a guest")
            << R"({"type":"gift","user":{"id":7,"nickname":"Bia"},"gift":{"id":1,"name":"Rosa"},"to":{"id":9,"nickname":"Caio"}})"
            << 1 << "Bia  enviou Rosa para Caio ";
        // When both flags are set, the streamer label wins and the moderator label is left out.
        QTest::addRow("streamer who is a moderator") << R"({"text":"oi","streamer":true,"mod":true,"user":{"nickname":"Luna"}})"
                                                     << 1 << "Luna · Streamer  oi";
        QTest::addRow("moderator") << R"({"text":"oi @bia","mod":true,"user":{"nickname":"Rafa"}})" << 1
                                   << "Rafa · Moderador  oi @bia";
        QTest::addRow("level-up") << R"({"type":"levelup","level":12,"user":{"nickname":"Bia"}})" << 1
                                  << QString::fromUtf8("Bia subiu para o nível 12!");
        // The two member lines share a type. The "joined" flag gives the welcome text, while a
        // "level" gives the text about the new member level.
        QTest::addRow("member joined") << R"({"type":"member","joined":true,"user":{"nickname":"Bia"}})" << 1
                                       << "Bia virou membro!";
        QTest::addRow("member level") << R"({"type":"member","level":7,"user":{"nickname":"Bia"}})" << 1
                                      << QString::fromUtf8("Bia subiu para o nível 7 de membro!");
        QTest::addRow("system") << R"({"type":"system","text":"Bia saiu da janelinha"})" << 1 << "Bia saiu da janelinha";
    }
    void chatLineTexts()
    {
        QFETCH(QString, payload);
        QFETCH(int, repeat);
        LiveEvent e = *LiveEvent::from(QJsonDocument::fromJson(payload.toUtf8()).object());
        // The repeat count is not part of these payloads, so it is set on the parsed event.
        e.repeat = repeat;
        // flowOf needs no widget. The width of 1000 leaves these short texts plenty of room, and
        // the expected text is read from the "words" column.
        QTEST(LiveChatList::flowOf(e, "3", "Luna", 1000).plainText(), "words");
    }

    void chatBadgesAndPictures()
    {
        // The user has neither name nor id here, yet both badges are still built from the levels.
        LiveFlow flow = LiveChatList::flowOf(
            line(R"({"type":"gift","user":{"level":12,"member":{"level":3}},"gift":{"coins":5,"id":1}})"), "3", "Luna", 1000);
        QStringList boxes;
        for (const auto &box : flow.boxes())
            boxes << box.first;
        // Each box is a pair whose first part is its name. The list compares in order, so the
        // level badge has to come before the member badge, and the gift's picture before its
        // value.
        QCOMPARE(boxes, (QStringList{"levelBadge", "memberBadge", "giftImage", "giftValue"}));
        // Level 0 counts as no level: it gives no badge, and a plain text line has no other box.
        flow = LiveChatList::flowOf(line(R"({"text":"oi","user":{"level":0}})"), "3", "Luna", 1000);
        QVERIFY(flow.boxes().isEmpty());
    }

    // A run of 400 letters offers no space to break at, so the flow must break inside the word to
    // stay within 200 pixels.
    void longWordsWrap()
    {
        LiveFlow flow = LiveChatList::flowOf(
            *LiveEvent::from(QJsonObject{{"text", QString(400, 'k')}, {"user", QJsonObject{{"nickname", "Bia"}}}}), "3",
            "Luna", 200);
        QVERIFY(flow.lineCount() > 3);
        QVERIFY(flow.usedWidth() <= 200);
        // Wrapping may only change the layout. The plain text keeps the run whole, with no break
        // characters put in and no letters lost.
        QVERIFY(flow.plainText().endsWith(QString(400, 'k')));
    }

    // Lines without ids, built at one moment with texts of one length, are
    // drawn as themselves; a merged gift redraws with its count.
    void chatRowsAreTheLinesOwn()
    {
        LiveChatList list({}, "3", "Luna");
        list.resize(500, 400);
        // One shared moment, no ids, the same author and two texts of three letters each: the
        // lines differ in nothing but their words. A row cache keyed by time and length would show
        // "abc" twice.
        const QDateTime at = QDateTime::currentDateTime();
        const LiveEvent a = *LiveEvent::from(json(R"({"text":"abc","user":{"nickname":"Bia"}})"), at);
        const LiveEvent b = *LiveEvent::from(json(R"({"text":"xyz","user":{"nickname":"Bia"}})"), at);
        list.setEvents({a, b});
        QCOMPARE(list.lineText(0), QString("Bia  abc"));
        QCOMPARE(list.lineText(1), QString("Bia  xyz"));
        const LiveEvent gift =
            *LiveEvent::from(json(R"({"type":"gift","user":{"nickname":"Bia"},"gift":{"id":1,"name":"Rosa"}})"), at);
        QList<LiveEvent> lines{a, gift};
        list.setEvents(lines);
        QCOMPARE(list.lineText(1), QString("Bia  enviou Rosa para Luna "));
        // The same gift again is merged into the line already there, which the false result tells.
        // The list in the test changes in place, but the widget learns of it only through the next
        // setEvents.
        QVERIFY(!LiveParts::addLiveEvent(lines, gift));
        list.setEvents(lines);
        // The merged line has the same index, author and time as before, so the repeat count must
        // be part of what decides whether a row is rebuilt.
        QCOMPARE(list.lineText(1), QString("Bia  enviou Rosa x2 para Luna "));
    }

    // White chat text over a white picture: its shadow is soft and spreads
    // on every side of the letters (a dark copy moved down does neither), so
    // the text's edge reads on bright video.
    void chatTextHasASoftShadow()
    {
        // Two styles with the same font are drawn. The black one without shadow shows where the
        // letters are; the real one is white on white, so whatever is dark in its picture must be
        // shadow.
        const LiveFlow::TextStyle chat = LiveParts::chatBase(QFont::Bold);
        LiveFlow::TextStyle black = chat;
        black.color = Qt::black;
        black.shadowAlpha = 0;
        // Text, position and layout width are the same for both styles, so a rectangle found in
        // one picture holds for the other.
        const auto draw = [](const LiveFlow::TextStyle &style) {
            LiveFlow flow;
            flow.addText(QStringLiteral("IIII"), style);
            flow.layout(300);
            QImage picture(200, 60, QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::white);
            QPainter p(&picture);
            flow.paint(p, QPointF(20, 20));
            return picture;
        };
        const QImage letters = draw(black);
        const QImage shadowed = draw(chat);
        QRect ink;
        // Collects the box around all pixels darker than mid-grey. Fainter edge pixels stay
        // outside it, which is why the checks below keep a pixel of distance from the box.
        for (int y = 0; y < letters.height(); ++y)
            for (int x = 0; x < letters.width(); ++x)
                if (qGray(letters.pixel(x, y)) < 128)
                    ink |= QRect(x, y, 1, 1);
        QVERIFY(!ink.isEmpty());
        // Gives the lowest grey value in an area, where 255 is untouched white. The loops run up
        // to and including bottom() and right(), which in a QRect are the last pixels inside.
        const auto darkest = [&](const QRect &area) {
            int out = 255;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    out = std::min(out, qGray(shadowed.pixel(x, y)));
            return out;
        };
        // Looks at two pixels at half height, three and two columns left of the ink. A shadow that
        // is only moved down would leave them white.
        QVERIFY2(darkest(QRect(ink.left() - 3, ink.center().y(), 2, 1)) < 245, "nothing left of the letters");
        // The same two-pixel strip above the letters, over their full width. Its limit of 252
        // accepts a fainter shadow than the 245 asked for at the side.
        QVERIFY2(darkest(QRect(ink.left(), ink.top() - 3, ink.width(), 2)) < 252, "nothing above the letters");
        // The text starts at y 20, so the top four rows must still be pure white: the shadow fades
        // out and does not tint the whole picture.
        QCOMPARE(darkest(QRect(0, 0, 200, 4)), 255);
        // Never darker than the shadow's own 54 % beside the letters.
        QVERIFY(darkest(QRect(0, 0, ink.left() - 1, 60)) >= int(255 * (1 - ChatColors::shadowAlpha)) - 2);
    }

    // Each shown text is cut to what its place shows, unbroken runs too;
    // what this costs is measured in the live benchmark.
    void longTextsCutToWhatIsShown_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("length");
        // Six fields times two lengths give twelve rows. The million-letter rows ask for the same
        // short result as the 5000-letter ones.
        for (const char *field : {"message", "nickname", "gift name", "system", "pinned", "pinned nickname"})
            for (int length : {5000, 1000000})
                QTest::addRow("%s, %d", field, length) << QString(field) << length;
    }
    void longTextsCutToWhatIsShown()
    {
        QFETCH(QString, field);
        QFETCH(int, length);
        const QString run(length, QLatin1Char('k'));
        const QString dots(QChar(0x2026));
        // Pinned texts are shown by another widget than chat lines, so they are checked here and
        // the test ends before the list is built.
        if (field.startsWith("pinned")) {
            PinnedBar bar;
            const bool name = field == "pinned nickname";
            bar.setPinned(QJsonObject{{"text", name ? "oi" : run}, {"user", QJsonObject{{"nickname", name ? run : "Bia"}}}},
                          {});
            // The 20 spare characters leave room for the short other half, such as "Bia" and its
            // spaces, and for the mark that shows the cut.
            QVERIFY(bar.text().size() < LiveParts::shownTextLimit + 20);
            QVERIFY(bar.heightForWidth(300) < 4 * 20 + 16);
            return;
        }
        // Starts as a plain chat line; the branches below swap in the long run and, where needed,
        // the type. A system line needs both changes, a long message only the text.
        QJsonObject m{{"text", "oi"}, {"user", QJsonObject{{"nickname", "Bia"}}}};
        if (field == "message" || field == "system")
            m["text"] = run;
        if (field == "system")
            m["type"] = "system";
        if (field == "nickname")
            m["user"] = QJsonObject{{"nickname", run}};
        if (field == "gift name") {
            m["type"] = "gift";
            m["gift"] = QJsonObject{{"id", 1}, {"name", run}};
        }
        LiveChatList list({}, "3", "Luna");
        list.resize(400, 600);
        list.setEvents({*LiveEvent::from(m)});
        const QString text = list.lineText(0);
        // The spare 40 covers the words around the cut part. In a gift line "Bia  enviou " and "
        // para Luna " take 23 characters and the ellipsis one more.
        QVERIFY2(text.size() <= LiveParts::shownTextLimit + 40, qPrintable(QString::number(text.size())));
        // Nicknames and gift names have a limit of their own; only message and system texts may
        // use the text limit.
        const int limit = field == "message" || field == "system" ? LiveParts::shownTextLimit : LiveParts::shownNameLimit;
        // The full limit of letters must stand right before the ellipsis, so cutting too early
        // fails as well.
        QVERIFY(text.contains(QString(limit, QLatin1Char('k')) + dots));
        QVERIFY(list.rowRect(0).height() < 600);
    }

    // With no events there is no row to hit. lineAt gives no value and rowRect an empty rectangle,
    // even for index 0, so callers can ask without checking the count first.
    void emptyChatDrawsNothing()
    {
        LiveChatList list({}, "3", "Luna");
        list.resize(300, 300);
        QVERIFY(!list.lineAt({10, 290}));
        QVERIFY(list.rowRect(0).isEmpty());
    }

    void pinnedBar()
    {
        PinnedBar bar;
        bar.resize(360, 80);
        // No pinned message hides the bar, which therefore takes no space above the chat.
        bar.setPinned(std::nullopt, {});
        QVERIFY(bar.isHidden());
        int unpinned = 0;
        // The second argument is the unpin action. Passing one makes the close button appear, and
        // an empty function takes it away, as the last step of this test shows.
        bar.setPinned(json(R"({"id":"c1","text":"oi @luna","streamer":true,"user":{"nickname":"Luna"}})"), [&] { ++unpinned; });
        bar.show();
        QCOMPARE(bar.text(), QString("Luna · Streamer  oi @luna"));
        auto *close = bar.findChild<QAbstractButton *>("pinnedUnpin");
        TAMVO_VERIFY_SEEN(close);
        QCOMPARE(close->toolTip(), QString("Desafixar"));
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(unpinned, 1);
        // The button pointer from before is used again after this call, so setPinned has to hide
        // the button and keep it, not build a new one.
        bar.setPinned(json(R"({"text":"oi","user":{"nickname":"Bia"}})"), {});
        QVERIFY(!close->isVisible());
        QCOMPARE(bar.text(), QString("Bia  oi"));
    }

    // Here the text has spaces to break at: 80 times 8 characters make 640. At a width of 300 the
    // bar must stay under 4 × 20 + 16 = 96 pixels.
    void pinnedBarCutsAtThreeLines()
    {
        PinnedBar bar;
        const QString longText = QString("palavra ").repeated(80);
        bar.setPinned(QJsonObject{{"text", longText}, {"user", QJsonObject{{"nickname", "Bia"}}}}, {});
        QVERIFY(bar.heightForWidth(300) < 4 * 20 + 16);
    }

    void insertText_data()
    {
        QTest::addColumn<int>("typed");
        QTest::addColumn<QString>("insert");
        QTest::addColumn<bool>("taken");
        // The emoji is one character on screen but two UTF-16 units in a QString, so 195 becomes
        // 197 and still fits into 200.
        QTest::addRow("emoji at 195") << 195 << QString::fromUtf8("😂") << true;
        // 195 + 11 = 206 is over the limit, so nothing goes in. QLineEdit on its own would keep
        // the first five characters and leave half a mention behind.
        QTest::addRow("mention of 11 at 195") << 195 << "@abcdefghi " << false;
        // 190 + 10 = 200 lands on the limit and is accepted: only going past it is refused.
        QTest::addRow("exactly 200") << 190 << "0123456789" << true;
    }
    void insertText()
    {
        QFETCH(int, typed);
        QFETCH(QString, insert);
        QFETCH(bool, taken);
        QLineEdit field;
        field.setMaxLength(LiveExtras::chatTextLimit);
        field.setText(QString(typed, 'a'));
        LiveExtras::insertText(&field, insert);
        // Both sides count UTF-16 units, the same unit as the field's maximum length.
        QCOMPARE(field.text().size(), taken ? typed + insert.size() : typed);
    }

    void insertAtCaretOverSelection()
    {
        QLineEdit field;
        field.setText("ola mundo");
        // Selects the five letters from index 4, "mundo". The insert replaces them and leaves the
        // caret behind the new text, at 4 + 3 = 7.
        field.setSelection(4, 5);
        LiveExtras::insertText(&field, "Bia");
        QCOMPARE(field.text(), QString("ola Bia"));
        QCOMPARE(field.cursorPosition(), 7);
        // With the caret at the start and nothing selected, the text goes in there and is not
        // appended.
        field.setCursorPosition(0);
        LiveExtras::insertText(&field, ">");
        QCOMPARE(field.text(), QString(">ola Bia"));
    }

    void inputSendSteps()
    {
        QStringList sent;
        std::function<void(bool)> pending;
        // The answer callback is stored, not called, so the test decides when a send ends and can
        // look at the input while it is still under way.
        LiveChatInput input({[&](const QString &text, std::function<void(bool)> done) {
                                 sent << text;
                                 pending = std::move(done);
                             },
                             {},
                             std::nullopt,
                             nullptr});
        input.resize(400, 100);
        input.show();
        QLineEdit *field = input.field();
        // Blanks alone are not sent, and the field is left as typed.
        field->setText("   ");
        input.send();
        QVERIFY(sent.isEmpty());
        QCOMPARE(field->text(), QString("   "));
        field->setText("  oi gente  ");
        QTest::keyClick(field, Qt::Key_Return);
        // The second Return arrives before the first send is answered and must be dropped;
        // otherwise the message would go out twice.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(sent, QStringList{"oi gente"});
        QVERIFY(input.sending());
        auto *sendButton = input.findChild<QAbstractButton *>("liveSendButton");
        QVERIFY(!sendButton->isEnabled());
        // A failed send keeps the field exactly as typed, outer blanks included, although the sent
        // text was trimmed. The user can then try again with the button, which is enabled once
        // more.
        pending(false);
        QCOMPARE(field->text(), QString("  oi gente  "));
        QVERIFY(sendButton->isEnabled());
        QTest::mouseClick(sendButton, Qt::LeftButton);
        QCOMPARE(sent.size(), 2);
        // The second send has replaced the stored callback, so this answers the retry. Only a
        // successful answer empties the field.
        pending(true);
        QCOMPARE(field->text(), QString());
    }

    // A muted hint disables the field and the send button, takes the placeholder's place and hides
    // the emoji button. Taking the hint away has to undo this on the living widget.
    void inputMutedLook()
    {
        LiveChatInput input({[](const QString &, std::function<void(bool)> done) { done(true); },
                             {},
                             QString("Você foi silenciado nesta live"),
                             nullptr});
        input.resize(400, 100);
        input.show();
        QVERIFY(!input.field()->isEnabled());
        QCOMPARE(input.field()->placeholderText(), QString("Você foi silenciado nesta live"));
        QVERIFY(!input.findChild<QWidget *>("liveEmojiButton")->isVisible());
        auto *sendButton = input.findChild<LiveIconButton *>("liveSendButton");
        QVERIFY(!sendButton->isEnabled());
        QCOMPARE(int(sendButton->glyph()), int(LiveIcons::chatOff));
        // Opening the strip while muted shows nothing, but the wish is remembered: once the hint
        // is gone, the strip appears without a second call.
        input.setEmojisOpen(true);
        QVERIFY(!input.findChild<QWidget *>("emojiStrip")->isVisible());
        input.setMutedHint(std::nullopt);
        QVERIFY(input.field()->isEnabled());
        QVERIFY(input.findChild<QWidget *>("emojiStrip")->isVisible());
    }

    void inputFollowsGiftAnimation()
    {
        LiveChatInput input({{}, {}, std::nullopt, nullptr});
        input.resize(400, 100);
        input.show();
        QVERIFY(input.field()->isEnabled());
        // The flag belongs to GiftFx and not to this input, which has to follow it in both
        // directions without being told directly. It is switched off again, so later inputs start
        // enabled.
        GiftFx::showing()->set(true);
        QVERIFY(!input.field()->isEnabled());
        GiftFx::showing()->set(false);
        QVERIFY(input.field()->isEnabled());
    }

    void emojiStripAppends()
    {
        LiveChatInput input({{}, {}, std::nullopt, nullptr});
        input.resize(400, 120);
        input.show();
        QCOMPARE(EmojiStrip::emojis().size(), 18);
        // The heart is two code points: U+2764 and the variation selector U+FE0F, which asks for
        // the coloured emoji form. Dropping the second would change how it is drawn.
        QCOMPARE(EmojiStrip::emojis().at(4), QString::fromUtf8("\u2764\ufe0f"));
        input.field()->setText("oi ");
        QTest::mouseClick(input.findChild<QAbstractButton *>("liveEmojiButton"), Qt::LeftButton);
        QVERIFY(input.emojisOpen());
        auto keys = input.findChildren<QAbstractButton *>("emoji");
        QCOMPARE(keys.size(), 18);
        // The third key must insert the third emoji. setText left the caret at the end, so it
        // lands after "oi ", and the strip stays open for the next pick.
        QTest::mouseClick(keys.at(2), Qt::LeftButton);
        QCOMPARE(input.field()->text(), QString::fromUtf8("oi 🔥"));
        QVERIFY(input.emojisOpen());
    }

    void emojiStripScrollsSideways()
    {
        // At 200 pixels the strip is too narrow for its row of emojis, so there is something to
        // scroll.
        EmojiStrip strip({});
        strip.resize(200, 46);
        strip.show();
        auto *area = strip.findChild<QScrollArea *>();
        // An ordinary wheel turned down: no pixel delta and an angle of -240, which is two notches
        // of 120. The strip must turn this vertical movement into a horizontal one.
        QWheelEvent wheel(QPointF(50, 20), strip.mapToGlobal(QPointF(50, 20)), QPoint(), QPoint(0, -240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area->viewport(), &wheel);
        QVERIFY(area->horizontalScrollBar()->value() > 0);
    }

    void giftBannerCombo()
    {
        GiftBanner banner("3", "Luna");
        banner.resize(320, 44);
        banner.show();
        const LiveEvent e = line(R"({"id":"g1","type":"gift","user":{"nickname":"Nina"},"gift":{"id":1,"name":"Rosa","coins":5}})");
        banner.setLine(e, 3);
        QCOMPARE(banner.sentText(), QString("enviou Rosa para Luna"));
        // The animations are picked by index, in the order in which the banner created them.
        // Adding one or changing that order in the banner means changing the indices here.
        const auto anims = banner.findChildren<QVariantAnimation *>();
        QCOMPARE(anims.size(), 3); // swap, image entry, combo pop
        QAbstractAnimation *image = anims.at(1);
        QAbstractAnimation *pop = anims.at(2);
        // Both must have run out first; otherwise the states checked after the next combo step
        // could be left over from this one.
        QTRY_COMPARE(image->state(), QAbstractAnimation::Stopped);
        QTRY_COMPARE(pop->state(), QAbstractAnimation::Stopped);
        // A new combo step pops the count again, not the picture's entry.
        banner.setLine(e, 4);
        QCOMPARE(pop->state(), QAbstractAnimation::Running);
        QCOMPARE(image->state(), QAbstractAnimation::Stopped);
        // Without a streamer name and a guest, the banner names no one.
        GiftBanner nameless("3", "");
        // An empty streamer name and no guest leave out the whole "para" part, not just the name
        // behind it.
        nameless.setLine(e, 1);
        QCOMPARE(nameless.sentText(), QString("enviou Rosa"));
    }

    void narrowInput()
    {
        QWidget screen;
        // 379 is one pixel below the width at which the round buttons grow, so the 40 here and the
        // 44 at the end pin down the exact limit.
        screen.resize(379, 200);
        auto *input = new LiveChatInput({{}, {new LiveRoundButton(LiveIcons::send, "x", {}), new LiveRoundButton(LiveIcons::send, "y", {})},
                                         std::nullopt, nullptr},
                                        &screen);
        input->setGeometry(0, 0, 230, 100);
        screen.show();
        // The narrow state may settle only after the window is shown and laid out, so the check
        // waits for it.
        QTRY_VERIFY(input->pillNarrow());
        QVERIFY(!input->findChild<QWidget *>("liveEmojiButton")->isVisible());
        const auto buttons = input->findChildren<LiveRoundButton *>();
        QCOMPARE(buttons.first()->diameter(), 40);
        // right() is the last pixel inside the first button, hence the extra 1: the result is the
        // real gap of 6 between the two.
        QCOMPARE(buttons.last()->x() - buttons.first()->geometry().right() - 1, 6);
        // Only the window grows; the input keeps its 230 pixels. The button size therefore follows
        // the window's width, while the narrow pill follows the input's own.
        screen.resize(380, 200);
        QCOMPARE(buttons.first()->diameter(), 44);
    }

    // "called" lists the handler calls in order and "left" is the final answer of the menu. Kick
    // and block both answer true, and block goes through the report handler, not through kick.
    // Dismissing calls nothing and answers false.
    void moderationMenu_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QString>("called");
        QTest::addColumn<bool>("left");
        QTest::addRow("mute") << "mute" << false << "mute:true" << false;
        QTest::addRow("unmute") << "mute" << true << "mute:false" << false;
        QTest::addRow("kick") << "kick" << false << "kick" << true;
        QTest::addRow("block") << "block" << false << "report" << true;
        QTest::addRow("moderator") << "mod" << false << "mod:true" << false;
        QTest::addRow("dismissed") << "" << false << "" << false;
    }
    void moderationMenu()
    {
        QFETCH(QString, key);
        QFETCH(bool, muted);
        QWidget window;
        window.resize(480, 700);
        window.show();
        QStringList calls;
        LiveModeration m;
        // The handlers note their call and answer at once, as if the server had agreed, so the
        // menu can finish without a network.
        m.mute = [&](const QJsonObject &, bool on, std::function<void(std::optional<bool>)> done) {
            calls << QString("mute:%1").arg(on ? "true" : "false");
            done(on);
        };
        m.kick = [&](const QJsonObject &, std::function<void(bool)> done) {
            calls << "kick";
            done(true);
        };
        m.report = [&](const QJsonObject &, std::function<void(bool)> done) {
            calls << "report";
            done(true);
        };
        // The current state decides both the tile's label and its direction: for someone already
        // muted, the same tile asks for mute:false.
        m.isMuted = [&](const QJsonObject &) { return muted; };
        // A known "false" is what brings up the moderator tile, and choosing it asks for true.
        // Without a value there is no such tile.
        m.isModerator = [](const QJsonObject &) { return std::optional<bool>(false); };
        m.setModerator = [&](const QJsonObject &, bool on, std::function<void()> done) {
            calls << QString("mod:%1").arg(on ? "true" : "false");
            done();
        };
        // Left unset on purpose: an answer of false can then be told apart from no answer yet.
        std::optional<bool> answer;
        LiveParts::moderationMenu(&window, m, json(R"({"id":9,"nickname":"Bia"})"), [&](bool left) { answer = left; });
        auto *sheet = window.findChild<BottomSheet *>("moderationMenu");
        QVERIFY(sheet);
        QVERIFY(window.findChild<QWidget *>("moderation_mod"));
        QCOMPARE(window.findChild<QWidget *>("moderation_mute")->accessibleName(),
                 muted ? QString("Tirar o silêncio") : QString("Silenciar nesta live"));
        if (key.isEmpty())
            QTest::keyClick(sheet, Qt::Key_Escape);
        else
            QTest::mouseClick(window.findChild<QWidget *>("moderation_" + key), Qt::LeftButton);
        // The answer need not come within the click or key press itself, so the test waits for it.
        QTRY_VERIFY(answer.has_value());
        QTEST(calls.join(","), "called");
        QTEST(*answer, "left");
    }

    void roomMenuHasNoModeratorEntry()
    {
        LiveModeration m;
        // With no isModerator handler set, modOf gives no value, which differs from knowing that
        // the person is no moderator.
        QVERIFY(!m.modOf(json(R"({"id":9})")));
        // That missing value is passed on as the last argument, so only mute and kick are built.
        const QList<QWidget *> tiles = LiveParts::moderationTiles(false, {}, false, std::nullopt);
        QStringList keys;
        for (QWidget *tile : tiles)
            keys << tile->objectName();
        QCOMPARE(keys, (QStringList{"moderation_mute", "moderation_kick"}));
        // The tiles were given no parent, so the test has to delete them itself.
        qDeleteAll(tiles);
    }

    void clearSwipe()
    {
        QWidget window;
        window.resize(400, 600);
        int level = 0;
        int clicks = 0;
        QList<int> cleared;
        // Plays the owner's part: it notes the level asked for, and the test hands it back through
        // setLevel before the next step that depends on it.
        auto *real = new LiveClearSwipe(0, [&](int next) {
            cleared << next;
            level = next;
        }, &window);
        real->setGeometry(window.rect());
        auto *overlay2 = new QWidget;
        auto *button2 = new QPushButton("y", overlay2);
        button2->setGeometry(150, 250, 100, 40);
        connect(button2, &QPushButton::clicked, [&] { ++clicks; });
        auto *field2 = new QLineEdit(overlay2);
        field2->setGeometry(10, 500, 200, 30);
        real->setChild(overlay2);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Presses, moves in six even steps and releases, for example 10 pixels per step for a
        // distance of 60. The events go to the child and not to the swipe widget, as a finger on
        // the overlay would send them.
        const auto drag = [&](QWidget *on, QPoint from, int dx) {
            QTest::mousePress(on, Qt::LeftButton, {}, from);
            for (int i = 1; i <= 6; ++i) {
                QTest::qWait(40);
                // The event is built by hand so that it carries the left button as held down, with
                // no button as its cause, which is how Qt reports a drag.
                QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx * i / 6, 0)),
                                 on->mapToGlobal(QPointF(from + QPoint(dx * i / 6, 0))), Qt::NoButton, Qt::LeftButton,
                                 Qt::NoModifier);
                QApplication::sendEvent(on, &move);
            }
            QTest::qWait(150); // let go after a pause: no speed left
            QTest::mouseRelease(on, Qt::LeftButton, {}, from + QPoint(dx, 0));
        };
        // A click still reaches the child.
        QTest::mouseClick(button2, Qt::LeftButton);
        QCOMPARE(clicks, 1);
        QVERIFY(cleared.isEmpty());
        // The field gets focus first, so that the swipe below can be seen to take it away again.
        field2->setFocus();
        QVERIFY(field2->hasFocus());
        drag(overlay2, {50, 100}, 60);
        QCOMPARE(cleared, QList<int>{1});
        QVERIFY(!field2->hasFocus());
        real->setLevel(level);
        // Level 1 is the last one to the right: a second swipe that way reports nothing.
        drag(overlay2, {50, 100}, 60);
        QCOMPARE(cleared, QList<int>{1});
        // From level 1 a swipe to the left goes back one step, to 0, and does not jump to -1.
        drag(overlay2, {200, 100}, -60);
        QCOMPARE(cleared, (QList<int>{1, 0}));
        real->setLevel(level);
        // Released at rest, only the distance counts: 40 pixels are too few, while the same swipe
        // over 60 goes from 0 to -1.
        drag(overlay2, {200, 100}, -40);
        QCOMPARE(cleared.size(), 2);
        drag(overlay2, {200, 100}, -60);
        QCOMPARE(cleared, (QList<int>{1, 0, -1}));
    }

    void hideSlidesAndStopsTouches()
    {
        QWidget window;
        window.resize(400, 300);
        auto *child = new QPushButton("chat");
        auto *hide = new LiveHide(child, &window);
        hide->setGeometry(0, 0, 200, 100);
        window.show();
        hide->setLevel(1);
        // Clicks must pass through from the moment of hiding and not only when the slide is over,
        // so this is checked without waiting.
        QVERIFY(child->testAttribute(Qt::WA_TransparentForMouseEvents));
        // The child is 200 wide and ends at x 240, fully outside its holder.
        QTRY_COMPARE(child->x(), 240);
        hide->setLevel(0);
        QTRY_COMPARE(child->x(), 0);
        QVERIFY(!child->testAttribute(Qt::WA_TransparentForMouseEvents));
        // The effect used for the slide must be gone once the child is back, as a graphics effect
        // makes each later repaint go through an extra image.
        QTRY_VERIFY(!child->graphicsEffect());
    }

    void keyboardLiftFollowsFocus()
    {
        // Reports a keyboard of 300 pixels for whatever window asks. The provider is shared by the
        // process and is taken out again near the end.
        LiveWindow::setInsetsProvider([](const QWidget *) {
            WindowInsets insets;
            insets.keyboard = 300;
            return insets;
        });
        QWidget window;
        window.resize(400, 800);
        auto *other = new QLineEdit(&window);
        other->setGeometry(200, 0, 100, 30);
        auto *field = new QLineEdit(&window);
        field->setGeometry(0, 0, 100, 30);
        auto *chat = new QWidget;
        auto *lift = new LiveKeyboardLift(field, 12, 110, chat, &window);
        lift->setGeometry(0, 100, 400, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        // The keyboard already counts as open here, but the focus is in a field the lift was not
        // given, so the chat must stay at its full size and place.
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        QCOMPARE(lift->lift(), 0.0);
        QCOMPARE(chat->geometry(), QRect(0, 0, 400, 600));
        field->setFocus();
        QTRY_COMPARE(lift->lift(), 296.0);
        // The lift of 296 is split in two. The chat shrinks from 600 to 382, which is 218, and
        // moves up by the other 78: its bottom is at 600 - 296 = 304, so its top is at 304 - 382 =
        // -78.
        QCOMPARE(chat->height(), 382);
        QCOMPARE(chat->geometry().bottom() + 1, 600 - 296);
        // The field keeps its focus, but without a provider there is no keyboard height. relayout
        // makes the lift read the insets again, and it returns to 0.
        LiveWindow::setInsetsProvider({});
        lift->relayout();
        QCOMPARE(lift->lift(), 0.0);
    }
};

// The test class is declared in a .cpp file, so the code that moc generates for it has to be
// included below.
TAMVO_TEST_MAIN(TestLiveWidgets)
#include "tst_live_widgets.moc"
