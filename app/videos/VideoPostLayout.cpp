// What a player page draws: the narrow page, its clean mode and the wide
// card on the stage; and how the picture takes taps, drags, the wheel and
// pinches (zoom and pan).
#include "videos/VideoPost.h"

#include "core/FileCache.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "engine/media/VideoPlayer.h"
#include "engine/media/VideoRenderer.h"
#include "ui/Theme.h"
#include "ui/UiBase.h"
#include "videos/VideoPostControls.h"
#include "videos/VideoSeekBar.h"
#include "videos/VideoStage.h"
#include "videos/VideoState.h"
#include "videos/ZoomState.h"
#include "videos/ZoomTouch.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>
#include <QMouseEvent>
#include <QLineF>
#include <QNativeGestureEvent>
#include <QTouchEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>

namespace tamvo::app {

namespace {
// Fixed height of the narrow page's bottom shade; the wide card shades 46% of its own height
// instead.
constexpr double kNarrowShade = 260;
// The card's shadow and its corner pieces both use this radius, and the size of the pieces follows
// from it.
constexpr double kCardRadius = 18;
// How far a finger may wander and still tap.
constexpr double kTouchSlop = 18;

// Lines of `text` wrapped to `width`, at most `maxLines`, the last one
// ended with an ellipsis when cut.
QStringList postTextLines(const QString &text, const QFont &font, double width, int maxLines)
{
    // Lines are wrapped up to the one before the last; from there the whole remaining text becomes
    // a single line. With maxLines 2, the second line holds everything after the first and gets an
    // ellipsis only if it does not fit.
    QStringList out;
    QTextLayout layout(text, font);
    layout.beginLayout();
    int taken = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before the line's length is read, as it decides where the line
        // breaks.
        line.setLineWidth(width);
        if (out.size() == maxLines - 1) {
            // simplified() turns line breaks in the rest into spaces, so a caption of several
            // paragraphs still ends in one line.
            const QString rest = text.mid(line.textStart());
            out << QFontMetrics(font).elidedText(rest.simplified(), Qt::ElideRight, int(width));
            taken = int(text.size());
            break;
        }
        out << text.mid(line.textStart(), line.textLength()).trimmed();
        taken = line.textStart() + line.textLength();
    }
    layout.endLayout();
    Q_UNUSED(taken);
    return out;
}

void drawShadowedText(QPainter &p, const QRectF &r, int flags, const QString &text, const QColor &color)
{
    // The shadow goes first and 1 px lower, so that the text covers all of it but a thin edge.
    p.setPen(QColor(0, 0, 0, 120));
    p.drawText(r.translated(0, 1), flags, text);
    p.setPen(color);
    p.drawText(r, flags, text);
}

QElapsedTimer &flashClock()
{
    // Starts at its first use and is shared by the pages, so their spinners turn in step and none
    // has to keep an angle of its own.
    static QElapsedTimer t = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return t;
}
} // namespace

bool VideoPost::wide() const
{
    return isWideLayout(this);
}

double VideoPost::aspect() const
{
    // The post's own numbers serve until the player is ready and knows its size, so the card can
    // change shape at that moment. A missing or zero size gives 0.5625, which is 9:16; cardRect()
    // divides by the result, so it must not be 0.
    double w = m_video->width();
    double h = m_video->height();
    if (isReady() && !m_player->size().isEmpty()) {
        w = m_player->size().width();
        h = m_player->size().height();
    }
    return w > 0 && h > 0 ? w / h : 0.5625;
}

bool VideoPost::coverFit() const
{
    // Portrait and square videos fill the narrow page and lose what overflows; landscape ones, and
    // everything on the wide page, are shown whole. The post's numbers decide this, not the
    // player's, so the fit does not switch when the player becomes ready.
    return !wide() && m_video->width() <= m_video->height();
}

QRectF VideoPost::surfaceRect() const
{
    // Painting, taps, zooming and panning all measure against this box, so they agree on where the
    // picture is.
    return wide() ? m_controls->cardRect() : QRectF(rect());
}

void VideoPost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The widget already has its new size here, and the placement reads it.
    m_controls->place();
}

