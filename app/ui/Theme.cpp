/*
 * Picks the dark or light palette and turns it into colours, fonts, a QPalette and a style sheet
 * for the whole application. One shared AppTheme holds the chosen mode and the brightness the
 * desktop last reported; every effective colour is worked out from these two on request. A new
 * mode, or a desktop change while following the system, emits changed(), and the handler connected
 * by TamvoTheme::install() then rebuilds the application's palette and sheet. Call init() and
 * loadFonts() before install(), because the first sheet is built from the stored mode and the body
 * family known at that moment.
 */
#include "ui/Theme.h"

#include "core/Platform.h"
#include "ui/DialogScrim.h"
#include "ui/EnterKey.h"
#include "ui/FocusRing.h"
#include "ui/Relabel.h"

#include "engine/platform/Preferences.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QWidget>

namespace tamvo::app {

namespace {
const QString kThemeKey = QStringLiteral("tamvo.theme");
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");
// Limits the wait for the first portal answer; a call that runs out of time finishes as an error,
// so platformKnown() is still emitted.
constexpr int kPortalTimeoutMs = 2000;

// These names hold until loadFonts() finds a matching file. Fonts and sheets copy the name when
// they are made, so those built earlier do not follow a later change.
QString s_body = QStringLiteral("Manrope");
QString s_display = QStringLiteral("Unbounded");
QString s_icons = QStringLiteral("Material Icons");

// Keeps the alpha byte, which the plain QColor(QRgb) constructor drops. 0x14FFFFFF thus becomes
// white at alpha 20 of 255, about 8 per cent, not solid white.
QColor argb(QRgb value) { return QColor::fromRgba(value); }

TamvoPalette makeDark()
{
    TamvoPalette p;
    p.brightness = Brightness::dark;
    p.bg = argb(0xFF07060C);
    p.bg2 = argb(0xFF0D0A16);
    // Surfaces and borders are thin layers of white that lighten whatever lies below, so they need
    // something painted under them: 0x09 is about 4 per cent, 0x24 about 14.
    p.surface = argb(0x09FFFFFF);
    p.surface2 = argb(0x0FFFFFFF);
    p.border = argb(0x14FFFFFF);
    p.border2 = argb(0x24FFFFFF);
    p.text = argb(0xFFF7F2F8);
    p.muted = argb(0xFFA8A0B4);
    p.dim = argb(0xFF6F6880);
    p.orange = argb(0xFFFF7A1A);
    p.yellow = argb(0xFFFFC24A);
    p.green = argb(0xFF2EE59D);
    p.error = argb(0xFFFF5A6A);
    p.gradText.stops = {{0, argb(0xFFFFE3A3)}, {0.3, argb(0xFFFFB347)}, {0.6, argb(0xFFFF7A1A)},
                        {1, argb(0xFFFF2D3D)}};
    return p;
}

TamvoPalette makeLight()
{
    TamvoPalette p;
    p.brightness = Brightness::light;
    p.bg = argb(0xFFF5F3F8);
    p.bg2 = argb(0xFFFFFFFF);
    p.surface = argb(0xFFFFFFFF);
    // On light ground the layers darken instead: the same deep tint at alpha 15, 31 and 56 of 255
    // for this surface and the two borders. The plain surface is solid white here, unlike in the
    // dark palette.
    p.surface2 = argb(0x0F1B1030);
    p.border = argb(0x1F1B1030);
    p.border2 = argb(0x381B1030);
    p.text = argb(0xFF17121F);
    p.muted = argb(0xFF5D566C);
    p.dim = argb(0xFF8B8499);
    p.orange = argb(0xFFE2550A);
    p.yellow = argb(0xFFA86400);
    p.green = argb(0xFF0A9666);
    p.error = argb(0xFFD42A3A);
    p.gradText.stops = {{0, argb(0xFFFF9A1A)}, {0.3, argb(0xFFFF7A1A)}, {0.7, argb(0xFFFF2D3D)},
                        {1, argb(0xFFFF2E93)}};
    return p;
}

// The portal's answer is a variant, sometimes wrapped once more.
QVariant unwrap(QVariant v)
{
    // Peels layer after layer until the value is no longer a QDBusVariant. A value that was never
    // wrapped comes back unchanged, so both the read reply and the change signal can pass through
    // here.
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

// 1 asks for dark, 2 for light; no preference keeps the app's default, dark.
Brightness brightnessOfScheme(const QVariant &value)
{
    bool ok = false;
    // A value that is not a number leaves ok false and counts as no preference. So a wrapped 2
    // gives light, while 0, 1, 3 or unreadable text gives dark.
    const uint scheme = unwrap(value).toUInt(&ok);
    return ok && scheme == 2 ? Brightness::light : Brightness::dark;
}

// Without an address or the standard socket there is no bus to ask, and
// letting the D-Bus library try to start one would hang a headless run.
bool sessionBusLikely()
{
    // A set address is enough here; whether the bus answers is settled by isConnected() in
    // watchPlatform().
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // With XDG_RUNTIME_DIR at /run/user/1000 this looks for /run/user/1000/bus. The empty check
    // keeps an unset variable from testing /bus at the root of the file system.
    return !runtime.isEmpty() && QFile::exists(runtime + QStringLiteral("/bus"));
}
} // namespace

QLinearGradient TamvoGradient::over(const QRectF &box) const
{
    const QPointF c = box.center();
    // Begin and end are given in half-sizes from the centre, so -1 and 1 are the edges. For a 200
    // by 100 box at the origin, {-1, -0.4} becomes (0, 30) and {1, 0.4} becomes (200, 70); the
    // slope therefore stretches with the box.
    const auto at = [&](QPointF a) { return QPointF(c.x() + a.x() * box.width() / 2, c.y() + a.y() * box.height() / 2); };
    QLinearGradient g(at(begin), at(end));
    g.setStops(stops);
    return g;
}

const TamvoPalette &TamvoPalette::dark()
{
    // Built on the first call and kept for the run, so the returned reference stays valid. It does
    // not turn into the other palette when the theme changes; ask again after changed().
    static const TamvoPalette p = makeDark();
    return p;
}

const TamvoPalette &TamvoPalette::light()
{
    static const TamvoPalette p = makeLight();
    return p;
}

// The nearest marked widget decides, starting with the place itself. A null place, or one with no
// marked ancestor, gets the application's palette.
const TamvoPalette &TamvoPalette::of(const QWidget *place)
{
    for (const QWidget *w = place; w; w = w->parentWidget()) {
        // Tested before the dark mark, so a widget carrying both keeps the application's look, and
        // an app-look dialog inside a dark area is not darkened by the parents above it.
        if (w->property("tamvoAppLook").toBool())
            break;
        if (w->property("tamvoDarkWorld").toBool())
            return dark();
    }
    return AppTheme::instance()->palette();
}

const TamvoGradient &TamvoPalette::brandGradient()
{
    // The colours are fixed, so this gradient is the same in both themes. The fields are given in
    // the order stops, begin, end.
    static const TamvoGradient g{{{0, argb(0xFFFF2D3D)}, {0.55, argb(0xFFFF7A1A)}, {1, argb(0xFFFFC24A)}},
                                 {-1, -0.4},
                                 {1, 0.4}};
    return g;
}

const TamvoGradient &TamvoPalette::liveGradient()
{
    static const TamvoGradient g{{{0, argb(0xFFFF2E93)}, {0.45, argb(0xFFFF2D3D)}, {1, argb(0xFFFF7A1A)}},
                                 {-1, -0.4},
                                 {1, 0.4}};
    return g;
}

AppTheme *AppTheme::instance()
{
    // Never deleted, so no destructor runs during static teardown after the application object is
    // gone. The first caller's thread becomes the object's thread, and the queued calls and D-Bus
    // answers arrive there.
    static AppTheme *single = new AppTheme;
    return single;
}

// These names are what gets stored, and modeFromName() must know each of them: a name it does not
// recognise reads back as dark.
QString AppTheme::modeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::system:
        return QStringLiteral("system");
    case ThemeMode::dark:
        break;
    }
    return QStringLiteral("dark");
}

