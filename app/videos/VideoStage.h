#pragma once

#include "ui/Theme.h"

#include <QImage>
#include <QWidget>
#include <functional>

class QPainter;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace tamvo::app {

class BottomSheet;
class ZoomState;

// The palette of the video stage: dark in theater mode or with a dark app
// theme, else light. Read at every paint.
const TamvoPalette &stagePalette();

// The blurred backdrop behind a stage: a plain base, the cover picture 1.3
// times over the area, blurred (sigma 70, edges fading), at 0.5 on a dark
// stage and 0.32 on a light one, then a radial vignette. The blur is made
// once per cover address, off the GUI thread; `ready` runs when it is.
// The last few backdrops are kept whole for painters that draw them every
// time; one that keeps its own picture of the stage passes `keep` false.
namespace VideoAmbient {
void paint(QPainter &p, const QRectF &area, const QString &coverUrl, QObject *context, std::function<void()> ready,
           bool keep = true);
// The blurred picture when made already (tests and benchmarks).
QImage blurred(const QString &coverUrl);
} // namespace VideoAmbient

// The floating dark panel of the wide card: its title in small capitals,
// then its children stretched to its width.
class VideoPopPanel : public QWidget {
    Q_OBJECT
public:
    VideoPopPanel(const QString &title, QWidget *parent);
    // The zoom panel's scale, minus / slider / plus row, fit entry and hint.
    QSlider *addZoomControls(ZoomState *zoom, std::function<void()> fit);

protected:
    void paintEvent(QPaintEvent *) override;
};

// One row per playback speed; the current one in the accent with a check.
class SpeedOptions : public QWidget {
    Q_OBJECT
public:
    SpeedOptions(std::function<void(double)> pick, QWidget *parent = nullptr);
};

// The speed sheet of narrow windows; picking sets the app-wide speed.
void showSpeedSheet(QWidget *context, std::function<void()> closed = {});

// The centred flash (a skip, a speed): a dark pill, fading in and out over
// 700 ms from `shownAt`.
void paintVideoFlash(QPainter &p, const QRectF &area, const QString &text, double alignX, qint64 elapsedMs);

// One row of an options sheet: icon, title, an optional trailing text; a
// tap closes the sheet with `value`. Danger rows are red.
QPushButton *videoSheetRow(BottomSheet *sheet, char16_t glyph, const QString &title, const QString &value,
                           const QString &trailing = {}, bool danger = false);

} // namespace tamvo::app
