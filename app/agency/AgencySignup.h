#pragma once

#include "agency/AgencyRecord.h"

#include <QJsonObject>
#include <QList>
#include <optional>

namespace tamvo::app {

class ApiCall;
class Field;

// The four steps of a registration as circles joined by lines.
class AgencySteps : public QWidget {
    Q_OBJECT
public:
    // `done` empty: step n is done when n < current.
    AgencySteps(int current, const QList<bool> &done = {}, QWidget *parent = nullptr);
    bool isDone(int step) const;
    QSize sizeHint() const override { return {360, 58}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_current;
    QList<bool> m_done;
};

// The agency registration: the company form, the checklist of what is
// missing, the waiting view and the approved view, as the record's state
// asks. Opened without an id it picks the user's own unapproved agency.
class AgencySignup : public AgencyPage {
    Q_OBJECT
public:
    explicit AgencySignup(const QString &agencyId = {}, QWidget *parent = nullptr);

    enum class View { Loading, Retry, Form, Checklist, Waiting, Approved };
    View view() const;
    const std::optional<QString> &id() const { return m_id; }
    const std::optional<QJsonObject> &record() const { return m_record; }
    const std::optional<QJsonObject> &company() const { return m_company; }
    bool isBusy() const { return m_busy; }
    const QString &uploading() const { return m_uploading; }
    Field *field(const QString &name) const;

    void load();
    void lookup();
    void start();
    void editContact();
    void verifyEmail();
    void submit();
    void attach(const QString &kind);
    void selfie();
    void upload(const QString &kind, const QByteArray &bytes, const QString &contentType, bool live = false);
    void openPanel();

    // The agency the page opens: `given`, else the first own registration
    // that has a status and is not approved.
    static std::optional<QString> chooseId(const QString &given, const QList<QJsonObject> &agencies);

signals:
    void changed();

private:
    void apply(const QJsonValue &reply);
    // Runs `call` with the page busy and takes the registration it replies.
    void busyCall(ApiCall *call, bool refreshSession);
    void rebuild() override;
    QWidget *formView();
    QWidget *checklistView();
    QWidget *waitingView();
    QWidget *approvedView();
    QList<QWidget *> docRows();

    std::optional<QString> m_id;
    std::optional<QJsonObject> m_record;
    std::optional<QJsonObject> m_company;
    bool m_busy = false;
    QString m_uploading;
    QWidget *m_form = nullptr;
    QWidget *m_contact = nullptr;
};

} // namespace tamvo::app
