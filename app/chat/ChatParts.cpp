/*
 * Supplies the small widgets a chat screen is put together from: a spinner, a row that tells taps
 * from holds, pills, an options sheet, icon buttons and the message composer. Simple pieces are
 * private classes handed out by factory functions as plain Qt pointers, so callers depend on
 * object names and signals, not on the classes. The composer combines two of them, an icon button
 * and a spinner that trade places while sending. It reports edits and send requests by signal and
 * leaves sending and clearing the text to its owner.
 */
#include "chat/ChatParts.h"

#include "ui/BottomSheet.h"
#include "ui/SafeText.h"
#include "ui/Theme.h"
#include "ui/UnreadBadge.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
// An open ring that turns while it is visible. Showing and hiding start and stop the timer, so a
// spinner kept hidden, like the composer's, causes no repaints.
class ChatSpinnerRing : public QWidget {
public:
    ChatSpinnerRing(QWidget *parent, int size, bool white) : QWidget(parent), m_white(white)
    {
        setObjectName(QStringLiteral("chatSpinner"));
        setFixedSize(size, size);
        m_turn.setInterval(40);
        QObject::connect(&m_turn, &QTimer::timeout, this, [this] {
            // 24 degrees every 40 ms takes 15 steps, so a full turn lasts 600 ms; the modulo keeps
            // the angle below 360.
            m_angle = (m_angle + 24) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent *) override { m_turn.start(); }
    void hideEvent(QHideEvent *) override { m_turn.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = m_white ? TamvoPalette::white() : TamvoPalette::pink();
        p.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap));
        // drawArc() counts in sixteenths of a degree, anticlockwise, so the negated start makes
        // the ring turn clockwise and 270 * 16 leaves a quarter open. The inset of 3 keeps the 2.5
        // wide stroke inside the widget.
        p.drawArc(QRectF(rect()).adjusted(3, 3, -3, -3), -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_turn;
    int m_angle = 0;
    bool m_white;
};
} // namespace

QWidget *chatSpinner(QWidget *parent, int size, bool white) { return new ChatSpinnerRing(parent, size, white); }

// Left press and release is a tap, half a second of pressing is a hold, and a right click counts
// as a hold too. Either callback may be empty.
ChatTapRow::ChatTapRow(std::function<void()> tap, std::function<void()> hold, QWidget *parent)
    : QWidget(parent), m_tap(std::move(tap)), m_hold(std::move(hold))
{
    setCursor(Qt::PointingHandCursor);
    m_timer.setSingleShot(true);
    m_timer.setInterval(500);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
        // Set before the callback runs, so the release that ends a hold is not taken for a tap as
        // well.
        m_held = true;
        if (m_hold)
            m_hold();
    });
}

void ChatTapRow::mousePressEvent(QMouseEvent *e)
{
    // Cleared on each press, or one hold would swallow the taps after it.
    m_held = false;
    if (e->button() == Qt::LeftButton && m_hold)
        m_timer.start();
}

void ChatTapRow::mouseReleaseEvent(QMouseEvent *e)
{
    // Stopping the timer first keeps a hold from firing after the button is up. Let go after 300
    // ms, a left press is a tap; after 700 ms the hold has already run and the release does
    // nothing.
    m_timer.stop();
    if (e->button() == Qt::RightButton && m_hold)
        m_hold();
    else if (!m_held && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_tap)
        m_tap();
}

namespace {
class ChatCountPill : public QWidget {
public:
    ChatCountPill(int count, QWidget *parent) : QWidget(parent), m_count(count)
    {
        setObjectName(QStringLiteral("unreadBadge"));
        // Measured for at least 1, so a count of zero still gets a usable size. toSize() rounds
        // and can lose up to half a pixel, which the 2 extra pixels make up for.
        setFixedSize(UnreadBadge::box({}, qMax(1, count)).size().toSize() + QSize(2, 2));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        UnreadBadge::paint(p, QRectF(rect()).center(), m_count);
    }

private:
    int m_count;
};
} // namespace

QWidget *chatCountPill(int count, QWidget *parent) { return new ChatCountPill(count, parent); }

