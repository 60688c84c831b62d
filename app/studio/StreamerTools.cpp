/*
 * Gives a streamer two pages for live chat: the people who moderate the broadcasts and the words
 * hidden from them. Both follow one cycle: the constructor builds the scroll frame, redraw() shows
 * a spinner, and load() fetches a list into an optional that stays unset until the first reply.
 * Later edits change that list, and redraw() rebuilds the page content from it. Moderators drops a
 * row after the service accepts the removal, while BlockedWords changes its list first and then
 * sends it whole. Replies arrive later, so the callbacks hold the page through a QPointer and stop
 * when it is gone.
 */
#include "studio/StreamerTools.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "profile/PageRegistry.h"
#include "studio/GoLive.h"
#include "ui/FlowLayout.h"
#include "ui/Message.h"
#include "ui/UiAvatar.h"
#include "ui/UiButtons.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
constexpr char16_t kAddModGlyph = 0xe7fe; // person_add
constexpr char16_t kPlusGlyph = 0xe145;
constexpr char16_t kCloseGlyph = 0xe5cd;

TextView *toolsText(const QString &name, const QString &text, qreal size, ColorRole role, QWidget *parent, int weight = QFont::Normal)
{
    auto *view = new TextView(text, parent);
    view->setObjectName(name);
    view->setTextFont(AppTheme::body(size, weight));
    view->setRole(role);
    return view;
}

// A scrolling page with an app bar; its content is rebuilt on each redraw.
QScrollArea *toolsPage(QWidget *page, const QString &title)
{
    // Created without a parent because PageFrame receives it below. The page has no content until
    // toolsContent() is called with the returned scroll area.
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(new PageFrame(title, {}, scroll));
    return scroll;
}

// Starts a fresh, empty content widget and returns its column for the caller to fill. The caller
// reaches the widget itself through the column's parentWidget().
QVBoxLayout *toolsContent(QScrollArea *scroll, const QString &name)
{
    auto *content = new QWidget;
    content->setObjectName(name);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(10);
    // QScrollArea::setWidget() deletes the widget it held before, so pointers into the previous
    // content are invalid from here on. Anything that must survive a redraw has to be moved out
    // first.
    scroll->setWidget(new Contained(content, 560));
    return col;
}

QWidget *toolsSpinner(QWidget *parent)
{
    auto *spinner = new Spinner(24, parent);
    spinner->setObjectName(QStringLiteral("toolsLoading"));
    return spinner;
}

// The studio's pages reach the profile's menu through this.
const bool kStudioPagesRegistered = [] {
    // This runs during static initialisation, normally before a QApplication exists, so widgets
    // must not be constructed here. Handing over lambdas puts that off until a page is asked for,
    // and each call makes a new one.
    PageRegistry::setStudioPages({[] { return static_cast<QWidget *>(new GoLive); },
                                  [] { return static_cast<QWidget *>(new Moderators); },
                                  [] { return static_cast<QWidget *>(new BlockedWords); }});
    // The value carries no meaning; it gives the constant an initialiser, whose side effect is the
    // registration.
    return true;
}();
} // namespace

// ---- moderators ---------------------------------------------------------------

Moderators::Moderators(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("moderators"));
    Q_UNUSED(kStudioPagesRegistered);
    m_scroll = toolsPage(this, t(QStringLiteral("Moderadores")));
    // m_rows is still unset, so this draws the spinner. It needs m_scroll from the line above, and
    // nobody outside can have connected to redrawn() yet.
    redraw();
    load();
}

void Moderators::load()
{
    // The page can be closed while the request is under way; the QPointer then turns null and the
    // callback leaves without touching it.
    QPointer<Moderators> self(this);
    Message::guard(this, Api::get(QStringLiteral("/live/moderators")), [self](bool ok, const QJsonValue &reply) {
        if (!self)
            return;
        QList<QJsonObject> rows;
        if (ok)
            for (const QJsonValue &r : reply.toObject().value(QStringLiteral("rows")).toArray())
                rows.append(r.toObject());
        // Set even when the request failed, with an empty list, because an unset m_rows would keep
        // the spinner on screen.
        self->m_rows = rows;
        self->redraw();
    });
}

