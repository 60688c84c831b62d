/*
 * Draws the buttons laid over a player page and decides, on each placement, which of them show and
 * where. VideoPostControls builds its buttons as children of the page; refresh() writes their
 * labels, glyphs and tooltips from the page and the shared VideoState and ends in place(). A pass
 * of place() picks the wide, clean or narrow layout, collects the widgets that layout uses in one
 * set, and only then shows or hides them. Two animations drive the opacity of the wide bar and the
 * lift of the text block, which the page reads when it paints.
 */
#include "videos/VideoPostControls.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "engine/media/VideoPlayer.h"
#include "live/Level.h"
#include "live/LiveChat.h"
#include "profile/LiveAvatar.h"
#include "ui/Relabel.h"
#include "ui/Theme.h"
#include "ui/UiBase.h"
#include "videos/VideoPost.h"
#include "videos/VideoSeekBar.h"
#include "videos/VideoStage.h"
#include "videos/VideoState.h"
#include "videos/ZoomState.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tamvo::app {

namespace {
constexpr int kSideIcon = 34;
// Width of the column as well as of its buttons: placeNarrow centres narrower widgets in it, so
// the 46 px avatar starts 17 px in.
constexpr int kSideWidth = 80;
constexpr int kRoundSize = 48;
constexpr int kRoundWidth = 64;
constexpr int kCtrlHeight = 34;
constexpr int kChipHeight = 26;
constexpr int kBarTop = 22;
constexpr int kBarBottom = 8;
constexpr int kBarSide = 10;
constexpr int kPopWidth = 220;
constexpr int kBarFadeMs = 200;
constexpr int kMetaMoveMs = 250;
// Distances from the card's bottom to the last line of text. With the bar shown, the seek bar and
// the button row take 8 + 34 + 26 = 68 px, so 88 leaves the same 20 px above them.
constexpr double kMetaLow = 20;
constexpr double kMetaHigh = 88;

} // namespace

VideoButton::VideoButton(Style style, const QString &name, QWidget *parent) : QAbstractButton(parent), m_style(style)
{
    setObjectName(name);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab; a click leaves the keys with the page.
    setFocusPolicy(Qt::TabFocus);
}

// Placement asks for the same style again on each pass, so an unchanged one returns early;
// otherwise this call would throw away the cached column drawing every time.
void VideoButton::setStyle(Style style)
{
    if (style == m_style)
        return;
    m_style = style;
    updateGeometry();
    redraw();
}

void VideoButton::setLabel(const QString &label)
{
    m_label = label;
    updateGeometry();
    redraw();
}

void VideoButton::setGlyph(char16_t glyph)
{
    m_glyph = glyph;
    redraw();
}

void VideoButton::setColor(const QColor &color)
{
    m_color = color;
    redraw();
}

void VideoButton::setMirrored(bool on)
{
    m_mirror = on;
    redraw();
}

// A change to anything paintSide reads must come through here, or the memo would go on showing the
// old drawing. setAccent, setOpen and setFade only call update(), as paintSide reads none of their
// values.
void VideoButton::redraw()
{
    m_side.clear();
    update();
}

// The columns stack their buttons by this height, so it includes the spacing below. A side button
// takes 34 + 16 + 12 = 62 px with a label and 46 without; a round one takes 48 + 20 + 14 = 82 or
// 62.
QSize VideoButton::sizeHint() const
{
    switch (m_style) {
    case Style::side:
        return {kSideWidth, kSideIcon + (m_label.isEmpty() ? 0 : 16) + 12};
    case Style::round:
        return {kRoundWidth, kRoundSize + (m_label.isEmpty() ? 0 : 20) + 14};
    case Style::ctrl: {
        // A glyph button stays a 34 px square, while a text button grows with its label and keeps
        // 8 px on each side. A label 40 px wide gives 56; one 10 px wide gives max(34, 26) = 34.
        const int text = m_glyph ? 0 : QFontMetrics(AppTheme::body(Tokens::textChip, QFont::Bold)).horizontalAdvance(m_label) + 16;
        return {std::max(kCtrlHeight, text), kCtrlHeight};
    }
    case Style::chip: {
        const QFontMetrics fm(AppTheme::body(Tokens::textSm, QFont::Bold));
        // 10 px of padding at each end, plus 20 for a glyph: paintEvent draws it in the 16 px from
        // x = 10 and starts the text at 30. Both places must change together.
        return {fm.horizontalAdvance(m_label) + (m_glyph ? 20 : 0) + 20, kChipHeight};
    }
    }
    return {};
}

