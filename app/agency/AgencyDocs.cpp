/*
 * Lets a person choose a document for an agency, checks its real content, and shows attached
 * documents again. A chosen path is opened, measured, read and recognised by its first bytes
 * before the caller's callback gets the bytes with their type. Viewing goes by a table of links
 * keyed by document kind: pictures open in a dialog with a zoomable view, other documents are
 * opened outside. That view keeps just a zoom factor and an offset from its middle, and painting
 * and clamping both derive the picture's rectangle from these two.
 */
#include "agency/AgencyDocs.h"

#include "agency/AgencyRecord.h"
#include "core/Api.h"
#include "core/FileCache.h"
#include "core/I18n.h"
#include "core/Platform.h"
#include "ui/Message.h"
#include "ui/UiButtons.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"
#include "wallet/WalletUi.h"

#include "engine/platform/FileSelector.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamvo::app {

namespace AgencyDocs {

// Goes by the file name alone, so "scan.PDF" is a PDF, while a name without a known suffix falls
// through to the picture types and ends as JPEG.
QString contentTypeOf(const QString &fileName)
{
    const QString name = fileName.toLower();
    if (name.endsWith(QLatin1String(".pdf")))
        return QStringLiteral("application/pdf");
    return pictureTypeOf(fileName);
}

QString pictureTypeOf(const QString &fileName)
{
    const QString name = fileName.toLower();
    if (name.endsWith(QLatin1String(".png")))
        return QStringLiteral("image/png");
    if (name.endsWith(QLatin1String(".webp")))
        return QStringLiteral("image/webp");
    return QStringLiteral("image/jpeg");
}

// Judges by the leading bytes, whatever the file is called. An empty result means that none of the
// four accepted formats matched.
QString documentTypeOf(const QByteArray &head)
{
    if (head.startsWith("%PDF-"))
        return QStringLiteral("application/pdf");
    if (head.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("image/jpeg");
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return QStringLiteral("image/png");
    // RIFF also wraps sound and video, so the tag at bytes 8 to 11 must be checked too; bytes 4 to
    // 7 hold a length and are skipped.
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return QStringLiteral("image/webp");
    return {};
}

// Returns the bytes with their detected type, or nothing with `*error` set to a translated
// message. `error` is written without a check, so it must not be null.
std::optional<Picked> readDocument(const QString &path, QString *error)
{
    const QString unreadable = t(QStringLiteral("Não conseguimos abrir os arquivos. Libere o acesso nas configurações do aparelho."));
    const QString tooLarge = t(QStringLiteral("O arquivo passa de 12 MB. Envie um menor."));
    // The file itself, never what a link points at, and only a regular
    // file: measured on disk first, so a huge file is never read into memory.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // The open itself may have failed, and then there is no descriptor to close.
        if (fd >= 0)
            ::close(fd);
        *error = unreadable;
        return std::nullopt;
    }
    QFile file;
    // The size test comes first, so an oversized file never reaches `file.open`. Once that call
    // succeeds, `file` owns the descriptor and closes it; until then closing it is up to this
    // function, hence the `isOpen` test below.
    if (st.st_size > kMaxBytes || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (!file.isOpen())
            ::close(fd);
        *error = st.st_size > kMaxBytes ? tooLarge : unreadable;
        return std::nullopt;
    }
    // Asks for one byte beyond the limit: a file that grew after being measured shows up as too
    // large instead of being cut off silently. A file of exactly the limit passes.
    QByteArray bytes = file.read(kMaxBytes + 1);
    if (bytes.size() > kMaxBytes) {
        *error = tooLarge;
        return std::nullopt;
    }
    const QString type = documentTypeOf(bytes);
    // An empty file ends here too, since no signature matches it.
    if (type.isEmpty()) {
        *error = t(QStringLiteral("Envie um PDF ou uma foto (JPG, PNG ou WebP)."));
        return std::nullopt;
    }
    return Picked{std::move(bytes), type};
}

// `done` runs once for each result of the chooser, with nothing after a failure, a choice without
// a path or a refused file. It runs even if `context` is gone by then, so the callback must guard
// its own widgets.
void pickDocument(QWidget *context, std::function<void(std::optional<Picked>)> done)
{
    // The filter only narrows what the chooser offers; `readDocument` still decides by content.
    const FileSelector::Group group{t(QStringLiteral("Documentos")),
                                    {QStringLiteral("application/pdf"), QStringLiteral("image/jpeg"), QStringLiteral("image/png"),
                                     QStringLiteral("image/webp")},
                                    {QStringLiteral("pdf"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                     QStringLiteral("webp")}};
    QPointer<QWidget> screen(context);
    Platform::files()->openFile(context, group, [screen, done](const FileSelector::Result &r) {
        if (r.failed) {
            if (screen)
                Message::show(screen, t(QStringLiteral("Não conseguimos abrir os arquivos. Libere o acesso nas configurações do aparelho.")), true);
            return done(std::nullopt);
        }
        // No path without a failure is not an error, so no message appears.
        if (!r.path)
            return done(std::nullopt);
        QString error;
        auto picked = readDocument(*r.path, &error);
        if (!picked && screen)
            Message::show(screen, error, true);
        done(std::move(picked));
    });
}

namespace {
void showPicture(QWidget *context, const QString &url)
{
    QVBoxLayout *column = nullptr;
    QDialog *dialog = Message::dialog(context, QStringLiteral("agencyPicture"), &column);
    column->setContentsMargins(0, 0, 0, 0);
    // Leaves 32 pixels of the window uncovered in each direction; without a context there is no
    // window to measure, so a fixed size is used.
    if (QWidget *top = context ? context->window() : nullptr)
        dialog->resize(top->size() - QSize(32, 32));
    else
        dialog->resize(720, 720);
    auto *close = new QToolButton(dialog);
    close->setObjectName(QStringLiteral("agencyPictureClose"));
    close->setToolTip(t(QStringLiteral("Fechar")));
    close->setFont(AppTheme::icon(22));
    close->setText(QString(QChar(AgencyIcons::close)));
    close->setAutoRaise(true);
    QObject::connect(close, &QToolButton::clicked, dialog, &QDialog::reject);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(8, 8, 8, 0);
    head->addStretch(1);
    head->addWidget(close);
    column->addLayout(head);
    auto *picture = new ZoomPicture(dialog);
    picture->setObjectName(QStringLiteral("agencyPictureView"));
    column->addWidget(picture, 1);
    auto *failed = AgencyUi::text(QStringLiteral("agencyPictureFailed"), t(QStringLiteral("Não deu para abrir a imagem.")),
                                  AppTheme::body(Tokens::textMd), ColorRole::muted, Qt::AlignHCenter);
    failed->hide();
    // Takes the same stretch as the picture. One of the two is hidden at any time, so the visible
    // one fills the dialog.
    column->addWidget(failed, 1);
    CachedImage(url).load(dialog, [picture, failed](const QImage &image, const QString &) {
        if (image.isNull()) {
            picture->hide();
            failed->show();
        } else {
            picture->setImage(image);
        }
    });
    dialog->open();
}
} // namespace

// With `links` given the document opens at once; otherwise the agency's links are fetched first,
// and a failed or malformed reply opens nothing.
void openDocument(QWidget *context, const QString &agencyId, const QString &kind, const std::optional<QJsonObject> &links)
{
    QPointer<QWidget> screen(context);
    // Captures by value because it may run after this function has returned, when the screen may
    // already be closed.
    auto open = [screen, kind](const QJsonObject &all) {
        if (!screen)
            return;
        const QJsonValue entry = all.value(kind);
        if (!entry.isObject()) {
            Message::show(screen, t(QStringLiteral("Este documento ainda não foi anexado.")), true);
            return;
        }
        const QJsonObject doc = entry.toObject();
        const QString url = Agency::textOf(doc, QStringLiteral("url"));
        if (Agency::isSet(doc.value(QStringLiteral("image"))))
            showPicture(screen, url);
        else
            WalletUi::openOutside(url);
    };
    if (links)
        return open(*links);
    Message::guard(context, Api::get(Api::path(QStringLiteral("/agency/{}/documents"), {agencyId})),
                   [open](bool ok, const QJsonValue &reply) {
                       if (ok && reply.isObject())
                           open(reply.toObject());
                   });
}

} // namespace AgencyDocs

DocRow::DocRow(const Options &o, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("docRow_") + o.kind);
    auto *inner = new QWidget;
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(Tokens::spaceSm);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    auto *icon = new IconView(o.done ? AgencyIcons::checkCircle : o.icon, 24, o.done ? ColorRole::green : ColorRole::orange);
    icon->setObjectName(QStringLiteral("docIcon"));
    top->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(AgencyUi::text(QStringLiteral("docTitle"), o.title, AppTheme::body(Tokens::textMd, QFont::Bold)));
    texts->addWidget(AgencyUi::text(QStringLiteral("docSubtitle"), o.subtitle, AppTheme::body(Tokens::textSm), ColorRole::muted));
    top->addLayout(texts, 1);
    col->addLayout(top);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    // Busy wins over done: the spinner takes the place of the view button, while the attach button
    // below is added in either case.
    if (o.busy) {
        auto *spin = new Spinner(18);
        spin->setObjectName(QStringLiteral("docBusy"));
        actions->addWidget(spin);
    } else if (o.done) {
        actions->addWidget(AgencyUi::textButton(QStringLiteral("docView"), t(QStringLiteral("Ver")), 0, o.onView, ColorRole::muted));
    }
    // A label given by the caller comes first; otherwise the wording depends on whether a document
    // is already attached.
    const QString label = !o.action.isEmpty() ? o.action : o.done ? t(QStringLiteral("Trocar")) : t(QStringLiteral("Anexar"));
    actions->addWidget(AgencyUi::textButton(QStringLiteral("docAttach"), label, o.done ? AgencyIcons::refresh : AgencyIcons::clip,
                                            o.onPick));
    col->addLayout(actions);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new Panel(inner));
}

