#pragma once

#include <QDialog>

namespace tamvo::app {

// The app's About dialog: logo, version and build, the service's domain.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    AboutDialog(const QString &version, const QString &build, const QString &domain,
                QWidget *parent = nullptr);

signals:
    // "Verificar se há atualizações" was chosen; the dialog has closed.
    void checkUpdatesRequested();
};

} // namespace tamvo::app
