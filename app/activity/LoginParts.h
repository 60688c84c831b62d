#pragma once

#include "component/UiBase.h"

#include <QWidget>
#include <functional>

class QLayout;
class QToolButton;

namespace tamvo::app {

class Navigator;
class TextView;

// Pieces the account screens share.
namespace auth {

// The navigator that holds this page (the app's when it is not inside one).
Navigator *navigatorOf(const QWidget *page);
// A successful sign-in, sign-up or completion: Home becomes the only page.
void openHome(const QWidget *from);
// Pushes a page on the navigator that holds `from`.
void push(const QWidget *from, QWidget *page);

// The form of an account screen lives as long as the screen, while the frame
// around it is rebuilt when the window crosses the wide width: this moves it
// into its new place.
void adopt(QWidget *form, QLayout *into);
// Shows the form again each time the frame has taken it into a new layout.
void keepForm(QWidget *frame, QWidget *form);

// The narrow page of the sign-up, completion and recovery screens: an app bar
// with the title (and the language button when asked) over a centred
// scrolling column at most `maxWidth` wide with the muted subtitle and the form.
QWidget *barPage(const QString &title, bool language, TextView *subtitle, int maxWidth, QWidget *form);

// A flat text button; `dim` makes it small and dim.
QToolButton *textButton(const QString &label, ColorRole role, QWidget *parent, const QString &name,
                        qreal size = 14, int weight = 700);
// "Pelo menos 8 caracteres, com letras e números." in the dim colour.
TextView *passwordHint(QWidget *parent);
// The text before the first blank, or all of it.
QString firstWord(const QString &trimmed);

// The rounded orange card above the sign-in fields.
class NoticeCardView : public QWidget {
    Q_OBJECT
public:
    NoticeCardView(char16_t icon, const QString &text, std::function<void()> onClose, QWidget *parent = nullptr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    TextView *m_text;
};

} // namespace auth
} // namespace tamvo::app
