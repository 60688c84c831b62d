#pragma once

// Glyphs and colours only the viewer's room screen draws, shared by the
// files of that screen.

#include <QColor>

namespace tamvo::app {

namespace RoomGlyphs {
inline constexpr char16_t gift = 0xe8f6;       // card_giftcard
inline constexpr char16_t sensorsOff = 0xe51f; // sensors_off
inline constexpr char16_t info = 0xe88e;
inline constexpr char16_t personAdd = 0xe7fe;
inline constexpr char16_t hourglass = 0xe88b;
inline constexpr char16_t mic = 0xe029;
inline constexpr char16_t micOff = 0xe02b;
inline constexpr char16_t touch = 0xe913; // touch_app
inline constexpr char16_t visibilityOff = 0xe8f5;
inline constexpr char16_t equalizer = 0xe01d;
} // namespace RoomGlyphs

namespace RoomColors {
inline const QColor orange = QColor::fromRgba(0xFFFF9F43);
inline const QColor greenEnd = QColor::fromRgba(0xFF12B886);
} // namespace RoomColors

} // namespace tamvo::app
