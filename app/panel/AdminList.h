#pragma once

#include "ui/UiBase.h"

#include <QColor>
#include <QFont>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QProgressBar;
class QVBoxLayout;

namespace tamvo::app {

class ApiCall;
class PanelChip;
class TextView;

// Hands a page only the reply of its newest load: a reply that comes back
// after a later load was sent is dropped, so quick chip taps never list one
// filter's rows under another.
class NewestLoad {
public:
    using Done = std::function<void(bool ok, const QJsonValue &value)>;
    // Runs the call inside Message::guard for `page`.
    void run(QWidget *page, ApiCall *call, Done done);

private:
    quint64 m_sent = 0;
};

// The body of the administrators' list pages: an optional head (search,
// chips), a busy bar while loading, then the cards of the last reply,
// scrolled, in a centred column.
class AdminListBody : public QWidget {
    Q_OBJECT
public:
    explicit AdminListBody(const QString &name, int maxWidth, QWidget *parent = nullptr);
    QVBoxLayout *head() const { return m_head; }
    // Replaces the cards; an empty list shows `empty` when one is given.
    void setCards(const QList<QWidget *> &cards, QWidget *empty = nullptr);
    void setLoading(bool loading);
    bool isLoading() const;
    QList<QWidget *> cards() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_column = nullptr;
    QWidget *m_scroll = nullptr;
    QVBoxLayout *m_head = nullptr;
    QVBoxLayout *m_cards = nullptr;
    QProgressBar *m_busy = nullptr;
};

namespace AdminList {
// The rows of a reply: its `key` list (or the reply itself for an empty
// key) when that is a list; anything else gives no rows.
QJsonArray rowsOf(const QJsonValue &reply, const QString &key);
// A key of a row as plain text; empty when absent or null.
QString field(const QJsonObject &row, const QString &key);
inline QString field(const QJsonObject &row, const char *key) { return field(row, QString::fromLatin1(key)); }
// A key of a row as its place shows it: cut to `limit` (Format's name, key,
// e-mail and note limits) and made safe.
QString shown(const QJsonObject &row, const char *key, int limit);
// A line of text named `name`, wrapped.
TextView *text(const QString &name, const QString &text, const QFont &font, ColorRole role = ColorRole::text,
               const QColor &custom = {});
// The filter chips in order; `tap(key)` on every click, the selected included.
QWidget *chips(const QString &name, const QList<std::pair<QString, QString>> &entries, const QString &selected,
               std::function<void(const QString &key)> tap, QList<PanelChip *> *made = nullptr);
// An on/off switch showing `on`; a click runs `toggle` and leaves the switch
// where it was, for the reloaded row to move it.
QWidget *onOffSwitch(const QString &name, bool on, QObject *owner, std::function<void()> toggle);
// The label of `key` in a key-label table; `fallback` when it is not there.
QString labelOf(const QList<std::pair<QString, QString>> &table, const QString &key, const QString &fallback = {});
} // namespace AdminList

} // namespace tamvo::app
