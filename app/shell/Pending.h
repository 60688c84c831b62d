#pragma once

// Stand-ins for services and pages of subsystems that have not landed yet.
// Each does the least that keeps the shell working (usually nothing; a page
// is a plain page with its title) and names what replaces it. When the real
// one lands, its callers switch to it and the stand-in here is deleted.

#include "ui/Ui.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>

class QPainter;

namespace tamvo::app::pending {

using tamvo::app::IntNotifier;

// A plain page with its title; `route` names the page it stands for (tests
// read it). With `back` it offers a way back on its navigator while there is
// a page below it.
class PendingPage : public QWidget {
    Q_OBJECT
public:
    PendingPage(const QString &title, const QString &route, bool back, QWidget *parent = nullptr);
    QString route() const { return m_route; }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    QString m_route;
    QWidget *m_back = nullptr;
};

// Pushes a PendingPage on the app's navigator.
void push(const QString &title, const QString &route);

// Agencies: AgencyIntent::resume, MyAgency, AgencyDetail, and what the
// sign-in screen, the profile and the agency pages reach of each other.
void agencyIntentResume(QWidget *context);
void openMyAgency();
void openAgencyDetail(const QString &agencyId);
void linkAgency();

// The panel's links to the pages above it: the live room's page, profiles,
// and the stand-ins below for the pages that come later. Set at start.
void linkPanel();

} // namespace tamvo::app::pending
