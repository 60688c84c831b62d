/*
 * Takes a picture from the user's disk to the signed-in user's record. ensure() lets a user with a
 * picture through and otherwise shows a prompt, whose accept button leads into change(). That runs
 * the picker, uploads the prepared bytes and refreshes the session, one step after the other
 * through callbacks, so none of these calls blocks. The picker and the uploader sit in two static
 * slots that fall back to the file dialog and the Api call while empty. Screens are held through
 * QPointer, since they may close between any two steps.
 */
#include "ui/Photo.h"

#include "core/Api.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "ui/Message.h"
#include "ui/Theme.h"
#include "ui/UiAvatar.h"
#include "ui/UiText.h"

#include <QBuffer>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QtConcurrent>
#include <memory>

namespace tamvo::app {

namespace {
// Empty until setPicker fills it. It lives in a function so that it is built on first use,
// whatever the start order of other statics.
Photo::Picker &photoPickerSlot()
{
    static Photo::Picker picker;
    return picker;
}

Photo::Uploader &uploaderSlot()
{
    static Photo::Uploader uploader;
    return uploader;
}

QPushButton *promptTextButton(const QString &label, const QColor &color, QWidget *parent)
{
    auto *button = new QPushButton(label, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setFont(AppTheme::body(Tokens::textMd + 1, QFont::Bold));
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                         " padding: 10px 14px; }")
                              .arg(TamvoTheme::css(color)));
    return button;
}
} // namespace

bool Photo::has()
{
    return !Session::instance()->user().value(QStringLiteral("pictureUrl")).toString().isEmpty();
}

// Goes by the name alone, never by the bytes: "a.PNG" gives image/png and "a.gif" gives
// image/jpeg. That holds for uploads because prepare() picks its encoding with this same function
// and names its result to match.
QString Photo::contentTypeOf(const QString &fileName)
{
    const QString lower = fileName.toLower();
    if (lower.endsWith(QLatin1String(".png")))
        return QStringLiteral("image/png");
    if (lower.endsWith(QLatin1String(".webp")))
        return QStringLiteral("image/webp");
    return QStringLiteral("image/jpeg");
}

std::optional<Photo::Picked> Photo::prepare(const QByteArray &source, const QString &fileName)
{
    QBuffer in;
    in.setData(source);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    reader.setAutoTransform(true); // camera pictures keep their upright way
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Only shrinks: 1440x1080 becomes 720x540, while a 300x200 picture keeps its size.
    if (image.width() > maxSide || image.height() > maxSide)
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    // The bytes are encoded again, so the type sent is the type they are.
    const QString type = contentTypeOf(fileName);
    QByteArray format = type == QLatin1String("image/png") ? "png" : type == QLatin1String("image/webp") ? "webp" : "jpeg";
    // Drops only the last extension, so "a.b.png" gives "a.b"; a name such as ".png" leaves
    // nothing and takes the fallback.
    QString base = QFileInfo(fileName).completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("foto");
    // Gives empty bytes when the writer fails, which the steps below read as "this format did not
    // work".
    const auto encode = [&image](const QByteArray &fmt) {
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, fmt);
        writer.setQuality(quality);
        // JPEG has no alpha channel, so the image is turned into plain RGB first.
        const QImage toWrite = fmt == "jpeg" ? image.convertToFormat(QImage::Format_RGB888) : image;
        return writer.write(toWrite) ? out : QByteArray();
    };
    QByteArray bytes = encode(format);
    // Qt writes some formats through plugins that may not be installed, so a failed PNG or WebP
    // gets a second try as JPEG. `format` changes along with it, because the extension below is
    // taken from it and change() later reads the content type from that extension.
    if (bytes.isEmpty() && format != "jpeg") {
        format = "jpeg";
        bytes = encode(format);
    }
    if (bytes.isEmpty())
        return std::nullopt;
    const QString ext = format == "png" ? QStringLiteral(".png") : format == "webp" ? QStringLiteral(".webp") : QStringLiteral(".jpg");
    return Picked{bytes, base + ext};
}

void Photo::setPicker(Picker picker)
{
    photoPickerSlot() = std::move(picker);
}

void Photo::setUploader(Uploader uploader)
{
    uploaderSlot() = std::move(uploader);
}

// The returned function opens the dialog and comes back at once; `done` is called later with the
// prepared picture, a failure or an empty result for a cancelled choice.
Photo::Picker Photo::defaultPicker()
{
    return [](QWidget *context, std::function<void(PickResult)> done) {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        auto *dialog = new QFileDialog(context ? context->window() : nullptr, t(QStringLiteral("Escolher foto")),
                                       folder, t(QStringLiteral("Imagens (*.png *.jpg *.jpeg *.webp *.gif *.bmp)")));
        dialog->setObjectName(QStringLiteral("photoPicker"));
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The finished signal comes after a choice as well as after a cancel. The flag, shared by
        // both handlers, tells them apart, so that a chosen file is answered by the watcher alone.
        auto called = std::make_shared<bool>(false);
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, called](const QString &path) {
            *called = true;
            // Reading and scaling a large photo happens off the GUI thread.
            auto *watcher = new QFutureWatcher<PickResult>;
            // The watcher has no parent and frees itself, because the dialog is deleted on close
            // and may be gone before the picture is ready. It is connected before it gets its
            // future, so a quick result cannot be missed.
            QObject::connect(watcher, &QFutureWatcher<PickResult>::finished, watcher, [watcher, done] {
                watcher->deleteLater();
                done(watcher->result());
            });
            // Runs on a worker thread, so it works on a copy of the path and touches no widget. An
            // unreadable file and bytes that are not a picture both come back as failed.
            watcher->setFuture(QtConcurrent::run([path] {
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly))
                    return PickResult{true, std::nullopt};
                const auto prepared = prepare(file.readAll(), QFileInfo(path).fileName());
                return prepared ? PickResult{false, prepared} : PickResult{true, std::nullopt};
            }));
        });
        QObject::connect(dialog, &QDialog::finished, dialog, [done, called](int) {
            if (!*called)
                done(PickResult{}); // cancelled
        });
        dialog->open();
    };
}

