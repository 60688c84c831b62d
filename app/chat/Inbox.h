#pragma once

#include "ui/UiBase.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <optional>

class QPlainTextEdit;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace tamvo::app {

class ChatComposer;
class Field;
class TextView;

// A channel's look: icon, colour and label ("WhatsApp", "Instagram", else
// e-mail).
struct InboxChannel {
    char16_t icon;
    QColor color;
    QString label;
};
InboxChannel inboxChannel(const QString &channel, const QWidget *place = nullptr);
// The contact's name: `name`, else "@" + `username`, else `externalId`
// ("+" in front for WhatsApp).
QString inboxName(const QJsonObject &conversation);
// A message text with the service's attachment placeholders translated.
QString inboxText(const QJsonValue &text);

// The round mark of a channel, and a label of the inbox screens.
QWidget *inboxChannelMark(const QString &channel, int size, QWidget *parent);
TextView *inboxLabel(QWidget *parent, const QString &name, const QString &text, const QFont &font,
                     ColorRole role = ColorRole::text, const QColor &custom = {});

// The administrators' support inbox: conversations from WhatsApp,
// Instagram and e-mail, with filters, search and paging.
class InboxPage : public QWidget {
    Q_OBJECT
public:
    explicit InboxPage(QWidget *parent = nullptr);

    void load();
    void loadMore();
    void setFilter(const QString &filter);
    void open(const QJsonObject &row);
    Field *search() const { return m_search; }

    const std::optional<QList<QJsonObject>> &rows() const { return m_rows; }
    bool more() const { return m_more; }
    QString filter() const { return m_filter; }

signals:
    void loadedNow();

private:
    QList<std::pair<QString, QVariant>> query() const;
    void redraw();

    std::optional<QList<QJsonObject>> m_rows;
    bool m_more = true;
    bool m_loadingMore = false;
    QString m_filter;
    int m_request = 0;
    Field *m_search;
    QTimer *m_reload;
    QTimer *m_searchTimer;
    QScrollArea *m_scroll;
    QWidget *m_chips;
};

// One support conversation: the messages, newest at the bottom, and the
// answer field while the channel allows an answer.
class InboxChat : public QWidget {
    Q_OBJECT
public:
    explicit InboxChat(const QString &conversationId, QWidget *parent = nullptr);

    void load();
    void loadOlder();
    void send();

    const std::optional<QJsonObject> &conversation() const { return m_conversation; }
    const QList<QJsonObject> &messages() const { return m_messages; }
    const std::optional<QString> &error() const { return m_error; }
    bool more() const { return m_more; }
    bool isSending() const { return m_sending; }
    QPlainTextEdit *field() const { return m_field; }

signals:
    void loadedNow();

private:
    void redraw();
    void syncComposer();

    QString m_id;
    std::optional<QJsonObject> m_conversation;
    QList<QJsonObject> m_messages;
    bool m_more = false;
    bool m_loadingOlder = false;
    bool m_sending = false;
    std::optional<QString> m_error;
    QTimer *m_reload;
    QScrollArea *m_scroll;
    QWidget *m_header;
    TextView *m_account;
    QVBoxLayout *m_column;
    QWidget *m_body = nullptr;
    TextView *m_closed = nullptr;
    TextView *m_window = nullptr;
    ChatComposer *m_composer = nullptr;
    QPlainTextEdit *m_field = nullptr;
    int m_fromBottom = 0;
};

// Opens a support conversation on the app's navigator (push routing).
void openInboxChat(QWidget *context, const QString &conversationId);

} // namespace tamvo::app