void VideoPost::dropLayers()
{
    // The looks are reset together with the images. paintMeta trusts an equal look, and with the
    // old one kept it would find m_meta empty and draw nothing.
    m_stage = {};
    m_stageLook = {};
    m_corners.clear();
    m_meta = {};
    m_metaLook = {};
}

void VideoPost::paintStage(QPainter &p, const QRectF &box, bool theater, const QRegion &dirty)
{
    const QString cover = m_video->coverUrl();
    const StageLook look{size(), box, theater, stagePalette().isDark(),
                         !cover.isEmpty() && !VideoAmbient::blurred(cover).isNull(), devicePixelRatioF()};
    // The look holds what the stage depends on, including whether the blurred cover is there yet.
    // When that arrives, the callback below merely asks for a repaint; the flag then differs and
    // the stage is made anew.
    if (m_stage.isNull() || !(look == m_stageLook)) {
        m_stageLook = look;
        // Sized in device pixels with the ratio set on the image, so the drawing below can use
        // page coordinates. A 1280 x 800 page at ratio 1.5 gives 1920 x 1200.
        m_stage = QImage((QSizeF(size()) * look.dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        m_stage.setDevicePixelRatio(look.dpr);
        QPainter sp(&m_stage);
        sp.setRenderHint(QPainter::Antialiasing);
        QPointer<VideoPost> self(this);
        // The stage is this page's own picture of the backdrop: none kept
        // besides it.
        VideoAmbient::paint(
            sp, rect(), cover, this,
            [self] {
                if (self)
                    self->update();
            },
            false);
        if (!theater) {
            // One soft shadow under the card.
            const QColor c(0, 0, 0, int((look.dark ? 0.9 : 0.35) * 255 / 14));
            sp.setPen(Qt::NoPen);
            sp.setBrush(c);
            // Each layer is narrower than the card and reaches below it: i = 1 is 4 px in at the
            // sides and 15 px below, i = 6 is 24 px in and 40 px below. Near the card the layers
            // overlap and further down fewer do, which makes the soft end. One layer has an alpha
            // of 16 in the dark look and 6 in the light one.
            for (int i = 6; i >= 1; --i)
                sp.drawRoundedRect(box.adjusted(i * 4, 30 - i * 2, -i * 4, 10 + i * 5), kCardRadius + i * 4,
                                   kCardRadius + i * 4);
        }
        // The painter must let go of the image before the next step moves it away and converts it.
        sp.end();
        // Opaque, so it is copied rather than blended.
        m_stage = std::move(m_stage).convertToFormat(QImage::Format_RGB32);
        // The old pieces go in theater mode too, where none replace them and the box keeps its
        // square corners.
        m_corners.clear();
        if (!theater) {
            // The stage's pixels in the card's corners outside its rounding,
            // clear elsewhere: laid over the picture they copy exactly what a
            // clip to the corners would, without clipping every frame.
            QPainterPath card;
            card.addRoundedRect(box, kCardRadius, kCardRadius);
            QPainterPath corners;
            corners.addRect(box);
            corners = corners.subtracted(card);
            const QSizeF square(kCardRadius + 2, kCardRadius + 2);
            // Four tiles of 20 px, each reaching 1 px outside the box and 19 px into it, which
            // covers the 18 px rounding and its smoothed edge. With the box's right edge at 796,
            // the right-hand tiles span 777 to 797.
            for (const QPointF &at : {box.topLeft(), QPointF(box.right() - square.width() + 2, box.top()),
                                      QPointF(box.left(), box.bottom() - square.height() + 2),
                                      box.bottomRight() - QPointF(square.width(), square.height()) + QPointF(2, 2)}) {
                const QRect part = QRectF(at - QPointF(1, 1), square).toAlignedRect();
                QImage corner((QSizeF(part.size()) * look.dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
                corner.setDevicePixelRatio(look.dpr);
                corner.fill(Qt::transparent);
                QPainter cp(&corner);
                // Moves the tile to its place on the page, so the clip path and the stage can be
                // used in page coordinates as they are.
                cp.translate(-part.topLeft());
                cp.setClipPath(corners);
                cp.drawImage(QPointF(0, 0), m_stage);
                cp.end();
                m_corners.append({part.topLeft(), corner});
            }
        }
    }
    // The card's inside is always painted over (picture or black), so only
    // the stage around it is copied, and of that only what is repainted.
    const QRect inside(QPoint(int(std::ceil(box.left())) + 1, int(std::ceil(box.top())) + 1),
                       QPoint(int(std::floor(box.right())) - 2, int(std::floor(box.bottom())) - 2));
    // The source rectangle counts the image's own pixels, hence the factor: at ratio 2, a 10 x 10
    // part at (5, 5) is copied from 20 x 20 pixels at (10, 10).
    for (const QRect &part : dirty.subtracted(QRegion(inside))) {
        const QRectF source(QPointF(part.topLeft()) * look.dpr, QSizeF(part.size()) * look.dpr);
        p.drawImage(QRectF(part), m_stage, source);
    }
}

void VideoPost::paintMeta(QPainter &p, const QRectF &box, bool isWide, bool theater)
{
    const bool clean = !isWide && VideoState::clean()->value();
    const qint64 views = m_video->views();
    // Whatever the drawing below depends on must be in this look, or an old picture would be
    // shown. The lift is 0 on the narrow page, where the text does not follow a bar; on the wide
    // card each step of the glide changes it and the block is drawn again.
    MetaLook look{box, isWide, theater, clean, m_captionOpen, isWide ? m_controls->metaLift() : 0.0,
                  views == 1 ? t(QStringLiteral("1 visualização"))
                             : t(QStringLiteral("{0} visualizações"), {Format::compact(double(views))}),
                  m_video->caption(), m_video->authorName(), devicePixelRatioF()};
    // At whole pixels, so it is copied, never filtered.
    const QPointF at(std::floor(box.left()), std::floor(box.top()));
    if (look == m_metaLook) {
        if (!m_meta.isNull())
            p.drawImage(m_metaAt, m_meta);
        return;
    }
    m_metaLook = look;
    // One pixel more each way, because the origin is rounded down: a box from 404.25 to 795.75
    // needs 391.75 px counted from 404, more than its own width of 391.5.
    m_meta = QImage(((box.size() + QSizeF(1, 1)) * look.dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    m_meta.setDevicePixelRatio(look.dpr);
    m_meta.fill(Qt::transparent);
    QPainter mp(&m_meta);
    mp.setRenderHint(QPainter::Antialiasing);
    mp.translate(-at);
    // Bottom shade and the meta block.
    const double shadeH = isWide ? box.height() * 0.46 : kNarrowShade;
    QLinearGradient shade(0, box.bottom() - shadeH, 0, box.bottom());
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, int((isWide ? 0.72 : 0.54) * 255)));
    // Follows the highest row drawn so far, so that the empty part above it can be cut off at the
    // end.
    double top = box.bottom();
    if (!clean) {
        mp.fillRect(QRectF(box.left(), box.bottom() - shadeH, box.width(), shadeH), shade);
        top = box.bottom() - shadeH;
    }
    if (!clean && !(isWide && theater)) {
        // On the narrow page 84 px at the right leave the side column's icons free, and the 34 px
        // below match the column's own start above the seek bar. The wide card's bottom follows
        // the gliding lift instead.
        const double left = box.left() + (isWide ? 16 : 14);
        const double right = box.right() - (isWide ? 16 : 84);
        const double bottom = isWide ? box.bottom() - look.lift : box.bottom() - 34;
        const double width = std::max(40.0, right - left);
        QFont nameFont = AppTheme::body(Tokens::textButton, QFont::ExtraBold);
        QFont capFont = AppTheme::body(Tokens::textMd);
        QFont viewFont = AppTheme::body(Tokens::textSm);
        const QStringList caption = look.caption.isEmpty()
                                        ? QStringList()
                                        : postTextLines(Format::safeText(look.caption), capFont, width,
                                                        m_captionOpen ? 12 : 2);
        const double nameH = QFontMetricsF(nameFont).height();
        const double capLine = QFontMetricsF(capFont).height() * 1.3 / 1.2;
        const double viewH = QFontMetricsF(viewFont).height();
        // The block is built upward. With the bottom at 700, 15 px for the views start at 685;
        // after a 6 px gap two caption lines of 19.5 start at 640; after another gap a 20 px name
        // starts at 614.
        double y = bottom - viewH;
        mp.setFont(viewFont);
        drawShadowedText(mp, QRectF(left, y, width, viewH), Qt::AlignLeft | Qt::AlignVCenter, look.views,
                         QColor(255, 255, 255, 191));
        y -= 6;
        if (!caption.isEmpty()) {
            y -= capLine * caption.size();
            mp.setFont(capFont);
            for (int i = 0; i < caption.size(); ++i)
                drawShadowedText(mp, QRectF(left, y + i * capLine, width, capLine), Qt::AlignLeft | Qt::AlignVCenter,
                                 caption[i], Qt::white);
            // releasedAt() tests taps against this property. It is written only when the block is
            // drawn anew and holds as long as the look does; the empty box set when there is no
            // caption contains no point.
            setProperty("captionBox", QRectF(left, y, width, capLine * caption.size()));
            y -= 6;
        } else {
            setProperty("captionBox", QRectF());
        }
        y -= nameH;
        mp.setFont(nameFont);
        const QString name = QFontMetrics(nameFont).elidedText(Format::safeText(look.name), Qt::ElideRight, int(width));
        drawShadowedText(mp, QRectF(left, y, width, nameH), Qt::AlignLeft | Qt::AlignVCenter, name, Qt::white);
        // As wide as the name drawn, not the whole row, so a tap beside a short name counts as a
        // tap on the video.
        setProperty("nameBox", QRectF(left, y, QFontMetricsF(nameFont).horizontalAdvance(name), nameH));
        top = std::min(top, y - 2);
    } else {
        setProperty("captionBox", QRectF());
        setProperty("nameBox", QRectF());
    }
    mp.end();
    // Only the rows that hold something are kept and drawn.
    const int cut = std::clamp(int(std::floor((top - at.y()) * look.dpr)), 0, m_meta.height());
    m_meta = cut >= m_meta.height() ? QImage() : m_meta.copy(0, cut, m_meta.width(), m_meta.height() - cut);
    m_metaAt = at + QPointF(0, cut / look.dpr);
    if (!m_meta.isNull())
        p.drawImage(m_metaAt, m_meta);
}

void VideoPost::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool isWide = wide();
    const bool theater = VideoState::theater()->value();
    const QRectF box = surfaceRect();
    QPointer<VideoPost> self(this);
    // Narrow, the card is the whole page and is painted over below.
    if (isWide)
        paintStage(p, box, theater, event->region());
    // Everything else lies in the card: a repaint beside it (the rings of
    // the author's live avatar, 30 times a second) is the stage alone.
    if (!event->region().intersects(box.toAlignedRect()))
        return;

    // The picture: the player's frame when ready, else the cover. Drawn in
    // the card's rectangle (so whole images are copied, not masked); the
    // rounded corners are given back to the stage at the end.
    p.save();
    p.setClipRect(box);
    QImage picture = isReady() ? m_renderer->frame() : QImage();
    const bool frame = !picture.isNull();
    if (picture.isNull() && !m_video->coverUrl().isEmpty()) {
        // The image may come after the page is gone, hence the guarded pointer. A null image is
        // ignored, and the box stays black.
        if (m_cover.isNull()) {
            FileCache::cachedImage(m_video->coverUrl()).load(this, [self](const QImage &image, const QString &) {
                if (self && !image.isNull()) {
                    self->m_cover = image;
                    self->update();
                }
            });
        }
        picture = m_cover;
    }
    if (!picture.isNull()) {
        // The shape is the video's own: its frames may come scaled.
        const QSizeF shape = frame && !m_player->size().isEmpty() ? QSizeF(m_player->size()) : QSizeF(picture.size());
        // A 720 x 1280 video on a 400 x 800 page is scaled by 0.625 to 450 x 800 when it fills,
        // and the clip takes 25 px off each side. Kept whole, it would be 400 x 711 with black
        // above and below.
        const QSizeF size = shape.scaled(box.size(), coverFit() ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
        QRectF target(QPointF(), size);
        target.moveCenter(box.center());
        // A picture that covers the box leaves nothing to fill; a zoomed one may be moved, so it
        // gets the black ground in any case.
        if (m_zoom->zoomed() || !target.contains(box))
            p.fillRect(box, Qt::black);
        const QSize pixels = (size * devicePixelRatioF()).toSize();
        // Frames are scaled to the drawn size in the player's thread; zoomed,
        // they come whole and the zoom scales them here.
        if (frame)
            m_player->setFrameSize(m_zoom->zoomed() ? QSize() : pixels);
        // Needs an exact match in size. After a resize, frames still come at the former size for a
        // moment, and the other branch scales them until the new ones arrive.
        if (!m_zoom->zoomed() && picture.size() == pixels) {
            // Already the drawn size: copied at whole pixels, no filtering.
            p.setRenderHint(QPainter::Antialiasing, false);
            p.drawImage(QRectF(QPointF(std::round(target.x()), std::round(target.y())),
                               QSizeF(picture.size()) / devicePixelRatioF()),
                        picture);
        } else {
            // The zoom matrix is made for a box starting at (0, 0), so the target is moved there
            // and the painter's origin goes to the box's corner. The matrix then applies inside
            // that origin.
            target.translate(-box.topLeft());
            p.translate(box.topLeft());
            p.setTransform(m_zoom->matrix(box.size()), true);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(target, picture);
        }
    } else {
        p.fillRect(box, Qt::black);
    }
    // Drops the zoom transform along with the clip, so the texts and marks that follow are not
    // scaled with the picture.
    p.restore();

    p.save();
    p.setClipRect(box);
    const bool shown = m_controls->controlsShown();
    paintMeta(p, box, isWide, theater);

    // The wide card's progress line or control-bar backdrop and time.
    if (isWide && isReady()) {
        const qint64 durMs = m_player->duration() / 1000;
        // A duration of 0 gives 0 instead of a division by zero, and a position past the end stays
        // at 1. A position a quarter of the way through fills 100 px of a 400 px line.
        const double fraction = durMs == 0 ? 0.0 : std::clamp(double(m_player->position() / 1000) / double(durMs), 0.0, 1.0);
        if (!shown) {
            const QRectF line(box.left(), box.bottom() - 3, box.width(), 3);
            p.fillRect(line, QColor(255, 255, 255, 61));
            // The gradient is laid over the whole line and not over the played part, so a point
            // keeps its colour while the line grows.
            const TamvoGradient accent{TamvoPalette::brandGradient().stops, {-1, 0}, {1, 0}};
            p.fillRect(QRectF(line.left(), line.top(), line.width() * fraction, 3), accent.over(line));
        }
        if (const double fade = m_controls->barOpacity(); fade > 0) {
            p.save();
            p.setOpacity(fade);
            // The rows placeWide lays out, 26 for the seek bar, 34 for the buttons and 8 below
            // them, with 22 px above for the shade to begin: 90 px in all.
            const double barH = 22 + 26 + 34 + 8;
            QLinearGradient bar(0, box.bottom() - barH, 0, box.bottom());
            bar.setColorAt(0, QColor(0, 0, 0, 0));
            bar.setColorAt(1, QColor(0, 0, 0, int(0.78 * 255)));
            p.fillRect(QRectF(box.left(), box.bottom() - barH, box.width(), barH), bar);
            QFont f = AppTheme::body(Tokens::textChip);
            p.setFont(f);
            p.setPen(QColor(255, 255, 255, 179));
            const QString time = VideoText::clock(m_player->position()) + QStringLiteral(" / ")
                                 + VideoText::clock(m_player->duration());
            // Starts after the bar's 10 px margin, its three 34 px buttons and a 6 px gap, which
            // is 118 px from the card's left, in the same row as the buttons.
            p.drawText(QRectF(box.left() + 10 + 3 * 34 + 6, box.bottom() - 8 - 34, 140, 34),
                       Qt::AlignLeft | Qt::AlignVCenter, time);
            p.restore();
        }
    }

    // The zoom map of the wide card.
    if (isWide && m_zoom->zoomed()) {
        const bool landscape = box.width() > box.height();
        const QSizeF mapSize = landscape ? QSizeF(96, 54) : QSizeF(54, 96);
        // The chips take 14 to 40 px below the card's top, so at 48 the map leaves 8 px under
        // them.
        const QRectF map(box.right() - 14 - mapSize.width(), box.top() + 48, mapSize.width(), mapSize.height());
        QPainterPath mapClip;
        mapClip.addRoundedRect(map, 8, 8);
        p.save();
        p.setClipPath(mapClip);
        p.fillRect(map, Qt::black);
        if (!m_cover.isNull())
            p.drawImage(map, m_cover);
        p.restore();
        p.setPen(QPen(QColor(255, 255, 255, 191), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(map, 8, 8);
        const double s = m_zoom->scale();
        // Shows the part of the picture in view. At scale 2 with the centre at 0.5, a 96 px wide
        // map gets a frame starting at (0.5 - 0.25) * 96 = 24 and 48 px wide.
        const QRectF view(map.left() + (m_zoom->center().x() - 0.5 / s) * map.width(),
                          map.top() + (m_zoom->center().y() - 0.5 / s) * map.height(), map.width() / s,
                          map.height() / s);
        p.setPen(QPen(LiveColors::gold, 2));
        p.drawRoundedRect(view, 3, 3);
        // The mouse handlers find the map by this property; when it is not drawn, the empty box
        // set below lets presses through to the video.
        setProperty("zoomMapBox", map);
    } else {
        setProperty("zoomMapBox", QRectF());
    }

    // States: spinner, play mark, heart, flash.
    const QPointF mid = box.center();
    if (!isReady() && !m_failed && m_active) {
        p.setPen(QPen(QColor(255, 255, 255, 179), 3, Qt::SolidLine, Qt::RoundCap));
        // One turn takes 360 * 4 = 1440 ms. Qt counts arcs in sixteenths of a degree and
        // counter-clockwise, so the minus sign makes the ring turn clockwise.
        const int angle = int((flashClock().elapsed() / 4) % 360);
        const QRectF ring(mid.x() - 16, mid.y() - 16, 32, 32);
        p.drawArc(ring, -angle * 16, 270 * 16);
        // The 3 px margin takes in the half of the pen outside the ring and its smoothed edge.
        // Each paint asks for the next one, so the turning ends by itself once the condition above
        // fails.
        const QRect dirty = ring.toAlignedRect().adjusted(-3, -3, 3, 3);
        QTimer::singleShot(50, this, [this, dirty] { update(dirty); });
    }
    if (m_paused && isReady() && !m_held) {
        p.setFont(AppTheme::icon(90));
        p.setPen(QColor(255, 255, 255, 179));
        p.drawText(QRectF(mid.x() - 60, mid.y() - 60, 120, 120), Qt::AlignCenter, QString(QChar(VideoIcons::play)));
    }
    if (m_heart) {
        p.setFont(AppTheme::icon(120));
        p.setPen(TamvoPalette::pink());
        p.drawText(QRectF(mid.x() - 80, mid.y() - 80, 160, 160), Qt::AlignCenter, QString(QChar(VideoIcons::favorite)));
    }
    if (!m_flashText.isEmpty()) {
        const qint64 shownAt = property("flashAt").toLongLong();
        paintVideoFlash(p, box, m_flashText, m_flashX, QDateTime::currentMSecsSinceEpoch() - shownAt);
        // Asks for the next frame as long as there is a text, since the flash is drawn from its
        // age; clearing m_flashText ends the repaints.
        QTimer::singleShot(16, this, qOverload<>(&QWidget::update));
    }
    p.restore();
    // Comes last and outside the clip, so that the shade, the bar and the flash are rounded off
    // together with the picture.
    if (isWide)
        for (const auto &[at, corner] : std::as_const(m_corners))
            p.drawImage(at, corner);
}

void VideoPost::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const QRectF map = property("zoomMapBox").toRectF();
    // The map lies over the picture, so it is tested first. onMap then keeps the whole drag with
    // the map, even when the pointer leaves it, and no pan point is set that could turn the
    // release into a tap.
    if (map.contains(event->position())) {
        m_zoom->centerOn((event->position().x() - map.left()) / map.width(),
                         (event->position().y() - map.top()) / map.height());
        setProperty("onMap", true);
        return;
    }
    // Global coordinates, so that a page moving under the pointer does not count as a drag.
    m_panPoint = event->globalPosition();
    setProperty("pressAt", event->position());
    // Holding a zoomed picture keeps the feed from paging under the drag.
    VideoState::feedLocked()->set(m_zoom->zoomed());
}

void VideoPost::mouseMoveEvent(QMouseEvent *event)
{
    if (property("onMap").toBool()) {
        const QRectF map = property("zoomMapBox").toRectF();
        // The zoom can be reset in the middle of a drag, which empties the map's box; without this
        // check the fractions would divide by zero.
        if (!map.isEmpty())
            m_zoom->centerOn((event->position().x() - map.left()) / map.width(),
                             (event->position().y() - map.top()) / map.height());
        return;
    }
    if (!m_panPoint || !m_zoom->zoomed())
        return;
    const QPointF delta = event->globalPosition() - *m_panPoint;
    m_panPoint = event->globalPosition();
    const double length = std::hypot(delta.x(), delta.y());
    if (length > 0)
        m_zoom->panBy(delta, surfaceRect().size());
    // Steps of 1 px or less still pan the picture but are not reported as a move.
    if (length > 1)
        m_zoom->markMoved();
}

void VideoPost::mouseReleaseEvent(QMouseEvent *event)
{
    if (property("onMap").toBool()) {
        setProperty("onMap", false);
        return;
    }
    if (!m_panPoint)
        return;
    // The drag is over, yet the feed stays locked as long as the picture is zoomed.
    m_panPoint.reset();
    VideoState::feedLocked()->set(m_zoom->zoomed());
    releasedAt(event->position());
}

// A press let go where it came down: the author's name, the caption, or a
// tap on the video.
void VideoPost::releasedAt(QPointF at)
{
    if (property("nameBox").toRectF().contains(at)) {
        openAuthor();
        return;
    }
    if (property("captionBox").toRectF().contains(at)) {
        toggleCaption();
        return;
    }
    if (!surfaceRect().contains(at))
        return;
    // A single tap waits for this timer, so that a second tap can still turn it into a double tap.
    // The name and the caption above answer at once and do not start it.
    m_tapTimer->start();
}

void VideoPost::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !surfaceRect().contains(event->position()))
        return;
    // Drops the single tap the first click left waiting. With no pan point, the release that
    // follows a double click is not taken for another tap.
    m_tapTimer->stop();
    m_panPoint.reset();
    doubleTap();
}

void VideoPost::wheelEvent(QWheelEvent *event)
{
    const QRectF box = surfaceRect();
    const QPointF px = wheelPixels(event);
    const bool zoomKey = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (!zoomKey && !m_zoom->zoomed()) {
        event->ignore(); // the feed pages with it
        return;
    }
    event->accept();
    const QPointF rel = surfaceFraction(event->position());
    // The picture scales around the point under the pointer. A y of -20 gives a factor of 1.2 and
    // one of 30 gives 0.7, while the clamp holds a fast wheel between 0.5 and 1.5 for one event.
    if (zoomKey)
        m_zoom->zoomTo(m_zoom->scale() * std::clamp(1 - px.y() * 0.01, 0.5, 1.5), rel);
    else
        m_zoom->panBy(-px, box.size());
    VideoState::feedLocked()->set(m_zoom->zoomed());
}

bool VideoPost::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *g = static_cast<QNativeGestureEvent *>(event);
        const QPointF rel = surfaceFraction(mapFromGlobal(g->globalPosition()));
        // The gesture's value is the change since the last event, so each one multiplies the
        // present scale: 0.1 makes it 1.1 times as large. Other native gestures go on to the base
        // class.
        if (g->gestureType() == Qt::ZoomNativeGesture) {
            m_zoom->zoomTo(m_zoom->scale() * (1 + g->value()), rel);
            VideoState::feedLocked()->set(m_zoom->zoomed());
            return true;
        }
    }
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return onTouch(static_cast<QTouchEvent *>(event));
    default:
        break;
    }
    // A hidden page runs no animations: its bar and meta block wait at their
    // end; its layers are made again when shown.
    if (event->type() == QEvent::Hide && m_controls) {
        m_controls->settle();
        dropLayers();
    }
    if (event->type() == QEvent::Show)
        claimCurrent();
    // The native window may not exist at the first show, so this is tried at each show until it
    // succeeds; the flag then keeps the signal from being connected twice.
    if (event->type() == QEvent::Show && !m_watchingWindow && window()->windowHandle()) {
        m_watchingWindow = true;
        connect(window()->windowHandle(), &QWindow::windowStateChanged, this, &VideoPost::onLifecycle);
    }
    return QWidget::event(event);
}

