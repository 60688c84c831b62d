/*
 * Takes one photo from the camera, shows it for approval and reports it once through finished(),
 * or reports nothing when the page closes without one. SelfieSteps is a plain state machine over
 * lists of face boxes; in liveness mode the page feeds it from a FaceTracker, times each step and
 * shoots by itself at the end, otherwise the shutter button calls take(). When the camera gives no
 * frame, a picture file is asked for instead, and both ways meet in the same closing step of
 * take(). What is on screen follows from m_error, m_shot, m_ready, m_busy and m_liveness, so a
 * change to one of these has to be followed by redraw().
 */
#include "agency/SelfieCapture.h"

#include "agency/AgencyDocs.h"
#include "agency/AgencyRecord.h"
#include "core/I18n.h"
#include "core/Platform.h"
#include "core/Timers.h"
#include "look/LiveFxTracker.h"
#include "media/LiveMedia.h"
#include "ui/Message.h"
#include "ui/Navigator.h"
#include "ui/UiButtons.h"
#include "ui/UiMisc.h"
#include "ui/UiText.h"
#include "wallet/WalletUi.h"

#include "engine/media/MediaEngine.h"
#include "engine/media/MediaStream.h"
#include "engine/media/MediaTrack.h"
#include "engine/media/VideoRenderer.h"
#include "engine/media/VideoView.h"
#include "engine/platform/FileSelector.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QImageWriter>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tamvo::app {

