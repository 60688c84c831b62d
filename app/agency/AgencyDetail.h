#pragma once

#include "agency/AgencyRecord.h"

#include <QJsonObject>
#include <QPointer>
#include <optional>

namespace tamvo::app {

class AgencyReview;
class ApiCall;

// What a viewer of an agency page may do: an administrator everything, the
// owner all but the administrators' controls, a member by its rights.
struct AgencyRights {
    bool admin = false;
    bool owner = false;
    bool finance = false;   // "Extrato", "Painel"
    bool withdraw = false;  // "Sacar"
    bool streamers = false; // sees the streamers section
    bool invite = false;    // "Convidar" (an active agency) and cancelling invites
    bool manage = false;    // adding, changing and removing members, removing streamers

    // `access` is the viewer's entry of the session's agencies (empty when none).
    static AgencyRights of(bool admin, const QJsonObject &access);
};

// One agency: its registration data and status, the split of gifts, the
// finance entries, the team with its rights, the streamers and the invites.
// `section` "data", "team" or "streamers" shows one slice (the agency panel);
// empty shows the whole page.
class AgencyDetail : public AgencyPage {
    Q_OBJECT
public:
    AgencyDetail(const QString &id, const QString &section = {}, QWidget *parent = nullptr);

    void load();
    const QString &id() const { return m_id; }
    const QString &section() const { return m_section; }
    const std::optional<QJsonObject> &record() const { return m_record; }
    AgencyRights rights() const;
    bool shows(const QString &part) const { return m_section.isEmpty() || m_section == part; }

    // The split editor (administrators).
    void editSplit();
    // The team, streamer and invite operations.
    void addMember();
    void setMember(const QJsonObject &member, const QString &flag, bool value);
    void removeMember(const QJsonObject &member);
    void inviteStreamer();
    void removeStreamer(const QJsonObject &streamer);
    void cancelInvite(const QJsonObject &invite);

    // A percentage as typed: empty is null (the platform's parameter), a
    // decimal comma reads as a point; nothing when it is not a finite number.
    static std::optional<QJsonValue> percentOf(const QString &text);

signals:
    void changed();

private:
    void replace(const QJsonValue &reply);
    void rebuild() override;
    void open(QWidget *page);
    // Runs a call that answers the whole record, which replaces the page's.
    void mutate(ApiCall *call, std::function<void()> after = {});
    QWidget *dataBlock();
    QWidget *teamBlock();
    QWidget *streamersBlock();
    QWidget *memberCard(const QJsonObject &member, const AgencyRights &rights);
    QWidget *personRow(const QJsonObject &user, bool invite, QWidget *close);

    QString m_id;
    QString m_section;
    std::optional<QJsonObject> m_record;
    QPointer<AgencyReview> m_review;
};

} // namespace tamvo::app
