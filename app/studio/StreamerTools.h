#pragma once

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <optional>

class QLineEdit;
class QScrollArea;

namespace tamvo::app {

// The users who moderate all of the streamer's broadcasts; the streamer
// removes them here (they are chosen from a chat line on air).
class Moderators : public QWidget {
    Q_OBJECT
public:
    explicit Moderators(QWidget *parent = nullptr);
    void load();
    void remove(const QJsonObject &row);
    const std::optional<QList<QJsonObject>> &rows() const { return m_rows; }

signals:
    void redrawn();

private:
    void redraw();
    QScrollArea *m_scroll;
    std::optional<QList<QJsonObject>> m_rows;
};

// The words the service hides from the chat of the streamer's broadcasts:
// trimmed, in lower case, at most 50 of at most 30 characters each.
class BlockedWords : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxWords = 50;
    static constexpr int maxLength = 30;

    explicit BlockedWords(QWidget *parent = nullptr);
    void load();
    void add();
    void remove(const QString &word);
    const std::optional<QStringList> &words() const { return m_words; }
    bool saving() const { return m_saving; }
    QLineEdit *wordField() const { return m_field; }

signals:
    void redrawn();

private:
    void save();
    void redraw();
    QScrollArea *m_scroll;
    QLineEdit *m_field;
    std::optional<QStringList> m_words;
    bool m_saving = false;
};

} // namespace tamvo::app