// Placement hands the same opacity over again whenever the bar is at rest, so the check saves a
// repaint for each of those calls.
void VideoButton::setFade(double opacity)
{
    if (m_fade == opacity)
        return;
    m_fade = opacity;
    update();
}

void VideoButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setOpacity(m_fade);
    p.setRenderHint(QPainter::Antialiasing);
    const auto drawGlyph = [&](const QRectF &box, int size, const QColor &color) {
        p.save();
        p.setFont(AppTheme::icon(size));
        if (m_mirror) {
            // Flips x around the box's centre line, so that x becomes twice the centre minus x:
            // with the centre at 32, a point at 20 lands at 44.
            p.translate(box.center().x() * 2, 0);
            p.scale(-1, 1);
        }
        p.setPen(color);
        p.drawText(box, Qt::AlignCenter, QString(QChar(m_glyph)));
        p.restore();
    };
    switch (m_style) {
    case Style::side:
        // Only the size and the pixel ratio are passed along with the drawing. Glyph, label,
        // colour and mirroring are not, which is why their setters clear the memo by hand.
        m_side.paint(p, size(), devicePixelRatioF(), [this](QPainter &into) { paintSide(into); });
        break;
    case Style::round: {
        // The stage's look at the time of painting: a change of theme or of
        // theater mode reaches the button with the repaint it brings.
        const TamvoPalette &pal = stagePalette();
        const QRectF circle((width() - kRoundSize) / 2.0, 0, kRoundSize, kRoundSize);
        p.setPen(QPen(pal.border, 1));
        p.setBrush(pal.isDark() ? QColor(255, 255, 255, 20) : QColor(255, 255, 255, 230));
        // Half a pixel in, so that the 1 px outline stays inside the circle's box and is not cut
        // at the widget's top edge.
        p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        drawGlyph(circle, 23, m_color.isValid() ? m_color : pal.text);
        if (!m_label.isEmpty()) {
            // One line, shrunk to fit.
            QFont f = AppTheme::body(Tokens::textSm, QFont::Bold);
            const double textW = QFontMetricsF(f).horizontalAdvance(m_label);
            // The font shrinks in proportion: a label 80 px wide in a 64 px button gets 64 / 80 =
            // 0.8 of its size. It stops at 8 px, below which a long label is cut instead.
            if (textW > width())
                f.setPixelSize(std::max(8, int(Tokens::textSm * width() / textW)));
            p.setFont(f);
            p.setPen(pal.muted);
            const QRectF r(0, kRoundSize + 5, width(), 15);
            p.drawText(r, Qt::AlignCenter, m_label);
        }
        break;
    }
    case Style::ctrl: {
        // Marks the button whose pop panel is open; refresh() sets the flag from the page's pop().
        if (m_open) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 41));
            p.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        // White over video unless its place gave a colour (the comments' own panel).
        const QColor c = m_accent ? LiveColors::gold : m_color.isValid() ? m_color : QColor(Qt::white);
        if (m_glyph) {
            drawGlyph(QRectF(rect()), 21, c);
        } else {
            p.setFont(AppTheme::body(Tokens::textChip, QFont::Bold));
            p.setPen(c);
            p.drawText(rect(), Qt::AlignCenter, m_label);
        }
        break;
    }
    case Style::chip: {
        p.setPen(Qt::NoPen);
        if (m_accent)
            p.setBrush(TamvoGradient{TamvoPalette::brandGradient().stops, {-1, 0}, {1, 0}}.over(QRectF(rect())));
        else
            p.setBrush(QColor(0, 0, 0, 128));
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        QRectF text(rect().adjusted(10, 0, -10, 0));
        if (m_glyph) {
            drawGlyph(QRectF(10, 0, 16, height()), 15, Qt::white);
            text.setLeft(30);
        }
        p.setFont(AppTheme::body(Tokens::textSm, QFont::Bold));
        p.setPen(Qt::white);
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, m_label);
        break;
    }
    }
}

