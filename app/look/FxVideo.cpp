#include "look/FxVideo.h"

#include "ui/Theme.h"

#include "engine/media/VideoRenderer.h"

#include <QLinearGradient>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tamvo::app {

namespace {

// The scale of a frame fitted into an area: covering it, or inside it.
double scaleOf(QSize frame, QSize area, const LiveFxState &state)
{
    const double vw = frame.width(), vh = frame.height();
    return state.contain() ? std::min(area.width() / vw, area.height() / vh)
                           : std::max(area.width() / vw, area.height() / vh);
}

} // namespace

// One emoji over a face; moves to its new place over 180 ms.
class FxEmojiSquare : public QWidget {
public:
    FxEmojiSquare(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_move = new QPropertyAnimation(this, "geometry", this);
        m_move->setDuration(180);
    }
    void place(const FxVideo::Square &square, bool animate)
    {
        const bool changed = square.emoji != m_emoji || square.angle != m_angle;
        m_emoji = square.emoji;
        m_angle = square.angle;
        const QRect target = square.rect.toAlignedRect();
        m_move->stop();
        if (animate && isVisible() && geometry() != target) {
            m_move->setStartValue(geometry());
            m_move->setEndValue(target);
            m_move->start();
        } else {
            setGeometry(target);
        }
        if (changed)
            update();
    }
    QString emoji() const { return m_emoji; }
    double angle() const { return m_angle; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // The emoji is set at 100 and scaled to fill the square.
        QFont font;
        font.setPixelSize(100);
        p.setFont(font);
        const QRectF glyph = QFontMetricsF(font).tightBoundingRect(m_emoji);
        const double box = std::max({glyph.width(), glyph.height(), 1.0});
        const double k = std::min(width(), height()) / box;
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(m_angle);
        p.scale(k, k);
        p.drawText(QPointF(-glyph.center().x(), -glyph.center().y()), m_emoji);
    }

private:
    QString m_emoji;
    double m_angle = 0;
    QPropertyAnimation *m_move;
};

// The emoji layer: ignores pointer input; its squares are "s0", "s1", …
class FxStickerLayer : public QWidget {
public:
    explicit FxStickerLayer(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("fxStickers"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void showSquares(const QList<FxVideo::Square> &squares, bool animate)
    {
        while (m_squares.size() > squares.size())
            delete m_squares.takeLast();
        for (int i = 0; i < squares.size(); ++i) {
            const bool fresh = i >= m_squares.size();
            if (fresh) {
                auto *sq = new FxEmojiSquare(this);
                sq->setObjectName(QStringLiteral("s%1").arg(i));
                m_squares << sq;
            }
            m_squares[i]->place(squares[i], animate && !fresh);
            m_squares[i]->show();
        }
    }

private:
    QList<FxEmojiSquare *> m_squares;
};

FxVideo::FxVideo(media::VideoRenderer *renderer, const LiveFxState &state, bool mirror, QWidget *parent)
    : QWidget(parent), m_state(state), m_mirror(mirror), m_stickers(new FxStickerLayer(this)),
      m_fitting(new QFutureWatcher<Shown>(this))
{
    setObjectName(QStringLiteral("fxVideo"));
    connect(m_fitting, &QFutureWatcherBase::finished, this, [this] {
        m_shown = m_fitting->result();
        markOpaque();
        refresh();
        emit framePrepared();
        if (m_again) {
            m_again = false;
            prepare();
        }
    });
    setRenderer(renderer);
}

void FxVideo::setRenderer(media::VideoRenderer *renderer)
{
    disconnect(m_frames);
    disconnect(m_sizes);
    m_renderer = renderer;
    if (renderer) {
        m_frames = connect(renderer, &media::VideoRenderer::frameChanged, this, &FxVideo::prepare);
        m_sizes = connect(renderer, &media::VideoRenderer::videoSizeChanged, this, [this] { relayout(false); });
    }
    relayout(false);
    prepare();
}

void FxVideo::setState(const LiveFxState &state)
{
    // Screens hand their state over on every redraw: only a change refits.
    if (state == m_state)
        return;
    m_state = state;
    relayout(true);
    prepare();
}

void FxVideo::setMirror(bool mirror)
{
    if (mirror == m_mirror)
        return;
    m_mirror = mirror;
    relayout(false);
    prepare();
}

void FxVideo::setPicture(const QImage &picture)
{
    m_picture = picture;
    relayout(false);
    prepare();
}

void FxVideo::setCover(QWidget *cover, int corner)
{
    m_cover = cover;
    m_coverCorner = corner;
    m_sinceUnder = 0;
}

void FxVideo::refresh()
{
    // About five times a second at 30 frames: the card lets through a
    // twelfth of the video, and redrawing it costs more than the frame.
    constexpr int underEvery = 6;
    if (m_cover && m_cover->isVisible() && m_cover->window() == window() && ++m_sinceUnder < underEvery) {
        const QRect card(m_cover->mapTo(window(), QPoint()) - mapTo(window(), QPoint()), m_cover->size());
        // Inside the rounded edge, a pixel in from it: the edge's blended
        // pixels and the corners beyond it follow every frame.
        QPainterPath inside;
        inside.addRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), m_coverCorner, m_coverCorner);
        update(QRegion(rect()) - QRegion(inside.toFillPolygon().toPolygon()));
        return;
    }
    m_sinceUnder = 0;
    update();
}