QPointF VideoPost::surfaceFraction(QPointF local) const
{
    // Turns a point into fractions of the picture's box: with a box 392 px wide from 404, x = 502
    // gives 0.25. Points outside are held to the edge, and the lower bound of 1 avoids a division
    // by zero for an empty box.
    const QRectF box = surfaceRect();
    return {std::clamp((local.x() - box.left()) / std::max(1.0, box.width()), 0.0, 1.0),
            std::clamp((local.y() - box.top()) / std::max(1.0, box.height()), 0.0, 1.0)};
}

// Fingers: two pinch and one drags a zoomed picture (ZoomTouch); one finger
// that neither moved far nor met a second is a tap, and a second tap soon
// after is a double tap.
bool VideoPost::onTouch(QTouchEvent *event)
{
    // Without accepting the begin event, Qt would not send this page the updates and the end, and
    // would make mouse events of the touch instead.
    event->accept();
    if (event->type() == QEvent::TouchCancel) {
        m_touch->cancel();
        m_touchTap.reset();
        VideoState::feedLocked()->set(m_zoom->zoomed());
        return true;
    }
    // Moves are gathered and handed over together, so a pinch sees both fingers at their new
    // places and not one after the other. New fingers are reported before the moves and lifted
    // ones after.
    QList<std::pair<int, QPointF>> moved;
    for (const QEventPoint &point : event->points()) {
        if (point.state() == QEventPoint::Pressed)
            m_touch->down(point.id(), point.globalPosition());
        else if (point.state() == QEventPoint::Updated)
            moved.append({point.id(), point.globalPosition()});
    }
    if (!moved.isEmpty())
        m_touch->move(moved);
    for (const QEventPoint &point : event->points())
        if (point.state() == QEventPoint::Released)
            m_touch->up(point.id());
    const QList<QEventPoint> &points = event->points();
    // A touch starts as a possible tap only with a single finger, and stays one while that finger
    // keeps within 18 px: from (10, 10) to (20, 20) is about 14 and still counts, to (25, 25) is
    // about 21 and does not.
    if (event->type() == QEvent::TouchBegin)
        m_touchTap = points.size() == 1 ? std::optional<QPointF>(points.first().position()) : std::nullopt;
    else if (m_touchTap && (points.size() > 1 || QLineF(*m_touchTap, points.first().position()).length() > kTouchSlop))
        m_touchTap.reset();
    VideoState::feedLocked()->set(m_touch->locks());
    if (event->type() == QEvent::TouchEnd && m_touchTap) {
        const QPointF at = *m_touchTap;
        m_touchTap.reset();
        // A running timer means an earlier tap is still waiting, so this one completes a double
        // tap. The point used is where the finger came down, not where it was lifted.
        if (m_tapTimer->isActive() && surfaceRect().contains(at)) {
            m_tapTimer->stop();
            doubleTap();
        } else {
            releasedAt(at);
        }
    }
    return true;
}

// Hovering only repaints; the bar it brings is placed after the event.
void VideoPost::enterEvent(QEnterEvent *)
{
    setHovered(true);
}

void VideoPost::leaveEvent(QEvent *)
{
    setHovered(false);
}

void VideoPost::setHovered(bool on)
{
    if (m_hovered == on)
        return;
    // Must be set before anything below, as settle() and the later placement both ask
    // controlsShown(), which reads it.
    m_hovered = on;
    // A hidden page takes the end state at once (nothing is placed here).
    if (!isVisible())
        m_controls->settle();
    if (wide())
        m_controls->hoverChanged();
    // The progress line depends on the hover state too and is painted by the page, so placing the
    // widgets is not enough.
    update();
}

} // namespace tamvo::app
