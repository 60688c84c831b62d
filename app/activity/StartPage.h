#pragma once

#include <QWidget>

namespace tamvo::app {

// The first page of the app while the start-up screens are being built:
// the logo on the page background.
class StartPage : public QWidget {
    Q_OBJECT
public:
    explicit StartPage(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tamvo::app
