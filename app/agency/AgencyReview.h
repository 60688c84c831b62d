#pragma once

#include <QJsonObject>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace tamvo::app {

// The administrators' block for judging a registration: status, company,
// who registered it, the documents and selfie, and the decision. Its loaded
// document links outlive every new record it is given.
class AgencyReview : public QWidget {
    Q_OBJECT
public:
    AgencyReview(const QJsonObject &agency, std::function<void(const QJsonObject &)> onChanged, QWidget *parent = nullptr);

    void setAgency(const QJsonObject &agency);
    void loadDocs();
    void review(bool approve);
    bool isLoading() const { return m_loading; }
    const std::optional<QJsonObject> &links() const { return m_links; }

signals:
    void changed();

private:
    void redraw();
    QWidget *doc(const QString &kind, const QString &label);
    void decide(bool approve, const QString &reason);

    QJsonObject m_agency;
    std::function<void(const QJsonObject &)> m_onChanged;
    std::optional<QJsonObject> m_links;
    bool m_loading = false;
    QVBoxLayout *m_column = nullptr;
};

} // namespace tamvo::app
