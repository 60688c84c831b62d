/*
 * Holds the values that video pages share and the small conversions behind their clock, speed and
 * wheel handling. Each accessor hands out one object made on first call, so a value set through
 * one page reaches listeners connected from another. The text and step functions keep no state of
 * their own.
 */
#include "videos/VideoState.h"

#include "core/I18n.h"

#include <QWheelEvent>
#include <cmath>

namespace tamvo::app {

void DoubleNotifier::set(double value)
{
    // Setting the value it already has emits nothing, so a listener that writes the same value
    // back cannot start a loop.
    if (value == m_value)
        return;
    m_value = value;
    emit changed(value);
}

namespace {
// The static belongs to each instantiation, so two accessors with the same T would share one
// switch; hence a separate empty tag type per accessor.
template <typename T> T *videoNotifier()
{
    static T *single = new T;
    return single;
}
struct MutedTag : BoolNotifier {};
struct TheaterTag : BoolNotifier {};
struct CleanTag : BoolNotifier {};
struct CleanShownTag : BoolNotifier {};
struct SidePanelTag : BoolNotifier {};
struct FeedLockedTag : BoolNotifier {};
struct VideosChangedTag : IntNotifier {};
struct HomeAgainTag : IntNotifier {};
} // namespace

BoolNotifier *VideoState::muted() { return videoNotifier<MutedTag>(); }
BoolNotifier *VideoState::theater() { return videoNotifier<TheaterTag>(); }
BoolNotifier *VideoState::clean() { return videoNotifier<CleanTag>(); }
BoolNotifier *VideoState::cleanShown() { return videoNotifier<CleanShownTag>(); }
BoolNotifier *VideoState::sidePanel() { return videoNotifier<SidePanelTag>(); }
BoolNotifier *VideoState::feedLocked() { return videoNotifier<FeedLockedTag>(); }
IntNotifier *VideoState::videosChanged() { return videoNotifier<VideosChangedTag>(); }
IntNotifier *VideoState::homeAgain() { return videoNotifier<HomeAgainTag>(); }

DoubleNotifier *VideoState::speed()
{
    static DoubleNotifier *single = [] {
        auto *n = new DoubleNotifier;
        n->m_value = 1.0;
        return n;
    }();
    return single;
}

QString VideoText::clock(qint64 us)
{
    // Negative times show as "0:00", and minutes are not folded into hours: 3725 s gives "62:05".
    const qint64 seconds = std::max<qint64>(0, us / 1000000);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString VideoText::speedText(double factor)
{
    QString text = QString::number(factor, 'f', 1);
    if (I18n::instance()->code() != QLatin1String("en"))
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text + QLatin1Char('x');
}

const QList<double> &VideoSpeeds::all()
{
    static const QList<double> speeds{0.5, 1.0, 1.5, 2.0};
    return speeds;
}

double VideoSpeeds::step(double current, bool faster)
{
    // A miss gives -1: faster lands on index 0, slower is clamped from -2 to 0, so both give 0.5.
    const int at = int(all().indexOf(current));
    const int next = std::clamp(at + (faster ? 1 : -1), 0, int(all().size()) - 1);
    return all().at(next);
}

QPointF wheelPixels(const QWheelEvent *event)
{
    // Trackpads send pixels; wheels send notches.
    const QPoint pixels = event->pixelDelta();
    if (!pixels.isNull())
        return -QPointF(pixels);
    // The sign flips because Qt reports a turn towards the user as negative: -120 becomes +20.
    return -QPointF(event->angleDelta()) / 120.0 * kWheelPixelsPerNotch;
}

} // namespace tamvo::app
