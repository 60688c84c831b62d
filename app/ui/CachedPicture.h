#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

class QPainter;

namespace tamvo::app {

// A picture loaded by address through the image cache into this widget and
// drawn in it: whole and centred, or filling it and cropped to its rounded
// corners. Its owner sizes it. `backdrop` draws under the picture and alone
// in its place while there is none.
class CachedPicture : public QWidget {
public:
    enum class Fit { Whole, Fill };
    // None: no address to load.
    enum class State { None, Loading, Shown, Failed };
    using Backdrop = std::function<void(QPainter &p, const CachedPicture &picture)>;

    struct Look {
        Fit fit = Fit::Whole;
        int radius = 0; // the corners a filling picture is cropped to
        Backdrop backdrop;
    };

    CachedPicture(const QString &address, Look look, QWidget *parent = nullptr);

    // A press released on the picture runs `tap`; the pointer shows a hand.
    // Without one, presses go on to the parent.
    void setTap(std::function<void()> tap);
    State state() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Look m_look;
    QImage m_image;
    State m_state = State::None;
    std::function<void()> m_tap;
};

} // namespace tamvo::app
