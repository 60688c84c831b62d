/*
 * Takes an agency's registration from the CNPJ form to the approved state within one page. view()
 * works out the screen from the id, the record and the busy flag, and rebuild() makes fresh
 * content for it around form fields that are kept. The user's path is lookup(), start(), the
 * uploads and submit(). Replies that carry a registration pass through apply(), which replaces the
 * record and the id, so it is the status in a reply that moves the page on. Callbacks hold the
 * page through a QPointer because it can be closed before they run.
 */
#include "agency/AgencySignup.h"

#include "accounts/EmailVerify.h"
#include "agency/AgencyDocs.h"
#include "agency/SelfieCapture.h"
#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "panel/Panels.h"
#include "ui/Message.h"
#include "ui/Navigator.h"
#include "ui/Refresh.h"
#include "ui/UiButtons.h"
#include "ui/UiFields.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"
#include "wallet/WalletUi.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
constexpr int kSignupWidth = 620;

// Keeps ASCII digits and drops the rest, so "27.865.757/0001-02" becomes "27865757000102".
// isDigit() alone would also let through the digits of other scripts.
QString digitsOf(const QString &text)
{
    QString d;
    for (const QChar c : text)
        if (c.isDigit() && c.unicode() < 128)
            d += c;
    return d;
}

// A record with no documents gives an empty object here, so the lookup ends in an undefined value
// instead of failing.
bool attached(const QJsonObject &record, const char *kind)
{
    return Agency::isSet(record.value(QStringLiteral("documents")).toObject().value(QLatin1String(kind)));
}

// The holder must already have a layout. The name matters as well: field() finds the form's fields
// by it.
Field *signupField(QWidget *holder, const QString &name, const QString &label, char16_t icon, Qt::InputMethodHints keyboard)
{
    auto *f = new Field({.label = label, .keyboard = keyboard, .prefixIcon = icon}, holder);
    f->setObjectName(name);
    holder->layout()->addWidget(f);
    return f;
}
} // namespace

// Progress comes in one of two forms: a count of finished steps, or a list with a flag for each
// step that overrides the count when it is not empty. The height leaves room for the labels, which
// end at 14 + 13 + 6 + 18 = 51.
AgencySteps::AgencySteps(int current, const QList<bool> &done, QWidget *parent)
    : QWidget(parent), m_current(current), m_done(done)
{
    setObjectName(QStringLiteral("agencySteps"));
    setMinimumHeight(58);
}

// With an empty list, a current of 3 makes steps 0, 1 and 2 done. A list may have gaps, and a step
// past its end counts as not done. The step must not be negative.
bool AgencySteps::isDone(int step) const
{
    if (!m_done.isEmpty())
        return step < m_done.size() && m_done.at(step);
    return step < m_current;
}

void AgencySteps::paintEvent(QPaintEvent *)
{
    const TamvoPalette &pal = TamvoPalette::of(this);
    const QStringList labels{t(QStringLiteral("Empresa")), t(QStringLiteral("Documentos")), t(QStringLiteral("Selfie")),
                             t(QStringLiteral("Análise"))};
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The width is split into four equal columns with a circle in the middle of each: at 620 wide
    // a column is 155 and the circle of step 1 is centred on 232.5. The extra 1 in cy keeps the
    // outline off the widget's top edge.
    const qreal col = width() / 4.0;
    const qreal r = 13;
    const qreal cy = r + 1;
    QColor lit = pal.orange;
    lit.setAlphaF(0.5);
    for (int n = 0; n < 4; ++n) {
        const qreal cx = col * n + col / 2;
        const bool done = isDone(n);
        // Half-lines: left of the first and right of the last stay transparent.
        if (n > 0) {
            // A connector is two half-lines that meet on the column border, drawn by the two
            // neighbouring steps. This left half lights up if either step is done, the right half
            // below only if its own step is. With step 0 done and step 1 open the whole connector
            // is lit; the other way round only the half next to step 1 is.
            p.setPen(QPen(done || isDone(n - 1) ? lit : pal.border, 2));
            p.drawLine(QPointF(col * n, cy), QPointF(cx - r - 2, cy));
        }
        if (n < 3) {
            p.setPen(QPen(done ? lit : pal.border, 2));
            p.drawLine(QPointF(cx + r + 2, cy), QPointF(col * (n + 1), cy));
        }
        const QRectF circle(cx - r, cy - r, 2 * r, 2 * r);
        if (done) {
            p.setPen(Qt::NoPen);
            p.setBrush(TamvoPalette::brandGradient().over(circle));
            p.drawEllipse(circle);
            // Text is drawn with the pen, so the NoPen used for the filled circle has to be
            // replaced before the check mark.
            p.setPen(Qt::white);
            p.setFont(AppTheme::icon(16));
            p.drawText(circle, Qt::AlignCenter, QString(QChar(AgencyIcons::check)));
        } else {
            p.setPen(QPen(pal.border, 1));
            p.setBrush(pal.surface2);
            p.drawEllipse(circle);
            p.setPen(pal.muted);
            p.setFont(AppTheme::body(12, QFont::Bold));
            p.drawText(circle, Qt::AlignCenter, QString::number(n + 1));
        }
        p.setFont(AppTheme::body(Tokens::textSm, done ? QFont::Bold : QFont::Normal));
        p.setPen(done ? pal.text : pal.muted);
        // Leaves 2 pixels free on both sides, so neighbouring labels can't touch; a longer
        // translation is cut with an ellipsis.
        const QRectF labelBox(col * n + 2, cy + r + 6, col - 4, 18);
        p.drawText(labelBox, Qt::AlignHCenter | Qt::AlignTop,
                   p.fontMetrics().elidedText(labels.at(n), Qt::ElideRight, int(labelBox.width())));
    }
}

