// The showcase's beat, its canned script and its still layers.
#include "accounts/LiveMock.h"

#include "core/I18n.h"
#include "ui/AuthLayout.h"
#include "ui/OnScreen.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
struct MockChatLine {
    const char *handle;
    const char *line;
};
// chatRows() picks from this table modulo 10, so its size and that number must change together.
// The lines go through t() when they are used; the handles are shown untranslated.
const MockChatLine kChatLines[10] = {
    {"ceu.azul", "Que energia boa hoje!"},
    {"trem_42", "Cheguei agora, oi Aurora!"},
    {"som.ligado", "Canta aquela de novo"},
    {"pe.de.cafe", "Melhor live da semana"},
    {"treino_forte", "Mandando um salve do Recife"},
    {"controle.br", "Primeira vez aqui, curti demais"},
    {"brisa", "Bora bater a meta de presentes!"},
    {"fase.final", "Quem mais tá assistindo de BH?"},
    {"vento.sul", "Seu som tá perfeito"},
    {"areia_fina", "Já segui!"},
};

// Fills the left pane's placeholder with a showcase after every rebuild.
class Attacher : public QObject {
public:
    // The layout is the parent and deletes this object, so m_layout stays valid for as long as
    // events arrive. The direct fill() covers a placeholder that already exists.
    explicit Attacher(AuthLayout *layout) : QObject(layout), m_layout(layout)
    {
        layout->installEventFilter(this);
        fill();
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::ChildAdded || e->type() == QEvent::Show || e->type() == QEvent::LayoutRequest)
            fill();
        // The events are only watched; returning true would keep them from the layout.
        return false;
    }

private:
    void fill()
    {
        for (QWidget *pane : m_layout->findChildren<QWidget *>(QStringLiteral("authShowcase"))) {
            // A pane that has a layout counts as filled. This makes fill() repeatable, which it
            // must be, since several events can follow a single rebuild.
            if (pane->layout())
                continue;
            auto *box = new QVBoxLayout(pane);
            box->setContentsMargins(0, 0, 0, 0);
            auto *mock = new LiveMock(pane);
            box->addWidget(mock);
        }
    }
    AuthLayout *m_layout;
};
} // namespace

