/*
 * Runs the block, report and unblock flows and keeps the list of users blocked during the run. The
 * chooser sheet closes with a short string, which leads either to blockUser or to the report
 * sheet. Blocking and unblocking ask for confirmation before sending anything, and a successful
 * block is added to the shared list, whose signal tells the listeners. Results travel back through
 * an optional callback, and the screen is held in a QPointer because it may close between any two
 * steps. A small widget also paints the blocked sign.
 */
#include "profile/Report.h"

#include "core/Api.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "profile/ReportSheet.h"
#include "ui/Message.h"
#include "ui/ShellIcons.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {

// Builds one row of the chooser. Tapping it closes the sheet with the given choice string, which
// showSafety then reads. The name also prefixes the texts' object names, so "safetyBlock" gives
// "safetyBlockTitle". Red colours the icon and the title only; the subtitle stays muted.
QWidget *option(BottomSheet *sheet, const QString &name, char16_t glyph, const QString &title,
                const QString &subtitle, bool red, const QString &choice)
{
    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Tokens::spaceMd);
    auto *icon = new IconView(glyph, 24, red ? ColorRole::custom : ColorRole::text, inner);
    if (red)
        icon->setRole(ColorRole::custom, TamvoPalette::brandRed());
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *head = socialText(name + QStringLiteral("Title"), title, AppTheme::body(15, QFont::Bold),
                            red ? ColorRole::custom : ColorRole::text);
    if (red)
        head->setRole(ColorRole::custom, TamvoPalette::brandRed());
    texts->addWidget(head);
    texts->addWidget(socialText(name + QStringLiteral("Subtitle"), subtitle, AppTheme::body(12.5), ColorRole::muted));
    row->addLayout(texts, 1);
    auto *panel = new Panel(inner);
    panel->setObjectName(name);
    panel->setTapAction([sheet, choice] { sheet->closeWith(choice); });
    return panel;
}
} // namespace

// The application object is the parent and so deletes this one at shutdown. Tying clear() to the
// session's signal empties the list at sign-out without any screen having to remember it.
BlockedNow::BlockedNow() : QObject(QCoreApplication::instance())
{
    connect(Session::instance(), &Session::clearing, this, &BlockedNow::clear);
}

// The new list is in place before the signal goes out, so a listener that reads the last entry
// gets this id. Repeats are not filtered: blocking the same user twice adds the id twice and
// notifies twice.
void BlockedNow::append(const QString &userId)
{
    QStringList next = m_value;
    next.append(userId);
    m_value = next;
    emit changed();
}

void BlockedNow::clear()
{
    // Signing out with no blocks made sends no signal, since nothing changes for the listeners.
    if (m_value.isEmpty())
        return;
    m_value.clear();
    // Not `changed`: its listeners take the last id as a new block.
    emit reset();
}

BlockedNow *blockedNowInstance()
{
    // Created on first use and shared from then on. The first call has to come after the
    // application object exists, because the constructor takes it as parent.
    static BlockedNow *instance = new BlockedNow;
    return instance;
}

