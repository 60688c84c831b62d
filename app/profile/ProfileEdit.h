#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QWidget>

namespace tamvo::app {

class Field;
class GradientButton;
class PasswordField;
class TextView;

// "Editar perfil": photo, name, @, phone and bio.
class EditProfile : public QWidget {
    Q_OBJECT
public:
    explicit EditProfile(QWidget *parent = nullptr);
    void save();
    void changePhoto();
    bool busy() const { return m_busy; }
    // The body PUT "/user/me" gets for what the fields hold now.
    QJsonObject body() const;

    // Whole days until a moment (any part of a day counts); 0 when it passed
    // or cannot be read.
    static int daysLeft(const QJsonValue &value, const QDateTime &now = QDateTime::currentDateTimeUtc());
    // The text as the user typed it: without the invisible separators that
    // the safe-text rewrite puts before combining marks for display.
    static QString typedText(const QString &shown);

signals:
    void saved();

private:
    void refreshNotes();
    void setBusy(bool busy);
    QJsonObject m_snapshot;
    Field *m_name = nullptr;
    Field *m_handle = nullptr;
    Field *m_phone = nullptr;
    Field *m_bio = nullptr;
    QString m_firstName;
    QString m_firstHandle;
    int m_nameDays = 0;
    int m_handleDays = 0;
    TextView *m_nameNote = nullptr;
    TextView *m_handleNote = nullptr;
    GradientButton *m_save = nullptr;
    QWidget *m_photoBox = nullptr;
    bool m_busy = false;
};

// "Trocar senha".
class ChangePassword : public QWidget {
    Q_OBJECT
public:
    explicit ChangePassword(QWidget *parent = nullptr);
    void save();
    bool busy() const { return m_busy; }

private:
    PasswordField *m_current = nullptr;
    PasswordField *m_new = nullptr;
    GradientButton *m_save = nullptr;
    bool m_busy = false;
};

// "Excluir conta": deletes the account and signs out.
class DeleteAccount : public QWidget {
    Q_OBJECT
public:
    explicit DeleteAccount(QWidget *parent = nullptr);
    void remove();
    bool busy() const { return m_busy; }

private:
    PasswordField *m_password = nullptr;
    GradientButton *m_delete = nullptr;
    bool m_busy = false;
};

} // namespace tamvo::app
