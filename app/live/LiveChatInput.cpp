/*
 * Runs the chat entry of a broadcast screen: an emoji strip that opens above a rounded pill
 * holding the text field, the emoji toggle and the send button. Setters store a flag or hint and
 * call refresh(), which turns the stored state into what the widgets show. A picked emoji reaches
 * the field through insertText(), while Return and the send button both end in send(). That hands
 * the trimmed text to the screen's callback and refuses further sends until the callback reports a
 * result. Resizes and changes of the GiftFx flag also lead to refresh(), so it must stay cheap and
 * repeatable.
 */
#include "live/LiveChatInput.h"

#include "core/I18n.h"
#include "live/GiftFx.h"
#include "live/LiveChat.h"
#include "live/LiveIcons.h"
#include "live/LiveOverlay.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace tamvo::app {

namespace {

constexpr int kPillHeight = 44;
// Under this width the pill hides its emoji button and shrinks the send button, which leaves more
// room for the text.
constexpr int kPillNarrowBelow = 190;

// One emoji on its own touch area.
class EmojiKey : public QAbstractButton {
public:
    EmojiKey(const QString &emoji, QWidget *parent) : QAbstractButton(parent)
    {
        setText(emoji);
        setFixedSize(38, 46);
        setCursor(Qt::PointingHandCursor);
        // A click on a key must not take the keyboard focus away from the chat field.
        setFocusPolicy(Qt::NoFocus);
        setToolTip(emoji);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QFont f(QStringLiteral("Noto Color Emoji"));
        f.setPixelSize(24);
        p.setFont(f);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The rounded translucent backgrounds of the field and the emoji strip.
class TranslucentPill : public QWidget {
public:
    TranslucentPill(bool border, QWidget *parent) : QWidget(parent), m_border(border) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The memo is given the size and pixel ratio but not the border flag, which stays as the
        // constructor set it.
        m_memo.paint(painter, size(), devicePixelRatioF(), [this](QPainter &p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(m_border ? QPen(LiveColors::rim, 1) : QPen(Qt::NoPen));
            p.setBrush(LiveColors::pill);
            // The half pixel inset puts the centre of the 1 px rim on pixel centres, so it is
            // drawn sharp and not clipped at the edge.
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
        });
    }

private:
    bool m_border;
    PaintMemo m_memo;
};

} // namespace

// Replaces the selection, or inserts at the caret when nothing is selected, by rewriting the whole
// field. Lengths are UTF-16 units, so an emoji stored as a surrogate pair counts as two: 198 + 2 =
// 200 goes in, while 199 + 2 = 201 leaves the field as it was.
void LiveExtras::insertText(QLineEdit *field, const QString &text)
{
    if (!field)
        return;
    const QString current = field->text();
    int start = field->hasSelectedText() ? field->selectionStart() : field->cursorPosition();
    int end = field->hasSelectedText() ? field->selectionEnd() : start;
    if (start < 0 || end < 0 || start > current.size() || end > current.size())
        start = end = int(current.size());
    const QString next = current.left(start) + text + current.mid(end);
    // Tested before setText(), because a field with a maximum length would cut the text itself and
    // could leave half a surrogate pair.
    if (next.size() > chatTextLimit)
        return;
    field->setText(next);
    // setText() leaves the caret at the end, so it is put back right behind the inserted text.
    field->setCursorPosition(start + int(text.size()));
}

// Built on the first call and shared by every later one.
const QStringList &EmojiStrip::emojis()
{
    static const QStringList list = [] {
        const char32_t points[][2] = {{0x1F602, 0}, {0x1F60D, 0}, {0x1F525, 0}, {0x1F44F, 0}, {0x2764, 0xFE0F},
                                      {0x1F970, 0}, {0x1F62E, 0}, {0x1F622, 0}, {0x1F64F, 0}, {0x1F4AF, 0},
                                      {0x1F389, 0}, {0x1F44B, 0}, {0x1F339, 0}, {0x1F60E, 0}, {0x1F923, 0},
                                      {0x1F496, 0}, {0x1F44D, 0}, {0x1F618, 0}};
        QStringList out;
        for (const auto &pair : points) {
            // The length is passed explicitly because a row with two code points has no closing
            // zero.
            QString s = QString::fromUcs4(&pair[0], 1);
            // The heart 0x2764 needs the variation selector 0xFE0F after it to be shown as a
            // colour emoji; a zero here means a single code point.
            if (pair[1])
                s += QString::fromUcs4(&pair[1], 1);
            out.append(s);
        }
        return out;
    }();
    return list;
}

EmojiStrip::EmojiStrip(std::function<void(const QString &)> onPick, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("emojiStrip"));
    setFixedHeight(46);
    auto *frame = new TranslucentPill(false, this);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    m_scroll = new QScrollArea(frame);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(0);
    for (const QString &emoji : emojis()) {
        auto *key = new EmojiKey(emoji, inner);
        key->setObjectName(QStringLiteral("emoji"));
        // Each key keeps its own copy of the callback and of its emoji, so nothing here refers to
        // the constructor's arguments later.
        connect(key, &QAbstractButton::clicked, this, [onPick, emoji] {
            if (onPick)
                onPick(emoji);
        });
        row->addWidget(key);
    }
    // Set only after the row is filled, so the scroll area takes the finished size: 18 keys of 38
    // px plus two margins of 8 make 700 px.
    m_scroll->setWidget(inner);
    auto *frameLayout = new QHBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(m_scroll);
    // Wheel events over the keys arrive at the viewport, not at the strip, hence the filter.
    m_scroll->viewport()->installEventFilter(this);
}