// The phone column over the picture, drawn as the chat over a broadcast is:
// white under a soft shadow and a tight dark contour, so that icons and
// counts stay apart from a bright or white video.
void VideoButton::paintSide(QPainter &p)
{
    const auto overVideo = [&p](const QRectF &box, const QString &text, const QFont &font, const QColor &color) {
        const QFontMetricsF fm(font);
        // Centres the text by its baseline. With an ascent of 12 and a descent of 4 the baseline
        // lies 4 px below the middle, so the letters reach 8 px above it and 8 px below.
        const QPointF baseline(box.center().x() - fm.horizontalAdvance(text) / 2,
                               box.center().y() + (fm.ascent() - fm.descent()) / 2);
        BadgePaint::shadowedText(p, baseline, text, font, color, ChatColors::shadowAlpha, ChatColors::shadowBlur,
                                 ChatColors::contourAlpha);
    };
    const QRectF icon(0, 0, width(), kSideIcon);
    p.save();
    // Only the icon is flipped: the restore comes before the label is drawn, so its letters stay
    // readable.
    if (m_mirror) {
        p.translate(icon.center().x() * 2, 0);
        p.scale(-1, 1);
    }
    overVideo(icon, QString(QChar(m_glyph)), AppTheme::icon(kSideIcon), m_color.isValid() ? m_color : Qt::white);
    p.restore();
    if (!m_label.isEmpty())
        overVideo(QRectF(0, kSideIcon, width(), 16), m_label, AppTheme::body(Tokens::textSm, QFont::Bold), Qt::white);
}

// The buttons and this object are children of the page, so the taps can hold the plain page
// pointer. The closing refresh() ends in a placement, which touches every button and both
// animations, so all of them must exist by then.
VideoPostControls::VideoPostControls(VideoPost *page) : QObject(page), m_page(page)
{
    const VideoRef &v = page->video();
    const QJsonObject a = v->author();
    LiveAvatar::Options o;
    o.nickname = a.value(QStringLiteral("nickname")).toString();
    o.pictureUrl = a.value(QStringLiteral("pictureUrl")).toString();
    o.username = a.value(QStringLiteral("username")).toString();
    o.userId = v->authorId();
    o.liveId = a.value(QStringLiteral("liveId")).toString();
    o.size = 46;
    m_avatar = new LiveAvatar(o, page);
    m_avatar->setObjectName(QStringLiteral("videoAuthorAvatar"));

    using S = VideoButton::Style;
    m_like = button(S::side, QStringLiteral("videoLike"), [page] { page->like(); });
    m_comments = button(S::side, QStringLiteral("videoComments"), [page] { page->comments(); });
    m_share = button(S::side, QStringLiteral("videoShare"), [page] { page->share(); });
    // Mute, hide and show-all write to shared notifiers instead of the page, so other pages that
    // read them follow the same choice.
    m_mute = button(S::side, QStringLiteral("videoMute"),
                    [] { VideoState::muted()->set(!VideoState::muted()->value()); });
    m_more = button(S::side, QStringLiteral("videoMore"), [page] { page->options(); });
    m_hide = button(S::side, QStringLiteral("videoHide"), [] { VideoState::clean()->set(true); });
    // Speed opens the pop panel on the wide page and a sheet on the narrow one, because buildPop
    // makes no panel outside the wide layout.
    m_speedChip = button(S::chip, QStringLiteral("videoSpeedChip"), [page] {
        if (page->wide())
            page->togglePop(QStringLiteral("speed"));
        else
            showSpeedSheet(page);
    });
    m_zoomChip = button(S::chip, QStringLiteral("videoZoomChip"), [page] { page->zoom()->reset(); });
    m_cleanSpeed = button(S::chip, QStringLiteral("videoCleanSpeed"), [page] { showSpeedSheet(page); });
    m_showAll = button(S::side, QStringLiteral("videoShowAll"), [] { VideoState::clean()->set(false); });
    m_retry = button(S::chip, QStringLiteral("videoRetry"), [page] { page->retry(); });
    m_playPause = button(S::ctrl, QStringLiteral("videoPlayPause"), [page] { page->togglePause(); });
    m_back5 = button(S::ctrl, QStringLiteral("videoBack5"), [page] { page->skip(-5); });
    m_fwd5 = button(S::ctrl, QStringLiteral("videoForward5"), [page] { page->skip(5); });
    m_speedCtrl = button(S::ctrl, QStringLiteral("videoSpeedButton"), [page] { page->togglePop(QStringLiteral("speed")); });
    m_zoomCtrl = button(S::ctrl, QStringLiteral("videoZoomButton"), [page] { page->togglePop(QStringLiteral("zoom")); });
    m_theater = button(S::ctrl, QStringLiteral("videoTheaterButton"), [page] { page->toggleTheater(); });

    m_share->setGlyph(VideoIcons::reply);
    m_share->setMirrored(true);
    m_comments->setGlyph(VideoIcons::chatBubble);
    m_more->setGlyph(VideoIcons::moreHoriz);
    m_hide->setGlyph(VideoIcons::visibilityOff);
    m_showAll->setGlyph(VideoIcons::visibility);
    m_zoomChip->setGlyph(VideoIcons::zoomIn);
    m_cleanSpeed->setGlyph(VideoIcons::speed);
    m_retry->setGlyph(VideoIcons::refresh);
    m_back5->setGlyph(VideoIcons::replay5);
    m_fwd5->setGlyph(VideoIcons::forward5);
    m_zoomCtrl->setGlyph(VideoIcons::zoomIn);
    m_barFade = new QVariantAnimation(this);
    m_barFade->setDuration(kBarFadeMs);
    // Each step places the controls again, since placeWide hands the opacity to the bar's widgets
    // and leaves them out once it has faded to 0. The repaint is for the backdrop and the time,
    // which the page draws itself with barOpacity().
    connect(m_barFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_barOpacity = v.toDouble();
        place();
        m_page->update();
    });
    connect(m_barFade, &QVariantAnimation::finished, this, [this] { place(); });
    m_metaMove = new QVariantAnimation(this);
    m_metaMove->setDuration(kMetaMoveMs);
    m_metaMove->setEasingCurve(QEasingCurve::OutCubic);
    // The text block is painted by the page and is no widget, so a new lift needs a repaint but no
    // placement.
    connect(m_metaMove, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_metaLift = v.toDouble();
        m_page->update();
    });
    connect(VideoState::muted(), &BoolNotifier::changed, this, &VideoPostControls::refresh);
    connect(page, &VideoPost::stateChanged, this, &VideoPostControls::refresh);
    // Labels, counts and tooltips are written in the language, and colours
    // taken from the theme, while the controls are placed.
    Relabel::onChange(page, [this] { refresh(); });
    refresh();
}