namespace {
// Time for one step, not for the whole sequence: arm() starts it afresh whenever a step is
// completed.
constexpr int kStepSeconds = 14;
constexpr int kBoxRadius = 26;
const QColor kSelfieHint = QColor::fromRgb(0xFF, 0xC2, 0x4A);
const QColor kSelfieBoxFill = QColor::fromRgb(0x11, 0x10, 0x18);
const QColor kGuideLit = QColor::fromRgb(0x2E, 0xE5, 0x9D);

// Shared by all pages and built on first use. While the slot is empty, take() falls back on
// pickPicture().
SelfieCapture::Fallback &fallbackSlot()
{
    static SelfieCapture::Fallback fallback;
    return fallback;
}

// The picture-file pick: no system camera picker on this desktop.
void pickPicture(QWidget *context, std::function<void(std::optional<SelfieShot>)> done)
{
    const FileSelector::Group group{t(QStringLiteral("Imagens")),
                                    {QStringLiteral("image/jpeg"), QStringLiteral("image/png"), QStringLiteral("image/webp")},
                                    {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")}};
    Platform::files()->openFile(context, group, [done](const FileSelector::Result &r) {
        // Without a path there is nothing to read, but done must still run: take() keeps the page
        // busy until its callback has settled.
        if (!r.path)
            return done(std::nullopt);
        QString error;
        auto picked = AgencyDocs::readDocument(*r.path, &error);
        // Goes by the content type readDocument() reports, whatever the file dialog let through,
        // so another kind of document ends as no picture.
        if (!picked || !picked->contentType.startsWith(QLatin1String("image/")))
            return done(std::nullopt);
        SelfieShot shot{picked->bytes, picked->contentType, false};
        // As the system picker would: at most 1600 by 1600, quality 88.
        QBuffer in(&shot.bytes);
        // QImageReader opens the buffer itself when it is not open yet.
        QImageReader reader(&in);
        // The size is asked for before decoding, so a picture already within the limits keeps its
        // own bytes and type untouched.
        const QSize size = reader.size();
        if (size.isValid() && (size.width() > 1600 || size.height() > 1600)) {
            // The longer side decides: 4000 by 3000 is scaled by 0.4 to 1600 by 1200, and 3000 by
            // 4000 becomes 1200 by 1600.
            const QImage image = reader.read().scaled(1600, 1600, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            QByteArray out;
            QBuffer buffer(&out);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setQuality(88);
            // JPEG has no alpha channel, hence the conversion to RGB888. If decoding or writing
            // fails, shot keeps the bytes as they were picked.
            if (!image.isNull() && writer.write(image.convertToFormat(QImage::Format_RGB888)))
                shot = {out, QStringLiteral("image/jpeg"), false};
        }
        done(shot);
    });
}

// The oval the face goes in, over a veil.
class FaceGuide : public QWidget {
public:
    explicit FaceGuide(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("selfieGuide"));
        // The guide covers the whole box, so mouse events have to pass through to what lies
        // beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setLit(bool lit)
    {
        // redraw() calls this on each state change, so an unchanged value must not cost a repaint.
        if (lit == m_lit)
            return;
        m_lit = lit;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        const qreal w = box.width() * 0.68;
        const qreal h = box.height() * 0.66;
        // The oval sits a little above the middle. In a box of 360 by 480 it is 244.8 wide and
        // 316.8 high, centred at y 220.8, so its top edge is at 62.4.
        const QRectF oval(box.center().x() - w / 2, box.height() * 0.46 - h / 2, w, h);
        QPainterPath veil;
        // With the odd-even rule the oval counts as inside both shapes and is left unfilled, which
        // cuts the hole in the veil.
        veil.setFillRule(Qt::OddEvenFill);
        veil.addRect(box);
        veil.addEllipse(oval);
        p.fillPath(veil, QColor(0, 0, 0, 128));
        QColor stroke = m_lit ? kGuideLit : QColor(255, 255, 255, 230);
        p.setPen(QPen(stroke, 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(oval);
    }

private:
    bool m_lit = false;
};

// The picture box: the preview, the shot, or a progress indicator.
class SelfieBox : public QWidget {
public:
    explicit SelfieBox(QWidget *parent = nullptr) : QWidget(parent) { setObjectName(QStringLiteral("selfieBox")); }
    QImage shot;

protected:
    void resizeEvent(QResizeEvent *) override
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), kBoxRadius, kBoxRadius);
        // The mask also trims the children, so preview, guide and veil get the rounded corners
        // without knowing about them.
        setMask(QRegion(path.toFillPolygon().toPolygon()));
        // Direct children fill the box, while the spinner, told apart by its object name, keeps
        // its own size and is centred. Renaming it in the constructor without changing this check
        // would stretch it.
        for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child->objectName() != QLatin1String("selfieSpinner"))
                child->setGeometry(rect());
            else
                child->move(rect().center() - QPoint(child->width() / 2, child->height() / 2));
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), kBoxRadius, kBoxRadius);
        p.fillPath(path, kSelfieBoxFill);
        if (!shot.isNull()) {
            // Cover-filled, as the preview was.
            const QSizeF size = QSizeF(shot.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatioByExpanding);
            // Covering cuts off what sticks out: a 1280 by 720 shot in a 360 by 480 box is drawn
            // at about 853 by 480, with its left edge near -247.
            const QRectF target(QRectF(rect()).center() - QPointF(size.width() / 2, size.height() / 2), size);
            p.setClipPath(path);
            p.drawImage(target, shot);
        }
    }
};
// Keeps the picture box at 3:4 (width to height), as large as fits, centred.
class SelfieFrame : public QWidget {
public:
    explicit SelfieFrame(QWidget *box) : m_box(box)
    {
        setObjectName(QStringLiteral("selfieFrame"));
        // The frame becomes the parent, so the geometry set in resizeEvent() is in the frame's own
        // coordinates and the box is deleted along with it.
        box->setParent(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    QSize sizeHint() const override { return {360, 480}; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // The tighter side wins. At 800 by 400 the box is 300 by 400 at x 250; at 400 by 800 it is
        // 400 by 533 at y 133.
        const int w = std::min(width(), height() * 3 / 4);
        const int h = w * 4 / 3;
        m_box->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    }

private:
    QWidget *m_box;
};
} // namespace

// ---- liveness steps ----------------------------------------------------------

QStringList SelfieSteps::shuffled()
{
    QStringList order{QStringLiteral("turn"), QStringLiteral("tilt"), QStringLiteral("near")};
    auto *random = QRandomGenerator::system();
    // A Fisher-Yates shuffle from the end. bounded(i + 1) excludes its argument, so the entry at i
    // may also stay in place; without that some orders could not come up.
    for (qsizetype i = order.size() - 1; i > 0; --i)
        order.swapItemsAt(i, qsizetype(random->bounded(quint32(i + 1))));
    return order;
}

bool SelfieSteps::frontal(const FaceBox &face)
{
    // The sign is ignored, so both sides count alike. The limits lie below the 20 and 15 that
    // onFaces() asks of a turn and a tilt, so a face that has just reached one of those is not
    // frontal yet.
    return std::fabs(face.yaw) < 12 && std::fabs(face.roll) < 10;
}

void SelfieSteps::begin(const QStringList &order)
{
    // "center" has to come first, because it is the step that measures m_baseWidth, which "near"
    // compares with. The old base is therefore left standing here.
    m_steps = QStringList{QStringLiteral("center")} + order;
    m_step = 0;
    m_reached = false;
    m_steady = 0;
    m_hint.clear();
}

void SelfieSteps::next()
{
    // Both marks belong to a single step; a leftover m_reached would let the next one complete
    // without its movement.
    m_reached = false;
    m_steady = 0;
    ++m_step;
}

bool SelfieSteps::onFaces(const QList<FaceBox> &faces)
{
    // Also covers the time before the first begin(), when the list of steps is empty.
    if (m_step >= m_steps.size())
        return false;
    const int before = m_step;
    QString hint;
    // Without exactly one face the run of steady lists starts over, while m_reached is kept: a
    // turn already made does not have to be repeated.
    if (faces.isEmpty()) {
        hint = t(QStringLiteral("Não achamos o seu rosto. Fique de frente, num lugar claro."));
        m_steady = 0;
    } else if (faces.size() > 1) {
        hint = t(QStringLiteral("Só o seu rosto pode aparecer."));
        m_steady = 0;
    } else {
        const FaceBox &f = faces.first();
        const QString step = m_steps.at(m_step);
        if (step == QLatin1String("center")) {
            if (f.w < 0.2) {
                hint = t(QStringLiteral("Chegue um pouco mais perto."));
                m_steady = 0;
            } else if (f.w > 0.78) {
                hint = t(QStringLiteral("Afaste um pouco o rosto."));
                m_steady = 0;
            } else if (frontal(f)) {
                // Takes four frontal lists in a row, each also within the limits above. One that
                // misses resets the count, so a passing glance is not enough.
                if (++m_steady >= 4) {
                    // Stored before next(), as the reference for "near" later in the same attempt.
                    m_baseWidth = f.w;
                    next();
                }
            } else {
                m_steady = 0;
            }
        } else if (step == QLatin1String("turn")) {
            // Two phases, out and back. Yaw 25 sets m_reached, yaw 15 then changes nothing, and
            // yaw 8 with roll 3 completes the step. Because of the else, one list cannot do both.
            if (!m_reached)
                m_reached = std::fabs(f.yaw) >= 20;
            else if (frontal(f))
                next();
        } else if (step == QLatin1String("tilt")) {
            // Same two phases as "turn", with roll as the movement; coming back still asks for a
            // small yaw as well.
            if (!m_reached)
                m_reached = std::fabs(f.roll) >= 15;
            else if (frontal(f))
                next();
        } else if (step == QLatin1String("near")) {
            // Relative to the base from "center". With a base of 0.30 the value must reach 0.384
            // and then fall to 0.336 or less; the gap between the factors keeps jitter around one
            // limit from completing the step.
            if (!m_reached)
                m_reached = f.w >= 1.28 * m_baseWidth;
            else if (f.w <= 1.12 * m_baseWidth && frontal(f))
                next();
        }
    }
    // Replaced by each list, so an old hint disappears as soon as a list gives no cause for one.
    m_hint = hint;
    return m_step != before;
}

QString SelfieSteps::ask() const
{
    // Must be asked first: once done, m_step is past the last entry and the lookup below would
    // fall through to the centring text.
    if (done())
        return t(QStringLiteral("Pronto! Olhe para a câmera."));
    // Before begin() there are no steps and done() is false, so the index is checked; the empty
    // name then gives the centring text.
    const QString step = m_step < m_steps.size() ? m_steps.at(m_step) : QString();
    if (step == QLatin1String("turn"))
        return m_reached ? t(QStringLiteral("Agora volte a olhar para a câmera.")) : t(QStringLiteral("Vire o rosto devagar para um lado."));
    if (step == QLatin1String("tilt"))
        return m_reached ? t(QStringLiteral("Agora endireite a cabeça.")) : t(QStringLiteral("Incline a cabeça para um dos ombros."));
    if (step == QLatin1String("near"))
        return m_reached ? t(QStringLiteral("Agora afaste o rosto de novo.")) : t(QStringLiteral("Aproxime o rosto da câmera."));
    return t(QStringLiteral("Enquadre o rosto no círculo e olhe para a câmera."));
}

// ---- the page -------------------------------------------------------------------

void SelfieCapture::setFallback(Fallback fallback)
{
    // Read when a photo is taken, so a change also reaches pages that are already open. An empty
    // function brings the file pick back.
    fallbackSlot() = std::move(fallback);
}

SelfieCapture::SelfieCapture(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("selfieCapture"));
    // Registers the type by name with Qt's meta-object system, so that finished() can also travel
    // through queued connections.
    qRegisterMetaType<std::optional<SelfieShot>>();
    setFocusPolicy(Qt::StrongFocus);
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("selfieInner"));
    // Without this the black window colour set below would not be painted by a plain child widget.
    inner->setAutoFillBackground(true);
    QPalette pal = inner->palette();
    pal.setColor(QPalette::Window, Qt::black);
    inner->setPalette(pal);
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(Tokens::spaceMd, Tokens::spaceSm, Tokens::spaceMd, Tokens::spaceMd);
    col->setSpacing(Tokens::spaceSm);

    auto *top = new QHBoxLayout;
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("selfieClose"));
    close->setToolTip(t(QStringLiteral("Fechar")));
    close->setAutoRaise(true);
    close->setFont(AppTheme::icon(26));
    close->setText(QString(QChar(AgencyIcons::close)));
    close->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; }"));
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, [this] { finish(std::nullopt); });
    top->addWidget(close);
    auto *title = AgencyUi::text(QStringLiteral("selfieTitle"), t(QStringLiteral("Selfie")), AppTheme::display(20), ColorRole::white);
    top->addWidget(title, 1);
    auto *counter = AgencyUi::text(QStringLiteral("selfieCounter"), QString(), AppTheme::body(Tokens::textMd, QFont::Bold), ColorRole::white);
    counter->hide();
    top->addWidget(counter);
    col->addLayout(top);

    m_texts = new QWidget;
    m_texts->setObjectName(QStringLiteral("selfieTexts"));
    // The fixed height keeps the picture box below from changing size when the hint comes and
    // goes.
    m_texts->setFixedHeight(64);
    auto *textCol = new QVBoxLayout(m_texts);
    textCol->setContentsMargins(0, 0, 0, 0);
    textCol->setSpacing(2);
    auto *ask = AgencyUi::text(QStringLiteral("selfieAsk"), QString(), AppTheme::body(Tokens::textMd, QFont::Bold), ColorRole::white,
                               Qt::AlignHCenter);
    ask->setMaxLines(2);
    textCol->addWidget(ask);
    auto *hint = AgencyUi::text(QStringLiteral("selfieHint"), QString(), AppTheme::body(Tokens::textSm), ColorRole::custom,
                                Qt::AlignHCenter);
    hint->setRole(ColorRole::custom, kSelfieHint);
    hint->setMaxLines(1);
    textCol->addWidget(hint);
    textCol->addStretch(1);
    col->addWidget(m_texts);

    auto *box = new SelfieBox;
    m_box = box;
    // Children made later are stacked higher, so the guide lies over the preview. redraw() raises
    // the veil above them all.
    m_view = new media::VideoView(box);
    m_view->setObjectName(QStringLiteral("selfiePreview"));
    m_view->setMirror(true);
    m_view->setCover(true);
    m_view->hide();
    m_guide = new FaceGuide(box);
    m_guide->hide();
    m_veil = new QWidget(box);
    m_veil->setObjectName(QStringLiteral("selfieVeil"));
    m_veil->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_veil->setStyleSheet(QStringLiteral("background: rgba(255,255,255,61);"));
    m_veil->hide();
    m_progress = new Spinner(32, box);
    m_progress->setObjectName(QStringLiteral("selfieSpinner"));
    col->addWidget(new SelfieFrame(box), 1);

    m_controls = new QWidget;
    m_controls->setObjectName(QStringLiteral("selfieControls"));
    m_controls->setFixedHeight(92);
    // Starts out empty; redraw() replaces its content and casts it to QHBoxLayout, so the kind of
    // layout must match there.
    new QHBoxLayout(m_controls);
    col->addWidget(m_controls);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new DarkWorld(inner));

    m_renderer = new media::VideoRenderer(this);
    m_view->setRenderer(m_renderer);
    redraw();
    // Queued, so whoever made the page can connect to its signals before the camera succeeds or
    // fails. With the page as context, the call is dropped if the page is destroyed first.
    QMetaObject::invokeMethod(this, [this] { open(); }, Qt::QueuedConnection);
}

