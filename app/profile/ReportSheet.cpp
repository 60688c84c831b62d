/*
 * Builds the form for denouncing a person, posts it to "/report" and, when the target asks for it,
 * follows up with a block request. The radio buttons write m_reason, which send() combines with
 * the details field and the ids in m_target. Replies come back later, so each callback checks that
 * the sheet still exists before touching it. A failed report leaves the sheet open for another
 * try; otherwise it closes with true if the person was blocked and false if not.
 */
#include "profile/ReportSheet.h"

#include "core/Api.h"
#include "core/I18n.h"
#include "panel/AdminReports.h"
#include "profile/Report.h"
#include "ui/Message.h"
#include "ui/ShellIcons.h"
#include "ui/UiButtons.h"
#include "ui/UiFields.h"
#include "ui/UiText.h"

#include <QButtonGroup>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
} // namespace

// Callers pass just the horizontal alignment, since vertical centring is added here. With no
// parent given, the line gets its owner when it is added to a layout that sits on a widget.
TextView *socialText(const QString &name, const QString &text, const QFont &font, ColorRole role, Qt::Alignment align,
                     QWidget *parent)
{
    auto *v = new TextView(text, parent);
    v->setObjectName(name);
    v->setTextFont(font);
    v->setRole(role);
    v->setAlignment(align | Qt::AlignVCenter);
    return v;
}

ReportSheet::ReportSheet(QWidget *context, Target target)
    : BottomSheet(context), m_context(context), m_target(std::move(target))
{
    setObjectName(QStringLiteral("reportSheet"));
    // This refers to the member because the target parameter has already been moved from.
    const QString &name = m_target.name;
    body()->addWidget(socialText(QStringLiteral("reportTitle"),
                                 m_target.blockAlso ? t(QStringLiteral("Bloquear e denunciar {0}"), {name})
                                                    : t(QStringLiteral("Denunciar {0}"), {name}),
                                 AppTheme::display(19)));
    body()->addWidget(socialText(QStringLiteral("reportAnonymous"),
                                 t(QStringLiteral("A denúncia é anônima: a pessoa não fica sabendo quem denunciou.")),
                                 AppTheme::body(13), ColorRole::muted));
    // A null message becomes an empty string here, so the quote is left out when the report is not
    // about a message.
    const QString message = m_target.message.toString();
    if (!message.isEmpty()) {
        auto *quote = socialText(QStringLiteral("reportMessage"), QStringLiteral("\"%1\"").arg(message),
                                 [] {
                                     QFont f = AppTheme::body(13);
                                     f.setItalic(true);
                                     return f;
                                 }());
        quote->setAutoFillBackground(true);
        QPalette pal = quote->palette();
        pal.setColor(QPalette::Window, TamvoPalette::of(context).surface);
        quote->setPalette(pal);
        quote->setContentsMargins(10, 8, 10, 8);
        body()->addWidget(quote);
    }
    // The group makes the choices exclusive: picking one switches the previous one off.
    auto *group = new QButtonGroup(this);
    for (const auto &[key, label] : AdminReports::reasons()) {
        auto *radio = new QRadioButton(label, this);
        radio->setObjectName(QStringLiteral("reason_") + key);
        radio->setFont(AppTheme::body(14));
        group->addButton(radio);
        // Changing the choice runs this for two buttons, one going off and one going on. Only the
        // one going on writes m_reason, so the result is the same in either order, while the one
        // going off just loses its red colour.
        connect(radio, &QRadioButton::toggled, this, [this, key = key, radio](bool on) {
            if (on)
                m_reason = key;
            radio->setStyleSheet(on ? QStringLiteral("color: %1;").arg(TamvoPalette::brandRed().name()) : QString());
        });
        body()->addWidget(radio);
    }
    Field::Options o;
    o.label = t(QStringLiteral("Conte o que aconteceu (opcional)"));
    o.maxLength = 1000;
    o.maxLines = 3;
    m_details = new Field(o, this);
    m_details->setObjectName(QStringLiteral("reportDetails"));
    body()->addWidget(m_details);
    if (m_target.blockAlso)
        body()->addWidget(socialText(
            QStringLiteral("reportBlockNote"),
            t(QStringLiteral("{0} não vai mais ver você, e você não vai mais ver {0}, em nenhum lugar do Tamvo."), {name}),
            AppTheme::body(12.5), ColorRole::muted));
    m_send = new GradientButton(m_target.blockAlso ? t(QStringLiteral("Bloquear e denunciar"))
                                                   : t(QStringLiteral("Enviar denúncia")),
                                [this] { send(); }, this);
    m_send->setObjectName(QStringLiteral("reportSend"));
    m_send->setIconGlyph(m_target.blockAlso ? ShellIcons::verifiedUser : ShellIcons::flag);
    m_send->setExpand(true);
    body()->addWidget(m_send);
}

