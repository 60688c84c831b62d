/*
 * Lists the blocked accounts and filters them locally as the user types, without asking the server
 * again. The rows and the search text are the shared state: load replaces the rows, unblock
 * removes one after the user has confirmed, typing changes the text, and each of them ends in
 * redraw, which rebuilds the list from both. The rows are unset until the first reply, which is
 * how waiting is told apart from an empty list.
 */
#include "profile/ProfileBlocked.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "profile/Report.h"
#include "profile/ReportSheet.h"
#include "ui/Message.h"
#include "ui/Refresh.h"
#include "ui/SafeText.h"
#include "ui/UiAvatar.h"
#include "ui/UiButtons.h"
#include "ui/UiPanels.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tamvo::app {

BlockedAccounts::BlockedAccounts(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("blockedAccounts"));
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("blockedScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // The search field stays while the list under it is rebuilt, so typing
    // keeps its focus and caret.
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("blockedSearch"));
    m_field->setPlaceholderText(t(QStringLiteral("Buscar por nome ou @")));
    m_field->setClearButtonEnabled(true);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_search = text;
        redraw();
    });
    auto *fieldBox = new QWidget;
    auto *fieldColumn = new QVBoxLayout(fieldBox);
    fieldColumn->setContentsMargins(16, 12, 16, 0);
    fieldColumn->addWidget(m_field);
    m_fieldRow = new Contained(fieldBox, 560);
    m_fieldRow->hide();
    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    bodyColumn->addWidget(m_fieldRow);
    bodyColumn->addWidget(m_scroll, 1);
    auto *frame = new PageFrame(t(QStringLiteral("Contas bloqueadas")), {}, body);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(frame);
    // Needs the scroll area and the field row to exist already. With no rows yet it shows the
    // waiting sign until load gets its reply.
    redraw();
    Refresh::bind(this, [this] { load(); });
    load();
}

bool BlockedAccounts::matches(const QJsonObject &row, const QString &search)
{
    // Case, outer spaces and one leading @ are ignored: " @Ana" becomes "ana" and matches anywhere
    // in the nickname or username, so "Mariana" passes too. A lone "@" leaves an empty text, which
    // lets every row through.
    QString q = search.trimmed().toLower();
    if (q.startsWith(QLatin1Char('@')))
        q.remove(0, 1);
    if (q.isEmpty())
        return true;
    return row.value(QStringLiteral("nickname")).toString().toLower().contains(q) ||
           row.value(QStringLiteral("username")).toString().toLower().contains(q);
}

void BlockedAccounts::load()
{
    // The reply can arrive after the page was closed, so the page is reached through a guarded
    // pointer. During a reload the previous rows stay on screen until the new ones replace them.
    QPointer<BlockedAccounts> self(this);
    Message::guard(this, Api::get(QStringLiteral("/user/blocked")), [self](bool ok, const QJsonValue &v) {
        if (!self)
            return;
        QList<QJsonObject> rows;
        if (ok)
            for (const QJsonValue &r : v.toObject().value(QStringLiteral("rows")).toArray())
                rows.append(r.toObject());
        self->m_rows = rows;
        self->redraw();
    });
}

void BlockedAccounts::setSearch(const QString &text)
{
    // Without the blocker, setText would emit textChanged and the list would be built twice. Since
    // that handler is silenced, m_search has to be set by hand.
    const QSignalBlocker quiet(m_field);
    m_field->setText(text);
    m_search = text;
    redraw();
}

void BlockedAccounts::unblock(const QString &id)
{
    if (!m_rows)
        return;
    // The name is looked up just for the question put to the user. Ids are compared as plain text,
    // so a number in the record still matches the string from the button.
    QString name;
    for (const QJsonObject &r : std::as_const(*m_rows))
        if (Format::plain(r.value(QStringLiteral("id"))) == id)
            name = Format::safeText(r.value(QStringLiteral("nickname")));
    QPointer<BlockedAccounts> self(this);
    Report::unblockUser(this, name, id, [self, id](bool done) {
        if (!done || !self || !self->m_rows)
            return;
        // The row is removed locally once the unblocking is reported as done, which saves a
        // reload. The id was captured by value because this runs later, after the caller's string
        // may be gone.
        self->m_rows->removeIf([&](const QJsonObject &r) { return Format::plain(r.value(QStringLiteral("id"))) == id; });
        self->redraw();
    });
}

void BlockedAccounts::redraw()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("blockedContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(16, 12, 16, 16);
    if (!m_rows) {
        col->addWidget(socialText(QStringLiteral("blockedSpinner"), QStringLiteral("…"), AppTheme::body(22), ColorRole::muted,
                                  Qt::AlignCenter));
    } else {
        int shown = 0;
        for (const QJsonObject &r : std::as_const(*m_rows)) {
            if (!matches(r, m_search))
                continue;
            ++shown;
            // Copied per row so that the button's action keeps its own id after the loop ends; it
            // also makes the row's object name unique.
            const QString id = Format::plain(r.value(QStringLiteral("id")));
            auto *line = new QWidget(content);
            line->setObjectName(QStringLiteral("blocked_") + id);
            auto *row = new QHBoxLayout(line);
            row->setContentsMargins(0, 6, 0, 6);
            row->addWidget(new Avatar({Format::safeText(r.value(QStringLiteral("nickname"))),
                                       r.value(QStringLiteral("pictureUrl")).toString(), 44, 0},
                                      line));
            auto *texts = new QVBoxLayout;
            auto *name = new SafeText(r.value(QStringLiteral("nickname")).toString(), line);
            name->setTextFont(AppTheme::body(15, QFont::Bold));
            name->setMaxLines(1);
            texts->addWidget(name);
            auto *handle = socialText(QStringLiteral("blockedHandle"),
                                      QStringLiteral("@") + r.value(QStringLiteral("username")).toString(),
                                      AppTheme::body(13), ColorRole::muted);
            handle->setMaxLines(1);
            texts->addWidget(handle);
            row->addLayout(texts, 1);
            auto *button = new GhostButton(t(QStringLiteral("Desbloquear")), [this, id] { unblock(id); }, line);
            button->setObjectName(QStringLiteral("unblockButton"));
            row->addWidget(button);
            col->addWidget(line);
        }
        // Two different cases leave the list blank: no one is blocked, or the search matches none
        // of the blocked people. The full row list, not the number shown, decides which text
        // appears.
        if (shown == 0)
            col->addWidget(socialText(QStringLiteral("blockedEmpty"),
                                      m_rows->isEmpty() ? t(QStringLiteral("Você não bloqueou ninguém."))
                                                        : t(QStringLiteral("Ninguém encontrado")),
                                      AppTheme::body(14), ColorRole::muted, Qt::AlignHCenter));
    }
    col->addStretch(1);
    // Depends on all rows rather than the filtered ones, so a search without matches keeps its
    // field and the user can still change the text. It hides while loading and after the last
    // person is unblocked.
    m_fieldRow->setVisible(m_rows && !m_rows->isEmpty());
    // The old list is deleted later, not at once, because the redraw may come from an action that
    // began in one of its own buttons.
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(new Contained(content, 560));
    emit redrawn();
}

} // namespace tamvo::app
