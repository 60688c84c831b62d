#pragma once

#include "FxSettings.h"

#include <QString>

// Background modes the main pass knows; any other value draws no background.
inline bool fxKnownBackground(int bg) { return bg >= 1 && bg <= 5; }

// The performance guard of one processor: watches the render time against
// the look's budget and lightens the look one step at a time (background
// off, lighter smoothing, smoothing off) while it stays over.
struct FxGuard {
    float avgMs = 0;
    int slowFrames = 0;
    bool bgOff = false;
    bool smoothLight = false;
    bool smoothOff = false;
    QString heavy;

    // Clears the degradations when the background mode or smoothing on/off
    // changed since the last frame.
    void follow(const FxSettings &settings);
    // One successful render of `ms`; returns the step to report ("bg",
    // "smooth") or an empty text.
    QString check(const FxSettings &settings, float ms);
};