ThemeMode AppTheme::modeFromName(const QString &name)
{
    if (name == QLatin1String("light"))
        return ThemeMode::light;
    if (name == QLatin1String("system"))
        return ThemeMode::system;
    return ThemeMode::dark;
}

void AppTheme::init()
{
    Preferences *prefs = Platform::preferences();
    // Sets the mode without emitting changed(), so anything styled before this call keeps its old
    // look until the next change. Without preferences the mode is dark.
    m_mode = prefs ? modeFromName(prefs->getString(kThemeKey)) : ThemeMode::dark;
}

void AppTheme::set(ThemeMode mode)
{
    // Choosing the current mode again neither emits nor writes.
    if (mode == m_mode)
        return;
    // Must come before the signal, because listeners read palette() straight away. The signal goes
    // out even if the colours stay the same, as when going from dark to system on a dark desktop.
    m_mode = mode;
    emit changed();
    // The new mode holds for this run even when it cannot be stored.
    if (Preferences *prefs = Platform::preferences())
        prefs->setString(kThemeKey, modeName(mode));
}

// Works from the brightness on show, not the mode, so it also ends following the system: system on
// a dark desktop becomes an explicit light, and further toggles only move between light and dark.
void AppTheme::toggle()
{
    set(isDark() ? ThemeMode::light : ThemeMode::dark);
}

