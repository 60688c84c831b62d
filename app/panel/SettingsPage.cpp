/*
 * Shows one tab's page at a time next to a chooser whose shape follows the width of the body. A
 * resize of the body reaches eventFilter, which rebuilds the chooser when the width crosses
 * listFrom; a press in the chooser goes to select, which asks Ui::leaveDirty and, if allowed,
 * changes m_tab and rebuilds chooser and page from it. Old widgets are hidden at once and deleted
 * later, because the press being handled may come from one of them. TwoViews is a simpler switch
 * of the same kind, with a fixed row of chips.
 */
#include "panel/SettingsPage.h"

#include "core/I18n.h"
#include "panel/PanelUi.h"
#include "ui/Theme.h"
#include "ui/UiPanels.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>

namespace tamvo::app {

namespace {

// A 1-pixel line in the palette's border colour.
class SettingsDivider : public QWidget {
public:
    SettingsDivider(bool vertical, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("settingsDivider"));
        if (vertical)
            setFixedWidth(1);
        else
            setFixedHeight(1);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The colour is looked up at each paint, so a repaint is enough to show a changed palette.
        p.fillRect(rect(), TamvoPalette::of(this).border);
    }
};

} // namespace

// The item list must not be empty, as its first entry is the fallback when `tab` matches no key.
// The body, its layout and the holder have to exist before rebuildChooser and showTab run at the
// end.
SettingsPage::SettingsPage(QList<PanelItem> items, const QString &tab, QWidget *parent)
    : QWidget(parent), m_items(std::move(items))
{
    setObjectName(QStringLiteral("settingsPage"));
    m_tab = m_items.first().key;
    for (const PanelItem &item : m_items)
        if (item.key == tab)
            m_tab = tab;
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("settingsBody"));
    m_bodyLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    m_holder = new QWidget(m_body);
    m_holder->setObjectName(QStringLiteral("settingsTab"));
    PanelEmbed::mark(m_holder);
    auto *holderLayout = new QVBoxLayout(m_holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->addWidget(m_holder, 1);
    m_body->installEventFilter(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new PageFrame(t(QStringLiteral("Configurações")), {}, m_body));
    rebuildChooser();
    showTab();
}

