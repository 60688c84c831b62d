#pragma once

#include "ui/FlowLayout.h"
#include "ui/UiButtons.h"

namespace tamvo::app {

// A choice chip with an optional icon glyph before the label. Its owner
// decides what is selected; a click never unselects it.
class PanelChip : public Chip {
    Q_OBJECT
public:
    PanelChip(const QString &label, bool selected, char16_t glyph = 0, QWidget *parent = nullptr);
    void setSelected(bool selected);

private:
    void paintGlyph();
    char16_t m_glyph;
};

// The panel's rows of chips: the app's flow layout, one gap both ways.
class PanelFlowLayout : public FlowLayout {
public:
    PanelFlowLayout(QWidget *parent, int spacing) : FlowLayout(parent, spacing, spacing) {}
};

} // namespace tamvo::app
