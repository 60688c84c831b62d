#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;

namespace tamvo::app {

// The small glyphs that lead a notice.
enum class NoticeIcon { Success, Error, Info };

// A rounded panel that can be swiped sideways to dismiss, or tapped. The
// notices below build on it; the owner decides what a tap and a swipe do.
class NoticeCard : public QWidget {
    Q_OBJECT
public:
    explicit NoticeCard(QWidget *parent = nullptr);
    void setRadius(int radius) { m_radius = radius; }

signals:
    void tapped();
    void swiped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_radius = 16;
    QPoint m_pressAt;
    int m_startX = 0;
    bool m_pressed = false;
    bool m_dragging = false;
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
    LiveNotice(const QString &title, const QString &body, const QString &action,
               const QPixmap &picture, QWidget *window);
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace tamvo::app
