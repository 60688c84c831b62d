#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace tamvo::app {

// Tells a screen when its window goes to the background (hidden or
// minimised) and when it comes back. Focus moving to another window changes
// nothing. Lives as long as the widget it was made for.
class WindowBackground : public QObject {
    Q_OBJECT
public:
    WindowBackground(QWidget *widget, std::function<void(bool background)> changed);
    ~WindowBackground() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch();
    void check();
    QWidget *m_widget;
    std::function<void(bool)> m_changed;
    QPointer<QWidget> m_window;
    bool m_background = false;
};

} // namespace tamvo::app