namespace {
// A segment pill.
class ChatPillButton : public QAbstractButton {
public:
    // The selection is fixed when the pill is made; to change it, the caller makes a new pill.
    ChatPillButton(const QString &label, bool selected, QWidget *parent) : QAbstractButton(parent), m_selected(selected)
    {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setFont(AppTheme::body(Tokens::textLabel, QFont::Bold));
    }
    QSize sizeHint() const override
    {
        // The text's width plus 16 pixels on each side: a label 60 wide asks for 92 by 34.
        return {QFontMetrics(font()).horizontalAdvance(text()) + 32, 34};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const TamvoPalette &palette = TamvoPalette::of(this);
        QColor fill = palette.surface;
        QColor edge = palette.border;
        if (m_selected) {
            fill = TamvoPalette::brandRed();
            fill.setAlphaF(palette.isDark() ? 0.25 : 0.14);
            edge = TamvoPalette::brandRed();
            edge.setAlphaF(0.4);
        }
        p.setPen(QPen(edge, 1));
        p.setBrush(fill);
        // The half pixel inset puts the 1 pixel outline on whole pixels. A radius of 20 is more
        // than half of the 34 height, so the ends come out fully round.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
        p.setPen(palette.text);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_selected;
};
} // namespace

QAbstractButton *chatPill(const QString &label, bool selected, QWidget *parent)
{
    return new ChatPillButton(label, selected, parent);
}

// Shows the options as rows of a bottom sheet and calls done once it closes, with the picked value
// or an empty string when nothing was picked.
void chatOptions(QWidget *context, const QString &name, const QList<ChatOption> &options,
                 std::function<void(const QString &)> done)
{
    auto *sheet = new BottomSheet(context);
    sheet->setObjectName(name);
    for (const ChatOption &option : options) {
        auto *row = new QPushButton(sheet->panel());
        // Joins the sheet's name and the value, as in chatMenuSheet_report, so values should
        // differ within one sheet.
        row->setObjectName(name + QLatin1Char('_') + option.value);
        row->setFlat(true);
        row->setCursor(Qt::PointingHandCursor);
        row->setMinimumHeight(48);
        // The glyph and the label need different fonts, which a button's single text cannot have,
        // so two labels are laid out inside it.
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 0, 16, 0);
        auto *icon = new QLabel(QString(QChar(option.icon)), row);
        icon->setFont(AppTheme::icon(22));
        auto *text = new QLabel(option.label, row);
        text->setFont(AppTheme::body(Tokens::textGhost, QFont::DemiBold));
        if (option.danger) {
            const QString red = QStringLiteral("color: %1;").arg(TamvoPalette::brandRed().name());
            icon->setStyleSheet(red);
            text->setStyleSheet(red);
        }
        line->addWidget(icon);
        line->addSpacing(12);
        line->addWidget(text, 1);
        // Copied for the click handler, because option refers into the caller's list, which may be
        // gone by the time a row is clicked.
        const QString value = option.value;
        QObject::connect(row, &QPushButton::clicked, sheet, [sheet, value] { sheet->closeWith(value); });
        sheet->body()->addWidget(row);
    }
    // done often captures the context, as the chat page's does, so it is skipped if that widget
    // was destroyed while the sheet was open.
    QPointer<QWidget> alive(context);
    sheet->present([alive, done](const QVariant &choice) {
        if (alive && done)
            done(choice.isValid() ? choice.toString() : QString());
    });
}

QToolButton *chatIconButton(QWidget *parent, const QString &name, char16_t glyph, const QString &tip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(AppTheme::icon(Tokens::iconMd + 2));
    button->setText(QString(QChar(glyph)));
    button->setToolTip(tip);
    return button;
}

// ---- the reply field ----------------------------------------------------------------------
namespace {
constexpr int kComposerSendSize = 44;
const char16_t kComposerSendGlyph = 0xe163;
} // namespace

