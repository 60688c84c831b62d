#pragma once

#include "ui/Ui.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QVariantAnimation;

namespace tamvo::app {

// One action of a side menu's footer, shown as an icon with a tooltip.
struct MenuAction {
    char16_t icon = 0;
    QString label;
    std::function<void()> onTap;
    bool selected = false;
    IntNotifier *badge = nullptr;
};

// The icon button of one MenuAction: 40 by 40, orange and on `surface2`
// while selected, with an optional count badge over its top right corner.
class MenuIconButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit MenuIconButton(const MenuAction &action, std::optional<QColor> color = {}, QWidget *parent = nullptr);
    const MenuAction &action() const { return m_a; }
    void setGlyph(char16_t glyph);
    // Where the badge is drawn (empty without one).
    QRectF badgeBox() const;
    QSize sizeHint() const override { return {size, size}; }
    static constexpr int size = 40;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QRectF iconBox() const;
    MenuAction m_a;
    std::optional<QColor> m_color;
    QVariantAnimation *m_fade = nullptr;
};

// The foot of a side menu: the signed-in user, the notifications with the
// unseen-activity badge, the theme switch and the caller's actions, and
// the sign-out. Compact it is one centred column of icons.
class MenuFooter : public QWidget {
    Q_OBJECT
public:
    MenuFooter(bool compact, const QList<MenuAction> &actions, QWidget *parent = nullptr);
    // Opens the activity feed above everything (never inside a panel).
    static void notifications(QWidget *context);
    bool isCompact() const { return m_compact; }

private:
    QWidget *iconFor(const MenuAction &action, const QString &name, std::optional<QColor> color = {});
    bool m_compact;
};

} // namespace tamvo::app
