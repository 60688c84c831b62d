#pragma once

#include "ui/Ui.h"

#include <QAbstractButton>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <functional>

class QTimer;
class QVBoxLayout;

namespace tamvo::app {

// One tab of Home as the bars and the rail show it.
struct HomeTab {
    QString label;
    char16_t selectedIcon = 0;
    char16_t icon = 0;
    IntNotifier *badge = nullptr;
};

// An entry of the side rail: 44 high; compact it is the icon alone in 52
// with the label as tooltip, wide the icon, the label and the badge at the end.
class HomeRailButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Options {
        char16_t icon = 0;
        QString label;
        bool compact = false;
        bool selected = false;
        bool outlined = false;
        IntNotifier *badge = nullptr;
        std::function<void()> tap;
    };
    explicit HomeRailButton(const Options &options, QWidget *parent = nullptr);
    bool isSelected() const { return m_o.selected; }
    QString label() const { return m_o.label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    Options m_o;
    bool m_hover = false;
};

// The create button on the live gradient with a white plus, and the word
// when a label is given.
class HomeCreateButton : public QAbstractButton {
    Q_OBJECT
public:
    HomeCreateButton(const QString &label, QSize size, QWidget *parent = nullptr);
    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_label;
    QSize m_size;
};

// One broadcast on air in the rail; a tap opens it.
class HomeRailLive : public QAbstractButton {
    Q_OBJECT
public:
    HomeRailLive(const QJsonObject &live, bool compact, QWidget *parent = nullptr);
    QJsonObject live() const { return m_live; }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    QJsonObject m_live;
    bool m_hover = false;
};

// Home's side rail on wide windows: the logo, search, the tabs, "Postar",
// the broadcasts on air (loaded now and every 45 s while the rail exists)
// and the menu footer with the profile, admin and agency entries.
class HomeRail : public QWidget {
    Q_OBJECT
public:
    static constexpr int compactWidth = 76;
    static constexpr int wideWidth = 236;
    // The broadcasts the rail asks for, and the most it shows.
    static constexpr int kRailLives = 12;

    HomeRail(bool compact, int index, const QList<HomeTab> &tabs, std::function<void(int)> onSelect,
             std::function<void()> onCreate, QWidget *parent = nullptr);

    // Takes Home's current state; rebuilds only when something changed.
    void configure(bool compact, int index, const QList<HomeTab> &tabs);
    bool isCompact() const { return m_compact; }
    // One refresh of the broadcasts.
    void load();
    const QList<QJsonObject> &rows() const { return m_rows; }

    // The rail's label of one agency of the user's `count` agencies.
    static QString agencyLabel(const QJsonObject &agency, int count);

private:
    void rebuild();

    bool m_compact;
    int m_index;
    QList<HomeTab> m_tabs;
    std::function<void(int)> m_onSelect;
    std::function<void()> m_onCreate;
    QList<QJsonObject> m_rows;
    QTimer *m_timer;
    QPointer<QWidget> m_content;
    QVBoxLayout *m_layout;
};

} // namespace tamvo::app
