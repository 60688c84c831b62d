// The player page's sheets: share, the options (edit the caption, delete,
// block or report, speed) and the caption dialog.
#include "videos/VideoPost.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "profile/Report.h"
#include "profile/ShareSheet.h"
#include "profile/UserProfile.h"
#include "profile/UserProfileParts.h"
#include "ui/BottomSheet.h"
#include "ui/Message.h"
#include "ui/Theme.h"
#include "ui/UiButtons.h"
#include "videos/VideoPostControls.h"
#include "videos/VideoStage.h"
#include "videos/VideoState.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
// Counted in QString units, which are UTF-16, so an emoji outside the basic plane takes two of the
// 300. The cut and the counter in editCaption both use it.
constexpr int kCaptionMax = 300;

} // namespace

// Without a username there is no profile to open, so the tap does nothing.
void VideoPost::openAuthor()
{
    const QString username = m_video->author().value(QStringLiteral("username")).toString();
    if (!username.isEmpty())
        openPage(this, new UserProfile(username));
}

void VideoPost::share()
{
    const QJsonObject a = m_video->author();
    QString name = a.value(QStringLiteral("nickname")).toString();
    // The nickname comes first; an author without one is named by username in the share text.
    if (name.isEmpty())
        name = a.value(QStringLiteral("username")).toString();
    showShareSheet(this, t(QStringLiteral("Link do vídeo copiado!")),
                   t(QStringLiteral("Olha esse vídeo de {0} no Tamvo"), {Format::safeText(name)}), m_video->shareUrl());
}

// The rows depend on the viewer. The owner gets edit, delete, share and speed; an admin on someone
// else's video gets delete (labelled as moderation), report, share and speed; other viewers get
// report, share and speed.
void VideoPost::options()
{
    const bool mine = m_video->isMine();
    const bool moderates = Session::instance()->isAdmin();
    auto *sheet = new BottomSheet(this);
    sheet->setObjectName(QStringLiteral("videoOptions"));
    if (mine)
        videoSheetRow(sheet, VideoIcons::edit, t(QStringLiteral("Editar legenda")), QStringLiteral("edit"));
    if (mine || moderates)
        videoSheetRow(sheet, VideoIcons::remove,
                  t(mine ? QStringLiteral("Apagar vídeo") : QStringLiteral("Apagar vídeo (moderação)")),
                  QStringLiteral("delete"), {}, true);
    if (!mine)
        videoSheetRow(sheet, VideoIcons::flag, t(QStringLiteral("Bloquear ou denunciar")), QStringLiteral("report"));
    videoSheetRow(sheet, VideoIcons::share, t(QStringLiteral("Compartilhar")), QStringLiteral("share"));
    videoSheetRow(sheet, VideoIcons::speed, t(QStringLiteral("Velocidade")), QStringLiteral("speed"),
              VideoText::speedText(VideoState::speed()->value()));
    // The choice arrives in a callback, by which time the page may be gone; the QPointer then
    // reads as null and the choice is dropped.
    QPointer<VideoPost> self(this);
    sheet->present([self](const QVariant &choice) {
        if (!self || !choice.isValid())
            return;
        // These strings must match the ids given to the rows above. An id without a branch here
        // would do nothing, with no error.
        const QString c = choice.toString();
        if (c == QLatin1String("share"))
            self->share();
        else if (c == QLatin1String("speed"))
            showSpeedSheet(self);
        else if (c == QLatin1String("edit"))
            self->editCaption();
        else if (c == QLatin1String("report"))
            self->report();
        else if (c == QLatin1String("delete"))
            self->deleteVideo();
    });
}

void VideoPost::report()
{
    const QJsonObject a = m_video->author();
    const QString caption = m_video->caption();
    Report::Where where;
    where.videoId = m_video->id();
    where.message = caption.isEmpty() ? t(QStringLiteral("Vídeo sem legenda"))
                                      : t(QStringLiteral("Vídeo: {0}"), {caption});
    QPointer<VideoPost> self(this);
    Report::showSafety(this, Format::safeText(a.value(QStringLiteral("nickname")).toString()), m_video->authorId(),
                       where, [self](bool blocked) {
                           if (blocked && self)
                               self->removeAfter();
                       });
}

