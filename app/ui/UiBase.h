#pragma once

#include "ui/Theme.h"

#include <QWidget>

class QLayout;

namespace tamvo::app {

// Colour roles an element asks of the palette in force at its place, so it
// follows the theme without holding a colour.
enum class ColorRole { text, muted, dim, orange, yellow, green, white, custom };
QColor colorOf(const QWidget *place, ColorRole role, const QColor &custom = {});

// Glyphs of the Material icon font.
namespace Icons {
inline constexpr char16_t lock = 0xe897;
inline constexpr char16_t visibility = 0xe8f4;
inline constexpr char16_t visibilityOff = 0xe8f5;
inline constexpr char16_t language = 0xe894;
inline constexpr char16_t expandMore = 0xe5cf;
inline constexpr char16_t expandLess = 0xe5ce;
inline constexpr char16_t check = 0xe5ca;
inline constexpr char16_t arrowBack = 0xe5c4;
inline constexpr char16_t person = 0xe7fd;
inline constexpr char16_t photoCamera = 0xe412;
inline constexpr char16_t inbox = 0xe156;
inline constexpr char16_t search = 0xe8b6;
inline constexpr char16_t mail = 0xe158;
} // namespace Icons

// One icon glyph in a square box, coloured by role.
class IconView : public QWidget {
    Q_OBJECT
public:
    IconView(char16_t glyph, int size, ColorRole role = ColorRole::text, QWidget *parent = nullptr);
    void setGlyph(char16_t glyph);
    char16_t glyph() const { return m_glyph; }
    void setRole(ColorRole role, const QColor &custom = {});
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    char16_t m_glyph;
    int m_size;
    ColorRole m_role;
    QColor m_custom;
};

// The app's own area of the window at a place: the main window's central
// widget (its menu bar is no part of it), else the window.
QSize layoutSizeOf(const QWidget *place);
// The one "wide window" rule of Home, the profile and the notices: at least
// 900 wide and at least 500 on the shorter side.
bool isWideLayout(const QSize &size);
bool isWideLayout(const QWidget *place);

// Redraws a widget whenever the app-wide theme changes.
void followTheme(QWidget *widget);

// Empties a layout that a screen rebuilds: its widgets leave the screen at
// once (a later lookup by name finds only the new ones) and are deleted
// later; inner layouts are emptied too.
void clearLayout(QLayout *layout);

} // namespace tamvo::app
