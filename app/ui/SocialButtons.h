#pragma once

#include "ui/UiButtons.h"

#include "ui/SvgPath.h"

namespace tamvo::app {

// A brand mark that can also be drawn into another widget's painter.
class MarkWidget : public QWidget {
    Q_OBJECT
public:
    explicit MarkWidget(int size, QWidget *parent = nullptr);
    virtual void paintMark(QPainter &p, const QRectF &box) const = 0;
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_size;
};

// Google's multicolour G mark, drawn from its 48 x 48 path data.
class GoogleLogo : public MarkWidget {
    Q_OBJECT
public:
    explicit GoogleLogo(int size = 20, QWidget *parent = nullptr);
    // The four pieces in painting order, with their colours.
    static const QList<std::pair<QRgb, QString>> &pieces();
    void paintMark(QPainter &p, const QRectF &box) const override;
};

// The white sign-in button of an identity provider: icon, label, stadium.
class SocialButton : public QAbstractButton {
    Q_OBJECT
public:
    static SocialButton *google(const QString &label, Action action, QWidget *parent = nullptr);
    static SocialButton *apple(const QString &label, Action action, QWidget *parent = nullptr);

    SocialButton(const QString &label, MarkWidget *icon, Action action, QWidget *parent = nullptr);
    // Without an action (while the caller is busy) it is faint and ignores taps.
    void setAction(Action action);
    qreal drawnOpacity() const { return m_action ? 1.0 : 0.6; }
    MarkWidget *iconWidget() const { return m_icon; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    QRectF contentBox() const;
    MarkWidget *m_icon;
    Action m_action;
};

} // namespace tamvo::app
