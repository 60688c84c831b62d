/*
 * Shows an account statement page by page, with the balance on top. load requests a page, stores
 * the reply in m_rows, m_balance, m_total and m_page, and calls redraw, which brings the screen in
 * line with those fields. m_shown counts the entries already on screen, so redraw only adds or
 * removes the difference, while the footer is made anew each time as a spinner, an empty notice, a
 * button for more or plain space. m_loading lets one request run at a time.
 */
#include "wallet/Statement.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "ui/Message.h"
#include "ui/UiButtons.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
// The round badge of an entry: in, out or neutral.
class EntryBadge : public QWidget {
public:
    EntryBadge(qint64 amount, QWidget *parent = nullptr) : QWidget(parent), m_amount(amount) { setFixedSize(36, 36); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const TamvoPalette &pal = TamvoPalette::of(this);
        const QColor color = m_amount > 0 ? pal.green : m_amount < 0 ? TamvoPalette::brandRed() : pal.muted;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = color;
        // The disc uses the entry's colour at low opacity (40 of 255), so the glyph drawn later in
        // the full colour stands out on it.
        fill.setAlpha(40);
        p.setBrush(fill);
        p.setPen(Qt::NoPen);
        p.drawEllipse(rect());
        p.setFont(AppTheme::icon(20));
        p.setPen(color);
        const char16_t glyph = m_amount > 0 ? WalletIcons::downLeft : m_amount < 0 ? WalletIcons::upRight : WalletIcons::flask;
        p.drawText(rect(), Qt::AlignCenter, QString(QChar(glyph)));
    }

private:
    qint64 m_amount;
};
// A line or footer taken off the page; the footer's button may be the one
// whose click is running, so it goes later.
void dropStatementItem(QLayoutItem *item)
{
    // Spacing items have no widget and are simply deleted. A widget is hidden at once, since
    // deleteLater leaves it alive until the event loop runs and it would stay visible beside its
    // replacement.
    if (QWidget *w = item->widget()) {
        w->hide();
        w->deleteLater();
    }
    delete item;
}
} // namespace

Statement::Statement(const QString &title, const QString &path, const QString &kind, bool coins, QWidget *parent)
    : WalletPage(title, parent), m_path(path), m_kind(kind), m_coins(coins)
{
    setObjectName(QStringLiteral("statement"));
    // The desktop's pull to refresh: the first page again.
    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, this, [this] { load(true); });
    redraw();
    load(true);
}

QString Statement::valueText(qint64 amount, bool coins)
{
    // In the coin form a negative amount brings its own minus from the number format, so only the
    // plus is added. Zero gets no sign in either form.
    if (coins)
        return (amount > 0 ? QStringLiteral("+") : QString()) + Format::coins(double(amount));
    const QString sign = amount > 0 ? QStringLiteral("+") : amount < 0 ? QStringLiteral("-") : QString();
    // Money is formatted from the absolute value so that the sign stands before the currency: -500
    // becomes "-" plus the text for 500, "-R$ 5,00".
    return sign + Format::money(amount < 0 ? -amount : amount);
}

void Statement::load(bool reset)
{
    // A call made while a request is running is dropped, not queued, and that includes a refresh.
    // This keeps two replies from appending to the same list.
    if (m_loading)
        return;
    m_loading = true;
    redraw();
    // m_page moves only after a good reply, so a failed request for page 3 leaves it at 2 and the
    // next try asks for page 3 again.
    const int asked = reset ? 1 : m_page + 1;
    ApiQuery query{{QStringLiteral("page"), asked}, {QStringLiteral("limit"), pageSize}};
    // No kind for the agency and platform statements: not even an empty one.
    query.append({QStringLiteral("kind"), m_kind.isEmpty() ? QVariant() : QVariant(m_kind)});
    // The page can be destroyed before the reply arrives; the QPointer is then null and the reply
    // is ignored.
    QPointer<Statement> self(this);
    Message::guard(this, Api::get(m_path, query), [self, reset, asked](bool ok, const QJsonValue &v) {
        if (!self)
            return;
        self->m_loading = false;
        if (ok && v.isObject()) {
            const QJsonObject reply = v.toObject();
            // redraw compares counts, not contents. With 30 lines on screen and 30 fresh rows it
            // would find nothing to do and leave the old lines, so the list is emptied and drawn
            // once before the new rows go in.
            if (reset) {
                // The old lines go too, even when the new ones read the same.
                self->m_rows.clear();
                self->redraw();
            }
            for (const QJsonValue &r : reply.value(QStringLiteral("rows")).toArray())
                if (r.isObject())
                    self->m_rows.append(r.toObject());
            // Balance and total are taken from every good reply, not just the first page, and fall
            // back to 0 when unreadable. A failed reply leaves the old values and rows in place.
            self->m_balance = Json::amount(reply.value(QStringLiteral("balance")), 0);
            self->m_total = Json::amount(reply.value(QStringLiteral("total")), 0);
            self->m_page = asked;
        }
        self->redraw();
        // Emitted after a failure too, so it means that the request has ended, not that rows
        // arrived.
        emit self->loaded();
    });
}

