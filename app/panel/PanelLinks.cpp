/*
 * Keeps one PanelLinks for the whole run: set replaces it entirely and get returns that same
 * object.
 */
#include "panel/PanelLinks.h"

namespace tamvo::app {

namespace {
PanelLinks &panelLinksHeld()
{
    static PanelLinks links;
    return links;
}
} // namespace

void PanelLinks::set(PanelLinks links)
{
    panelLinksHeld() = std::move(links);
}

const PanelLinks &PanelLinks::get()
{
    return panelLinksHeld();
}

} // namespace tamvo::app