// An id that was passed in wins without being looked up in the list. Otherwise the first agency
// that the user owns and that is not approved is resumed: with 7 approved and 8 pending, the
// result is "8". Approved ones are passed over, so their owner gets an empty form for another
// agency.
std::optional<QString> AgencySignup::chooseId(const QString &given, const QList<QJsonObject> &agencies)
{
    if (!given.isEmpty())
        return given;
    for (const QJsonObject &a : agencies) {
        const QJsonValue status = a.value(QStringLiteral("status"));
        // An entry without a status has to be skipped here, as its empty text would otherwise pass
        // for "not approved" below.
        if (a.value(QStringLiteral("role")).toString() != QLatin1String("OWNER") || status.isNull() || status.isUndefined())
            continue;
        if (status.toString() != QLatin1String("APPROVED"))
            return Agency::textOf(a, QStringLiteral("id"));
    }
    return std::nullopt;
}

// The form widgets must exist before rebuild(), which moves them about, and the id must be chosen
// before it, since view() depends on it. load() comes last and switches the page to its loading
// state.
AgencySignup::AgencySignup(const QString &agencyId, QWidget *parent)
    : AgencyPage(t(QStringLiteral("Cadastro da agência")), kSignupWidth,
                 [this] {
                     // Pull-to-refresh: a load when there is a registration, else nothing.
                     if (m_id)
                         load();
                 },
                 parent)
{
    setObjectName(QStringLiteral("agencySignup"));
    // The form's fields outlive every redraw, so typing is never lost.
    m_form = new QWidget(this);
    m_form->setObjectName(QStringLiteral("signupForm"));
    m_form->hide();
    auto *formCol = new QVBoxLayout(m_form);
    formCol->setContentsMargins(0, 0, 0, 0);
    formCol->setSpacing(12);
    auto *search = new QToolButton;
    search->setObjectName(QStringLiteral("signupSearch"));
    search->setToolTip(t(QStringLiteral("Buscar dados do CNPJ")));
    search->setAutoRaise(true);
    search->setFont(AppTheme::icon(20));
    search->setText(QString(QChar(AgencyIcons::search)));
    search->setCursor(Qt::PointingHandCursor);
    connect(search, &QToolButton::clicked, this, [this] { lookup(); });
    auto *cnpj = new Field({.label = QStringLiteral("CNPJ"), .keyboard = Qt::ImhDigitsOnly, .prefixIcon = AgencyIcons::business,
                            .maxLength = 14, .suffix = search, .submit = [this] { lookup(); }},
                           m_form);
    cnpj->setObjectName(QStringLiteral("signupCnpj"));
    // The pattern accepts fewer than 14 digits so that a number can be typed one digit at a time.
    // The exact length is checked in lookup().
    cnpj->lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,14}")), cnpj));
    formCol->addWidget(cnpj);
    // The three contact fields share one widget, so formView() can move them below the company
    // card in one go and rebuild() can bring them back.
    auto *contact = new QWidget(m_form);
    m_contact = contact;
    contact->setObjectName(QStringLiteral("signupContact"));
    auto *contactCol = new QVBoxLayout(contact);
    contactCol->setContentsMargins(0, 0, 0, 0);
    contactCol->setSpacing(12);
    signupField(contact, QStringLiteral("signupTradeName"), t(QStringLiteral("Nome fantasia")), AgencyIcons::shop, Qt::ImhNone);
    signupField(contact, QStringLiteral("signupEmail"), t(QStringLiteral("E-mail da agência")), AgencyIcons::mail, Qt::ImhEmailCharactersOnly);
    signupField(contact, QStringLiteral("signupPhone"), t(QStringLiteral("Telefone com DDD")), AgencyIcons::phone, Qt::ImhDialableCharactersOnly);
    formCol->addWidget(contact);

    m_id = chooseId(agencyId, Session::instance()->agencies());
    rebuild();
    if (m_id)
        load();
}