ZoomPicture::ZoomPicture(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(200, 200);
    setCursor(Qt::OpenHandCursor);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ZoomPicture::setImage(const QImage &image)
{
    m_image = image;
    m_zoom = 1;
    m_offset = {};
    update();
}

// The picture's rectangle in widget coordinates, which may reach beyond the widget. A 1000x500
// image in a 400x400 view fits as 400x200; at zoom 2 without offset it is 800x400 with its corner
// at (-200, 0).
QRectF ZoomPicture::fitted() const
{
    if (m_image.isNull())
        return {};
    const QSizeF size = QSizeF(m_image.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatio) * m_zoom;
    const QPointF center = QRectF(rect()).center() + m_offset;
    return QRectF(center - QPointF(size.width() / 2, size.height() / 2), size);
}

void ZoomPicture::clampOffset()
{
    // The picture never leaves the view entirely: at most half of it past an edge.
    const QRectF box = fitted();
    // The sum comes to half the picture's width: 800 wide in a 400 view gives 200 + 200 = 400. A
    // side edge can thus be dragged as far as the middle of the view.
    const qreal maxX = std::max<qreal>(0, (box.width() - width()) / 2 + width() / 2.0);
    const qreal maxY = std::max<qreal>(0, (box.height() - height()) / 2 + height() / 2.0);
    m_offset.setX(std::clamp<qreal>(m_offset.x(), -maxX, maxX));
    m_offset.setY(std::clamp<qreal>(m_offset.y(), -maxY, maxY));
    // At the fitted size the picture stays centred, so dragging has no effect. The small margin
    // absorbs rounding in the zoom factor.
    if (m_zoom <= 1.0001)
        m_offset = {};
}

void ZoomPicture::zoomBy(qreal factor, const QPointF &at)
{
    const qreal next = std::clamp<qreal>(m_zoom * factor, 1, 8);
    // The change that remains after the limits: from zoom 4, a factor of 2.5 asks for 10, gets 8,
    // and applies 2. At a limit it is 1 and the offset stays put.
    const qreal applied = next / m_zoom;
    // Keep the point under the cursor where it is.
    const QPointF center = QRectF(rect()).center() + m_offset;
    // With the centre at 200, the cursor at 300 and a doubling, the centre moves to 100; the point
    // once 100 to its right is now 200 away, still at 300.
    m_offset += (center - at) * (applied - 1);
    m_zoom = next;
    // Must follow the new zoom, which `fitted` reads. Near the borders the clamp may shift the
    // point under the cursor.
    clampOffset();
    update();
}

void ZoomPicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!m_image.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(fitted(), m_image);
    }
}

void ZoomPicture::wheelEvent(QWheelEvent *event)
{
    // An exponential makes equal turns cancel out: a usual notch of 120 enlarges by about 1.2, and
    // the opposite notch undoes it within the limits.
    zoomBy(std::pow(1.0015, event->angleDelta().y()), event->position());
    event->accept();
}

void ZoomPicture::mousePressEvent(QMouseEvent *event)
{
    m_last = event->position();
}

void ZoomPicture::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    m_offset += event->position() - m_last;
    // Moves on even when the clamp holds the picture back, so reversing the drag takes effect at
    // once.
    m_last = event->position();
    clampOffset();
    update();
}

void ZoomPicture::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Switches between the fitted view and 2.5 times around the cursor; any enlargement, also one
    // made by the wheel, returns to fitted first.
    if (m_zoom > 1.0001) {
        m_zoom = 1;
        m_offset = {};
        update();
    } else {
        zoomBy(2.5, event->position());
    }
}

} // namespace tamvo::app
