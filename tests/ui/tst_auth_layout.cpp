// The sign-in frame, the social buttons and the path-data reader behind the
// Google mark.
#include "support/SeenByUser.h"
#include "support/TestEnv.h"

#include "ui/AuthLayout.h"
#include "ui/SocialButtons.h"
#include "ui/Theme.h"
#include "ui/UiPickers.h"
#include "ui/UiText.h"

#include <QPainterPath>
#include <QVBoxLayout>

using namespace tamvo::app;

namespace {
// "M x y", "L x y", "C x y" (first control), "D x y" (curve data).
QString describe(const QPainterPath &path)
{
    QStringList parts;
    for (int i = 0; i < path.elementCount(); ++i) {
        // QPainterPath stores one cubic curve as three elements: a CurveToElement with the first
        // control, then two CurveToDataElements with the second control and the end point. So each
        // curve reads as one C followed by two D entries.
        const QPainterPath::Element e = path.elementAt(i);
        const char *kind = e.type == QPainterPath::MoveToElement   ? "M"
                           : e.type == QPainterPath::LineToElement ? "L"
                           : e.type == QPainterPath::CurveToElement ? "C"
                                                                    : "D";
        // Six significant digits hide floating-point noise, so sums such as 3.14 + 0.76 can be
        // compared as text.
        parts << QStringLiteral("%1 %2 %3").arg(QLatin1String(kind)).arg(e.x, 0, 'g', 6).arg(e.y, 0, 'g', 6);
    }
    return parts.join(QStringLiteral(", "));
}

// Returns a layout without a parent, so the caller owns it; the tests hold it in a unique_ptr.
// Both page builders give a new widget on each call, and the object names tell the tests which
// arrangement was built.
AuthLayout *makeLayout(bool back)
{
    AuthLayout::Options o;
    o.narrow = [] {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("narrowPage"));
        return page;
    };
    o.form = [] {
        auto *form = new QWidget;
        form->setObjectName(QStringLiteral("theForm"));
        // A bare QWidget has no size hint, so without this the form could be squeezed to nothing.
        form->setMinimumHeight(120);
        return form;
    };
    o.title = QStringLiteral("Entrar");
    o.subtitle = QStringLiteral("Que bom te ver de novo");
    o.back = back;
    return new AuthLayout(o);
}
} // namespace

