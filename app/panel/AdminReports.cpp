/*
 * Lists the reports of one status and lets an administrator settle them. A chip sets m_status and
 * calls load, whose reply goes through showRows to one card per report. The buttons on an open
 * report lead to finish, which stores the new status and loads again, or to block, which asks
 * first, blocks the account and then goes through finish as well. The dialogs and replies come
 * back later, so their handlers hold the page through a QPointer and check it before use.
 */
#include "panel/AdminReports.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "panel/PanelLinks.h"
#include "panel/Panels.h"
#include "ui/Message.h"
#include "ui/UiButtons.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
constexpr char16_t kReportsShieldGlyph = 0xe9e0; // shield
constexpr char16_t kReportsPlayGlyph = 0xe037;

// "?" when the account or its username is missing.
QString reportHandle(const QJsonValue &who)
{
    // A value that is not an object turns into an empty object here, so a null account takes the
    // same path as an account without a username.
    const QString name = AdminList::shown(who.toObject(), "username", Format::nameLimit);
    return name.isEmpty() ? QStringLiteral("?") : name;
}

// A line that reacts to a click (the reported account's handle).
class ReportLink : public TextView {
public:
    ReportLink(const QString &text, std::function<void()> tap) : TextView(text), m_tap(std::move(tap))
    {
        // The hand cursor is set once, at construction, so it matches the action the link was
        // built with.
        if (m_tap)
            setCursor(Qt::PointingHandCursor);
    }
    bool isTappable() const { return bool(m_tap); }

protected:
    // Accepting the press makes this widget receive the matching release. Without an action the
    // press is ignored and passes on to the parent widget.
    void mousePressEvent(QMouseEvent *event) override { event->setAccepted(bool(m_tap)); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the line does nothing, so a press can be called off by dragging away,
        // as with a button.
        if (m_tap && rect().contains(event->position().toPoint()))
            m_tap();
    }

private:
    std::function<void()> m_tap;
};
} // namespace

QList<std::pair<QString, QString>> AdminReports::reasons()
{
    return {
        {QStringLiteral("HARASSMENT"), t(QStringLiteral("Assédio, ofensa ou discurso de ódio"))},
        {QStringLiteral("SEXUAL"), t(QStringLiteral("Nudez ou conteúdo sexual"))},
        {QStringLiteral("VIOLENCE"), t(QStringLiteral("Violência ou ameaça"))},
        {QStringLiteral("MINOR"), t(QStringLiteral("Parece ser menor de idade"))},
        {QStringLiteral("FRAUD"), t(QStringLiteral("Golpe ou fraude"))},
        {QStringLiteral("SPAM"), t(QStringLiteral("Spam"))},
        {QStringLiteral("OTHER"), t(QStringLiteral("Outro motivo"))},
    };
}

QList<std::pair<QString, QString>> AdminReports::labels()
{
    return {{QStringLiteral("OPEN"), t(QStringLiteral("Abertas"))},
            {QStringLiteral("RESOLVED"), t(QStringLiteral("Resolvidas"))},
            {QStringLiteral("DISMISSED"), t(QStringLiteral("Descartadas"))}};
}

AdminReports::AdminReports(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("adminReports"));
    m_body = new AdminListBody(QStringLiteral("adminReportsList"), Tokens::containedWidth);
    // The chips go into the head, which setCards does not touch, so they keep their selection
    // across loads. m_status already holds "OPEN" here and marks the first chip. Clicking the
    // selected chip again loads the same status anew.
    m_body->head()->addWidget(AdminList::chips(QStringLiteral("reportChips"), labels(), m_status, [this](const QString &key) {
        m_status = key;
        load();
    }));
    auto *frame = new PageFrame(t(QStringLiteral("Denúncias")), {}, m_body);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    // Comes last because load writes to m_body at once.
    load();
}

bool AdminReports::isLoading() const
{
    return m_body->isLoading();
}

void AdminReports::choose(const QString &status)
{
    // Goes through the real click so that the chip's look, m_status and the load change together.
    // "RESOLVED" finds the chip named reportChips_RESOLVED; a status without a chip changes
    // nothing.
    if (auto *chip = findChild<QAbstractButton *>(QStringLiteral("reportChips_") + status))
        chip->click();
}