QWidget *Statement::entryLine(const QJsonObject &row)
{
    // An unreadable amount counts as 0, which gives the neutral badge and a value without a sign.
    const qint64 amount = Json::amount(row.value(QStringLiteral("amount")), 0);
    auto *line = new QWidget;
    line->setObjectName(QStringLiteral("statementRow"));
    auto *h = new QHBoxLayout(line);
    h->setContentsMargins(0, Tokens::spaceSm, 0, Tokens::spaceSm);
    h->setSpacing(Tokens::spaceMd);
    h->addWidget(new EntryBadge(amount));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(walletText(QStringLiteral("rowLabel"), textOf(row.value(QStringLiteral("label"))),
                                AppTheme::body(Tokens::textMd, QFont::Bold)));
    const QString description = textOf(row.value(QStringLiteral("description")));
    if (!description.isEmpty())
        texts->addWidget(walletText(QStringLiteral("rowDescription"), description, AppTheme::body(13), ColorRole::muted));
    texts->addWidget(walletText(QStringLiteral("rowDate"), Format::dateTime(row.value(QStringLiteral("createdAt"))),
                                AppTheme::body(Tokens::textSm), ColorRole::dim));
    h->addLayout(texts, 1);
    h->addWidget(walletText(QStringLiteral("rowValue"), valueText(amount, m_coins), AppTheme::body(Tokens::textMd, QFont::Black),
                            amount > 0 ? ColorRole::green : ColorRole::text));
    return line;
}

void Statement::redraw()
{
    // Built once; a load appends its lines and changes the footer, so a
    // long statement never rebuilds what it already shows.
    if (!m_body) {
        // m_body doubles as the flag that the frame exists. The label, both layouts and m_content
        // are set together here and reused by later redraws, so this widget has to outlive each
        // setContent call.
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("statementContent"));
        auto *col = new QVBoxLayout(content);
        col->setContentsMargins(Tokens::spaceMd, Tokens::spaceMd, Tokens::spaceMd, Tokens::spaceLg);
        col->setSpacing(0);
        // Lines keep their height; the list scrolls instead of squeezing them.
        col->setSizeConstraint(QLayout::SetMinimumSize);
        auto *balanceRow = new QWidget;
        auto *h = new QHBoxLayout(balanceRow);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(walletText(QStringLiteral("balanceLabel"), t(QStringLiteral("Saldo")), AppTheme::body(Tokens::textMd), ColorRole::muted), 1);
        m_balanceText = walletText(QStringLiteral("balanceValue"), QString(), AppTheme::display(20));
        h->addWidget(m_balanceText);
        col->addWidget(new Panel(balanceRow));
        col->addSpacing(Tokens::spaceSm);
        m_body = new QVBoxLayout;
        m_body->setSpacing(0);
        col->addLayout(m_body);
        m_footer = new QVBoxLayout;
        col->addLayout(m_footer);
        col->addStretch(1);
        m_content = content;
    }
    m_balanceText->setText(m_coins ? WalletUi::coinsText(double(m_balance)) : Format::money(m_balance));
    // Lines on screen beyond the rows (a reset) go; missing ones are added.
    while (m_shown > m_rows.size()) {
        // Each entry fills two places in m_body, its line and the divider below it, so 30 entries
        // make 60 items. Both are taken from the end, which keeps the remaining pairs whole.
        for (int i = 0; i < 2; ++i)
            if (QLayoutItem *item = m_body->takeAt(m_body->count() - 1)) {
                dropStatementItem(item);
            }
        --m_shown;
    }
    // Starts at the first entry not yet on screen: with 30 shown and 60 rows, only rows 30 to 59
    // are built.
    for (; m_shown < m_rows.size(); ++m_shown) {
        m_body->addWidget(entryLine(m_rows.at(m_shown)));
        auto *rule = new Divider;
        rule->setObjectName(QStringLiteral("statementRule"));
        m_body->addWidget(rule);
    }
    while (QLayoutItem *item = m_footer->takeAt(0)) {
        dropStatementItem(item);
    }
    // Loading is tested first, so an empty list shows the spinner and not the empty notice while
    // its request runs. The button for more appears only while fewer rows than the reported total
    // are held.
    if (m_loading)
        m_footer->addWidget(new Spinner(24), 0, Qt::AlignHCenter);
    else if (m_rows.isEmpty())
        m_footer->addWidget(new EmptyState(WalletIcons::receipt, t(QStringLiteral("Nenhum lançamento ainda"))));
    else if (m_rows.size() < m_total) {
        auto *more = new GhostButton(t(QStringLiteral("Carregar mais")), [this] { load(); });
        more->setObjectName(QStringLiteral("statementMore"));
        m_footer->addWidget(more, 0, Qt::AlignHCenter);
    } else
        m_footer->addSpacing(Tokens::spaceLg);
    // The column grew or shrank: a fresh frame around the same lines has the
    // scroll area measure it again.
    setContent(m_content);
    // Qt hides a widget when it is moved to another parent, so the reused content is shown
    // explicitly.
    m_content->show();
}

} // namespace tamvo::app
