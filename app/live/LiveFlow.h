#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>

class QPainter;

namespace tamvo::app {

// A small inline layout for the live screens' lines: words in their own
// font and colour and fixed boxes (badges, gift pictures) wrapped greedily
// into lines. Cheap to lay out once and paint many times.
class LiveFlow {
public:
    using BoxPainter = std::function<void(QPainter &, const QRectF &)>;
    struct TextStyle {
        QFont font;
        QColor color;
        qreal shadowAlpha = 0; // a soft black shadow under the text, 0 for none
        qreal shadowBlur = 4;
        qreal contourAlpha = 0; // a tight dark contour over bright video, 0 for none
    };

    // User text goes through the mark rewrite: enclosing marks become drawn
    // shapes. Other text is taken as it stands.
    void addText(const QString &text, const TextStyle &style);
    void addUserText(const QString &text, const TextStyle &style);
    void addBox(const QSizeF &size, BoxPainter paint, const QString &name = {});
    void addSpace(qreal width);
    bool isEmpty() const { return m_atoms.isEmpty(); }

    // At most this many lines; a cut text ends with an ellipsis (0: no cap).
    void setMaxLines(int lines) { m_maxLines = lines; }
    bool isCut() const { return m_cut; }
    // Wraps into lines no wider than `width`; returns the height.
    qreal layout(qreal width);
    qreal height() const { return m_height; }
    qreal usedWidth() const { return m_usedWidth; }
    int lineCount() const { return m_lines; }
    void paint(QPainter &p, const QPointF &origin) const;
    // Where named boxes landed at the last layout (tests and hit tests).
    QList<std::pair<QString, QRectF>> boxes() const;
    // The plain text of the words, for tests and accessibility.
    QString plainText() const;

private:
    struct Atom {
        QString text;          // a word with its trailing blanks, empty for a box
        int style = -1;        // index into m_styles for words
        QSizeF size;           // measured size
        BoxPainter paint;      // boxes and drawn marks
        QString name;
        bool breakable = true; // a line may end after it
        QPointF at;            // top left after layout
        int line = 0;
    };
    void addWord(const QString &word, int style);
    QList<Atom> m_atoms;
    QList<TextStyle> m_styles;
    QList<qreal> m_ascent;
    qreal m_height = 0;
    qreal m_usedWidth = 0;
    int m_lines = 0;
    int m_maxLines = 0;
    bool m_cut = false;
};

} // namespace tamvo::app