// Covers a page destroyed without finish(), so that a waiting receiver still gets its one answer.
// The sender is being destroyed at that moment and must not be kept.
SelfieCapture::~SelfieCapture()
{
    release();
    if (!m_finished) {
        m_finished = true;
        emit finished(std::nullopt);
    }
}

// Run once after construction and again by the retry button. Success fills m_stream, failure sets
// m_error, and each ends in redraw(), which also takes the spinner away.
void SelfieCapture::open()
{
    m_renderer->initialize();
    media::MediaEngine *engine = LiveMedia::engine();
    media::MediaError err;
    const QVariantMap video{{QStringLiteral("facingMode"), QStringLiteral("user")},
                            {QStringLiteral("width"), QVariantMap{{QStringLiteral("ideal"), 1280}}},
                            {QStringLiteral("height"), QVariantMap{{QStringLiteral("ideal"), 720}}}};
    media::MediaStream *stream = engine ? engine->getUserMedia({{QStringLiteral("audio"), false}, {QStringLiteral("video"), video}}, &err, this)
                                        : nullptr;
    if (!stream || stream->videoTracks().isEmpty()) {
        // A stream without video is of no use here, but its tracks are stopped before it is
        // dropped so they do not keep running.
        if (stream) {
            for (media::MediaTrack *track : stream->tracks())
                track->stop();
            stream->deleteLater();
        }
        m_error = t(QStringLiteral("Não conseguimos abrir a câmera. Libere o acesso à câmera para o Tamvo e tente de novo."));
        redraw();
        return;
    }
    // Has to be set before begin(), which takes the track to watch from m_stream.
    m_stream = stream;
    m_renderer->setSource(stream);
    m_ready = true;
    if (m_liveness)
        begin();
    redraw();
}

