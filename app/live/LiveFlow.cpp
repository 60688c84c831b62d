/*
 * Lays out mixed text, drawn marks and boxes as wrapped lines and paints them. The add methods
 * turn content into a list of measured atoms, layout() gives each a line and position, and paint()
 * draws from those. Content must therefore be complete before layout(), and layout() must run
 * before paint(). layout() also rewrites the atom list: cut words stay cut and atoms dropped by
 * the line cap are gone, so a later call with a wider width does not bring them back.
 */
#include "live/LiveFlow.h"

#include "live/Level.h"
#include "ui/SafeText.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tamvo::app {

void LiveFlow::addText(const QString &text, const TextStyle &style)
{
    if (text.isEmpty())
        return;
    // m_styles and m_ascent grow together, so one index serves both.
    m_styles.append(style);
    const int index = int(m_styles.size()) - 1;
    const QFontMetricsF fm(style.font);
    m_ascent.append(fm.ascent());
    // Words keep their trailing blanks so that widths add up.
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        const bool blank = text.at(i).isSpace();
        const bool nextIsWord = i + 1 < text.size() && !text.at(i + 1).isSpace();
        // Cuts only where a blank is followed by a word: "Hi  big world" gives "Hi  ", "big " and
        // "world".
        if (blank && nextIsWord) {
            addWord(text.mid(start, i + 1 - start), index);
            start = i + 1;
        }
    }
    if (start < text.size())
        addWord(text.mid(start), index);
}

// Splits the text into spans; plain spans go through addText() and each mark becomes an atom with
// its own painter.
void LiveFlow::addUserText(const QString &text, const TextStyle &style)
{
    for (const SafeSpan &span : SafeText::safeSpans(text)) {
        if (!span.mark) {
            addText(span.text, style);
            continue;
        }
        // pixelSize() is -1 for a font set in points, so the point size is used then.
        const qreal fontSize = style.font.pixelSize() > 0 ? style.font.pixelSize() : style.font.pointSizeF();
        const EnclosingShape shape = *span.mark;
        const QColor color = style.color;
        Atom a;
        a.size = SafeText::enclosingSize(fontSize);
        a.paint = [shape, fontSize, color](QPainter &p, const QRectF &box) {
            SafeText::paintShape(p, shape, box, fontSize, color);
        };
        // No line may end right after a mark, which keeps it together with the text that follows.
        a.breakable = false;
        m_atoms.append(a);
    }
}

// The word must not be empty, since its last character is read; addText() sees to that.
void LiveFlow::addWord(const QString &word, int style)
{
    Atom a;
    a.text = word;
    a.style = style;
    const QFontMetricsF fm(m_styles.at(style).font);
    a.size = QSizeF(fm.horizontalAdvance(word), fm.height());
    // A word without a trailing blank stays joined to the next atom, so a name and a colon added
    // separately are not torn apart.
    a.breakable = word.back().isSpace();
    m_atoms.append(a);
}

void LiveFlow::addBox(const QSizeF &size, BoxPainter paint, const QString &name)
{
    Atom a;
    a.size = size;
    a.paint = std::move(paint);
    a.name = name;
    m_atoms.append(a);
}

// Zero height, so a gap never makes its line taller.
void LiveFlow::addSpace(qreal width)
{
    Atom a;
    a.size = QSizeF(width, 0);
    m_atoms.append(a);
}

