/*
 * Shared pieces for the account screens: navigation from a page, a guarded sign-in request, the
 * frame that moves one form between a wide and a narrow layout, and small styled widgets. A page
 * makes its form with formColumn and passes it to frame or signUpFrame, which parks it hidden
 * until a layout adopts it. From then on, adopt and keepForm see to it that the form is visible
 * wherever it has been moved. signIn runs the request and the session start under one deadline and
 * reports a single yes or no.
 */
#include "accounts/LoginParts.h"

#include "accounts/LiveMock.h"
#include "App.h"
#include "core/Api.h"
#include "core/Deadline.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "ui/AuthLayout.h"
#include "ui/Message.h"
#include "ui/Navigator.h"
#include "ui/UiPanels.h"
#include "ui/UiPickers.h"
#include "ui/UiText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamvo::app::auth {

namespace {
// The sign-in and the session start together (two requests).
constexpr auto kSignInDeadline = std::chrono::seconds(60);
} // namespace

// Climbs from the parent, not the page itself, to the nearest enclosing navigator, so a nested one
// wins over the application's. A null page goes straight to the fallback, and callers still test
// the result for null.
Navigator *navigatorOf(const QWidget *page)
{
    for (QWidget *w = page ? page->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *nav = qobject_cast<Navigator *>(w))
            return nav;
    }
    return App::navigator();
}

// Replaces the whole stack, so going back cannot return to the sign-in pages. The home page is
// requested after the navigator is found, so none is made without a place to put it.
void openHome(const QWidget *from)
{
    if (Navigator *nav = navigatorOf(from))
        nav->replaceAll(App::homePage());
}

// Takes over the page in both cases: without a navigator it is deleted here, so the caller must
// not use the pointer afterwards.
void push(const QWidget *from, QWidget *page)
{
    if (Navigator *nav = navigatorOf(from))
        nav->push(page);
    else
        delete page;
}

// Posts the body, starts the session from the reply and calls done with the outcome. Error details
// stay with Message::guard; done receives the flag alone.
void signIn(QWidget *page, const QString &path, const QJsonObject &body, std::function<void(bool ok)> done)
{
    Message::guard(
        page,
        [page, path, body](std::function<void(const ApiResult &)> finish) {
            // A server that trickles its reply cannot keep the form busy for
            // ever: past the deadline the user sees "no connection".
            struct Progress {
                bool over = false;     // the wait has ended, one way or the other
                bool starting = false; // the session start is under way
            };
            // Shared between the work and the end handler, which run at different times and both
            // outlive this call.
            auto progress = std::make_shared<Progress>();
            Deadline::run(
                page, kSignInDeadline,
                [page, path, body, progress](const Deadline::Finish &end) {
                    Api::post(path, body)->then(page, [page, end, progress](const ApiResult &r) {
                        // A reply arriving after the deadline must not sign the user in behind a
                        // form that has already reported failure. If it comes after 61 seconds,
                        // over has been set since second 60 and no session is started.
                        if (!r.ok() || progress->over) {
                            end(r);
                            return;
                        }
                        progress->starting = true;
                        Session::instance()->start(r.value(), page, [end, progress](const ApiResult &started) {
                            // Reset before end is called, because the end handler reads it to tell
                            // a finished start from an interrupted one. If the start completes at
                            // second 25, starting is false there and the new session is kept.
                            progress->starting = false;
                            end(started.ok() ? ApiResult::success(true) : started);
                        });
                    });
                },
                [finish, progress](const ApiResult &result) {
                    progress->over = true;
                    // Out of time while the session was starting: that start
                    // failed too, and leaves no token.
                    if (progress->starting)
                        Session::instance()->clear();
                    finish(result);
                });
        },
        [done = std::move(done)](bool ok, const QJsonValue &) { done(ok); });
}

// The layout must already be installed on a widget, which becomes the form's new parent. The
// explicit show is needed because frame hid the form, and a change of parent does not undo that.
void adopt(QWidget *form, QLayout *into)
{
    into->addWidget(form);
    form->show();
}

