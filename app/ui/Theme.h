#pragma once

#include <QColor>
#include <QFont>
#include <QGradientStops>
#include <QLinearGradient>
#include <QObject>
#include <QPalette>
#include <QString>

class QDBusVariant;
class QWidget;

namespace tamvo::app {

// Named tokens for sizes, colours and fonts; screens use these, never literals.
namespace Tokens {
inline constexpr int spaceXs = 4;
inline constexpr int spaceSm = 8;
inline constexpr int spaceMd = 16;
inline constexpr int spaceLg = 24;
inline constexpr int spaceXl = 32;
inline constexpr int radiusXs = 8;
inline constexpr int radiusSm = 10;
inline constexpr int radiusMd = 14;
inline constexpr int radiusLg = 22;
inline constexpr int radiusPill = 999;
inline constexpr int textXs = 11;
inline constexpr int textSm = 12;
inline constexpr int textMd = 14;
inline constexpr int textLg = 18;
inline constexpr qreal textChip = 12.5;
inline constexpr int textLabel = 13;
inline constexpr int textGhost = 15;
inline constexpr qreal textButton = 15.5;
inline constexpr int displayLg = 34;
inline constexpr int iconSm = 18;
inline constexpr int iconMd = 20;
inline constexpr int aboutWidth = 320;
// Widths of the layouts.
inline constexpr int containedWidth = 560;
inline constexpr int wideMinWidth = 900;
inline constexpr int wideMinShortSide = 500;
inline constexpr int authWideWidth = 1000;
inline constexpr int authPaneWidth = 500;
inline constexpr int authFormWidth = 396;
inline constexpr int menuItemHeight = 48;
// A choice box's drop-down button at its right edge.
inline constexpr int dropDownWidth = 36;
} // namespace Tokens

enum class ThemeMode { light, system, dark };
enum class Brightness { dark, light };

// A gradient drawn over a box: alignment points run from -1 to 1 across it.
struct TamvoGradient {
    QGradientStops stops;
    QPointF begin{-1, 0};
    QPointF end{1, 0};
    QLinearGradient over(const QRectF &box) const;
    bool operator==(const TamvoGradient &o) const
    {
        return stops == o.stops && begin == o.begin && end == o.end;
    }
};

// The named colour roles, one constant palette per brightness.
struct TamvoPalette {
    Brightness brightness = Brightness::dark;
    QColor bg, bg2, surface, surface2, border, border2, text, muted, dim, orange, yellow, green;
    QColor error;
    TamvoGradient gradText;

    bool isDark() const { return brightness == Brightness::dark; }

    static const TamvoPalette &dark();
    static const TamvoPalette &light();
    // The palette in force at a place: dark inside a DarkWorld (unless a
    // sub-tree keeps the app's look), else the app-wide mode's.
    static const TamvoPalette &of(const QWidget *place);

    // Brand colours shared by both variants.
    static QColor brandRed() { return QColor::fromRgba(0xFFFF2D3D); }
    static QColor pink() { return QColor::fromRgba(0xFFFF2E93); }
    static QColor brandOrange() { return QColor::fromRgba(0xFFFF7A1A); }
    static QColor white() { return QColor::fromRgba(0xFFFFFFFF); }
    // Small quiet text on the brand gradient (the time of an own message):
    // white reads under 3:1 on its orange and yellow end, this at least 3:1
    // on every part of it.
    static QColor inkOnBrand() { return QColor::fromRgba(0xCC17121F); }
    static const TamvoGradient &brandGradient();
    static const TamvoGradient &liveGradient();
};

// The theme service: the user's mode ("tamvo.theme"), the brightness that
// follows from it, and a change notification that makes the app redraw.
class AppTheme : public QObject {
    Q_OBJECT
public:
    static AppTheme *instance();

    // Reads the stored mode; anything but "light" or "system" is dark. Does
    // not notify.
    void init();
    void set(ThemeMode mode);
    void toggle();
    ThemeMode mode() const { return m_mode; }
    Brightness brightness() const;
    bool isDark() const { return brightness() == Brightness::dark; }
    const TamvoPalette &palette() const;

    // Notifies only in system mode.
    void platformChanged();
    Brightness platformBrightness() const { return m_platform; }
    // What the desktop reports; calls platformChanged() when it differs.
    void setPlatformBrightness(Brightness brightness);
    // Reads the desktop's colour scheme once and follows its changes, without
    // waiting: until an answer comes (or when no session bus is there) the
    // platform counts as dark.
    void watchPlatform();

    static QString modeName(ThemeMode mode);
    static ThemeMode modeFromName(const QString &name);

    // Fonts: Manrope for body text, Unbounded for display, Material icons.
    static void loadFonts();
    static QString bodyFamily();
    static QString displayFamily();
    static QString iconFamily();
    static QFont body(qreal pixelSize, int weight = QFont::Normal);
    static QFont display(qreal pixelSize, int weight = QFont::Bold);
    static QFont icon(qreal pixelSize);