// The search goes through the page's whole widget tree and gives null for a name that is not
// there.
Field *AgencySignup::field(const QString &name) const
{
    // The form's fields move between the form and the page's column.
    return findChild<Field *>(name);
}

// The order of the tests matters. An id without a record means a load is running or has failed, so
// Retry is simply "not busy and still nothing". Once a record is there, a reload keeps the current
// view instead of falling back to Loading. Statuses other than PENDING and APPROVED, REJECTED
// among them, lead to the checklist, where the owner can still change things.
AgencySignup::View AgencySignup::view() const
{
    if (m_id && !m_record)
        return m_busy ? View::Loading : View::Retry;
    if (!m_record)
        return View::Form;
    const QString status = m_record->value(QStringLiteral("status")).toString();
    if (status == QLatin1String("PENDING"))
        return View::Waiting;
    if (status == QLatin1String("APPROVED"))
        return View::Approved;
    return View::Checklist;
}

// The reply replaces the record as a whole, so it must be a full registration with its id. This is
// also how a newly created registration gets its id. A reply that is not an object leaves both
// values as they were.
void AgencySignup::apply(const QJsonValue &reply)
{
    if (!reply.isObject())
        return;
    m_record = reply.toObject();
    m_id = Agency::textOf(*m_record, QStringLiteral("id"));
}

void AgencySignup::load()
{
    if (!m_id)
        return;
    // Reading a registration changes nothing the user owns, so the session is not refreshed.
    busyCall(Api::get(Api::path(QStringLiteral("/agency/{}"), {*m_id})), false);
}

// The shared path of load(), start() and submit(). The flag is set before the first redraw so that
// the view built then shows the wait. A failed call only clears the flag and leaves the old record
// in place.
void AgencySignup::busyCall(ApiCall *call, bool refreshSession)
{
    m_busy = true;
    redraw();
    QPointer<AgencySignup> self(this);
    Message::guard(this, call, [self, refreshSession](bool ok, const QJsonValue &reply) {
        if (!self)
            return;
        self->m_busy = false;
        if (ok) {
            self->apply(reply);
            // A new or submitted registration changes what the session's user owns.
            if (refreshSession)
                Session::instance()->refresh(self, [](const ApiResult &) {});
        }
        // Runs after failures too, and after m_busy is cleared; otherwise the page would stay on
        // its loading state.
        self->redraw();
    });
}

