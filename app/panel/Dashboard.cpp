// The frame every dashboard shares: the period, the query, the load and
// the scrolling body; the reply readers.
#include "panel/Dashboard.h"

#include "core/Clock.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "panel/PanelUi.h"
#include "ui/Message.h"
#include "ui/Refresh.h"
#include "ui/Theme.h"
#include "ui/UiBase.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace tamvo::app {

namespace {

// Takes a dashboard from the chosen period to the widgets on screen. A request carries a serial
// number, its reply passes through take() and showReply() into m_data, and the body is then either
// refilled in place or built anew by redraw(). The particular dashboard contributes path(),
// build() and refill(). Before the first reply m_data is empty and the body is a spinner. The
// readers at the top turn absent or mistyped fields into empty or zero values, so drawing needs no
// checks of its own.
constexpr int kDashMargin = 20;

} // namespace

// ---- DashData -----------------------------------------------------------------------

QJsonObject DashData::mapOf(const QJsonObject &record, const QString &key)
{
    // A missing key or a value of another type gives an empty object, so calls can be nested
    // without testing each level.
    return record.value(key).toObject();
}

QJsonArray DashData::listOf(const QJsonObject &record, const QString &key)
{
    return record.value(key).toArray();
}

// Only real JSON numbers count: the string "12" gives 0, as does a value that is not finite. Sums
// and divisions on the result therefore never meet NaN.
double DashData::numberOf(const QJsonValue &value)
{
    const double d = value.toDouble();
    return value.isDouble() && std::isfinite(d) ? d : 0;
}

QString DashData::money(const QJsonObject &record, const QString &key)
{
    return moneyOf(numberOf(record.value(key)));
}

// Averages can carry fractions of a centavo. They are rounded before formatting, halves away from
// zero: 1234.5 becomes 1235.
QString DashData::moneyOf(double centavos)
{
    return Format::money(Json::whole(QJsonValue(std::round(centavos)), 0));
}

QString DashData::count(const QJsonObject &record, const QString &key)
{
    return Format::coins(numberOf(record.value(key)));
}

QString DashData::compact(const QJsonObject &record, const QString &key)
{
    return Format::compact(numberOf(record.value(key)));
}

// ---- DashboardBase --------------------------------------------------------------------

DashboardBase::DashboardBase(QList<int> choices, int days, int maxWidth, const QString &pageTitle, QWidget *parent)
    : QWidget(parent), m_choices(std::move(choices)), m_days(days), m_maxWidth(maxWidth)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("dashboardScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The body always covers the viewport (it is resized to fill it) and paints
    // its own background; filling the viewport too would be drawn over at once.
    m_scroll->viewport()->setAutoFillBackground(false);
    if (pageTitle.isEmpty())
        column->addWidget(m_scroll);
    else
        column->addWidget(new PageFrame(pageTitle, {}, m_scroll));
    // The pointer turns null when the dashboard is destroyed, so a refresh arriving later does
    // nothing.
    QPointer<DashboardBase> self(this);
    Refresh::bind(this, [self] {
        if (self)
            self->load();
    });
    // The figures and the texts made from them are written in the language:
    // a new one writes them again from the data shown.
    connect(I18n::instance(), &I18n::changed, this, [this] {
        if (m_data && (!m_built || !refill(*m_data)))
            redraw();
    });
}

// Both ends are included, hence the minus one: 7 days on the 10th run from the 4th to the 10th,
// and 1 day is today alone. Zero or less is treated as 1.
ApiQuery DashboardBase::queryFor(int days, const QDateTime &now)
{
    // Calendar days, so a change of daylight-saving time cannot move `from`.
    const QDate today = now.date();
    return {{QStringLiteral("from"), today.addDays(-(qMax(days, 1) - 1)).toString(Qt::ISODate)},
            {QStringLiteral("to"), today.toString(Qt::ISODate)}};
}

ApiQuery DashboardBase::query() const
{
    return queryFor(m_days, Clock::now());
}

QString DashboardBase::choiceLabel(int days)
{
    return days == 1 ? t(QStringLiteral("Hoje")) : t(QStringLiteral("{0} dias"), {days});
}

// Without data redraw() shows the spinner, so it comes first and covers the wait for the reply.
void DashboardBase::start()
{
    redraw();
    load();
}

void DashboardBase::load(std::function<void()> done)
{
    request(true, std::move(done));
}

void DashboardBase::refreshQuietly(std::function<void()> done)
{
    request(false, std::move(done));
}

