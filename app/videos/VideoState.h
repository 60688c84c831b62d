#pragma once

#include "ui/Ui.h"

#include <QList>
#include <QObject>
#include <QString>

namespace tamvo::app {

// A real number that tells its listeners when it changes.
class DoubleNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    double value() const { return m_value; }
    void set(double value);

signals:
    void changed(double value);

private:
    friend class VideoState;
    double m_value = 0;
};

// The app-wide switches every video page shares, each made on first use and
// kept for the life of the app (never stored).
class VideoState {
public:
    static BoolNotifier *muted();
    static DoubleNotifier *speed();     // 1.0 at start
    static BoolNotifier *theater();
    static BoolNotifier *clean();
    static BoolNotifier *cleanShown();
    static BoolNotifier *sidePanel();
    static BoolNotifier *feedLocked();
    static IntNotifier *videosChanged();
    static IntNotifier *homeAgain();
    static void bump(IntNotifier *counter) { counter->set(counter->value() + 1); }
};

// Times, speeds and the wheel as every video control reads them.
namespace VideoText {
// Minutes and two-digit seconds of whole microseconds: 65.9 s gives "1:05".
QString clock(qint64 us);
// One decimal and an "x", a decimal comma unless the language is English.
QString speedText(double factor);
} // namespace VideoText

namespace VideoSpeeds {
// 0.5, 1.0, 1.5, 2.0.
const QList<double> &all();
// The next speed up or down the list from `current` (exact match; one not in
// the list counts as before the first).
double step(double current, bool faster);
} // namespace VideoSpeeds

// A mouse-wheel notch (120 eighths of a degree) in logical pixels; positive
// is down or right, as scroll offsets grow.
inline constexpr double kWheelPixelsPerNotch = 20.0;
QPointF wheelPixels(const class QWheelEvent *event);

} // namespace tamvo::app