void Moderators::remove(const QJsonObject &row)
{
    // Copied out now, since two waits follow, the question and the request, and m_rows may have
    // been replaced by the time they end.
    const QString id = Format::plain(row.value(QStringLiteral("id")));
    QPointer<Moderators> self(this);
    Message::confirm(this, t(QStringLiteral("Tirar de moderador")),
                     t(QStringLiteral("{0} deixa de moderar as suas lives."), {Format::safeText(row.value(QStringLiteral("nickname")))}),
                     t(QStringLiteral("Tirar")), [self, id](bool yes) {
                         if (!yes || !self)
                             return;
                         Message::guard(self, Api::del(Api::path(QStringLiteral("/live/moderators/{}"), {id})),
                                        [self, id](bool ok, const QJsonValue &) {
                                            // Checked again after the second wait. On a refused
                                            // removal the row stays in the list, so the page keeps
                                            // matching the service.
                                            if (!ok || !self || !self->m_rows)
                                                return;
                                            // Matches by id rather than by position, because a
                                            // load() in between may have reordered or replaced the
                                            // rows. If the id is already gone, nothing is removed.
                                            self->m_rows->removeIf([&](const QJsonObject &r) {
                                                return Format::plain(r.value(QStringLiteral("id"))) == id;
                                            });
                                            self->redraw();
                                        });
                     });
}

void Moderators::redraw()
{
    QVBoxLayout *col = toolsContent(m_scroll, QStringLiteral("moderatorsContent"));
    QWidget *content = col->parentWidget();
    if (!m_rows) {
        col->addWidget(toolsSpinner(content), 0, Qt::AlignCenter);
        // Emitted on this early return as well, so a listener hears of the spinner state and the
        // finished list alike.
        emit redrawn();
        return;
    }
    col->addWidget(toolsText({}, t(QStringLiteral("Moderadores podem silenciar, tirar pessoas da live e fixar mensagens em todas as suas lives. Bloquear continua só com você.")),
                             Tokens::textMd, ColorRole::muted, content));
    col->addWidget(toolsText({}, t(QStringLiteral("Para escolher alguém, toque e segure numa mensagem dela durante a sua live.")), 13,
                             ColorRole::muted, content));
    if (m_rows->isEmpty())
        col->addWidget(new EmptyState(kAddModGlyph, t(QStringLiteral("Nenhum moderador ainda")), {}, nullptr, content));
    // as_const keeps the loop from detaching the shared list, which would copy it merely to read
    // it.
    for (const QJsonObject &r : std::as_const(*m_rows)) {
        auto *line = new QWidget;
        line->setObjectName(QStringLiteral("moderator_") + Format::plain(r.value(QStringLiteral("id"))));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        Avatar::Options ao;
        ao.name = Format::plain(r.value(QStringLiteral("nickname")));
        ao.pictureUrl = Format::plain(r.value(QStringLiteral("pictureUrl")));
        ao.size = 42;
        row->addWidget(new Avatar(ao, line));
        auto *names = new QVBoxLayout;
        auto *nick = toolsText({}, Format::safeText(r.value(QStringLiteral("nickname"))), Tokens::textMd, ColorRole::text, line, 800);
        nick->setMaxLines(1);
        names->addWidget(nick);
        names->addWidget(toolsText({}, QStringLiteral("@") + Format::plain(r.value(QStringLiteral("username"))), 13, ColorRole::muted, line));
        row->addLayout(names, 1);
        // The row is captured by value: the loop's reference ends with the iteration and the list
        // can change before a click.
        auto *take = new GhostButton(t(QStringLiteral("Tirar")), [this, r] { remove(r); }, line);
        take->setObjectName(QStringLiteral("moderatorRemove"));
        row->addWidget(take);
        auto *panel = new Panel(line, content);
        col->addWidget(panel);
    }
    // Takes up the spare height, so a short list stays at the top of the page.
    col->addStretch(1);
    emit redrawn();
}

// ---- blocked words ------------------------------------------------------------

BlockedWords::BlockedWords(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("blockedWords"));
    m_scroll = toolsPage(this, t(QStringLiteral("Palavras bloqueadas")));
    // The field outlives the rebuilt content, so typing is never interrupted.
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("blockedWordField"));
    m_field->setPlaceholderText(t(QStringLiteral("Palavra ou expressão")));
    // Counts what is typed, before add() trims it: two spaces and "abc" use 5 of the 30.
    m_field->setMaxLength(maxLength);
    connect(m_field, &QLineEdit::returnPressed, this, [this] { add(); });
    // Must come after the field is created, because redraw() reparents it straight away.
    redraw();
    load();
}

void BlockedWords::load()
{
    QPointer<BlockedWords> self(this);
    Message::guard(this, Api::get(QStringLiteral("/user/me/words")), [self](bool ok, const QJsonValue &reply) {
        if (!self)
            return;
        QStringList words;
        if (ok)
            for (const QJsonValue &w : reply.toObject().value(QStringLiteral("words")).toArray())
                words.append(w.toVariant().toString());
        // Replaces the whole list, so the service's answer decides both the words and their order.
        self->m_words = words;
        self->redraw();
    });
}

