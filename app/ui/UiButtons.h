#pragma once

#include "ui/UiBase.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <functional>

class QTimer;

namespace tamvo::app {

class OnScreen;
class OverflowLayer;

using Action = std::function<void()>;

// A stadium-shaped button with a label, an optional icon glyph and a tap
// action; without an action it is disabled.
class PillButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PillButton(const QString &label, Action action = {}, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return text(); }
    void setAction(Action action);
    bool hasAction() const { return bool(m_action); }
    void setIconGlyph(char16_t glyph);
    char16_t iconGlyph() const { return m_icon; }
    // Takes the full width when true, else wraps its content.
    void setExpand(bool expand);
    // Opacity the button is drawn with (lower while it does not react).
    virtual qreal drawnOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    virtual QFont labelFont() const = 0;
    virtual int iconSize() const = 0;
    virtual int sidePadding() const = 0;
    virtual int iconGap() const = 0;
    virtual void refreshEnabled();
    // Paints the icon and label centred in the box, cut with an ellipsis.
    void paintContent(QPainter &p, const QRectF &box, const QColor &color) const;
    QPainterPath pill() const;

private:
    Action m_action;
    char16_t m_icon = 0;
};

// The main call to action: filled with a gradient, white label, lit by a
// red glow; shows a spinner and ignores taps while busy.
class GradientButton : public PillButton {
    Q_OBJECT
public:
    explicit GradientButton(const QString &label, Action action = {}, QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    void setGradient(const TamvoGradient &gradient);
    TamvoGradient gradient() const { return m_gradient; }
    qreal drawnOpacity() const override;
    // The red glow under the pill, drawn past the button's box.
    OverflowLayer *glow() const;
    ~GradientButton() override;

protected:
    QFont labelFont() const override;
    int iconSize() const override { return Tokens::iconMd; }
    int sidePadding() const override { return 22; }
    int iconGap() const override { return 8; }
    void refreshEnabled() override;
    void paintEvent(QPaintEvent *) override;

private:
    bool m_busy = false;
    TamvoGradient m_gradient;
    QTimer *m_spin = nullptr;
    OnScreen *m_seen = nullptr;
    void followSpin();
    void paintGlow(QPainter &p, const QRectF &box);
    int m_angle = 0;
    QPointer<OverflowLayer> m_glow;
    QImage m_glowImage; // the blurred pill for the button's size
    QPointF m_glowOrigin;
    QSize m_glowSize;
};

// The secondary button: outlined, on the surface colour.
class GhostButton : public PillButton {
    Q_OBJECT
public:
    explicit GhostButton(const QString &label, Action action = {}, QWidget *parent = nullptr);
    // The label's colour; the palette's text by default.
    void setColorRole(ColorRole role, const QColor &custom = {});

protected:
    QFont labelFont() const override;
    int iconSize() const override { return Tokens::iconSm; }
    int sidePadding() const override { return 18; }
    int iconGap() const override { return 8; }
    void paintEvent(QPaintEvent *) override;

private:
    ColorRole m_role = ColorRole::text;
    QColor m_custom;
};

// A choice chip in the app's chip look: fully rounded, lit while chosen.
// It is checkable; its owner says which one is chosen.
class Chip : public QPushButton {
    Q_OBJECT
public:
    explicit Chip(const QString &label, QWidget *parent = nullptr);
};

// The back arrow at the head of a page or a sheet, a round target of 40.
class BackButton : public QToolButton {
    Q_OBJECT
public:
    explicit BackButton(QWidget *parent = nullptr);
};

// A small turning arc in the accent, for content on its way; it turns only
// while it can be seen.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int size = 22, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_size;
    int m_angle = 0;
    QTimer *m_timer;
};

// An on/off switch: a track with a sliding knob, orange when on. It is a
// check box to the code (checked, clicked), drawn as a switch and without
// its own text (the row beside it says what it does).
class SwitchButton : public QCheckBox {
    Q_OBJECT
public:
    explicit SwitchButton(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent *) override;
};

} // namespace tamvo::app