// Answers at once when there is a picture already or no widget to ask on; otherwise the answer
// waits for the prompt and, if accepted, for the whole of change().
void Photo::ensure(QWidget *context, std::function<void(bool)> done)
{
    if (has()) {
        done(true);
        return;
    }
    if (!context) {
        done(false);
        return;
    }
    const TamvoPalette &pal = AppTheme::instance()->palette();
    auto *dialog = new QDialog(context->window());
    dialog->setObjectName(QStringLiteral("photoPrompt"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setWindowTitle(t(QStringLiteral("Coloque uma foto")));
    dialog->setFixedWidth(380);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(14);
    auto *title = new TextView(t(QStringLiteral("Coloque uma foto")), dialog);
    title->setObjectName(QStringLiteral("photoPromptTitle"));
    title->setTextFont(TamvoTheme::display(18));
    column->addWidget(title);
    const QString nickname = Session::instance()->user().value(QStringLiteral("nickname")).toString();
    column->addWidget(new Avatar({nickname, {}, 72}, dialog), 0, Qt::AlignHCenter);
    auto *body = new TextView(t(QStringLiteral("Para abrir uma live você precisa de uma foto no perfil. É ela que "
                                               "aparece no feed, na notificação dos seus seguidores e no link da live.")),
                              dialog);
    body->setObjectName(QStringLiteral("photoPromptBody"));
    body->setRole(ColorRole::muted);
    body->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(body);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *later = promptTextButton(t(QStringLiteral("Agora não")), pal.muted, dialog);
    later->setObjectName(QStringLiteral("photoPromptLater"));
    QPushButton *choose = promptTextButton(t(QStringLiteral("Escolher foto")), pal.yellow, dialog);
    choose->setObjectName(QStringLiteral("photoPromptChoose"));
    buttons->addWidget(later);
    buttons->addWidget(choose);
    column->addLayout(buttons);
    QObject::connect(later, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(choose, &QPushButton::clicked, dialog, &QDialog::accept);

    // The prompt belongs to the window, not to `context`, so the page can go away while the prompt
    // is still open.
    QPointer<QWidget> screen(context);
    // Closing the prompt in any way other than accepting it counts as "not now" and answers false.
    QObject::connect(dialog, &QDialog::finished, dialog, [screen, done](int result) {
        if (result == QDialog::Accepted && screen)
            change(screen, done);
        else
            done(false);
    });
    dialog->open();
}

void Photo::change(QWidget *context, std::function<void(bool)> done)
{
    if (!context) {
        done(false);
        return;
    }
    QPointer<QWidget> screen(context);
    // `done` runs once, with false when the screen goes away first.
    auto answered = std::make_shared<bool>(false);
    // The lambda is copied into several callbacks; the shared flag makes the copies act as one, so
    // whichever is called first decides the answer.
    auto answer = [answered, done](bool ok) {
        if (*answered)
            return;
        *answered = true;
        done(ok);
    };
    // Read on each call, so a picker set later applies from the next change on.
    const Picker picker = photoPickerSlot() ? photoPickerSlot() : defaultPicker();
    picker(context, [screen, answer](PickResult result) {
        if (result.failed) {
            if (screen)
                Message::show(screen,
                              t(QStringLiteral("Não conseguimos abrir as fotos. Libere o acesso nas configurações do aparelho.")),
                              true);
            answer(false);
            return;
        }
        // Covers a cancelled choice and a page that closed while the picker was open; neither
        // shows a message.
        if (!result.picked || !screen) {
            answer(false);
            return;
        }
        const QByteArray bytes = result.picked->bytes;
        const QString contentType = contentTypeOf(result.picked->fileName);
        // From here on the screen's end must answer by itself, as the upload may still be running.
        // If the answer was given before, the flag turns this call into nothing.
        QObject::connect(screen, &QObject::destroyed, [answer] { answer(false); });
        Message::guard(
            screen,
            [bytes, contentType](std::function<void(const ApiResult &)> finish) {
                const Uploader upload = uploaderSlot() ? uploaderSlot() : Uploader([](const QByteArray &b, const QString &type) {
                    return Api::upload(b, type);
                });
                ApiCall *call = upload(bytes, contentType);
                call->then(Session::instance(), [finish](const ApiResult &uploaded) {
                    // A failed upload is passed on as it is, and the session is not refreshed.
                    if (!uploaded.ok()) {
                        finish(uploaded);
                        return;
                    }
                    // The new picture reaches every screen through the session.
                    Session::instance()->refresh(Session::instance(), [finish](const ApiResult &refreshed) {
                        // The change succeeds only once the fresh record has arrived, so that
                        // has() already sees the new pictureUrl when `done(true)` runs. A failed
                        // refresh is reported in place of the upload's success.
                        finish(refreshed.ok() ? ApiResult::success(true) : refreshed);
                    });
                });
            },
            [screen, answer](bool ok, const QJsonValue &) {
                if (ok && screen)
                    Message::show(screen, t(QStringLiteral("Foto atualizada!")));
                answer(ok);
            });
    });
}

} // namespace tamvo::app
