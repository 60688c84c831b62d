#pragma once

#include "ui/UiButtons.h"

#include <optional>

class QVBoxLayout;

namespace tamvo::app {

class Navigator;
class TextView;

// A card: rounded 22, a 1-px border, the surface colour or a gradient, its
// child inside the padding; with a tap action the whole card reacts.
class Panel : public QWidget {
    Q_OBJECT
public:
    explicit Panel(QWidget *child = nullptr, QWidget *parent = nullptr);
    void setChild(QWidget *child);
    void setPadding(int padding);
    void setGradient(const std::optional<TamvoGradient> &gradient);
    void setTapAction(Action action);
    bool isTappable() const { return bool(m_action); }

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QVBoxLayout *m_layout = nullptr;
    std::optional<TamvoGradient> m_gradient;
    Action m_action;
    bool m_pressed = false;
};

// A settings row on a panel: the title (and a muted line under it when
// given), the switch at its end; a tap anywhere on the row is a tap on the
// switch.
Panel *switchTile(const QString &title, SwitchButton *box, const QString &subtitle = {}, QWidget *parent = nullptr);

// A 1-px line between rows in the palette's border colour, as every list
// of the app divides its rows.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

// A section heading in the display face with an optional trailing element.
class SectionTitle : public QWidget {
    Q_OBJECT
public:
    explicit SectionTitle(const QString &title, QWidget *trailing = nullptr, QWidget *parent = nullptr);
};

// What a list shows when it has nothing: an icon in a disc, a title, an
// optional body and an optional action element.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(char16_t icon, const QString &title, const QString &body = {}, QWidget *action = nullptr,
               QWidget *parent = nullptr);
};

// One figure of a dashboard: icon tile, label, value, optional hint.
class StatTile : public Panel {
    Q_OBJECT
public:
    struct Options {
        QString label{};
        QString value{};
        char16_t icon = 0;
        std::optional<QColor> color{}; // the palette's orange when absent
        QString hint{};
        Action tap{};
    };
    explicit StatTile(const Options &options, QWidget *parent = nullptr);
};

// The "AO VIVO" mark on the live gradient.
class LiveBadge : public QWidget {
    Q_OBJECT
public:
    explicit LiveBadge(QWidget *parent = nullptr);
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
};

// The page colour with two soft glows (red top left, orange top right).
class GlowBackground : public QWidget {
    Q_OBJECT
public:
    explicit GlowBackground(QWidget *child = nullptr, QWidget *parent = nullptr);
    void setChild(QWidget *child);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QVBoxLayout *m_layout = nullptr;
};

// Centres its child and limits it to a maximum width.
class Contained : public QWidget {
    Q_OBJECT
public:
    explicit Contained(QWidget *child, int maxWidth = Tokens::containedWidth, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_child->hasHeightForWidth(); }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QWidget *m_child;
    int m_maxWidth;
};

// The marker the admin panel's settings page puts around the page it shows.
namespace PanelEmbed {
void mark(QWidget *widget);
bool of(const QWidget *place);
} // namespace PanelEmbed

// The frame of a settings-style page: an app bar with the title and actions
// above the body; inside the admin panel no app bar, only the actions.
class PageFrame : public QWidget {
    Q_OBJECT
public:
    PageFrame(const QString &title, const QList<QWidget *> &actions, QWidget *body, QWidget *parent = nullptr);
    bool hasAppBar() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    void refreshChrome();
    Navigator *navigator() const;
    QWidget *m_appBar = nullptr;
    QWidget *m_actionRow = nullptr;
    QWidget *m_back = nullptr;
    bool m_hasActions = false;
};

} // namespace tamvo::app
