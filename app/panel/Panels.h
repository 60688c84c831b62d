#pragma once

#include <QJsonObject>

class QWidget;

namespace tamvo::app {

class PanelShell;

// The administrators' panel of the whole platform; refreshes the count of
// agencies waiting for review on the way.
void openPlatformPanel(QWidget *context);
// One agency's panel for a member (or an administrator), with the sections
// its rights allow; a member's unapproved agency opens its sign-up instead.
void openAgencyPanel(QWidget *context, const QJsonObject &access);

// Pushes a page on the navigator nearest to `context` (a panel's content
// area has one), else on the app's.
void pushPanelPage(QWidget *context, QWidget *page);

// The panels as pushed, for the screenshots and tests.
PanelShell *platformPanel();
PanelShell *agencyPanel(const QJsonObject &access);

} // namespace tamvo::app
