#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;

namespace tamvo::app {

// The small glyphs that lead a notice.
enum class NoticeIcon { Success, Error, Info };

class SwipeAway;

// The dark rounded panel of every notice, in both themes, inside the
// swipe-away element: it can be thrown off in any direction or tapped. The
// notices below fill panel(); the owner decides what a tap and a swipe do.
class NoticeCard : public QWidget {
    Q_OBJECT
public:
    explicit NoticeCard(QWidget *parent = nullptr);
    void setRadius(int radius);
    QWidget *panel() const { return m_panel; }
    SwipeAway *swipe() const { return m_swipe; }
    // The panel's fill and text colours: the dark palette's whatever the theme.
    static QColor fill();
    static QColor textColor();
    static QColor mutedColor();

signals:
    void tapped();
    void swiped();

private:
    QWidget *m_panel = nullptr;
    SwipeAway *m_swipe = nullptr;
};

// A round glyph: a check or an exclamation mark in a circle outline.
class NoticeGlyph : public QWidget {
    Q_OBJECT
public:
    NoticeGlyph(NoticeIcon icon, int size, QWidget *parent = nullptr);
    NoticeIcon icon() const { return m_icon; }
    static QColor colorOf(NoticeIcon icon);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    NoticeIcon m_icon;
};

// The floating notice at the bottom of a window.
class BottomNotice : public NoticeCard {
    Q_OBJECT
public:
    struct Content {
        NoticeIcon icon = NoticeIcon::Success;
        QString title;
        QString body;
        QString action;
        bool strong = true;
        // An icon glyph in orange in place of the round mark (push notices).
        char16_t glyph = 0;
    };
    BottomNotice(const Content &content, QWidget *window);
    // Bottom left at most 380 wide on a wide window, else the full width.
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The compact pill shown at the top while a broadcast screen is open.
class TopToast : public NoticeCard {
    Q_OBJECT
public:
    TopToast(const QString &text, bool error, QWidget *window);
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The top notice of a chat message that arrives during a broadcast.
class LiveNotice : public NoticeCard {
    Q_OBJECT
public:
    // `picture` (the sender's avatar element, which draws itself once its
    // picture loads) is taken over by the notice; it may be null.
    LiveNotice(const QString &title, const QString &body, const QString &action,
               QWidget *picture, QWidget *window);
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace tamvo::app
