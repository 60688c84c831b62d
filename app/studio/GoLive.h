#pragma once

#include <QPointer>
#include <QWidget>

namespace tamvo::app {

class Field;
class GradientButton;

// "Ao vivo": a user who is not a streamer gives a CPF and becomes one; a
// streamer finds the ready face whose button opens the studio in its place.
// Which face shows follows the session's record on every redraw.
class GoLive : public QWidget {
    Q_OBJECT
public:
    explicit GoLive(QWidget *parent = nullptr);

    void become();
    bool busy() const { return m_busy; }
    Field *cpfField() const { return m_cpf; }

signals:
    void redrawn();

private:
    void redraw();
    QWidget *buildBecome();
    QWidget *buildReady();

    QWidget *m_body = nullptr;
    QPointer<QWidget> m_content;
    Field *m_cpf = nullptr;
    GradientButton *m_button = nullptr;
    bool m_busy = false;
    bool m_streamerShown = false;
};

} // namespace tamvo::app
