#pragma once

#include "shell/HomeBar.h"
#include "shell/HomeRail.h"

#include <QPointer>
#include <QWidget>

class QStackedWidget;

namespace tamvo::app {


// The signed-in user's main page: four tabs, the create button, and on wide
// windows the side rail in place of the bottom bar. Opening it starts the
// app-wide services of a signed-in session.
class Home : public QWidget {
    Q_OBJECT
public:
    static constexpr int chromeMargin = 14;
    static constexpr int compactBelow = 1240;
    static constexpr int pageMaxWidth = 760;

    explicit Home(QWidget *parent = nullptr);

    int index() const { return m_index; }
    void select(int index);
    // The create choice: a new video or going live.
    void create();
    void goLive();

    // A window at least 900 wide whose shorter side is at least 500.
    static bool isWideLayout(const QSize &size);
    HomeRail *rail() const { return m_rail; }
    HomeBottomBar *bottomBar() const { return m_bar; }
    QWidget *page(int index) const;
    QList<HomeTab> tabs() const;

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void redraw();

    int m_index = 0;
    QStackedWidget *m_pages;
    QPointer<HomeRail> m_rail;
    QPointer<HomeBottomBar> m_bar;
};

} // namespace tamvo::app
