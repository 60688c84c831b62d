/*
 * Shows the update offer and, once it is accepted, carries it through. update() streams the
 * archive into the work folder, downloaded() completes the file and compares its SHA-256 with the
 * manifest, and install() either starts the detached script and quits the app or opens the folder
 * for the user. A failure before install() ends in failed(), which brings the offer back with an
 * error text. The view follows from m_busy, m_opened, m_error and m_progress, so a change to them
 * needs a redraw() to be seen.
 */
#include "shell/DesktopUpdateDialog.h"

#include "core/I18n.h"
#include "core/Platform.h"
#include "core/Tls.h"
#include "shell/DesktopUpdate.h"
#include "ui/Theme.h"

#include "engine/BuildInfo.h"
#include "engine/platform/UrlLauncher.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSslConfiguration>
#include <QVBoxLayout>

#include <algorithm>

namespace tamvo::app {

namespace {
// A count rather than a flag: with two dialogs alive, the end of one still leaves isShown() true
// for the other.
int s_shown = 0;
constexpr int kContentWidth = 380;
constexpr int kMaxOfferHeight = 360;
// How much of the download may wait in memory before it is written.
constexpr qint64 kReadBufferBytes = 1024 * 1024;

// Gives the digest as 64 lowercase hex digits, or an empty string when the file can't be opened or
// read. downloaded() compares letter for letter, so a digest written in capitals in the manifest
// does not match.
QString sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

// Word wrap makes the height of such a label depend on its width, which is why redraw() asks for
// the height at the content width. The style sheet sets the colour alone, so a later setFont(), as
// for the notes title, still takes effect.
QLabel *label(QWidget *parent, const char *name, const QColor &color, int size)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromUtf8(name));
    l->setWordWrap(true);
    // Texts here come from the downloads host: never markup, links or
    // pictures.
    l->setTextFormat(Qt::PlainText);
    l->setFont(AppTheme::body(size));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return l;
}
} // namespace

bool DesktopUpdateDialog::isShown()
{
    return s_shown > 0;
}

