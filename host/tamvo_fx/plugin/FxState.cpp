/*
 * Keeps the look, the two switches and the "deepar" pair behind one mutex. Setters replace a value
 * whole and readers get copies, so no reference into the shared state leaves the class. snapshot()
 * copies three fields under a single lock, so one frame cannot pair new settings with an old
 * switch, as separate getter calls could.
 */
#include "FxState.h"

FxState &FxState::shared()
{
    // A function-local static: made once, thread-safely, and never destroyed.
    static FxState *state = new FxState;
    return *state;
}

FxState::Snapshot FxState::snapshot() const
{
    std::lock_guard lock(m_lock);
    return {_settings, _compare, _standby};
}

FxSettings FxState::settings() const
{
    std::lock_guard lock(m_lock);
    return _settings;
}

void FxState::setSettings(FxSettings settings)
{
    {
        std::lock_guard lock(m_lock);
        std::swap(_settings, settings);
    }
    // The old value (now in `settings`) is released here, outside the lock.
}

bool FxState::compare() const
{
    std::lock_guard lock(m_lock);
    return _compare;
}

void FxState::setCompare(bool on)
{
    std::lock_guard lock(m_lock);
    _compare = on;
}

bool FxState::standby() const
{
    std::lock_guard lock(m_lock);
    return _standby;
}

void FxState::setStandby(bool on)
{
    std::lock_guard lock(m_lock);
    _standby = on;
}

FxState::DeepAr FxState::deepar() const
{
    std::lock_guard lock(m_lock);
    return _deepar;
}

void FxState::setDeepar(DeepAr pair)
{
    std::lock_guard lock(m_lock);
    _deepar = std::move(pair);
}

void FxState::setOnSlow(SlowCallback callback)
{
    std::lock_guard lock(m_lock);
    _onSlow = std::move(callback);
}

void FxState::reportSlow(const QString &step) const
{
    // Copied out and run after the lock is released: a callback that calls back into FxState would
    // otherwise deadlock on the non-recursive mutex.
    SlowCallback callback;
    {
        std::lock_guard lock(m_lock);
        callback = _onSlow;
    }
    if (callback)
        callback(step);
}

void FxState::resetForTesting()
{
    std::lock_guard lock(m_lock);
    _settings = FxSettings::neutral();
    _compare = false;
    _standby = false;
    // The slow callback is left installed.
    _deepar = {};
}
