/*
 * Takes a picked video file from the limits request to a finished upload, with a page that
 * previews the file while the user writes a caption. The page's state sits in a few members, and
 * redraw() turns them into widgets, so code that changes one of them calls redraw() afterwards. A
 * publication counts as running for as long as m_status holds a text: publish() sets it and
 * failed() clears it. The server work has two steps, first a record and then the file streamed
 * into it, and a failure in the second deletes the record. Answers arrive later through callbacks,
 * which hold the page weakly and check it before they touch it.
 */
#include "videos/VideoPosting.h"

#include "core/Api.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "engine/media/VideoContainer.h"
#include "engine/media/VideoPlayer.h"
#include "engine/media/VideoRenderer.h"
#include "live/LiveFocus.h"
#include "live/LiveSpinner.h"
#include "profile/UserProfileParts.h"
#include "ui/Message.h"
#include "ui/Navigator.h"
#include "ui/Theme.h"
#include "ui/UiButtons.h"
#include "ui/UiFields.h"
#include "ui/UiMisc.h"
#include "ui/UiPanels.h"
#include "videos/VideoRecord.h"
#include "videos/VideoState.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
constexpr int kNewVideoWidth = 560;
constexpr double kNewVideoPreviewShare = 0.45;
constexpr qint64 kBytesPerMb = 1048576;
const char16_t kNewVideoFilmGlyph = 0xe54d;
const char16_t kNewVideoSendGlyph = 0xe163;
const char16_t kNewVideoCloseGlyph = 0xe5cd;

// Holds the one picker for the whole program, built on first use. It is returned by reference so
// that setVideoPicker() can replace it in place.
VideoPicker &videoPicker()
{
    static VideoPicker picker = [](QWidget *context, int, std::function<void(const QString &, bool)> done) {
        auto *dialog = new QFileDialog(context, t(QStringLiteral("Postar vídeo")),
                                       QStandardPaths::writableLocation(QStandardPaths::MoviesLocation),
                                       t(QStringLiteral("Vídeos")) + QStringLiteral(" (*.mp4 *.m4v *.mov *.webm *.mkv)"));
        dialog->setObjectName(QStringLiteral("videoPicker"));
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The dialog emits finished for a choice as well as for a dismissal. Both handlers share
        // this flag, so a dismissal is reported as an empty path and a choice is not answered
        // twice.
        auto answered = std::make_shared<bool>(false);
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, answered](const QString &path) {
            *answered = true;
            done(path, false);
        });
        QObject::connect(dialog, &QDialog::finished, dialog, [done, answered] {
            if (!*answered)
                done({}, false);
        });
        // Returns at once without a nested event loop; the answer comes later through the two
        // connections above.
        dialog->open();
    };
    return picker;
}

int limitNumber(const QJsonObject &limits, const char *key, int fallback)
{
    const QJsonValue v = limits.value(QLatin1String(key));
    return Json::wholeInt(v, fallback);
}
} // namespace

void setVideoPicker(VideoPicker picker) { videoPicker() = std::move(picker); }

int VideoLimits::maxSeconds(const QJsonObject &limits) { return limitNumber(limits, "maxSeconds", 60); }
int VideoLimits::maxMb(const QJsonObject &limits) { return limitNumber(limits, "maxMb", 300); }
// Kept as text because it is only put into the footer sentence; nothing here compares against it.
QString VideoLimits::perDay(const QJsonObject &limits)
{
    const QJsonValue v = limits.value(QStringLiteral("perDay"));
    // An explicit JSON null counts as absent, so both cases give "10".
    return v.isUndefined() || v.isNull() ? QStringLiteral("10") : Json::id(v);
}