    // Roles of the current palette, for the first screens.
    static QColor background();
    static QColor surface();
    static QColor text();
    static QColor muted();
    static QColor dim();
    static QColor brand();
    static QColor brandEnd();

signals:
    void changed();
    // After watchPlatform(): the desktop answered, or there is nobody to ask.
    void platformKnown();

private slots:
    void onPortalSetting(const QString &group, const QString &key, const QDBusVariant &value);

private:
    AppTheme() = default;
    ThemeMode m_mode = ThemeMode::dark;
    Brightness m_platform = Brightness::dark;
    bool m_watching = false;
};

// The current mode's palette, for code that cannot ask its place (it does not
// follow a DarkWorld).
namespace TamvoColors {
QColor bg();
QColor bg2();
QColor surface2();
QColor border();
QColor border2();
QColor text();
QColor muted();
QColor dim();
QColor orange();
QColor yellow();
QColor green();
} // namespace TamvoColors

// The live palette: the live room and the video screens stay dark in either
// theme, so their own colours do not follow the palette.
namespace LiveColors {
inline const QColor gold = QColor::fromRgba(0xFFFFC24A);
inline const QColor sheet = QColor::fromRgba(0xFF0D0A16);
// The dark palette's green and muted grey, kept in the light theme too.
inline const QColor green = QColor::fromRgba(0xFF2EE59D);
inline const QColor grey = QColor::fromRgba(0xFFA8A0B4);
// Places after the gold of the first: silver, then bronze.
inline const QColor silver = QColor::fromRgba(0xFFC9D1DE);
inline const QColor bronze = QColor::fromRgba(0xFFE0915A);
// Behind a playing video.
inline const QColor stage = QColor::fromRgba(0xFF050409);
// The two sides of a battle: ours and theirs.
inline const QColor sideRed = QColor::fromRgba(0xFFFF2D55);
inline const QColor sideBlue = QColor::fromRgba(0xFF2D8CFF);
// Black at 40 % under the pills, chips and buttons over the picture.
inline const QColor pill = QColor(0, 0, 0, 102);
// Behind a battle seat or avatar that has no picture.
inline const QColor seat = QColor::fromRgba(0xFF101018);
// The effects panel's round buttons and slider over the camera.
inline const QColor fxControl = QColor(10, 8, 14, 170);
// Black and white overlays, the same in either theme: over the picture, on the
// dark live surfaces, and behind sheets.
// Dims the screen behind a sheet or a drawer.
inline const QColor scrim = QColor(0, 0, 0, 110);
// Under a name chip, the pinned message and the title field over the picture.
inline const QColor chip = QColor(0, 0, 0, 115);
// Over a picture that is not ready yet (preparing, connecting).
inline const QColor waitVeil = QColor(0, 0, 0, 115);
// Under the panels, labels and marks laid on a picture.
inline const QColor panel = QColor(0, 0, 0, 140);
// A pixel under white text and glyphs on a picture.
inline const QColor textShadow = QColor(0, 0, 0, 140);
// White text a step softer than the names beside it.
inline const QColor inkSoft = QColor(255, 255, 255, 230);
// Quieter white text and glyphs: counts, notes, idle icons.
inline const QColor inkMuted = QColor(255, 255, 255, 178);
// The faintest white text: small headings and disabled fields.
inline const QColor inkFaint = QColor(255, 255, 255, 140);
// White line drawings: rings, spinners and drawn signs.
inline const QColor stroke = QColor(255, 255, 255, 200);
// Dividers and the edges of panels, chips and fields on dark.
inline const QColor hairline = QColor(255, 255, 255, 30);
// The outline of a round button or the chat pill on dark.
inline const QColor rim = QColor(255, 255, 255, 40);
// Lights a hovered or chosen row or card on dark.
inline const QColor hover = QColor(255, 255, 255, 18);
// The disc behind a glyph that stands in for a picture.
inline const QColor glyphDisc = QColor(255, 255, 255, 36);
} // namespace LiveColors

// The app-wide look built from one palette: the widget palette and the style
// sheet of inputs, menus, dialogs, tabs, switches and scroll bars.
struct TamvoTheme {
    static QPalette widgetPalette(const TamvoPalette &palette);
    static QString styleSheet(const TamvoPalette &palette);
    // Unbounded at the size, w700 unless given, letter spacing -0.4.
    static QFont display(qreal size, int weight = QFont::Bold);
    // Gives a sub-tree inside a DarkWorld the app's own look again (palette,
    // style sheet, TamvoPalette::of); its owner rebuilds it when the theme
    // changes.
    static void keepAppLook(QWidget *root);
    // Applies the current palette to the application now and after every
    // change of the theme.
    static void install();
    // "rgba(r,g,b,a)" for style sheets.
    static QString css(const QColor &color);
};

} // namespace tamvo::app