DesktopUpdateDialog::DesktopUpdateDialog(const QJsonObject &manifest, const QString &installedVersion,
                                         QWidget *parent)
    : QDialog(parent), m_manifest(manifest), m_installedVersion(installedVersion)
{
    ++s_shown;
    setObjectName(QStringLiteral("desktopUpdateDialog"));
    setModal(true);
    setWindowTitle(t(QStringLiteral("Atualização disponível")));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppTheme::surface());
    setPalette(pal);
    setAutoFillBackground(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Tokens::spaceLg, Tokens::spaceLg, Tokens::spaceLg, Tokens::spaceLg);
    column->setSpacing(Tokens::spaceMd);

    auto *title = new QLabel(t(QStringLiteral("Atualização disponível")), this);
    title->setObjectName(QStringLiteral("updateTitle"));
    title->setFont(AppTheme::display(Tokens::textLg + 4));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::text().name()));
    column->addWidget(title);

    // The offer: text, news and the last error; scrolls past a fixed height.
    auto *offerBox = new QWidget;
    offerBox->setObjectName(QStringLiteral("updateOfferBox"));
    auto *offerColumn = new QVBoxLayout(offerBox);
    offerColumn->setContentsMargins(0, 0, 0, 0);
    offerColumn->setSpacing(Tokens::spaceSm);
    m_offer = label(offerBox, "updateOffer", AppTheme::text(), Tokens::textMd);
    // Read through QVariant so that a version given as a JSON number, such as 2.5, is shown too;
    // toString() on the JSON value itself would give an empty text for it.
    m_offer->setText(t(QStringLiteral("Há uma versão nova do Tamvo ({0}). Você está na {1}."),
                       {manifest.value(QStringLiteral("version")).toVariant().toString(), installedVersion}));
    offerColumn->addWidget(m_offer);
    QString notes = manifest.value(QStringLiteral("notes")).toString();
    // Notes of 5000 characters become the first 4000 and an ellipsis; notes of exactly 4000 stay
    // whole.
    if (notes.size() > DesktopUpdate::kMaxNotesChars)
        notes = notes.left(DesktopUpdate::kMaxNotesChars) + QChar(0x2026);
    m_notesTitle = label(offerBox, "updateNotesTitle", AppTheme::text(), Tokens::textMd);
    m_notesTitle->setText(t(QStringLiteral("Novidades")));
    m_notesTitle->setFont(AppTheme::body(Tokens::textMd, QFont::Bold));
    m_notes = label(offerBox, "updateNotes", AppTheme::muted(), Tokens::textMd);
    m_notes->setText(notes);
    m_notesTitle->setVisible(!notes.isEmpty());
    m_notes->setVisible(!notes.isEmpty());
    offerColumn->addWidget(m_notesTitle);
    offerColumn->addWidget(m_notes);
    m_errorLabel = label(offerBox, "updateError", TamvoPalette::brandRed(), Tokens::textMd);
    offerColumn->addWidget(m_errorLabel);
    offerColumn->addStretch();
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("updateScroll"));
    // The scroll area takes ownership of offerBox, which was made without a parent. Being
    // resizable, the box follows the fixed width of the area, and the labels wrap to it.
    m_scroll->setWidget(offerBox);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFixedWidth(kContentWidth);
    column->addWidget(m_scroll);

    m_busyText = label(this, "updateProgressText", AppTheme::text(), Tokens::textMd);
    m_busyText->setFixedWidth(kContentWidth);
    column->addWidget(m_busyText);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("updateProgress"));
    m_bar->setTextVisible(false);
    m_bar->setFixedWidth(kContentWidth);
    m_bar->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: %1; }").arg(TamvoPalette::brandRed().name()));
    column->addWidget(m_bar);
    m_openedText = label(this, "updateOpenedText", AppTheme::text(), Tokens::textMd);
    m_openedText->setFixedWidth(kContentWidth);
    m_openedText->setText(t(QStringLiteral("O arquivo da atualização foi aberto no gerenciador de arquivos. Extraia-o "
                                           "na pasta onde o Tamvo está instalado, substituindo os arquivos atuais, e abra "
                                           "o app de novo.")));
    column->addWidget(m_openedText);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_later = new QPushButton(t(QStringLiteral("Mais tarde")), this);
    m_later->setObjectName(QStringLiteral("updateLater"));
    m_later->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::muted().name()));
    connect(m_later, &QPushButton::clicked, this, &QDialog::reject);
    m_now = new QPushButton(t(QStringLiteral("Atualizar agora")), this);
    m_now->setObjectName(QStringLiteral("updateNow"));
    m_now->setDefault(true);
    connect(m_now, &QPushButton::clicked, this, &DesktopUpdateDialog::update);
    m_ok = new QPushButton(t(QStringLiteral("OK")), this);
    m_ok->setObjectName(QStringLiteral("updateOk"));
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(m_later);
    buttons->addWidget(m_now);
    buttons->addWidget(m_ok);
    column->addLayout(buttons);
    // The widgets of all three views exist by now; this first call hides those that don't belong
    // to the offer.
    redraw();
}

