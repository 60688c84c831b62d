#pragma once

#include "../platform/PlatformService.h"

namespace tamvo::media {

// Keeps the display awake through org.freedesktop.ScreenSaver on the
// session bus; silent when there is no session bus or no such service.
// Published by the host as "WakeLockPlugin".
class TAMVO_ENGINE_EXPORT WakeLock : public PlatformService {
    Q_OBJECT
public:
    explicit WakeLock(QObject *parent = nullptr);
    ~WakeLock() override;

    void enable();
    void disable();
    bool isEnabled() const { return m_cookie != 0; }

private:
    uint m_cookie = 0;
};

} // namespace tamvo::media