void BlockedWords::add()
{
    if (!m_words)
        return;
    // Normalised before the checks, so " Spam " becomes "spam" and counts as a duplicate of it. An
    // empty or duplicate entry returns early and leaves the typed text in place.
    const QString word = m_field->text().trimmed().toLower();
    if (word.isEmpty() || m_words->contains(word))
        return;
    // With 49 words one more fits; with 50 the message appears instead. The number is also written
    // out in the translated text, so changing maxWords means changing that too.
    if (m_words->size() >= maxWords) {
        Message::show(this, t(QStringLiteral("Você pode ter até 50 palavras.")), true);
        return;
    }
    m_words->append(word);
    m_field->clear();
    redraw();
    save();
}

void BlockedWords::remove(const QString &word)
{
    if (!m_words)
        return;
    // The word comes from a chip and is already in its stored form, so an exact comparison finds
    // it.
    m_words->removeAll(word);
    redraw();
    save();
}

// Sends the complete list, not the single change. Callers must have made sure m_words is set,
// since it is dereferenced here without a check.
void BlockedWords::save()
{
    m_saving = true;
    // Redrawn before the request goes out so that the add and remove buttons appear disabled while
    // it runs.
    redraw();
    QPointer<BlockedWords> self(this);
    Message::guard(this, Api::put(QStringLiteral("/user/me/words"), {{QStringLiteral("words"), QJsonArray::fromStringList(*m_words)}}),
                   [self](bool ok, const QJsonValue &reply) {
                       if (!self)
                           return;
                       // Cleared whether or not the save worked; otherwise the buttons would stay
                       // disabled after a failure.
                       self->m_saving = false;
                       if (ok) {
                           QStringList words;
                           for (const QJsonValue &w : reply.toObject().value(QStringLiteral("words")).toArray())
                               words.append(w.toVariant().toString());
                           // The service's version of the list replaces the local one, including
                           // whatever it changed on the way.
                           self->m_words = words;
                       }
                       self->redraw();
                   });
}

void BlockedWords::redraw()
{
    // Must happen before toolsContent(): the field is a child of the old content, which is deleted
    // there, and it would be destroyed along with it.
    m_field->setParent(this);
    QVBoxLayout *col = toolsContent(m_scroll, QStringLiteral("blockedWordsContent"));
    QWidget *content = col->parentWidget();
    if (!m_words) {
        m_field->hide();
        col->addWidget(toolsSpinner(content), 0, Qt::AlignCenter);
        emit redrawn();
        return;
    }
    col->addWidget(toolsText({}, t(QStringLiteral("Mensagens com estas palavras não aparecem no chat das suas lives (só quem escreveu vê). Maiúsculas e acentos não importam.")),
                             Tokens::textMd, ColorRole::muted, content));
    auto *entry = new QHBoxLayout;
    m_field->setParent(content);
    // setParent() hides a widget, so the field has to be shown again after each move.
    m_field->show();
    entry->addWidget(m_field, 1);
    auto *plus = new QToolButton(content);
    plus->setObjectName(QStringLiteral("blockedWordAdd"));
    plus->setFont(AppTheme::icon(Tokens::iconMd));
    plus->setText(QString(QChar(kPlusGlyph)));
    plus->setToolTip(t(QStringLiteral("Adicionar")));
    plus->setEnabled(!m_saving);
    connect(plus, &QToolButton::clicked, this, [this] { add(); });
    entry->addWidget(plus);
    col->addLayout(entry);
    if (m_words->isEmpty())
        col->addWidget(toolsText(QStringLiteral("blockedWordsEmpty"), t(QStringLiteral("Nenhuma palavra bloqueada.")), Tokens::textMd,
                                 ColorRole::muted, content));
    // No parent widget, because it is nested into the column by addLayout() further down.
    auto *chips = new FlowLayout(nullptr, 8, 8);
    for (const QString &word : std::as_const(*m_words)) {
        auto *chip = new QWidget(content);
        chip->setObjectName(QStringLiteral("blockedWord"));
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(12, 4, 4, 4);
        row->addWidget(toolsText(QStringLiteral("blockedWordText"), word, Tokens::textMd, ColorRole::text, chip));
        auto *x = new QToolButton(chip);
        x->setObjectName(QStringLiteral("blockedWordRemove"));
        x->setFont(AppTheme::icon(16));
        x->setText(QString(QChar(kCloseGlyph)));
        x->setAutoRaise(true);
        x->setEnabled(!m_saving);
        // Captures a copy of the word, as the list it came from is modified by remove().
        connect(x, &QToolButton::clicked, this, [this, word] { remove(word); });
        row->addWidget(x);
        chips->addWidget(new Panel(chip, content));
    }
    col->addLayout(chips);
    col->addStretch(1);
    emit redrawn();
}

} // namespace tamvo::app