// Starts the whole attempt over in a newly shuffled order: after opening, after a timeout, after a
// failed automatic shot and from again(). The tracker is made once and started again each time.
void SelfieCapture::begin()
{
    m_steps.begin(SelfieSteps::shuffled());
    if (!m_tracker)
        m_tracker = new FaceTracker([this](const QList<FaceBox> &faces) { onFaces(faces); }, this);
    if (m_stream && !m_stream->videoTracks().isEmpty())
        m_tracker->start(m_stream->videoTracks().first());
    arm();
    redraw();
}

void SelfieCapture::arm()
{
    // At most one step timer may count. Without dropping the old one, the time left from the
    // previous step would end the new one early.
    if (m_stepTimer)
        m_stepTimer->deleteLater();
    m_stepTimer = Timers::singleShot(this, std::chrono::seconds(kStepSeconds), [this] {
        if (!m_liveness || m_shot)
            return;
        // begin() does not reset this count, so it adds up over attempts; from the second timeout
        // on, controls() offers the photo without the steps.
        ++m_failures;
        Message::show(this, t(QStringLiteral("Não deu para confirmar. Vamos de novo, com calma.")), true);
        begin();
    });
}

void SelfieCapture::onFaces(const QList<FaceBox> &faces)
{
    // Lists may still arrive while a photo is being taken or shown; they must not move the steps
    // or set off a second shot.
    if (!m_liveness || m_shot || m_busy || m_steps.done())
        return;
    if (m_steps.onFaces(faces)) {
        if (m_steps.done()) {
            // The timer and the tracker are ended before the shot, so that a timeout cannot
            // restart the steps while the capture is under way.
            if (m_stepTimer)
                m_stepTimer->deleteLater();
            m_tracker->stop();
            take(true);
            return;
        }
        arm();
    }
    // Needed even when no step was completed, because the hint and the lit guide can change with
    // each list.
    redraw();
}

