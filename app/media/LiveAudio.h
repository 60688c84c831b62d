#pragma once

#include "engine/media/MediaTypes.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class QTimer;

namespace tamvo::app {

// Counts real changes of the device list; the audio settings sheet listens.
class AudioChanges : public QObject {
    Q_OBJECT
public:
    int value() const { return m_value; }
    void bump() { emit changed(++m_value); }

signals:
    void changed(int value);

private:
    int m_value = 0;
};

// Where live audio comes from and goes to: the stored microphone and output
// choices ("tamvo.audio.in", "tamvo.audio.out"), the audio mode (listen,
// media, call) that decides voice processing, and device changes. Static
// members only; everything runs on the GUI thread and no failure reaches the
// caller.
class LiveAudio {
public:
    using Device = media::MediaDevice;

    static void init();
    static void load();

    static QList<Device> inputs();
    static QList<Device> outputs();
    static QString kindOf(const Device &device);

    static std::optional<QString> currentInputId();
    static QVariantMap audioConstraints();
    static void applyInput();
    static void route();

    // Automatic when null.
    static void setInput(const Device *device);
    static void setOutput(const Device *device);

    static void startRecording(const void *publisher);
    static void stopRecording(const void *publisher);
    static void addVoice(const void *viewer);
    static void removeVoice(const void *viewer);

    static AudioChanges *changes();

    // The stored choices and the mode in force, for screens and tests.
    static std::optional<QString> inputId();
    static std::optional<QString> inputLabel();
    static std::optional<QString> inputKind();
    static std::optional<QString> outputId();
    static std::optional<QString> outputLabel();
    static QString mode();

    // Forgets the stored choices read so far and the registers (tests).
    static void resetForTesting();
};

// The display wake lock, held while any holder wants it.
class KeepAwake {
public:
    static void hold(const void *holder);
    static void release(const void *holder);
    static void set(const void *holder, bool on);
    static bool isOn();
};

// Background listening: this desktop build only keeps the stop callback.
class BackgroundAudio {
public:
    static void start(std::function<void()> onStop, const QString &stopLabel, const QString &text,
                      const QString &title);
    static void stop();
    static bool hasStop();
    // The control's stop action as the user would choose it.
    static void pressStop();
};

} // namespace tamvo::app