void postVideo(QWidget *context)
{
    // The request and the picker both answer after this function has returned, and the widget may
    // be gone by then. It is therefore held weakly and tested again in each callback.
    QPointer<QWidget> place(context);
    Message::guard(context, Api::get(QStringLiteral("/video/limits")), [place](bool ok, const QJsonValue &reply) {
        // A place that was hidden while the limits loaded gets no dialog, since the user has moved
        // on.
        if (!ok || !place || !place->isVisible())
            return;
        const QJsonObject limits = reply.toObject();
        // The longest length is offered to whichever picker is set. The default file dialog
        // ignores it, and the page judges the length once the preview has opened.
        videoPicker()(place, VideoLimits::maxSeconds(limits), [place, limits](const QString &path, bool failed) {
            if (!place)
                return;
            // The default dialog passes false in both of its answers, so this branch serves
            // pickers put in by setVideoPicker().
            if (failed) {
                if (place->isVisible())
                    Message::show(place,
                                  t(QStringLiteral("Não conseguimos abrir os vídeos. Libere o acesso nas configurações do aparelho.")),
                                  true);
                return;
            }
            // An empty path means nothing was picked and ends the flow silently. The page receives
            // the limits already fetched, so its checks and texts use one and the same reply.
            if (!path.isEmpty())
                openPage(place, new NewVideo(path, limits));
        });
    });
}

