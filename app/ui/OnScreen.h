#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

namespace tamvo::app {

// Whether a widget can be seen: shown, its window neither minimised nor
// fully covered (the window system then stops exposing it). Animations that
// only serve the eye follow it, so a window nobody looks at costs nothing.
class OnScreen : public QObject {
    Q_OBJECT
public:
    // Watches `widget` and its window; owned by the widget.
    explicit OnScreen(QWidget *widget);

    bool visible() const { return m_visible; }

signals:
    void changed(bool visible);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void recheck();

    QWidget *m_widget;
    QPointer<QWidget> m_top;
    QPointer<QWindow> m_window;
    bool m_visible = false;
};

} // namespace tamvo::app
