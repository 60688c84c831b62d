/*
 * Paints a user's round picture, or initials until one is there, inside an optional ring. The
 * constructor settles which sized address to use and takes the image if the cache already holds
 * it. Otherwise loading waits for the first show, so avatars that are never shown request nothing.
 * Painting goes through a shared pixmap cache whose key describes the look.
 */
#include "ui/UiAvatar.h"

#include "core/FileCache.h"
#include "ui/PaintCache.h"
#include "ui/Ui.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QWindow>

namespace tamvo::app {

Avatar::Avatar(const Options &options, QWidget *parent) : QWidget(parent), m_o(options)
{
    setObjectName(QStringLiteral("avatar"));
    setFixedSize(m_o.size, m_o.size);
    followTheme(this);
    // Dropping the image brings the initials back; a hidden avatar reloads at its next show
    // instead.
    connect(PictureCache::instance(), &PictureCache::cleared, this, [this] {
        m_image = QImage();
        update();
        if (isVisible())
            load();
    });
    if (!m_o.pictureUrl.isEmpty()) {
        // Ask for what the screen draws: size times the pixel ratio (2 when
        // the platform gives none).
        qreal ratio = 2;
        QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
        if (screen && screen->devicePixelRatio() > 0)
            ratio = screen->devicePixelRatio();
        m_requested = FileCache::cachedImage(m_o.pictureUrl, m_o.size * ratio).address();
        m_image = CachedImage(m_requested).peek();
    }
}

QString Avatar::initials() const
{
    return Ui::initialsOf(m_o.name);
}

void Avatar::showEvent(QShowEvent *)
{
    load();
}

void Avatar::load()
{
    if (m_requested.isEmpty() || !m_image.isNull() || m_loading)
        return;
    // Set before the request, so a reply delivered during the call itself still leaves the flag
    // cleared. After a failure the image stays null and the flag is down, so the next show tries
    // again.
    m_loading = true;
    QPointer<Avatar> self(this);
    CachedImage(m_requested).load(this, [self](const QImage &image, const QString &) {
        if (!self)
            return;
        self->m_loading = false;
        self->m_image = image; // a failure keeps the initials
        self->update();
    });
}

void Avatar::paintEvent(QPaintEvent *)
{
    const TamvoPalette &pal = TamvoPalette::of(this);
    const auto draw = [&](QPainter &p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setPen(Qt::NoPen);
        // With the defaults the box shrinks from 40 to 35 inside the ring and to 31 inside the
        // gap; the picture or initials get what is left.
        QRectF box(0, 0, m_o.size, m_o.size);
        if (hasRing()) {
            p.setBrush(TamvoPalette::liveGradient().over(box));
            p.drawEllipse(box);
            box.adjust(m_o.ringWidth, m_o.ringWidth, -m_o.ringWidth, -m_o.ringWidth);
            if (hasGap()) {
                p.setBrush(pal.bg);
                p.drawEllipse(box);
                box.adjust(m_o.gap, m_o.gap, -m_o.gap, -m_o.gap);
            }
        }
        p.setBrush(pal.bg2);
        p.drawEllipse(box);
        if (!m_image.isNull()) {
            QPainterPath clip;
            clip.addEllipse(box);
            p.setClipPath(clip);
            // Cover the circle, cropping the longer side.
            const QSizeF scaled = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            const QRectF target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
                                scaled.width(), scaled.height());
            p.drawImage(target, m_image);
            return;
        }
        p.setPen(pal.yellow);
        p.setFont(AppTheme::body(m_o.size * 0.34, QFont::ExtraBold));
        p.drawText(box, Qt::AlignCenter, initials());
    };
    // Lists repaint dozens of avatars at a time, and antialiased circles are
    // costly to fill: each look is drawn once and copied.
    QPainter p(this);
    const qreal ratio = p.device()->devicePixelRatioF();
    // Whatever changes the drawing must be part of this key, or a stale pixmap is shown. Initials
    // count only without a picture, so people with equal initials share one pixmap. The zero
    // character keeps neighbouring fields from running together.
    const QString key = QStringList{QStringLiteral("tamvo-avatar"),
                                    QString::number(m_o.ringWidth),
                                    QString::number(hasGap() ? m_o.gap : 0),
                                    QString::number(pal.bg.rgba()),
                                    QString::number(pal.bg2.rgba()),
                                    QString::number(pal.yellow.rgba()),
                                    QString::number(m_image.cacheKey()),
                                    m_image.isNull() ? initials() : QString()}
                            .join(QChar(0));
    p.drawPixmap(0, 0, PaintCache::cached(key, {m_o.size, m_o.size}, ratio, draw));
}

} // namespace tamvo::app
