#pragma once

#include "ui/UiButtons.h"

#include <QAbstractButton>
#include <QJsonObject>
#include <functional>

class QScrollArea;
class QVariantAnimation;

namespace tamvo::app {

// A fully rounded choice: the brand gradient with a white label while
// selected, else a bordered fill with a muted label; the change fades over
// 180 ms and the whole pill is the tap area.
class DiscoverChip : public QAbstractButton {
    Q_OBJECT
public:
    enum class Fill { surface, surface2 };
    DiscoverChip(const QString &label, Action onTap, Fill fill, qreal textSize, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Fill m_fill;
    qreal m_textSize;
    bool m_selected = false;
    qreal m_lit = 0;
    QVariantAnimation *m_fade = nullptr;
};

namespace DiscoverParts {
// A frameless scroll area whose content a list screen replaces on each redraw.
QScrollArea *scroll(QWidget *parent, const QString &name);
// Puts new content in place, keeping the scroll position; the old content
// may hold the button that runs this, so it goes later.
void replace(QScrollArea *scroll, QWidget *content);
// Asks for the next page when the area comes within `reach` of its end,
// on every scroll and whenever its range changes.
void nearEnd(QScrollArea *scroll, int reach, std::function<void()> more);
// A centred turning arc.
QWidget *spinner(const QString &name, QWidget *parent = nullptr);
// Opens a broadcast with its record; `closed` runs when the page goes,
// while `context` lives.
void openLive(QWidget *context, const QJsonObject &live, std::function<void()> closed = {});
} // namespace DiscoverParts

} // namespace tamvo::app
