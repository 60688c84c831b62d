#pragma once

// The rows the guest sheets are made of: a person (avatar, nickname, a line
// below), a choice with its icon, a section title.

#include "guests/GuestTile.h"

#include <QJsonObject>

class QPushButton;

namespace tamvo::app {

// Glyphs of the bundled Material icon font used on the guest sheets.
namespace GuestGlyphs {
inline constexpr char16_t mic = 0xe029;
inline constexpr char16_t micOff = 0xe02b;
inline constexpr char16_t cam = 0xe04b;
inline constexpr char16_t camOff = 0xe04c;
inline constexpr char16_t person = 0xe7fd;
inline constexpr char16_t exit = 0xe9ba;
inline constexpr char16_t gift = 0xe8f6;
inline constexpr char16_t group = 0xe7ef;
inline constexpr char16_t eye = 0xe8f4;
inline constexpr char16_t close = 0xe5cd;
} // namespace GuestGlyphs

namespace GuestSheetRows {
QColor danger();
// "@username", or "@" alone when there is none.
QString handle(const QJsonObject &user);
QWidget *person(QWidget *parent, const QJsonObject &user, const QString &below);
// A person row that is a button as a whole.
QPushButton *tappable(QWidget *parent, const QJsonObject &user, const QString &below);
QPushButton *action(QWidget *parent, char16_t glyph, const QString &title, const QColor &color = {});
QWidget *title(QWidget *parent, const QString &text);
// A section title in capitals.
QWidget *section(QWidget *parent, const QString &text);
} // namespace GuestSheetRows

} // namespace tamvo::app