// Two asynchronous steps, the confirmation and then the request, and the page can be destroyed
// during either, so self is tested after each. A refusal or a failed request leaves the page as it
// was.
void VideoPost::deleteVideo()
{
    QPointer<VideoPost> self(this);
    Message::confirm(this, t(QStringLiteral("Apagar vídeo")),
                     t(QStringLiteral("O vídeo sai do Tamvo para todo mundo. Não dá para desfazer.")),
                     t(QStringLiteral("Apagar")), [self](bool yes) {
                         if (!yes || !self)
                             return;
                         Message::guard(self, Api::del(Api::path(QStringLiteral("/video/{}"), {self->m_video->id()})),
                                        [self](bool ok, const QJsonValue &) {
                                            if (!ok || !self)
                                                return;
                                            // The notice needs a live page, so it comes before
                                            // removeAfter, whose callback belongs to the page's
                                            // owner and may close it.
                                            Message::show(self, t(QStringLiteral("Vídeo apagado.")));
                                            self->removeAfter();
                                        });
                     }, true);
}

// The change signal is bumped even when no callback is set. The callback runs last and no member
// is touched after it, so it may destroy this page.
void VideoPost::removeAfter()
{
    VideoState::bump(VideoState::videosChanged());
    if (m_onRemoved)
        m_onRemoved();
}

void VideoPost::editCaption()
{
    // Parented to the window, not to this page, so the dialog can outlive the page.
    auto *dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("videoCaptionDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(t(QStringLiteral("Editar legenda")));
    auto *column = new QVBoxLayout(dialog);
    auto *title = new QLabel(t(QStringLiteral("Editar legenda")), dialog);
    title->setFont(AppTheme::display(18));
    column->addWidget(title);
    auto *field = new QPlainTextEdit(dialog);
    field->setObjectName(QStringLiteral("videoCaptionField"));
    field->setPlainText(m_video->caption());
    // Four lines of text plus 16 pixels: with a line spacing of 20 the field is 96 high.
    field->setFixedHeight(QFontMetrics(field->font()).lineSpacing() * 4 + 16);
    auto *counter = new QLabel(dialog);
    counter->setAlignment(Qt::AlignRight);
    const auto count = [field, counter] {
        QString text = field->toPlainText();
        if (text.size() > kCaptionMax) {
            // setPlainText would emit textChanged and run this lambda again inside itself. A paste
            // that brings the text to 350 is cut to its first 300, the cursor goes to the end and
            // the counter reads 300/300.
            const QSignalBlocker quiet(field);
            text.truncate(kCaptionMax);
            field->setPlainText(text);
            field->moveCursor(QTextCursor::End);
        }
        counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kCaptionMax));
    };
    QObject::connect(field, &QPlainTextEdit::textChanged, dialog, count);
    // The caption was set before the connection existed, so the first count is made by hand;
    // otherwise the counter would start blank.
    count();
    column->addWidget(field);
    column->addWidget(counter);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(t(QStringLiteral("Cancelar")), dialog);
    cancel->setObjectName(QStringLiteral("videoCaptionCancel"));
    auto *save = new QPushButton(t(QStringLiteral("Salvar")), dialog);
    save->setObjectName(QStringLiteral("videoCaptionSave"));
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(save, &QPushButton::clicked, dialog, &QDialog::accept);
    QPointer<VideoPost> self(this);
    QObject::connect(dialog, &QDialog::accepted, this, [self, field] {
        // The field dies with the dialog, which deletes itself on closing, so the text is copied
        // out before the request starts.
        const QString caption = field->toPlainText();
        if (!self)
            return;
        // The reply handler keeps its own reference, so the new caption lands on the video the
        // request was made for.
        const VideoRef video = self->m_video;
        Message::guard(self, Api::put(Api::path(QStringLiteral("/video/{}"), {video->id()}),
                                      QJsonObject{{QStringLiteral("caption"), caption}}),
                       [self, video](bool ok, const QJsonValue &reply) {
                           // Stores the caption the server sent back, not the typed one, so any
                           // change made there shows up here. On failure the old caption stays.
                           if (ok && self)
                               video->set(QStringLiteral("caption"), reply.toObject().value(QStringLiteral("caption")));
                       });
    });
    // open() returns at once, so the focus can be set on the field while the dialog is showing.
    dialog->open();
    field->setFocus();
}

} // namespace tamvo::app
