/*
 * Shows one agency's registration to a reviewer and sends the decision on it. All that is visible
 * is built by redraw() from three pieces of state: the record, the document links and the flag of
 * a running load. Changes to that state are followed by another redraw() instead of edits to
 * single widgets. The links are fetched by loadDocs() only when asked for; a decision goes from
 * review(), which asks for confirmation or a reason, to decide(), which sends it and passes the
 * returned record to the callback. Replies and dialogs outlive the widget at times, so their
 * handlers hold it through a QPointer.
 */
#include "agency/AgencyReview.h"

#include "agency/AgencyDocs.h"
#include "agency/AgencyRecord.h"
#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "panel/PanelSession.h"
#include "ui/CachedPicture.h"
#include "ui/Message.h"
#include "ui/UiAvatar.h"
#include "ui/UiButtons.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"
#include "wallet/WalletUi.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
// A picture of a document, cropped to fill and rounded; a tap opens it.
QWidget *docPicture(const QString &url, int height, std::function<void()> tap)
{
    // The painter callback fills the rounded box in every state and adds the message only when the
    // picture failed or has no source. The palette is taken from the picture at each paint, so it
    // follows the theme in force there.
    CachedPicture::Look look{CachedPicture::Fit::Fill, Tokens::radiusMd, [](QPainter &p, const CachedPicture &picture) {
        const TamvoPalette &pal = TamvoPalette::of(&picture);
        QPainterPath path;
        path.addRoundedRect(QRectF(picture.rect()), Tokens::radiusMd, Tokens::radiusMd);
        p.fillPath(path, pal.surface2);
        const CachedPicture::State state = picture.state();
        if (state == CachedPicture::State::Failed || state == CachedPicture::State::None) {
            p.setPen(pal.muted);
            p.setFont(AppTheme::body(Tokens::textLabel));
            p.drawText(picture.rect(), Qt::AlignCenter, t(QStringLiteral("Não deu para abrir a imagem.")));
        }
    }};
    auto *picture = new CachedPicture(url, std::move(look));
    picture->setObjectName(QStringLiteral("reviewDocPicture"));
    picture->setFixedHeight(height);
    picture->setTap(std::move(tap));
    return picture;
}

// One line of the block: a check or a warning and a text.
QWidget *reviewFlag(const QString &name, bool ok, bool warn, const QString &text)
{
    auto *row = new QWidget;
    row->setObjectName(name);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(8);
    // `ok` alone picks the icon and its colour; `warn` only decides whether the text takes that
    // colour as well. A passed check is therefore a green icon beside normal text.
    const ColorRole role = ok ? ColorRole::green : ColorRole::yellow;
    h->addWidget(new IconView(ok ? AgencyIcons::checkCircle : AgencyIcons::warning, 18, role), 0, Qt::AlignTop);
    h->addWidget(AgencyUi::text(name + QStringLiteral("Text"), text, AppTheme::body(Tokens::textLabel), warn ? role : ColorRole::text), 1);
    return row;
}

QString reviewText(const QJsonObject &record, const char *key)
{
    return Agency::textOf(record, QLatin1String(key));
}
} // namespace

// The column must exist before redraw() fills it. This first redraw() already emits changed(),
// before a caller has had the chance to connect to it.
AgencyReview::AgencyReview(const QJsonObject &agency, std::function<void(const QJsonObject &)> onChanged, QWidget *parent)
    : QWidget(parent), m_agency(agency), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("agencyReview"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    redraw();
}

void AgencyReview::setAgency(const QJsonObject &agency)
{
    // QJsonObject compares by content, so a reload that brings the same record keeps the present
    // widgets and emits nothing.
    if (agency == m_agency)
        return;
    m_agency = agency;
    redraw();
}