// Fills in the company from its CNPJ. The busy flag keeps a second lookup and start() out while
// the reply is awaited. What happens next hangs on candidate: an object becomes the new company,
// an empty one leaves the earlier company and the typed contact untouched.
void AgencySignup::lookup()
{
    if (m_busy)
        return;
    const QString digits = digitsOf(field(QStringLiteral("signupCnpj"))->text());
    if (digits.size() != 14) {
        Message::show(this, t(QStringLiteral("Digite os 14 números do CNPJ")), true);
        return;
    }
    m_busy = true;
    redraw();
    QPointer<AgencySignup> self(this);
    Api::get(Api::path(QStringLiteral("/agency/cnpj/{}"), {digits}))->then(this, [self, digits](const ApiResult &r) {
        if (!self)
            return;
        // This bare object is what remains when the lookup service is down, so the owner can go on
        // and type the rest by hand.
        QJsonObject candidate{{QStringLiteral("cnpj"), digits}};
        if (r.ok() && r.value().isObject()) {
            candidate = r.value().toObject();
            // A warning only: the company is still taken over and the owner can continue.
            if (!Agency::isSet(candidate.value(QStringLiteral("active"))))
                Message::show(self, t(QStringLiteral("Atenção: este CNPJ não está ativo na Receita Federal.")), true);
        } else if (r.ok()) {
            // A reply that is not a map tells nothing: the earlier result stays.
            candidate = {};
        } else {
            Message::error(self, r.error());
            // 503 means the service is unavailable, which says nothing about the number, so the
            // bare CNPJ is kept. With other errors the candidate is emptied and the lookup changes
            // nothing.
            if (r.error().status() != 503)
                candidate = {};
        }
        self->m_busy = false;
        if (!candidate.isEmpty()) {
            self->m_company = candidate;
            // A successful lookup writes over whatever was typed in the three contact fields.
            self->field(QStringLiteral("signupTradeName"))->setText(Agency::textOf(candidate, QStringLiteral("tradeName")));
            self->field(QStringLiteral("signupEmail"))->setText(Agency::textOf(candidate, QStringLiteral("email")));
            self->field(QStringLiteral("signupPhone"))->setText(Agency::textOf(candidate, QStringLiteral("phone")));
        }
        self->redraw();
    });
}

// Creates the registration from the looked-up company and the contact fields. Its reply brings the
// record and id, which take the page from the form to the view for the new status.
void AgencySignup::start()
{
    if (m_busy || !m_company)
        return;
    const QString corporate = Agency::textOf(*m_company, QStringLiteral("corporateName"));
    const QString trade = field(QStringLiteral("signupTradeName"))->text();
    // The number comes from the looked-up company and not from the field, which may have been
    // edited since. That keeps number and company name together.
    const QJsonObject body{{QStringLiteral("cnpj"), Agency::textOf(*m_company, QStringLiteral("cnpj"))},
                           {QStringLiteral("corporateName"), corporate.isEmpty() ? trade : corporate},
                           {QStringLiteral("tradeName"), trade},
                           {QStringLiteral("email"), field(QStringLiteral("signupEmail"))->text()},
                           {QStringLiteral("phone"), field(QStringLiteral("signupPhone"))->text()}};
    busyCall(Api::post(QStringLiteral("/agency"), body), true);
}

// Edits the contact in a dialog of its own, filled from the record. These fields have other names
// than the form's, so field() can't mix them up.
void AgencySignup::editContact()
{
    if (!m_record || !m_id)
        return;
    auto *holder = new QWidget;
    auto *col = new QVBoxLayout(holder);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    Field *trade = signupField(holder, QStringLiteral("contactTradeName"), t(QStringLiteral("Nome fantasia")), 0, Qt::ImhNone);
    Field *email = signupField(holder, QStringLiteral("contactEmail"), t(QStringLiteral("E-mail da agência")), 0, Qt::ImhEmailCharactersOnly);
    Field *phone = signupField(holder, QStringLiteral("contactPhone"), t(QStringLiteral("Telefone com DDD")), 0, Qt::ImhDialableCharactersOnly);
    trade->setText(Agency::textOf(*m_record, QStringLiteral("tradeName")));
    email->setText(Agency::textOf(*m_record, QStringLiteral("email")));
    phone->setText(Agency::textOf(*m_record, QStringLiteral("phone")));
    QPointer<AgencySignup> self(this);
    // The id is copied now, so the save goes to the registration the dialog was opened for.
    const QString id = *m_id;
    AgencyUi::formDialog(this, QStringLiteral("contactDialog"), t(QStringLiteral("Contato da agência")), {holder},
                         t(QStringLiteral("Salvar")), TamvoPalette::of(this).yellow,
                         [self, id, trade, email, phone](bool yes) {
                             // The dialog's fields are held by plain pointers, so they have to be
                             // alive when this runs. They are read only after a yes.
                             if (!yes || !self)
                                 return;
                             const QJsonObject body{{QStringLiteral("tradeName"), trade->text()},
                                                    {QStringLiteral("email"), email->text()},
                                                    {QStringLiteral("phone"), phone->text()}};
                             // The busy flag is not set here: the page stays as it is during the
                             // save, and a failure leaves the old contact on show.
                             Message::guard(self, Api::put(Api::path(QStringLiteral("/agency/{}"), {id}), body),
                                            [self](bool ok, const QJsonValue &reply) {
                                                if (!self || !ok)
                                                    return;
                                                self->apply(reply);
                                                self->redraw();
                                            });
                         });
}

