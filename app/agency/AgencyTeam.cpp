// The team, streamer and invite operations of the agency page.
#include "agency/AgencyDetail.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "ui/Message.h"
#include "ui/UiFields.h"
#include "ui/UiText.h"

#include <QCheckBox>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

namespace tamvo::app {

namespace {
// Takes the object that holds the nickname directly: a streamer entry is passed as it is, while
// for members and invites the caller passes the nested `user` object. When that nested object is
// missing, toObject() gives an empty one, so Format::shown receives an undefined value instead of
// the lookup failing.
QString nicknameOf(const QJsonObject &entry)
{
    return Format::shown(entry.value(QStringLiteral("nickname")), Format::nameLimit);
}
} // namespace

// Builds the form first and hands it to formDialog. The request is put together only in the answer
// callback, from what the widgets hold at that moment.
void AgencyDetail::addMember()
{
    auto *holder = new QWidget;
    auto *col = new QVBoxLayout(holder);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto *login = new Field({.label = t(QStringLiteral("E-mail, telefone ou @ da pessoa")), .prefixIcon = AgencyIcons::addPerson});
    login->setObjectName(QStringLiteral("memberLogin"));
    col->addWidget(login);
    // The order matters: the callback reads the boxes by position, so index 0 must stay
    // canFinance, 1 canWithdraw and 2 canStreamers. A flag inserted or moved here needs the same
    // change in the body below.
    const QList<std::pair<QString, const char *>> flags{{QStringLiteral("canFinance"), "Ver financeiro e painel"},
                                                         {QStringLiteral("canWithdraw"), "Pedir saque"},
                                                         {QStringLiteral("canStreamers"), "Acompanhar streamers"}};
    QList<QCheckBox *> boxes;
    for (const auto &[flag, label] : flags) {
        auto *box = new QCheckBox(t(QString::fromUtf8(label)));
        box->setObjectName(QStringLiteral("memberFlag_") + flag);
        col->addWidget(box);
        boxes << box;
    }
    // The answer comes after this method has returned, and the page may be gone by then; the
    // guarded pointer turns null in that case.
    QPointer<AgencyDetail> self(this);
    // `login` and `boxes` are captured as plain pointers, so the callback has to run while the
    // form's widgets still exist.
    AgencyUi::formDialog(this, QStringLiteral("addMemberDialog"), t(QStringLiteral("Adicionar à equipe")), {holder},
                         t(QStringLiteral("Adicionar")), TamvoPalette::of(this).yellow, [self, login, boxes](bool yes) {
                             if (!yes || !self)
                                 return;
                             // The login goes as typed: the service decides what it accepts.
                             const QJsonObject body{{QStringLiteral("login"), login->text()},
                                                    {QStringLiteral("canFinance"), boxes.at(0)->isChecked()},
                                                    {QStringLiteral("canWithdraw"), boxes.at(1)->isChecked()},
                                                    {QStringLiteral("canStreamers"), boxes.at(2)->isChecked()}};
                             // All three flags are sent even when unticked, as false, so a new
                             // member's rights are stated in full.
                             self->mutate(Api::post(Api::path(QStringLiteral("/agency/{}/members"), {self->m_id}), body));
                         });
}

// Sends only the flag that changed: `flag` "canFinance" with `value` true gives the body
// {"canFinance": true}. The other rights are not part of the request.
void AgencyDetail::setMember(const QJsonObject &member, const QString &flag, bool value)
{
    mutate(Api::put(Api::path(QStringLiteral("/agency/{}/members/{}"), {m_id, Agency::textOf(member, QStringLiteral("id"))}),
                    {{flag, value}}));
}

// Asks first and deletes only on yes. The member's id forms the path, while the name in the
// question comes from the nested `user` object.
void AgencyDetail::removeMember(const QJsonObject &member)
{
    QPointer<AgencyDetail> self(this);
    // Copied out now because `member` is a reference that need not outlive this call, while the
    // callback runs later.
    const QString memberId = Agency::textOf(member, QStringLiteral("id"));
    Message::confirm(this, t(QStringLiteral("Remover da equipe")),
                     t(QStringLiteral("Remover {0} da agência?"), {nicknameOf(member.value(QStringLiteral("user")).toObject())}),
                     t(QStringLiteral("Remover")), [self, memberId](bool yes) {
                         if (yes && self)
                             self->mutate(Api::del(Api::path(QStringLiteral("/agency/{}/members/{}"), {self->m_id, memberId})));
                     },
                     true);
}

// Works like addMember with a single field, but checks the input before sending and passes mutate
// a follow-up that shows the confirmation message.
void AgencyDetail::inviteStreamer()
{
    auto *holder = new QWidget;
    auto *col = new QVBoxLayout(holder);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(AgencyUi::text(QStringLiteral("inviteNote"),
                                  t(QStringLiteral("O streamer recebe o convite e só entra na agência se aceitar. A partir daí, a parte da agência "
                                                   "nos presentes dele vem para cá.")),
                                  AppTheme::body(Tokens::textMd), ColorRole::muted));
    auto *login = new Field({.label = t(QStringLiteral("@, e-mail ou telefone")), .prefixIcon = AgencyIcons::addPerson});
    login->setObjectName(QStringLiteral("inviteLogin"));
    col->addWidget(login);
    QPointer<AgencyDetail> self(this);
    AgencyUi::formDialog(this, QStringLiteral("inviteDialog"), t(QStringLiteral("Convidar streamer")), {holder}, t(QStringLiteral("Convidar")),
                         TamvoPalette::of(this).yellow, [self, login](bool yes) {
                             if (!yes || !self)
                                 return;
                             // Surrounding spaces are dropped, so "  @ana " is sent as "@ana".
                             // Input made only of spaces becomes empty and ends here, with no
                             // request and no message.
                             const QString who = login->text().trimmed();
                             if (who.isEmpty())
                                 return;
                             // The follow-up tests `self` again because it is run separately from
                             // the dialog's answer, and the page can be destroyed in between.
                             self->mutate(Api::post(Api::path(QStringLiteral("/agency/{}/streamers"), {self->m_id}), {{QStringLiteral("login"), who}}),
                                          [self] {
                                              if (self)
                                                  Message::show(self, t(QStringLiteral("Convite enviado! Avisamos quando o streamer responder.")));
                                          });
                         });
}

// Unlike a member or an invite, a streamer entry carries its nickname and id at the top level, so
// both are read straight from `streamer`.
void AgencyDetail::removeStreamer(const QJsonObject &streamer)
{
    QPointer<AgencyDetail> self(this);
    const QString userId = Agency::textOf(streamer, QStringLiteral("id"));
    Message::confirm(this, t(QStringLiteral("Tirar da agência")),
                     t(QStringLiteral("Tirar {0} da agência? A parte da agência nos próximos presentes dele deixa de vir para cá."),
                       {nicknameOf(streamer)}),
                     t(QStringLiteral("Tirar")), [self, userId](bool yes) {
                         if (yes && self)
                             self->mutate(Api::del(Api::path(QStringLiteral("/agency/{}/streamers/{}"), {self->m_id, userId})));
                     },
                     true);
}

// The path takes the id of the invite itself, not that of the invited user; the nested `user`
// object serves only for the name in the question.
void AgencyDetail::cancelInvite(const QJsonObject &invite)
{
    QPointer<AgencyDetail> self(this);
    const QString inviteId = Agency::textOf(invite, QStringLiteral("id"));
    Message::confirm(this, t(QStringLiteral("Cancelar convite")),
                     t(QStringLiteral("Cancelar o convite para {0}?"), {nicknameOf(invite.value(QStringLiteral("user")).toObject())}),
                     t(QStringLiteral("Cancelar convite")), [self, inviteId](bool yes) {
                         // `m_id` is read through `self` when the answer arrives, whereas the
                         // invite's id was fixed when the question was opened.
                         if (yes && self)
                             self->mutate(Api::del(Api::path(QStringLiteral("/agency/{}/invites/{}"), {self->m_id, inviteId})));
                     },
                     true);
}

} // namespace tamvo::app
