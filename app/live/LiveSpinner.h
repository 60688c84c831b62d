#pragma once

#include <QWidget>

class QTimer;

namespace tamvo::app {

// A turning white arc over a dark stage while a broadcast or a video is on
// its way (the app's Spinner turns in the accent on the page's background).
class LiveSpinner : public QWidget {
    Q_OBJECT
public:
    explicit LiveSpinner(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    QTimer *m_turn;
    int m_angle = 0;
};

} // namespace tamvo::app
