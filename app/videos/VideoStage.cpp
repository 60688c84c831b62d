/*
 * Draws what surrounds a video: the blurred cover behind it, the speed and zoom panels, the short
 * flash text and the rows of an options sheet. A cover goes from its URL through an image load and
 * a blur on a worker thread into a cache, after which the waiting callbacks run so their owners
 * can paint again. Finished backdrops are also kept as whole pictures, newest first. Both stores
 * are plain statics without a lock, so painting and the completion handlers must stay on the GUI
 * thread. The panels act on shared state, with picks going to VideoState::speed() and ZoomState.
 */
#include "videos/VideoStage.h"

#include "core/FileCache.h"
#include "core/I18n.h"
#include "ui/BottomSheet.h"
#include "videos/VideoPostControls.h"
#include "videos/VideoState.h"
#include "videos/ZoomState.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QtConcurrent>
#include <cmath>

namespace tamvo::app {

namespace {
constexpr int kBlurWidth = 96;
// Sigma 70 over a picture drawn about 600 px wide, at the blur's width.
constexpr double kBlurSigma = 70.0 * kBlurWidth / 600.0;
constexpr double kAmbientScale = 1.3;
const QColor kPopBackground = QColor(18, 16, 24, 240);

// One row of the speed choices, 42 high.
class SpeedOptionRow : public QAbstractButton {
public:
    // The current mark is fixed here, so a speed change made elsewhere does not move it in a list
    // that is already open.
    SpeedOptionRow(double speed, bool current, QWidget *parent)
        : QAbstractButton(parent), m_speed(speed), m_current(current)
    {
        setObjectName(QStringLiteral("speedOption_") + QString::number(speed, 'f', 1));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(42);
    }
    bool isCurrent() const { return m_current; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse())
            p.fillRect(rect(), LiveColors::hover);
        QFont f = AppTheme::body(Tokens::textMd, QFont::Bold);
        p.setFont(f);
        p.setPen(m_current ? TamvoPalette::brandOrange() : QColor(245, 245, 245));
        const QString text = VideoText::speedText(m_speed);
        p.drawText(rect().adjusted(12, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
        if (m_speed == 1.0) {
            // Measured with the bold font the speed was drawn in, before the painter changes to
            // the smaller one, so the word starts 8 px after the number.
            const int x = 12 + QFontMetrics(f).horizontalAdvance(text) + 8;
            p.setFont(AppTheme::body(Tokens::textSm));
            p.setPen(QColor(150, 150, 160));
            p.drawText(rect().adjusted(x, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, t(QStringLiteral("normal")));
        }
        if (m_current) {
            p.setFont(AppTheme::icon(20));
            p.setPen(TamvoPalette::brandOrange());
            p.drawText(rect().adjusted(0, 0, -12, 0), Qt::AlignVCenter | Qt::AlignRight, QString(QChar(VideoIcons::check)));
        }
    }

private:
    double m_speed;
    bool m_current;
};

VideoButton *videoPanelIcon(char16_t glyph, const QString &tip, QWidget *parent)
{
    auto *b = new VideoButton(VideoButton::Style::ctrl, QString(), parent);
    b->setGlyph(glyph);
    b->setToolTip(tip);
    return b;
}

// A cover is unknown, on its way (pending) or done (image set). pending stays set once a load has
// begun, so later paints just join the waiting list. The QPointer beside each callback lets a
// destroyed owner drop out.
struct AmbientEntry {
    QImage image;
    bool pending = false;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
};
QHash<QString, AmbientEntry> &ambientCache()
{
    static QHash<QString, AmbientEntry> cache;
    return cache;
}

// One box pass along rows of a premultiplied image; outside counts as
// transparent, so the edges fade instead of repeating.
void ambientBoxPass(QImage &img, int radius, bool horizontal)
{
    const int w = img.width();
    const int h = img.height();
    // Written to a second image because the sliding window still reads source pixels up to radius
    // behind the one being written.
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const int lines = horizontal ? h : w;
    const int len = horizontal ? w : h;
    const double norm = 1.0 / (2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        auto px = [&](int i) -> QRgb {
            if (i < 0 || i >= len)
                return 0;
            return horizontal ? reinterpret_cast<const QRgb *>(img.constScanLine(l))[i]
                              : reinterpret_cast<const QRgb *>(img.constScanLine(i))[l];
        };
        // Running sums of the window around pixel 0, from -radius to radius. With radius 11, 12 of
        // its 23 pixels lie inside, so an opaque edge starts at alpha 133. Summing premultiplied
        // channels keeps the transparent outside from tinting the colour.
        double a = 0, r = 0, g = 0, b = 0;
        for (int i = -radius; i <= radius; ++i) {
            const QRgb c = px(i);
            a += qAlpha(c), r += qRed(c), g += qGreen(c), b += qBlue(c);
        }
        for (int i = 0; i < len; ++i) {
            const QRgb c = qRgba(int(r * norm), int(g * norm), int(b * norm), int(a * norm));
            if (horizontal)
                reinterpret_cast<QRgb *>(out.scanLine(l))[i] = c;
            else
                reinterpret_cast<QRgb *>(out.scanLine(i))[l] = c;
            // Moves the window one pixel on: the next one comes in and the oldest leaves, so the
            // cost per pixel does not grow with the radius.
            const QRgb in = px(i + radius + 1);
            const QRgb gone = px(i - radius);
            a += qAlpha(in) - qAlpha(gone), r += qRed(in) - qRed(gone);
            g += qGreen(in) - qGreen(gone), b += qBlue(in) - qBlue(gone);
        }
    }
    img = out;
}

// Three box passes each way come close to a Gaussian of the given sigma.
QImage ambientBlur(const QImage &source)
{
    if (source.isNull())
        return {};
    // Shrunk before blurring to keep the passes cheap; the lost detail does not show once the
    // picture is blurred and stretched again.
    QImage img = source.scaledToWidth(kBlurWidth, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three boxes of width w have the variance 3(w² - 1) / 12, solved here for w and halved. Sigma
    // is 11.2, so w is about 22.4 and the radius 11, a box of 23 pixels.
    const int radius = std::max(1, int(std::lround(std::sqrt(12 * kBlurSigma * kBlurSigma / 3 + 1) / 2)));
    for (int pass = 0; pass < 3; ++pass) {
        ambientBoxPass(img, radius, true);
        ambientBoxPass(img, radius, false);
    }
    return img;
}
} // namespace

// Theater mode is dark even under the light theme; otherwise the stage follows the theme.
const TamvoPalette &stagePalette()
{
    if (VideoState::theater()->value() || AppTheme::instance()->isDark())
        return TamvoPalette::dark();
    return TamvoPalette::light();
}

// A null image until the blur has finished. value() adds no entry, so asking here neither starts a
// load nor marks one as pending.
QImage VideoAmbient::blurred(const QString &coverUrl)
{
    return ambientCache().value(coverUrl).image;
}

namespace {
// The whole backdrop of the last size, cover and brightness, so a playing
// stage repaints it as one picture.
struct AmbientFrame {
    QString cover;
    QSize size;
    bool dark = true;
    // Part of the key: without it the bare backdrop painted while the blur was running would go on
    // being reused after the picture arrives.
    bool withPicture = false;
    QImage image;
};
// A few, so the two pages of a page turn each keep theirs.
constexpr int kAmbientFrames = 3;
QList<AmbientFrame> &ambientFrames()
{
    static QList<AmbientFrame> frames;
    return frames;
}

void paintAmbientLayers(QPainter &p, const QRectF &area, const QImage &blurred, bool dark)
{
    p.fillRect(area, dark ? LiveColors::stage : QColor(Qt::white));
    if (!blurred.isNull()) {
        // Fills the area, then grows by 1.3 so that the clip cuts off part of the faded edge. A
        // 96x54 blur on a 1600x900 area is drawn at 2080x1170, 240 px over on the left and right.
        QSizeF size = QSizeF(blurred.size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding) * kAmbientScale;
        QRectF target(QPointF(), size);
        target.moveCenter(area.center());
        p.save();
        p.setClipRect(area);
        p.setOpacity(dark ? 0.5 : 0.32);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, blurred);
        p.restore();
    }
    // On a 1600x900 area the radius is 720, clear up to 252 px from the centre. The corners lie
    // about 918 px out, beyond the last stop, and take the full rim colour.
    QRadialGradient vignette(area.center(), 0.9 * std::max(area.width(), area.height()) / 2);
    const QColor rim = dark ? QColor(5, 4, 9, 0xC0) : QColor(255, 255, 255, 0xD9);
    // The rim's own colour at alpha 0, so that just the opacity changes along the gradient.
    QColor clear = rim;
    clear.setAlpha(0);
    vignette.setColorAt(0, clear);
    vignette.setColorAt(0.35, clear);
    vignette.setColorAt(1, rim);
    p.fillRect(area, vignette);
}
} // namespace

// Paints at once with what is there, without the picture if its blur is not ready. In that case
// ready is kept and called after the blur ends, provided context still exists. keep stores the
// composed backdrop for the next repaint.
void VideoAmbient::paint(QPainter &p, const QRectF &area, const QString &coverUrl, QObject *context,
                         std::function<void()> ready, bool keep)
{
    const bool dark = stagePalette().isDark();
    QImage blurred;
    if (!coverUrl.isEmpty()) {
        AmbientEntry &entry = ambientCache()[coverUrl];
        blurred = entry.image;
        if (blurred.isNull()) {
            if (ready)
                entry.waiting.append({QPointer<QObject>(context), std::move(ready)});
            if (!entry.pending) {
                entry.pending = true;
                const QString url = coverUrl;
                // Bound to qApp and not to context, so the blur still reaches the cache when the
                // widget that asked for it has gone.
                FileCache::cachedImage(url).load(qApp, [url](const QImage &image, const QString &) {
                    auto *watcher = new QFutureWatcher<QImage>(qApp);
                    QObject::connect(watcher, &QFutureWatcher<QImage>::finished, qApp, [watcher, url] {
                        watcher->deleteLater();
                        // Looked up afresh, because a reference taken during paint() can dangle
                        // once other covers have been inserted into the hash.
                        AmbientEntry &e = ambientCache()[url];
                        e.image = watcher->result();
                        // The list is emptied before the calls, so a callback that paints again
                        // and adds itself does not change the list being walked.
                        const auto waiting = std::exchange(e.waiting, {});
                        for (const auto &[ctx, fn] : waiting) {
                            if (ctx)
                                fn();
                        }
                    });
                    // Set after the connection above, so that finished cannot fire before anyone
                    // listens. The image is captured by value and stays alive on the worker
                    // thread.
                    watcher->setFuture(QtConcurrent::run([image] { return ambientBlur(image); }));
                });
            }
        }
    }
    if (!keep) {
        paintAmbientLayers(p, area, blurred, dark);
        return;
    }
    const QSize size = area.size().toSize();
    QList<AmbientFrame> &frames = ambientFrames();
    const auto hit = std::find_if(frames.begin(), frames.end(), [&](const AmbientFrame &f) {
        return f.cover == coverUrl && f.size == size && f.dark == dark && f.withPicture == !blurred.isNull();
    });
    if (hit != frames.end()) {
        // Both branches leave the wanted frame at the front, which first() relies on below, and
        // the least recently used one at the end, where the loop drops it. While a window is
        // resized each new size adds a frame, and the limit of 3 holds the memory down.
        frames.move(int(hit - frames.begin()), 0);
    } else {
        AmbientFrame made{coverUrl, size, dark, !blurred.isNull(), QImage(size, QImage::Format_ARGB32_Premultiplied)};
        QPainter fp(&made.image);
        paintAmbientLayers(fp, QRectF(QPointF(), QSizeF(size)), blurred, dark);
        // The painter has to let go of the image before it is moved into the list.
        fp.end();
        frames.prepend(std::move(made));
        while (frames.size() > kAmbientFrames)
            frames.removeLast();
    }
    const AmbientFrame &frame = frames.first();
    p.drawImage(area.topLeft(), frame.image);
}

VideoPopPanel::VideoPopPanel(const QString &title, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    auto *head = new QLabel(title.toUpper(), this);
    head->setObjectName(QStringLiteral("videoPopTitle"));
    QFont f = AppTheme::body(Tokens::textXs, QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    head->setFont(f);
    head->setStyleSheet(QStringLiteral("color: %1;").arg(TamvoTheme::css(LiveColors::inkFaint)));
    column->addWidget(head);
}

void VideoPopPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(LiveColors::hairline, 1));
    p.setBrush(kPopBackground);
    // Half a pixel in on each side, so the 1 px border falls wholly inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Tokens::radiusMd, Tokens::radiusMd);
}

// The buttons and the slider just call zoomTo(); label and slider are then set from changed, so
// they also follow zooming done elsewhere. zoom is held as a bare pointer and must outlive the
// panel's use, and fit must not be empty, as it is called untested.
QSlider *VideoPopPanel::addZoomControls(ZoomState *zoom, std::function<void()> fit)
{
    // The cast holds because the constructor installs a QVBoxLayout; another layout type there
    // would break it.
    auto *column = static_cast<QVBoxLayout *>(layout());
    auto *scale = new QLabel(VideoText::speedText(zoom->scale()), this);
    scale->setObjectName(QStringLiteral("videoZoomScale"));
    scale->setAlignment(Qt::AlignCenter);
    scale->setFont(AppTheme::display(22));
    scale->setStyleSheet(QStringLiteral("color: white;"));
    column->addWidget(scale);
    auto *row = new QHBoxLayout;
    auto *minus = videoPanelIcon(VideoIcons::minus, t(QStringLiteral("Diminuir zoom")), this);
    minus->setObjectName(QStringLiteral("videoZoomMinus"));
    auto *slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(QStringLiteral("videoZoomSlider"));
    slider->setRange(0, 30); // 1 to 4 in 30 steps
    // Scale 2.5 gives 1.5 / 3 * 30 = 15, and the handler below turns 15 back into 2.5. Set before
    // that handler is connected, so opening the panel does not change the zoom.
    slider->setValue(int(std::lround((zoom->scale() - 1) / 3 * 30)));
    slider->setStyleSheet(QStringLiteral("QSlider::sub-page:horizontal { background: %1; }").arg(TamvoPalette::brandOrange().name()));
    auto *plus = videoPanelIcon(VideoIcons::plus, t(QStringLiteral("Aumentar zoom")), this);
    plus->setObjectName(QStringLiteral("videoZoomPlus"));
    row->addWidget(minus);
    row->addWidget(slider, 1);
    row->addWidget(plus);
    column->addLayout(row);
    auto *fitButton = new QPushButton(t(QStringLiteral("Ajustar à tela")), this);
    fitButton->setObjectName(QStringLiteral("videoZoomFit"));
    fitButton->setFlat(true);
    fitButton->setStyleSheet(QStringLiteral("color: white;"));
    column->addWidget(fitButton);
    auto *hint = new QLabel(
        t(QStringLiteral("Com zoom, arraste o vídeo para mover. No trackpad, faça pinça; no mouse, Ctrl + rodinha.")),
        this);
    hint->setObjectName(QStringLiteral("videoZoomHint"));
    hint->setWordWrap(true);
    QFont hf = AppTheme::body(11.5);
    hint->setFont(hf);
    hint->setStyleSheet(QStringLiteral("color: grey;"));
    column->addWidget(hint);
    connect(minus, &QAbstractButton::clicked, this, [zoom] { zoom->zoomTo(zoom->scale() - 0.5); });
    connect(plus, &QAbstractButton::clicked, this, [zoom] { zoom->zoomTo(zoom->scale() + 0.5); });
    connect(slider, &QSlider::valueChanged, this, [zoom](int v) { zoom->zoomTo(1.0 + 3.0 * v / 30.0); });
    connect(fitButton, &QPushButton::clicked, this, [fit] { fit(); });
    connect(zoom, &ZoomState::changed, this, [zoom, scale, slider] {
        scale->setText(VideoText::speedText(zoom->scale()));
        // Without this the rounded slider step would go back into zoomTo(): a pinch to 1.33 gives
        // step 3, which would pull the zoom to 1.3.
        const QSignalBlocker quiet(slider);
        slider->setValue(int(std::lround((zoom->scale() - 1) / 3 * 30)));
    });
    return slider;
}

SpeedOptions::SpeedOptions(std::function<void(double)> pick, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("speedOptions"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const double now = VideoState::speed()->value();
    for (double speed : VideoSpeeds::all()) {
        // An exact comparison, so a speed that is not in the list marks no row.
        auto *row = new SpeedOptionRow(speed, speed == now, this);
        connect(row, &QAbstractButton::clicked, this, [pick, speed] { pick(speed); });
        column->addWidget(row);
    }
}

void showSpeedSheet(QWidget *context, std::function<void()> closed)
{
    auto *sheet = new BottomSheet(context);
    sheet->setObjectName(QStringLiteral("speedSheet"));
    sheet->setPanelColor(TamvoPalette::dark().bg2);
    auto *title = new QLabel(t(QStringLiteral("Velocidade")), sheet->panel());
    title->setFont(AppTheme::display(16));
    title->setStyleSheet(QStringLiteral("color: white;"));
    sheet->body()->addWidget(title);
    QPointer<BottomSheet> guard(sheet);
    sheet->body()->addWidget(new SpeedOptions([guard](double speed) {
        // The speed is set before the sheet closes, so it already holds when closed runs. Closing
        // without a pick leaves the speed alone but still calls closed.
        VideoState::speed()->set(speed);
        if (guard)
            guard->closeWith(speed);
    }, sheet->panel()));
    sheet->present([closed](const QVariant &) {
        if (closed)
            closed();
    });
}

void paintVideoFlash(QPainter &p, const QRectF &area, const QString &text, double alignX, qint64 elapsedMs)
{
    const double tt = std::clamp(double(elapsedMs) / 700.0, 0.0, 1.0);
    // Rises to 1 in the first 140 ms, then falls evenly to 0 at 700 ms; at 350 ms it is 0.5 / 0.8
    // = 0.625. At both ends it is 0 and nothing is drawn.
    const double opacity = tt < 0.2 ? 5 * tt : (1 - tt) / 0.8;
    if (opacity <= 0)
        return;
    QFont f = AppTheme::body(28, QFont::Bold);
    const QFontMetricsF fm(f);
    const QSizeF size(fm.horizontalAdvance(text) + 36, fm.height() + 16);
    // alignX runs from -1, flush left, through 0, centred, to 1, flush right. In an area 1000
    // wide, a pill of 100 at 0.5 sits 225 px right of the centre.
    const double cx = area.center().x() + alignX * (area.width() - size.width()) / 2;
    QRectF pill(QPointF(cx - size.width() / 2, area.center().y() - size.height() / 2), size);
    p.save();
    p.setOpacity(opacity);
    p.setPen(Qt::NoPen);
    p.setBrush(LiveColors::panel);
    p.drawRoundedRect(pill, size.height() / 2, size.height() / 2);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(pill, Qt::AlignCenter, text);
    p.restore();
}

// value serves twice, as the end of the object name and as the answer the sheet closes with, so it
// should differ between the rows of one sheet. The row belongs to the sheet's panel. Its labels
// let mouse presses through to the button, so a click on the text or icon counts too.
QPushButton *videoSheetRow(BottomSheet *sheet, char16_t glyph, const QString &title, const QString &value,
                           const QString &trailing, bool danger)
{
    auto *row = new QPushButton(sheet->panel());
    row->setObjectName(QStringLiteral("videoOption_") + value);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(48);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 0, 16, 0);
    auto *icon = new QLabel(QString(QChar(glyph)), row);
    icon->setFont(AppTheme::icon(22));
    auto *text = new QLabel(title, row);
    text->setFont(AppTheme::body(Tokens::textGhost, QFont::DemiBold));
    const QString color = danger ? QStringLiteral("color: %1;").arg(TamvoPalette::brandRed().name()) : QString();
    icon->setStyleSheet(color);
    text->setStyleSheet(color);
    line->addWidget(icon);
    line->addSpacing(12);
    line->addWidget(text, 1);
    if (!trailing.isEmpty())
        line->addWidget(new QLabel(trailing, row));
    QObject::connect(row, &QPushButton::clicked, sheet, [sheet, value] { sheet->closeWith(value); });
    sheet->body()->addWidget(row);
    return row;
}

} // namespace tamvo::app
