#include "look/FxVideo.h"

#include "ui/Theme.h"

#include "engine/media/VideoRenderer.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPropertyAnimation>

#include <algorithm>

namespace tamvo::app {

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
    : QWidget(parent), m_state(state), m_mirror(mirror), m_stickers(new FxStickerLayer(this))
{
    setObjectName(QStringLiteral("fxVideo"));
    setRenderer(renderer);
}

void FxVideo::setRenderer(media::VideoRenderer *renderer)
{
    disconnect(m_frames);
    disconnect(m_sizes);
    m_renderer = renderer;
    if (renderer) {
        m_frames = connect(renderer, &media::VideoRenderer::frameChanged, this, qOverload<>(&QWidget::update));
        m_sizes = connect(renderer, &media::VideoRenderer::videoSizeChanged, this, [this] { relayout(false); });
    }
    relayout(false);
    update();
}

void FxVideo::setState(const LiveFxState &state)
{
    m_state = state;
    relayout(true);
    update();
}

void FxVideo::setMirror(bool mirror)
{
    m_mirror = mirror;
    relayout(false);
    update();
}

void FxVideo::setPicture(const QImage &picture)
{
    m_picture = picture;
    relayout(false);
    update();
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
    m_stickers->setGeometry(rect());
    m_stickers->showSquares(layout(m_state, size(), videoSize(), m_mirror), animate);
    m_stickers->raise();
}

void FxVideo::resizeEvent(QResizeEvent *)
{
    relayout(false);
}

void FxVideo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF area(rect());
    if (m_state.contain()) {
        QLinearGradient g(area.topLeft(), area.bottomLeft());
        g.setColorAt(0, QColor::fromRgb(0x1A0B14));
        g.setColorAt(1, QColor::fromRgb(0x07060C));
        p.fillRect(area, g);
    }
    const QImage frame = currentFrame();
    if (frame.isNull() || frame.width() < 1 || frame.height() < 1)
        return;
    const double vw = frame.width(), vh = frame.height();
    const double k = m_state.contain() ? std::min(area.width() / vw, area.height() / vh)
                                       : std::max(area.width() / vw, area.height() / vh);
    const QSize shown(std::max(1, int(vw * k + 0.5)), std::max(1, int(vh * k + 0.5)));
    // Filtering runs on the picture at its shown size, never larger.
    QImage picture = frame.scaled(shown, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (m_mirror)
        picture = picture.mirrored(true, false);
    picture = LiveFilters::apply(m_state.filter, picture);
    const QPointF at((area.width() - shown.width()) / 2, (area.height() - shown.height()) / 2);
    p.setClipRect(area);
    p.drawImage(at, picture);
}

} // namespace tamvo::app
