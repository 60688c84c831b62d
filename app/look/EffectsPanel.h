#pragma once

#include "look/LiveFx.h"
#include "ui/Photo.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLineEdit;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace tamvo::app {

class LivePublisher;
class FxSlider;
class FxTextButton;

// The sheet in which the streamer chooses the camera look: presets, beauty,
// makeup, filters, stickers, background and framing. Every choice is written
// into the look (or the studio's effects state) and then reported through
// `onChanged`; the look is stored when the panel closes.
class EffectsPanel : public QWidget {
    Q_OBJECT
public:
    using Changed = std::function<void()>;

    EffectsPanel(LiveFxState *fxState, LivePublisher *publisher, Changed onChanged, QWidget *parent = nullptr);
    ~EffectsPanel() override;

    // Shows the panel as a sheet at the bottom of the context's window, over
    // a transparent barrier that closes it; `closed` runs once it has closed.
    static EffectsPanel *open(QWidget *context, LiveFxState *fxState, LivePublisher *publisher, Changed onChanged,
                              std::function<void()> closed = {});

    // The tabs this panel offers, in order.
    QStringList tabs() const;
    QString tab() const { return m_tab; }
    void setTab(const QString &tab);
    static QString tabLabel(const QString &tab);
    bool attached() const;
    bool comparing() const { return m_comparing; }

    // Closes the sheet (sending compare off, then storing the look).
    void close();

    // The photo library picker (tests put in their own).
    static void setPicker(Photo::Picker picker);

    // Selection state, for the tabs' builders.
    QString beautyKey = QStringLiteral("smooth");
    QString makeupPart = QStringLiteral("looks");
    QString category = QStringLiteral("popular");
    bool searching = false;
    QString searchText;

    // Content heights by tab.
    static int contentHeight(const QString &tab);

signals:
    void closed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend struct EffectsTabs;
    void rebuild();
    void refresh();
    void changed(const std::function<void()> &change);
    void select(const std::function<void()> &change);
    void reset();
    void setComparing(bool on);
    // While the panel is open the host keeps its renderer ready, so the
    // first frame after a choice already carries the look.
    void holdRenderer(bool on);
    void pickPhoto();
    void buildHeader();
    void buildSliderRow();

    LiveFxState *m_fxState;
    QPointer<LivePublisher> m_publisher;
    Changed m_onChanged;
    QString m_tab;
    bool m_comparing = false;
    bool m_closed = false;
    bool m_picking = false;
    bool m_holdingRenderer = false;

    QVBoxLayout *m_root;
    QWidget *m_sliderRow;
    QHBoxLayout *m_sliderLayout;
    QWidget *m_card;
    QWidget *m_tabRow;
    QWidget *m_content;
    QWidget *m_compare = nullptr;
    QLineEdit *m_search = nullptr;
    QList<FxTextButton *> m_tabButtons;
    std::function<void()> m_sliderSync;
    std::function<bool()> m_sliderShown;
    int m_scrollKeep = 0;
};

} // namespace tamvo::app
