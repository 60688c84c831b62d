#pragma once

#include <QWidget>
#include <functional>

namespace tamvo::app {

// The create choice as a bottom sheet over the window: "video" or "live";
// an empty choice when dismissed.
class CreateSheet : public QWidget {
    Q_OBJECT
public:
    using Chosen = std::function<void(const QString &choice)>;
    // Opens over `context`'s window; `chosen` runs once when it closes.
    static CreateSheet *open(QWidget *context, Chosen chosen);

    void choose(const QString &choice);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CreateSheet(QWidget *window, Chosen chosen);
    void place();

    Chosen m_chosen;
    QWidget *m_panel;
};

} // namespace tamvo::app
