#pragma once

#include <QStackedWidget>

namespace tamvo::app {

// The app's navigator: a stack of pages, the top one shown.
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr);

    void push(QWidget *page);
    // Removes and deletes the top page; the first page stays.
    void pop();
    // Replaces every page with this one.
    void replaceAll(QWidget *page);
    // The page on top, or null; a menu call or a notice needs one to act on.
    QWidget *current() const { return currentWidget(); }
};

} // namespace tamvo::app
