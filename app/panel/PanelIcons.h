/*
 * Names the code points that stand for icons across the panel, so callers pass a single char16_t
 * and need no image files. The constants are plain data without state or order: PanelShell hands
 * `menu` to an IconView and `smartDisplay` and `settings` to the menu footer, while
 * PanelMenuButton draws the icon of its options as a one-character string in the font from
 * AppTheme::icon.
 */
#pragma once

// Glyphs of the Material icon font used by the panels and dashboards.
namespace tamvo::app::PanelIcons {
// Each value lies between 0xe000 and 0xf8ff, the private use area of Unicode, where only the
// chosen font gives a number its picture; a text font would show a missing or unrelated glyph. It
// also fits one UTF-16 unit, so QChar can hold it whole. A glyph above 0xffff needs a surrogate
// pair and would not fit this type.
inline constexpr char16_t dashboard = 0xe66b;     // space_dashboard
inline constexpr char16_t insights = 0xf092;
inline constexpr char16_t peopleAlt = 0xea21;
inline constexpr char16_t groups = 0xf233;
inline constexpr char16_t verifiedUser = 0xe8e8;
inline constexpr char16_t flag = 0xe153;
inline constexpr char16_t inbox = 0xe156;
inline constexpr char16_t receipt = 0xef6e;       // receipt_long
inline constexpr char16_t northEast = 0xf1e1;
inline constexpr char16_t tune = 0xe429;
inline constexpr char16_t payments = 0xef63;
inline constexpr char16_t hub = 0xe9f4;
inline constexpr char16_t forum = 0xe0bf;
inline constexpr char16_t movieFilter = 0xe43a;
inline constexpr char16_t giftCard = 0xe8f6;      // card_giftcard
inline constexpr char16_t history = 0xe889;
inline constexpr char16_t apartment = 0xea40;
inline constexpr char16_t badge = 0xea67;
inline constexpr char16_t micExternal = 0xef5a;   // mic_external_on
inline constexpr char16_t smartDisplay = 0xf06a;
inline constexpr char16_t settings = 0xe8b8;
inline constexpr char16_t menu = 0xe5d2;
inline constexpr char16_t bell = 0xe7f5;          // notifications_none
inline constexpr char16_t bellRinging = 0xe7f7;   // notifications_active
inline constexpr char16_t lightMode = 0xe518;
inline constexpr char16_t darkMode = 0xe51c;
inline constexpr char16_t logout = 0xe9ba;
inline constexpr char16_t savings = 0xe2eb;
inline constexpr char16_t wallet = 0xe850;        // account_balance_wallet
inline constexpr char16_t toll = 0xe8e0;
inline constexpr char16_t favorite = 0xe87d;
inline constexpr char16_t sensors = 0xe51e;
inline constexpr char16_t shoppingBag = 0xf1cc;
inline constexpr char16_t bolt = 0xea0b;
inline constexpr char16_t bank = 0xe84f;          // account_balance
inline constexpr char16_t hourglass = 0xea5b;     // hourglass_top
inline constexpr char16_t visibility = 0xe8f4;
inline constexpr char16_t visibilityOff = 0xe8f5;
inline constexpr char16_t play = 0xe037;          // play_arrow
inline constexpr char16_t trophy = 0xea23;        // emoji_events
inline constexpr char16_t volunteer = 0xea70;     // volunteer_activism
inline constexpr char16_t diversity = 0xe7ef;     // groups (diversity is not in the font)
inline constexpr char16_t liveTv = 0xe639;
inline constexpr char16_t trendingUp = 0xe8e5;
inline constexpr char16_t personAdd = 0xe7fe;
inline constexpr char16_t people = 0xe7fb;
inline constexpr char16_t mic = 0xe029;
inline constexpr char16_t unreadMail = 0xf18a;    // mark_email_unread
inline constexpr char16_t barChart = 0xe26b;
} // namespace tamvo::app::PanelIcons
