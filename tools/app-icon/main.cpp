// Paints the program's icon, the logo's symbol, at the hicolor theme's sizes:
//   tamvo_app_icon DEST      writes DEST/hicolor/SIZExSIZE/apps/tamvo.png
// Its output is kept in host/linux/icons (the desktop entry's icon); run it
// again when the logo changes:
//   cmake --build build --target tamvo_app_icon
//   QT_QPA_PLATFORM=offscreen build/bin/tamvo_app_icon host/linux/icons
#include "ui/UiMisc.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

namespace {
// The symbol's share of the logo's height (TamvoLogo::art).
constexpr qreal kSymbolPart = 0.92;
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: tamvo_app_icon DEST\n");
        return 2;
    }
    const QString dest = QString::fromLocal8Bit(argv[1]);
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const QString folder = QStringLiteral("%1/hicolor/%2x%2/apps").arg(dest).arg(size);
        // The logo's symbol sits at its left edge; an icon centres it.
        QImage icon(size, size, QImage::Format_ARGB32);
        icon.fill(Qt::transparent);
        {
            QPainter p(&icon);
            p.drawImage(QPointF(size * (1 - kSymbolPart) / 2, 0), tamvo::app::TamvoLogo::art(size, false));
        }
        if (!QDir().mkpath(folder) || !icon.save(folder + QStringLiteral("/tamvo.png"))) {
            fprintf(stderr, "cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
