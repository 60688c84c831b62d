/*
 * Registers the font files, remembers the family names found and builds fonts and colours from
 * them. loadFonts() needs the application object and should run before body() or display(),
 * because a QFont made earlier keeps the family name it was given.
 */
#include "Theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>

namespace tamvo::app {

namespace {
// Names used until loadFonts() finds the registered families.
QString s_body = QStringLiteral("Manrope");
QString s_display = QStringLiteral("Unbounded");
} // namespace

void AppTheme::loadFonts()
{
    static bool loaded = false;
    if (loaded)
        return;
    // Set before the work, so a run that finds no fonts isn't repeated.
    loaded = true;
    // The fonts travel with the program (./dev copies them beside it); the
    // system's copy of Manrope is the fall-back.
    const QStringList folders{QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"),
                              QStringLiteral("/usr/share/fonts/truetype/manrope")};
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QString &file : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files)) {
            const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
            // A file that can't be loaded returns -1 and is passed over; the others still count.
            if (id < 0)
                continue;
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (families.isEmpty())
                continue;
            // Matches by prefix and keeps the full name, so a family reported as "Manrope Medium"
            // would be stored as such.
            if (families.first().startsWith(QLatin1String("Manrope")))
                s_body = families.first();
            else if (families.first().startsWith(QLatin1String("Unbounded")))
                s_display = families.first();
        }
    }
    // Checked after the loop, when s_body is settled: without the display family, registered or
    // installed, headings take the body font.
    if (!QFontDatabase::families().contains(s_display))
        s_display = s_body;
}

QString AppTheme::bodyFamily() { return s_body; }
QString AppTheme::displayFamily() { return s_display; }

QFont AppTheme::body(int pixelSize, int weight)
{
    QFont f(s_body);
    // Sized in pixels, so the result doesn't depend on the screen's points per inch.
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    return f;
}

QFont AppTheme::display(int pixelSize, int weight)
{
    QFont f(s_display);
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    return f;
}

QColor AppTheme::background() { return QColor(0x0D, 0x0B, 0x14); }
QColor AppTheme::surface() { return QColor(0x1A, 0x16, 0x26); }
QColor AppTheme::text() { return QColor(0xF5, 0xF3, 0xFA); }
QColor AppTheme::muted() { return QColor(0xB4, 0xAE, 0xC6); }
QColor AppTheme::dim() { return QColor(0x7A, 0x74, 0x8C); }
QColor AppTheme::brand() { return QColor(0xFF, 0x3D, 0x7F); }
QColor AppTheme::brandEnd() { return QColor(0x8B, 0x5C, 0xFF); }

} // namespace tamvo::app