void AdminReports::load()
{
    m_body->setLoading(true);
    // Empties the list before the reply comes, so the reports of the previous status do not stand
    // under the newly selected chip. No empty widget is passed, so "nothing here" is not shown
    // while loading.
    m_body->setCards({});
    m_load.run(this, Api::get(QStringLiteral("/report/admin"), {{QStringLiteral("status"), m_status}}),
               [this](bool ok, const QJsonValue &reply) {
                   // Runs for the newest load alone, so an older reply cannot hide the bar while a
                   // newer one is awaited. A failed load is shown as an empty list, after
                   // NewestLoad has reported the error.
                   m_body->setLoading(false);
                   showRows(ok ? AdminList::rowsOf(reply, QStringLiteral("reports")) : QJsonArray());
               });
}

void AdminReports::showRows(const QJsonArray &reports)
{
    m_reports = reports;
    QList<QWidget *> cards;
    for (const QJsonValue &r : reports)
        cards.append(card(r.toObject()));
    // Built on every call, also when there are cards; setCards then deletes it.
    auto *empty = new EmptyState(kReportsShieldGlyph, t(QStringLiteral("Nenhuma denúncia aqui")));
    empty->setObjectName(QStringLiteral("adminReportsEmpty"));
    m_body->setCards(cards, empty);
}

QWidget *AdminReports::card(const QJsonObject &report)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Tokens::spaceXs + 2);
    auto *top = new QHBoxLayout;
    const QString reason = AdminList::field(report, "reason");
    // A reason that is not in the table is shown as its own key, cut to the name limit, so a
    // report with a key unknown here still says something.
    top->addWidget(AdminList::text(QStringLiteral("reportReason"), AdminList::labelOf(reasons(), reason, Format::shown(QJsonValue(reason), Format::nameLimit)),
                                   AppTheme::body(Tokens::textMd, QFont::Bold)),
                   1);
    auto *when = AdminList::text(QStringLiteral("reportTime"), Format::dateTime(report.value(QStringLiteral("createdAt"))),
                                 AppTheme::body(Tokens::textXs), ColorRole::dim);
    when->setMaxLines(1);
    top->addWidget(when, 0, Qt::AlignTop);
    column->addLayout(top);

    const QJsonValue target = report.value(QStringLiteral("target"));
    // The handlers below hold the page through this pointer, and capture copies of the report's
    // values, so they do not depend on m_reports, which the next load replaces.
    QPointer<AdminReports> self(this);
    // Stays empty when the report has no target object. ReportLink then shows the line without a
    // hand cursor and lets clicks through.
    std::function<void()> openTarget;
    if (target.isObject()) {
        const QString username = AdminList::field(target.toObject(), "username");
        openTarget = [self, username] {
            // The link is looked up at the click, not when the card is built, so a handler
            // installed in between is used and an absent one makes the click do nothing.
            if (self && PanelLinks::get().userProfile)
                pushPanelPage(self, PanelLinks::get().userProfile(username));
        };
    }
    auto *reported = new ReportLink(t(QStringLiteral("Denunciado: @{0}"), {reportHandle(target)}), openTarget);
    reported->setObjectName(QStringLiteral("reportTarget"));
    reported->setTextFont(AppTheme::body(Tokens::textMd, QFont::Bold));
    reported->setRole(ColorRole::yellow);
    column->addWidget(reported);
    column->addWidget(AdminList::text(QStringLiteral("reportBy"), t(QStringLiteral("Por: @{0}"), {reportHandle(report.value(QStringLiteral("reporter")))}),
                                      AppTheme::body(Tokens::textSm), ColorRole::muted));
    if (!AdminList::field(report, "LiveId").isEmpty())
        column->addWidget(AdminList::text(QStringLiteral("reportLive"), t(QStringLiteral("Durante uma live")), AppTheme::body(Tokens::textSm),
                                          ColorRole::muted));
    const QString videoId = AdminList::field(report, "VideoId");
    if (!videoId.isEmpty()) {
        auto *video = new GhostButton(t(QStringLiteral("Ver o vídeo denunciado")), [self, videoId] {
            if (self && PanelLinks::get().openVideo)
                PanelLinks::get().openVideo(self, videoId);
        });
        video->setObjectName(QStringLiteral("reportVideo"));
        video->setIconGlyph(kReportsPlayGlyph);
        column->addWidget(video, 0, Qt::AlignLeft);
    }
    const QString message = AdminList::shown(report, "message", Format::noteLimit);
    if (!message.isEmpty()) {
        auto *quote = AdminList::text(QStringLiteral("reportMessage"), QStringLiteral("\"") + message + QStringLiteral("\""),
                                      AppTheme::body(Tokens::textMd));
        // Starts from the font the line already has, so the size set above is kept and just the
        // slant changes.
        QFont italic = quote->textFont();
        italic.setItalic(true);
        quote->setTextFont(italic);
        column->addWidget(quote);
    }
    const QString details = AdminList::shown(report, "details", Format::noteLimit);
    if (!details.isEmpty())
        column->addWidget(AdminList::text(QStringLiteral("reportDetails"), details, AppTheme::body(Tokens::textSm), ColorRole::muted));

    // A report that is already resolved or dismissed gets no buttons, which keeps finish and block
    // to reports that are still open.
    if (AdminList::field(report, "status") == QLatin1String("OPEN")) {
        auto *row = new QHBoxLayout;
        auto *dismiss = new GhostButton(t(QStringLiteral("Descartar")), [self, report] {
            if (self)
                self->finish(report, QStringLiteral("DISMISSED"));
        });
        dismiss->setObjectName(QStringLiteral("reportDismiss"));
        dismiss->setExpand(true);
        auto *resolve = new GhostButton(t(QStringLiteral("Resolvida")), [self, report] {
            if (self)
                self->finish(report, QStringLiteral("RESOLVED"));
        });
        resolve->setObjectName(QStringLiteral("reportResolve"));
        resolve->setExpand(true);
        row->addWidget(dismiss);
        row->addWidget(resolve);
        column->addLayout(row);
        GhostButton *block = nullptr;
        // Blocking needs the id of the target. Without a target object the button keeps its place
        // in the card but is made without an action.
        if (target.isObject())
            block = new GhostButton(t(QStringLiteral("Bloquear conta")), [self, report] {
                if (self)
                    self->block(report);
            });
        else
            block = new GhostButton(t(QStringLiteral("Bloquear conta")));
        block->setObjectName(QStringLiteral("reportBlock"));
        block->setColorRole(ColorRole::custom, TamvoPalette::brandRed());
        block->setExpand(true);
        column->addWidget(block);
    }
    auto *panel = new Panel(content);
    panel->setObjectName(QStringLiteral("reportCard"));
    panel->setPadding(Tokens::spaceMd - 2);
    return panel;
}