bool EmojiStrip::eventFilter(QObject *watched, QEvent *event)
{
    // A mouse wheel scrolls the row sideways.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // A sideways wheel wins; otherwise the vertical one is used. A notch down gives -120,
        // which moves the bar 60 to the right, and the bar clamps at its ends.
        const int delta = wheel->angleDelta().x() != 0 ? wheel->angleDelta().x() : wheel->angleDelta().y();
        QScrollBar *bar = m_scroll->horizontalScrollBar();
        bar->setValue(bar->value() - delta / 2);
        // Consumed here so that the scroll area does not handle the same wheel step again.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

LiveChatInput::LiveChatInput(Options options, QWidget *parent) : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("liveChatInput"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    // The strip is built before m_field is set. That works because the handler reads m_field
    // through this only when a key is clicked.
    m_strip = new EmojiStrip([this](const QString &emoji) { LiveExtras::insertText(m_field, emoji); }, this);
    m_strip->hide();
    col->addWidget(m_strip);

    m_row = new QHBoxLayout;
    m_row->setContentsMargins(0, 0, 0, 0);
    m_pill = new TranslucentPill(true, this);
    m_pill->setObjectName(QStringLiteral("liveChatPill"));
    m_pill->setFixedHeight(kPillHeight);
    m_pill->installEventFilter(this);
    auto *pillRow = new QHBoxLayout(m_pill);
    pillRow->setContentsMargins(14, 0, 4, 0);
    pillRow->setSpacing(0);
    // Either field is reparented to the pill, so the screen's own field is also destroyed together
    // with this input.
    m_field = m_options.field ? m_options.field : new QLineEdit;
    m_field->setParent(m_pill);
    m_field->setObjectName(QStringLiteral("liveChatField"));
    // The same limit as in insertText(), so typing and picking emojis stop at the same length.
    m_field->setMaxLength(LiveExtras::chatTextLimit);
    m_field->setFrame(false);
    m_field->setFont(AppTheme::body(14));
    m_field->setMinimumHeight(34);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: white; border: none; padding: 0; margin: 0; min-height: 0; }"
                                          "QLineEdit:disabled { color: %1; }")
                               .arg(TamvoTheme::css(LiveColors::inkFaint)));
    // The field stays enabled while a send is running, so Return can still arrive then; send()
    // itself turns it away.
    connect(m_field, &QLineEdit::returnPressed, this, &LiveChatInput::send);
    pillRow->addWidget(m_field, 1);
    m_emojiButton = new LiveIconButton(LiveIcons::smileyOutline, 20, 36, m_pill);
    m_emojiButton->setObjectName(QStringLiteral("liveEmojiButton"));
    m_emojiButton->setToolTip(t(QStringLiteral("Emojis")));
    connect(m_emojiButton, &QAbstractButton::clicked, this, [this] { setEmojisOpen(!m_emojis); });
    pillRow->addWidget(m_emojiButton);
    m_sendButton = new LiveIconButton(LiveIcons::send, 20, 40, m_pill);
    m_sendButton->setObjectName(QStringLiteral("liveSendButton"));
    m_sendButton->setToolTip(t(QStringLiteral("Enviar")));
    connect(m_sendButton, &QAbstractButton::clicked, this, &LiveChatInput::send);
    pillRow->addWidget(m_sendButton);
    m_row->addWidget(m_pill, 1);
    for (QWidget *action : m_options.actions)
        m_row->addWidget(action);
    col->addLayout(m_row);

    connect(GiftFx::showing(), &BoolNotifier::changed, this, &LiveChatInput::refresh);
    refresh();
}

