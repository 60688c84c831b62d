#pragma once

#include "ui/BottomSheet.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace tamvo::app {

class GradientButton;

// A broadcast's gift goals over the video: how many of each gift came of
// how many the streamer wants. A tap on a goal hands its gift to `onTap`.
class GoalsPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 168;

    GoalsPanel(const QJsonArray &goals, std::function<void(const QJsonObject &gift)> onTap = {},
               QWidget *parent = nullptr);
    void setGoals(const QJsonArray &goals);
    bool expanded() const { return m_expanded; }
    void toggle();
    int doneCount() const;
    int goalCount() const { return int(m_goals.size()); }

    // A goal's gift (`gift`, else a record of `GiftId`), count, target, and
    // its bar's fill: count over target within 0..1, full for a target of 0
    // or less (done) without dividing by it.
    static QJsonObject giftOf(const QJsonObject &goal);
    static int countOf(const QJsonObject &goal);
    static int targetOf(const QJsonObject &goal);
    static qreal fillOf(const QJsonObject &goal);
    static bool doneOf(const QJsonObject &goal) { return countOf(goal) >= targetOf(goal); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QList<QJsonObject> m_goals;
    std::function<void(const QJsonObject &)> m_onTap;
    bool m_expanded = true;
};

// The streamer's editor of up to four goals: a gift and how many of it.
class GoalsEditor : public BottomSheet {
    Q_OBJECT
public:
    static constexpr int maxGoals = 4;

    static GoalsEditor *open(QWidget *context, const QJsonArray &goals, const QString &liveId,
                             std::function<void()> closed = {});

    // Appends a row with target "10" unless the gift is a row already or
    // the rows are full; the picker then closes.
    void add(const QJsonObject &gift);
    void remove(int row);
    void save();
    int rowCount() const { return int(m_rows.size()); }
    bool picking() const { return m_picking; }
    void openPicker();
    // The goals as they are sent (tests).
    QJsonArray goalsToSend() const;

private:
    GoalsEditor(QWidget *context, const QJsonArray &goals, const QString &liveId);
    void redraw();

    struct Row {
        QJsonObject gift;
        QLineEdit *field;
        bool refused = false; // its target is below 1
    };
    QString m_liveId;
    std::optional<QJsonArray> m_catalogue;
    QList<Row> m_rows;
    bool m_busy = false;
    bool m_picking = false;
    QWidget *m_rowsBox = nullptr;
    QWidget *m_pickerBox = nullptr;
    GradientButton *m_save = nullptr;
};

} // namespace tamvo::app