// Shows the form again when the frame gains a child or is shown and the form is found hidden. The
// helper is owned by the frame, while the form is held weakly because it can be destroyed on its
// own.
void keepForm(QWidget *frame, QWidget *form)
{
    class Keeper : public QObject {
    public:
        Keeper(QWidget *frame, QWidget *form) : QObject(frame), m_frame(frame), m_form(form)
        {
            frame->installEventFilter(this);
        }
        bool eventFilter(QObject *, QEvent *e) override
        {
            // A form whose parent is still the page is only parked and has to stay hidden.
            // isHidden is true for a widget that was hidden itself, not for one that merely sits
            // under an invisible parent.
            if ((e->type() == QEvent::ChildAdded || e->type() == QEvent::Show) && m_form
                && m_form->parentWidget() != m_frame->parentWidget() && m_form->isHidden())
                m_form->show();
            return false;
        }

    private:
        QWidget *m_frame;
        QPointer<QWidget> m_form;
    };
    new Keeper(frame, form);
}

// Puts the form in a width-limited scrolling column under a title bar. The subtitle may be null,
// in which case its spacing is left out too; otherwise the column becomes its owner.
QWidget *barPage(const QString &title, bool language, TextView *subtitle, int maxWidth, QWidget *form)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("authNarrowScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("authNarrowColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(20, 8, 20, 24);
    layout->setSpacing(0);
    if (subtitle) {
        subtitle->setParent(column);
        layout->addWidget(subtitle);
        layout->addSpacing(20);
    }
    adopt(form, layout);
    // Takes up the spare height below, so the form stays at the top instead of being spread out.
    layout->addStretch(1);
    auto *contained = new Contained(column, maxWidth);
    contained->setObjectName(QStringLiteral("authNarrowContained"));
    scroll->setWidget(contained);
    QList<QWidget *> actions;
    if (language) {
        auto *lang = new LanguageButton(true);
        lang->setObjectName(QStringLiteral("authLanguage"));
        actions << lang;
    }
    return new PageFrame(title, actions, scroll);
}

TextView *narrowSubtitle(const QString &text, const QString &name)
{
    auto *subtitle = new TextView(text);
    subtitle->setObjectName(name);
    subtitle->setRole(ColorRole::muted);
    subtitle->setTextFont(AppTheme::body(15));
    return subtitle;
}

// The form becomes a child of the page but is not put in the page's layout, so it has an owner
// while neither layout holds it. Hiding it keeps it from being drawn over the page in the
// meantime.
AuthLayout *frame(QWidget *page, QWidget *form, const QString &title, const QString &subtitle, bool back,
                  std::function<QWidget *()> narrow)
{
    form->setParent(page);
    form->hide();
    AuthLayout::Options o;
    o.title = title;
    o.subtitle = subtitle;
    o.back = back;
    // The weak pointer makes this return null, not a dangling address, if the form has been
    // destroyed.
    o.form = [kept = QPointer<QWidget>(form)] { return kept.data(); };
    o.narrow = std::move(narrow);
    auto *layout = new AuthLayout(o, page);
    LiveMock::attach(layout);
    keepForm(layout, form);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(layout);
    return layout;
}

// The strings arrive untranslated. The wide title is translated now, the bar title again each time
// the narrow page is built, so that page uses the language current at that moment. The lambda
// copies its strings because it outlives the references passed in.
AuthLayout *signUpFrame(QWidget *page, QWidget *form, const QString &title, const QString &barTitle,
                        const QString &subtitle, bool language, const QString &subtitleName)
{
    return frame(page, form, t(title), t(subtitle), true, [=, kept = QPointer<QWidget>(form)] {
        return barPage(t(barTitle), language, narrowSubtitle(t(subtitle), subtitleName), 460, kept.data());
    });
}

// The column is owned by the form, but the form has no parent yet, so the caller must give it one,
// as frame does.
FormColumn formColumn(const QString &name)
{
    auto *form = new QWidget;
    form->setObjectName(name);
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    return {form, col};
}