// The reload reads the owner's emailVerified again, which decides whether the checklist still
// shows the e-mail box.
void AgencySignup::verifyEmail()
{
    QPointer<AgencySignup> self(this);
    EmailVerify::instance()->resend(this, [self] {
        if (self)
            self->load();
    });
}

// Doesn't check the documents itself: the checklist gives its button no action until they are
// attached. A reply with the status PENDING brings up the waiting view.
void AgencySignup::submit()
{
    if (m_busy || !m_id)
        return;
    busyCall(Api::post(Api::path(QStringLiteral("/agency/{}/submit"), {*m_id})), true);
}

void AgencySignup::attach(const QString &kind)
{
    QPointer<AgencySignup> self(this);
    // Without a picked file nothing is sent, and an earlier document stays attached.
    AgencyDocs::pickDocument(this, [self, kind](std::optional<AgencyDocs::Picked> picked) {
        if (self && picked)
            self->upload(kind, picked->bytes, picked->contentType);
    });
}

void AgencySignup::selfie()
{
    auto *page = new SelfieCapture;
    QPointer<AgencySignup> self(this);
    // The page is the connection's context, so the link goes away with it. An empty shot sends
    // nothing and keeps the selfie already attached.
    connect(page, &SelfieCapture::finished, this, [self](const std::optional<SelfieShot> &shot) {
        if (self && shot)
            self->upload(QStringLiteral("selfie"), shot->bytes, shot->contentType, shot->live);
    });
    openWalletPage(this, page);
}

// Sends one document and takes the updated record from the reply. While m_uploading holds the
// kind, its row shows as busy, the rows lose their pick action and the submit button has none, so
// the checklist offers one upload at a time.
void AgencySignup::upload(const QString &kind, const QByteArray &bytes, const QString &contentType, bool live)
{
    if (!m_id)
        return;
    m_uploading = kind;
    redraw();
    const QString path = Api::path(QStringLiteral("/agency/{}/document/{}"), {*m_id, kind});
    // "live=1" goes as the query: a path with "?" in it is refused before it is sent.
    ApiOptions options;
    // The parameter is added only for a live shot; otherwise the request has no query at all.
    if (live)
        options.query = {{QStringLiteral("live"), 1}};
    auto buffer = std::make_unique<QBuffer>();
    // The data must be set before the buffer is opened, because QBuffer ignores setData() while
    // open. The buffer keeps its own hold on the bytes, so the caller's may go before the upload
    // ends.
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    QPointer<AgencySignup> self(this);
    // The size is taken from bytes because the buffer is moved away in the same call.
    Message::guard(this, Api::uploadStream(path, std::move(buffer), bytes.size(), contentType, options),
                   [self](bool ok, const QJsonValue &reply) {
                       if (!self)
                           return;
                       // Cleared on failure as well, or the rows would stay locked.
                       self->m_uploading.clear();
                       if (ok)
                           self->apply(reply);
                       self->redraw();
                   });
}

// The session's list may be older than the approval, so it is refreshed first. The refresh result
// is not looked at: the list is searched either way, and if the agency isn't in it, nothing opens.
void AgencySignup::openPanel()
{
    QPointer<AgencySignup> self(this);
    Session::instance()->refresh(this, [self](const ApiResult &) {
        if (!self || !self->m_id)
            return;
        for (const QJsonObject &access : Session::instance()->agencies()) {
            if (Agency::textOf(access, QStringLiteral("id")) != *self->m_id)
                continue;
            // The navigator is fetched before the pop, so opening the panel no longer depends on
            // this page. The page is popped only when it is on top; otherwise the pop would take
            // away another one.
            Navigator *nav = walletNavigator(self);
            if (nav && nav->currentWidget() == self)
                nav->pop();
            openAgencyPanel(nav, access);
            return;
        }
    });
}

