#pragma once

#include <QDialog>

namespace tamvo::app {

// "Verificando atualizações...": a spinner that the user cannot dismiss; it
// closes when the check ends.
class CheckingDialog : public QDialog {
    Q_OBJECT
public:
    explicit CheckingDialog(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};

// The outcome of a check that found nothing newer, or failed.
class CheckResultDialog : public QDialog {
    Q_OBJECT
public:
    CheckResultDialog(const QString &title, const QString &text, QWidget *parent = nullptr);
};

} // namespace tamvo::app