Brightness AppTheme::brightness() const
{
    switch (m_mode) {
    case ThemeMode::light:
        return Brightness::light;
    // The only mode in which the desktop's brightness counts.
    case ThemeMode::system:
        return m_platform;
    case ThemeMode::dark:
        break;
    }
    return Brightness::dark;
}

const TamvoPalette &AppTheme::palette() const
{
    return isDark() ? TamvoPalette::dark() : TamvoPalette::light();
}

void AppTheme::platformChanged()
{
    if (m_mode == ThemeMode::system)
        emit changed();
}

void AppTheme::setPlatformBrightness(Brightness brightness)
{
    if (brightness == m_platform)
        return;
    // Remembered in every mode, so a later switch to system shows the latest desktop setting at
    // once; platformChanged() only signals when that mode is active.
    m_platform = brightness;
    platformChanged();
}

void AppTheme::watchPlatform()
{
    // Queued, so platformKnown() comes from the event loop and a caller may connect to it just
    // after calling watchPlatform(), even when there is no bus.
    const auto known = [this] { QMetaObject::invokeMethod(this, &AppTheme::platformKnown, Qt::QueuedConnection); };
    if (m_watching || !sessionBusLikely())
        return known();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return known();
    // Set only once a bus is connected, so a call that found none can be repeated later, while a
    // repeat after success does not subscribe twice.
    m_watching = true;
    // Subscribes before reading, so a change made between the two is not missed. The slot is
    // matched by its text at run time: renaming onPortalSetting or changing its parameters
    // compiles but breaks the connection.
    bus.connect(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("SettingChanged"), this,
                SLOT(onPortalSetting(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings,
                                                       QStringLiteral("Read"));
    read << kAppearance << kColorScheme;
    // The call does not block the interface; the answer arrives through the watcher.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, kPortalTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        // The watcher is the sender of the signal being handled, so it must outlive this handler
        // and is deleted later, from the event loop.
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        // No portal: the platform stays dark.
        if (!reply.isError())
            setPlatformBrightness(brightnessOfScheme(QVariant::fromValue(reply.value())));
        // Comes after the brightness is stored, so listeners see the settled palette, and also
        // after an error, so nobody waits for good.
        emit platformKnown();
    });
}

void AppTheme::onPortalSetting(const QString &group, const QString &key, const QDBusVariant &value)
{
    // The portal sends this signal for other settings too, so both group and key must match.
    // variant() takes off one wrapping and brightnessOfScheme() any that remain.
    if (group == kAppearance && key == kColorScheme)
        setPlatformBrightness(brightnessOfScheme(value.variant()));
}

