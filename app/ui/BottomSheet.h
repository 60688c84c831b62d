#pragma once

#include <QVariant>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace tamvo::app {

// A modal sheet that rises from the bottom of the window, in the palette's
// bg2 with rounded top corners, over a dim layer that covers the window. It
// closes with a value, or with none when dismissed (a tap on the dim layer,
// Escape); it deletes itself once closed.
class BottomSheet : public QWidget {
    Q_OBJECT
public:
    explicit BottomSheet(QWidget *context, int maxWidth = 560);
    QVBoxLayout *body() const { return m_body; }
    QWidget *panel() const { return m_panel; }
    void closeWith(const QVariant &value);
    void dismiss() { closeWith(QVariant()); }
    // Shows the sheet; `done` gets the value it closed with (invalid when
    // dismissed).
    void present(std::function<void(const QVariant &)> done);
    bool isClosed() const { return m_closed; }

signals:
    void finished(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    QWidget *m_panel = nullptr;
    QVBoxLayout *m_body = nullptr;
    int m_maxWidth;
    bool m_closed = false;
};

} // namespace tamvo::app
