/*
 * Lets the user pick the app's language and its theme mode. Neither picker keeps the current
 * choice itself: they read it from the I18n and AppTheme singletons, write a tap back there and
 * redraw when the singleton's changed signal arrives. A change made elsewhere therefore shows up
 * here too. The language pill is painted by hand, so its size hint and its painting have to add up
 * the same widths, while the theme chips are ordinary buttons brought into line by refresh().
 */
#include "ui/UiPickers.h"

#include "core/I18n.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace tamvo::app {

namespace {
constexpr int kPillPaddingX = 12;
constexpr int kPillPaddingY = 8;
constexpr int kGap = 6;

QFont languageFont()
{
    return AppTheme::body(Tokens::textLabel, QFont::Bold);
}

// The pixmap has twice the pixels and a device pixel ratio of 2, so painting still uses logical
// units: for size 16 it holds 32 x 32 pixels and the glyph is centred in a 16 x 16 rectangle. The
// ratio must be set before the painter opens, and the fill is needed because a new QPixmap has
// undefined contents.
QIcon glyphIcon(char16_t glyph, const QColor &color, int size)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(AppTheme::icon(size));
    p.setPen(color);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QString(QChar(glyph)));
    return QIcon(pixmap);
}
} // namespace

LanguageButton::LanguageButton(bool compact, QWidget *parent) : QAbstractButton(parent), m_compact(compact)
{
    setObjectName(QStringLiteral("languageButton"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(t(QStringLiteral("Idioma")));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followTheme(this);
    connect(I18n::instance(), &I18n::changed, this, [this] {
        setToolTip(t(QStringLiteral("Idioma")));
        // The new language's name can be wider or narrower, and with a Fixed size policy the
        // layout gives exactly the size hint, so it has to ask for it again before the repaint.
        updateGeometry();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        QMenu *menu = buildMenu();
        // Each tap builds a new menu as a child of the button; without this attribute closed menus
        // would pile up until the button itself is destroyed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(mapToGlobal(QPoint(0, height() + 4)));
    });
}

// A code with no entry in I18n::languages() falls through to the capitals used in compact mode, so
// the pill still has text for it.
QString LanguageButton::shownLanguage() const
{
    const QString code = I18n::instance()->code();
    if (m_compact)
        return code.toUpper();
    for (const I18n::Language &language : I18n::languages()) {
        if (language.code == code)
            return language.name;
    }
    return code.toUpper();
}

QMenu *LanguageButton::buildMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("languageMenu"));
    const QString current = I18n::instance()->code();
    // The tick and its colour are fixed when the menu is built, so a menu shows the state of that
    // moment.
    const QColor check = TamvoPalette::of(this).yellow;
    // The names are shown as written, in their own language.
    for (const I18n::Language &language : I18n::languages()) {
        QAction *action = menu->addAction(language.name);
        action->setObjectName(QStringLiteral("language_") + language.code);
        action->setData(language.code);
        action->setIcon(language.code == current ? glyphIcon(Icons::check, check, Tokens::iconSm) : QIcon());
        const QString code = language.code;
        connect(action, &QAction::triggered, this, [code] { I18n::instance()->set(code); });
    }
    return menu;
}

// Must match the steps of x in paintEvent(). A name 40 wide gives 24 + 6 + 40 + 2 = 72 plus two
// icon widths; both values are rounded up so that fractional text metrics are not cut off.
QSize LanguageButton::sizeHint() const
{
    const QFontMetricsF fm(languageFont());
    const qreal w = 2 * kPillPaddingX + Tokens::iconSm + kGap + fm.horizontalAdvance(shownLanguage()) + 2
                    + Tokens::iconSm;
    return {int(std::ceil(w)), int(std::ceil(qMax<qreal>(fm.height(), Tokens::iconSm) + 2 * kPillPaddingY))};
}

void LanguageButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const TamvoPalette &pal = TamvoPalette::of(this);
    // The half-pixel inset puts the centre of the 1-px pen inside the widget, so the outline is
    // not clipped. At a height of 30 the pill is 29 high with a radius of 14.5, which makes its
    // ends half circles.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath pill;
    pill.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(pill, pal.surface2);
    p.setPen(QPen(pal.border2, 1));
    p.drawPath(pill);
    qreal x = kPillPaddingX;
    const QFont icon = AppTheme::icon(Tokens::iconSm);
    p.setFont(icon);
    p.setPen(pal.muted);
    p.drawText(QRectF(x, 0, Tokens::iconSm, height()), Qt::AlignCenter, QString(QChar(Icons::language)));
    x += Tokens::iconSm + kGap;
    const QFontMetricsF fm(languageFont());
    const QString language = shownLanguage();
    p.setFont(languageFont());
    p.setPen(pal.text);
    p.drawText(QRectF(x, 0, fm.horizontalAdvance(language) + 2, height()), Qt::AlignLeft | Qt::AlignVCenter,
               language);
    x += fm.horizontalAdvance(language) + 2;
    p.setFont(icon);
    p.setPen(pal.muted);
    p.drawText(QRectF(x, 0, Tokens::iconSm, height()), Qt::AlignCenter, QString(QChar(Icons::expandMore)));
}

ThemeModePicker::ThemeModePicker(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("themeModePicker"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addStretch(1);
    const QList<std::pair<ThemeMode, QString>> chips{
        {ThemeMode::dark, t(QStringLiteral("Escuro"))},
        {ThemeMode::light, t(QStringLiteral("Claro"))},
        {ThemeMode::system, t(QStringLiteral("Automático"))},
    };
    for (const auto &[mode, label] : chips) {
        auto *chip = new QPushButton(label, this);
        chip->setObjectName(QStringLiteral("themeChip_") + AppTheme::modeName(mode));
        chip->setProperty("tamvoChip", true);
        // The chips share no exclusive group, so Qt toggles just the one clicked; refresh() is
        // what clears the others. Clicking the selected chip first unchecks it, and refresh()
        // checks it again.
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFont(AppTheme::body(Tokens::textChip, QFont::DemiBold));
        // A plain copy, since a structured binding cannot be captured by a lambda before C++20.
        const ThemeMode chosen = mode;
        connect(chip, &QPushButton::clicked, this, [this, chosen] {
            AppTheme::instance()->set(chosen);
            refresh(); // the chosen chip stays selected when nothing changed
        });
        row->addWidget(chip);
        m_chips.append({mode, chip});
    }
    connect(AppTheme::instance(), &AppTheme::changed, this, &ThemeModePicker::refresh);
    refresh();
}

QPushButton *ThemeModePicker::chip(ThemeMode mode) const
{
    for (const auto &[m, chip] : m_chips) {
        if (m == mode)
            return chip;
    }
    return nullptr;
}

// setChecked() does not emit clicked, so this cannot loop back into the click handler. It runs
// after m_chips is filled, in the constructor and on each later change.
void ThemeModePicker::refresh()
{
    const ThemeMode current = AppTheme::instance()->mode();
    for (const auto &[mode, chip] : m_chips) {
        chip->setChecked(mode == current);
        chip->setFont(AppTheme::body(Tokens::textChip, mode == current ? QFont::Bold : QFont::DemiBold));
    }
}

} // namespace tamvo::app
