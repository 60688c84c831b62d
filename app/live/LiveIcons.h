/*
 * Gives the live screens their icon glyphs as compile-time constants, each a private-use code that
 * fits in one char16_t and can be passed straight to the icon painting.
 */
#pragma once

// Glyphs of the bundled Material icon font (regular style) that the live
// screens draw.
namespace tamvo::app::LiveIcons {
inline constexpr char16_t diamond = 0xead5;
inline constexpr char16_t premium = 0xe7af; // workspace_premium
inline constexpr char16_t favorite = 0xe87d;
inline constexpr char16_t trendingUp = 0xe8e5;
inline constexpr char16_t pin = 0xf10d;
inline constexpr char16_t close = 0xe5cd;
inline constexpr char16_t smiley = 0xe24e;        // insert_emoticon
inline constexpr char16_t smileyOutline = 0xe813; // sentiment_satisfied
inline constexpr char16_t send = 0xe163;
// Offered while the user can still write: the mute entry shows what a tap will do, not the present
// state, and switches to chatBubble once muted.
inline constexpr char16_t chatOff = 0xe92a;       // speaker_notes_off
inline constexpr char16_t chatBubble = 0xe0ca;
inline constexpr char16_t personRemove = 0xef66;
inline constexpr char16_t flag = 0xe153;
// Goes with taking the role away, so it appears while the user is a moderator. modOn goes with
// granting it.
inline constexpr char16_t modOff = 0xe9d4;
inline constexpr char16_t modOn = 0xe97d;
inline constexpr char16_t eye = 0xe8f4;
inline constexpr char16_t refresh = 0xe5d5;
inline constexpr char16_t trophy = 0xea23;        // emoji_events
inline constexpr char16_t moreVert = 0xe5d4;
inline constexpr char16_t coin = 0xe263;          // monetization_on
inline constexpr char16_t sparkles = 0xe65f;      // auto_awesome
inline constexpr char16_t accountCircle = 0xe853;
inline constexpr char16_t coloredText = 0xe23c;
inline constexpr char16_t wavingHand = 0xe766;
} // namespace tamvo::app::LiveIcons
