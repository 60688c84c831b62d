/*
 * Opens a broadcast as a navigator page and decides what that page shows. The constructor takes
 * the given record or fetches one through load(), and redraw() turns the state into a spinner, a
 * message with a back button, or a room. Once a room exists, later redraws leave it alone.
 * LiveFocus::cover in the constructor and uncover in the destructor must stay paired.
 */
#include "room/LivePage.h"

#include "App.h"
#include "core/Api.h"
#include "core/I18n.h"
#include "live/LiveFocus.h"
#include "room/LiveRoom.h"
#include "live/LiveSpinner.h"
#include "ui/Navigator.h"
#include "ui/UiButtons.h"
#include "ui/UiMisc.h"
#include "ui/UiPanels.h"

#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
constexpr char16_t kLiveOffGlyph = 0xe51f; // sensors_off

Navigator *liveNavigatorAround(QWidget *place)
{
    for (QWidget *w = place; w; w = w->parentWidget())
        if (auto *nav = qobject_cast<Navigator *>(w))
            return nav;
    return App::navigator();
}

// The page's own black backdrop.
class LivePageBackdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
    }
};
} // namespace

LivePage *LivePage::open(QWidget *context, const QString &liveId, const QJsonObject &live, bool ghost,
                         std::function<void()> closed)
{
    Navigator *nav = liveNavigatorAround(context);
    // Checked before the page is built, because the constructor already covers the broadcasts
    // below and may start a request.
    if (!nav || liveId.isEmpty())
        return nullptr;
    auto *page = new LivePage(liveId, live, ghost);
    if (closed) {
        QPointer<QWidget> screen(context);
        QObject::connect(page, &QObject::destroyed, [screen, closed] {
            if (screen)
                closed();
        });
    }
    nav->push(page);
    return page;
}

LivePage::LivePage(const QString &liveId, const QJsonObject &live, bool ghost, QWidget *parent)
    : QWidget(parent), m_liveId(liveId), m_ghost(ghost)
{
    setObjectName(QStringLiteral("livePage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_host = new LivePageBackdrop(this);
    auto *inner = new QVBoxLayout(m_host);
    inner->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DarkWorld(m_host, this));
    LiveFocus::cover();
    // Raised by one so that each opening gives a new value, even when the same broadcast is opened
    // again.
    LiveFocus::liveOpened()->set(LiveFocus::liveOpened()->value() + 1);
    if (!live.isEmpty())
        m_record = live;
    else
        load();
    redraw();
}

// Left to Qt, child widgets would be deleted by the QWidget destructor, which runs after this
// body; the explicit delete is what puts the room first.
LivePage::~LivePage()
{
    // The room leaves before the level it ran at is uncovered.
    delete m_room;
    LiveFocus::uncover();
}

LiveRoom *LivePage::room() const { return m_room; }

bool LivePage::handleBack()
{
    // False while the spinner or a message is shown, as there is no room to ask.
    return m_room && m_room->askToLeave();
}

void LivePage::load()
{
    Api::get(Api::path(QStringLiteral("/live/{}"), {m_liveId}))->then(this, [this](const ApiResult &result) {
        if (result.ok() && result.value().isObject())
            m_record = result.value().toObject();
        else if (!result.ok())
            m_failure = result.error().message();
        else
            // A reply that is not a record cannot be shown.
            m_failure = t(QStringLiteral("Opa, deu um erro inesperado. Tente de novo."));
        redraw();
    });
}

void LivePage::close()
{
    // Popping is right only while this page is on top, otherwise another page would go.
    // deleteLater is used because the call comes from the page's own button or room, which must
    // not be destroyed while their callback is running.
    if (Navigator *nav = liveNavigatorAround(this); nav && nav->current() == this)
        nav->pop();
    else
        deleteLater();
}

void LivePage::redraw()
{
    QWidget *host = m_host;
    auto *layout = static_cast<QVBoxLayout *>(host->layout());
    if (m_room)
        return;
    delete m_content;
    m_content = nullptr;
    const bool ended = m_record && m_record->value(QStringLiteral("status")) == QJsonValue(QStringLiteral("ENDED"));
    // A failure goes before the record. Only the exact status "ENDED" counts as over; a record
    // with another status or none opens a room.
    if (m_failure || ended) {
        auto *back = new GradientButton(t(QStringLiteral("Voltar")), [this] { close(); });
        back->setObjectName(QStringLiteral("livePageBack"));
        auto *panel = new EmptyState(kLiveOffGlyph, m_failure ? *m_failure : t(QStringLiteral("Esta live terminou")), {}, back, host);
        panel->setObjectName(QStringLiteral("livePageEmpty"));
        m_content = panel;
    } else if (m_record) {
        LiveRoom::Params params;
        params.live = *m_record;
        params.active = true;
        params.inFeed = false;
        params.onClose = [this] { close(); };
        params.ghost = m_ghost;
        m_room = new LiveRoom(params, host);
        m_content = m_room;
    } else {
        auto *spinnerHost = new QWidget(host);
        spinnerHost->setObjectName(QStringLiteral("livePageLoading"));
        auto *centre = new QVBoxLayout(spinnerHost);
        centre->addWidget(new LiveSpinner(spinnerHost), 0, Qt::AlignCenter);
        m_content = spinnerHost;
    }
    layout->addWidget(m_content);
    // The constructor's own redraw emits before anyone can connect, so a caller of open() has to
    // read the first state from room(), record() and failure().
    emit changed();
}

} // namespace tamvo::app