LiveMock::LiveMock(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("liveMock"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(200, 150);
    m_ticker = new QTimer(this);
    m_ticker->setInterval(tickMs);
    connect(m_ticker, &QTimer::timeout, this, [this] {
        // After a resume the first wait is shorter; then the usual beat.
        m_ticker->setInterval(tickMs);
        setTick(m_tick + 1);
    });
    m_frames = new QTimer(this);
    m_frames->setInterval(40);
    connect(m_frames, &QTimer::timeout, this, &LiveMock::frame);
    m_clock.start();
    // Minus one means the showcase has not been on screen yet; the first onScreenChanged(true)
    // puts the real time here.
    m_tickAt = -1;
    m_onScreen = new OnScreen(this);
    connect(m_onScreen, &OnScreen::changed, this, &LiveMock::onScreenChanged);
    connect(I18n::instance(), &I18n::changed, this, qOverload<>(&QWidget::update));
}

void LiveMock::attach(AuthLayout *layout)
{
    new Attacher(layout);
}

void LiveMock::setTick(int tick)
{
    m_tick = tick;
    // Restarts the time that sinceTick() measures, and with it the slide.
    m_tickAt = m_clock.elapsed();
    update();
}

bool LiveMock::animating() const
{
    return m_frames->isActive();
}

// Both timers run only while the widget can be seen. m_clock keeps going, which is how the missed
// ticks are worked out on return.
void LiveMock::onScreenChanged(bool visible)
{
    if (!visible) {
        m_ticker->stop();
        m_frames->stop();
        return;
    }
    const qint64 now = m_clock.elapsed();
    if (m_tickAt < 0) {
        m_tickAt = now;
    } else if (const qint64 missed = (now - m_tickAt) / tickMs; missed > 0) {
        // Resume where the loop would have been, without replaying the
        // slides of the ticks nobody saw.
        m_tick += int(missed);
        // Moves on by whole ticks and keeps the remainder. If tickMs were 1000 and the last tick
        // at 0, a return at 3400 gives 3 missed ticks, a tick time of 3000 and a first wait of 600
        // ms.
        m_tickAt += missed * tickMs;
    }
    // start() with a value also changes the timer's interval, which is why the timeout handler
    // sets it back to tickMs.
    m_ticker->start(int(qMax<qint64>(1, tickMs - (now - m_tickAt))));
    m_frames->start();
    update();
}

void LiveMock::frame()
{
    // Only the stage and the pitch's dot move; the rest of the pane (and
    // what lies under it) is not painted again. The dot is painted on its
    // own, half a frame later: a paint whose area is two rectangles loses the
    // raster engine's plain fills and copies, and every fill and copy under
    // the stage would go through the thread pool.
    const QTransform m = designTransform();
    update(m.mapRect(stageRect().adjusted(-24, -24, 24, 24)).toAlignedRect());
    // Every second frame, so the dot is repainted about every 80 ms, 20 ms after the stage.
    if (++m_frameCount % 2 == 0) {
        const QRect dot = m.mapRect(QRectF(m_pitchDot - QPointF(6, 6), QSizeF(12, 12))).toAlignedRect();
        QTimer::singleShot(m_frames->interval() / 2, this, [this, dot] { update(dot); });
    }
}

QTransform LiveMock::designTransform() const
{
    const qreal s = scale();
    // Centres the scaled design. If it were 1000 wide in a widget of 1200 at scale 1, the left
    // margin would be 100.
    return QTransform::fromTranslate((width() - design.width() * s) / 2, (height() - design.height() * s) / 2)
        .scale(s, s);
}

QRectF LiveMock::stageRect() const
{
    const QRectF rest(450, 0, design.width() - 450, design.height());
    // A 520 by 680 box centred in the part right of x = 450; 260 and 340 are its half sizes.
    return QRectF(rest.center().x() - 260, rest.center().y() - 340, 520, 680);
}

const LiveMock::Layer &LiveMock::ensureLayer(Layer &layer, const QString &key, const QTransform &toWidget,
                                             const QRectF &box, const std::function<void(QPainter &)> &paint)
{
    const qreal dpr = devicePixelRatioF();
    const QRect at = toWidget.mapRect(box).toAlignedRect();
    // Widget size and pixel ratio become part of the key, so "a" at 800x600 and ratio 2 is stored
    // as "a|800x600@2" and a resize or a move to another screen redraws the layer. Anything else
    // that changes the picture must be in the caller's key.
    const QString full = key + QStringLiteral("|%1x%2@%3").arg(width()).arg(height()).arg(dpr);
    if (layer.key != full || layer.at != at || layer.pixmap.isNull()) {
        // The pixmap is sized in device pixels and rounded up: 101 units at a ratio of 1.5 need
        // 152 pixels, not 151.
        QPixmap pixmap(QSize(qCeil(at.width() * dpr), qCeil(at.height() * dpr)));
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter lp(&pixmap);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.setRenderHint(QPainter::TextAntialiasing);
        // The design is mapped to the widget first and then moved, so that the layer's top left
        // corner lands on the pixmap's origin.
        lp.setTransform(toWidget * QTransform::fromTranslate(-at.left(), -at.top()));
        paint(lp);
        lp.end();
        layer = Layer{pixmap, at, full};
    }
    return layer;
}

void LiveMock::drawLayer(QPainter &p, Layer &layer, const QString &key, const QTransform &toWidget, const QRectF &box,
                         QPoint shift, const std::function<void(QPainter &)> &paint)
{
    const Layer &ready = ensureLayer(layer, key, toWidget, box, paint);
    p.save();
    // The pixmap already contains the scaling, so it is placed in plain widget coordinates;
    // `shift` is in those units too.
    p.resetTransform();
    p.drawPixmap(ready.at.topLeft() + shift, ready.pixmap);
    p.restore();
}

bool LiveMock::sliding() const
{
    // Tick 0 is the opening state and does not slide in; later ticks slide for their first 500 ms.
    return m_tick > 0 && sinceTick() < 500;
}

qreal LiveMock::scale() const
{
    // The tighter side decides, and the cap of 1 means the design is shrunk but never enlarged.
    return qMin(1.0, qMin(width() / qreal(design.width()), height() / qreal(design.height())));
}

const QList<LiveMock::Gift> &LiveMock::gifts()
{
    static const QList<Gift> all{
        {QStringLiteral("som.ligado"), QStringLiteral("Diamante"), QStringLiteral("x3")},
        {QStringLiteral("fase.final"), QStringLiteral("Coroa"), QStringLiteral("x1")},
        {QStringLiteral("treino_forte"), QStringLiteral("Estrela"), QStringLiteral("x12")},
        {QStringLiteral("brisa"), QStringLiteral("Coração"), QStringLiteral("x5")},
    };
    return all;
}

LiveMock::Gift LiveMock::featuredGift(int tick)
{
    // Each gift stays for three ticks: 0 to 2 give the first, 3 to 5 the second, and tick 12
    // starts over. The 4 is the length of gifts().
    return gifts().at((tick / 3) % 4);
}

bool LiveMock::giftShown(int tick)
{
    // Ticks 0 and 1 show the gift and 2 hides it, so featuredGift() changes while nothing is
    // shown.
    return tick % 3 != 2;
}

QString LiveMock::viewers(int tick, bool english)
{
    // Counted in tenths to avoid rounding. Tick 0 gives 124, "12.4K" or "12,4 mil"; tick 6 gives
    // 130, "13.0K"; tick 7 starts again.
    const int tenths = 124 + tick % 7;
    const QString number = QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
    return english ? number + QStringLiteral("K") : QString(number).replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" mil");
}