DesktopUpdateDialog::~DesktopUpdateDialog()
{
    // A download cut short by the closing reports to nobody.
    if (m_reply) {
        // Disconnected before the abort, because abort() emits finished() at once and downloaded()
        // would then run on a dialog that is being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
    --s_shown;
}

// Turns the state into one of three views. m_busy wins and shows the progress; otherwise m_opened
// shows the instructions with the OK button; with neither set, the offer and its two buttons
// appear. failed() clears m_busy, so the user gets those buttons back for another try.
void DesktopUpdateDialog::redraw()
{
    const bool offer = !m_busy && !m_opened;
    m_scroll->setVisible(offer);
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    // The offer shows whole up to its height cap, and scrolls beyond it with
    // the error in sight.
    const QWidget *content = m_scroll->widget();
    // Wrapped text grows taller as it gets narrower, so the height is asked for at the width
    // really used; the plain size hint serves content whose height doesn't depend on its width.
    const int height = content->hasHeightForWidth() ? content->heightForWidth(kContentWidth) : content->sizeHint().height();
    // An offer 200 pixels high gets 200; one of 500 gets 360 and scrolls.
    m_scroll->setFixedHeight(std::min(height, kMaxOfferHeight));
    if (!m_error.isEmpty())
        m_scroll->ensureWidgetVisible(m_errorLabel);
    m_later->setVisible(offer);
    m_now->setVisible(offer);
    m_busyText->setVisible(m_busy);
    m_bar->setVisible(m_busy);
    if (m_busy) {
        // A progress of 0.25 reads as 25% and puts the bar at 250 of 1000. At 1 the bytes are all
        // here, and the text moves on to the installer.
        m_busyText->setText(m_progress < 1
                                ? t(QStringLiteral("Baixando a atualização... {0}%"), {int(m_progress * 100)})
                                : t(QStringLiteral("Abrindo o instalador...")));
        // Without a known size the bar moves without a value.
        if (m_progress <= 0) {
            m_bar->setRange(0, 0);
        } else {
            m_bar->setRange(0, 1000);
            m_bar->setValue(int(m_progress * 1000));
        }
    }
    m_openedText->setVisible(m_opened && !m_busy);
    m_ok->setVisible(m_opened && !m_busy);
    adjustSize();
}

void DesktopUpdateDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape never closes it: only its own buttons do.
    if (event->key() == Qt::Key_Escape) {
        // Accepted so that it stops here: QDialog answers Escape with reject(), which would end
        // the dialog even in the middle of a download.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The buttons can still close the dialog, since they go through reject() and accept(), which don't
// depend on this handler accepting the event.
void DesktopUpdateDialog::closeEvent(QCloseEvent *event)
{
    // Nor the window's close button: the offer has "Mais tarde", and a
    // running download cannot be left.
    event->ignore();
}

// Hides QWidget::update(): called on this type, it starts the download instead of asking for a
// repaint. It returns once the request is sent, and the reply's signals drive the rest. A second
// call while busy does nothing.
void DesktopUpdateDialog::update()
{
    if (m_busy)
        return;
    m_busy = true;
    m_progress = 0;
    m_error.clear();
    redraw();

    // Makes a new folder when a failed attempt has removed the last one. The local name comes from
    // the build number, not from the manifest's file name: build 120 is stored as
    // tamvo-120.tar.gz.
    const QString folder = DesktopUpdate::workFolder();
    const QString target = folder + QStringLiteral("/tamvo-%1.tar.gz").arg(DesktopUpdate::manifestBuild(m_manifest));
    // A QFile may be renamed this way only while closed; downloaded() and failed() leave it closed
    // between attempts.
    m_file.setFileName(target);
    const QString file = m_manifest.value(QStringLiteral("file")).toString();
    // The order matters: without a work folder the target would lie in the root, as
    // /tamvo-120.tar.gz, so open() must not be reached. A manifest that isn't usable creates no
    // file either.
    if (folder.isEmpty() || !DesktopUpdate::usable(m_manifest)
        || !m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        failed();
        return;
    }
    // The manifest's file name is one path segment, whatever it holds.
    QUrl url = BuildInfo::downloadsUrl();
    // A plus sign is allowed in the name and is sent as %2B. TolerantMode takes the percent signs
    // as encoding already done, where DecodedMode would encode them a second time.
    url.setPath(QStringLiteral("/downloads/") + QString::fromLatin1(QUrl::toPercentEncoding(file)),
                QUrl::TolerantMode);
    QNetworkRequest request(url);
    // The dialog can't be closed while busy: a stalled transfer must end.
    request.setTransferTimeout(DesktopUpdate::downloadIdleTimeoutMs());
    request.setSslConfiguration(appTls());
    m_reply = DesktopUpdate::network()->get(request);
    // The body goes to the file as it comes; little of it waits in memory.
    m_reply->setReadBufferSize(kReadBufferBytes);
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        const QByteArray chunk = m_reply->readAll();
        // The size is tested before the write, so this handler can't take the file past the limit.
        // A short write, as on a full disk, ends the download as well; abort() then leads through
        // downloaded() to failed().
        if (m_file.pos() + chunk.size() > DesktopUpdate::maxDownloadBytes() || m_file.write(chunk) != chunk.size())
            m_reply->abort();
    });
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // Larger than any build: stopped as soon as it says so.
        if (total > DesktopUpdate::maxDownloadBytes() || received > DesktopUpdate::maxDownloadBytes()) {
            // By the time abort() returns, downloaded() and failed() have already run, so the
            // handler must not go on to touch the progress.
            m_reply->abort();
            return;
        }
        // Redrawn when what is shown changes, not on every piece.
        if (total > 0 && int(double(received) / double(total) * 1000) != int(m_progress * 1000)) {
            // Steps are thousandths: after 250,000 of 1,000,000 bytes the next redraw comes at
            // about 251,000. With an unknown size, total is -1 and the progress stays 0.
            m_progress = double(received) / double(total);
            redraw();
        }
    });
    connect(m_reply, &QNetworkReply::finished, this, &DesktopUpdateDialog::downloaded);
}

