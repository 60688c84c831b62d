#pragma once

#include "core/Api.h"
#include "ui/PaintCache.h"

#include <QDateTime>
#include <QJsonArray>
#include <QHash>
#include <QJsonObject>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QPainter;
class QScrollArea;

namespace tamvo::app {

class PanelChip;

// Reading a reply: a missing or mistyped map or list counts as empty.
namespace DashData {
QJsonObject mapOf(const QJsonObject &record, const QString &key);
QJsonArray listOf(const QJsonObject &record, const QString &key);
// A number, 0 when it is missing or not a number.
double numberOf(const QJsonValue &value);
// A record's number as money (centavos), a grouped count, a compact number.
QString money(const QJsonObject &record, const QString &key);
// Centavos given in double as money, rounded and held to the range.
QString moneyOf(double centavos);
QString count(const QJsonObject &record, const QString &key);
QString compact(const QJsonObject &record, const QString &key);
} // namespace DashData

// The period, query, load and frame every dashboard shares: the chosen
// number of days, the from/to query, the scrolling body with the period
// bar. Only the reply of the newest request is shown.
class DashboardBase : public QWidget {
    Q_OBJECT
public:
    // With a page title the dashboard is a page of its own under an app bar.
    DashboardBase(QList<int> choices, int days, int maxWidth, const QString &pageTitle = {},
                  QWidget *parent = nullptr);

    virtual QString path() const = 0;
    int days() const { return m_days; }
    const std::optional<QJsonObject> &data() const { return m_data; }
    const QList<int> &choices() const { return m_choices; }
    ApiQuery query() const;
    // From `days` − 1 calendar days before now to today, as local dates.
    static ApiQuery queryFor(int days, const QDateTime &now);
    static QString choiceLabel(int days);

    // Loads inside Message.guard (errors shown); `done` when handled.
    void load(std::function<void()> done = {});
    // Loads without a notice; a failure keeps what is shown.
    void refreshQuietly(std::function<void()> done = {});
    // Chooses a period (the selected one included) and loads it.
    void choose(int days);
    // Shows a reply as the newest one (what a load does once it arrives).
    void showReply(const QJsonValue &reply);

signals:
    // A reply was taken and the screen rebuilt.
    void shown();

protected:
    // The dashboard's own parts under the period bar, built from data().
    virtual QList<QWidget *> build(const QJsonObject &data) = 0;
    // Puts a reply into the parts already shown when it has their shape;
    // false when they must be built again.
    virtual bool refill(const QJsonObject &) { return false; }
    void start();
    void redraw();

private:
    void request(bool guarded, std::function<void()> done);
    void take(quint64 serial, const QJsonValue &value);
    QWidget *periodBar();

    QList<int> m_choices;
    int m_days;
    int m_maxWidth;
    std::optional<QJsonObject> m_data;
    quint64 m_serial = 0;
    QScrollArea *m_scroll = nullptr;
    QList<PanelChip *> m_chips;
    // The body shows build()'s parts (not the first load's spinner).
    bool m_built = false;
};

// A page with an app bar titled `title` around a dashboard.
class DashboardPage : public QWidget {
    Q_OBJECT
public:
    DashboardPage(const QString &title, QWidget *child, QWidget *parent = nullptr);
};

// The bar chart of daily money totals.
class BarSeries : public QWidget {
    Q_OBJECT
public:
    explicit BarSeries(const QJsonArray &series, QWidget *parent = nullptr);
    void setSeries(const QJsonArray &series);
    bool isEmptySeries() const { return m_series.isEmpty(); }
    double maxTotal() const { return m_max; }
    QString heading() const;
    // The chart area and each bar, in this widget's coordinates.
    QRectF chartArea() const;
    QList<QRectF> bars() const;
    QString tooltipAt(const QPointF &point) const;
    QString firstLabel() const;
    QString lastLabel() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {120, sizeHint().height()}; }

    static constexpr int chartHeight = 140;
    static constexpr int maxSlot = 52;
    static constexpr qreal minShare = 0.03;

protected:
    void paintEvent(QPaintEvent *) override;
    bool event(QEvent *event) override;

private:
    QJsonArray m_series;
    double m_max = 0;
};

// Tiles in rows: the number of columns follows the width; each tile gets an
// equal share of it, 10 pixels apart.
class DashTiles : public QWidget {
    Q_OBJECT
public:
    using Columns = std::function<int(int width)>;
    DashTiles(QList<QWidget *> tiles, Columns columns, int tileHeight = 0, QWidget *parent = nullptr);
    // The finance dashboards' rule: 3 columns above 600 pixels, else 2.
    static int financeColumns(int width);
    int columnsAt(int width) const { return m_columns(width); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {600, heightForWidth(600)}; }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    int arrange(int width, bool apply) const;
    QList<QWidget *> m_tiles;
    Columns m_columns;
    int m_tileHeight;
    // Layouts ask the same width many times; the tiles never change.
    mutable QHash<int, int> m_heights;
};

// One row of an overview card.
struct DashLineData {
    std::optional<int> rank;
    std::optional<QJsonObject> user;
    QString name;
    QString pictureUrl;
    bool gift = false;
    bool live = false;
    QString subtitle;
    QString value;
    char16_t valueIcon = 0;
    QString detail;
    char16_t actionIcon = 0;
    QString actionTooltip;
    std::function<void()> onAction;
    std::function<void()> onTap;
};

// One row, painted in one piece (an overview holds dozens and rebuilds them
// on every refresh); the picture and the action button are its children.
class DashLine : public QWidget {
    Q_OBJECT
public:
    explicit DashLine(const DashLineData &item, QWidget *parent = nullptr);
    // Shows another row in place; the picture and the button are made again
    // only when what they show changed.
    void setData(const DashLineData &item);
    QString displayName() const { return m_name; }
    QString secondLine() const { return m_second; }
    static QColor rankColor(int rank, const QWidget *place);
    static constexpr int height = 48;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void placeChildren();
    void paintTexts(QPainter &painter);

    std::function<void()> m_tap;
    std::function<void()> m_run;
    std::optional<int> m_rank;
    QString m_name;
    QString m_second;
    QString m_value;
    char16_t m_valueIcon = 0;
    QString m_detail;
    QWidget *m_picture = nullptr;
    QString m_pictureKey;
    QWidget *m_action = nullptr;
    char16_t m_actionIcon = 0;
    // The texts as last drawn.
    PaintMemo m_painted;
};

// A titled card of the overview: the lines, or a child, or the empty text.
class DashCard : public QWidget {
    Q_OBJECT
public:
    DashCard(char16_t icon, const QString &title, const QString &hint, const QString &empty,
             const QList<DashLineData> &lines, QWidget *child = nullptr, QWidget *parent = nullptr);
    const QList<DashLine *> &lines() const { return m_lines; }
    QWidget *child() const { return m_child; }

private:
    QList<DashLine *> m_lines;
    QWidget *m_child = nullptr;
};

// A muted line of text, a section heading, a panel around a child.
namespace DashParts {
QWidget *muted(const QString &name, const QString &text);
QWidget *heading(const QString &text);
QWidget *panel(QWidget *child);
// A row with a muted label at the left and a bold value at the right.
QWidget *pair(const QString &label, const QString &value);
} // namespace DashParts

} // namespace tamvo::app