// Leaves liveness mode for the manual shutter. The stream keeps running, and shots taken from here
// on are not marked live.
void SelfieCapture::plain()
{
    if (m_stepTimer)
        m_stepTimer->deleteLater();
    if (m_tracker)
        m_tracker->stop();
    m_liveness = false;
    redraw();
}

void SelfieCapture::take(bool live)
{
    if (m_busy)
        return;
    // Stays set until settle runs, through camera capture or file pick alike, so each way out
    // below has to end there.
    m_busy = true;
    redraw();
    // The capture and the pick answer later, when the page may already be gone; the callbacks
    // check this pointer before touching it.
    QPointer<SelfieCapture> self(this);
    auto settle = [self, live](const QByteArray &bytes, const QString &type, bool fromCamera) {
        if (!self)
            return;
        self->m_busy = false;
        if (!bytes.isEmpty()) {
            // Marked live only when the steps asked for the shot and the frame came from the
            // camera; a picked file ends up false even after the steps.
            self->m_shot = SelfieShot{bytes, type, live && fromCamera};
            static_cast<SelfieBox *>(self->m_box)->shot = QImage::fromData(bytes);
        } else {
            Message::show(self, t(QStringLiteral("Não deu para tirar a foto. Tente de novo.")), true);
            // The tracker was stopped before the shot, so going on means a new attempt. begin()
            // redraws by itself, hence the return.
            if (self->m_liveness)
                return self->begin();
        }
        self->redraw();
    };
    auto fallback = [self, settle] {
        if (!self)
            return;
        // Copied before the call, so the function stays whole even if the slot is replaced while
        // it runs.
        const Fallback pick = fallbackSlot() ? fallbackSlot() : Fallback(&pickPicture);
        pick(self, [settle](std::optional<SelfieShot> shot) {
            settle(shot ? shot->bytes : QByteArray(), shot ? shot->contentType : QString(), false);
        });
    };
    media::MediaTrack *track = m_stream && !m_stream->videoTracks().isEmpty() ? m_stream->videoTracks().first() : nullptr;
    media::MediaEngine *engine = LiveMedia::engine();
    // No camera track or engine leads straight to the pick; an empty frame from the capture below
    // gets there as well.
    if (!track || !engine)
        return fallback();
    // The stored frame is the camera's own, not the mirrored preview.
    engine->captureFrame(track, [settle, fallback](const QByteArray &png) {
        if (png.isEmpty())
            fallback();
        else
            settle(png, QStringLiteral("image/png"), true);
    });
}

