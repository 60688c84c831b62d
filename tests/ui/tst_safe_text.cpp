// User text on screen and in inputs: the rewrite, the drawn enclosing marks
// and the caret while typing.
#include "support/TestEnv.h"

#include "core/Format.h"
#include "ui/SafeText.h"
#include "ui/Theme.h"

#include <QLineEdit>
#include <QPainter>

using namespace tamvo::app;

// Lets a list of spans be a column of test data. It stands at global scope, as the macro
// specialises a Qt template, and before the first addColumn() that names the type.
Q_DECLARE_METATYPE(QList<SafeSpan>)

namespace {
// A zero-width space. Put between a symbol and an enclosing mark, it keeps the font from combining
// the two, takes no visible room, yet counts as one character for carets and lengths.
const QChar kZwsp(0x200B);
const QString kStar = QString(QChar(0x2605));
const QString kCircle = QString(QChar(0x20DD));
const QString kSquare = QString(QChar(0x20DE));

SafeSpan text(const QString &t) { return {t, std::nullopt}; }
// A span is either text or a mark: a mark's text is empty, and text() leaves the mark unset.
SafeSpan mark(EnclosingShape s) { return {QString(), s}; }

// Enclosing marks have no key of their own, so the event carries an unknown key and the character
// as its text, which is what the editors insert. It is sent straight to the widget and needs no
// focus.
void typeChar(QWidget *w, const QString &ch)
{
    QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, ch, Qt::NoModifier);
}
} // namespace