// With `guarded` the reply goes through Message::guard; otherwise a failure leaves the screen as
// it is and only `done` is run.
void DashboardBase::request(bool guarded, std::function<void()> done)
{
    // Raised before the call goes out, which makes earlier requests outdated at once. If 7 days is
    // request 1 and 30 days request 2, a late reply to 1 no longer matches and take() drops it.
    const quint64 serial = ++m_serial;
    ApiCall *call = Api::get(path(), query());
    QPointer<DashboardBase> self(this);
    // `done` runs after success and failure alike, and after take(), so it finds the new figures
    // in place. The widget is tested separately because it may be gone by then.
    const auto handled = [self, serial, done](bool ok, const QJsonValue &value) {
        if (self && ok)
            self->take(serial, value);
        if (done)
            done();
    };
    if (guarded)
        Message::guard(this, call, handled);
    else
        call->then(this, [handled](const ApiResult &r) { handled(r.ok(), r.value()); });
}

void DashboardBase::take(quint64 serial, const QJsonValue &value)
{
    // An older request's reply may belong to another period.
    if (serial != m_serial)
        return;
    // A refresh that brings nothing new leaves the screen as it is.
    if (m_data && value.isObject() && value.toObject() == *m_data) {
        emit shown();
        return;
    }
    showReply(value);
}

void DashboardBase::showReply(const QJsonValue &value)
{
    // A reply that is not an object becomes an empty one. m_data is set all the same, so the
    // spinner gives way to a dashboard of zeros and empty lists.
    m_data = value.toObject();
    // A reply of the same shape goes into the parts shown, which is what keeps
    // a periodic refresh within one frame.
    if (!m_built || !refill(*m_data))
        redraw();
    emit shown();
}

// m_days has to be set before load(), which reads it through query(). The chips change at once,
// while the old figures stay until the reply arrives.
void DashboardBase::choose(int days)
{
    m_days = days;
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setSelected(m_choices.value(i) == days);
    load();
}

QWidget *DashboardBase::periodBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("periodBar"));
    auto *flow = new PanelFlowLayout(bar, 8);
    // The old chips belong to the body about to be replaced. The new ones are added in the order
    // of m_choices, and choose() relies on the indexes matching.
    m_chips.clear();
    for (int days : m_choices) {
        auto *chip = new PanelChip(choiceLabel(days), days == m_days, 0, bar);
        chip->setObjectName(QStringLiteral("period%1").arg(days));
        connect(chip, &QPushButton::clicked, this, [this, days] { choose(days); });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    return bar;
}

// Builds the whole new body first and swaps it in at the end, so the old one stays in place
// meanwhile.
void DashboardBase::redraw()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("dashboardBody"));
    auto *outer = new QVBoxLayout(content);
    if (!m_data) {
        // The spinner body has no period bar, so no pointers to chips of the old body may remain.
        m_chips.clear();
        outer->setContentsMargins(0, 200, 0, 0);
        outer->addWidget(new Spinner(28), 0, Qt::AlignHCenter);
        outer->addStretch(1);
    } else {
        outer->setContentsMargins(kDashMargin, kDashMargin, kDashMargin, kDashMargin);
        auto *inner = new QWidget;
        auto *column = new QVBoxLayout(inner);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(periodBar());
        column->addSpacing(16);
        for (QWidget *part : build(*m_data))
            column->addWidget(part);
        column->addStretch(1);
        outer->addWidget(new Contained(inner, m_maxWidth), 1);
    }
    // Tells showReply() and the language change whether there are parts that refill() could write
    // into; a spinner has none.
    m_built = m_data.has_value();
    // Read before the swap, since changing the widget can move the bar. The value is put back at
    // the end, and the bar limits it to the new range if the body got shorter.
    const int at = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    // setWidget() would delete the current body on the spot. Taking it out first allows
    // deleteLater(), so a child whose signal led here is still valid when the call returns to it.
    QWidget *old = m_scroll->takeWidget();
    m_scroll->setWidget(content);
    if (old) {
        old->hide();
        old->deleteLater();
    }
    m_scroll->verticalScrollBar()->setValue(at);
}

// ---- DashboardPage ----------------------------------------------------------------------

DashboardPage::DashboardPage(const QString &title, QWidget *child, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboardPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The frame is the only item in a layout without margins, so it fills the page.
    column->addWidget(new PageFrame(title, {}, child));
}

} // namespace tamvo::app