bool FxVideo::direct() const
{
    return !LiveFilters::matrix(m_state.filter);
}

void FxVideo::prepare()
{
    if (direct()) {
        // Nothing to filter: the frame is scaled here into the one picture
        // kept for it, mirrored as it is drawn, with no other thread and no
        // new memory per frame.
        m_shown = {};
        m_frame = currentFrame();
        m_direct = m_frame.isNull() ? QRect() : placed(m_frame.size(), size(), m_state);
        markOpaque();
        refresh();
        emit framePrepared();
        return;
    }
    m_direct = {};
    m_frame = QImage();
    if (m_fitting->isRunning()) {
        m_again = true;
        return;
    }
    m_fitting->setFuture(QtConcurrent::run(&FxVideo::fit, currentFrame(), size(), m_state, m_mirror));
}

QRect FxVideo::placed(QSize frame, QSize area, const LiveFxState &state)
{
    if (frame.isEmpty() || area.isEmpty())
        return {};
    const double k = scaleOf(frame, area, state);
    const QSize shown(std::max(1, int(frame.width() * k + 0.5)), std::max(1, int(frame.height() * k + 0.5)));
    return {QPoint((area.width() - shown.width()) / 2, (area.height() - shown.height()) / 2), shown};
}

void FxVideo::scaleInto(const QImage &frame, const QRect &place, const QRect &area, bool mirror, QImage &target)
{
    const QRect visible = place & area;
    const QImage::Format f = frame.format();
    if (visible.isEmpty() || frame.isNull()
        || (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied))
        return;
    // Nearest pixels, as the fitting off the GUI thread takes them; a row
    // that repeats the one above is copied whole. A mirror only reads the
    // columns from the other side.
    thread_local std::vector<int> columns;
    columns.resize(size_t(visible.width()));
    for (int x = 0; x < visible.width(); ++x) {
        const int along = x + visible.left() - place.left();
        const int column = mirror ? place.width() - 1 - along : along;
        columns[size_t(x)] = std::min(frame.width() - 1, int(qint64(column) * frame.width() / place.width()));
    }
    int previous = -1;
    for (int y = visible.top(); y <= visible.bottom(); ++y) {
        const int source = std::min(frame.height() - 1, int(qint64(y - place.top()) * frame.height() / place.height()));
        auto *line = reinterpret_cast<QRgb *>(target.scanLine(y)) + visible.left();
        if (source == previous) {
            std::memcpy(line, reinterpret_cast<const QRgb *>(target.constScanLine(y - 1)) + visible.left(),
                        size_t(visible.width()) * sizeof(QRgb));
            continue;
        }
        const auto *from = reinterpret_cast<const QRgb *>(frame.constScanLine(source));
        for (int x = 0; x < visible.width(); ++x)
            line[x] = from[columns[size_t(x)]] | 0xff000000u;
        previous = source;
    }
}

FxVideo::Shown FxVideo::fit(const QImage &frame, QSize area, const LiveFxState &state, bool mirror)
{
    Shown out;
    const QRect place = placed(frame.size(), area, state);
    if (frame.isNull() || place.isEmpty())
        return out;
    const double k = scaleOf(frame.size(), area, state);
    const QSize shown = place.size();
    const QPoint at = place.topLeft();
    // Only the part inside the area is scaled and filtered: a covered
    // picture is cut at the sides or at top and bottom.
    const QRect visible = QRect(-at, area) & QRect(QPoint(0, 0), shown);
    if (visible.isEmpty())
        return out;
    // The same columns of the unmirrored picture.
    const int left = mirror ? shown.width() - visible.right() - 1 : visible.left();
    const QRect source = QRectF(left / k, visible.top() / k, visible.width() / k, visible.height() / k).toAlignedRect()
                             & frame.rect();
    QImage picture = frame.copy(source).scaled(visible.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (mirror)
        picture = picture.mirrored(true, false);
    // In the form the screen takes as it is: no conversion while painting.
    picture = LiveFilters::apply(state.filter, picture);
    out.picture = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                    : QImage::Format_RGB32);
    out.at = at + visible.topLeft();
    return out;
}

