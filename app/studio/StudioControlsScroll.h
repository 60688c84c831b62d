#pragma once

#include <QPointer>
#include <QScrollArea>

class QAbstractButton;

namespace tamvo::app {

// The on-air control column's scroll view. It shows its bottom first, so a
// short window keeps the lowest buttons at hand; while buttons lie above what
// it shows, a chevron at its top edge says so, and a click on it scrolls up
// to them. It can keep one button in view instead whenever its size changes.
class StudioControlsScroll : public QScrollArea {
    Q_OBJECT
public:
    // The strip above the buttons that holds the chevron.
    static constexpr int moreHeight = 26;
    explicit StudioControlsScroll(QWidget *controls, QWidget *parent = nullptr);
    // Shows `shown` pixels of the column, `width` wide; with the chevron's
    // strip above them when the column does not fit whole.
    void fit(int width, int shown, bool cut);
    // Brings `button` into view and keeps it there as the view's size
    // changes; none gives the view its bottom again.
    void keepInView(QWidget *button);
    QAbstractButton *more() const { return m_more; }

private:
    void follow();
    void refreshMore();
    QAbstractButton *m_more;
    QPointer<QWidget> m_keep;
    bool m_cut = false;
};

} // namespace tamvo::app