// Builds the rows in a fixed order, contract, CNPJ card, selfie, which checklistView() relies on
// when it takes them by index. They have no parent until they are added to a layout there.
QList<QWidget *> AgencySignup::docRows()
{
    const QJsonObject r = m_record.value_or(QJsonObject());
    // While one upload runs, the rows are given an empty onPick, including those for the other
    // documents.
    const bool idle = m_uploading.isEmpty();
    QList<QWidget *> rows;
    auto row = [&](const QString &kind, char16_t icon, const QString &title, const QString &subtitle, const QString &action,
                   std::function<void()> pick) {
        const QString id = m_id.value_or(QString());
        QPointer<AgencySignup> self(this);
        // The kind is one string with several uses: the key in the record's documents, the last
        // part of the upload path and the value compared with m_uploading. They have to match for
        // the row's state to be right.
        rows << new DocRow({.kind = kind, .icon = icon, .title = title, .subtitle = subtitle,
                            .done = attached(r, kind.toLatin1().constData()), .busy = m_uploading == kind, .action = action,
                            .onPick = idle ? std::move(pick) : std::function<void()>(),
                            .onView = [self, id, kind] {
                                if (self)
                                    AgencyDocs::openDocument(self, id, kind);
                            }});
    };
    row(QStringLiteral("contract"), AgencyIcons::doc, t(QStringLiteral("Contrato social")),
        t(QStringLiteral("A última alteração do contrato (ou o requerimento de empresário). PDF ou foto.")), {},
        [this] { attach(QStringLiteral("contract")); });
    row(QStringLiteral("cnpjCard"), AgencyIcons::badge, t(QStringLiteral("Cartão CNPJ")),
        t(QStringLiteral("O comprovante de inscrição emitido no site da Receita Federal. PDF ou foto.")), {},
        [this] { attach(QStringLiteral("cnpjCard")); });
    row(QStringLiteral("selfie"), AgencyIcons::face, t(QStringLiteral("Selfie de quem responde pela agência")),
        t(QStringLiteral("Tirada agora, pela câmera, sem filtro e sem efeito. Fique num lugar claro e sem boné ou óculos escuros.")),
        attached(r, "selfie") ? t(QStringLiteral("Refazer")) : t(QStringLiteral("Fazer selfie")), [this] { selfie(); });
    return rows;
}

// Has two stages. Without a company there is just the CNPJ and a lookup button; with one come the
// card, the contact fields and the button that calls start(). The CNPJ stays editable in both, so
// another company can be looked up.
QWidget *AgencySignup::formView()
{
    QVBoxLayout *col = nullptr;
    QWidget *view = AgencyUi::column(QStringLiteral("signupFormView"), &col);
    col->addWidget(new AgencySteps(0));
    col->addWidget(AgencyUi::text(QStringLiteral("signupIntro"),
                                  t(QStringLiteral("A agência precisa ser uma empresa. Digite o CNPJ que a gente preenche o resto.")),
                                  AppTheme::body(Tokens::textMd), ColorRole::muted));
    col->addWidget(m_form);
    // rebuild() has hidden the form, so it must be shown again after it is placed in the new view.
    m_form->show();
    m_form->findChild<QToolButton *>(QStringLiteral("signupSearch"))->setEnabled(!m_busy);
    QWidget *contact = m_contact;
    if (!m_company) {
        contact->hide();
        auto *go = new GradientButton(t(QStringLiteral("Buscar dados do CNPJ")), [this] { lookup(); });
        go->setObjectName(QStringLiteral("signupLookup"));
        go->setIconGlyph(AgencyIcons::search);
        go->setExpand(true);
        go->setBusy(m_busy);
        col->addWidget(go);
    } else {
        // No card when only the bare CNPJ is known, as after a 503: there would be no company name
        // to show.
        if (!Agency::textOf(*m_company, QStringLiteral("corporateName")).isEmpty()) {
            auto *card = new Panel(new AgencyCompany(*m_company));
            card->setObjectName(QStringLiteral("signupCompanyCard"));
            col->addWidget(card);
        }
        col->addWidget(new SectionTitle(t(QStringLiteral("Contato da agência"))));
        // The contact fields sit under the card, the CNPJ stays on top.
        m_form->layout()->removeWidget(contact);
        col->addWidget(contact);
        contact->show();
        auto *go = new GradientButton(t(QStringLiteral("Continuar")), [this] { start(); });
        go->setObjectName(QStringLiteral("signupStart"));
        go->setIconGlyph(AgencyIcons::forward);
        go->setExpand(true);
        go->setBusy(m_busy);
        col->addWidget(go);
    }
    col->addStretch(1);
    return view;
}

