#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <functional>

class QTimer;
class QVariantAnimation;

namespace tamvo::app {

// One round choice of the effects panel: a circle drawn by `paintFace`,
// a one-line label under it, a thick white ring while chosen and a small
// pink dot while in use though not chosen.
class FxTile : public QAbstractButton {
    Q_OBJECT
public:
    using Face = std::function<void(QPainter &p, const QRectF &circle)>;
    FxTile(const QString &label, Face face, QWidget *parent = nullptr);

    std::function<bool()> chosen;
    std::function<bool()> dotted;
    bool square = false;  // a rounded square (presets) instead of a circle
    std::function<bool()> bookmarked; // a small bookmark badge (saved presets)
    bool dimmed = false;
    int side = 52;

    bool isChosen() const { return chosen && chosen(); }
    bool isDotted() const { return dotted && dotted(); }
    QSize sizeHint() const override;

signals:
    void longPressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_label;
    Face m_face;
    QTimer *m_hold;
    bool m_held = false;
};

// The panel's slider: a rounded bar with a track from 0 to 1 (or −1 to 1
// when signed) and the value as a whole percentage at its right.
class FxSlider : public QWidget {
    Q_OBJECT
public:
    explicit FxSlider(QWidget *parent = nullptr);
    void setSigned(bool on);
    bool isSigned() const { return m_signed; }
    void setValue(double value);
    double value() const { return m_value; }
    // The value as it shows: "35", "-35", "0".
    QString text() const;
    // Sets the value as a drag to that point would (tests).
    void dragTo(double value);
    QSize sizeHint() const override { return {280, 40}; }

signals:
    // The applied value: within 0.04 of 0 a signed slider applies 0.
    void moved(double value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QRectF track() const;
    void fromX(double x);
    bool m_signed = false;
    double m_value = 0;
};

// A text button of the panel's rows: white and bold while on, grey otherwise.
class FxTextButton : public QAbstractButton {
    Q_OBJECT
public:
    FxTextButton(const QString &text, QWidget *parent = nullptr);
    std::function<bool()> on;
    bool chip = false;      // a filled pill: white with black text while on
    std::function<bool()> dotted; // a pink dot at its corner
    bool underline = false; // the tab style: an underline grows in while on
    QSize sizeHint() const override;
    // Starts the underline's growth when the button just turned on.
    void checkUnderline();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *m_grow = nullptr;
    bool m_wasOn = false;
    qreal m_underline = 0;
};

// Draws the shape of a brow outline in a 34 × 20 area.
void paintBrowShape(QPainter &p, const QRectF &area, const QString &shape);

} // namespace tamvo::app