void AgencyReview::loadDocs()
{
    // One request at a time: a second call while the first is under way does nothing.
    if (m_loading)
        return;
    m_loading = true;
    // Shows the spinner in place of the button for as long as the request runs.
    redraw();
    QPointer<AgencyReview> self(this);
    Message::guard(this, Api::get(Api::path(QStringLiteral("/agency/{}/documents"), {reviewText(m_agency, "id")})),
                   [self](bool ok, const QJsonValue &reply) {
                       // The widget may be gone by the time the reply arrives; the QPointer is
                       // null then.
                       if (!self)
                           return;
                       self->m_loading = false;
                       // A failed request or a reply that is no object leaves the links unset, so
                       // the redraw below brings the "Ver documentos" button back for another try.
                       if (ok && reply.isObject())
                           self->m_links = reply.toObject();
                       self->redraw();
                   });
}

// Asks first and sends nothing itself: both ways end in decide(), approval after a plain yes,
// refusal only with a reason.
void AgencyReview::review(bool approve)
{
    QPointer<AgencyReview> self(this);
    if (approve) {
        Message::confirm(this, t(QStringLiteral("Aprovar agência")),
                         t(QStringLiteral("Aprovar {0}? O painel da agência é liberado e ela passa a convidar streamers."),
                           {Format::shown(m_agency.value(QStringLiteral("tradeName")), Format::nameLimit)}),
                         t(QStringLiteral("Aprovar")), [self](bool yes) {
                             if (yes && self)
                                 self->decide(true, {});
                         });
        return;
    }
    auto *holder = new QWidget;
    auto *col = new QVBoxLayout(holder);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(AgencyUi::text(QStringLiteral("refuseText"),
                                  t(QStringLiteral("Diga o que precisa ser corrigido. A pessoa recebe este texto por e-mail e no app, corrige e "
                                                   "envia de novo.")),
                                  AppTheme::body(Tokens::textMd), ColorRole::muted));
    auto *reason = new QPlainTextEdit;
    reason->setObjectName(QStringLiteral("refuseReason"));
    reason->setPlaceholderText(t(QStringLiteral("Ex.: o contrato social está ilegível.")));
    // Room for four lines of text, plus 14 pixels for the frame and margins.
    reason->setFixedHeight(QFontMetrics(reason->font()).lineSpacing() * 4 + 14);
    QObject::connect(reason, &QPlainTextEdit::textChanged, reason, [reason] {
        // Keeps the reason to 500 UTF-16 units by cutting at the end: pasting 520 into an empty
        // field leaves the first 500, and one character typed at the start of a full text pushes
        // the last one out.
        if (reason->toPlainText().size() > 500) {
            // setPlainText() changes the text again; blocking the signals keeps this handler from
            // being called for its own change.
            const QSignalBlocker block(reason);
            reason->setPlainText(reason->toPlainText().left(500));
            // setPlainText() puts the cursor back at the start, so it is moved to the end for
            // typing to go on.
            reason->moveCursor(QTextCursor::End);
        }
    });
    col->addWidget(reason);
    AgencyUi::formDialog(this, QStringLiteral("refuseDialog"), t(QStringLiteral("Recusar cadastro")), {holder}, t(QStringLiteral("Recusar")),
                         TamvoPalette::brandRed(), [self, reason](bool yes) {
                             if (!yes || !self)
                                 return;
                             // The field belongs to the dialog, which still exists while its
                             // finished handler runs, so the plain pointer can be read here.
                             const QString why = reason->toPlainText().trimmed();
                             // Trimmed first, so a reason made of spaces counts as empty and no
                             // refusal is sent.
                             if (why.isEmpty()) {
                                 Message::show(self, t(QStringLiteral("Informe o motivo da recusa")), true);
                                 return;
                             }
                             self->decide(false, why);
                         });
    // Possible here because formDialog() returns while the dialog is open.
    reason->setFocus();
}

