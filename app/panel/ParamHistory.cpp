/*
 * Shows a log from the server as a column of cards, one class for parameter changes and one for
 * invisible entries. The HistoryList constructor puts up a spinner and sends the one request; the
 * reply is stored in m_rows, and showRows() swaps the spinner for either emptyState() or one
 * card() per row, both supplied by the subclass. Those virtual calls have to wait for the reply,
 * because the subclass part does not exist yet while the base constructor runs. loaded() comes
 * last, once the new content is in place.
 */
#include "panel/ParamHistory.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "panel/ParamsForm.h"
#include "panel/PlatformParams.h"
#include "ui/Message.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"
#include "wallet/WalletUi.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
constexpr int kHistoryCardPadding = 14;
constexpr int kHistoryCardGap = 10;
constexpr int kParamHistoryWidth = 560;
constexpr int kGhostHistoryWidth = 640;

TextView *historyText(QWidget *parent, const QString &name, const QString &text, const QFont &font, ColorRole role)
{
    auto *view = new TextView(text, parent);
    view->setObjectName(name);
    view->setTextFont(font);
    view->setRole(role);
    return view;
}

QString historyAccount(const QJsonValue &user)
{
    // Anything that is not an object reads as a deleted account. An object with nickname Ana and
    // username ana1 gives "Ana (@ana1)".
    if (!user.isObject())
        return t(QStringLiteral("Conta excluída"));
    const QJsonObject u = user.toObject();
    // Each name is cut on its own, so a long nickname cannot crowd out the username.
    return Format::cut(u.value(QStringLiteral("nickname")), Format::nameLimit) + QStringLiteral(" (@")
           + Format::cut(u.value(QStringLiteral("username")), Format::nameLimit) + QLatin1Char(')');
}

Panel *historyCard(QWidget *inner)
{
    auto *panel = new Panel(inner);
    panel->setObjectName(QStringLiteral("historyCard"));
    panel->setPadding(kHistoryCardPadding);
    return panel;
}
} // namespace

HistoryList::HistoryList(const QString &title, const QString &path, int maxWidth, QWidget *parent)
    : QWidget(parent), m_maxWidth(maxWidth)
{
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    auto *holder = new QWidget;
    auto *centre = new QVBoxLayout(holder);
    auto *spinner = new Spinner(28, holder);
    spinner->setObjectName(QStringLiteral("historySpinner"));
    centre->addWidget(spinner, 0, Qt::AlignCenter);
    m_scroll->setWidget(holder);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PageFrame(title, {}, m_scroll));
    // The page can be closed before the reply comes; the callback then finds a null pointer and
    // touches nothing.
    QPointer<HistoryList> self(this);
    Message::guard(this, Api::get(path), [self](bool ok, const QJsonValue &reply) {
        if (!self)
            return;
        // A failure and a reply that is not a list both become an empty array, which still sets
        // the optional: isLoaded() then answers true and the empty state takes the place of the
        // spinner.
        self->m_rows = ok && reply.isArray() ? reply.toArray() : QJsonArray();
        self->showRows();
        emit self->loaded();
    });
}

