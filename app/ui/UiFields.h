#pragma once

#include "ui/UiBase.h"

#include <QComboBox>
#include <QFrame>
#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QHBoxLayout;
class QToolButton;

namespace tamvo::app {

class TextView;
class IconView;

// A labelled text input in the app's look, with 14 of space below it.
// One line uses a QLineEdit; more lines a QPlainTextEdit. An obscured field
// is always one line.
class Field : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString label{};
        QString hint{};
        bool obscure = false;
        Qt::InputMethodHints keyboard = Qt::ImhNone;
        char16_t prefixIcon = 0;
        int maxLength = 0; // 0: none
        int maxLines = 1;
        QWidget *suffix = nullptr;
        bool enabled = true;
        std::function<void()> submit{};
        QStringList autofillHints{};
        // The editor to use (for one that shows text its own way); owned by
        // the field from then on. Null: a plain one.
        QWidget *editor = nullptr;
    };

    explicit Field(const Options &options, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    // The one-line editor, or null for a multi-line field.
    QLineEdit *lineEdit() const { return m_line; }
    QPlainTextEdit *textEdit() const { return m_multi; }
    QWidget *editor() const;
    bool isObscured() const;
    void setObscured(bool obscure);
    int shownLines() const;
    QStringList autofillHints() const { return m_autofill; }
    void setError(bool error);

signals:
    void textChanged(const QString &text);
    void submitted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class Box;
    Box *m_box = nullptr;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_multi = nullptr;
    int m_lines = 1;
    int m_maxLength = 0;
    QStringList m_autofill;
    std::function<void()> m_submit;
};

// A password input: lock icon, hidden at first, an eye button that shows or
// hides the text.
class PasswordField : public Field {
    Q_OBJECT
public:
    explicit PasswordField(const QString &label = {}, std::function<void()> submit = {},
                           bool newPassword = false, QWidget *parent = nullptr);
    QToolButton *eyeButton() const { return m_eye; }
    char16_t eyeGlyph() const;

private:
    QToolButton *m_eye = nullptr;
    IconView *m_eyeIcon = nullptr;
};

// A drop-down choice in the fields' look, with the chevron that tells it
// from a text field (the look's style sheet draws none).
class ChoiceBox : public QComboBox {
    Q_OBJECT
public:
    explicit ChoiceBox(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tamvo::app