void AppTheme::loadFonts()
{
    static bool loaded = false;
    if (loaded)
        return;
    // Set before the search, so the folders are gone through once per run even if no font is
    // found.
    loaded = true;
    // The fonts travel with the program (./dev copies them beside it); the
    // system's copies are the fall-back.
    const QStringList folders{QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"),
                              QStringLiteral("/usr/share/fonts/truetype/manrope"),
                              QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont")};
    for (const QString &folder : folders) {
        // A folder that does not exist lists no files and is simply passed over.
        const QDir dir(folder);
        for (const QString &file : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files)) {
            const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
            // A negative id means the font could not be loaded; the names then stay as they were.
            if (id < 0)
                continue;
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (families.isEmpty())
                continue;
            // Compares the start of the name but stores it in full, since QFont must be given the
            // family as it was registered.
            if (families.first().startsWith(QLatin1String("Manrope")))
                s_body = families.first();
            else if (families.first().startsWith(QLatin1String("Unbounded")))
                s_display = families.first();
            else if (families.first().startsWith(QLatin1String("Material Icons")))
                s_icons = families.first();
        }
    }
    // Covers a display face that was neither loaded here nor installed on the system: headings
    // then use the body face instead of one picked by Qt.
    if (!QFontDatabase::families().contains(s_display))
        s_display = s_body;
}

QString AppTheme::bodyFamily() { return s_body; }
QString AppTheme::displayFamily() { return s_display; }
QString AppTheme::iconFamily() { return s_icons; }

