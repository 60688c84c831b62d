#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <functional>

class QTimer;

namespace tamvo::app {

class Avatar;
class LiveAvatarBeat;
class LiveAvatarTag;
class OnScreen;
class OverflowLayer;

// A user's avatar that shows when the user is broadcasting right now: two
// expanding rings, a beat, an "AO VIVO" tag, and a tap that opens the
// broadcast instead of the profile. Follows LiveStatus when given a user id;
// until the user's first status the caller's `liveId` counts.
class LiveAvatar : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString nickname;
        QString pictureUrl;
        QString username;          // a tap opens the profile while not live
        QString userId;            // empty: only `liveId` counts
        QString liveId;            // what the caller knows
        int size = 44;
        std::function<void()> onTap;     // replaces the whole tap
        std::function<void()> onNotLive; // a tap while not live
    };
    explicit LiveAvatar(const Options &options, QWidget *parent = nullptr);
    ~LiveAvatar() override;

    // Another user or other values; follows the new user id.
    void setOptions(const Options &options);
    const Options &options() const { return m_o; }

    // The broadcast now ("" when not live).
    QString currentLive() const;
    bool isLive() const { return !currentLive().isEmpty(); }
    // Live: its rings turn (held while nothing can see them).
    bool pulsing() const;
    // Turning now: live and seen.
    bool turning() const;
    // Where in the cycle the rings are, 0 to 1, and as one of its steps.
    qreal pulseValue() const;
    int pulseStep() const;
    // The tag's text size: 9 from size 44, 7.5 below.
    static qreal tagTextSize(int size) { return size >= 44 ? 9 : 7.5; }
    void tap();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void rebuild();
    void follow(bool on);
    void animate();
    void statusChanged();
    void placeHalo();

    Options m_o;
    Avatar *m_avatar = nullptr;
    LiveAvatarBeat *m_beat = nullptr;
    LiveAvatarTag *m_tag = nullptr;
    QPointer<OverflowLayer> m_halo; // the rings, past the avatar's box
    qint64 pulseMs() const;

    QTimer *m_pulse = nullptr;
    bool m_pulseOn = false;
    QElapsedTimer m_pulseClock; // since the rings last started turning
    qint64 m_pulseHeldMs = 0;   // where they were when last held
    int m_shownStep = -1;
    OnScreen *m_seen = nullptr;
    QMetaObject::Connection m_following;
    bool m_shownLive = false;
};

} // namespace tamvo::app