// The status is stored first and the list loaded after a success, so the card leaves the list
// because the new reply no longer places it under this status, not because it is removed here.
// After a failure the list is left as it was.
void AdminReports::finish(const QJsonObject &report, const QString &status)
{
    QPointer<AdminReports> self(this);
    const QString id = AdminList::field(report, "id");
    Message::guard(this, Api::put(Api::path(QStringLiteral("/report/admin/{}"), {id}), {{QStringLiteral("status"), status}}),
                   [self](bool ok, const QJsonValue &) {
                       if (ok && self)
                           self->load();
                   });
}

void AdminReports::block(const QJsonObject &report)
{
    // Taken out before the question is asked, so the account named in the dialog is the same one
    // whose id goes into the path after the answer.
    const QJsonObject target = report.value(QStringLiteral("target")).toObject();
    QPointer<AdminReports> self(this);
    Message::confirm(this, t(QStringLiteral("Bloquear conta")),
                     t(QStringLiteral("@{0} sai de todos os aparelhos e não consegue mais entrar."), {AdminList::shown(target, "username", Format::nameLimit)}),
                     t(QStringLiteral("Bloquear")),
                     [self, report, target](bool yes) {
                         // The answer can come after the page is gone, so the pointer is checked
                         // here and again when the reply to the block arrives.
                         if (!yes || !self)
                             return;
                         const QString path = Api::path(QStringLiteral("/user/admin/{}/permission"), {AdminList::field(target, "id")});
                         // -2 is the blocked level that AdminUsers lists as kBlockedLevel; the two
                         // must stay equal. The report is resolved from inside the reply, so a
                         // block that fails leaves the report open and its buttons in place.
                         Message::guard(self, Api::put(path, {{QStringLiteral("permission"), -2}}), [self, report](bool ok, const QJsonValue &) {
                             if (ok && self)
                                 self->finish(report, QStringLiteral("RESOLVED"));
                         });
                     },
                     true);
}

} // namespace tamvo::app
