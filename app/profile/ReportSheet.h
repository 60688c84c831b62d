#pragma once

#include "ui/UiBase.h"

#include <QJsonValue>
#include <QPointer>
#include <QVariant>
#include <functional>

class QButtonGroup;
class QVBoxLayout;

namespace tamvo::app {

class Field;
class GradientButton;
class TextView;

// A modal sheet that rises from the bottom of the window, in the palette's
// bg2 with rounded top corners, over a dim layer that covers the window. It
// closes with a value, or with none when dismissed (a tap on the dim layer,
// Escape); it deletes itself once closed.
class BottomSheet : public QWidget {
    Q_OBJECT
public:
    explicit BottomSheet(QWidget *context, int maxWidth = 560);
    QVBoxLayout *body() const { return m_body; }
    QWidget *panel() const { return m_panel; }
    void closeWith(const QVariant &value);
    void dismiss() { closeWith(QVariant()); }
    // Shows the sheet; `done` gets the value it closed with (invalid when
    // dismissed).
    void present(std::function<void(const QVariant &)> done);
    bool isClosed() const { return m_closed; }

signals:
    void finished(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    QWidget *m_panel = nullptr;
    QVBoxLayout *m_body = nullptr;
    int m_maxWidth;
    bool m_closed = false;
};

// A text line of the social screens, named and styled.
TextView *socialText(const QString &name, const QString &text, const QFont &font, ColorRole role = ColorRole::text,
                     Qt::Alignment align = Qt::AlignLeft, QWidget *parent = nullptr);

// The report form: a reason, optional details, and on request a block too.
class ReportSheet : public BottomSheet {
    Q_OBJECT
public:
    struct Target {
        QString userId;
        QString name;
        QJsonValue liveId;  // text or null
        QJsonValue message; // text or null
        QJsonValue videoId; // text or null
        bool blockAlso = false;
    };
    ReportSheet(QWidget *context, Target target);
    void send();
    QString reason() const { return m_reason; }
    bool busy() const { return m_busy; }

private:
    void setBusy(bool busy);
    QPointer<QWidget> m_context;
    Target m_target;
    QString m_reason;
    bool m_busy = false;
    Field *m_details = nullptr;
    GradientButton *m_send = nullptr;
};

} // namespace tamvo::app