QToolButton *textButton(const QString &label, ColorRole role, QWidget *parent, const QString &name, qreal size,
                        int weight)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(label);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    QFont f = AppTheme::body(size, weight);
    b->setFont(f);
    // Style sheet colours are fixed text, so they are rebuilt on each theme change. With role dim,
    // the enabled and disabled colours come out the same.
    auto restyle = [b, role] {
        b->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; color: %1; padding: 4px 2px; }"
                                        "QToolButton:disabled { color: %2; }")
                             .arg(colorOf(b, role).name(QColor::HexArgb), colorOf(b, ColorRole::dim).name(QColor::HexArgb)));
    };
    restyle();
    // Using the button as context drops the connection when it is deleted, so restyle cannot run
    // on a dead pointer.
    QObject::connect(AppTheme::instance(), &AppTheme::changed, b, restyle);
    return b;
}

// Displays the password rule only; it does not check the input.
TextView *passwordHint(QWidget *parent)
{
    auto *hint = new TextView(t(QStringLiteral("Pelo menos 8 caracteres, com letras e números.")), parent);
    hint->setObjectName(QStringLiteral("passwordHint"));
    hint->setRole(ColorRole::dim);
    hint->setTextFont(AppTheme::body(12.5));
    return hint;
}

// Expects text without leading blanks: "Ana Maria" has its first blank at 3 and gives "Ana", "Ana"
// has none and is returned whole, but " Ana" would give an empty string.
QString firstWord(const QString &trimmed)
{
    const qsizetype blank = trimmed.indexOf(QRegularExpression(QStringLiteral("\\s")));
    return blank < 0 ? trimmed : trimmed.left(blank);
}

NoticeCardView::NoticeCardView(char16_t icon, const QString &text, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("loginNotice"));
    auto *row = new QHBoxLayout(this);
    // The right margin shrinks when there is a close button, because the button brings its own
    // padding: 6 plus the 6 around its glyph makes 12, close to the 14 used without it.
    row->setContentsMargins(14, 12, onClose ? 6 : 14, 12);
    row->setSpacing(10);
    auto *glyph = new IconView(icon, 20, ColorRole::orange, this);
    glyph->setObjectName(QStringLiteral("loginNoticeIcon"));
    row->addWidget(glyph, 0, Qt::AlignTop);
    m_text = new TextView(text, this);
    m_text->setObjectName(QStringLiteral("loginNoticeText"));
    m_text->setTextFont(AppTheme::body(13.5, QFont::DemiBold));
    row->addWidget(m_text, 1);
    if (onClose) {
        auto *close = new QToolButton(this);
        close->setObjectName(QStringLiteral("loginNoticeClose"));
        close->setToolTip(t(QStringLiteral("Cancelar")));
        close->setAutoRaise(true);
        close->setCursor(Qt::PointingHandCursor);
        close->setFixedSize(28, 28);
        close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        auto *x = new IconView(0xe5cd, 16, ColorRole::muted, close);
        // Centres the 16 pixel glyph in the 28 pixel button: (28 - 16) / 2 = 6.
        x->move(6, 6);
        QObject::connect(close, &QToolButton::clicked, this, std::move(onClose));
        row->addWidget(close, 0, Qt::AlignTop);
    }
    followTheme(this);
}

QString NoticeCardView::text() const
{
    return m_text->text();
}

void NoticeCardView::paintEvent(QPaintEvent *)
{
    const TamvoPalette &pal = TamvoPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = pal.orange;
    fill.setAlphaF(0.12);
    QColor line = pal.orange;
    line.setAlphaF(0.35);
    p.setPen(QPen(line, 1));
    p.setBrush(fill);
    // A one pixel pen is centred on its path, so the half pixel inset keeps the stroke inside the
    // widget and on whole pixels. For a width of 100 the path runs from 0.5 to 99.5 and the line
    // covers 0 to 1 and 99 to 100.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Tokens::radiusMd, Tokens::radiusMd);
}

} // namespace tamvo::app::auth
