/*
 * Supplies small shared helpers: value holders that signal changes, initials for a name, and a
 * guard for unsaved edits. The guard rests on one process-wide flag, which pages raise through
 * panelDirty() and leaveDirty() reads before letting the user go. Its callback gets true at once
 * when the flag is down, otherwise the user's answer later.
 */
#include "ui/Ui.h"

#include "core/I18n.h"
#include "ui/Message.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace tamvo::app {

void IntNotifier::set(int value)
{
    if (value == m_value)
        return;
    m_value = value;
    emit changed(value);
}

void BoolNotifier::set(bool value)
{
    if (value == m_value)
        return;
    m_value = value;
    emit changed(value);
}

namespace {
char32_t firstCodePoint(const QString &text)
{
    if (text.isEmpty())
        return 0;
    if (text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(text.at(0), text.at(1));
    return text.at(0).unicode();
}

QString firstGrapheme(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? text.left(end) : text;
}
} // namespace

// Pieces that start with a letter or digit win, so "- Rui" gives "R" and "Ana de Souza" gives
// "AD". With no such piece the first one is used, so "!!!" gives "!".
QString Ui::initialsOf(const QString &name)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QStringList pieces = name.trimmed().split(spaces, Qt::SkipEmptyParts);
    QStringList kept;
    for (const QString &piece : pieces) {
        if (QChar::isLetterOrNumber(firstCodePoint(piece)))
            kept.append(piece);
    }
    const QStringList taken = !kept.isEmpty() ? kept.mid(0, 2) : pieces.mid(0, 1);
    QString initials;
    for (const QString &piece : taken)
        initials += firstGrapheme(piece).toUpper();
    return initials.isEmpty() ? QStringLiteral("?") : initials;
}

BoolNotifier *Ui::panelDirty()
{
    static BoolNotifier *single = new BoolNotifier;
    return single;
}

void Ui::leaveDirty(QWidget *context, std::function<void(bool)> done)
{
    if (!panelDirty()->value()) {
        done(true);
        return;
    }
    Message::confirm(
        context, t(QStringLiteral("Sair sem salvar?")),
        t(QStringLiteral("Você alterou esta aba e ainda não salvou. Se sair agora, as alterações se perdem.")),
        t(QStringLiteral("Sair sem salvar")),
        [done](bool confirmed) {
            // The flag drops before done runs, so a further leaveDirty() inside done passes
            // without asking again.
            if (confirmed)
                panelDirty()->set(false);
            done(confirmed);
        },
        true);
}

} // namespace tamvo::app
