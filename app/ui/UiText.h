#pragma once

#include "ui/UiBase.h"

#include <QTextLayout>
#include <memory>

namespace tamvo::app {

// A run of text in the app's look: a font, a colour role, alignment, wrapping
// and a line limit with an ellipsis on the last line. Screens use it in place
// of QLabel so the colour follows the theme at its place.
class TextView : public QWidget {
    Q_OBJECT
public:
    explicit TextView(const QString &text = {}, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setTextFont(const QFont &font);
    QFont textFont() const { return m_font; }
    void setRole(ColorRole role, const QColor &custom = {});
    QColor color() const { return colorOf(this, m_role, m_custom); }
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return m_alignment; }
    // 0: no limit. A limit of one line never wraps.
    void setMaxLines(int lines);
    int maxLines() const { return m_maxLines; }
    void setWrap(bool wrap);
    // The height of a line as a multiple of the font's size, as designs give
    // it (1: the font's own line height).
    void setLineHeight(qreal factor);

    // Lines actually shown at the current width, and whether the text was cut.
    int visibleLines() const;
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    struct Laid {
        std::unique_ptr<QTextLayout> layout;
        int lines = 0;
        bool elided = false;
        qreal height = 0;
    };
    // The text as laid out, and the formats laid over it (subclasses draw
    // some characters themselves).
    virtual QString displayText() const { return m_text; }
    virtual QList<QTextLayout::FormatRange> formatsFor(const QString &) const { return {}; }
    virtual void paintOver(QPainter &, const Laid &, const QPointF &) {}
    Laid layoutFor(qreal width) const;
    // The same, kept while nothing it is made of changes: text over video
    // repaints with every frame, and shaping it costs more than drawing it.
    const Laid &keptLayout(qreal width) const;
    qreal lineStep() const;
    void textChanged();
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
    QFont m_font;
    ColorRole m_role = ColorRole::text;
    QColor m_custom;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignTop;
    int m_maxLines = 0;
    bool m_wrap = true;
    qreal m_lineHeight = 1.0;
    // All that a layout is made of.
    struct LaidFrom {
        qreal width = -1;
        QString shown;
        QList<QTextLayout::FormatRange> formats;
        QFont font;
        Qt::Alignment alignment;
        int maxLines = 0;
        bool wrap = true;
        qreal lineHeight = 1.0;
        bool operator==(const LaidFrom &) const = default;
    };
    struct Kept {
        LaidFrom from;
        Laid laid;
        QString cut; // the elided last line, when the text is cut
    };
    mutable Kept m_kept;
};

// Text painted with the palette's text gradient, stretched over the text's
// own box however long the text is.
class GradientText : public TextView {
    Q_OBJECT
public:
    explicit GradientText(const QString &text, const QFont &font, QWidget *parent = nullptr);
    // The gradient used for the last paint, over the text's box.
    QLinearGradient gradient() const;

protected:
    void paintEvent(QPaintEvent *) override;
};

} // namespace tamvo::app