// Runs at the end of each request, whether it succeeded, failed or was aborted.
void DesktopUpdateDialog::downloaded()
{
    QNetworkReply *reply = m_reply;
    reply->deleteLater();
    // Bytes may still wait in the reply after the last readyRead, so they are written here under
    // the same limit. The flush belongs to the test because a disk error may show only when QFile
    // empties its buffer.
    const QByteArray rest = reply->readAll();
    const bool written = m_file.pos() + rest.size() <= DesktopUpdate::maxDownloadBytes()
                         && m_file.write(rest) == rest.size() && m_file.flush();
    // Closed on success and failure alike, and before sha256Of() opens the same path through a
    // QFile of its own.
    m_file.close();
    // Without any HTTP answer the attribute is missing and reads as 0, which the range test below
    // counts as a failure.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!written || reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        failed();
        return;
    }
    // Compared exactly, as the manifest writes it.
    if (sha256Of(m_file.fileName()) != m_manifest.value(QStringLiteral("sha256")).toString()) {
        failed();
        return;
    }
    install(m_file.fileName());
}

void DesktopUpdateDialog::install(const QString &archive)
{
    const QString app = DesktopUpdate::installFolder();
    const QFileInfo appInfo(app);
    // The script renames the install folder and puts a new one beside it, so the folder above must
    // be writable too: for /opt/tamvo that is /opt. The path is empty when the program has no
    // install marker.
    if (!app.isEmpty() && appInfo.isWritable() && QFileInfo(appInfo.absolutePath()).isWritable()) {
        const QString scriptPath = QFileInfo(archive).absolutePath()
                                   + QStringLiteral("/tamvo-update-%1.sh").arg(DesktopUpdate::manifestBuild(m_manifest));
        QFile script(scriptPath);
        if (script.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && script.write(DesktopUpdate::installerScript().toUtf8()) > 0) {
            // Closed before the start, so that the buffered text is in the file when the shell
            // reads it.
            script.close();
            QProcess installer;
            // Run through the shell, so the script file needs no execute permission.
            installer.setProgram(QStringLiteral("/bin/sh"));
            // The order is the one the script reads: process id as $1, archive as $2, install
            // folder as $3.
            installer.setArguments({scriptPath, QString::number(QCoreApplication::applicationPid()), archive, app});
            installer.setStandardInputFile(QProcess::nullDevice());
            installer.setStandardOutputFile(QProcess::nullDevice());
            installer.setStandardErrorFile(QProcess::nullDevice());
            if (installer.startDetached()) {
                // Must come before quitting: the routine that runs at exit would otherwise delete
                // the archive and the script while the installer is still waiting for this process
                // to end.
                DesktopUpdate::handOverWorkFolder();
                DesktopUpdate::quitForInstall();
                return;
            }
        }
    }
    // No install to swap: show the download to the user, who installs by hand.
    DesktopUpdate::handOverWorkFolder();
    // Opens the folder holding the archive, not the archive itself. Having been handed over, the
    // folder outlives the app.
    Platform::urls()->openLocal(QFileInfo(archive).absolutePath());
    m_busy = false;
    m_opened = true;
    redraw();
}

// The shared end of failed attempts in update() and downloaded(). Clearing m_busy is what lets
// update() run again.
void DesktopUpdateDialog::failed()
{
    if (m_file.isOpen())
        m_file.close();
    // Nothing of a failed download is kept; the next attempt starts afresh.
    DesktopUpdate::removeWorkFolder();
    m_busy = false;
    m_error = t(QStringLiteral("Não foi possível baixar a atualização. Confira a conexão e tente de novo."));
    redraw();
}

} // namespace tamvo::app
