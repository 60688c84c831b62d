/*
 * Shows the user's current agency and open invites, and lets them accept, decline or leave.
 * Everything on screen comes from `m_state`, which is empty until the first reply. Loading and the
 * three actions all expect the service to reply with the complete state object, which replaces
 * `m_state` before the page is redrawn. The actions go through `done`, which also refreshes the
 * session, while a plain load does not. An "agency:changed" event triggers a fresh load.
 */
#include "agency/MyAgency.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "core/Session.h"
#include "ui/Message.h"
#include "ui/UiAvatar.h"
#include "ui/UiButtons.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"
#include "wallet/WalletUi.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
// Expects the agency object itself. An empty object is accepted too: the lookup then yields an
// undefined value, which Format::shown has to render.
QString myAgencyName(const QJsonObject &agency)
{
    return Format::shown(agency.value(QStringLiteral("tradeName")), Format::nameLimit);
}

QString keepsText(const QJsonValue &percent)
{
    return t(QStringLiteral("Você fica com {0} de cada presente"), {Format::percent(percent)});
}
} // namespace

// Created on the first call and never deleted, so a page can connect or disconnect at any point
// without outliving the sender.
AgencyEvents *AgencyEvents::instance()
{
    static auto *events = new AgencyEvents;
    return events;
}

// Hands `load` to the base page as a callback, subscribes to the agency events, draws the loading
// state and then starts the first request.
MyAgency::MyAgency(QWidget *parent) : AgencyPage(t(QStringLiteral("Minha agência")), 560, [this] { load(); }, parent)
{
    setObjectName(QStringLiteral("myAgency"));
    // Lives exactly as long as the page.
    connect(AgencyEvents::instance(), &AgencyEvents::events, this, [this](const QJsonObject &event) {
        // Other events are ignored. The payload is not used to update the page; the event only
        // prompts a full reload.
        if (event.value(QStringLiteral("event")).toString() == QLatin1String("agency:changed"))
            load();
    });
    // `m_state` is still empty here, so this draws the spinner. Without it the page would have no
    // content until the first reply arrived.
    rebuild();
    load();
}

// A failed call or a reply that is not an object leaves `m_state` alone: a first load keeps
// showing the spinner, a later one keeps the previous content.
void MyAgency::load()
{
    QPointer<MyAgency> self(this);
    Message::guard(this, Api::get(QStringLiteral("/user/me/agency")), [self](bool ok, const QJsonValue &reply) {
        if (!self || !ok || !reply.isObject())
            return;
        self->m_state = reply.toObject();
        self->redraw();
    });
}

// Common end of accept, decline and leave. A failure, or a reply that is not an object, changes
// nothing and skips `after` as well as the session refresh.
void MyAgency::done(bool ok, const QJsonValue &reply, std::function<void()> after)
{
    if (!ok || !reply.isObject())
        return;
    m_state = reply.toObject();
    redraw();
    // Runs once `m_state` holds the new reply, so the callback can look at the outcome; accept
    // relies on this order.
    if (after)
        after();
    // The user's record follows: agency entries, invitation count, current agency.
    Session::instance()->refresh(this, [](const ApiResult &) {});
}

// Words the question according to whether the user would leave an agency by accepting, then posts
// the answer and lets `done` take over the reply.
void MyAgency::accept(const QJsonObject &invite)
{
    // Gives an empty object both before the first load and when the user has no agency, so one
    // isEmpty() test covers the two cases.
    const QJsonObject current = m_state ? m_state->value(QStringLiteral("agency")).toObject() : QJsonObject();
    const QJsonObject inviting = invite.value(QStringLiteral("agency")).toObject();
    const QString name = myAgencyName(inviting);
    const QString percent = Format::percent(invite.value(QStringLiteral("streamerPercent")));
    // The placeholders differ between the two texts. Without a current agency {1} is the
    // percentage; with one, {1} is the agency being left and the percentage moves to {2}. The
    // argument lists have to follow.
    const QString body = current.isEmpty()
                             ? t(QStringLiteral("Aceitar o convite de {0}? Você fica com {1} de cada presente e a agência acompanha seus ganhos."),
                                 {name, percent})
                             : t(QStringLiteral("Aceitar o convite de {0}? Você sai de {1} e fica com {2} de cada presente."),
                                 {name, myAgencyName(current), percent});
    // The id and name are captured as copies, so the later callbacks do not depend on the `invite`
    // reference.
    const QString id = Agency::textOf(invite, QStringLiteral("id"));
    QPointer<MyAgency> self(this);
    Message::confirm(this, t(QStringLiteral("Aceitar convite")), body, t(QStringLiteral("Aceitar")), [self, id, name](bool yes) {
        if (!yes || !self)
            return;
        Message::guard(self, Api::post(Api::path(QStringLiteral("/user/me/agency/invites/{}/accept"), {id})),
                       [self, name](bool ok, const QJsonValue &reply) {
                           if (!self)
                               return;
                           self->done(ok, reply, [self, name] {
                               // `done` has just filled `m_state`, so it can be dereferenced. The
                               // message appears only if the new state really contains an agency;
                               // a successful reply without one just redraws the page.
                               if (self && self->m_state->value(QStringLiteral("agency")).isObject())
                                   Message::show(self, t(QStringLiteral("Pronto! Agora você faz parte de {0}."), {name}));
                           });
                       });
    });
}

