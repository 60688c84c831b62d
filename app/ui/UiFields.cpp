/*
 * Wraps a Qt text editor in a painted frame and puts one interface over the one-line and
 * multi-line kinds. The constructor picks or adopts the editor, and from then on one of two
 * pointers is set and the accessors branch on it. Edits leave through textChanged, Return through
 * submitted and then the stored callback. Focus changes reach the frame through an event filter,
 * which sets a flag and repaints. The password variant drives the same editor's echo mode, and the
 * drop-down only paints a chevron over the stock combo box.
 */
#include "ui/UiFields.h"

#include "core/I18n.h"
#include "ui/SafeText.h"
#include "ui/UiText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
constexpr int kPadding = 16;
constexpr int kGapBelow = 14;
constexpr int kTextSize = 15;
constexpr char16_t kChevronGlyph = 0xe5cf; // expand_more

// Editors inside the box draw no frame of their own.
const QString kBareEditor = QStringLiteral(
    "background: transparent; border: none; padding: 0; margin: 0; lineedit-password-character: 8226;");
} // namespace

// The filled, rounded frame around the editor; orange while focused.
class Field::Box : public QFrame {
public:
    explicit Box(QWidget *parent) : QFrame(parent) { followTheme(this); }
    bool focused = false;
    bool error = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const TamvoPalette &pal = TamvoPalette::of(this);
        // Half a pixel in on each side, so that a one-pixel outline falls on whole pixels and
        // stays sharp.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(r, Tokens::radiusMd, Tokens::radiusMd);
        p.fillPath(path, pal.surface2);
        // An error outranks focus: a focused field in error keeps the error colour. Either state
        // doubles the line's width.
        QColor edge = error ? pal.error : focused ? pal.orange : pal.border;
        p.setPen(QPen(edge, focused || error ? 2 : 1));
        p.drawPath(path);
    }
};

Field::Field(const Options &o, QWidget *parent)
    : QWidget(parent), m_maxLength(o.maxLength), m_autofill(o.autofillHints), m_submit(o.submit)
{
    setObjectName(QStringLiteral("field"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, kGapBelow);
    column->setSpacing(6);
    if (!o.label.isEmpty()) {
        auto *label = new TextView(o.label, this);
        label->setObjectName(QStringLiteral("fieldLabel"));
        label->setTextFont(AppTheme::body(Tokens::textLabel, QFont::DemiBold));
        label->setRole(ColorRole::muted);
        label->setMaxLines(1);
        column->addWidget(label);
    }
    m_box = new Box(this);
    m_box->setObjectName(QStringLiteral("fieldBox"));
    auto *row = new QHBoxLayout(m_box);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(12);
    if (o.prefixIcon) {
        auto *icon = new IconView(o.prefixIcon, Tokens::iconMd, ColorRole::muted, m_box);
        icon->setObjectName(QStringLiteral("fieldPrefix"));
        row->addWidget(icon, 0, Qt::AlignTop);
    }
    // An obscured field is forced to one line.
    m_lines = o.obscure ? 1 : qMax(1, o.maxLines);
    QWidget *editor = o.editor;
    if (editor) {
        editor->setParent(m_box);
        // At most one of these casts succeeds, and every accessor relies on that. With an editor
        // of neither kind both stay null: text() is then empty and setText() does nothing.
        m_line = qobject_cast<QLineEdit *>(editor);
        m_multi = qobject_cast<QPlainTextEdit *>(editor);
    } else if (m_lines == 1) {
        m_line = new QLineEdit(m_box);
        editor = m_line;
    } else {
        m_multi = new QPlainTextEdit(m_box);
        editor = m_multi;
    }
    editor->setObjectName(QStringLiteral("fieldInput"));
    editor->setStyleSheet(kBareEditor);
    editor->setFont(AppTheme::body(kTextSize));
    // The box can't see the editor's focus by itself; eventFilter() passes it on.
    editor->installEventFilter(this);
    editor->setInputMethodHints(o.keyboard);
    if (m_line) {
        if (o.obscure)
            m_line->setEchoMode(QLineEdit::Password);
        if (o.maxLength > 0)
            m_line->setMaxLength(o.maxLength);
        m_line->setPlaceholderText(o.hint);
        m_line->setFrame(false);
        // Setting the text from code also emits this, not only typing.
        connect(m_line, &QLineEdit::textChanged, this, &Field::textChanged);
        connect(m_line, &QLineEdit::returnPressed, this, [this] {
            emit submitted();
            if (m_submit)
                m_submit();
        });
    } else if (m_multi) {
        m_multi->setPlaceholderText(o.hint);
        m_multi->setFrameShape(QFrame::NoFrame);
        // Tab moves on to the next widget instead of typing a tab character.
        m_multi->setTabChangesFocus(true);
        // In a plain multi-line editor Return starts a new line, so only this editor type can
        // submit.
        if (auto *safe = qobject_cast<SafeTextEdit *>(m_multi)) {
            connect(safe, &SafeTextEdit::submitted, this, [this] {
                emit submitted();
                if (m_submit)
                    m_submit();
            });
        }
        // Measured after the font is set above, or the height would fit another font. With a line
        // spacing of 18, 3 lines and a document margin of 4 the height is 3 * 18 + 2 * 4 = 62.
        const QFontMetrics fm(m_multi->font());
        m_multi->setFixedHeight(fm.lineSpacing() * m_lines + 2 * int(m_multi->document()->documentMargin()));
        connect(m_multi, &QPlainTextEdit::textChanged, this, [this] {
            QString now = m_multi->toPlainText();
            // QPlainTextEdit has no length limit, so the excess is cut after the edit. With a
            // limit of 5, "abcdef" becomes "abcde"; setPlainText() enters this handler again and
            // that inner call emits the signal, so the outer one returns without a second emit.
            // Replacing the text puts the cursor at the start, hence the move to the end.
            if (m_maxLength > 0 && now.size() > m_maxLength) {
                now.truncate(m_maxLength);
                m_multi->setPlainText(now);
                m_multi->moveCursor(QTextCursor::End);
                return;
            }
            emit textChanged(now);
        });
    }
    row->addWidget(editor, 1);
    if (o.suffix) {
        // The box owns the suffix from here on. Top alignment keeps it beside the first line of a
        // tall editor.
        o.suffix->setParent(m_box);
        row->addWidget(o.suffix, 0, Qt::AlignTop);
    }
    column->addWidget(m_box);
    // Comes after the box is made, because disabling sends an EnabledChange to changeEvent(),
    // which uses m_box.
    setEnabled(o.enabled);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QWidget *Field::editor() const
{
    return m_line ? static_cast<QWidget *>(m_line) : static_cast<QWidget *>(m_multi);
}

QString Field::text() const
{
    return m_line ? m_line->text() : m_multi ? m_multi->toPlainText() : QString();
}

void Field::setText(const QString &text)
{
    if (m_line)
        m_line->setText(text);
    else if (m_multi)
        m_multi->setPlainText(text);
}

bool Field::isObscured() const
{
    return m_line && m_line->echoMode() == QLineEdit::Password;
}

void Field::setObscured(bool obscure)
{
    if (m_line)
        m_line->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
}

int Field::shownLines() const
{
    return m_lines;
}

void Field::setError(bool error)
{
    // The mark stays until a call with false; typing does not clear it.
    m_box->error = error;
    m_box->update();
}

bool Field::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == editor()) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            m_box->focused = event->type() == QEvent::FocusIn;
            m_box->update();
        }
    }
    // The event is only observed: the base returns false, so the editor still handles its own
    // focus change.
    return QWidget::eventFilter(watched, event);
}