// The stream was left running while the shot was on show, so going back needs no new open().
void SelfieCapture::again()
{
    m_shot.reset();
    static_cast<SelfieBox *>(m_box)->shot = {};
    if (m_liveness)
        return begin();
    redraw();
}

void SelfieCapture::finish(const std::optional<SelfieShot> &shot)
{
    if (m_finished)
        return;
    // Set before the signal goes out, so neither a receiver that closes the page nor the
    // destructor can report a second time.
    m_finished = true;
    release();
    // The camera is already released when receivers run. The page is still used after this line,
    // so a receiver must not delete it directly; deleteLater() is fine.
    emit finished(shot);
    // Pops only while this page is on top; otherwise another page would be closed in its place.
    if (Navigator *nav = Navigator::nearest(this); nav && nav->currentWidget() == this)
        nav->pop();
}

// Runs from finish() and again from the destructor, so each step has to bear a second call.
void SelfieCapture::release()
{
    if (m_stepTimer)
        m_stepTimer->deleteLater();
    if (m_tracker && m_tracker->running())
        m_tracker->stop();
    if (m_stream) {
        for (media::MediaTrack *track : m_stream->tracks())
            track->stop();
    }
    if (m_renderer) {
        // The renderer lets go of the stream before the stream is handed over for deletion.
        m_renderer->setSource(nullptr);
        m_renderer->dispose();
    }
    if (m_stream)
        m_stream->deleteLater();
    m_stream = nullptr;
    m_ready = false;
}

