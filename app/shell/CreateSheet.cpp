/*
 * Shows a dimmed layer over the whole window with a panel of two choices at its bottom edge. A tap
 * on a row, a press outside the panel and the Escape key all end in choose(), which hides the
 * sheet, schedules its deletion and hands the answer to the callback. The sheet is a plain child
 * widget, so it watches its window for resizes and places itself again.
 */
#include "shell/CreateSheet.h"

#include "core/I18n.h"
#include "core/Session.h"
#include "ui/ShellIcons.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {

// One choice of the sheet: a tinted icon, the title and a subtitle.
class ChoiceRow : public QWidget {
public:
    ChoiceRow(char16_t glyph, const QColor &tint, const QString &title, const QString &subtitle,
              std::function<void()> tap, QWidget *parent)
        : QWidget(parent), m_tap(std::move(tap))
    {
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(Tokens::spaceMd, 12, Tokens::spaceMd, 12);
        row->setSpacing(14);
        auto *icon = new IconView(glyph, 28, ColorRole::custom, this);
        // The constructor is given only the custom role; the tint that goes with it is set here.
        icon->setRole(ColorRole::custom, tint);
        row->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *head = new TextView(title, this);
        head->setTextFont(AppTheme::body(Tokens::textLg, QFont::Bold));
        texts->addWidget(head);
        auto *sub = new TextView(subtitle, this);
        sub->setObjectName(QStringLiteral("choiceSubtitle"));
        sub->setTextFont(AppTheme::body(Tokens::textLabel));
        sub->setRole(ColorRole::muted);
        texts->addWidget(sub);
        row->addLayout(texts, 1);
    }

protected:
    // Acting on release lets the user slide off the row to cancel. The press is not handled here
    // and travels up to the sheet, which leaves presses within the panel alone.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (rect().contains(event->position().toPoint()) && m_tap)
            m_tap();
    }

private:
    std::function<void()> m_tap;
};

} // namespace

CreateSheet *CreateSheet::open(QWidget *context, Chosen chosen)
{
    // Without a window there is nothing to cover, so the caller gets the empty choice at once and
    // a null pointer.
    QWidget *window = context ? context->window() : nullptr;
    if (!window) {
        if (chosen)
            chosen({});
        return nullptr;
    }
    auto *sheet = new CreateSheet(window, std::move(chosen));
    sheet->show();
    sheet->raise();
    // The sheet needs the focus for Escape to reach keyPressEvent.
    sheet->setFocus();
    return sheet;
}

CreateSheet::CreateSheet(QWidget *window, Chosen chosen)
    : QWidget(window), m_chosen(std::move(chosen)), m_panel(new QWidget(this))
{
    setObjectName(QStringLiteral("createSheet"));
    setFocusPolicy(Qt::StrongFocus);
    m_panel->setObjectName(QStringLiteral("createSheetPanel"));
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(Tokens::spaceSm, Tokens::spaceMd, Tokens::spaceSm, Tokens::spaceLg);
    column->setSpacing(4);
    auto *video = new ChoiceRow(ShellIcons::videocam, TamvoPalette::of(this).orange, t(QStringLiteral("Vídeo")),
                                t(QStringLiteral("Grave ou escolha um vídeo curto")),
                                [this] { choose(QStringLiteral("video")); }, m_panel);
    video->setObjectName(QStringLiteral("createVideo"));
    column->addWidget(video);
    const QString liveSub = Session::instance()->isStreamer()
                                ? t(QStringLiteral("Entre ao vivo agora"))
                                : t(QStringLiteral("Comece a transmitir (precisa do CPF)"));
    auto *live = new ChoiceRow(ShellIcons::sensors, TamvoPalette::pink(), t(QStringLiteral("Live")), liveSub,
                               [this] { choose(QStringLiteral("live")); }, m_panel);
    live->setObjectName(QStringLiteral("createLive"));
    column->addWidget(live);
    // A child is not told when its parent is resized, so the sheet listens to the window's events.
    // The first place() comes after the rows are added because it uses the panel's size hint.
    window->installEventFilter(this);
    place();
}

void CreateSheet::choose(const QString &choice)
{
    if (!m_chosen)
        return;
    // The callback is moved out and the member cleared, so a second tap before the deferred
    // deletion finds nothing to call. It runs last, from a local, with the sheet already hidden.
    auto chosen = std::move(m_chosen);
    m_chosen = nullptr;
    hide();
    deleteLater();
    chosen(choice);
}

void CreateSheet::place()
{
    QWidget *window = parentWidget();
    setGeometry(window->rect());
    // The panel takes the window's width up to containedWidth, centred and resting on the bottom:
    // 200 high in a window of 860, it starts at y 660.
    const int w = qMin(width(), Tokens::containedWidth);
    const int h = m_panel->sizeHint().height();
    m_panel->setGeometry((width() - w) / 2, height() - h, w, h);
}

bool CreateSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    // The event is only observed; passing it on lets the window handle its own resize.
    return QWidget::eventFilter(watched, event);
}

void CreateSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0, 0, 0, 140));
    const QRectF panel = QRectF(m_panel->geometry());
    p.setPen(Qt::NoPen);
    p.setBrush(TamvoPalette::of(this).bg2);
    // The shape reaches one radius below the panel, which pushes the lower rounded corners out of
    // sight and leaves only the upper ones visible.
    p.drawRoundedRect(panel.adjusted(0, 0, 0, Tokens::radiusLg), Tokens::radiusLg, Tokens::radiusLg);
}

void CreateSheet::mousePressEvent(QMouseEvent *event)
{
    if (!m_panel->geometry().contains(event->position().toPoint()))
        choose({});
}

void CreateSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        choose({});
    else
        QWidget::keyPressEvent(event);
}

} // namespace tamvo::app
