#pragma once

#include "panel/AdminList.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

namespace tamvo::app {

class AdminListBody;
class Field;

// The administrators' accounts: search on submit, and an editor that
// changes an account's access level, its streamer agency and its
// store-review flag, or opens the courtesy coins and earnings dialogs.
class AdminUsers : public QWidget {
    Q_OBJECT
public:
    // The access levels in the editor's order, labels translated.
    static QList<std::pair<int, QString>> levels();
    // The label of a `permission`; empty for a level outside the table.
    static QString levelLabel(const QJsonValue &permission);

    // What the editor chose for an account.
    struct Choice {
        int level = 0;
        QJsonValue agencyId; // text, or null for none
        bool review = false;
    };
    // The choice an editor starts from for a record.
    static Choice startOf(const QJsonObject &user);
    // The calls an editor save sends, in order: each (path, body) only where
    // the choice differs from the record.
    static QList<std::pair<QString, QJsonObject>> changesOf(const QJsonObject &user, const Choice &choice);

    explicit AdminUsers(QWidget *parent = nullptr);
    void load();
    void edit(const QJsonObject &user);
    // Sends the changes one after the other; the first failure stops them.
    // The list is reloaded afterwards either way.
    void save(const QJsonObject &user, const Choice &choice);

    bool isLoading() const;
    const QJsonArray &rows() const { return m_rows; }
    Field *search() const { return m_search; }
    AdminListBody *body() const { return m_body; }

signals:
    // The editor is open (tests and shots reach it).
    void editorOpened(QWidget *dialog);

private:
    void showRows(const QJsonArray &rows);
    void openEditor(const QJsonObject &user, const QJsonArray &agencies);
    QWidget *card(const QJsonObject &user);
    Field *m_search = nullptr;
    AdminListBody *m_body = nullptr;
    QJsonArray m_rows;
    NewestLoad m_load;
};

} // namespace tamvo::app