// Follows the same path as accept but gives `done` no follow-up: the redraw from the new state is
// the only feedback on the page.
void MyAgency::decline(const QJsonObject &invite)
{
    const QString id = Agency::textOf(invite, QStringLiteral("id"));
    QPointer<MyAgency> self(this);
    Message::confirm(this, t(QStringLiteral("Recusar convite")),
                     t(QStringLiteral("Recusar o convite de {0}?"), {myAgencyName(invite.value(QStringLiteral("agency")).toObject())}),
                     t(QStringLiteral("Recusar")), [self, id](bool yes) {
                         if (!yes || !self)
                             return;
                         Message::guard(self, Api::post(Api::path(QStringLiteral("/user/me/agency/invites/{}/decline"), {id})),
                                        [self](bool ok, const QJsonValue &reply) {
                                            if (self)
                                                self->done(ok, reply);
                                        });
                     },
                     true);
}

// Needs no id, since the path always means the signed-in user's own agency.
void MyAgency::leave()
{
    const QJsonObject current = m_state ? m_state->value(QStringLiteral("agency")).toObject() : QJsonObject();
    QPointer<MyAgency> self(this);
    Message::confirm(this, t(QStringLiteral("Sair da agência")),
                     t(QStringLiteral("Sair de {0}? A parte da agência nos seus próximos presentes deixa de ir para ela."), {myAgencyName(current)}),
                     t(QStringLiteral("Sair"), {}, "leave"), [self](bool yes) {
                         if (!yes || !self)
                             return;
                         // The DELETE has to answer with the new state as a JSON object. With an
                         // empty reply `done` would return early and the page would go on showing
                         // the agency that was left.
                         Message::guard(self, Api::del(QStringLiteral("/user/me/agency")), [self](bool ok, const QJsonValue &reply) {
                             if (self)
                                 self->done(ok, reply);
                         });
                     },
                     true);
}

