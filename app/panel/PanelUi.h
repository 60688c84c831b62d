#pragma once

#include <QLayout>
#include <QList>
#include <QPushButton>

namespace tamvo::app {

// A choice chip: the app's chip look, an optional icon glyph before the
// label. Its owner decides what is selected; a click never unselects it.
class PanelChip : public QPushButton {
    Q_OBJECT
public:
    PanelChip(const QString &label, bool selected, char16_t glyph = 0, QWidget *parent = nullptr);
    void setSelected(bool selected);

private:
    void paintGlyph();
    char16_t m_glyph;
};

// Lays its items out left to right and wraps them onto further lines.
class PanelFlowLayout : public QLayout {
public:
    explicit PanelFlowLayout(QWidget *parent, int spacing);
    ~PanelFlowLayout() override;
    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect &rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    int arrange(const QRect &rect, bool apply) const;
    QList<QLayoutItem *> m_items;
    int m_gap;
};

} // namespace tamvo::app