// The preview: the video at its own proportions once it plays, else a 9:16
// box with a spinner, or a film icon while publishing; never taller than
// 45 % of the window. A tap pauses or plays.
class NewVideoPreview : public QWidget {
public:
    explicit NewVideoPreview(NewVideo *page) : QWidget(page), m_page(page), m_spinner(new LiveSpinner(this))
    {
        setObjectName(QStringLiteral("newVideoPreview"));
        setCursor(Qt::PointingHandCursor);
    }
    // Finds the largest size of the given aspect that fits both the widget's width and the share
    // of the window's height. With a window 800 high the height is capped at 360. At 528 wide, a
    // 9:16 video would need about 938, so it is cut to 360 and the box becomes 202 by 360; a 2:1
    // video needs only 264 and keeps the full 528.
    QSize box() const
    {
        const QSize frame = m_page->renderer()->videoSize();
        // Both a player and a known frame size are needed. The size test also keeps a zero height
        // out of the division.
        const double aspect = m_page->player() && !frame.isEmpty() ? double(frame.width()) / frame.height() : 9.0 / 16;
        const double maxH = (window() ? window()->height() : 800) * kNewVideoPreviewShare;
        const double h = std::min(maxH, width() / aspect);
        return {int(h * aspect), int(h)};
    }
    QSize sizeHint() const override { return {kNewVideoWidth, box().height()}; }
    void refresh()
    {
        // This may cause another resize event and so another refresh(). It settles because box()
        // depends on the widget's width and the window's height, not on the height set here.
        setFixedHeight(box().height());
        const bool waiting = !m_page->player() && !m_page->isSending();
        m_spinner->setVisible(waiting);
        m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
        update();
    }

protected:
    void resizeEvent(QResizeEvent *) override { refresh(); }
    void mouseReleaseEvent(QMouseEvent *) override { m_page->togglePreview(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QSize size = box();
        // A box narrower than the widget is centred sideways and stays at the top.
        const QRectF area((width() - size.width()) / 2.0, 0, size.width(), size.height());
        QPainterPath clip;
        clip.addRoundedRect(area, 16, 16);
        p.setClipPath(clip);
        p.fillRect(area, Qt::black);
        // Without a player the renderer's frame is not used, so the black box shows through.
        const QImage frame = m_page->player() ? m_page->renderer()->frame() : QImage();
        if (!frame.isNull())
            p.drawImage(area, frame);
        else if (m_page->isSending()) {
            p.setPen(QColor(255, 255, 255, 150));
            p.setFont(AppTheme::icon(40));
            p.drawText(area, Qt::AlignCenter, QString(QChar(kNewVideoFilmGlyph)));
        }
    }

private:
    NewVideo *m_page;
    LiveSpinner *m_spinner;
};

// A bar 6 high with rounded ends: the share done, or a running segment
// while nothing is known yet.
class NewVideoProgress : public QWidget {
public:
    explicit NewVideoProgress(QWidget *parent) : QWidget(parent), m_tick(new QTimer(this))
    {
        setObjectName(QStringLiteral("newVideoProgress"));
        setFixedHeight(6);
        m_tick->setInterval(33);
        // Each tick moves the phase by 0.02, so one run across the bar takes 50 ticks of 33 ms,
        // about 1.65 seconds.
        QObject::connect(m_tick, &QTimer::timeout, this, [this] {
            m_phase = std::fmod(m_phase + 0.02, 1.0);
            update();
        });
    }
    // The timer runs only while the value is zero and the bar can be seen. A known share is drawn
    // still and needs no ticks.
    void setValue(double value)
    {
        m_value = value;
        if (value <= 0 && isVisible())
            m_tick->start();
        else
            m_tick->stop();
        update();
    }

protected:
    void hideEvent(QHideEvent *) override { m_tick->stop(); }
    // A value set while the bar was hidden did not start the timer, so it is applied again now
    // that isVisible() holds.
    void showEvent(QShowEvent *) override { setValue(m_value); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const TamvoPalette &pal = TamvoPalette::of(this);
        p.setPen(Qt::NoPen);
        p.setBrush(pal.border);
        p.drawRoundedRect(rect(), 3, 3);
        QRectF done(0, 0, width() * std::clamp(m_value, 0.0, 1.0), height());
        // The segment is 0.3 of the width and enters and leaves through the edges. Its left end
        // goes from -0.3 at phase 0 towards 1.0 at phase 1. On a bar 200 wide, phase 0.5 puts it
        // at 200 * (0.65 - 0.3) = 70 with a width of 60. The intersection cuts off what sticks
        // out.
        if (m_value <= 0)
            done = QRectF(width() * (m_phase * 1.3 - 0.3), 0, width() * 0.3, height()).intersected(QRectF(rect()));
        p.setBrush(TamvoPalette::brandGradient().over(rect()));
        p.drawRoundedRect(done, 3, 3);
    }

private:
    QTimer *m_tick;
    double m_value = 0;
    double m_phase = 0;
};

NewVideo::NewVideo(const QString &path, const QJsonObject &limits, QWidget *parent)
    : QWidget(parent), m_path(path), m_limits(limits), m_renderer(new media::VideoRenderer(this))
{
    setObjectName(QStringLiteral("newVideo"));
    m_renderer->initialize();
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(Tokens::spaceMd, Tokens::spaceMd, Tokens::spaceMd, Tokens::spaceMd);
    column->setSpacing(12);
    // The preview needs the page itself to read player, renderer and status from, so it is built
    // with the page and then moved under the scrolled widget.
    m_preview = new NewVideoPreview(this);
    m_preview->setParent(inner);
    column->addWidget(m_preview);
    // A new frame repaints the preview alone, while a new video size goes through redraw(),
    // because the preview's height depends on the aspect.
    connect(m_renderer, &media::VideoRenderer::frameChanged, m_preview, qOverload<>(&QWidget::update));
    connect(m_renderer, &media::VideoRenderer::videoSizeChanged, this, &NewVideo::redraw);
    m_length = new QLabel(inner);
    m_length->setObjectName(QStringLiteral("newVideoLength"));
    m_length->setAlignment(Qt::AlignCenter);
    m_length->setWordWrap(true);
    m_length->setFont(AppTheme::body(13));
    column->addWidget(m_length);

    Field::Options caption;
    caption.label = t(QStringLiteral("Legenda"));
    caption.hint = t(QStringLiteral("Conte sobre o vídeo"));
    caption.maxLength = 300;
    caption.maxLines = 4;
    m_caption = new Field(caption, inner);
    m_caption->setObjectName(QStringLiteral("newVideoCaption"));
    column->addWidget(m_caption);

    m_publish = new GradientButton(t(QStringLiteral("Publicar")), [this] { publish(); }, inner);
    m_publish->setObjectName(QStringLiteral("newVideoPublish"));
    m_publish->setIconGlyph(kNewVideoSendGlyph);
    m_publish->setExpand(true);
    column->addWidget(m_publish);

    // Groups everything shown during a publication, so that redraw() can swap it with the publish
    // button in one call.
    m_sending = new QWidget(inner);
    auto *sending = new QVBoxLayout(m_sending);
    sending->setContentsMargins(0, 0, 0, 0);
    sending->setSpacing(8);
    m_statusLabel = new QLabel(m_sending);
    m_statusLabel->setObjectName(QStringLiteral("newVideoStatus"));
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setFont(AppTheme::body(14, QFont::Bold));
    sending->addWidget(m_statusLabel);
    m_bar = new NewVideoProgress(m_sending);
    sending->addWidget(m_bar);
    m_percent = new QLabel(m_sending);
    m_percent->setObjectName(QStringLiteral("newVideoPercent"));
    m_percent->setAlignment(Qt::AlignCenter);
    sending->addWidget(m_percent);
    m_stop = new GhostButton(t(QStringLiteral("Cancelar envio")), [this] { stopSending(); }, m_sending);
    m_stop->setObjectName(QStringLiteral("newVideoStop"));
    m_stop->setIconGlyph(kNewVideoCloseGlyph);
    m_stop->setExpand(true);
    sending->addWidget(m_stop);
    column->addWidget(m_sending);

    auto *footer = new QLabel(t(QStringLiteral("Até {0} vídeos por dia. Vídeos que desrespeitam os termos de uso são removidos."),
                                {VideoLimits::perDay(limits)}),
                              inner);
    footer->setObjectName(QStringLiteral("newVideoFooter"));
    footer->setAlignment(Qt::AlignCenter);
    footer->setWordWrap(true);
    footer->setFont(AppTheme::body(12));
    footer->setStyleSheet(QStringLiteral("color:%1").arg(TamvoTheme::css(TamvoPalette::dark().dim)));
    column->addWidget(footer);
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(new Contained(inner, kNewVideoWidth));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new DarkWorld(new PageFrame(t(QStringLiteral("Novo vídeo")), {}, scroll)));

