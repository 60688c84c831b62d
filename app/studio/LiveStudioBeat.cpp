// The studio on air: the heartbeat and what its answers say, the streamer's
// end, the one way every end goes (finished), the summary and stopping.
#include "studio/LiveStudio.h"

#include "core/Api.h"
#include "core/Clock.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Timers.h"
#include "live/LiveOverlay.h"
#include "look/LiveFxTracker.h"
#include "media/LiveMediaPublisher.h"
#include "ui/Message.h"
#include "ui/Theme.h"
#include "ui/UiText.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
// Carries a running broadcast to its close. A beat reports whether video is flowing, and the
// answer either lets the broadcast go on, tells of a freeze or ends it. A refused beat, an ENDED
// answer, the streamer's confirmed end and the realtime end event all meet in finished(), which
// marks the state done once, stops timers and subscriptions, and then shows the summary. Closing
// the summary closes the page. Answers arrive later, so the callbacks check that the page still
// exists and is shown before they touch it.
QString beatText(const char *text) { return t(QString::fromUtf8(text)); }

// Least time between two beats outside a battle, measured by beatTick().
constexpr qint64 kBeatGapMs = 19000;
// Least time between two freeze notices, whichever source reported the freeze.
constexpr qint64 kFrozenGapMs = 60000;

// A press anywhere outside the dialog closes it, as a tap beside a sheet would.
class SummaryOutside : public QObject {
public:
    // The filter sits on the application so that it sees presses in other windows too. As a child
    // of the dialog it is destroyed with it, and Qt then drops the filter.
    explicit SummaryOutside(QDialog *dialog) : QObject(dialog), m_dialog(dialog) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            // The second test covers a dialog embedded in another window, where window() of its
            // own children is not the dialog.
            if (w->window() != m_dialog && !m_dialog->isAncestorOf(w)) {
                m_dialog->reject();
                // Swallowing the press keeps the widget under it from acting on the same click.
                return true;
            }
        }
        return false;
    }

private:
    QDialog *m_dialog;
};

// One row of the summary: the label on the left, the value in bold on the right.
QWidget *summaryRow(const QString &label, const QString &value, const QString &name, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(name);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    auto *left = new QLabel(label, row);
    left->setTextFormat(Qt::PlainText);
    left->setFont(AppTheme::body(Tokens::textMd));
    QPalette muted = left->palette();
    muted.setColor(QPalette::WindowText, AppTheme::muted());
    left->setPalette(muted);
    auto *right = new QLabel(value, row);
    // The value gets its own name, so summaryLikes holds a label called summaryLikesValue.
    right->setObjectName(name + QStringLiteral("Value"));
    right->setTextFormat(Qt::PlainText);
    right->setFont(AppTheme::body(Tokens::textMd, 800));
    layout->addWidget(left, 1);
    layout->addWidget(right);
    return row;
}
} // namespace

void LiveStudio::beatTick()
{
    // A tick 12 s after the last beat does nothing and one after 19 s sends. In a battle each tick
    // sends, however recent the last beat.
    if (!m_s.battle && Clock::msecs() - m_s.lastBeat < kBeatGapMs)
        return;
    beat();
}

void LiveStudio::beat()
{
    if (liveId().isEmpty() || m_s.done)
        return;
    // Stamped before the request, so the gap counts from the sending and a slow answer doesn't
    // bring an extra beat.
    m_s.lastBeat = Clock::msecs();
    QPointer<LiveStudio> self(this);
    // The video check answers through a callback. The copied id lets that callback drop the beat
    // if the page has another broadcast by then.
    const QString id = liveId();
    m_publisher->videoFlowing([self, id](bool video) {
        if (!self || self->liveId() != id)
            return;
        Api::post(Api::path(QStringLiteral("/live/{}/heartbeat"), {id}), {{QStringLiteral("video"), video}})
            ->then(self, [self](const ApiResult &result) {
                if (!self || !self->shown())
                    return;
                if (!result.ok()) {
                    // The service saying the broadcast is over, refused or
                    // gone ends it; a lost connection or a server error waits
                    // for the next tick.
                    const int status = result.error().status();
                    if (status == 400 || status == 403 || status == 404 || status == 410)
                        self->finished(result.error().message());
                    return;
                }
                const QJsonObject reply = result.value().toObject();
                if (reply.value(QStringLiteral("status")) == QJsonValue(QStringLiteral("ENDED"))) {
                    self->finished(beatText("A live foi encerrada."));
                    return;
                }
                // Only a literal true counts; a missing or differently typed field is no freeze.
                if (reply.value(QStringLiteral("frozen")) == QJsonValue(true))
                    self->frozeOut();
            });
    });
}

void LiveStudio::frozeOut()
{
    // After a notice at 0 s, freezes reported at 19 s and 38 s stay silent and one at 60 s shows
    // again. The heartbeat and onBattle() share this limit.
    if (m_s.frozenNoticeAt && Clock::msecs() - *m_s.frozenNoticeAt < kFrozenGapMs)
        return;
    m_s.frozenNoticeAt = Clock::msecs();
    Message::show(this, beatText("Você ficou travado por mais de 20 segundos e saiu da batalha."));
}

