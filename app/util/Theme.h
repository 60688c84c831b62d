#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace tamvo::app {

// Named tokens for sizes, colours and fonts; screens use these, never literals.
namespace Tokens {
inline constexpr int spaceXs = 4;
inline constexpr int spaceSm = 8;
inline constexpr int spaceMd = 16;
inline constexpr int spaceLg = 24;
inline constexpr int spaceXl = 32;
inline constexpr int radiusMd = 14;
inline constexpr int textSm = 12;
inline constexpr int textMd = 14;
inline constexpr int textLg = 18;
inline constexpr int displayLg = 34;
inline constexpr int aboutWidth = 320;
} // namespace Tokens

// The look of the app. The full palette and the theme modes arrive with the
// theme service; this holds the dark palette the first screens need.
class AppTheme {
public:
    static void loadFonts();
    static QString bodyFamily();
    static QString displayFamily();
    static QFont body(int pixelSize, int weight = QFont::Normal);
    static QFont display(int pixelSize, int weight = QFont::Bold);

    static QColor background();
    static QColor surface();
    static QColor text();
    static QColor muted();
    static QColor dim();
    static QColor brand();
    static QColor brandEnd();
};

} // namespace tamvo::app