// Needs a record, which view() makes sure of before this is chosen. It serves first-time and
// rejected registrations alike; the latter get the reason on top and can be sent again.
QWidget *AgencySignup::checklistView()
{
    const QJsonObject r = *m_record;
    const bool docs = attached(r, "contract") && attached(r, "cnpjCard");
    const bool selfieDone = attached(r, "selfie");
    const bool all = docs && selfieDone;
    QVBoxLayout *col = nullptr;
    QWidget *view = AgencyUi::column(QStringLiteral("signupChecklist"), &col);
    // A list is passed because documents and selfie can be finished in either order: a selfie
    // without the CNPJ card gives {true, false, true, false}. The 0 then has no effect.
    col->addWidget(new AgencySteps(0, {true, docs, selfieDone, false}));
    if (r.value(QStringLiteral("status")).toString() == QLatin1String("REJECTED")) {
        col->addWidget(AgencyUi::tintBox(
            QStringLiteral("signupRejected"), TamvoPalette::brandRed(), AgencyIcons::error,
            {AgencyUi::text(QStringLiteral("signupRejectedTitle"), t(QStringLiteral("O cadastro foi recusado")), AppTheme::body(Tokens::textMd, QFont::Bold)),
             AgencyUi::text(QStringLiteral("signupRejectedReason"), Format::shown(r.value(QStringLiteral("rejectReason")), Format::noteLimit),
                            AppTheme::body(Tokens::textMd)),
             AgencyUi::text(QStringLiteral("signupRejectedFix"), t(QStringLiteral("Corrija o que foi pedido e envie de novo.")),
                            AppTheme::body(Tokens::textSm), ColorRole::muted)}));
    }
    auto *cardBox = new QWidget;
    auto *cardCol = new QVBoxLayout(cardBox);
    cardCol->setContentsMargins(0, 0, 0, 0);
    cardCol->setSpacing(8);
    cardCol->addWidget(new AgencyCompany(r));
    cardCol->addWidget(AgencyUi::text(QStringLiteral("signupContactLine"), Agency::contactLine(r), AppTheme::body(Tokens::textLabel),
                                      ColorRole::muted));
    cardCol->addWidget(AgencyUi::textButton(QStringLiteral("signupEditContact"), t(QStringLiteral("Editar contato")), AgencyIcons::edit,
                                            [this] { editContact(); }),
                       0, Qt::AlignLeft);
    col->addWidget(new Panel(cardBox));
    const QList<QWidget *> rows = docRows();
    col->addWidget(new SectionTitle(t(QStringLiteral("Documentos"))));
    col->addWidget(rows.at(0));
    col->addWidget(rows.at(1));
    col->addWidget(new SectionTitle(t(QStringLiteral("Selfie"))));
    col->addWidget(rows.at(2));
    const QJsonValue verified = r.value(QStringLiteral("owner")).toObject().value(QStringLiteral("emailVerified"));
    // Only an explicit false shows the box; a record that doesn't say whether the e-mail is
    // confirmed shows none.
    if (verified.isBool() && !verified.toBool()) {
        col->addWidget(AgencyUi::tintBox(
            QStringLiteral("signupEmailBox"), TamvoPalette::of(this).orange, AgencyIcons::unread,
            {AgencyUi::text(QStringLiteral("signupEmailText"),
                            t(QStringLiteral("Confirme o e-mail da sua conta para enviar o cadastro. Toque no link que mandamos para você.")),
                            AppTheme::body(Tokens::textMd)),
             AgencyUi::textButton(QStringLiteral("signupResend"), t(QStringLiteral("Reenviar link")), 0, [this] { verifyEmail(); })}));
    }
    // An empty action is given while something is missing or an upload is running. With both
    // papers but no selfie, all is false and the button has nothing to call.
    auto *send = new GradientButton(t(QStringLiteral("Enviar para análise")),
                                    all && m_uploading.isEmpty() ? Action([this] { submit(); }) : Action());
    send->setObjectName(QStringLiteral("signupSubmit"));
    send->setIconGlyph(AgencyIcons::send);
    send->setExpand(true);
    send->setBusy(m_busy);
    col->addWidget(send);
    col->addWidget(AgencyUi::text(QStringLiteral("signupSubmitNote"),
                                  all ? t(QStringLiteral("Depois de enviar, a gente confere os dados e avisa você por e-mail e no app."))
                                      : t(QStringLiteral("Anexe os dois documentos e faça a selfie para enviar.")),
                                  AppTheme::body(Tokens::textSm), ColorRole::dim, Qt::AlignHCenter));
    col->addStretch(1);
    return view;
}

