#pragma once

#include "ui/PaintCache.h"
#include "videos/VideoSeekBar.h"

#include <QAbstractButton>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

class QSlider;
class QVariantAnimation;

namespace tamvo::app {

class LiveAvatar;
class VideoPost;

// Glyphs of the Material icon font the video pages use.
namespace VideoIcons {
inline constexpr char16_t favorite = 0xe87d;
inline constexpr char16_t favoriteBorder = 0xe87e;
inline constexpr char16_t chatBubble = 0xe0ca;
inline constexpr char16_t reply = 0xe15e;
inline constexpr char16_t volumeOff = 0xe04f;
inline constexpr char16_t volumeUp = 0xe050;
inline constexpr char16_t moreHoriz = 0xe5d3;
inline constexpr char16_t visibilityOff = 0xe8f5;
inline constexpr char16_t visibility = 0xe8f4;
inline constexpr char16_t play = 0xe037;
inline constexpr char16_t pause = 0xe034;
inline constexpr char16_t replay5 = 0xe05b;
inline constexpr char16_t forward5 = 0xe058;
inline constexpr char16_t zoomIn = 0xe8ff;
inline constexpr char16_t fullscreen = 0xe5d0;
inline constexpr char16_t fullscreenExit = 0xe5d1;
inline constexpr char16_t speed = 0xe9e4;
inline constexpr char16_t refresh = 0xe5d5;
inline constexpr char16_t edit = 0xe3c9;
inline constexpr char16_t remove = 0xe872;
inline constexpr char16_t flag = 0xe153;
inline constexpr char16_t share = 0xe80d;
inline constexpr char16_t minus = 0xe15b;
inline constexpr char16_t plus = 0xe145;
inline constexpr char16_t check = 0xe5ca;
} // namespace VideoIcons

// One icon (or text) button of the video pages, in the style of its place:
// the phone column's shadowed icon with a label, the wide page's round
// action, the control bar's button, or a chip.
class VideoButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Style { side, round, ctrl, chip };
    VideoButton(Style style, const QString &name, QWidget *parent);
    void setGlyph(char16_t glyph);
    void setStyle(Style style);
    Style style() const { return m_style; }
    void setLabel(const QString &label);
    void setColor(const QColor &color);
    void setMirrored(bool on);
    void setAccent(bool on) { m_accent = on; update(); }
    void setOpen(bool on) { m_open = on; update(); }
    // The control bar's fade; 1 for every other place.
    void setFade(double opacity);
    double fade() const { return m_fade; }
    QString label() const { return m_label; }
    char16_t glyph() const { return m_glyph; }
    bool isAccent() const { return m_accent; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void paintSide(QPainter &p);
    void redraw();
    Style m_style;
    // The phone column's drawing over video, which repaints with every frame.
    PaintMemo m_side;
    char16_t m_glyph = 0;
    QString m_label;
    QColor m_color;
    bool m_mirror = false;
    bool m_accent = false;
    bool m_open = false;
    double m_fade = 1;
};

// The interactive parts over a player page, placed for its layout on every
// redraw: the side column or the wide actions, the chips, the seek bar, the
// retry button, the control bar and the pop panels. The page draws the rest.
class VideoPostControls : public QObject {
    Q_OBJECT
public:
    explicit VideoPostControls(VideoPost *page);
    void place();
    void refresh();
    // The pointer came or went: the bar follows after the event.
    void hoverChanged();
    // How many times the controls were laid out (tests).
    int placements() const { return m_placements; }
    VideoSeekBar *seekBar() const { return m_seek; }
    // The wide card's box in the page.
    QRectF cardRect() const;
    // Whether the wide card's control bar is shown.
    bool controlsShown() const;
    // The wide card's control bar fades in and out over 200 ms and the meta
    // block's bottom glides between 20 and 88 px over 250 ms; both jump to
    // their end while the page is hidden.
    double barOpacity() const { return m_barOpacity; }
    double metaLift() const { return m_metaLift; }
    QVariantAnimation *barFade() const { return m_barFade; }
    QVariantAnimation *metaMove() const { return m_metaMove; }
    void settle();

private:
    VideoButton *button(VideoButton::Style style, const QString &name, std::function<void()> tap);
    void placeOnce();
    void reveal(QWidget *w);
    void placeNarrow();
    void placeClean();
    void placeWide();
    void syncSeekBar();
    void buildPop();
    void follow(bool shown);

    VideoPost *m_page;
    QPointer<VideoSeekBar> m_seek;
    QPointer<QObject> m_seekPlayer;
    LiveAvatar *m_avatar = nullptr;
    VideoButton *m_like, *m_comments, *m_share, *m_mute, *m_more, *m_hide;
    VideoButton *m_speedChip, *m_zoomChip, *m_showAll, *m_cleanSpeed, *m_retry;
    VideoButton *m_playPause, *m_back5, *m_fwd5, *m_speedCtrl, *m_zoomCtrl, *m_theater;
    QWidget *m_pop = nullptr;
    QString m_popBuilt;
    QSlider *m_zoomSlider = nullptr;
    QVariantAnimation *m_barFade = nullptr;
    QVariantAnimation *m_metaMove = nullptr;
    std::optional<bool> m_barShown;
    double m_barOpacity = 0;
    double m_metaLift = 20;
    QSet<QWidget *> m_revealed;
    bool m_placing = false;
    bool m_placeAgain = false;
    bool m_placeQueued = false;
    int m_placements = 0;
};

} // namespace tamvo::app