// With listFrom at 760, a body 760 wide gets the list and one of 759 the chips. The event is only
// observed and still goes on to the body.
bool SettingsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_body && event->type() == QEvent::Resize) {
        // Laid out by the width the body gets, not by the window's.
        const bool listed = m_body->width() >= listFrom;
        if (listed != m_listed || !m_chooserBuilt) {
            m_listed = listed;
            rebuildChooser();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Replaces the chooser and its divider to suit m_tab and m_listed, which must be set before the
// call. The page in the holder is not touched, so a change of width keeps what was typed in it.
void SettingsPage::rebuildChooser()
{
    // While the body has no width the flag stays false, which makes the next resize build again
    // even if the choice of form is unchanged.
    m_chooserBuilt = m_body->width() > 0;
    if (m_chooser) {
        m_chooser->hide();
        m_chooser->deleteLater();
    }
    if (m_divider) {
        m_divider->hide();
        m_divider->deleteLater();
    }
    // The buttons' callbacks hold the page weakly and do nothing once it is gone.
    QPointer<SettingsPage> self(this);
    const auto chooseTab = [self](const QString &key) {
        return [self, key] {
            if (self)
                self->select(key);
        };
    };
    if (m_listed) {
        auto *list = new QWidget(m_body);
        list->setObjectName(QStringLiteral("settingsList"));
        list->setFixedWidth(listWidth);
        auto *entries = new QVBoxLayout(list);
        entries->setContentsMargins(16, 12, 8, 16);
        entries->setSpacing(2);
        for (const PanelItem &item : m_items)
            entries->addWidget(new PanelMenuButton({item.icon, item.label, false, item.key == m_tab, nullptr,
                                                    chooseTab(item.key)},
                                                   list));
        entries->addStretch(1);
        m_bodyLayout->setDirection(QBoxLayout::LeftToRight);
        m_chooser = list;
        m_divider = new SettingsDivider(true, m_body);
    } else {
        auto *scroll = new QScrollArea(m_body);
        scroll->setObjectName(QStringLiteral("settingsChips"));
        scroll->setFixedHeight(48);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidgetResizable(true);
        auto *strip = new QWidget;
        auto *row = new QHBoxLayout(strip);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(8);
        for (const PanelItem &item : m_items) {
            auto *chip = new PanelChip(item.label, item.key == m_tab, item.icon, strip);
            chip->setObjectName(QStringLiteral("settingsChip_") + item.key);
            const QString key = item.key;
            connect(chip, &QPushButton::clicked, chip, [self, chip, key, chooseTab] {
                // The chip's mark is set to match the open tab before the guard is asked. If the
                // change is refused, the strip still agrees with the page; if it is allowed, the
                // whole strip is built again.
                chip->setSelected(self && self->m_tab == key);
                chooseTab(key)();
            });
            row->addWidget(chip, 0, Qt::AlignVCenter);
        }
        row->addStretch(1);
        // The scroll area takes ownership of the strip. Scrolling to the chosen chip waits for the
        // next turn of the event loop, as the chips have no final positions until the layout has
        // run.
        scroll->setWidget(strip);
        // The chosen tab's chip in view.
        if (auto *chosen = strip->findChild<QWidget *>(QStringLiteral("settingsChip_") + m_tab))
            QTimer::singleShot(0, scroll, [scroll, chosen] { scroll->ensureWidgetVisible(chosen, 12, 0); });
        m_bodyLayout->setDirection(QBoxLayout::TopToBottom);
        m_chooser = scroll;
        m_divider = new SettingsDivider(false, m_body);
    }
    // Positions 0 and 1 put the new pair ahead of the holder. The old pair may still be in the
    // layout awaiting deletion, but hidden widgets take no room there.
    m_bodyLayout->insertWidget(0, m_chooser);
    m_bodyLayout->insertWidget(1, m_divider);
}

// Pages are built at each visit and not kept, so returning to a tab starts afresh. The loop does
// not stop at a match, so item keys must be unique.
void SettingsPage::showTab()
{
    if (m_page) {
        m_page->hide();
        m_page->deleteLater();
    }
    for (const PanelItem &item : m_items) {
        if (item.key != m_tab)
            continue;
        QWidget *page = item.builder();
        m_holder->layout()->addWidget(page);
        m_page = page;
    }
}

// `done` runs whatever the outcome: at once when the tab is already open, otherwise with the
// guard's answer, yes or no. A caller that needs to know can compare tab() with the key it asked
// for.
void SettingsPage::select(const QString &key, std::function<void()> done)
{
    const auto finish = [done] {
        if (done)
            done();
    };
    if (key == m_tab) {
        finish();
        return;
    }
    QPointer<SettingsPage> self(this);
    Ui::leaveDirty(this, [self, key, finish](bool leave) {
        if (leave && self) {
            // Set first, because both calls below read m_tab.
            self->m_tab = key;
            self->rebuildChooser();
            self->showTab();
        }
        finish();
    });
}

bool SettingsPage::handleBack()
{
    if (!Ui::panelDirty()->value())
        return false;
    // Refused while edits are unsaved: once the guard allows leaving, the
    // stack that holds the page is asked again.
    QPointer<SettingsPage> self(this);
    Ui::leaveDirty(this, [self](bool leave) {
        if (!leave || !self)
            return;
        // The second attempt is posted so that it runs after the guard's callback has returned,
        // and it is dropped if the page dies first.
        QTimer::singleShot(0, self, [self] {
            if (Navigator *nav = self ? Navigator::nearest(self) : nullptr)
                nav->back();
        });
    });
    return true;
}

// ---- TwoViews ---------------------------------------------------------------------

TwoViews::TwoViews(QList<View> views, QWidget *parent) : QWidget(parent), m_views(std::move(views))
{
    setObjectName(QStringLiteral("twoViews"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *chips = new QWidget(this);
    chips->setObjectName(QStringLiteral("twoViewsChips"));
    auto *flow = new PanelFlowLayout(chips, 8);
    flow->setContentsMargins(20, 14, 20, 0);
    // m_chips gets the same order as m_views, which lets choose use one index for both.
    for (int i = 0; i < m_views.size(); ++i) {
        auto *chip = new PanelChip(m_views[i].first, i == 0, 0, chips);
        chip->setObjectName(QStringLiteral("twoViewsChip%1").arg(i));
        connect(chip, &QPushButton::clicked, this, [this, i] { choose(i); });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    column->addWidget(chips);
    m_holder = new QWidget(this);
    auto *holderLayout = new QVBoxLayout(m_holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_holder, 1);
    // The first view is built right away, so the list needs at least one entry. This matches
    // m_index starting at 0 and the first chip being created selected.
    m_page = m_views.first().second();
    holderLayout->addWidget(m_page);
}

void TwoViews::choose(int index)
{
    // The marks are set before the early return, so pressing the chip of the open view leaves it
    // selected.
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setSelected(i == index);
    if (index == m_index || index < 0 || index >= m_views.size())
        return;
    m_index = index;
    if (m_page) {
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = m_views[index].second();
    m_holder->layout()->addWidget(m_page);
}

} // namespace tamvo::app