void SelfieCapture::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        finish(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

QString SelfieCapture::instruction() const
{
    // Error, then shot, then mode: the same precedence as in controls(), so text and buttons
    // match.
    if (!m_error.isEmpty())
        return m_error;
    if (m_shot)
        return t(QStringLiteral("Ficou boa? O rosto precisa aparecer inteiro e nítido."));
    return m_liveness ? m_steps.ask() : t(QStringLiteral("Enquadre o rosto e tire a foto."));
}

QWidget *SelfieCapture::controls()
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("selfieControlRow"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(Tokens::spaceMd);
    h->addStretch(1);
    if (!m_error.isEmpty()) {
        auto *retry = new GhostButton(t(QStringLiteral("Tentar de novo")), [this] {
            // redraw() clears the row this button sits in, so the work waits until the click
            // handler has returned. The error is emptied first because open() does not do so, and
            // it would hide a camera that now works.
            QMetaObject::invokeMethod(this, [this] {
                m_error.clear();
                open();
            }, Qt::QueuedConnection);
        });
        retry->setObjectName(QStringLiteral("selfieRetry"));
        retry->setIconGlyph(AgencyIcons::refresh);
        h->addWidget(retry);
    } else if (m_shot) {
        auto *again = new GhostButton(t(QStringLiteral("Tirar outra")), [this] {
            QMetaObject::invokeMethod(this, [this] { this->again(); }, Qt::QueuedConnection);
        });
        again->setObjectName(QStringLiteral("selfieAgain"));
        again->setIconGlyph(AgencyIcons::refresh);
        h->addWidget(again);
        auto *use = new GradientButton(t(QStringLiteral("Usar esta foto")), [this] {
            // The queued call gets its own copy, so finish() reports the shot that was on show at
            // the click.
            const auto shot = m_shot;
            QMetaObject::invokeMethod(this, [this, shot] { finish(shot); }, Qt::QueuedConnection);
        });
        use->setObjectName(QStringLiteral("selfieUse"));
        use->setIconGlyph(AgencyIcons::check);
        h->addWidget(use);
    } else if (m_ready && m_liveness) {
        auto *note = AgencyUi::text(QStringLiteral("selfieLiveNote"), t(QStringLiteral("Sem filtro e sem efeito. A foto é tirada sozinha no fim.")),
                                    AppTheme::body(Tokens::textSm), ColorRole::muted, Qt::AlignHCenter);
        auto *box = new QVBoxLayout;
        box->addWidget(note);
        if (m_failures >= 2)
            box->addWidget(AgencyUi::textButton(QStringLiteral("selfiePlain"), t(QStringLiteral("Tirar a foto sem a verificação")), 0,
                                                [this] { plain(); }),
                           0, Qt::AlignHCenter);
        h->addLayout(box);
    } else if (m_ready) {
        class Shutter : public QAbstractButton {
        public:
            using QAbstractButton::QAbstractButton;
            QSize sizeHint() const override { return {76, 76}; }

        protected:
            void paintEvent(QPaintEvent *) override
            {
                QPainter p(this);
                p.setRenderHint(QPainter::Antialiasing);
                p.setOpacity(isEnabled() ? 1.0 : 0.5);
                p.setPen(QPen(Qt::white, 4));
                p.setBrush(Qt::NoBrush);
                // The pen of 4 is centred on the outline, so the ring covers 0 to 76 exactly; a
                // wider one would be cut off at the edge.
                p.drawEllipse(QRectF(2, 2, 72, 72));
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::white);
                p.drawEllipse(QRectF(10, 10, 56, 56));
            }
        };
        auto *shutter = new Shutter;
        shutter->setObjectName(QStringLiteral("selfieShutter"));
        shutter->setToolTip(t(QStringLiteral("Tirar foto")));
        shutter->setCursor(Qt::PointingHandCursor);
        shutter->setFixedSize(76, 76);
        shutter->setEnabled(!m_busy);
        // clicked carries a bool; connected directly, it would land in the live parameter of
        // take().
        connect(shutter, &QAbstractButton::clicked, this, [this] { take(); });
        h->addWidget(shutter);
    }
    h->addStretch(1);
    return row;
}