// Starts the fade and the glide when the bar comes or goes; the first state
// and any change of a hidden page are taken at once.
void VideoPostControls::follow(bool shown)
{
    if (m_barShown == shown)
        return;
    // m_barShown is an optional, so this asks whether a state was ever taken, not whether the bar
    // was hidden. While empty it equals neither true nor false, and the check above lets the first
    // call through.
    const bool first = !m_barShown;
    m_barShown = shown;
    if (first || !m_page->isVisible()) {
        settle();
        return;
    }
    // Both animations start from the present value, so a change midway turns round without a jump:
    // a bar at 0.4 on its way out climbs from 0.4 back to 1. Starting may report a value at once
    // and so call place() inside a placement; m_placing turns that into another pass.
    const auto run = [](QVariantAnimation *a, double from, double to) {
        a->stop();
        a->setStartValue(from);
        a->setEndValue(to);
        a->start();
    };
    run(m_barFade, m_barOpacity, shown ? 1.0 : 0.0);
    run(m_metaMove, m_metaLift, shown ? kMetaHigh : kMetaLow);
}

// Stops both animations and writes their end values, without placing or repainting anything
// itself. The page calls it when it is hidden, and again if the hover state changes while hidden.
void VideoPostControls::settle()
{
    m_barFade->stop();
    m_metaMove->stop();
    // The end for the state now: a hover change may still wait to be placed.
    const bool shown = m_page->wide() && controlsShown();
    m_barShown = shown;
    m_barOpacity = shown ? 1.0 : 0.0;
    m_metaLift = shown ? kMetaHigh : kMetaLow;
}

VideoButton *VideoPostControls::button(VideoButton::Style style, const QString &name, std::function<void()> tap)
{
    // The page owns the button, and the button is the context of its own connection, so the stored
    // tap goes when the button does.
    auto *b = new VideoButton(style, name, m_page);
    connect(b, &QAbstractButton::clicked, b, [tap] { tap(); });
    return b;
}

