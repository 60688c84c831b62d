#pragma once

#include "panel/PanelShell.h"

#include <QPair>
#include <QPointer>
#include <QWidget>

class QBoxLayout;

namespace tamvo::app {

// The panel's settings section: its tabs as a list beside the tab's page on
// wide bodies, as a strip of chips above it on narrow ones. A change of tab
// and leaving the page pass the unsaved-changes guard.
class SettingsPage : public QWidget, public Navigator::BackHandler {
    Q_OBJECT
public:
    SettingsPage(QList<PanelItem> items, const QString &tab, QWidget *parent = nullptr);
    void select(const QString &key, std::function<void()> done = {});
    QString tab() const { return m_tab; }
    // The page of the tab on show.
    QWidget *tabPage() const { return m_page; }
    bool isListed() const { return m_listed; }
    bool handleBack() override;

    static constexpr int listFrom = 760;
    static constexpr int listWidth = 224;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showTab();
    void rebuildChooser();

    QList<PanelItem> m_items;
    QString m_tab;
    bool m_listed = true;
    bool m_chooserBuilt = false;
    QWidget *m_body = nullptr;
    QBoxLayout *m_bodyLayout = nullptr;
    QPointer<QWidget> m_chooser;
    QPointer<QWidget> m_divider;
    QWidget *m_holder = nullptr;
    QPointer<QWidget> m_page;
};

// Two or more labelled pages behind a row of chips, one on show; each switch
// builds the chosen page afresh.
class TwoViews : public QWidget {
    Q_OBJECT
public:
    using View = QPair<QString, std::function<QWidget *()>>;
    explicit TwoViews(QList<View> views, QWidget *parent = nullptr);
    int index() const { return m_index; }
    QWidget *viewPage() const { return m_page; }
    void choose(int index);

private:
    QList<View> m_views;
    int m_index = 0;
    QList<class PanelChip *> m_chips;
    QWidget *m_holder = nullptr;
    QPointer<QWidget> m_page;
};

} // namespace tamvo::app
