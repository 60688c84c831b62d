#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QPlainTextEdit;
class QToolButton;
class QWidget;

namespace tamvo::app {

// One entry of an options sheet: icon, label, the value chosen, danger red.
struct ChatOption {
    char16_t icon;
    QString label;
    QString value;
    bool danger = false;
};


// A row that runs `tap` on a click, and `hold` (when given) on a long press
// or a right click.
class ChatTapRow : public QWidget {
public:
    ChatTapRow(std::function<void()> tap, std::function<void()> hold, QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_tap;
    std::function<void()> m_hold;
    QTimer m_timer;
    bool m_held = false;
};

// The red count pill as a widget of its own size.
QWidget *chatCountPill(int count, QWidget *parent);

// A rounded segment pill, filled in the accent red while selected.
QAbstractButton *chatPill(const QString &label, bool selected, QWidget *parent);

// A bottom sheet of choices; `done` gets the value, or empty when dismissed
// (only while `context` lives).
void chatOptions(QWidget *context, const QString &name, const QList<ChatOption> &options,
                 std::function<void(const QString &)> done);

// A round icon button of the page headers.
QToolButton *chatIconButton(QWidget *parent, const QString &name, char16_t glyph, const QString &tip = {});

// A turning ring while something loads; `white` on gradients.
QWidget *chatSpinner(QWidget *parent, int size = 28, bool white = false);

// A conversation's reply field with its send button, built once per page:
// Enter sends and Shift+Enter starts a new line, the field grows from one
// line to `maxLines` keeping the caret in view, and text past `maxChars` is
// dropped. While sending a spinner stands in for the button.
class ChatComposer : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString prefix; // object names: <prefix>Field, <prefix>Send
        int maxLines = 5;
        int maxChars = 1000;
        bool safeText = false; // the field draws the safe-text marks
    };
    explicit ChatComposer(const Options &options, QWidget *parent = nullptr);

    QPlainTextEdit *field() const { return m_field; }
    QString text() const;
    void clear();
    void setPlaceholder(const QString &text);
    void setSending(bool sending);

signals:
    void sendRequested();
    // The user changed the text.
    void edited();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fit();

    Options m_options;
    QPlainTextEdit *m_field = nullptr;
    QToolButton *m_send = nullptr;
    QWidget *m_spinner = nullptr;
};


} // namespace tamvo::app
