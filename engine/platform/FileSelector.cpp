/*
 * Opens a file dialog without waiting for it and reports through a callback. The handlers for
 * fileSelected and finished share one flag, so a choice is not reported again as a cancel, and the
 * dialog deletes itself on closing.
 */
#include "FileSelector.h"

#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>
#include <memory>

namespace tamvo {

QString FileSelector::filterOf(const Group &group)
{
    QStringList patterns;
    for (const QString &ext : group.extensions) {
        patterns << QStringLiteral("*.") + ext.toLower();
        // "pdf" gives "*.pdf *.PDF", while "001" has no case and gives one pattern. Mixed case
        // such as "Pdf" gets no pattern of its own.
        if (ext.toUpper() != ext.toLower())
            patterns << QStringLiteral("*.") + ext.toUpper();
    }
    return QStringLiteral("%1 (%2)").arg(group.label, patterns.join(QLatin1Char(' ')));
}

void FileSelector::openFile(QWidget *parent, const Group &group, std::function<void(const Result &)> done)
{
    auto *dialog = new QFileDialog(parent ? parent->window() : nullptr, group.label,
                                   QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->setObjectName(QStringLiteral("fileSelector"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(filterOf(group));
    dialog->setWindowModality(Qt::WindowModal);
    // Shared ownership, since both handlers run after openFile has returned.
    auto called = std::make_shared<bool>(false);
    connect(dialog, &QFileDialog::fileSelected, dialog, [done, called](const QString &path) {
        *called = true;
        done(Result{path.isEmpty(), path.isEmpty() ? std::nullopt : std::optional<QString>(path)});
    });
    // Also emitted after a choice; with the flag still unset it means a cancel, reported as no
    // path and no failure.
    connect(dialog, &QDialog::finished, dialog, [done, called](int) {
        if (!*called) {
            *called = true;
            done(Result{});
        }
    });
    dialog->open();
}

} // namespace tamvo