void ReportSheet::setBusy(bool busy)
{
    m_busy = busy;
    m_send->setBusy(busy);
}

void ReportSheet::send()
{
    // send() is public and can be called without the button, so the flag is tested here as well as
    // shown on the button.
    if (m_busy)
        return;
    // No reason is selected at the start, so m_reason stays empty until a radio button is switched
    // on.
    if (m_reason.isEmpty()) {
        Message::show(this, t(QStringLiteral("Escolha o motivo da denúncia")), true);
        return;
    }
    setBusy(true);
    // The ids and the message go out as the JSON values they came in as, so an absent one is sent
    // as null and not as empty text.
    const QJsonObject body{
        {QStringLiteral("UserId"), m_target.userId},
        {QStringLiteral("LiveId"), m_target.liveId},
        {QStringLiteral("VideoId"), m_target.videoId},
        {QStringLiteral("reason"), m_reason},
        {QStringLiteral("message"), m_target.message},
        {QStringLiteral("details"), m_details->text().trimmed()},
    };
    QPointer<ReportSheet> self(this);
    Message::guard(this, Api::post(QStringLiteral("/report"), body), [self](bool ok, const QJsonValue &) {
        if (!self)
            return; // the sheet closed: no block is attempted
        if (!ok) {
            // The chosen reason and the typed details are still in place, so the user can press
            // send again.
            self->setBusy(false);
            return;
        }
        if (!self->m_target.blockAlso) {
            // The context is copied out before closing, so the notice that follows does not have
            // to read it from a closed sheet.
            QPointer<QWidget> context = self->m_context;
            self->setBusy(false);
            self->closeWith(false);
            if (context)
                Message::show(context, t(QStringLiteral("Denúncia enviada. Nossa equipe vai analisar.")));
            return;
        }
        // Copied because the reply to the block request needs them even when the sheet no longer
        // exists.
        const QString id = self->m_target.userId;
        const QString name = self->m_target.name;
        // The caller's screen outlives the sheet, so a block that succeeds is
        // recorded even if the sheet is gone by then.
        QWidget *guardContext = self->m_context ? self->m_context.data() : self.data();
        // The block is requested only after the report was accepted, so a failed report blocks
        // nobody.
        Message::guard(guardContext, Api::post(Api::path(QStringLiteral("/user/{}/block"), {id})),
                       [self, id, name](bool blocked, const QJsonValue &) {
                           if (blocked)
                               Report::blockedNow()->append(id);
                           if (!self)
                               return;
                           QPointer<QWidget> context = self->m_context;
                           self->setBusy(false);
                           // If the block fails, the sheet still closes, with false, and the
                           // notice confirms just the report, which had already gone through.
                           self->closeWith(blocked);
                           if (context)
                               Message::show(context,
                                             blocked ? t(QStringLiteral("{0} foi bloqueado e a denúncia foi enviada."), {name})
                                                     : t(QStringLiteral("Denúncia enviada. Nossa equipe vai analisar.")));
                       });
    });
}

} // namespace tamvo::app