namespace Report {

BlockedNow *blockedNow() { return blockedNowInstance(); }

void showSafety(QWidget *context, const QString &name, const QString &userId, const Where &where,
                std::function<void(bool)> done)
{
    // The callback may be left out, and calling an empty std::function throws, so the answers in
    // this flow go through this wrapper.
    auto finish = [done](bool v) {
        if (done)
            done(v);
    };
    auto *sheet = new BottomSheet(context);
    sheet->setObjectName(QStringLiteral("safetySheet"));
    auto *title = socialText(QStringLiteral("safetyName"), name, AppTheme::display(19));
    title->setMaxLines(1);
    sheet->body()->addWidget(title);
    sheet->body()->addWidget(socialText(QStringLiteral("safetyAsk"), t(QStringLiteral("O que você quer fazer?")),
                                        AppTheme::body(13), ColorRole::muted));
    sheet->body()->addWidget(option(sheet, QStringLiteral("safetyBoth"), ShellIcons::verifiedUser,
                                    t(QStringLiteral("Bloquear e denunciar")),
                                    t(QStringLiteral("Vocês deixam de se ver e nossa equipe analisa o caso")), true,
                                    QStringLiteral("both")));
    sheet->body()->addWidget(option(sheet, QStringLiteral("safetyReport"), ShellIcons::flag, t(QStringLiteral("Só denunciar")),
                                    t(QStringLiteral("Nossa equipe analisa. A pessoa não fica sabendo.")), false,
                                    QStringLiteral("report")));
    sheet->body()->addWidget(option(sheet, QStringLiteral("safetyBlock"), ShellIcons::block, t(QStringLiteral("Só bloquear")),
                                    t(QStringLiteral("Vocês deixam de se ver em todo o Tamvo")), true,
                                    QStringLiteral("block")));
    QPointer<QWidget> screen(context);
    sheet->present([screen, name, userId, where, finish](const QVariant &choice) {
        const QString c = choice.toString();
        // A sheet closed without a choice gives an empty string, which counts as no block, just
        // like a screen that has gone.
        if (c.isEmpty() || !screen)
            return finish(false);
        // Blocking alone skips the report sheet but still passes through blockUser's own
        // confirmation; the answer comes back through the same wrapper.
        if (c == QLatin1String("block"))
            return blockUser(screen, name, userId, finish);
        // "both" and "report" open the same sheet and differ only in the last value, which is true
        // for "both".
        ReportSheet::Target target{userId, name, where.liveId, where.message, where.videoId, c == QLatin1String("both")};
        auto *report = new ReportSheet(screen, target);
        // A result without a value converts to false, so leaving the report sheet without one
        // counts as not blocked.
        report->present([finish](const QVariant &v) { finish(v.toBool()); });
    });
}

// Confirms, posts the block, records it and then answers. A refusal in the dialog and a failed
// request both answer false and leave the list untouched.
void blockUser(QWidget *context, const QString &name, const QString &userId, std::function<void(bool)> done)
{
    QPointer<QWidget> screen(context);
    auto finish = [done](bool v) {
        if (done)
            done(v);
    };
    Message::confirm(
        context, t(QStringLiteral("Bloquear {0}?"), {name}),
        t(QStringLiteral("{0} não vai mais ver você, e você não vai mais ver {0}, em nenhum lugar do Tamvo. Você pode "
                         "desbloquear quando quiser, em Perfil → Contas bloqueadas."),
          {name}),
        t(QStringLiteral("Bloquear")),
        [screen, name, userId, finish](bool yes) {
            if (!yes || !screen)
                return finish(false);
            Message::guard(screen, Api::post(Api::path(QStringLiteral("/user/{}/block"), {userId})),
                           [screen, name, userId, finish](bool ok, const QJsonValue &) {
                               if (!ok)
                                   return finish(false);
                               // Recorded before the callback runs, so a caller told true already
                               // finds the id in the list. It does not depend on the screen,
                               // unlike the message after it.
                               blockedNow()->append(userId);
                               if (screen)
                                   Message::show(screen, t(QStringLiteral("{0} foi bloqueado."), {name}));
                               finish(true);
                           });
        },
        true);
}

// Confirms, then sends the delete. The answer can come from two places, the reply or the screen's
// destruction, and whichever is first wins.
void unblockUser(QWidget *context, const QString &name, const QString &userId, std::function<void(bool)> done)
{
    QPointer<QWidget> screen(context);
    auto finish = [done](bool v) {
        if (done)
            done(v);
    };
    Message::confirm(context, t(QStringLiteral("Desbloquear {0}?"), {name}),
                     t(QStringLiteral("Vocês voltam a se ver no Tamvo.")), t(QStringLiteral("Desbloquear")),
                     [screen, name, userId, finish](bool yes) {
                         if (!yes || !screen)
                             return finish(false);
                         // The guard answers only while the screen lives; a
                         // screen gone meanwhile hears nothing, which is false.
                         auto answered = std::make_shared<bool>(false);
                         // Both lambdas share one flag. If the screen is destroyed first, this
                         // answers false. If the reply comes first, the flag is already set when
                         // the screen closes later, so the callback does not run a second time.
                         QObject::connect(screen, &QObject::destroyed, [answered, finish] {
                             if (!*answered) {
                                 *answered = true;
                                 finish(false);
                             }
                         });
                         Message::guard(screen, Api::del(Api::path(QStringLiteral("/user/{}/block"), {userId})),
                                        [screen, name, answered, finish](bool ok, const QJsonValue &) {
                                            if (*answered)
                                                return;
                                            *answered = true;
                                            if (!ok || !screen)
                                                return finish(false);
                                            Message::show(screen, t(QStringLiteral("{0} foi desbloqueado."), {name}));
                                            finish(true);
                                        });
                     });
}

} // namespace Report

// The side is kept because both the size hint and the glyph's scale are derived from it.
BlockedMark::BlockedMark(int size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setObjectName(QStringLiteral("blockedMark"));
    setFixedSize(size, size);
    followTheme(this);
}

// Looks the palette up on each paint, so a repaint after a theme change picks up the new colours.
void BlockedMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto &pal = TamvoPalette::of(this);
    // The disc is filled without an outline; the pen is set again below because drawText draws
    // with it.
    p.setPen(Qt::NoPen);
    p.setBrush(pal.surface);
    p.drawEllipse(rect());
    p.setPen(pal.muted);
    // Scales the glyph with the mark: a size of 40 gives a glyph of 22, leaving a rim of the disc
    // around it.
    p.setFont(AppTheme::icon(m_size * 0.55));
    p.drawText(rect(), Qt::AlignCenter, QString(QChar(ShellIcons::block)));
}

} // namespace tamvo::app