// Goes from the plain functions (splitting, rewriting, caret arithmetic) to the widgets built on
// them. Positions and lengths are in QString units; the characters used here take one each, so
// star, space and mark are 3.
class TestSafeText : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::loadFonts(); }

    void spans_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QList<SafeSpan>>("spans");
        QTest::newRow("plain") << "abc" << QList<SafeSpan>{text("abc")};
        // Empty text gives no span at all, not one span with empty text.
        QTest::newRow("empty") << "" << QList<SafeSpan>{};
        // No empty text span in front of a leading mark, and in the next row none between two
        // marks.
        QTest::newRow("mark first") << kCircle + "x" << QList<SafeSpan>{mark(EnclosingShape::circle), text("x")};
        QTest::newRow("two in a row") << "a" + kCircle + kSquare + "b"
                                      << QList<SafeSpan>{text("a"), mark(EnclosingShape::circle),
                                                         mark(EnclosingShape::square), text("b")};
        QTest::newRow("all six") << QString::fromUtf16(u"\u20DD\u20DE\u20DF\u20E0\u20E2\u20E4")
                                 << QList<SafeSpan>{mark(EnclosingShape::circle), mark(EnclosingShape::square),
                                                    mark(EnclosingShape::diamond), mark(EnclosingShape::prohibited),
                                                    mark(EnclosingShape::screen), mark(EnclosingShape::triangle)};
        // U+20E1 lies between the drawn marks U+20E0 and U+20E2, so the drawn ones cannot be
        // tested for as one range.
        QTest::newRow("U+20E1 is not drawn") << QString::fromUtf16(u"a\u20E1") << QList<SafeSpan>{text(QString::fromUtf16(u"a\u20E1"))};
    }
    void spans()
    {
        QFETCH(QString, input);
        QFETCH(QList<SafeSpan>, spans);
        QCOMPARE(SafeText::safeSpans(input), spans);
        // Worked out from the expected spans, not from safeSpans(), so both functions are held to
        // the same table and cannot agree on a shared mistake.
        QCOMPARE(SafeText::hasDrawnMark(input), std::any_of(spans.begin(), spans.end(), [](const SafeSpan &s) {
                     return s.mark.has_value();
                 }));
    }

    void keycapKeepsItsLook()
    {
        const QString keycap = QString::fromUtf16(u"1\uFE0F\u20E3");
        // A space before U+20E3 would break the emoji sequence of digit, variation selector and
        // keycap into pieces, so this mark is left as typed.
        QCOMPARE(Format::safeText(keycap), keycap);
        QVERIFY(!SafeText::hasDrawnMark(keycap));
        SafeText view(keycap);
        view.resize(200, 30);
        // Paints the widget without showing it. paintedMarks() tells what the last painting drew,
        // so it has to be read after this.
        view.grab();
        QVERIFY(view.paintedMarks().isEmpty());
    }

    void showsTheRewriteAndDrawsTheMark()
    {
        SafeText view(kStar + kCircle);
        view.setTextFont(AppTheme::body(20));
        QCOMPARE(view.text(), kStar + kZwsp + kCircle);
        // At least 100 by 30, so that the mark has room whatever size the loaded font suggests.
        view.resize(view.sizeHint().expandedTo(QSize(100, 30)));
        view.grab();
        const auto painted = view.paintedMarks();
        QCOMPARE(painted.size(), 1);
        QCOMPARE(painted.first().first, EnclosingShape::circle);
        // At font size 20 the mark takes 0.7 * 20 = 14 by 1.2 * 20 = 24.
        QCOMPARE(painted.first().second.size(), QSizeF(14, 24));
        QVERIFY(painted.first().second.left() > 0); // after the star
    }

    void plainAndAbsentText()
    {
        SafeText plain(QStringLiteral("Luz do dia"));
        plain.resize(200, 30);
        plain.grab();
        QCOMPARE(plain.text(), QStringLiteral("Luz do dia"));
        QVERIFY(plain.paintedMarks().isEmpty());
        // Braces, because with parentheses this line would declare a function. A null JSON value
        // shows as empty text.
        SafeText absent{QJsonValue()};
        QCOMPARE(absent.text(), QString());
    }

    void shapeDefaults()
    {
        // A font size of 0 counts as 14, which gives 9.8 by 16.8, the size of the rectangle
        // painted below.
        QCOMPARE(SafeText::enclosingSize(0), QSizeF(0.7 * 14, 1.2 * 14));
        // No colour: white.
        QImage image(60, 30, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        // Size 0 and an invalid colour ask for both defaults at once. On the black image only the
        // shape can be bright.
        SafeText::paintShape(p, EnclosingShape::square, QRectF(30, 5, 9.8, 16.8), 0, QColor());
        p.end();
        bool white = false;
        for (int x = 0; x < image.width() && !white; ++x)
            for (int y = 0; y < image.height() && !white; ++y)
                white = qGray(image.pixel(x, y)) > 200;
        QVERIFY(white);
    }

    // The caret column is where start and end must both land afterwards. -2 is a marker of this
    // table for a selection that comes back unchanged.
    void formatter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        // The space is inserted at index 1, before the caret at 2, so the caret moves to 3. In the
        // next row the caret at 0 lies before the insertion and stays.
        QTest::newRow("mark typed after a symbol") << kStar + kCircle << 2 << 2 << kStar + kZwsp + kCircle << 3;
        QTest::newRow("caret before the symbol") << kStar + kCircle << 0 << 0 << kStar + kZwsp + kCircle << 0;
        // -1 means no selection. The caret then goes to the end of the new text: x, star, space
        // and circle make 4.
        QTest::newRow("paste with no selection") << "x" + kStar + kCircle << -1 << -1 << "x" + kStar + kZwsp + kCircle << 4;
        QTest::newRow("nothing to rewrite keeps the selection") << "abc" << 1 << 2 << "abc" << -2;
    }
    void formatter()
    {
        QFETCH(QString, typed);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, text);
        QFETCH(int, caret);
        const auto out = SafeTextFormatter::formatEditUpdate({}, {typed, start, end});
        QCOMPARE(out.text, text);
        if (caret == -2) {
            QCOMPARE(out.selectionStart, start);
            QCOMPARE(out.selectionEnd, end);
        } else {
            QCOMPARE(out.selectionStart, caret);
            QCOMPARE(out.selectionEnd, caret);
        }
    }

    void typingIntoALineEdit()
    {
        QLineEdit edit;
        // Rewriting on each change moves the text under the caret, so the test also checks that
        // the line edit's cursor is put back behind the mark.
        SafeTextFormatter::attach(&edit);
        edit.show();
        typeChar(&edit, kStar);
        typeChar(&edit, kCircle);
        QCOMPARE(edit.text(), kStar + kZwsp + kCircle);
        QCOMPARE(edit.cursorPosition(), 3);
        // Typed after the rewrite: it lands at the end only if the caret really is at 3, and a
        // further edit must not insert a second space.
        typeChar(&edit, QStringLiteral("a"));
        QCOMPARE(edit.text(), kStar + kZwsp + kCircle + "a");
    }

    void typingIntoASafeTextEdit()
    {
        SafeTextEdit edit;
        edit.resize(300, 40);
        edit.show();
        QSignalSpy submitted(&edit, &SafeTextEdit::submitted);
        typeChar(&edit, kStar);
        typeChar(&edit, kCircle);
        // Retried, so the rewrite may come from the event loop after the key event has returned,
        // unlike the line edit above.
        QTRY_COMPARE(edit.text(), kStar + kZwsp + kCircle);
        QCOMPARE(edit.textCursor().position(), 3);
        edit.grab(); // draws the shape without trouble
        QTest::keyClick(&edit, Qt::Key_Return);
        QCOMPARE(submitted.count(), 1);
        QCOMPARE(edit.text(), kStar + kZwsp + kCircle); // one line: Enter submits
    }
};

TAMVO_TEST_MAIN(TestSafeText)
#include "tst_safe_text.moc"
