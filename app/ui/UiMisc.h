#pragma once

#include "ui/UiBase.h"

#include <QImage>

namespace tamvo::app {

class TextView;

// "@username", muted and centred; a tap copies it and says so.
class CopyUsername : public QWidget {
    Q_OBJECT
public:
    explicit CopyUsername(const QString &username, QWidget *parent = nullptr);
    QString shownText() const;
    bool isCopyable() const { return !m_username.isEmpty(); }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    QString m_username;
    TextView *m_text = nullptr;
    bool m_hover = false;
};

// The Tamvo logo: the full horizontal logo or the symbol, at a height. On a
// light theme the word mark of the horizontal logo is tinted orange.
class TamvoLogo : public QWidget {
    Q_OBJECT
public:
    explicit TamvoLogo(int height, bool horizontal = true, QWidget *parent = nullptr);
    // The logo as drawn on a dark background (white word mark).
    static QImage art(int height, bool horizontal, qreal ratio = 1);
    // Fraction of the horizontal logo's width taken by the symbol.
    static constexpr qreal symbolPart = 0.37;
    static constexpr QRgb wordTint = 0xFFFF9A4A;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_height;
    bool m_horizontal;
};

// The outermost wrapper around every screen; it shows its child.
class AndroidSafe : public QWidget {
    Q_OBJECT
public:
    explicit AndroidSafe(QWidget *child, QWidget *parent = nullptr);
};

// Forces the dark look on its sub-tree (video feed, broadcasts, capture).
class DarkWorld : public QWidget {
    Q_OBJECT
public:
    explicit DarkWorld(QWidget *child = nullptr, QWidget *parent = nullptr);
    static bool contains(const QWidget *place);
    // Gives `root`'s sub-tree the dark look, as this does (a sheet that is
    // always dark).
    static void mark(QWidget *root);

protected:
    void paintEvent(QPaintEvent *) override;
};

} // namespace tamvo::app
