#pragma once

// The seat elements every stage is drawn with: one seat with video or avatar,
// a free seat, the away / bad-connection notice, the invisible keeper of a
// received stream's sound and the pulsing ring of a speaker. They hold no
// service state: owners hand in values and get taps back through callbacks.

#include "guests/GuestsState.h"
#include "live/GiftImage.h"
#include "ui/Theme.h"

#include <QColor>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QVariantAnimation;
class QTimer;

namespace tamvo::media {
class VideoRenderer;
}

namespace tamvo::app {

class Avatar;

// The colours that mean the same on every stage.
namespace GuestColors {
inline QColor speaking() { return LiveColors::green; }
inline QColor micOff() { return QColor::fromRgba(0xFFFF7B86); }
inline QColor gold() { return LiveColors::gold; }
inline QColor ownSide() { return LiveColors::sideRed; }
inline QColor otherSide() { return LiveColors::sideBlue; }
} // namespace GuestColors

// What an owner says about one seat.
struct GuestSeat {
    GuestSeat(QJsonObject user = {}) : user(std::move(user)) {}
    QJsonObject user;
    // The seat's live video: `makeVideo` builds it, and is asked again only
    // when `videoSource` (what the video shows, e.g. its renderer) changes.
    // No source: the avatar.
    const QObject *videoSource = nullptr;
    std::function<QWidget *()> makeVideo;
    std::optional<bool> mic;
    std::optional<qint64> coins;
    bool compact = false;
    bool pending = false;
    std::optional<QString> label;
    std::optional<GiftPlus> plus;
    std::function<void()> onTap;
    std::optional<QColor> teamColor;
    QString status; // "away", "trouble" or empty
    bool speaking = false;
    std::optional<qreal> radius;
    bool framed = false;

    // The video of a received stream filling the seat.
    void showReceived(media::VideoRenderer *renderer);
};

class GuestFeeds;

// Where a guest's seat sits, for its look: compact seats are rounded (8 and
// framed in a battle, 12 outside one); a full seat of a scoring battle carries
// its side's colour.
struct GuestSeatPlace {
    bool compact = false;
    bool battle = false; // a battle or a link runs
    bool scoring = false;
    QColor side = GuestColors::ownSide();
};

// A guest's seat as the studio, the room and the battle stage draw it: the
// received video from `feeds` while the guest shows it, the microphone, the
// connecting spinner, "away" / "trouble", coins only outside a battle, and the
// look of `place`. Owners add the tap, gift badge and speaking.
GuestSeat guestSeatOf(const GuestInfo &info, const GuestFeeds *feeds, const GuestSeatPlace &place);

// "away", "trouble" (reconnecting, or its feed in trouble) or empty.
QString guestStatusOf(const GuestInfo &info, const GuestFeeds *feeds);

// "away" (left the app a moment) or any other status (bad connection), as a
// dark pill with an icon and one or two lines.
class PresenceNotice : public QWidget {
    Q_OBJECT
public:
    explicit PresenceNotice(QWidget *parent = nullptr);
    void set(const QString &status, const std::optional<QString> &name, bool compact);
    QStringList lines() const { return m_lines; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    bool away() const { return m_status == QLatin1String("away"); }
    QString m_status;
    QStringList m_lines;
    bool m_compact = false;
    QTimer *m_spin;
    int m_angle = 0;
};

// One seat: the video or the avatar, with the name, coins, gift badge,
// pending spinner, presence notice and speaking frame over it.
class GuestTile : public QWidget {
    Q_OBJECT
public:
    explicit GuestTile(QWidget *parent = nullptr);
    void set(const GuestSeat &seat);
    const GuestSeat &seat() const { return m_seat; }
    bool videoShown() const;
    bool spinnerShown() const { return m_seat.pending && m_seat.status.isEmpty(); }
    PresenceNotice *notice() const { return m_notice; }
    qreal radius() const;
    // The avatar's diameter for a tile whose smaller side is `side`.
    static int avatarSize(int side);
    // An owner's tiles for the first three guests of `state`, compact when it
    // has more than one, kept in `held` (made under `parent`, reused).
    static QList<QPointer<QWidget>> firstThree(QList<QPointer<GuestTile>> &held, const std::optional<GuestsState> &state,
                                               const std::function<GuestSeat(const GuestInfo &, bool compact)> &seatOf,
                                               QWidget *parent);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    friend class GuestTileFront;
    void place();
    void paintFront(QPainter &p);
    GuestSeat m_seat;
    QPointer<QWidget> m_video;
    const QObject *m_videoSource = nullptr;
    Avatar *m_avatar = nullptr;
    QString m_avatarKey;
    QWidget *m_front;
    PresenceNotice *m_notice;
    GiftPlusBadge *m_plus;
    QVariantAnimation *m_glow;
    QTimer *m_spin;
    int m_angle = 0;
};

// What an owner says about a free seat.
struct EmptySeatLook {
    EmptySeatLook(QString label = {}, bool compact = false, std::function<void()> onTap = {})
        : label(std::move(label)), compact(compact), onTap(std::move(onTap))
    {
    }
    QString label;
    bool compact = false;
    std::function<void()> onTap; // none: inert
};

// A free seat: a faint box with a plus badge over its label.
class EmptySeat : public QWidget {
    Q_OBJECT
public:
    explicit EmptySeat(QWidget *parent = nullptr);
    void set(const EmptySeatLook &look);
    const EmptySeatLook &look() const { return m_look; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    EmptySeatLook m_look;
};

// Keeps a received stream alive while no visible view of it is on screen.
// GStreamer plays received sound without any view, so this only holds the
// renderer; it draws nothing and takes no taps. Hiding a video never
// silences its sound.
class HiddenAudio : public QWidget {
    Q_OBJECT
public:
    explicit HiddenAudio(media::VideoRenderer *renderer, QWidget *parent = nullptr);
    media::VideoRenderer *renderer() const;
    // Makes `held` one keeper under `parent` for each of `renderers`; the
    // keepers are made anew only when the list changed.
    static void keep(QList<HiddenAudio *> &held, const QList<media::VideoRenderer *> &renderers, QWidget *parent);

private:
    QPointer<media::VideoRenderer> m_renderer;
};

// A child (an avatar) inside a green glow that pulses while its person speaks.
class SpeakingRing : public QWidget {
    Q_OBJECT
public:
    // Room the glow needs around the child, on each side.
    static constexpr int margin = 12;
    explicit SpeakingRing(QWidget *child, QWidget *parent = nullptr);
    void setSpeaking(bool speaking);
    bool speaking() const { return m_speaking; }
    bool pulsing() const;
    QWidget *child() const { return m_child; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    QWidget *m_child;
    bool m_speaking = false;
    QVariantAnimation *m_pulse;
};

// The glow of a speaking avatar of radius `r` around `centre`: a solid ring of
// `solid` and a halo of `halo` at `haloAlpha`.
void paintSpeakingGlow(QPainter &p, const QPointF &centre, qreal r, qreal solid, qreal halo, qreal haloAlpha,
                       qreal opacity = 1);

} // namespace tamvo::app