// Fits the picture's shape into the room inside the margins, by height first and by width if that
// is too wide. A 1280 x 800 page has room for 1048 x 696: at 9:16 the card is 391.5 x 696 from
// (404.25, 64), at 16:9 it is 1048 x 589.5 from (76, 117.25). The page paints and tests taps with
// this same box through surfaceRect().
QRectF VideoPostControls::cardRect() const
{
    const double W = m_page->width();
    const double H = m_page->height();
    const bool theater = VideoState::theater()->value();
    // The lower bounds keep the box from turning zero or negative in a very small window.
    const double roomW = theater ? std::max(W, 120.0) : std::max(W - 80 - 152, 120.0);
    const double roomH = theater ? std::max(H, 160.0) : std::max(H - 64 - 40, 160.0);
    const double aspect = m_page->aspect();
    double h = roomH;
    double w = h * aspect;
    if (w > roomW) {
        w = roomW;
        h = w / aspect;
    }
    // Centring in the width less 80 leaves space for the actions: the 16:9 card on a 1280 px page
    // ends at 1124, and the 64 px column, 16 px further on, ends at 1204.
    const double left = theater ? (W - w) / 2 : (W - 80 - w) / 2;
    const double top = theater ? (H - h) / 2 : (roomH - h) / 2 + 64;
    return {left, top, w, h};
}

bool VideoPostControls::controlsShown() const
{
    if (!m_page->isReady())
        return false;
    // An open panel or a held seek bar keeps the bar up after the pointer has left, so neither
    // goes away in the middle of its use. The layout is not asked here; callers combine this with
    // wide().
    return m_page->hovered() || m_page->isPaused() || !m_page->pop().isEmpty() || m_page->isHeld();
}

void VideoPostControls::syncSeekBar()
{
    QObject *player = m_page->player();
    // A seek bar is built for one player, so another player means a new bar. While the player
    // stays the same this returns at once, which matters because each placement calls it.
    if (m_seek && m_seekPlayer == player)
        return;
    delete m_seek;
    m_seek = nullptr;
    m_seekPlayer = player;
    if (!player)
        return;
    // The bar's callback reaches the page through a guarded pointer and does nothing once the page
    // is gone.
    QPointer<VideoPost> page(m_page);
    m_seek = new VideoSeekBar(m_page->player(), [page](bool on) {
        if (page)
            page->hold(on);
    }, 30, true, m_page);
}

// The texts go in before place(), because sizes come from the labels: a longer speed text widens
// its chip and its bar button. The like button's colour is left to the layouts, which differ in
// what an unliked heart looks like.
void VideoPostControls::refresh()
{
    const VideoRef &v = m_page->video();
    m_like->setGlyph(v->liked() ? VideoIcons::favorite : VideoIcons::favoriteBorder);
    m_like->setLabel(Format::compact(double(v->likes())));
    m_comments->setLabel(Format::compact(double(v->comments())));
    m_share->setLabel(t(QStringLiteral("Compartilhar")));
    m_hide->setLabel(t(QStringLiteral("Ocultar")));
    const bool muted = VideoState::muted()->value();
    m_mute->setGlyph(muted ? VideoIcons::volumeOff : VideoIcons::volumeUp);
    const double speed = VideoState::speed()->value();
    m_speedChip->setLabel(VideoText::speedText(speed));
    m_speedChip->setAccent(true);
    m_zoomChip->setLabel(VideoText::speedText(m_page->zoom()->scale()));
    m_cleanSpeed->setLabel(VideoText::speedText(speed));
    m_cleanSpeed->setAccent(speed != 1.0);
    m_cleanSpeed->setToolTip(t(QStringLiteral("Velocidade")));
    m_showAll->setToolTip(t(QStringLiteral("Mostrar tudo")));
    m_retry->setLabel(t(QStringLiteral("Tentar de novo")));
    const bool paused = m_page->isPaused();
    m_playPause->setGlyph(paused ? VideoIcons::play : VideoIcons::pause);
    m_playPause->setToolTip(t(paused ? QStringLiteral("Continuar (Espaço)") : QStringLiteral("Pausar (Espaço)")));
    m_back5->setToolTip(t(QStringLiteral("Voltar 5 s (←)")));
    m_fwd5->setToolTip(t(QStringLiteral("Avançar 5 s (→)")));
    m_speedCtrl->setLabel(VideoText::speedText(speed));
    m_speedCtrl->setToolTip(t(QStringLiteral("Velocidade (< >)")));
    m_speedCtrl->setAccent(speed != 1.0);
    m_speedCtrl->setOpen(m_page->pop() == QLatin1String("speed"));
    m_zoomCtrl->setToolTip(t(QStringLiteral("Zoom (Z)")));
    m_zoomCtrl->setAccent(m_page->zoom()->zoomed());
    m_zoomCtrl->setOpen(m_page->pop() == QLatin1String("zoom"));
    const bool theater = VideoState::theater()->value();
    m_theater->setGlyph(theater ? VideoIcons::fullscreenExit : VideoIcons::fullscreen);
    m_theater->setToolTip(t(theater ? QStringLiteral("Sair da tela cheia (F)") : QStringLiteral("Tela cheia (F)")));
    place();
}

