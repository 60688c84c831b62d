#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QHBoxLayout;
class QScrollArea;

namespace tamvo::app {

class LiveIconButton;

namespace LiveExtras {
inline constexpr int chatTextLimit = 200;
// Puts text at the caret (over the selection); nothing when the result
// would pass the limit.
void insertText(QLineEdit *field, const QString &text);
} // namespace LiveExtras

// The row of 18 emojis over the chat field.
class EmojiStrip : public QWidget {
    Q_OBJECT
public:
    explicit EmojiStrip(std::function<void(const QString &)> onPick, QWidget *parent = nullptr);
    static const QStringList &emojis();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QScrollArea *m_scroll;
};

// The chat field of a broadcast screen with its emoji and send buttons and
// the screen's own buttons after it. The screen sends; the input clears
// itself only when the send reports success.
class LiveChatInput : public QWidget {
    Q_OBJECT
public:
    using Send = std::function<void(const QString &text, std::function<void(bool ok)> done)>;
    struct Options {
        Send onSend;
        QList<QWidget *> actions;
        std::optional<QString> mutedHint;
        QLineEdit *field = nullptr; // the screen's own field, else one of the input's
    };
    explicit LiveChatInput(Options options, QWidget *parent = nullptr);

    void setMutedHint(const std::optional<QString> &hint);
    QLineEdit *field() const { return m_field; }
    bool sending() const { return m_sending; }
    bool emojisOpen() const { return m_emojis; }
    void setEmojisOpen(bool open);
    bool pillNarrow() const;
    // Runs the send steps.
    void send();

protected:
    void resizeEvent(QResizeEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    Options m_options;
    QLineEdit *m_field;
    QWidget *m_pill;
    EmojiStrip *m_strip;
    LiveIconButton *m_emojiButton;
    LiveIconButton *m_sendButton;
    QHBoxLayout *m_row;
    bool m_sending = false;
    bool m_emojis = false;
};

} // namespace tamvo::app