void Field::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        m_box->update();
    QWidget::changeEvent(event);
}

PasswordField::PasswordField(const QString &label, std::function<void()> submit, bool newPassword,
                             QWidget *parent)
    : Field(
        [&] {
            Options o;
            o.label = label.isEmpty() ? t(QStringLiteral("Senha")) : label;
            o.obscure = true;
            o.prefixIcon = Icons::lock;
            o.submit = std::move(submit);
            o.autofillHints = {newPassword ? QStringLiteral("newPassword") : QStringLiteral("password")};
            // Made without a parent, since this object's base is still being built; the Field
            // constructor takes it over.
            o.suffix = new QToolButton;
            return o;
        }(),
        parent)
{
    setObjectName(QStringLiteral("passwordField"));
    // The suffix handed to the field above is the eye button.
    m_eye = findChild<QToolButton *>();
    m_eye->setObjectName(QStringLiteral("passwordEye"));
    m_eye->setCursor(Qt::PointingHandCursor);
    m_eye->setAutoRaise(true);
    m_eye->setFixedSize(Tokens::iconMd + 4, Tokens::iconMd + 4);
    m_eye->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // Without focus of its own, a tap on the eye leaves the cursor in the editor and the frame
    // lit.
    m_eye->setFocusPolicy(Qt::NoFocus);
    m_eyeIcon = new IconView(Icons::visibility, Tokens::iconMd, ColorRole::muted, m_eye);
    m_eyeIcon->move(2, 2);
    connect(m_eye, &QToolButton::clicked, this, [this] {
        // The echo mode is the only record of the state, so the glyph is read after the switch.
        setObscured(!isObscured());
        m_eyeIcon->setGlyph(eyeGlyph());
    });
}

char16_t PasswordField::eyeGlyph() const
{
    // The glyph shows what a tap will do: the open eye while the text is hidden.
    return isObscured() ? Icons::visibility : Icons::visibilityOff;
}

ChoiceBox::ChoiceBox(QWidget *parent) : QComboBox(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void ChoiceBox::paintEvent(QPaintEvent *event)
{
    // The stock box goes first, so the chevron lands on top of it.
    QComboBox::paintEvent(event);
    QPainter p(this);
    p.setFont(AppTheme::icon(Tokens::iconMd));
    p.setPen(isEnabled() ? TamvoPalette::of(this).text : TamvoPalette::of(this).dim);
    // In the drop-down button, clear of the border's curve.
    const QRect arrow(width() - Tokens::dropDownWidth - Tokens::spaceXs, 0, Tokens::dropDownWidth, height());
    p.drawText(arrow, Qt::AlignCenter, QString(QChar(kChevronGlyph)));
}

} // namespace tamvo::app
