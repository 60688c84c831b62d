#pragma once

#include <QWidget>

namespace tamvo::app {

// The glowing backdrop behind seat grids, the conversation stage and
// battles, in the room and the studio alike: a dark base with soft radial
// glows, a warmer set for a conversation.
class StageBackground : public QWidget {
    Q_OBJECT
public:
    explicit StageBackground(bool talk = false, QWidget *parent = nullptr);
    void setTalk(bool talk);
    bool talk() const { return m_talk; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_talk;
};

} // namespace tamvo::app