// Shared by the invite cards and the current agency card. The caller supplies `line`, because the
// percentage is stored in a different place for each.
QWidget *MyAgency::agencyRow(const QJsonObject &agency, const QString &line)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("myAgencyRow"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(new Avatar({myAgencyName(agency), Agency::textOf(agency, QStringLiteral("logoUrl")), 48, 0}), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(AgencyUi::text(QStringLiteral("myAgencyName"), myAgencyName(agency), AppTheme::body(Tokens::textLg, QFont::Bold)));
    const QJsonValue city = agency.value(QStringLiteral("city"));
    // Only a null or absent city hides this line; an empty string still produces it. The state is
    // appended without a check of its own, so "Recife" and "PE" give "Recife/PE".
    if (!city.isNull() && !city.isUndefined())
        texts->addWidget(AgencyUi::text(QStringLiteral("myAgencyCity"),
                                        Format::shown(city, Format::nameLimit) + QStringLiteral("/") +
                                            Format::shown(agency.value(QStringLiteral("state")), Format::nameLimit),
                                        AppTheme::body(Tokens::textLabel), ColorRole::muted));
    texts->addWidget(AgencyUi::text(QStringLiteral("myAgencyLine"), line, AppTheme::body(Tokens::textLabel), ColorRole::muted));
    h->addLayout(texts, 1);
    return row;
}

// Builds a new content column from `m_state` on each call and swaps it in, rather than updating
// widgets in place. Both ways out call setContent and then emit `changed`, so listeners find the
// new widgets already installed.
void MyAgency::rebuild()
{
    QVBoxLayout *col = nullptr;
    QWidget *content = AgencyUi::column(QStringLiteral("myAgencyColumn"), &col, 12);
    if (!m_state) {
        // Equal stretches above and below keep the spinner vertically centred.
        col->addStretch(1);
        auto *spin = new Spinner(28);
        spin->setObjectName(QStringLiteral("myAgencyLoading"));
        col->addWidget(spin, 0, Qt::AlignHCenter);
        col->addStretch(1);
        setContent(content);
        emit changed();
        return;
    }
    const QList<QJsonObject> invites = Json::maps(m_state->value(QStringLiteral("invites")));
    QPointer<MyAgency> self(this);
    if (!invites.isEmpty()) {
        // A single invite gets the plain title; with three the title reads "Convites (3)". With
        // none, the whole section is left out.
        col->addWidget(new SectionTitle(invites.size() == 1 ? t(QStringLiteral("Convite")) : t(QStringLiteral("Convites ({0})"), {invites.size()})));
        for (const QJsonObject &invite : invites) {
            auto *inner = new QWidget;
            auto *v = new QVBoxLayout(inner);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(12);
            // The offered percentage belongs to the invite, not to the agency object nested in it.
            v->addWidget(agencyRow(invite.value(QStringLiteral("agency")).toObject(), keepsText(invite.value(QStringLiteral("streamerPercent")))));
            auto *buttons = new QHBoxLayout;
            // `invite` is captured by value because the `invites` list is local and gone by the
            // time a button is clicked.
            auto *no = new GhostButton(t(QStringLiteral("Recusar")), [self, invite] {
                if (self)
                    self->decline(invite);
            });
            no->setObjectName(QStringLiteral("inviteDecline"));
            no->setExpand(true);
            auto *yes = new GradientButton(t(QStringLiteral("Aceitar")), [self, invite] {
                if (self)
                    self->accept(invite);
            });
            yes->setObjectName(QStringLiteral("inviteAccept"));
            yes->setExpand(true);
            buttons->addWidget(no, 1);
            buttons->addWidget(yes, 1);
            v->addLayout(buttons);
            auto *card = new Panel(inner);
            card->setObjectName(QStringLiteral("inviteCard"));
            col->addWidget(card);
        }
    }
    col->addWidget(new SectionTitle(t(QStringLiteral("Agência atual"))));
    const QJsonValue agency = m_state->value(QStringLiteral("agency"));
    // Covers a null as well as a missing agency. The hint that invites will show up here is used
    // only when there are none; otherwise the cards above already make that clear, and a shorter
    // text is shown.
    if (!agency.isObject()) {
        col->addWidget(AgencyUi::text(QStringLiteral("myAgencyNone"),
                                      invites.isEmpty() ? t(QStringLiteral("Você não faz parte de uma agência. Quando uma agência convidar você, o "
                                                                           "convite aparece aqui."))
                                                        : t(QStringLiteral("Você ainda não faz parte de uma agência.")),
                                      AppTheme::body(Tokens::textMd), ColorRole::muted));
    } else {
        auto *inner = new QWidget;
        auto *v = new QVBoxLayout(inner);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(12);
        // For the agency the user is already in, the percentage is read from the agency object
        // itself, unlike in the invite cards.
        v->addWidget(agencyRow(agency.toObject(), keepsText(agency.toObject().value(QStringLiteral("streamerPercent")))));
        auto *leave = new GhostButton(t(QStringLiteral("Sair da agência")), [self] {
            if (self)
                self->leave();
        });
        leave->setObjectName(QStringLiteral("myAgencyLeave"));
        leave->setIconGlyph(AgencyIcons::leave);
        v->addWidget(leave, 0, Qt::AlignLeft);
        auto *card = new Panel(inner);
        card->setObjectName(QStringLiteral("myAgencyCard"));
        col->addWidget(card);
    }
    // Takes up the spare height so the cards stay together at the top.
    col->addStretch(1);
    setContent(content);
    emit changed();
}

} // namespace tamvo::app