    // One more screen over what plays below.
    LiveFocus::cover();
    // Puts the widgets into the idle state before the player has answered; open() redraws again
    // when it is ready.
    redraw();
    open();
}

NewVideo::~NewVideo() { close(); }

void NewVideo::close()
{
    if (m_closed)
        return;
    // Set before the rest, so that the uncover() below runs once for the constructor's one cover()
    // and redraw() does nothing from here on.
    m_closed = true;
    LiveFocus::uncover();
    // Makes the number held by a pending open() stale, so a late answer releases its player
    // instead of attaching it.
    ++m_openGeneration;
    if (m_player) {
        // The renderer lets go of the stream before the player behind it is released.
        m_renderer->setSource(nullptr);
        m_player->release();
    }
    // An upload still running stops; its record is deleted by its own end.
    if (m_cancel)
        m_cancel->cancel();
}

// The length in microseconds. A player that knows its duration comes first; otherwise the value
// kept from the last successful open() is used, which is 0 until there has been one.
qint64 NewVideo::lengthUs() const
{
    if (m_player && m_player->duration() > 0)
        return m_player->duration();
    return m_keptLength;
}

// Whole seconds are compared, so with a limit of 60 a video of 60.9 seconds is still within it and
// one of 61 is over. The result changes the length text and its colour but does not stop
// publish().
bool NewVideo::isOverLimit() const { return lengthUs() / 1000000 > VideoLimits::maxSeconds(m_limits); }

QString NewVideo::lengthText() const
{
    if (lengthUs() <= 0)
        return {};
    const qint64 seconds = lengthUs() / 1000000;
    if (isOverLimit())
        return t(QStringLiteral("O vídeo tem {0} segundos. Só os primeiros {1} segundos vão aparecer."),
                 {seconds, VideoLimits::maxSeconds(m_limits)});
    return t(QStringLiteral("{0} segundos"), {seconds});
}

QString NewVideo::percentText() const
{
    // Empty at zero, when the bar shows its running segment instead of a share. A progress of
    // 0.456 gives "46%", and 0.004 already gives "0%".
    return m_progress > 0 ? QString::number(std::lround(m_progress * 100)) + QLatin1Char('%') : QString();
}

