/*
 * Smooths the render time into a running average, counts frames over budget, and trips one
 * lightening step when the count reaches 45.
 */
#include "FxGuard.h"

void FxGuard::follow(const FxSettings &s)
{
    const QString key = QString::number(s.bg) + (s.smooth > 0 ? QLatin1String("|true") : QLatin1String("|false"));
    if (key == heavy)
        return;
    heavy = key;
    bgOff = smoothLight = smoothOff = false;
    slowFrames = 0;
}

QString FxGuard::check(const FxSettings &s, float ms)
{
    avgMs = avgMs == 0.f ? ms : 0.9f * avgMs + 0.1f * ms;
    if (avgMs > s.budget)
        ++slowFrames;
    else if (slowFrames > 0)
        --slowFrames;
    // With a budget of 10 and the average restarted at 7, steady 20 ms frames give 8.3, 9.47,
    // 10.52: the third is the first slow one, and the 47th trips the next step.
    if (slowFrames < 45)
        return {};
    slowFrames = 0;
    avgMs = 0.7f * s.budget;
    // An unknown background mode draws nothing, so there is nothing to switch off.
    if (fxKnownBackground(s.bg) && !bgOff) {
        bgOff = true;
        return QStringLiteral("bg");
    }
    if (s.smooth > 0) {
        if (!smoothLight) {
            smoothLight = true;
            return QStringLiteral("smooth");
        }
        // The last step is taken silently: the empty text below is returned.
        smoothOff = true;
    }
    return {};
}
