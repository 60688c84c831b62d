#pragma once

#include "ui/UiText.h"

#include <QJsonValue>
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <optional>

class QLineEdit;

namespace tamvo::app {

// The enclosing marks drawn as shapes once the rewrite has separated them
// from the character they frame.
enum class EnclosingShape { circle, square, diamond, prohibited, screen, triangle };

// One piece of a user text: a run of ordinary text, or one drawn mark.
struct SafeSpan {
    QString text;                       // empty for a mark
    std::optional<EnclosingShape> mark; // set for a mark
    bool operator==(const SafeSpan &o) const { return text == o.text && mark == o.mark; }
};

// Shows text that users wrote: rewritten so combining marks cannot stack on
// symbols, with the six enclosing marks drawn as shapes.
class SafeText : public TextView {
    Q_OBJECT
public:
    explicit SafeText(const QString &text = {}, QWidget *parent = nullptr);
    explicit SafeText(const QJsonValue &value, QWidget *parent = nullptr);
    // Takes any user text; the shown text is its rewrite.
    void setUserText(const QString &text);

    static std::optional<EnclosingShape> shapeOf(QChar unit);
    static bool hasDrawnMark(const QString &text);
    static QList<SafeSpan> safeSpans(const QString &text);
    // The inline box of a mark for a font size (14 when none): 0.7 f by 1.2 f.
    static QSizeF enclosingSize(qreal fontSize);
    // Paints one mark; `box` is the mark's own box, the shape reaches 0.85 f
    // to its left around the character before it.
    static void paintShape(QPainter &p, EnclosingShape shape, const QRectF &box, qreal fontSize,
                           const QColor &color);
    // Where marks were painted last time, for tests and tools.
    QList<std::pair<EnclosingShape, QRectF>> paintedMarks() const { return m_painted; }

protected:
    QString displayText() const override;
    QList<QTextLayout::FormatRange> formatsFor(const QString &display) const override;
    void paintOver(QPainter &p, const Laid &laid, const QPointF &origin) override;

private:
    QList<std::pair<EnclosingShape, QRectF>> m_painted;
};

// Applies the rewrite while the user types and keeps the caret in place.
struct SafeTextFormatter {
    struct Value {
        QString text;
        int selectionStart = -1;
        int selectionEnd = -1;
    };
    static Value formatEditUpdate(const Value &oldValue, const Value &newValue);
    // Rewrites what the user types into these editors.
    static void attach(QLineEdit *edit);
    static void attach(QPlainTextEdit *edit);
};

// Shows an editor's text like SafeText: the enclosing marks are hidden and
// drawn as shapes by SafeTextEdit.
class SafeTextController : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit SafeTextController(QTextDocument *document);

protected:
    void highlightBlock(const QString &text) override;
};

// A text input for user text: the rewrite while typing and the marks drawn
// as shapes. One line unless told otherwise; Enter then submits.
class SafeTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit SafeTextEdit(int lines = 1, QWidget *parent = nullptr);
    QString text() const { return toPlainText(); }
    SafeTextController *controller() const { return m_controller; }

signals:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    SafeTextController *m_controller;
    int m_lines;
};

} // namespace tamvo::app