// Placing never hides a control it then shows again: a control under the
// pointer that blinks sends the page synthetic enter and leave events.
void VideoPostControls::place()
{
    if (m_placing) {
        m_placeAgain = true;
        return;
    }
    m_placing = true;
    do {
        // Calls that arrive during a pass are answered by one more full pass, however many there
        // were. Clearing the flag before the pass, not after it, keeps such a request from being
        // lost.
        m_placeAgain = false;
        placeOnce();
    } while (m_placeAgain);
    m_placing = false;
}

void VideoPostControls::hoverChanged()
{
    // Off the enter/leave event: placing may show or hide what the pointer is over.
    if (m_placeQueued)
        return;
    m_placeQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before placing, so that a hover change caused by the placement can queue
        // another. Enter and leave events that come before the timer fires share a single
        // placement.
        m_placeQueued = false;
        place();
    });
}

// Only notes the widget; placeOnce does the showing when the geometry is set, so a control does
// not appear at its old place first.
void VideoPostControls::reveal(QWidget *w)
{
    m_revealed.insert(w);
}

void VideoPostControls::placeOnce()
{
    ++m_placements;
    // The order counts: the layouts use m_seek, and follow() must have settled or started the fade
    // before placeWide reads m_barOpacity.
    syncSeekBar();
    follow(m_page->wide() && controlsShown());
    m_revealed.clear();
    if (m_seek) {
        // Undoes what placeWide may have left: a seek bar that was fading there would stay
        // see-through and deaf to the pointer in the narrow layouts.
        m_seek->setFade(1);
        m_seek->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    const bool failed = m_page->hasFailed();
    if (failed) {
        // Centred on the page in all three layouts, 8 px larger at each side and 5 px above and
        // below than a plain chip.
        m_retry->resize(m_retry->sizeHint() + QSize(16, 10));
        m_retry->move((m_page->width() - m_retry->width()) / 2, (m_page->height() - m_retry->height()) / 2);
        reveal(m_retry);
    }
    if (m_page->wide())
        placeWide();
    else if (VideoState::clean()->value())
        placeClean();
    else
        placeNarrow();
    // Each button the layouts place has to be in this list. One left out would keep its old
    // visibility when the layout changes.
    for (QWidget *w : std::initializer_list<QWidget *>{m_avatar, m_like, m_comments, m_share, m_mute, m_more, m_hide,
                                                       m_speedChip, m_zoomChip, m_cleanSpeed, m_showAll, m_retry,
                                                       m_playPause, m_back5, m_fwd5, m_speedCtrl, m_zoomCtrl, m_theater})
        w->setVisible(m_revealed.contains(w));
    if (m_seek)
        m_seek->setVisible(m_revealed.contains(m_seek));
    // Comes after the layouts have raised the bar's widgets, so the panel lies above them.
    buildPop();
    if (failed)
        m_retry->raise();
}

void VideoPostControls::placeNarrow()
{
    const int W = m_page->width();
    const int H = m_page->height();
    QList<QWidget *> column{m_avatar, m_like, m_comments, m_share, m_mute, m_more, m_hide};
    // Stacks upward from 34 px above the bottom, which clears the 30 px seek bar. On an 800 px
    // page y starts at 766; the labelled hide button (62) sits at 704 and the bare more button
    // (46) at 658. The avatar comes last, with 14 px of space below it.
    int y = H - 34;
    for (int i = int(column.size()) - 1; i >= 0; --i) {
        QWidget *w = column[i];
        if (auto *b = qobject_cast<VideoButton *>(w)) {
            // The same buttons serve the wide page as round ones with tooltips, so both are put
            // back here. The style must be set before sizeHint() is asked below.
            b->setStyle(VideoButton::Style::side);
            b->setToolTip({});
        }
        const QSize s = w == m_avatar ? QSize(46, 46) : w->sizeHint();
        y -= s.height() + (w == m_avatar ? 14 : 0);
        w->setGeometry(W - 8 - kSideWidth + (kSideWidth - s.width()) / 2, y, s.width(), s.height());
        reveal(w);
    }
    m_like->setColor(m_page->video()->liked() ? TamvoPalette::pink() : QColor(Qt::white));
    // Chips: 60 below the top, 12 from the right.
    int x = W - 12;
    // The chips fill from the right: on a 400 px page a 70 px zoom chip takes 318 to 388 and the
    // speed chip ends at 312. Without zoom the speed chip moves to the edge itself.
    if (m_page->zoom()->zoomed()) {
        m_zoomChip->resize(m_zoomChip->sizeHint());
        x -= m_zoomChip->width();
        m_zoomChip->move(x, 60);
        reveal(m_zoomChip);
        x -= 6;
    }
    if (VideoState::speed()->value() != 1.0) {
        m_speedChip->resize(m_speedChip->sizeHint());
        x -= m_speedChip->width();
        m_speedChip->move(x, 60);
        reveal(m_speedChip);
    }
    if (m_seek && m_page->isReady()) {
        m_seek->setFixedHeight(30);
        m_seek->setGeometry(0, H - 30, W, 30);
        reveal(m_seek);
    }
}

void VideoPostControls::placeClean()
{
    const int W = m_page->width();
    const int H = m_page->height();
    const QSize chip = m_cleanSpeed->sizeHint();
    m_cleanSpeed->setGeometry(10, H - 6 - chip.height(), chip.width(), chip.height());
    reveal(m_cleanSpeed);
    const QSize eye(44, 44);
    m_showAll->setGeometry(W - 2 - eye.width(), H - eye.height(), eye.width(), eye.height());
    reveal(m_showAll);
    if (m_seek && m_page->isReady()) {
        // QRect::right() is x + width - 1, so a 60 px chip at x = 10 gives 69 and the bar starts
        // at 77. On a 400 px page the eye is at 354 and the bar gets 354 - 8 - 77 = 269 px; the
        // max keeps a tiny page from giving a negative width.
        const int left = m_cleanSpeed->geometry().right() + 8;
        m_seek->setFixedHeight(34);
        m_seek->setGeometry(left, H - 34, std::max(0, m_showAll->x() - 8 - left), 34);
        reveal(m_seek);
    }
}

void VideoPostControls::placeWide()
{
    const QRectF card = cardRect();
    const bool theater = VideoState::theater()->value();
    // Actions column beside the card, bottom aligned.
    if (!theater) {
        // Theater mode skips this column; its buttons are then not revealed, and placeOnce hides
        // them.
        QList<VideoButton *> actions{m_like, m_comments, m_share, m_mute, m_more};
        m_like->setToolTip(t(QStringLiteral("Curtir (L)")));
        m_comments->setToolTip(t(QStringLiteral("Comentários (C)")));
        m_share->setToolTip(t(QStringLiteral("Compartilhar")));
        m_mute->setToolTip(t(VideoState::muted()->value() ? QStringLiteral("Ligar o som (M)")
                                                          : QStringLiteral("Desligar o som (M)")));
        m_more->setToolTip(t(QStringLiteral("Mais opções")));
        // With the card's bottom at 760 and labels on the first three, more sits at 698, mute at
        // 636, share at 554, comments at 472 and like at 390. The avatar follows at 390 - 16 - 48
        // = 326.
        int y = int(card.bottom());
        for (int i = int(actions.size()) - 1; i >= 0; --i) {
            VideoButton *b = actions[i];
            b->setStyle(VideoButton::Style::round);
            y -= b->sizeHint().height();
            b->setGeometry(int(card.right() + 16), y, kRoundWidth, b->sizeHint().height());
            // An invalid colour makes the button use the theme's text colour when it paints, so it
            // stays readable on a light stage, where the narrow column's white would not.
            b->setColor(b == m_like && m_page->video()->liked() ? TamvoPalette::pink() : QColor());
            reveal(b);
        }
        m_avatar->setGeometry(int(card.right() + 16 + (kRoundWidth - 48) / 2), y - 16 - 48, 48, 48);
        reveal(m_avatar);
    }
    // Chips at the card's top right.
    int x = int(card.right() - 14);
    if (m_page->zoom()->zoomed()) {
        m_zoomChip->resize(m_zoomChip->sizeHint());
        x -= m_zoomChip->width();
        m_zoomChip->move(x, int(card.top() + 14));
        reveal(m_zoomChip);
        x -= 6;
    }
    if (VideoState::speed()->value() != 1.0) {
        m_speedChip->resize(m_speedChip->sizeHint());
        x -= m_speedChip->width();
        m_speedChip->move(x, int(card.top() + 14));
        reveal(m_speedChip);
    }
    const bool shown = controlsShown();
    // While the bar fades out, shown is already false, but its widgets must still be laid out to
    // be seen fading. They are left out only when the opacity has reached 0.
    if (!m_page->isReady() || (!shown && m_barOpacity <= 0))
        return;
    // With the card's bottom at 760, the buttons take 718 to 752 and the seek bar 692 to 718.
    // paintEvent repeats these measures as plain numbers for the backdrop and the time, so the two
    // must change together.
    const int barBottom = int(card.bottom()) - kBarBottom;
    const int rowTop = barBottom - kCtrlHeight;
    if (m_seek) {
        m_seek->setFixedHeight(26);
        m_seek->setGeometry(int(card.left()) + kBarSide + 4, rowTop - 26, int(card.width()) - 2 * (kBarSide + 4), 26);
        m_seek->setFade(m_barOpacity);
        m_seek->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
        reveal(m_seek);
        m_seek->raise();
    }
    // Fading out, the bar takes no input.
    for (VideoButton *b : {m_playPause, m_back5, m_fwd5, m_theater, m_zoomCtrl, m_speedCtrl}) {
        b->setFade(m_barOpacity);
        b->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    }
    // Three buttons of 34 px make 102 px; paintEvent writes the time 6 px after them and counts on
    // that number.
    int left = int(card.left()) + kBarSide;
    for (VideoButton *b : {m_playPause, m_back5, m_fwd5}) {
        b->setGeometry(left, rowTop, kCtrlHeight, kCtrlHeight);
        reveal(b);
        b->raise();
        left += kCtrlHeight;
    }
    int right = int(card.right()) - kBarSide;
    // Goes inward from the right edge by each button's own width, since the speed button widens
    // with its text.
    for (VideoButton *b : {m_theater, m_zoomCtrl, m_speedCtrl}) {
        const int w = b->sizeHint().width();
        right -= w;
        b->setGeometry(right, rowTop, w, kCtrlHeight);
        reveal(b);
        b->raise();
    }
}

void VideoPostControls::buildPop()
{
    // Outside the wide layout no panel is wanted, whatever the page has open, so narrowing the
    // window removes it.
    const QString want = m_page->wide() ? m_page->pop() : QString();
    // Builds a panel only when its kind changes. Placement runs on each step of the fade, and a
    // new panel each time would break off a drag on its slider. The slider pointer is cleared
    // along with the panel that holds it.
    if (want != m_popBuilt) {
        delete m_pop;
        m_pop = nullptr;
        m_zoomSlider = nullptr;
        m_popBuilt = want;
        if (!want.isEmpty()) {
            QPointer<VideoPost> page(m_page);
            if (want == QLatin1String("speed")) {
                m_pop = new VideoPopPanel(t(QStringLiteral("Velocidade")), m_page);
                m_pop->layout()->addWidget(new SpeedOptions([page](double speed) {
                    VideoState::speed()->set(speed);
                    if (!page)
                        return;
                    page->togglePop(QStringLiteral("speed"));
                    page->showFlash(VideoText::speedText(speed), 0);
                }, m_pop));
            } else {
                auto *panel = new VideoPopPanel(t(QStringLiteral("Zoom")), m_page);
                m_pop = panel;
                m_zoomSlider = panel->addZoomControls(m_page->zoom(), [page] {
                    if (!page)
                        return;
                    page->zoom()->reset();
                    page->togglePop(QStringLiteral("zoom"));
                });
            }
            m_pop->setObjectName(QStringLiteral("videoPop_") + want);
        }
    }
    if (!m_pop)
        return;
    // The panel ends 10 px inside the card's right edge and 64 px above its bottom, which is 22 px
    // above the button row. Setting this on each pass keeps an open panel with the card when the
    // window is resized.
    const QRectF card = cardRect();
    // Its height for the fixed width, so the wrapped hint is whole.
    const int h = m_pop->layout()->hasHeightForWidth() ? m_pop->layout()->totalHeightForWidth(kPopWidth)
                                                       : m_pop->sizeHint().height();
    m_pop->setGeometry(int(card.right() - 10 - kPopWidth), int(card.bottom() - 64 - h), kPopWidth, h);
    m_pop->show();
    m_pop->raise();
}

} // namespace tamvo::app