class TestAuthLayout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::loadFonts(); }

    void svgPath_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("expected");
        // A minus sign ends the number before it, so "-.76-4.59" is two numbers with no separator.
        QTest::newRow("minus starts a number") << "M-.76-4.59" << "M -0.76 -4.59";
        // 3.14 already has its point, so the next point must begin a new number, .76.
        QTest::newRow("second point starts a number") << "M3.14.76" << "M 3.14 0.76";
        QTest::newRow("numbers after a move draw lines") << "M1 2 3 4" << "M 1 2, L 3 4";
        // The second pair counts from the point just reached: 5 + 5 gives 10 on both axes.
        QTest::newRow("relative move repeats as relative lines") << "m5 5 5 5" << "M 5 5, L 10 10";
        // z draws a line back to 10 10 and makes that the current point again. The following m1 1
        // therefore lands on 11 11, not 16 16, and l2 0 ends at 13 11.
        QTest::newRow("relative move after close") << "M10 10h5v5zm1 1l2 0"
                                                   << "M 10 10, L 15 10, L 15 15, L 10 10, M 11 11, L 13 11";
        QTest::newRow("horizontal and vertical") << "M1 1h2v3H0V0" << "M 1 1, L 3 1, L 3 4, L 0 4, L 0 0";
        // With no curve before it there is no control to mirror, so the first control is the
        // current point, 10 0.
        QTest::newRow("smooth after a line") << "M0 0L10 0S20 10 30 0" << "M 0 0, L 10 0, C 10 0, D 20 10, D 30 0";
        // The last control 2 2 mirrored about the end point 3 0 gives 4 -2. The other values are
        // relative to 3 0: the second control is 3+4, 0-2 and the end is 3+6, 0.
        QTest::newRow("smooth mirrors the control")
            << "M0 0C1 1 2 2 3 0s4-2 6 0" << "M 0 0, C 1 1, D 2 2, D 3 0, C 4 -2, D 7 -2, D 9 0";
        QTest::newRow("exponent") << "M1e1 2e-1" << "M 10 0.2";
        // A capital E is skipped like an unknown letter, which leaves 1 and 1 as the two
        // coordinates.
        QTest::newRow("no capital exponent") << "M1E1" << "M 1 1";
        QTest::newRow("commas and other letters skipped") << "M 1,2 A L 3,4" << "M 1 2, L 3 4";
        // L needs two numbers. With only one left nothing is added, and the path built so far is
        // kept.
        QTest::newRow("a command cut short is dropped") << "M0 0L5" << "M 0 0";
    }
    void svgPath()
    {
        QFETCH(QString, data);
        QFETCH(QString, expected);
        // The qualified name is needed: inside this class plain svgPath means the test slot, not
        // the reader.
        QCOMPARE(describe(tamvo::app::svgPath(data)), expected);
    }

    void googleMarkFillsItsBox()
    {
        // Starts as a null rectangle, which united() ignores, so the result covers the pieces
        // alone.
        QRectF all;
        for (const auto &[color, data] : GoogleLogo::pieces()) {
            const QPainterPath piece = tamvo::app::svgPath(data);
            // Checked piece by piece, because an empty path would add nothing to the union and go
            // unnoticed there.
            QVERIFY(!piece.isEmpty());
            all = all.united(piece.boundingRect());
        }
        // The mark is drawn in a 48 by 48 box; 0.01 allows for rounding in the curve sums.
        QVERIFY(all.left() >= -0.01 && all.top() >= -0.01);
        QVERIFY(all.right() <= 48.01 && all.bottom() <= 48.01);
        // Staying inside the box is not enough: a lost piece or a wrong scale could still fit, so
        // the mark must also span more than 46 of the 48 units each way.
        QVERIFY(all.width() > 46 && all.height() > 46);
    }

    void twoPanesFromWidth1000_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("wide");
        // The rows pair a low window that is wide enough with a tall one that is a single pixel
        // too narrow, so height can't be what decides.
        QTest::newRow("1000 x 400") << 1000 << 400 << true;
        QTest::newRow("999 x 900") << 999 << 900 << false;
        QTest::newRow("1400 x 300") << 1400 << 300 << true;
    }
    void twoPanesFromWidth1000()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, wide);
        std::unique_ptr<AuthLayout> layout(makeLayout(false));
        layout->resize(width, height);
        layout->show();
        // Lets the show and resize events and the pending layout work run before positions are
        // read.
        QCoreApplication::processEvents();
        QCOMPARE(layout->isShowingWide(), wide);
        // The narrow page must be absent, not just hidden, while the two panes show.
        QCOMPARE(layout->findChild<QWidget *>(QStringLiteral("narrowPage")) != nullptr, !wide);
        if (wide) {
            auto *pane = layout->findChild<QWidget *>(QStringLiteral("authFormPane"));
            QVERIFY(pane);
            // The form pane keeps this width at 1000 and at 1400, so the extra room goes to the
            // other side.
            QCOMPARE(pane->width(), 500);
            QVERIFY(layout->findChild<QWidget *>(QStringLiteral("theForm")));
            QVERIFY(layout->findChild<QWidget *>(QStringLiteral("authShowcase")));
            auto *language = pane->findChild<LanguageButton *>();
            QVERIFY(language);
            QCOMPARE(language->geometry().top(), 20);
            // QRect::right() is the last pixel inside, left + width - 1, hence the extra 1. In a
            // pane of 500 the button's last column is 475, which leaves a gap of 24.
            QCOMPARE(pane->width() - language->geometry().right() - 1, 24);
            QCOMPARE(language->shownLanguage().size(), 2); // compact: the code
        }
    }

    void switchesWhenTheWindowCrossesTheLine()
    {
        std::unique_ptr<AuthLayout> layout(makeLayout(false));
        layout->resize(1200, 700);
        layout->show();
        QCoreApplication::processEvents();
        QVERIFY(layout->isShowingWide());
        layout->resize(800, 700);
        QCoreApplication::processEvents();
        QVERIFY(!layout->isShowingWide());
        // The old pane may outlive the switch until the event loop deletes it, so this check
        // waits, while isShowingWide() must already have changed.
        QTRY_VERIFY(!layout->findChild<QWidget *>(QStringLiteral("authFormPane")));
    }

    void formColumnOrder()
    {
        for (bool back : {false, true}) {
            std::unique_ptr<AuthLayout> layout(makeLayout(back));
            layout->resize(1100, 700);
            layout->show();
            QCoreApplication::processEvents();
            auto *column = layout->findChild<QWidget *>(QStringLiteral("authFormColumn"));
            QVERIFY(column);
            // Position in the layout is what counts: the back button, when asked for, goes above
            // the title, which is there in both cases.
            QWidget *first = column->layout()->itemAt(0)->widget();
            QCOMPARE(first->objectName(), back ? QStringLiteral("authBack") : QStringLiteral("authTitle"));
            QCOMPARE(layout->findChild<TextView *>(QStringLiteral("authTitle"))->text(), QStringLiteral("Entrar"));
            QVERIFY(column->width() <= 396);
            if (back) {
                // Nothing to go back to: the frame stays.
                QTest::mouseClick(first, Qt::LeftButton);
                QCoreApplication::processEvents();
                QVERIFY(layout->isVisible());
            }
        }
    }

    void socialButtons()
    {
        // Declared before the holder so that it outlives the button whose action refers to it.
        int taps = 0;
        QWidget holder;
        auto *column = new QVBoxLayout(&holder);
        SocialButton *google = SocialButton::google(QStringLiteral("Continuar com Google"), [&] { ++taps; });
        // The layout gives the button to the holder, which deletes it at the end of the test.
        column->addWidget(google);
        holder.resize(400, 80);
        holder.show();
        QCOMPARE(google->height(), 50);
        {
            // The mark is drawn: some pixel left of the label is Google blue-ish.
            // Drawn as part of the window, as the screen and screenshots see it.
            const QImage shot = holder.grab().toImage();
            // The icon's geometry is relative to the button, while the picture is of the holder,
            // so it is moved by the button's position.
            const QRect icon = google->iconWidget()->geometry().translated(google->pos());
            bool coloured = false;
            for (int x = icon.left(); x <= icon.right(); ++x)
                for (int y = icon.top(); y <= icon.bottom(); ++y) {
                    const QColor c = shot.pixelColor(x, y);
                    // Saturation runs from 0 to 255; above 120 rules out white, grey and black, so
                    // plain label text or background can't pass for the mark.
                    coloured = coloured || (c.saturation() > 120 && c.alpha() == 255);
                }
            QVERIFY(coloured);
        }
        QCOMPARE(google->drawnOpacity(), 1.0);
        QTest::mouseClick(google, Qt::LeftButton);
        QCOMPARE(taps, 1);
        // Busy: faint and deaf, but still there.
        google->setAction({});
        TAMVO_VERIFY_SEEN(google);
        QCOMPARE(google->drawnOpacity(), 0.6);
        // The count must stay at 1: an empty action leaves nothing to call.
        QTest::mouseClick(google, Qt::LeftButton);
        QCOMPARE(taps, 1);

        // Built with an empty action, so it is disabled from the start. It has no parent, hence
        // the unique_ptr.
        std::unique_ptr<SocialButton> apple(SocialButton::apple(QStringLiteral("Continuar com Apple"), {}));
        QCOMPARE(apple->objectName(), QStringLiteral("appleButton"));
        QCOMPARE(apple->iconWidget()->width(), 23);
        QCOMPARE(google->iconWidget()->width(), 20);
        QVERIFY(!apple->isEnabled());
    }
};

TAMVO_TEST_MAIN(TestAuthLayout)
#include "tst_auth_layout.moc"