void SelfieCapture::redraw()
{
    // Looked up by object name without a null check, so the names here and in the constructor have
    // to change together.
    m_texts->findChild<TextView *>(QStringLiteral("selfieAsk"))->setText(instruction());
    const QString hint = m_liveness && !m_shot && m_error.isEmpty() ? m_steps.hint() : QString();
    auto *hintView = m_texts->findChild<TextView *>(QStringLiteral("selfieHint"));
    hintView->setText(hint);
    hintView->setVisible(!hint.isEmpty());
    const bool preview = !m_shot && m_ready;
    auto *counter = findChild<TextView *>(QStringLiteral("selfieCounter"));
    counter->setVisible(m_liveness && preview);
    // step() counts from 0: the first of four steps shows 1/4. After the last one step() is 4, and
    // the minimum keeps the text at 4/4 instead of 5/4.
    if (m_liveness && preview)
        counter->setText(QStringLiteral("%1/%2").arg(std::min(m_steps.step() + 1, int(m_steps.steps().size()))).arg(m_steps.steps().size()));
    m_view->setVisible(preview);
    m_guide->setVisible(preview);
    static_cast<FaceGuide *>(m_guide)->setLit(m_liveness && m_steps.reached());
    // Turns only while the camera is being opened: no stream, no shot and no error yet.
    m_progress->setVisible(!m_shot && !m_ready && m_error.isEmpty());
    m_veil->setVisible(m_busy);
    m_veil->raise();
    m_box->update();
    auto *layout = static_cast<QHBoxLayout *>(m_controls->layout());
    clearLayout(layout);
    layout->addWidget(controls());
    // Sent after the widgets match the state, so a listener can read both.
    emit changed();
}

} // namespace tamvo::app
