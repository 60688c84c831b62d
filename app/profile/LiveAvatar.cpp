#include "profile/LiveAvatar.h"

#include "room/LivePage.h"
#include "core/I18n.h"
#include "live/LiveStatus.h"
#include "profile/PageRegistry.h"
#include "profile/UserProfile.h"
#include "profile/UserProfileParts.h"
#include "ui/OnScreen.h"
#include "ui/Overflow.h"
#include "ui/Theme.h"
#include "ui/UiAvatar.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QGraphicsEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace tamvo::app {

namespace {
constexpr int kLiveAvatarPulseMs = 1300;
// The rings are redrawn about 30 times a second: 40 steps a cycle.
constexpr int kLiveAvatarSteps = 40;
constexpr int kLiveAvatarFrameMs = kLiveAvatarPulseMs / kLiveAvatarSteps;
constexpr qreal kLiveAvatarRingPad = 12; // the rings are s + 12 across

qreal liveAvatarEaseOut(qreal x)
{
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve.valueForProgress(x);
}

// Two beats per cycle, the second weaker.
qreal liveAvatarBeatAt(qreal v)
{
    if (v < 0.14)
        return std::sin(v / 0.14 * M_PI);
    if (v > 0.2 && v < 0.32)
        return 0.6 * std::sin((v - 0.2) / 0.12 * M_PI);
    return 0;
}

// The two expanding rings, phases 0 and 0.5, centred on the avatar's box.
void paintLiveAvatarRings(QPainter &p, const QPointF &centre, qreal across, qreal value)
{
    p.setRenderHint(QPainter::Antialiasing);
    for (const qreal phase : {0.0, 0.5}) {
        const qreal eased = liveAvatarEaseOut(std::fmod(value + phase, 1.0));
        const qreal scale = 0.9 + 0.42 * eased;
        const qreal width = 3 - 1.5 * eased;
        p.setOpacity((1 - eased) * 0.9);
        p.setPen(QPen(TamvoPalette::pink(), width * scale));
        p.setBrush(Qt::NoBrush);
        const qreal radius = (across - width) / 2 * scale;
        p.drawEllipse(centre, radius, radius);
    }
}

// How far the largest ring reaches past the avatar's box on each side.
int liveAvatarOverflow(int size) { return int(std::ceil((size + kLiveAvatarRingPad) * 0.16)) + 2; }

// The rings of one step of the cycle, drawn once per size and pixel ratio
// and shared by every avatar: stroking them anew 30 times a second cost more
// than the rest of a still screen. They lie over the avatar, so the picture
// (as the beat scales it) and the tag, given in the avatar's box, are left
// clear.
QImage liveAvatarRingsAt(int size, const QSize &box, qreal dpr, int step, const QRectF &picture, const QRectF &tag)
{
    struct Key {
        int size;
        QSize box;
        qreal dpr;
        QRectF picture;
        QRectF tag;
        bool operator==(const Key &) const = default;
    };
    static QList<std::pair<Key, QList<QImage>>> cache;
    const Key key{size, box, dpr, picture, tag};
    auto it = std::find_if(cache.begin(), cache.end(), [&key](const auto &e) { return e.first == key; });
    if (it == cache.end()) {
        // A handful of sizes are on screen at once.
        if (cache.size() >= 8)
            cache.removeFirst();
        cache.append({key, QList<QImage>(kLiveAvatarSteps)});
        it = cache.end() - 1;
    }
    QImage &frame = it->second[step];
    if (frame.isNull()) {
        frame = QImage((QSizeF(box) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(dpr);
        frame.fill(Qt::transparent);
        QPainter p(&frame);
        const qreal across = size + kLiveAvatarRingPad;
        const qreal margin = liveAvatarOverflow(size);
        const qreal value = qreal(step) / kLiveAvatarSteps;
        paintLiveAvatarRings(p, QPointF(margin + across / 2, margin + across / 2), across, value);
        p.setOpacity(1);
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.translate(margin, margin);
        const qreal radius = picture.width() / 2 * (1 + 0.09 * liveAvatarBeatAt(value));
        p.drawEllipse(picture.center(), radius, radius);
        if (!tag.isEmpty())
            p.drawRoundedRect(tag, 6, 6);
    }
    return frame;
}

QFont liveAvatarTagFont(int size)
{
    QFont font = AppTheme::body(LiveAvatar::tagTextSize(size), QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}
} // namespace

// Scales the avatar around its centre without changing its layout.
class LiveAvatarBeat : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;
    void setScale(qreal scale)
    {
        if (scale == m_scale)
            return;
        m_scale = scale;
        // A beat is over: the next one renders the avatar as it is then.
        if (scale == 1)
            m_source = {};
        update();
    }

    QRectF boundingRectFor(const QRectF &rect) const override
    {
        const qreal grow = rect.width() * 0.05;
        return rect.adjusted(-grow, -grow, grow, grow);
    }

protected:
    void draw(QPainter *painter) override
    {
        // Rendering the avatar for every step of a beat cost more than the
        // rings: it is rendered once a beat, and again when its picture
        // arrives meanwhile.
        const auto *avatar = qobject_cast<const Avatar *>(parent());
        const bool picture = avatar && avatar->showsPicture();
        if (m_source.isNull() || picture != m_sourcePicture) {
            m_source = sourcePixmap(Qt::LogicalCoordinates, &m_offset);
            m_sourcePicture = picture;
        }
        const QRectF box = sourceBoundingRect(Qt::LogicalCoordinates);
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->translate(box.center());
        painter->scale(m_scale, m_scale);
        painter->translate(-box.center());
        painter->drawPixmap(m_offset, m_source);
        painter->restore();
    }

private:
    qreal m_scale = 1;
    QPixmap m_source;
    QPoint m_offset;
    bool m_sourcePicture = false;
};

// The "AO VIVO" tag under a live avatar.
class LiveAvatarTag : public QWidget {
public:
    LiveAvatarTag(int size, QWidget *parent) : QWidget(parent), m_size(size)
    {
        setObjectName(QStringLiteral("liveAvatarTag"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        relayout();
    }
    void relayout()
    {
        const QFontMetricsF fm(liveAvatarTagFont(m_size));
        resize(QSizeF(fm.horizontalAdvance(t(QStringLiteral("AO VIVO"))) + 10, fm.height() + 3).toSize());
        m_drawn = {};
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The rings behind it repaint it with every step: drawn once, copied.
        const QColor border = TamvoPalette::of(this).bg;
        const qreal dpr = devicePixelRatioF();
        if (m_drawn.isNull() || m_drawn.size() != (QSizeF(size()) * dpr).toSize() || m_border != border) {
            m_border = border;
            m_drawn = QImage((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            m_drawn.setDevicePixelRatio(dpr);
            m_drawn.fill(Qt::transparent);
            QPainter p(&m_drawn);
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
            p.setPen(QPen(border, 1.5));
            p.setBrush(TamvoPalette::brandGradient().over(box));
            p.drawRoundedRect(box, 6, 6);
            p.setPen(Qt::white);
            p.setFont(liveAvatarTagFont(m_size));
            p.drawText(rect(), Qt::AlignCenter, t(QStringLiteral("AO VIVO")));
        }
        QPainter p(this);
        p.drawImage(QPointF(0, 0), m_drawn);
    }

private:
    int m_size;
    QImage m_drawn;
    QColor m_border;
};

LiveAvatar::LiveAvatar(const Options &options, QWidget *parent) : QWidget(parent), m_o(options)
{
    setObjectName(QStringLiteral("liveAvatar"));
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    // A plain timer at the rings' own rate: an animation would wake the
    // program 60 times a second for 30 pictures.
    m_pulse = new QTimer(this);
    m_pulse->setObjectName(QStringLiteral("liveAvatarPulse"));
    m_pulse->setTimerType(Qt::PreciseTimer);
    m_pulse->setInterval(kLiveAvatarFrameMs);
    connect(m_pulse, &QTimer::timeout, this, [this] {
        const int step = pulseStep();
        if (step == m_shownStep)
            return;
        m_shownStep = step;
        const qreal scale = 1 + 0.09 * liveAvatarBeatAt(pulseValue());
        // Between beats the avatar is drawn as it is, not through the effect.
        m_beat->setEnabled(scale != 1);
        m_beat->setScale(scale);
        if (m_halo && m_halo->isVisible())
            m_halo->update();
        else
            update();
    });
    // It pulses only while it can be seen.
    m_seen = new OnScreen(this);
    connect(m_seen, &OnScreen::changed, this, &LiveAvatar::animate);
    connect(I18n::instance(), &I18n::changed, this, [this] {
        if (m_tag)
            m_tag->relayout();
        rebuild();
    });
    follow(!m_o.userId.isEmpty());
    rebuild();
}

LiveAvatar::~LiveAvatar() { delete m_halo; }

qint64 LiveAvatar::pulseMs() const
{
    return m_pulseHeldMs + (m_pulse->isActive() ? m_pulseClock.elapsed() : 0);
}

qreal LiveAvatar::pulseValue() const
{
    return pulsing() ? qreal(pulseMs() % kLiveAvatarPulseMs) / kLiveAvatarPulseMs : 0.0;
}

int LiveAvatar::pulseStep() const
{
    return pulsing() ? int(pulseMs() % kLiveAvatarPulseMs * kLiveAvatarSteps / kLiveAvatarPulseMs) : 0;
}

// The rings grow past the avatar's box: they are drawn on a layer over the
// nearest ancestor with room for them.
void LiveAvatar::placeHalo()
{
    if (!m_halo && isLive()) {
        const int margin = liveAvatarOverflow(m_o.size);
        // The rings are centred on the picture, above the tag: below the box
        // they reach only as far as the tag's room falls short (a layer as
        // tall as the box and margin would repaint what lies under it too).
        const int below = std::max(0, margin - (sizeHint().height() - (m_o.size + int(kLiveAvatarRingPad))));
        m_halo = new OverflowLayer(this, {QMargins(margin, margin, margin, below),
                                          [this, margin](QPainter &p, const QRectF &box) {
                                              if (!m_avatar)
                                                  return;
                                              const QRectF tag = m_tag && m_tag->isVisibleTo(this)
                                                                     ? QRectF(m_tag->geometry())
                                                                     : QRectF();
                                              const QSize across = size() + QSize(2 * margin, 2 * margin);
                                              p.drawImage(box.topLeft() - QPointF(margin, margin),
                                                          liveAvatarRingsAt(m_o.size, across, p.device()->devicePixelRatioF(),
                                                                            pulseStep(), QRectF(m_avatar->geometry()), tag));
                                          }});
        m_halo->setObjectName(QStringLiteral("liveAvatarHalo"));
    }
    if (m_halo)
        m_halo->setWanted(isLive());
}

void LiveAvatar::setOptions(const Options &options)
{
    const bool newUser = options.userId != m_o.userId;
    const bool hadUser = !m_o.userId.isEmpty();
    m_o = options;
    if (newUser) {
        if (hadUser)
            follow(false);
        if (!m_o.userId.isEmpty())
            follow(true);
    }
    // The avatar itself is made anew: picture and size may have changed.
    delete m_avatar;
    m_avatar = nullptr;
    delete m_tag;
    m_tag = nullptr;
    rebuild();
}

void LiveAvatar::follow(bool on)
{
    disconnect(m_following);
    if (on)
        m_following = connect(LiveStatus::instance(), &LiveStatus::changed, this, &LiveAvatar::statusChanged);
}

void LiveAvatar::statusChanged()
{
    if (isVisible())
        update();
    rebuild();
}

QString LiveAvatar::currentLive() const
{
    return LiveStatus::instance()->liveOf(m_o.userId, m_o.liveId);
}

bool LiveAvatar::pulsing() const { return m_pulseOn; }

bool LiveAvatar::turning() const { return m_pulse->isActive(); }

QSize LiveAvatar::sizeHint() const
{
    const int s = m_o.size;
    return {s + int(kLiveAvatarRingPad), s + (isLive() ? 18 : 12)};
}

void LiveAvatar::rebuild()
{
    const bool live = isLive();
    const int s = m_o.size;
    if (!m_avatar || live != m_shownLive) {
        delete m_avatar;
        Avatar::Options a;
        a.name = m_o.nickname;
        a.pictureUrl = m_o.pictureUrl;
        a.size = s;
        a.ringWidth = 2.5;
        a.noGap = live;
        m_avatar = new Avatar(a, this);
        m_avatar->setObjectName(QStringLiteral("liveAvatarPicture"));
        m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_beat = new LiveAvatarBeat(m_avatar);
        m_beat->setEnabled(false);
        m_avatar->setGraphicsEffect(m_beat);
        m_avatar->show();
    }
    m_shownLive = live;
    // 3.5 from the top while live, 1.5 when not.
    m_avatar->setGeometry(int(kLiveAvatarRingPad / 2), live ? 3 : 1, s, s);
    if (live && !m_tag)
        m_tag = new LiveAvatarTag(s, this);
    if (m_tag) {
        m_tag->setVisible(live);
        m_tag->move((s + int(kLiveAvatarRingPad) - m_tag->width()) / 2, s + 2);
        m_tag->raise();
    }
    setFixedSize(sizeHint());
    animate();
    placeHalo();
    update();
}

void LiveAvatar::animate()
{
    if (!isLive()) {
        if (pulsing()) {
            m_pulseOn = false;
            m_pulse->stop();
            m_pulseHeldMs = 0;
            m_shownStep = -1;
            m_beat->setEnabled(false);
            m_beat->setScale(1);
        }
        return;
    }
    if (!pulsing()) {
        m_pulseOn = true;
        m_pulseHeldMs = 0;
    }
    // Held where it is while nothing can see it.
    if (m_seen->visible() && !m_pulse->isActive()) {
        m_pulseClock.start();
        m_pulse->start();
    } else if (!m_seen->visible() && m_pulse->isActive()) {
        m_pulseHeldMs += m_pulseClock.elapsed();
        m_pulse->stop();
    }
}

void LiveAvatar::paintEvent(QPaintEvent *)
{
    // A window of its own has no parent to draw the rings on: they stay
    // inside the box.
    if (!isLive() || (m_halo && m_halo->isVisible()))
        return;
    QPainter p(this);
    const qreal across = m_o.size + kLiveAvatarRingPad;
    paintLiveAvatarRings(p, QPointF(across / 2, across / 2), across, pulseValue());
}

void LiveAvatar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

void LiveAvatar::tap()
{
    if (m_o.onTap) {
        m_o.onTap();
        return;
    }
    const QString live = currentLive();
    if (!live.isEmpty()) {
        LivePage::open(this, live, {}, false);
        return;
    }
    if (m_o.onNotLive)
        m_o.onNotLive();
    else if (!m_o.username.isEmpty())
        openPage(this, new UserProfile(m_o.username));
}

} // namespace tamvo::app
