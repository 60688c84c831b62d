#pragma once

#include "ui/BottomSheet.h"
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
