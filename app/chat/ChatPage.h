#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QPlainTextEdit;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace tamvo::app {

class ChatComposer;
class ChatMessageList;
class ChatMessageModel;
class GradientButton;
class LiveAvatar;
class TextView;

// One direct conversation: messages newest at the bottom with day labels,
// receipts and link cards, older pages while scrolling up, sending, the
// other person's typing, message requests, and the menu of profile, block
// or report and deleting for oneself. Opened by conversation id or by the
// other person's record.
class ChatPage : public QWidget {
    Q_OBJECT
public:
    ChatPage(const QString &conversationId, const QJsonObject &user, QWidget *parent = nullptr);
    ~ChatPage() override;

    // The page's id: the loaded conversation's, else the one it opened with.
    QString id() const;
    QJsonObject other() const;
    const std::optional<QJsonObject> &conversation() const { return m_conversation; }
    ChatMessageModel *messages() const { return m_model; }
    ChatMessageList *list() const { return m_list; }
    const std::optional<QString> &error() const { return m_error; }
    bool otherTyping() const { return m_otherTyping; }
    bool isSending() const { return m_sending; }
    QString subtitle() const;

    void send();
    void older();
    void menu(const QString &choice);
    void accept();
    void decline();
    void messageOptions(int messageIndex);
    // The clock of the typing throttle (tests move it).
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

signals:
    void loaded();

private:
    void load();
    void take(const QJsonObject &reply);
    void chatEvent(const QJsonObject &event);
    void readSoon();
    void reloadState();
    void typed();
    void safety(const QString &message);
    void lifecycle(Qt::ApplicationState state);
    void redraw();
    void redrawHeader();
    void rebuildBottom();
    void close();
    QString name() const;
    QWidget *emptyView();

    QString m_openedId;
    QJsonObject m_user;
    std::optional<QJsonObject> m_conversation;
    std::optional<QString> m_error;
    bool m_sending = false;
    bool m_loadingOlder = false;
    bool m_otherTyping = false;
    std::optional<Qt::ApplicationState> m_lifecycle;
    QDateTime m_lastTypingSent;
    std::function<QDateTime()> m_now;
    std::function<void()> m_uncover;
    bool m_closed = false;

    ChatMessageModel *m_model;
    ChatMessageList *m_list = nullptr;
    QTimer *m_typingTimer;
    QTimer *m_readTimer;
    LiveAvatar *m_avatar = nullptr;
    TextView *m_name = nullptr;
    TextView *m_subtitle = nullptr;
    QToolButton *m_menu = nullptr;
    QStackedWidget *m_body = nullptr;
    QStackedWidget *m_middle = nullptr;
    QWidget *m_empty = nullptr;
    TextView *m_errorText = nullptr;
    QVBoxLayout *m_bottom = nullptr;
    QPlainTextEdit *m_field = nullptr;
    QVBoxLayout *m_notes = nullptr;
    ChatComposer *m_composer = nullptr;
    QString m_bottomShape;
};

// Opens a conversation by id on the navigator around `context` (the app's
// otherwise); `closed` runs when the page goes.
void openChat(QWidget *context, const QString &conversationId, std::function<void()> closed = {});
// Opens the conversation with a person's record (`id`, `nickname`,
// `username`, `pictureUrl`, `liveId`).
void openChatWith(QWidget *context, const QJsonObject &user, std::function<void()> closed = {});

} // namespace tamvo::app
