#pragma once

#include "shell/HomeRail.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>

namespace tamvo::app {

// One tab of the bottom bar: the icon (filled when selected) with its badge,
// the label below.
class HomeBarItem : public QAbstractButton {
    Q_OBJECT
public:
    HomeBarItem(const HomeTab &tab, bool selected, bool dark, QWidget *parent = nullptr);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override { return {72, 56}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    HomeTab m_tab;
    bool m_selected;
    bool m_dark;
};

// Home's bottom bar on narrow windows: tabs 0 and 1, the create button,
// tabs 2 and 3. Always dark on the "Início" tab, whose feed is dark.
class HomeBottomBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 64;
    HomeBottomBar(const QList<HomeTab> &tabs, int index, std::function<void(int)> onSelect,
                  std::function<void()> onCreate, QWidget *parent = nullptr);
    bool isDark() const { return m_dark; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_dark;
};

} // namespace tamvo::app