namespace {
// The head of the waiting and approved views: the steps done and the state's block.
QWidget *signupStateView(const QString &name, int stepsDone, char16_t icon, const QString &title, const QString &body,
                         QVBoxLayout **col)
{
    // column() fills in the caller's layout pointer, so the caller can add its own widgets below
    // the steps and the state block.
    QWidget *view = AgencyUi::column(name, col);
    (*col)->addWidget(new AgencySteps(stepsDone));
    (*col)->addWidget(new EmptyState(icon, title, body));
    return view;
}
} // namespace

// Three steps count as done here, which leaves only the last one, the analysis, open.
QWidget *AgencySignup::waitingView()
{
    QVBoxLayout *col = nullptr;
    QWidget *view = signupStateView(QStringLiteral("signupWaiting"), 3, AgencyIcons::hourglass, t(QStringLiteral("Cadastro em análise")),
                                    t(QStringLiteral("Recebemos os dados e os documentos da agência. Assim que a análise terminar, avisamos "
                                                     "por e-mail e no app. Enquanto isso, você usa o Tamvo normalmente.")),
                                    &col);
    // The line with the date is left out when the record has no submission time.
    const QJsonValue sent = m_record->value(QStringLiteral("submittedAt"));
    if (!sent.isNull() && !sent.isUndefined())
        col->addWidget(AgencyUi::text(QStringLiteral("signupSentAt"), t(QStringLiteral("Enviado em {0}"), {Format::dateTime(sent)}),
                                      AppTheme::body(Tokens::textSm), ColorRole::dim, Qt::AlignHCenter));
    col->addWidget(new Panel(new AgencyCompany(*m_record)));
    col->addStretch(1);
    return view;
}

// A count of 4 marks the whole row of steps as done, the analysis included.
QWidget *AgencySignup::approvedView()
{
    QVBoxLayout *col = nullptr;
    QWidget *view = signupStateView(QStringLiteral("signupApproved"), 4, AgencyIcons::verified, t(QStringLiteral("Agência aprovada")),
                                    t(QStringLiteral("O painel da agência já está liberado: convide os seus streamers e monte a equipe.")),
                                    &col);
    auto *open = new GradientButton(t(QStringLiteral("Abrir o painel da agência")), [this] { openPanel(); });
    open->setObjectName(QStringLiteral("signupOpenPanel"));
    open->setIconGlyph(AgencyIcons::dashboard);
    open->setExpand(true);
    col->addWidget(open);
    col->addStretch(1);
    return view;
}

// Replaces the page's content with a new view for the current state. The form is first moved back
// to the page itself, so it doesn't go away with the view it sat in. It stays hidden there unless
// formView() takes it, and field() still finds its fields.
void AgencySignup::rebuild()
{
    m_form->setParent(this);
    m_form->hide();
    QWidget *contact = m_contact;
    // An index below 0 means formView() had moved the contact fields into its own column. They
    // return to the end of the form, under the CNPJ. setParent() hides a widget, which is why
    // formView() shows them again.
    if (m_form->layout()->indexOf(contact) < 0) {
        contact->setParent(m_form);
        m_form->layout()->addWidget(contact);
    }
    QWidget *content = nullptr;
    switch (view()) {
    case View::Loading: {
        QVBoxLayout *col = nullptr;
        content = AgencyUi::column(QStringLiteral("signupLoading"), &col);
        col->addStretch(1);
        col->addWidget(new Spinner(28), 0, Qt::AlignHCenter);
        col->addStretch(1);
        break;
    }
    case View::Retry: {
        QVBoxLayout *col = nullptr;
        content = AgencyUi::column(QStringLiteral("signupRetry"), &col);
        col->addStretch(1);
        // Retrying calls load(), whose busy flag turns this view into Loading.
        col->addWidget(Refresh::retryButton(this, [this] { load(); }), 0, Qt::AlignHCenter);
        col->addStretch(1);
        break;
    }
    case View::Form:
        content = formView();
        break;
    case View::Checklist:
        content = checklistView();
        break;
    case View::Waiting:
        content = waitingView();
        break;
    case View::Approved:
        content = approvedView();
        break;
    }
    setContent(content);
    // Sent last, so that a listener finds the new content already in place.
    emit changed();
}

} // namespace tamvo::app
