/*
 * Builds the widgets that guest sheets stack on top of each other. person() and tappable() share
 * fillPersonRow() and differ only in their container, a plain widget or a button; action() lays
 * out its own icon and text; title() and section() wrap a styled label through sheetRowsPadded().
 * Each builder returns a new widget owned by the given parent, and the caller adds it to a layout
 * and connects its clicks.
 */
#include "guests/GuestSheetRows.h"

#include "core/Format.h"
#include "ui/SafeText.h"
#include "ui/Theme.h"
#include "ui/UiAvatar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamvo::app::GuestSheetRows {

namespace {
// Installs a layout on `row`, so it must be called once, on a widget that has none yet.
void fillPersonRow(QWidget *row, const QJsonObject &user, const QString &below)
{
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 8, 16, 8);
    line->setSpacing(12);
    auto *avatar = new Avatar({user.value(QStringLiteral("nickname")).toString(),
                               user.value(QStringLiteral("pictureUrl")).toString(), 42, 2.5, 2, false},
                              row);
    avatar->setObjectName(QStringLiteral("guestRowAvatar"));
    // Mouse events pass through the avatar and both texts to the row, so a tap anywhere on a
    // tappable() row reaches the button.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(avatar);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new SafeText(user.value(QStringLiteral("nickname")), row);
    name->setObjectName(QStringLiteral("guestRowName"));
    name->setTextFont(AppTheme::body(Tokens::textGhost, QFont::Bold));
    name->setMaxLines(1);
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(name);
    auto *sub = new TextView(below, row);
    sub->setObjectName(QStringLiteral("guestRowBelow"));
    sub->setTextFont(AppTheme::body(Tokens::textSm));
    sub->setRole(ColorRole::muted);
    sub->setMaxLines(1);
    sub->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(sub);
    // The stretch gives the texts all the width the avatar leaves, while each stays on one line.
    line->addLayout(texts, 1);
}
} // namespace

QColor danger() { return TamvoPalette::brandRed(); }

QString handle(const QJsonObject &user)
{
    const QJsonValue u = user.value(QStringLiteral("username"));
    // A missing or null username is caught before safeText() and leaves just the "@".
    return QStringLiteral("@") + (u.isUndefined() || u.isNull() ? QString() : Format::safeText(u));
}

QWidget *person(QWidget *parent, const QJsonObject &user, const QString &below)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("guestPersonRow"));
    fillPersonRow(row, user, below);
    return row;
}

QPushButton *tappable(QWidget *parent, const QJsonObject &user, const QString &below)
{
    auto *row = new QPushButton(parent);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    // A QPushButton takes its size from its own text and icon, not from a layout inside it, and
    // this one has neither. 58 is the avatar's 42 plus the margins of 8 above and below.
    row->setMinimumHeight(58);
    fillPersonRow(row, user, below);
    return row;
}

// `glyph` is a single UTF-16 unit, so only code points up to 0xFFFF fit. The labels need no mouse
// attribute, since a plain QLabel ignores presses and they go on to the button.
QPushButton *action(QWidget *parent, char16_t glyph, const QString &title, const QColor &color)
{
    auto *row = new QPushButton(parent);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(Tokens::menuItemHeight);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 0, 16, 0);
    auto *icon = new QLabel(QString(QChar(glyph)), row);
    icon->setObjectName(QStringLiteral("guestRowIcon"));
    icon->setFont(AppTheme::icon(22));
    auto *text = new QLabel(title, row);
    text->setObjectName(QStringLiteral("guestRowText"));
    text->setFont(AppTheme::body(Tokens::textGhost, QFont::DemiBold));
    // The default QColor is invalid and leaves both labels in the theme's colour. name() gives
    // "#rrggbb", so an alpha value is dropped.
    if (color.isValid()) {
        const QString css = QStringLiteral("color: %1;").arg(color.name());
        icon->setStyleSheet(css);
        text->setStyleSheet(css);
    }
    line->addWidget(icon);
    line->addSpacing(12);
    line->addWidget(text, 1);
    return row;
}

namespace {
// A text with the sheets' side margins around it.
QWidget *sheetRowsPadded(QWidget *parent, const QString &name, TextView *label, const QMargins &margins)
{
    auto *box = new QWidget(parent);
    box->setObjectName(name);
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(margins);
    // The label arrives without a parent; from here the box owns and deletes it.
    label->setParent(box);
    line->addWidget(label);
    return box;
}
} // namespace

QWidget *title(QWidget *parent, const QString &text)
{
    auto *label = new TextView(text);
    label->setTextFont(TamvoTheme::display(16));
    label->setMaxLines(2);
    return sheetRowsPadded(parent, QStringLiteral("guestSheetTitle"), label, QMargins(16, 4, 16, 8));
}

QWidget *section(QWidget *parent, const QString &text)
{
    auto *label = new TextView(text.toUpper());
    label->setTextFont(AppTheme::body(Tokens::textXs, QFont::Bold));
    label->setRole(ColorRole::muted);
    // 14 above and 6 below put the heading closer to the rows it introduces than to those before
    // it.
    return sheetRowsPadded(parent, QStringLiteral("guestSheetSection"), label, QMargins(16, 14, 16, 6));
}

} // namespace tamvo::app::GuestSheetRows
