#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace tamvo::app {

class EffectsPanel;

// The content and the slider of each tab of the effects panel.
struct EffectsTabs {
    static QWidget *build(EffectsPanel *panel, const QString &tab);
    // The slider row's control for the tab, or null; `sync` brings it up to
    // date and `shown` says whether it shows now.
    static QWidget *slider(EffectsPanel *panel, const QString &tab, std::function<void()> *sync,
                           std::function<bool()> *shown);

private:
    static QWidget *effects(EffectsPanel *panel);
    static QWidget *beauty(EffectsPanel *panel);
    static QWidget *makeup(EffectsPanel *panel);
    static QWidget *filters(EffectsPanel *panel);
    static QWidget *stickers(EffectsPanel *panel);
    static QWidget *background(EffectsPanel *panel);
    static QWidget *camera(EffectsPanel *panel);
};

} // namespace tamvo::app
