// The theme service: stored mode, notifications, the platform's brightness
// and the palettes in force at a place.
#include "support/TestEnv.h"

#include "core/Platform.h"
#include "engine/platform/Preferences.h"
#include "ui/Theme.h"
#include "ui/UiMisc.h"
#include "ui/UiText.h"

#include <QPainter>
#include <QPlainTextEdit>


using namespace tamvo::app;

// Drives the one shared AppTheme instance through stored modes, platform brightness and toggles,
// then checks the colours, emoji drawing and gradients that widgets get from it. The theme and the
// preferences outlive a single test, so init() brings both back to a known start. The mode tests
// write the preference or call set(), count changed signals with a spy and read the result back.
// The later tests build widgets or paint into an image and compare colours and positions.
class TestUiTheme : public QObject {
    Q_OBJECT

    AppTheme *theme() { return AppTheme::instance(); }
    tamvo::Preferences *prefs() { return Platform::preferences(); }
    QString stored() { return prefs()->getString(QStringLiteral("tamvo.theme")); }

private slots:
    // QtTest runs this before each test and each data row. The key goes before theme()->init()
    // reads it, so every test starts in dark mode on a dark platform, whatever the last one left.
    void init()
    {
        theme()->setPlatformBrightness(Brightness::dark);
        prefs()->remove(QStringLiteral("tamvo.theme"));
        theme()->init();
    }

