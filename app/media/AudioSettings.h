#pragma once

#include "engine/media/MediaTypes.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace tamvo::app {

// The name shown for a device: by its kind, built-in microphones numbered
// when there are several, labels of Bluetooth, USB and other devices.
QString audioDeviceName(const media::MediaDevice &device, int index, bool input, int builtinIndex,
                        int builtinCount);

// Runs after a new microphone was chosen; calls `done` when its work ended.
using InputChanged = std::function<void(std::function<void()> done)>;

// The sheet "Som da live": automatic or one listed device for the microphone
// and for the output. It follows devices being plugged in while open.
class AudioSettingsSheet : public QDialog {
    Q_OBJECT
public:
    AudioSettingsSheet(InputChanged onInputChanged, QWidget *parent = nullptr);
    ~AudioSettingsSheet() override;

    void load();
    void chooseInput(const media::MediaDevice *device);
    void chooseOutput(const media::MediaDevice *device);

    std::optional<QList<media::MediaDevice>> inputDevices() const { return m_inputs; }
    QList<media::MediaDevice> outputDevices() const { return m_outputs; }
    std::optional<QString> currentInput() const { return m_currentInput; }
    std::optional<QString> selectedOutput() const { return m_selectedOutput; }
    bool busy() const { return m_busy; }

private:
    void rebuild();
    QWidget *option(const QString &objectName, char16_t glyph, const QString &title, const QString &subtitle,
                    bool chosen, std::function<void()> choose);

    InputChanged m_onInputChanged;
    std::optional<QList<media::MediaDevice>> m_inputs;
    QList<media::MediaDevice> m_outputs;
    std::optional<QString> m_currentInput;
    std::optional<QString> m_selectedOutput;
    bool m_busy = false;
    QVBoxLayout *m_list = nullptr;
};

// Opens the sheet over `parent`; it deletes itself when closed.
AudioSettingsSheet *showAudioSettings(QWidget *parent, InputChanged onInputChanged);

} // namespace tamvo::app