void NewVideo::open()
{
    // Numbers this attempt. Its answer counts only while the number is still the current one,
    // which a later open() or close() changes.
    const int generation = ++m_openGeneration;
    auto *player = media::VideoPlayer::file(m_path, this);
    QPointer<NewVideo> self(this);
    QPointer<media::VideoPlayer> guard(player);
    player->initialize([self, guard, generation](const media::MediaError &error) {
        // The player is a child of the page and may have been deleted along with it; then there is
        // nothing left to release.
        if (!guard)
            return;
        // A player that becomes ready during a publication is dropped too, so that it does not
        // start playing behind the upload. resumePreview() opens a new one if the publication
        // fails.
        if (!self || self->m_openGeneration != generation || self->m_closed || self->isSending() || !error.isNull()) {
            guard->release();
            // Deletion waits for the event loop because this code runs inside the player's own
            // callback.
            guard->deleteLater();
            if (self && !self->m_closed && !error.isNull()) {
                self->m_player = nullptr;
                self->redraw();
            }
            return;
        }
        guard->setLooping(true);
        self->m_renderer->setSource(guard->stream());
        guard->play();
        // Stored before redraw(), because the preview's box, its spinner and the length text all
        // look at m_player.
        self->m_player = guard;
        self->m_keptLength = guard->duration();
        self->redraw();
    });
}

void NewVideo::togglePreview()
{
    if (!m_player)
        return;
    if (m_player->isPlaying())
        m_player->pause();
    else
        m_player->play();
}

// Picks up after a failed publication. A player that publish() paused goes on playing; where there
// is none, for example because it got ready while sending and was dropped, the file is opened
// again.
void NewVideo::resumePreview()
{
    if (m_closed)
        return;
    if (!m_player)
        open();
    else
        m_player->play();
}

void NewVideo::setStatus(const std::optional<QString> &status)
{
    m_status = status;
    // Each new step starts with an unknown share, so the bar runs until the upload reports its
    // first fraction.
    m_progress = 0;
    redraw();
}

void NewVideo::publish()
{
    if (isSending() || m_closed)
        return;
    if (m_player)
        m_player->pause();
    // Clears a stop left over from an earlier attempt, which upload() would otherwise take as a
    // cancel of this one.
    m_stopped = false;
    // From here isSending() is true, so a second press is ignored while the checks and the request
    // run.
    setStatus(t(QStringLiteral("Preparando o vídeo...")));
    // The size comes from the file system; the bytes are streamed later.
    const qint64 size = QFileInfo(m_path).size();
    const int maxMb = VideoLimits::maxMb(m_limits);
    // The limit itself is allowed: at 300 MB a file of 314572800 bytes passes and one byte more
    // fails. A missing file has size 0, passes here and is caught when it cannot be opened below.
    if (size > qint64(maxMb) * kBytesPerMb) {
        failed(ApiException(t(QStringLiteral("O vídeo passa de {0} MB. Escolha um vídeo menor."), {maxMb}),
                            QStringLiteral("#MSG"), 0));
        return;
    }
    // Only a file that opens as a video container is sent, whatever its name.
    QFile head(m_path);
    // Only the first bytes are read to recognise the container. A file that cannot be opened gets
    // the same message as one that is not a video.
    if (!head.open(QIODevice::ReadOnly) ||
        media::videoContainerOf(head.read(media::containerHeadBytes)) == media::VideoContainer::none) {
        failed(ApiException(t(QStringLiteral("Este arquivo não é um vídeo. Escolha um vídeo MP4, MOV ou WebM.")),
                            QStringLiteral("#MSG"), 0));
        return;
    }
    setStatus(t(QStringLiteral("Enviando...")));
    QPointer<NewVideo> self(this);
    // The record comes first because the upload address contains its id. The callback is bound to
    // the application and not to the page, so that a record made for a page already left can still
    // be deleted.
    Api::post(QStringLiteral("/video"), {{QStringLiteral("caption"), m_caption->text()}})
        ->then(qApp, [self, size](const ApiResult &reply) {
            const QString id =
                reply.ok() ? Json::id(reply.value().toObject().value(QStringLiteral("id"))) : QString();
            if (!self || self->m_closed) {
                // Left before the upload began: the record made for it goes.
                if (!id.isEmpty())
                    Api::del(Api::path(QStringLiteral("/video/{}"), {id}));
                return;
            }
            if (!reply.ok())
                return self->failed(reply.error());
            // A successful reply without an id leaves no address to upload to or to delete, so it
            // ends as a failure without details.
            if (id.isEmpty())
                return self->failed(std::nullopt);
            self->upload(id, size);
        });
}

