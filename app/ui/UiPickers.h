#pragma once

#include "ui/UiBase.h"

#include <QAbstractButton>

class QMenu;
class QPushButton;

namespace tamvo::app {

// The language pill: icon, the current language (its code when compact, else
// its name) and a menu of the three languages.
class LanguageButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit LanguageButton(bool compact = false, QWidget *parent = nullptr);
    QString shownLanguage() const;
    // The menu a tap opens; the caller owns it.
    QMenu *buildMenu();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_compact;
};

// Three chips for the theme mode: "Escuro", "Claro", "Automático".
class ThemeModePicker : public QWidget {
    Q_OBJECT
public:
    explicit ThemeModePicker(QWidget *parent = nullptr);
    QPushButton *chip(ThemeMode mode) const;

private:
    void refresh();
    QList<std::pair<ThemeMode, QPushButton *>> m_chips;
};

} // namespace tamvo::app