namespace {
// Emoji come from the colour font before any other fallback, which may draw
// them as outlines.
const QString kEmojiFamily = QStringLiteral("Noto Color Emoji");

QFont makeFont(const QString &family, qreal pixelSize, int weight)
{
    QFont f(family);
    // The list order is the search order: letters come from the first family, and characters it
    // lacks are looked for in the emoji font next.
    f.setFamilies({family, kEmojiFamily});
    // Qt refuses a pixel size of zero or less, so small values are raised: 0.4 rounds to 0 and
    // becomes 1, while 13.6 becomes 14.
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(QFont::Weight(weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}
} // namespace

QFont AppTheme::body(qreal pixelSize, int weight) { return makeFont(s_body, pixelSize, weight); }
QFont AppTheme::display(qreal pixelSize, int weight) { return makeFont(s_display, pixelSize, weight); }

QFont AppTheme::icon(qreal pixelSize)
{
    QFont f = makeFont(s_icons, pixelSize, QFont::Normal);
    // Stops Qt from taking a glyph the icon font lacks from another font, where it would look out
    // of place among the icons.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

// These shortcuts read the application's palette at the moment of the call and return a copy. They
// ignore the marks on widgets; code inside a dark area needs TamvoPalette::of().
QColor AppTheme::background() { return instance()->palette().bg; }
// Takes bg2, which is opaque in both palettes, not the palette's own surface, which is see-through
// in the dark one.
QColor AppTheme::surface() { return instance()->palette().bg2; }
QColor AppTheme::text() { return instance()->palette().text; }
QColor AppTheme::muted() { return instance()->palette().muted; }
QColor AppTheme::dim() { return instance()->palette().dim; }
QColor AppTheme::brand() { return TamvoPalette::brandRed(); }
QColor AppTheme::brandEnd() { return instance()->palette().orange; }

namespace TamvoColors {
// As with the shortcuts above, a colour kept from here goes stale when the theme changes.
QColor bg() { return AppTheme::instance()->palette().bg; }
QColor bg2() { return AppTheme::instance()->palette().bg2; }
QColor surface2() { return AppTheme::instance()->palette().surface2; }
QColor border() { return AppTheme::instance()->palette().border; }
QColor border2() { return AppTheme::instance()->palette().border2; }
QColor text() { return AppTheme::instance()->palette().text; }
QColor muted() { return AppTheme::instance()->palette().muted; }
QColor dim() { return AppTheme::instance()->palette().dim; }
QColor orange() { return AppTheme::instance()->palette().orange; }
QColor yellow() { return AppTheme::instance()->palette().yellow; }
QColor green() { return AppTheme::instance()->palette().green; }
} // namespace TamvoColors

QString TamvoTheme::css(const QColor &c)
{
    // Alpha is written on the 0 to 255 scale that Qt style sheets accept, not as a web fraction:
    // 0x14FFFFFF gives rgba(255,255,255,20).
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QFont TamvoTheme::display(qreal size, int weight)
{
    QFont f = AppTheme::display(size, weight);
    // Absolute spacing is in pixels, so letters move 0.4 pixels closer at every size, which shows
    // more in small text.
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
    return f;
}

QPalette TamvoTheme::widgetPalette(const TamvoPalette &p)
{
    QPalette pal;
    // Filling all three groups keeps a window's colours steady when it loses focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Window, p.bg);
        pal.setColor(group, QPalette::WindowText, p.text);
        pal.setColor(group, QPalette::Base, p.bg2);
        pal.setColor(group, QPalette::AlternateBase, p.surface2);
        pal.setColor(group, QPalette::Text, p.text);
        pal.setColor(group, QPalette::PlaceholderText, p.dim);
        pal.setColor(group, QPalette::Button, p.bg2);
        pal.setColor(group, QPalette::ButtonText, p.text);
        pal.setColor(group, QPalette::BrightText, TamvoPalette::white());
        pal.setColor(group, QPalette::Highlight, TamvoPalette::brandRed());
        pal.setColor(group, QPalette::HighlightedText, TamvoPalette::white());
        pal.setColor(group, QPalette::ToolTipBase, p.bg2);
        pal.setColor(group, QPalette::ToolTipText, p.text);
        pal.setColor(group, QPalette::Link, p.yellow);
        pal.setColor(group, QPalette::Mid, p.border);
        pal.setColor(group, QPalette::Midlight, p.border2);
    }
    // Must follow the loop, which has just given the disabled group the normal text colour. Button
    // text is left as it is.
    pal.setColor(QPalette::Disabled, QPalette::Text, p.dim);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, p.dim);
    return pal;
}

// Palette and body family are written into the text as they are now, so the sheet must be built
// again when either changes. Rules that test a property, such as tamvoError or tamvoChip, are
// matched when a widget is polished; after changing the property on a visible widget, polish it
// again.
QString TamvoTheme::styleSheet(const TamvoPalette &p)
{
    // Inside the sheet's quotes: the body face, then the emoji one.
    const QString bodyFamilies = AppTheme::bodyFamily() + QStringLiteral("', '") + kEmojiFamily;
    // The fractions are 255, 45 and 61, the red that starts the brand gradient. Dark ground needs
    // the stronger tint: 0.25 is alpha 64, against about 35 for 0.14.
    const QString selected = css(QColor::fromRgbF(1, 0.176, 0.239, p.isDark() ? 0.25 : 0.14));
    // This and the tint above fill %10 and %11 in the last block. Its first arg() call uses up %1
    // to %9, and the second takes the lowest numbers left, so the order of the two calls matters.
    const QString selectedSide = css(QColor::fromRgbF(1, 0.176, 0.239, 0.4));
    QString s;
    // Inputs: filled, rounded, orange when focused.
    s += QStringLiteral(
             "QLineEdit, QPlainTextEdit, QTextEdit { background: %1; color: %2; border: 1px solid %3;"
             " border-radius: 14px; padding: 15px; selection-background-color: %4; selection-color: #ffffff;"
             " font-family: '%5'; font-size: 15px; }"
             "QLineEdit { lineedit-password-character: 8226; }"
             "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border-color: %6; }"
             "QLineEdit[tamvoError=\"true\"], QPlainTextEdit[tamvoError=\"true\"] { border-color: %7; }"
             "QLineEdit:disabled, QPlainTextEdit:disabled { color: %8; }")
             .arg(css(p.surface2), css(p.text), css(p.border), css(TamvoPalette::brandRed()),
                  bodyFamilies, css(p.orange), css(p.error), css(p.dim));
    // Choice boxes look like the fields beside them; their lists like menus.
    s += QStringLiteral(
             "QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 14px;"
             " padding: 12px 15px; font-family: '%4'; font-size: 15px; }"
             "QComboBox:focus, QComboBox:on { border-color: %5; }"
             "QComboBox::drop-down { border: none; width: %8px; }"
             "QComboBox QAbstractItemView { background: %6; color: %2; border: 1px solid %7;"
             " selection-background-color: %1; selection-color: %2; outline: 0; padding: 4px; }")
             .arg(css(p.surface2), css(p.text), css(p.border), bodyFamilies, css(p.orange), css(p.bg2),
                  css(p.border2), QString::number(Tokens::dropDownWidth));
    // Menus, tool tips, dialogs.
    s += QStringLiteral(
             "QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: 14px; padding: 6px 0; }"
             "QMenu::item { padding: 0 18px 0 14px; min-height: 48px; font-family: '%4'; font-size: 14px; }"
             "QMenu::item:selected { background: %5; }"
             "QToolTip { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 4px 8px; }"
             "QDialog { background: %1; color: %2; border: 1px solid %3; }")
             .arg(css(p.bg2), css(p.text), css(p.border2), bodyFamilies, css(p.surface2));
    // Tabs, check boxes as switches, scroll areas.
    s += QStringLiteral(
             "QTabBar::tab { color: %1; background: transparent; padding: 10px 14px; border: none;"
             " border-bottom: 1px solid %2; }"
             "QTabBar::tab:selected { color: %3; border-bottom: 2px solid %4; }"
             "QScrollArea { background: transparent; border: none; }"
             "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
             "QScrollBar::handle:vertical { background: %5; border-radius: 3px; min-height: 32px; }"
             "QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }"
             "QScrollBar:horizontal { background: transparent; height: 8px; margin: 2px; }"
             "QScrollBar::handle:horizontal { background: %5; border-radius: 3px; min-width: 32px; }"
             "QProgressBar { background: %6; border: none; border-radius: 3px; }"
             "QProgressBar::chunk { background: %4; border-radius: 3px; }"
             "QPushButton[tamvoChip=\"true\"] { background: %7; color: %3; border: 1px solid %8;"
             " border-radius: 15px; padding: 6px 12px; font-family: '%9'; font-weight: 600; }"
             "QPushButton[tamvoChip=\"true\"]:checked { background: %10; border-color: %11; font-weight: 700; }")
             .arg(css(p.muted), css(p.border), css(p.text), css(p.orange), css(p.border2), css(p.surface2),
                  css(p.surface), css(p.isDark() ? p.border2 : p.border), bodyFamilies)
             .arg(selected, selectedSide);
    return s;
}

// Gives root and its children the application's look even inside a dark area. It is applied once
// and not tied to changed(), so call it again after a theme change; root must not be null.
void TamvoTheme::keepAppLook(QWidget *root)
{
    // Makes TamvoPalette::of() stop here for everything inside root, so hand-painted widgets agree
    // with the sheet set below.
    root->setProperty("tamvoAppLook", true);
    const TamvoPalette &p = AppTheme::instance()->palette();
    root->setPalette(widgetPalette(p));
    root->setStyleSheet(styleSheet(p));
}

void TamvoTheme::install()
{
    static bool installed = false;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // Leaves installed false, so a later call, once a QApplication exists, still does the full
    // set-up.
    if (!app)
        return;
    const auto apply = [app] {
        // Looked up inside the lambda, so each run takes the palette in force then, not the one
        // from installation.
        const TamvoPalette &p = AppTheme::instance()->palette();
        app->setPalette(widgetPalette(p));
        app->setStyleSheet(styleSheet(p));
    };
    // Runs on every call, so calling install() again refreshes the look, for instance after the
    // fonts are loaded, without repeating the set-up below.
    apply();
    if (installed)
        return;
    installed = true;
    // Made once, or each theme change would restyle the application several times. With app as the
    // context, the connection ends when the application object is destroyed.
    QObject::connect(AppTheme::instance(), &AppTheme::changed, app, apply);
    Relabel::install();
    DialogScrim::install();
    FocusRing::install();
    EnterKey::install();
}

} // namespace tamvo::app
