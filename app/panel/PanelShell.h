#pragma once

#include "ui/Navigator.h"
#include "ui/Ui.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QVariantAnimation;

namespace tamvo::app {

// One section of a panel: its page is built afresh each time it is shown.
struct PanelItem {
    QString key;
    char16_t icon = 0;
    QString label;
    std::function<QWidget *()> builder;
    // The shell shows the page under an app bar titled with the label.
    bool appBar = false;
    IntNotifier *badge = nullptr;
};

// One entry of the panel menu and of the settings list.
class PanelMenuButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Options {
        char16_t icon = 0;
        QString label;
        bool compact = false;
        bool selected = false;
        IntNotifier *badge = nullptr;
        std::function<void()> onTap;
    };
    explicit PanelMenuButton(const Options &options, QWidget *parent = nullptr);
    bool isSelected() const { return m_o.selected; }
    bool isCompact() const { return m_o.compact; }
    QString label() const { return m_o.label; }
    int badgeCount() const { return m_o.badge ? m_o.badge->value() : 0; }
    // Where the badge is drawn (empty without one).
    QRectF badgeBox() const;
    QSize sizeHint() const override;

    static constexpr int height = 42;
    static constexpr int compactWidth = 52;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QRectF iconBox() const;
    Options m_o;
    QVariantAnimation *m_fade = nullptr;
};

class PanelShell;

// The marker above a panel's pages that carries the shell's `go`.
namespace PanelNav {
void mark(QWidget *place, PanelShell *shell);
// Opens a section of the panel above `context`; false (and nothing happens)
// outside a panel. `done` runs when the navigation is over.
bool open(QWidget *context, const QString &key, std::function<void()> done = {});
} // namespace PanelNav

// The frame of both panels: on wide windows a menu column beside a content
// area with a page stack of its own; on narrow ones one page whose drawer
// holds the menu, whose body is the first section and over which every
// other section is pushed. Every change of section passes the
// unsaved-changes guard.
class PanelShell : public QWidget, public Navigator::BackHandler {
    Q_OBJECT
public:
    struct Config {
        QString title;
        std::optional<QString> subtitle;
        QString initial = QStringLiteral("home");
        QList<PanelItem> items;
        QList<PanelItem> settings;
    };
    explicit PanelShell(Config config, QWidget *parent = nullptr);

    void go(const QString &key, std::function<void()> done = {});
    const PanelItem *find(const QString &key) const;
    QWidget *page(const QString &key, const QString &tab);
    // Leaves the panel for the app (after the guard).
    void back(std::function<void()> done = {});
    bool handleBack() override;

    const Config &config() const { return m_config; }
    QString current() const { return m_current; }
    QString settingsTab() const { return m_tab; }
    bool isWide() const { return m_wide; }
    bool isCompact() const { return m_compact; }
    // The wide layout's content page stack (null in the narrow layout).
    Navigator *content() const { return m_content; }
    QWidget *menuColumn() const { return m_menuColumn; }
    bool isDrawerOpen() const;
    void openDrawer();
    void closeDrawer();

    static constexpr int margin = 14;
    static constexpr int fullMenuWidth = 248;
    static constexpr int compactMenuWidth = 76;
    static constexpr int compactBelow = 1180;
    static constexpr int drawerWidth = 280;

signals:
    // After every change of section in the wide layout.
    void sectionShown(const QString &key);

protected:
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void relayout();
    void buildWide();
    void buildNarrow();
    void rebuildMenu();
    void rebuildDrawer();
    void rebuildContent();
    QWidget *menu(bool compact, bool drawer);
    QWidget *bodyOf();

    Config m_config;
    QString m_current;
    QString m_tab;
    std::optional<bool> m_wide0;
    bool m_wide = false;
    bool m_compact = false;
    bool m_started = false;
    // The leave guard was asked about going narrow (and not yet agreed).
    bool m_guarding = false;
    QPointer<QWidget> m_layoutRoot;
    QPointer<QWidget> m_menuSlot;
    QPointer<QWidget> m_menuColumn;
    QPointer<QWidget> m_contentFrame;
    QPointer<Navigator> m_content;
    QPointer<QWidget> m_drawer;
};

} // namespace tamvo::app