QList<LiveMock::ChatRow> LiveMock::chatRows(int tick)
{
    QList<ChatRow> rows;
    for (int i = 0; i < 5; ++i) {
        // The number belongs to the row and not to its place: at tick 0 the rows are 0 to 4, at
        // tick 1 they are 1 to 5, so a row moves up one place and keeps its content.
        const int v = tick + i;
        if (v % 4 == 3) {
            const Gift &g = gifts().at(v % 4);
            rows << ChatRow{v, true, g.handle, t(QStringLiteral("enviou")) + QLatin1Char(' ') + t(g.name) + QLatin1Char(' ') + g.count};
        } else {
            const MockChatLine &c = kChatLines[v % 10];
            rows << ChatRow{v, false, QString::fromUtf8(c.handle), t(QString::fromUtf8(c.line))};
        }
    }
    return rows;
}

qreal LiveMock::floatPhase() const
{
    // The remainder is taken in whole milliseconds first, so the phase runs from 0 up to just
    // under a full turn; half of floatMs gives pi.
    return 2 * M_PI * ((m_clock.elapsed() % floatMs) / qreal(floatMs));
}

qreal LiveMock::sinceTick() const
{
    // Before the first showing m_tickAt is -1 and is counted as 0.
    return qreal(m_clock.elapsed() - qMax<qint64>(0, m_tickAt));
}

qreal LiveMock::blink() const
{
    const qreal x = (m_clock.elapsed() % 2400) / 1200.0;
    // Folds the 2.4 second cycle into a rise and a fall. The result is 1 at 0 ms, 0.625 at 600,
    // 0.25 at 1200 and 1 again at 2400, so it never reaches zero.
    const qreal k = x <= 1 ? x : 2 - x;
    return 1 - 0.75 * k;
}

} // namespace tamvo::app
