#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace tamvo::app {

// Draws what reaches past a widget's box (a glow, pulsing rings, a count)
// on a layer over the nearest ancestor with room for it, so a tight parent's
// edge does not cut it into a rectangle. A scroll area's viewport still
// clips it, as it clips the widget. The layer lies just over the branch of
// that ancestor that holds the widget, or just under it; it follows the
// widget's place and visibility, and dies with it.
class OverflowLayer : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QMargins reach; // how far past the owner's box it draws
        // Paints with the owner's box given in the layer's coordinates.
        std::function<void(QPainter &, const QRectF &)> paint;
        bool under = false; // under the branch that holds the owner
    };
    OverflowLayer(QWidget *owner, Look look);

    // Draws over this ancestor of the owner instead of the nearest with room.
    void setHost(QWidget *host);
    // Shown only while wanted (true at first).
    void setWanted(bool wanted);
    // Follows the owner's place again (also done on every move, resize,
    // show and hide along the way up).
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *hostOf(QList<QWidget *> &chain) const;
    void watch(const QList<QWidget *> &chain);
    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_host;
    Look m_look;
    QList<QPointer<QWidget>> m_watched;
    QRectF m_box;
    bool m_wanted = true;
};

} // namespace tamvo::app
