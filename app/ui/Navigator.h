#pragma once

#include <QList>
#include <QPointer>
#include <QStackedWidget>

namespace tamvo::app {

// The app's navigator: a stack of pages, the top one shown. A panel keeps a
// second one for its content area.
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    // A page that wants a say over a back request: it may close something of
    // its own first, or refuse the request (and maybe ask back later).
    class BackHandler {
    public:
        virtual ~BackHandler() = default;
        // True when the page took the request; false lets the page close.
        virtual bool handleBack() = 0;
    };

    explicit Navigator(QWidget *parent = nullptr);

    void push(QWidget *page);
    // Removes and deletes the top page; the first page stays.
    void pop();
    // A back request: the top page may take it (BackHandler); otherwise the
    // top page closes. False when nothing took it (only the first page left).
    bool back();
    // Replaces every page with this one.
    void replaceAll(QWidget *page);
    // The page on top, or null; a menu call or a notice needs one to act on.
    QWidget *current() const { return currentWidget(); }
    // The navigator that holds a place, or null.
    static Navigator *nearest(const QWidget *place);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The control that had the focus when a page was pushed, and whether it
    // wore the keyboard's ring: it gets the focus back when the page goes.
    struct Opener {
        QPointer<QWidget> page;
        QPointer<QWidget> control;
        // A page that rebuilt its controls meanwhile: the new one of this name.
        QString name;
        bool byKeys = false;
    };
    QList<Opener> m_openers;
};

} // namespace tamvo::app
