#pragma once

#include <QJsonObject>
#include <QList>
#include <QWidget>

class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace tamvo::app {

class Field;

// Home's Messages tab: the people the user follows, the activity entry, and
// the conversations or the message requests. Home sets the dynamic property
// "active" while the tab is shown; every switch to it reloads.
class Messages : public QWidget {
    Q_OBJECT
public:
    explicit Messages(bool active, QWidget *parent = nullptr);

    bool active() const { return m_active; }
    void setActive(bool active);
    void load();
    void open(const QJsonObject &conversation);
    void talkTo(const QJsonObject &user);
    void newChat();
    void options(const QJsonObject &conversation);
    void showRequests(bool requests);

    const QList<QJsonObject> &conversations() const { return m_conversations; }
    const QList<QJsonObject> &requests() const { return m_requests; }
    const QList<QJsonObject> &bubbles() const { return m_bubbles; }
    bool isLoaded() const { return m_loaded; }
    bool showingRequests() const { return m_showRequests; }

signals:
    void loadedNow();

protected:
    bool event(QEvent *event) override;

private:
    void redraw();
    QWidget *strip();

    bool m_active;
    QList<QJsonObject> m_conversations;
    QList<QJsonObject> m_requests;
    QList<QJsonObject> m_bubbles;
    bool m_loaded = false;
    bool m_showRequests = false;
    bool m_stale = true;
    int m_loadSeq = 0;
    QTimer *m_reload;
    QScrollArea *m_scroll;
    QWidget *m_content = nullptr;
};

// Picks someone to write to: the followed people, or a search by name or @.
class NewChat : public QWidget {
    Q_OBJECT
public:
    explicit NewChat(QWidget *parent = nullptr);
    ~NewChat() override;

    void changed(const QString &text);
    void find(const QString &query);
    void pick(const QJsonObject &user);

    const QList<QJsonObject> &followed() const { return m_followed; }
    const QList<QJsonObject> &results() const { return m_results; }
    bool isLoading() const { return m_loading; }

private:
    void redraw();

    Field *m_search;
    QList<QJsonObject> m_followed;
    QList<QJsonObject> m_results;
    bool m_loading = true;
    int m_sequence = 0;
    QTimer *m_debounce;
    QVBoxLayout *m_rows;
    QWidget *m_section;
};

} // namespace tamvo::app
