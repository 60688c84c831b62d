#pragma once

#include <QMainWindow>

namespace tamvo {
class EngineView;
}

namespace tamvo::host {

// The program's one window: the engine's view as its content and the main
// menu bar, whose first menu is the application menu.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The start-up sequence, run once right after construction.
    void awakeFromNib();

    EngineView *engineView() const { return m_engineView; }

private:
    void buildMenus();

    EngineView *m_engineView = nullptr;
};

} // namespace tamvo::host