void HistoryList::showRows()
{
    // Reads the optional without a check, so m_rows must be set before this is called.
    if (m_rows->isEmpty()) {
        auto *holder = new QWidget;
        auto *centre = new QVBoxLayout(holder);
        centre->addWidget(emptyState(), 0, Qt::AlignCenter);
        // setWidget() deletes the widget it replaces, so the spinner goes here without further
        // cleanup.
        m_scroll->setWidget(holder);
        return;
    }
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("historyList"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(kHistoryCardGap);
    // A row that is not an object turns into an empty one and still gets a card, so there are as
    // many cards as rows.
    for (const QJsonValue &row : std::as_const(*m_rows))
        column->addWidget(card(row.toObject()));
    column->addStretch(1);
    m_scroll->setWidget(new Contained(list, m_maxWidth));
}

// Parameter changes ---------------------------------------------------------------

ParamHistory::ParamHistory(QWidget *parent)
    : HistoryList(t(QStringLiteral("Histórico de alterações")), QStringLiteral("/param/log"), kParamHistoryWidth, parent)
{
    setObjectName(QStringLiteral("paramHistory"));
}

QString ParamHistory::whoOf(const QJsonValue &user)
{
    // A change without a user object counts as the system's own, so this fallback differs from the
    // "Conta excluída" that historyAccount() gives for the same value.
    return user.isObject() ? historyAccount(user) : t(QStringLiteral("Sistema"));
}

QString ParamHistory::fieldsOf(const QJsonValue &fields)
{
    // As much of the list as a card shows, each key cut to the longest a
    // real one is.
    QString out;
    for (const QJsonValue &key : fields.toArray()) {
        // Tested before a key is added, so the text can pass the limit by one separator and one
        // label at most, and shown() is then given the same limit. A long list stops here instead
        // of being joined in full.
        if (out.size() > Format::noteLimit)
            break;
        if (!out.isEmpty())
            out += QStringLiteral(" · ");
        out += fieldLabel(Format::cut(key, Format::keyLimit));
    }
    return Format::shown(out, Format::noteLimit);
}

QWidget *ParamHistory::emptyState() const
{
    auto *empty = new EmptyState(ParamsIcons::history, t(QStringLiteral("Nenhuma alteração ainda")));
    empty->setObjectName(QStringLiteral("historyEmpty"));
    return empty;
}

QWidget *ParamHistory::card(const QJsonObject &row) const
{
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *first = new QHBoxLayout;
    first->setSpacing(Tokens::spaceSm);
    first->addWidget(historyText(inner, QStringLiteral("historyWho"), Format::safeText(whoOf(row.value(QStringLiteral("user")))),
                                 AppTheme::body(Tokens::textMd, 800), ColorRole::text), 1);
    first->addWidget(historyText(inner, QStringLiteral("historyAt"), Format::dateTime(row.value(QStringLiteral("at"))),
                                 AppTheme::body(Tokens::textSm), ColorRole::muted), 0, Qt::AlignTop);
    column->addLayout(first);
    column->addWidget(historyText(inner, QStringLiteral("historyFields"), fieldsOf(row.value(QStringLiteral("fields"))),
                                  AppTheme::body(13), ColorRole::muted));
    return historyCard(inner);
}

// Invisible entries -----------------------------------------------------------------

GhostHistory::GhostHistory(QWidget *parent)
    : HistoryList(t(QStringLiteral("Acessos invisíveis")), QStringLiteral("/live/admin/log"), kGhostHistoryWidth, parent)
{
    setObjectName(QStringLiteral("ghostHistory"));
}

QString GhostHistory::actionText(const QString &action)
{
    if (action == QLatin1String("RECORD_START"))
        return t(QStringLiteral("Começou a gravar"));
    if (action == QLatin1String("RECORD_STOP"))
        return t(QStringLiteral("Parou de gravar"));
    // The fallback covers any other action, an empty or unknown one included; card() starts from
    // the matching icon for the same reason.
    return t(QStringLiteral("Entrou invisível"));
}

QWidget *GhostHistory::emptyState() const
{
    auto *empty = new EmptyState(ParamsIcons::visibilityOff, t(QStringLiteral("Nenhum acesso invisível ainda")),
                                 t(QStringLiteral("Aqui fica cada vez que um administrador entra invisível numa live ou grava.")));
    empty->setObjectName(QStringLiteral("historyEmpty"));
    return empty;
}

QWidget *GhostHistory::card(const QJsonObject &row) const
{
    const QString action = Format::plain(row.value(QStringLiteral("action")));
    auto *inner = new QWidget;
    auto *line = new QHBoxLayout(inner);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    // Starts as the icon of an invisible entry. A start of recording changes both glyph and
    // colour, a stop changes only the glyph and stays orange, and any other action keeps this one.
    auto *icon = new IconView(ParamsIcons::visibilityOff, 20, ColorRole::orange, inner);
    icon->setObjectName(QStringLiteral("historyIcon"));
    if (action == QLatin1String("RECORD_START")) {
        icon->setGlyph(ParamsIcons::record);
        icon->setRole(ColorRole::custom, TamvoPalette::brandRed());
    } else if (action == QLatin1String("RECORD_STOP")) {
        icon->setGlyph(ParamsIcons::stopCircle);
    }
    line->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QJsonValue streamer = row.value(QStringLiteral("streamer"));
    // A streamer without an object is a deleted account, so a row reads for example "Parou de
    // gravar · @ana1" or "Parou de gravar · Conta excluída".
    const QString where = streamer.isObject()
                              ? QStringLiteral("@") + Format::cut(streamer.toObject().value(QStringLiteral("username")), Format::nameLimit)
                              : t(QStringLiteral("Conta excluída"));
    texts->addWidget(historyText(inner, QStringLiteral("historyWhat"), Format::safeText(actionText(action) + QStringLiteral(" · ") + where),
                                 AppTheme::body(Tokens::textMd, 800), ColorRole::text));
    texts->addWidget(historyText(inner, QStringLiteral("historyWho"), Format::safeText(historyAccount(row.value(QStringLiteral("user")))),
                                 AppTheme::body(13), ColorRole::muted));
    line->addLayout(texts, 1);
    line->addWidget(historyText(inner, QStringLiteral("historyAt"), Format::dateTime(row.value(QStringLiteral("at"))),
                                AppTheme::body(Tokens::textSm), ColorRole::muted), 0, Qt::AlignTop);
    return historyCard(inner);
}

} // namespace tamvo::app