// Passing no hint lifts the mute. A hint that is present but empty still mutes, since only its
// presence is tested.
void LiveChatInput::setMutedHint(const std::optional<QString> &hint)
{
    m_options.mutedHint = hint;
    refresh();
}

void LiveChatInput::setEmojisOpen(bool open)
{
    m_emojis = open;
    refresh();
}

bool LiveChatInput::pillNarrow() const { return m_pill->width() < kPillNarrowBelow; }

// Derives the widgets' state from m_options, m_emojis, m_sending, the GiftFx flag and the current
// widths. Anything that changes one of these must call it afterwards.
void LiveChatInput::refresh()
{
    const bool muted = m_options.mutedHint.has_value();
    m_field->setPlaceholderText(muted ? *m_options.mutedHint : t(QStringLiteral("Diga algo...")));
    m_field->setEnabled(!muted && !GiftFx::showing()->value());
    // m_emojis is kept while muted, so a strip that was open comes back when the mute ends.
    m_strip->setVisible(m_emojis && !muted);
    m_emojiButton->setVisible(!muted && !pillNarrow());
    if (m_emojis)
        m_emojiButton->setGlyph(LiveIcons::smiley, ChatColors::gold);
    else
        m_emojiButton->setGlyph(LiveIcons::smileyOutline, LiveColors::inkMuted);
    if (muted)
        m_sendButton->setGlyph(LiveIcons::chatOff, QColor(255, 255, 255, 138));
    else
        m_sendButton->setGlyph(LiveIcons::send, Qt::white);
    m_sendButton->setTouchSize(pillNarrow() ? 32 : 40);
    m_sendButton->setEnabled(!m_sending && !muted);
    m_row->setSpacing(LiveParts::liveNarrow(this) ? 6 : 8);
}

// Blank text, a running send or a mute ends the call before anything changes.
void LiveChatInput::send()
{
    const QString text = m_field->text().trimmed();
    if (text.isEmpty() || m_sending || m_options.mutedHint)
        return;
    // Set before the callback runs, so a second send from inside it is refused and a result
    // reported at once is not overwritten afterwards.
    m_sending = true;
    refresh();
    if (!m_options.onSend) {
        m_sending = false;
        refresh();
        return;
    }
    // The result may come after the screen has been closed; the QPointer is null by then and the
    // reply is ignored.
    QPointer<LiveChatInput> self(this);
    // The callback must call done in the end, on failure too, or m_sending stays set and the input
    // remains locked. A failed send keeps the text for another try.
    m_options.onSend(text, [self](bool ok) {
        if (!self)
            return;
        self->m_sending = false;
        if (ok)
            self->m_field->clear();
        self->refresh();
    });
}

void LiveChatInput::resizeEvent(QResizeEvent *)
{
    refresh();
}

bool LiveChatInput::eventFilter(QObject *watched, QEvent *event)
{
    // The pill can change width while the input keeps its size, for example when an action button
    // beside it is hidden, so resizeEvent() alone would miss it.
    if (watched == m_pill && event->type() == QEvent::Resize)
        refresh();
    return QWidget::eventFilter(watched, event);
}

} // namespace tamvo::app