void NewVideo::upload(const QString &id, qint64 size)
{
    const QString path = Api::path(QStringLiteral("/video/{}"), {id});
    // A cancel pressed before the upload began stops the publication; the
    // record just made goes too.
    auto file = std::make_unique<QFile>(m_path);
    // During the request for the record there is no upload to cancel, so stopSending() can only
    // leave m_stopped behind. This is where that flag takes effect.
    if (m_stopped || !file->open(QIODevice::ReadOnly)) {
        Api::del(path);
        return failed(m_stopped ? std::optional(ApiException(t(QStringLiteral("Envio cancelado.")), QStringLiteral("#MSG"), 0))
                                : std::nullopt);
    }
    // Each upload gets a cancel object of its own, since the one from an earlier attempt may
    // already be cancelled. stopSending() and close() reach the running upload through this
    // member.
    delete m_cancel;
    m_cancel = new ApiCancel(this);
    QPointer<NewVideo> self(this);
    ApiOptions options;
    options.cancel = m_cancel;
    options.onProgress = [self](double fraction) {
        if (!self || self->m_closed)
            return;
        self->m_progress = fraction;
        self->redraw();
    };
    const int maxSeconds = VideoLimits::maxSeconds(m_limits);
    // Ownership of the open file moves into the call, so the stream does not depend on the page
    // staying alive. The size is the one measured and checked in publish().
    ApiCall *call = Api::uploadStream(Api::path(QStringLiteral("/video/{}/file"), {id}), std::move(file), size,
                                      QStringLiteral("video/mp4"), options);
    // Heard also after the page closed: the counter and the cleanup do not
    // depend on it.
    call->then(qApp, [self, path, maxSeconds](const ApiResult &reply) {
        if (!reply.ok()) {
            // A cancelled or failed upload leaves no empty record behind.
            Api::del(path);
            if (self)
                self->failed(reply.error());
            return;
        }
        VideoState::bump(VideoState::videosChanged());
        if (!self || self->m_closed)
            return;
        // Only a JSON true counts as cut; a missing key or another type reads as not cut.
        const bool cut = reply.value().toObject().value(QStringLiteral("cut")) == QJsonValue(true);
        Message::show(self, cut ? t(QStringLiteral("Vídeo enviado! Só os primeiros {0} segundos vão aparecer."), {maxSeconds})
                                : t(QStringLiteral("Vídeo enviado! Ele aparece no seu perfil assim que ficar pronto.")));
        auto *nav = qobject_cast<Navigator *>(self->parentWidget());
        // Pops only while this page is on top, since pop() would otherwise take away a page opened
        // over it.
        if (nav && nav->currentWidget() == self)
            nav->pop();
    });
}

void NewVideo::failed(const std::optional<ApiException> &error)
{
    if (m_closed)
        return;
    // Must come before resumePreview(): while a status is set, isSending() holds and open() would
    // drop the player it has just prepared.
    setStatus(std::nullopt);
    Message::error(this, error);
    resumePreview();
}

// Only asks for the stop and leaves the page's state alone. Before the upload the flag is read by
// upload(); during it the cancelled call answers with an error. Both ways delete the record and
// end in failed(), which restores the page.
void NewVideo::stopSending()
{
    m_stopped = true;
    if (m_cancel)
        m_cancel->cancel();
}

// Derives every changing widget from the current members, so it can be called at any time and
// repeatedly, as it is for each progress step.
void NewVideo::redraw()
{
    if (m_closed)
        return;
    const bool sending = isSending();
    m_length->setText(lengthText());
    m_length->setVisible(lengthUs() > 0);
    const TamvoPalette &pal = TamvoPalette::dark();
    // Yellow marks a video whose end will not be shown; other lengths stay muted.
    m_length->setStyleSheet(QStringLiteral("color:%1").arg(TamvoTheme::css(isOverLimit() ? pal.yellow : pal.muted)));
    m_caption->setEnabled(!sending);
    m_publish->setVisible(!sending);
    m_sending->setVisible(sending);
    m_statusLabel->setText(m_status.value_or(QString()));
    m_bar->setValue(m_progress);
    m_percent->setText(percentText());
    m_percent->setVisible(m_progress > 0);
    // Comes after the status and player are settled, as the box height and the spinner depend on
    // both.
    m_preview->refresh();
}

} // namespace tamvo::app