ChatComposer::ChatComposer(const Options &options, QWidget *parent) : QWidget(parent), m_options(options)
{
    setObjectName(options.prefix + QStringLiteral("Composer"));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    // Both kinds are used through QPlainTextEdit, so the rest of the composer does not depend on
    // which one was made.
    m_field = options.safeText ? new SafeTextEdit(options.maxLines, this) : new QPlainTextEdit(this);
    m_field->setObjectName(options.prefix + QStringLiteral("Field"));
    m_field->setFont(AppTheme::body(Tokens::textMd + 1));
    // Tab moves on to the next control instead of typing a tab into the message.
    m_field->setTabChangesFocus(true);
    m_field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_field->installEventFilter(this);
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        // A paste past the limit keeps its start.
        const QString text = m_field->toPlainText();
        if (text.size() > m_options.maxChars) {
            QTextCursor cursor = m_field->textCursor();
            // With a limit of 1000, a text of 1200 keeps its first 1000. Setting it raises
            // textChanged again from inside this handler; that inner run finds the length at the
            // limit and does not cut again, so it ends there. setPlainText() also sends the caret
            // to the start, hence the move to the end.
            m_field->setPlainText(text.left(m_options.maxChars));
            cursor.setPosition(m_options.maxChars);
            m_field->setTextCursor(cursor);
        }
        fit();
        emit edited();
    });
    // Wrapped lines are known once laid out.
    connect(m_field->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &ChatComposer::fit);
    line->addWidget(m_field, 1);
    // The same size as the send button, so swapping the two does not change the field's width.
    m_spinner = chatSpinner(this, kComposerSendSize);
    m_spinner->hide();
    line->addWidget(m_spinner, 0, Qt::AlignBottom);
    m_send = chatIconButton(this, options.prefix + QStringLiteral("Send"), kComposerSendGlyph);
    m_send->setFixedSize(kComposerSendSize, kComposerSendSize);
    // The radius of 22 is half of kComposerSendSize, which makes the button a circle; change them
    // together.
    m_send->setStyleSheet(QStringLiteral("QToolButton { color: white; border-radius: 22px; "
                                         "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, "
                                         "stop:0.5 %2, stop:1 %3); }")
                                      .arg(TamvoPalette::pink().name(), TamvoPalette::brandRed().name(),
                                           TamvoPalette::brandOrange().name()));
    connect(m_send, &QToolButton::clicked, this, &ChatComposer::sendRequested);
    line->addWidget(m_send, 0, Qt::AlignBottom);
    fit();
}

QString ChatComposer::text() const
{
    return m_field->toPlainText();
}

void ChatComposer::clear()
{
    // Goes through textChanged like any edit, so the field shrinks back and edited() is emitted
    // with the text empty.
    m_field->clear();
}

void ChatComposer::setPlaceholder(const QString &text)
{
    m_field->setPlaceholderText(text);
}

// Swaps the button only: Enter still emits sendRequested() meanwhile, so the receiver has to
// decide what to do with it.
void ChatComposer::setSending(bool sending)
{
    m_send->setVisible(!sending);
    m_spinner->setVisible(sending);
}

// From one line to the limit; past it the field scrolls with the caret.
void ChatComposer::fit()
{
    // A QPlainTextEdit's document reports its height in lines, not pixels, wrapped lines included.
    // With a limit of 5, an empty field gives 1 and seven lines give 5.
    const int lines = std::clamp(int(m_field->document()->size().height()), 1, m_options.maxLines);
    const QMargins margins = m_field->contentsMargins();
    // Everything around the lines. With a line spacing of 20, a document margin of 4 and no
    // contents margins, three lines need 3 * 20 + 8 = 68 pixels.
    const int chrome = int(2 * m_field->document()->documentMargin()) + margins.top() + margins.bottom();
    const int height = lines * QFontMetrics(m_field->font()).lineSpacing() + chrome;
    // Resizing can lay the document out again and lead back here, so an unchanged height is not
    // set twice. The minimum is compared too, since a height that matches by chance is not yet
    // fixed.
    if (m_field->height() != height || m_field->minimumHeight() != height)
        m_field->setFixedHeight(height);
    m_field->setVerticalScrollBarPolicy(lines < int(m_field->document()->size().height()) ? Qt::ScrollBarAsNeeded
                                                                                          : Qt::ScrollBarAlwaysOff);
    m_field->ensureCursorVisible();
}

bool ChatComposer::eventFilter(QObject *watched, QEvent *event)
{
    // The theme's padding reaches the field with its style, after it was
    // first fitted: fitted without it, the empty field had no room for a line
    // and its placeholder did not show. Fitted again when shown or restyled.
    if (watched == m_field
        && (event->type() == QEvent::Show || event->type() == QEvent::StyleChange
            || event->type() == QEvent::FontChange))
        fit();
    // Enter sends and Shift with Enter breaks the line. Both return true so the field does not
    // handle the key itself, which is why the line break is inserted by hand.
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                m_field->textCursor().insertText(QStringLiteral("\n"));
            else
                emit sendRequested();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tamvo::app
