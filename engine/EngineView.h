#pragma once

#include "EngineExport.h"

#include <QWidget>

namespace tamvo {

class Engine;

// The view the host puts in its window: it creates its own engine, which
// loads and runs the app code, and shows the app's root widget.
class TAMVO_ENGINE_EXPORT EngineView : public QWidget {
    Q_OBJECT
public:
    explicit EngineView(QWidget *parent = nullptr);
    ~EngineView() override;

    Engine *engine() const { return m_engine; }
    QWidget *appRoot() const { return m_root; }

    // Runs the app; the view queues this when it is created, so the host
    // registers its plugins and opens its channels first, and the app's code
    // starts on the next turn of the event loop. Calling it early is harmless.
    bool start();
    bool isStarted() const { return m_root != nullptr; }
    QString error() const { return m_error; }

signals:
    void started(bool ok);

private:
    Engine *m_engine;
    QWidget *m_root = nullptr;
    QString m_error;
};

} // namespace tamvo
