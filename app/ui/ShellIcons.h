/*
 * Gives names to single UTF-16 code units that select icons in an icon font. The values, from
 * 0xe04b to 0xf233, lie in Unicode's private use area, where characters have no standard meaning,
 * so text holding one must be drawn with the icon font; another font would show a blank box or an
 * unrelated glyph.
 */
#pragma once

// Glyphs of the Material icon font that several screens use.
namespace tamvo::app::ShellIcons {
inline constexpr char16_t home = 0xe88a;
inline constexpr char16_t explore = 0xe87a;
inline constexpr char16_t chatBubble = 0xe0ca;
inline constexpr char16_t chatBubbleOutline = 0xe0cb;
inline constexpr char16_t person = 0xe7fd;
// An outlined variant has no fixed distance from its filled one: chatBubble + 1 is
// chatBubbleOutline, but person + 2 is personOutline. Look each code up instead of computing it.
inline constexpr char16_t personOutline = 0xe7ff;
inline constexpr char16_t search = 0xe8b6;
inline constexpr char16_t add = 0xe145;
inline constexpr char16_t videocam = 0xe04b;
inline constexpr char16_t sensors = 0xe51e;
inline constexpr char16_t settings = 0xe8b8;
inline constexpr char16_t adminPanel = 0xef3d;
inline constexpr char16_t groups = 0xe7ef;
inline constexpr char16_t systemUpdate = 0xe62a;
inline constexpr char16_t download = 0xf090;
inline constexpr char16_t notifications = 0xe7f4;
inline constexpr char16_t notificationsActive = 0xe7f7;
inline constexpr char16_t inbox = 0xe156;
inline constexpr char16_t arrowBack = 0xe5c4;
inline constexpr char16_t alternateEmail = 0xe0e6;
inline constexpr char16_t block = 0xe14b;
inline constexpr char16_t chat = 0xe0b7;
inline constexpr char16_t check = 0xe5ca;
inline constexpr char16_t checkCircle = 0xe86c;
inline constexpr char16_t chevronRight = 0xe5cc;
inline constexpr char16_t flag = 0xe153;
inline constexpr char16_t groupsFull = 0xf233;
inline constexpr char16_t liveTv = 0xe639;
inline constexpr char16_t markEmailUnread = 0xf18a;
inline constexpr char16_t phone = 0xe0cd;
inline constexpr char16_t share = 0xe80d;
inline constexpr char16_t verifiedUser = 0xe8e8;
inline constexpr char16_t lightMode = 0xe518;
inline constexpr char16_t darkMode = 0xe51c;
inline constexpr char16_t logout = 0xe9ba;
} // namespace tamvo::app::ShellIcons