// An approval sends only `approve: true`; a refusal sends `approve: false` together with the
// reason, which review() has already checked to be filled.
void AgencyReview::decide(bool approve, const QString &reason)
{
    QJsonObject body{{QStringLiteral("approve"), approve}};
    if (!approve)
        body.insert(QStringLiteral("reason"), reason);
    QPointer<AgencyReview> self(this);
    Message::guard(this, Api::put(Api::path(QStringLiteral("/agency/{}/review"), {reviewText(m_agency, "id")}), body),
                   [self, approve](bool ok, const QJsonValue &reply) {
                       // On failure the record and the widgets stay as they are, so the same
                       // buttons can be used again.
                       if (!self || !ok)
                           return;
                       refreshPendingAgencies();
                       // The record in the reply goes to the callback only; this widget keeps
                       // showing its old one until setAgency() is called.
                       if (reply.isObject() && self->m_onChanged)
                           self->m_onChanged(reply.toObject());
                       // Checked again because the callback may have led to the removal of this
                       // widget.
                       if (self)
                           Message::show(self, approve ? t(QStringLiteral("Agência aprovada!"))
                                                       : t(QStringLiteral("Cadastro recusado. A pessoa foi avisada.")));
                   });
}

// Ends in one of three forms: a red note when the record does not list the document as attached, a
// plain "Anexado" when it does but no link is held, and a picture or PDF button once there is a
// link.
QWidget *AgencyReview::doc(const QString &kind, const QString &label)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("reviewDoc_") + kind);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(6);
    col->addWidget(AgencyUi::text(QStringLiteral("reviewDocLabel"), label, AppTheme::body(Tokens::textMd, QFont::Bold)));
    // Whether a document exists is read from the record, not from the links, so it can be told
    // before any link is loaded.
    const bool attached = Agency::isSet(m_agency.value(QStringLiteral("documents")).toObject().value(kind));
    // Before loading this is null, and for a kind absent from the loaded reply it is undefined;
    // neither is an object, so both end in "Anexado".
    const QJsonValue link = m_links ? m_links->value(kind) : QJsonValue();
    if (!attached) {
        auto *none = AgencyUi::text(QStringLiteral("reviewDocMissing"), t(QStringLiteral("Não anexado")), AppTheme::body(Tokens::textLabel),
                                    ColorRole::custom);
        none->setRole(ColorRole::custom, TamvoPalette::brandRed());
        col->addWidget(none);
        return box;
    }
    if (!link.isObject()) {
        col->addWidget(AgencyUi::text(QStringLiteral("reviewDocAttached"), t(QStringLiteral("Anexado")), AppTheme::body(Tokens::textLabel),
                                      ColorRole::muted));
        return box;
    }
    QPointer<AgencyReview> self(this);
    const QString id = reviewText(m_agency, "id");
    // A copy for the handler, which hands it to openDocument() so that the reply already held is
    // used and not requested again.
    const auto links = m_links;
    auto open = [self, id, kind, links] {
        if (self)
            AgencyDocs::openDocument(self, id, kind, links);
    };
    const QJsonObject entry = link.toObject();
    if (Agency::isSet(entry.value(QStringLiteral("image")))) {
        // The selfie gets more height, 260 against 170 pixels for the other pictures.
        col->addWidget(docPicture(Agency::textOf(entry, QStringLiteral("url")), kind == QLatin1String("selfie") ? 260 : 170, open));
    } else {
        auto *pdf = new GhostButton(t(QStringLiteral("Abrir PDF")), open);
        pdf->setObjectName(QStringLiteral("reviewDocPdf"));
        pdf->setIconGlyph(AgencyIcons::pdf);
        col->addWidget(pdf, 0, Qt::AlignLeft);
    }
    return box;
}