void LiveStudio::end()
{
    if (!onAir() || m_s.done)
        return;
    QPointer<LiveStudio> self(this);
    Message::confirm(this, beatText("Encerrar live"), beatText("Quem está assistindo vai ver que a live terminou."),
                     beatText("Encerrar"), [self](bool ok) {
                         // The broadcast can end by itself while the question is open, so done is
                         // checked again before the call.
                         if (!ok || !self || !self->shown() || self->m_s.done)
                             return;
                         Message::guard(self, Api::post(Api::path(QStringLiteral("/live/{}/end"), {self->liveId()})),
                                        [self](bool done, const QJsonValue &reply) {
                                            // The reply doubles as the summary, which spares
                                            // finished() a fetch. If the call fails, the studio
                                            // stays on air.
                                            if (done && self && self->shown())
                                                self->finished(std::nullopt, reply.toObject());
                                        });
                     }, true);
}

void LiveStudio::finished(const std::optional<QString> &message, const std::optional<QJsonObject> &summary)
{
    // Several ends can arrive for one broadcast. The first one wins, along with its message.
    if (m_s.done)
        return;
    // Set before stop() and redraw(), so anything they trigger already sees the broadcast as over.
    m_s.done = true;
    stop();
    redraw();
    if (summary || liveId().isEmpty()) {
        showSummary(message, summary.value_or(QJsonObject()));
        return;
    }
    QPointer<LiveStudio> self(this);
    Api::get(Api::path(QStringLiteral("/live/{}"), {liveId()}))->then(this, [self, message](const ApiResult &result) {
        // A failed fetch still opens the summary, with an empty map whose counts read as 0.
        if (self && self->shown())
            self->showSummary(message, result.ok() ? result.value().toObject() : QJsonObject());
    });
}

void LiveStudio::showSummary(const std::optional<QString> &message, const QJsonObject &summary)
{
    QVBoxLayout *column = nullptr;
    QDialog *dialog = Message::dialog(this, QStringLiteral("summaryDialog"), &column);
    auto *title = new QLabel(beatText("Live encerrada"), dialog);
    title->setObjectName(QStringLiteral("summaryTitle"));
    title->setFont(AppTheme::display(18));
    column->addWidget(title);
    if (message) {
        auto *text = new QLabel(*message, dialog);
        text->setObjectName(QStringLiteral("summaryMessage"));
        // The message may be the service's own text, so it is shown literally and not parsed as
        // markup.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        QPalette muted = text->palette();
        muted.setColor(QPalette::WindowText, AppTheme::muted());
        text->setPalette(muted);
        column->addWidget(text);
        column->addSpacing(12);
    }
    // A missing or non-numeric field counts as 0.
    auto count = [&summary](const char *key) {
        const QJsonValue v = summary.value(QLatin1String(key));
        return v.isDouble() ? v.toDouble() : 0.0;
    };
    // The page's own total may be ahead of the summary's: 120 here and 100 there shows 120.
    const double likes = std::max(double(m_s.likes), count("likes"));
    column->addWidget(summaryRow(beatText("Duração"), LiveParts::liveDuration(m_s.startedAt), QStringLiteral("summaryDuration"), dialog));
    column->addWidget(summaryRow(beatText("Pico de espectadores"), Format::coins(count("peakViewers")), QStringLiteral("summaryPeak"), dialog));
    column->addWidget(summaryRow(beatText("Pessoas que passaram"), Format::coins(count("totalViewers")), QStringLiteral("summaryTotal"), dialog));
    column->addWidget(summaryRow(beatText("Moedas em presentes"), Format::coins(count("giftCoins")), QStringLiteral("summaryCoins"), dialog));
    column->addWidget(summaryRow(beatText("Curtidas"), Format::coins(likes), QStringLiteral("summaryLikes"), dialog));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *close = Message::dialogAction(dialog, QStringLiteral("summaryClose"), beatText("Fechar"),
                                               TamvoPalette::of(dialog).yellow, true);
    buttons->addWidget(close);
    column->addLayout(buttons);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    new SummaryOutside(dialog);
    QPointer<LiveStudio> self(this);
    // QDialog emits this for accept and reject alike, so the button and a press outside both lead
    // to closePage().
    QObject::connect(dialog, &QDialog::finished, this, [self] {
        // The page closes on the next turn of the event loop, not while the dialog is still
        // emitting its signal.
        if (self && self->shown())
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->closePage();
            });
    });
    dialog->open();
    emit summaryShown(dialog);
}

void LiveStudio::stop()
{
    // Deleting null does nothing and both pointers are reset, so a second stop() finds nothing
    // left to delete.
    delete m_beatTimer;
    m_beatTimer = nullptr;
    delete m_clockTimer;
    m_clockTimer = nullptr;
    QObject::disconnect(m_rejoinWatch);
    if (m_tracker)
        m_tracker->stop();
    // Leaving the room needs liveId(), so m_s.live must still be set here.
    unlisten();
}

} // namespace tamvo::app