    void storedModeAtStart_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("mode");
        QTest::newRow("dark") << QVariant("dark") << int(ThemeMode::dark);
        QTest::newRow("light") << QVariant("light") << int(ThemeMode::light);
        QTest::newRow("system") << QVariant("system") << int(ThemeMode::system);
        // The match is case-sensitive: "Light" is not "light", so it ends in dark mode just as a
        // missing key does.
        QTest::newRow("other text") << QVariant("Light") << int(ThemeMode::dark);
        QTest::newRow("nothing") << QVariant() << int(ThemeMode::dark);
    }
    void storedModeAtStart()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, mode);
        // An invalid QVariant means no stored key. Writing its toString() would store an empty
        // string, which is a different case from an absent key.
        if (stored.isValid())
            prefs()->setString(QStringLiteral("tamvo.theme"), stored.toString());
        // The spy exists before init(), so a signal sent while the mode is being read would be
        // counted.
        QSignalSpy changed(theme(), &AppTheme::changed);
        theme()->init();
        QCOMPARE(int(theme()->mode()), mode);
        QCOMPARE(changed.count(), 0);
    }

    void systemModeFollowsThePlatform()
    {
        prefs()->setString(QStringLiteral("tamvo.theme"), QStringLiteral("system"));
        theme()->init();
        QVERIFY(theme()->isDark());
        QSignalSpy changed(theme(), &AppTheme::changed);
        // init() left the platform dark, so this is a real change, and in system mode it must give
        // exactly one signal.
        theme()->setPlatformBrightness(Brightness::light);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(theme()->brightness(), Brightness::light);
        QCOMPARE(theme()->palette().bg, QColor::fromRgba(0xFFF5F3F8));
    }

    void platformChangeOutsideSystemModeIsQuiet()
    {
        for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
            theme()->set(mode);
            // Made after set(), so the signal of the mode change itself is not counted.
            QSignalSpy changed(theme(), &AppTheme::changed);
            // Flips the current value, so each pass is a real change: dark to light in the first,
            // light to dark in the second.
            theme()->setPlatformBrightness(theme()->platformBrightness() == Brightness::dark ? Brightness::light
                                                                                            : Brightness::dark);
            QCOMPARE(changed.count(), 0);
        }
    }

    void setSameModeNeitherNotifiesNorWrites()
    {
        theme()->set(ThemeMode::light);
        QCOMPARE(stored(), QStringLiteral("light"));
        // With the key gone, a second write would bring it back. Comparing the text alone could
        // not show that, as it would be "light" either way.
        prefs()->remove(QStringLiteral("tamvo.theme"));
        QSignalSpy changed(theme(), &AppTheme::changed);
        theme()->set(ThemeMode::light);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!prefs()->contains(QStringLiteral("tamvo.theme")));
    }

    void toggleFromSystemLeavesSystemMode()
    {
        theme()->set(ThemeMode::system);
        QVERIFY(theme()->isDark()); // the platform is dark
        // The toggle goes by the look in force: system mode on a dark platform turns to light, and
        // the next toggle to dark, not back to system.
        theme()->toggle();
        QCOMPARE(theme()->mode(), ThemeMode::light);
        QCOMPARE(stored(), QStringLiteral("light"));
        theme()->toggle();
        QCOMPARE(theme()->mode(), ThemeMode::dark);
        QCOMPARE(stored(), QStringLiteral("dark"));
    }

    void noSessionBusDoesNotHang()
    {
        // The test environment has no session bus: asking returns at once and
        // the platform stays dark.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QSignalSpy known(theme(), &AppTheme::platformKnown);
        theme()->watchPlatform();
        QVERIFY(known.isEmpty()); // told later, never inside the call
        // Runs the event loop until the signal comes, and fails after five seconds.
        QVERIFY(known.wait(5000));
        QCOMPARE(theme()->platformBrightness(), Brightness::dark);
    }

    void darkWorldKeepsItsPalette()
    {
        // The app is light here, so a dark palette can only come from the DarkWorld.
        theme()->set(ThemeMode::light);
        QWidget page;
        auto *world = new DarkWorld(nullptr, &page);
        auto *inside = new TextView(QStringLiteral("x"), world);
        auto *outside = new TextView(QStringLiteral("x"), &page);
        QVERIFY(TamvoPalette::of(inside).isDark());
        QVERIFY(!TamvoPalette::of(outside).isDark());
        // The app-wide colours follow the mode even inside.
        QCOMPARE(TamvoColors::bg(), TamvoPalette::light().bg);
        QCOMPARE(inside->color(), QColor::fromRgba(0xFFF7F2F8));

        // A panel inside that keeps the app's look (the wide feed's side
        // panel): its texts and fields are light again.
        auto *panel = new QWidget(world);
        TamvoTheme::keepAppLook(panel);
        auto *kept = new TextView(QStringLiteral("x"), panel);
        auto *field = new QPlainTextEdit(panel);
        // The field is never shown, and Qt polishes a widget only before its first show, so it is
        // forced before the palette is read.
        field->ensurePolished();
        QVERIFY(!TamvoPalette::of(kept).isDark());
        // The panel still has the DarkWorld as its parent, yet what lies in it no longer counts as
        // inside.
        QVERIFY(!DarkWorld::contains(kept));
        QVERIFY(DarkWorld::contains(inside));
        QCOMPARE(kept->color(), TamvoPalette::light().text);
        QCOMPARE(field->palette().color(QPalette::Text), TamvoPalette::light().text);
    }

    // Emoji in the app's texts draw from the colour font, not as outlines.
    void emojiDrawInColour()
    {
        AppTheme::loadFonts();
        QImage picture(64, 64, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        QPainter p(&picture);
        p.setFont(AppTheme::body(40));
        p.setPen(Qt::black);
        p.drawText(picture.rect(), Qt::AlignCenter, QString::fromUtf8("😀"));
        p.end();
        int coloured = 0;
        // Greys have an HSV saturation of 0, so a glyph drawn in the black pen adds nothing to the
        // count. Over 100 of the 4096 pixels must be clearly coloured.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                coloured += picture.pixelColor(x, y).hsvSaturation() > 120;
        QVERIFY2(coloured > 100, qPrintable(QString::number(coloured)));
    }

    void gradientsSpanTheBox()
    {
        // On a 200 by 100 box the line runs the full width and falls from 30% to 70% of the
        // height.
        const QLinearGradient g = TamvoPalette::brandGradient().over(QRectF(0, 0, 200, 100));
        QCOMPARE(g.start(), QPointF(0, 30));
        QCOMPARE(g.finalStop(), QPointF(200, 70));
        QCOMPARE(g.stops().at(1).first, 0.55);
    }

    void gradientTextStretchesOverItsText()
    {
        theme()->set(ThemeMode::dark);
        GradientText shortText(QStringLiteral("Oi"), AppTheme::display(20));
        GradientText longText(QStringLiteral("Uma frase bem mais longa"), AppTheme::display(20));
        for (GradientText *text : {&shortText, &longText}) {
            // Both labels are far wider than their text. A gradient laid over the widget would
            // span 600 and end at the same x for both, which the checks on span and on the final
            // stops rule out.
            text->resize(600, 40);
            const QLinearGradient g = text->gradient();
            const qreal span = g.finalStop().x() - g.start().x();
            QVERIFY(span > 0 && span < 600);
            QCOMPARE(g.stops().first().second, QColor::fromRgba(0xFFFFE3A3));
        }
        QVERIFY(longText.gradient().finalStop().x() > shortText.gradient().finalStop().x());
    }
};

TAMVO_TEST_MAIN(TestUiTheme)
#include "tst_ui_theme.moc"