QImage FxVideo::currentFrame() const
{
    if (m_renderer) {
        const QImage frame = m_renderer->frame();
        if (!frame.isNull())
            return frame;
    }
    return m_picture;
}

QSize FxVideo::videoSize() const
{
    if (m_renderer && !m_renderer->videoSize().isEmpty())
        return m_renderer->videoSize();
    return m_picture.size();
}

QList<FxVideo::Square> FxVideo::layout(const LiveFxState &state, QSizeF area, QSizeF video, bool mirror)
{
    QList<Square> out;
    const double vw = video.width(), vh = video.height();
    if (vw <= 0 || vh <= 0 || state.sticker == QLatin1String("none"))
        return out;
    const double W = area.width(), H = area.height();
    const double k = state.contain() ? std::min(W / vw, H / vh) : std::max(W / vw, H / vh);
    const double pw = vw * k, ph = vh * k, ox = (W - pw) / 2, oy = (H - ph) / 2;
    const QList<FxEmoji> entries = LiveEmoji::of(state.sticker);
    for (const FaceBox &f : state.faces) {
        const double fx = mirror ? 1 - f.x - f.w : f.x;
        const double angle = mirror ? f.roll : -f.roll;
        for (const FxEmoji &e : entries) {
            const double side = e.size * f.w * pw;
            const double left = pw * (e.dx * f.w + fx) + ox - side / 2;
            const double top = ph * (e.dy * f.h + f.y) + oy - side / 2;
            out << Square{e.emoji, QRectF(left, top, side, side), angle};
        }
    }
    return out;
}

void FxVideo::relayout(bool animate)
{
    markOpaque();
    m_stickers->setGeometry(rect());
    m_stickers->showSquares(layout(m_state, size(), videoSize(), m_mirror), animate);
    m_stickers->raise();
}

void FxVideo::resizeEvent(QResizeEvent *)
{
    relayout(false);
    prepare();
}

void FxVideo::markOpaque()
{
    // What covers the whole area needs nothing painted under it: a full
    // 720p fill per frame would cost more than the frame itself.
    const bool covers = m_state.contain() || m_direct.contains(rect())
        || (!m_shown.picture.isNull()
            && QRect(m_shown.at, m_shown.picture.deviceIndependentSize().toSize()).contains(rect()));
    setAttribute(Qt::WA_OpaquePaintEvent, covers);
}

void FxVideo::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRectF area(rect());
    if (m_state.contain()) {
        QLinearGradient g(area.topLeft(), area.bottomLeft());
        g.setColorAt(0, QColor::fromRgb(0x1A0B14));
        g.setColorAt(1, QColor::fromRgb(0x07060C));
        p.fillRect(area, g);
    }
    if (!m_direct.isEmpty()) {
        // Scaled straight into the window's picture where the painter allows
        // it: the only copy of the frame; else through the painter.
        auto *target = dynamic_cast<QImage *>(p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr);
        const QTransform to = p.deviceTransform();
        if (target && to.type() <= QTransform::TxTranslate && devicePixelRatioF() == 1
            && (target->format() == QImage::Format_RGB32 || target->format() == QImage::Format_ARGB32_Premultiplied)) {
            const QPoint offset(qRound(to.dx()), qRound(to.dy()));
            for (const QRect &part : event->region())
                scaleInto(m_frame, m_direct.translated(offset), part.translated(offset) & target->rect(), m_mirror,
                          *target);
        } else {
            if (m_mirror) {
                p.translate(2 * m_direct.left() + m_direct.width(), 0);
                p.scale(-1, 1);
            }
            p.drawImage(QRectF(m_direct), m_frame);
        }
        return;
    }
    if (m_shown.picture.isNull())
        return;
    p.setClipRect(area);
    p.drawImage(m_shown.at, m_shown.picture);
}

} // namespace tamvo::app