qreal LiveFlow::layout(qreal width)
{
    // A word wider than the line (a long run without blanks) is cut into
    // pieces that fit, never splitting a surrogate pair. Pieces are measured
    // as their units add up, so a run costs its length, not its square.
    QList<Atom> atoms;
    atoms.reserve(m_atoms.size());
    for (Atom &whole : m_atoms) {
        // Boxes have no text and are never cut. Below 8 px cutting is skipped altogether.
        if (whole.text.isEmpty() || whole.size.width() <= width || width < 8) {
            atoms.append(std::move(whole));
            continue;
        }
        const QFontMetricsF fm(m_styles.at(whole.style).font);
        qsizetype start = 0;
        qreal pieceWidth = 0;
        for (qsizetype c = 0; c < whole.text.size();) {
            const qsizetype n = whole.text.at(c).isHighSurrogate() && c + 1 < whole.text.size() ? 2 : 1;
            const qreal unitWidth = fm.horizontalAdvance(whole.text.mid(c, n));
            // c > start gives every piece at least one character, even one wider than the line. At
            // width 100, ten characters of 30 become pieces of 3, 3, 3 and 1.
            if (c > start && pieceWidth + unitWidth > width) {
                Atom a = whole;
                a.text = whole.text.mid(start, c - start);
                a.size = QSizeF(fm.horizontalAdvance(a.text), fm.height());
                // A line may end after each piece but the last, which keeps the word's own flag.
                a.breakable = true;
                atoms.append(std::move(a));
                start = c;
                pieceWidth = 0;
            }
            pieceWidth += unitWidth;
            c += n;
        }
        Atom last = whole;
        last.text = whole.text.mid(start);
        last.size = QSizeF(fm.horizontalAdvance(last.text), fm.height());
        atoms.append(std::move(last));
    }
    m_atoms = std::move(atoms);
    // First pass: break into lines at breakable atoms.
    QList<int> lineOf(m_atoms.size(), 0);
    int line = 0;
    qreal x = 0;
    m_usedWidth = 0;
    int runStart = 0; // first atom of the unbreakable run being placed
    qreal runX = 0;
    for (int i = 0; i < m_atoms.size(); ++i) {
        const Atom &a = m_atoms.at(i);
        qreal w = a.size.width();
        // Trailing blanks do not count against the line's end.
        if (!a.text.isEmpty() && a.text.back().isSpace()) {
            const QFontMetricsF fm(m_styles.at(a.style).font);
            w = fm.horizontalAdvance(a.text.trimmed());
        }
        // x > 0 lets an atom too wide for any line stay on an empty one instead of leaving blank
        // lines before it.
        if (x + w > width && x > 0) {
            // Move the whole unbreakable run to the next line when it fits there.
            if (runStart < i && runX > 0) {
                ++line;
                x = 0;
                for (int j = runStart; j < i; ++j) {
                    lineOf[j] = line;
                    x += m_atoms.at(j).size.width();
                }
            } else {
                ++line;
                x = 0;
            }
            // The run now starts its line, so a further overflow must not move it again.
            runX = 0;
        }
        lineOf[i] = line;
        x += a.size.width();
        // Trailing blanks count in x and can pass the edge, hence the cap at width.
        m_usedWidth = std::max(m_usedWidth, std::min(x, width));
        if (a.breakable) {
            runStart = i + 1;
            runX = x;
        }
    }
    m_lines = m_atoms.isEmpty() ? 0 : line + 1;
    m_cut = m_maxLines > 0 && m_lines > m_maxLines;
    if (m_cut) {
        // Keep what fits on the last allowed line with room for the ellipsis.
        int keep = 0;
        while (keep < m_atoms.size() && lineOf[keep] < m_maxLines)
            ++keep;
        // The ellipsis takes the style of the text added last, even if that text is cut off. A
        // flow without text gets no ellipsis.
        const int style = m_styles.isEmpty() ? -1 : int(m_styles.size()) - 1;
        const QFontMetricsF fm(style >= 0 ? m_styles.at(style).font : QFont());
        const QString dots = QStringLiteral("\u2026");
        const qreal dotsWidth = fm.horizontalAdvance(dots);
        qreal lastWidth = 0;
        for (int i = 0; i < keep; ++i)
            if (lineOf[i] == m_maxLines - 1)
                lastWidth += m_atoms.at(i).size.width();
        // Removes whole atoms, from the last allowed line only. With widths 40, 35 and 20 and dots
        // of 12, 107 is over 100, so the 20 goes and 87 remains.
        while (keep > 0 && lineOf[keep - 1] == m_maxLines - 1 && lastWidth + dotsWidth > width) {
            lastWidth -= m_atoms.at(keep - 1).size.width();
            --keep;
        }
        m_atoms.resize(keep);
        lineOf.resize(keep);
        if (style >= 0) {
            Atom a;
            a.text = dots;
            a.style = style;
            a.size = QSizeF(dotsWidth, fm.height());
            m_atoms.append(a);
            lineOf.append(m_maxLines - 1);
        }
        m_lines = m_maxLines;
    }
    // Second pass: line heights and positions.
    qreal top = 0;
    int i = 0;
    // Atoms of one line are neighbours in the list, so each round takes one line.
    while (i < m_atoms.size()) {
        const int l = lineOf[i];
        int j = i;
        qreal lineHeight = 0;
        while (j < m_atoms.size() && lineOf[j] == l) {
            lineHeight = std::max(lineHeight, m_atoms.at(j).size.height());
            ++j;
        }
        qreal lx = 0;
        for (int k = i; k < j; ++k) {
            Atom &a = m_atoms[k];
            a.line = l;
            // Centres each atom in the tallest one's height: text 16 high beside a badge 24 high
            // starts 4 lower.
            a.at = QPointF(lx, top + (lineHeight - a.size.height()) / 2);
            lx += a.size.width();
        }
        top += lineHeight;
        i = j;
    }
    m_height = top;
    return m_height;
}

void LiveFlow::paint(QPainter &p, const QPointF &origin) const
{
    for (const Atom &a : m_atoms) {
        const QPointF at = origin + a.at;
        if (a.paint) {
            a.paint(p, QRectF(at, a.size));
        } else if (!a.text.isEmpty()) {
            const TextStyle &s = m_styles.at(a.style);
            // Text is drawn from its baseline, so the ascent is added to the atom's top. Gaps have
            // neither painter nor text and are skipped.
            BadgePaint::shadowedText(p, at + QPointF(0, m_ascent.at(a.style)), a.text, s.font, s.color, s.shadowAlpha,
                                     s.shadowBlur, s.contourAlpha);
        }
    }
}

// Positions are relative to the origin given to paint(). Drawn marks have no name and are left
// out.
QList<std::pair<QString, QRectF>> LiveFlow::boxes() const
{
    QList<std::pair<QString, QRectF>> out;
    for (const Atom &a : m_atoms)
        if (!a.name.isEmpty())
            out.append({a.name, QRectF(a.at, a.size)});
    return out;
}

// Boxes, gaps and drawn marks add nothing. After a cut layout this is the shortened text with its
// ellipsis.
QString LiveFlow::plainText() const
{
    QString out;
    for (const Atom &a : m_atoms)
        out += a.text;
    return out;
}

} // namespace tamvo::app