// Clears the column and builds it anew, so nothing typed or selected in its widgets would survive.
// Whatever has to last from one pass to the next belongs in a member.
void AgencyReview::redraw()
{
    clearLayout(m_column);
    const QJsonObject &r = m_agency;
    // A status that is no string becomes empty here and matches none of the comparisons below, so
    // neither a reason nor buttons appear.
    const QString status = r.value(QStringLiteral("status")).toString();
    m_column->addWidget(new SectionTitle(t(QStringLiteral("Cadastro")), new AgencyStatusChip(r.value(QStringLiteral("status")))));
    const QString reason = Format::shown(r.value(QStringLiteral("rejectReason")), Format::noteLimit);
    // The reason is tied to the refused state: one still present in a record with another status
    // is not shown.
    if (status == QLatin1String("REJECTED") && !reason.isEmpty()) {
        auto *why = AgencyUi::text(QStringLiteral("reviewReason"), t(QStringLiteral("Motivo da recusa: {0}"), {reason}),
                                   AppTheme::body(Tokens::textMd), ColorRole::custom);
        why->setRole(ColorRole::custom, TamvoPalette::brandRed());
        m_column->addWidget(why);
    }
    m_column->addWidget(new Panel(new AgencyCompany(r)));

    const QJsonObject owner = r.value(QStringLiteral("owner")).toObject();
    auto *who = new QWidget;
    auto *whoCol = new QVBoxLayout(who);
    whoCol->setContentsMargins(0, 0, 0, 0);
    whoCol->setSpacing(6);
    whoCol->addWidget(AgencyUi::text(QStringLiteral("reviewWhoHead"), t(QStringLiteral("Quem cadastrou")), AppTheme::body(Tokens::textSm),
                                     ColorRole::dim));
    auto *person = new QHBoxLayout;
    person->setSpacing(12);
    // The owner's texts as the card shows them.
    const auto shown = [&owner](const char *key, int limit) { return Format::shown(owner.value(QLatin1String(key)), limit); };
    person->addWidget(new Avatar({shown("nickname", Format::nameLimit), reviewText(owner, "pictureUrl"), 44, 0}), 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(AgencyUi::text(QStringLiteral("reviewOwnerName"), shown("name", Format::nameLimit), AppTheme::body(Tokens::textMd, QFont::Bold)));
    lines->addWidget(AgencyUi::text(QStringLiteral("reviewOwnerLine"),
                                    QStringLiteral("@") + shown("username", Format::nameLimit) + QStringLiteral(" · ") + shown("email", Format::emailLimit),
                                    AppTheme::body(Tokens::textLabel), ColorRole::muted));
    // The phone is optional and gets no empty line when missing.
    if (const QString phone = shown("phone", Format::keyLimit); !phone.isEmpty())
        lines->addWidget(AgencyUi::text(QStringLiteral("reviewOwnerPhone"), phone, AppTheme::body(Tokens::textLabel), ColorRole::muted));
    person->addLayout(lines, 1);
    whoCol->addLayout(person);
    // Three outcomes: true gives a green check, false a warning that the name is not among the
    // partners, and anything else, such as null or a missing key, a warning that no comparison was
    // possible.
    const QJsonValue inCompany = r.value(QStringLiteral("ownerInCompany"));
    if (inCompany.isBool() && inCompany.toBool())
        whoCol->addWidget(reviewFlag(QStringLiteral("reviewPartner"), true, false, t(QStringLiteral("O nome da conta aparece entre os sócios da empresa."))));
    else if (inCompany.isBool())
        whoCol->addWidget(reviewFlag(QStringLiteral("reviewPartner"), false, true,
                                     t(QStringLiteral("O nome da conta não aparece entre os sócios na Receita. Confira no contrato social."))));
    else
        whoCol->addWidget(reviewFlag(QStringLiteral("reviewPartner"), false, true, t(QStringLiteral("Não deu para comparar o nome da conta com os sócios."))));
    const QJsonValue verified = owner.value(QStringLiteral("emailVerified"));
    // Only an explicit false warns; a missing or null value says nothing about the address, so no
    // line is added.
    if (verified.isBool() && !verified.toBool())
        whoCol->addWidget(reviewFlag(QStringLiteral("reviewEmail"), false, true, t(QStringLiteral("O e-mail da conta ainda não foi confirmado."))));
    m_column->addWidget(new Panel(who));

    auto *docs = new QWidget;
    auto *docsCol = new QVBoxLayout(docs);
    docsCol->setContentsMargins(0, 0, 0, 0);
    docsCol->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->addWidget(AgencyUi::text(QStringLiteral("reviewDocsHead"), t(QStringLiteral("Documentos e selfie")), AppTheme::body(Tokens::textSm),
                                   ColorRole::dim),
                    1);
    // Once links are held there is nothing left to ask for, and both the control and the note
    // under it disappear.
    if (!m_links) {
        QPointer<AgencyReview> self(this);
        QWidget *see = m_loading ? static_cast<QWidget *>(new Spinner(16))
                                 : AgencyUi::textButton(QStringLiteral("reviewSeeDocs"), t(QStringLiteral("Ver documentos")), AgencyIcons::eye,
                                                        [self] {
                                                            if (self)
                                                                self->loadDocs();
                                                        });
        // The button already got its name from textButton(); the spinner needs one of its own.
        if (m_loading)
            see->setObjectName(QStringLiteral("reviewDocsLoading"));
        head->addWidget(see);
    }
    docsCol->addLayout(head);
    // The note tells the reviewer beforehand that opening documents is recorded. This is why the
    // request waits for the click and must not be started by redraw() itself.
    if (!m_links)
        docsCol->addWidget(AgencyUi::text(QStringLiteral("reviewDocsNote"), t(QStringLiteral("Abrir os documentos fica registrado no seu nome.")),
                                          AppTheme::body(Tokens::textSm), ColorRole::dim));
    docsCol->addWidget(doc(QStringLiteral("contract"), t(QStringLiteral("Contrato social"))));
    docsCol->addWidget(doc(QStringLiteral("cnpjCard"), t(QStringLiteral("Cartão CNPJ"))));
    docsCol->addWidget(doc(QStringLiteral("selfie"), t(QStringLiteral("Selfie"))));
    // The line about proof of life makes sense only with a selfie attached. A `selfieLive` that is
    // missing or not exactly true is shown as a simple photo, never as proven.
    if (Agency::isSet(r.value(QStringLiteral("documents")).toObject().value(QStringLiteral("selfie")))) {
        const QString when = Format::dateTime(r.value(QStringLiteral("selfieAt")));
        if (Agency::isSet(r.value(QStringLiteral("selfieLive"))))
            docsCol->addWidget(reviewFlag(QStringLiteral("reviewSelfie"), true, false, t(QStringLiteral("Selfie com prova de vida feita no app ({0})."), {when})));
        else
            docsCol->addWidget(reviewFlag(QStringLiteral("reviewSelfie"), false, true, t(QStringLiteral("Selfie sem prova de vida: foto simples ({0})."), {when})));
    }
    m_column->addWidget(new Panel(docs));

    // A refused registration can still be approved, so it keeps the approve button but not the
    // refuse one; a pending one has both. In other states, such as DRAFT or APPROVED, there is
    // nothing to decide and no buttons are made.
    if (status == QLatin1String("PENDING") || status == QLatin1String("REJECTED")) {
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        QPointer<AgencyReview> self(this);
        if (status == QLatin1String("PENDING")) {
            auto *refuse = new GhostButton(t(QStringLiteral("Recusar")), [self] {
                if (self)
                    self->review(false);
            });
            refuse->setObjectName(QStringLiteral("reviewRefuse"));
            refuse->setIconGlyph(AgencyIcons::close);
            refuse->setColorRole(ColorRole::custom, TamvoPalette::brandRed());
            buttons->addWidget(refuse);
        }
        auto *approve = new GradientButton(t(QStringLiteral("Aprovar agência")), [self] {
            if (self)
                self->review(true);
        });
        approve->setObjectName(QStringLiteral("reviewApprove"));
        approve->setIconGlyph(AgencyIcons::verified);
        buttons->addWidget(approve, 1);
        m_column->addLayout(buttons);
    }
    // Emitted last, when the new widgets are in the column, and on every pass, including the one
    // that only shows the spinner.
    emit changed();
}

} // namespace tamvo::app
