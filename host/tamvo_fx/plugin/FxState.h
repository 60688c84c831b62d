#pragma once

#include "FxSettings.h"

#include <QString>

#include <functional>
#include <mutex>
#include <optional>

// The effects plugin's one shared state: the camera look the renderer draws,
// the hold-to-compare switch, the stand-by switch, the stored "deepar" pair
// and the callback the performance guard reports through. Made on first use, never destroyed.
//
// Writers are the channel handlers on the main thread; readers are the frame
// processors on capture threads. The lock is held only to copy values in or
// out, never while calling out.
class FxState {
public:
    static FxState &shared();

    // What a processor draws one frame with, copied under one lock.
    struct Snapshot {
        FxSettings settings;
        bool compare = false;
        bool standby = false;
        // The settings to draw: neutral while comparing.
        const FxSettings &effective() const
        {
            static const FxSettings neutral = FxSettings::neutral();
            return compare ? neutral : settings;
        }
    };
    Snapshot snapshot() const;

    FxSettings settings() const;
    void setSettings(FxSettings settings);
    bool compare() const;
    void setCompare(bool on);
    // While on (the effects panel is open), the renderer is kept ready with
    // nothing to draw, so a look chosen then is on its first frame.
    bool standby() const;
    void setStandby(bool on);

    struct DeepAr {
        std::optional<QString> key;
        std::optional<QString> path;
    };
    DeepAr deepar() const;
    void setDeepar(DeepAr pair);

    // The guard's report of a lightened look ("bg" or "smooth"); call it on
    // the main thread. Does nothing until the plugin has set the callback.
    using SlowCallback = std::function<void(const QString &step)>;
    void setOnSlow(SlowCallback callback);
    void reportSlow(const QString &step) const;

    // Back to the state of a new process (tests).
    void resetForTesting();

private:
    FxState() = default;
    mutable std::mutex m_lock;
    FxSettings _settings = FxSettings::neutral();
    bool _compare = false;
    bool _standby = false;
    DeepAr _deepar;
    SlowCallback _onSlow;
};
