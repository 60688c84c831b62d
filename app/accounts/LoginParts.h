#pragma once

#include "ui/UiBase.h"

#include <QWidget>
#include <functional>

class QJsonObject;
class QLayout;
class QToolButton;

namespace tamvo::app {

class AuthLayout;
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
// Posts `body` to `path` and starts the session the reply holds; a failure is
// shown on `page`. `done` runs while `page` exists, with whether it signed in.
void signIn(QWidget *page, const QString &path, const QJsonObject &body, std::function<void(bool ok)> done);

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
// The muted subtitle those narrow pages put over the form.
TextView *narrowSubtitle(const QString &text, const QString &name);
// Fills `page` with the frame of an account screen around `form`, which the
// page keeps (hidden until a frame takes it): `title` and `subtitle` head the
// wide form pane, `narrow` builds the narrow page (again each time the window
// crosses the wide width, so it translates its own texts).
AuthLayout *frame(QWidget *page, QWidget *form, const QString &title, const QString &subtitle, bool back,
                  std::function<QWidget *()> narrow);

// The sign-up and completion screens' frame: `title` over the wide pane and
// `barTitle` on the narrow page's bar, both with `subtitle` (texts in
// Portuguese, translated each time a frame is built).
AuthLayout *signUpFrame(QWidget *page, QWidget *form, const QString &title, const QString &barTitle,
                        const QString &subtitle, bool language, const QString &subtitleName);
// A new form named `name` with its column, without margins or spacing.
struct FormColumn {
    QWidget *form;
    QVBoxLayout *col;
};
FormColumn formColumn(const QString &name);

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
