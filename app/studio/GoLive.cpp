/*
 * Shows one of two faces: a form that takes a CPF and asks the service to make the user a
 * streamer, or a ready face with a button to the studio. redraw() reads the session's record,
 * destroys the old face and builds the one that fits; it runs at construction, when the streamer
 * flag changes and after become() succeeds. become() posts the number and has the session
 * refreshed before it reports success, so that redraw() finds the new record. m_busy spans that
 * whole trip, while the form's widgets may be replaced during it.
 */
#include "studio/GoLive.h"

#include "accounts/EmailVerify.h"
#include "core/Api.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "studio/LiveStudio.h"
#include "ui/Message.h"
#include "ui/UiButtons.h"
#include "ui/UiFields.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
constexpr char16_t kBadgeGlyph = 0xea67;     // badge
constexpr char16_t kBroadcastGlyph = 0xe51e; // sensors
constexpr char16_t kCameraGlyph = 0xe04b;    // videocam

TextView *goLiveText(const QString &name, const QString &text, const QFont &font, ColorRole role, QWidget *parent,
                     Qt::Alignment align = Qt::AlignLeft)
{
    auto *view = new TextView(text, parent);
    view->setObjectName(name);
    view->setTextFont(font);
    view->setRole(role);
    view->setAlignment(align);
    return view;
}

// One numbered step of the ready face: "01" in gradient type, then its title and text.
QWidget *goLiveStep(const char *number, const char *title, const char *text, QWidget *parent)
{
    auto *step = new QWidget(parent);
    step->setObjectName(QStringLiteral("goLiveStep") + QLatin1String(number));
    auto *row = new QHBoxLayout(step);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    // The width of 2 pads on the left with zeros, so "1" is drawn as "01"; the object name above
    // keeps the bare "1".
    row->addWidget(new GradientText(QStringLiteral("%1").arg(QLatin1String(number), 2, QLatin1Char('0')),
                                    AppTheme::display(20), step), 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    // Title and text arrive as untranslated UTF-8 literals and are translated here, so callers
    // must not pass them through t() first.
    col->addWidget(goLiveText({}, t(QString::fromUtf8(title)), AppTheme::body(Tokens::textMd, 800), ColorRole::text, step));
    col->addWidget(goLiveText({}, t(QString::fromUtf8(text)), AppTheme::body(13.5), ColorRole::muted, step));
    row->addLayout(col, 1);
    return step;
}
} // namespace

GoLive::GoLive(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("goLive"));
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(m_body);
    bodyColumn->setContentsMargins(24, 24, 24, 24);
    // The face stands at the top; the glows fill the rest.
    bodyColumn->addStretch(1);
    scroll->setWidget(new GlowBackground(m_body));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(new PageFrame(t(QStringLiteral("Ao vivo")), {}, scroll));
    // The session can change for other reasons too. Rebuilding only when the streamer flag differs
    // from the face on show keeps a half-typed CPF from being wiped.
    connect(Session::instance(), &Session::changed, this, [this] {
        if (Session::instance()->isStreamer() != m_streamerShown)
            redraw();
    });
    redraw();
}

void GoLive::redraw()
{
    m_streamerShown = Session::instance()->isStreamer();
    // Deleting the old face destroys the field and button inside it, so both raw pointers are
    // cleared before a new face is built. buildBecome() sets them again; on the ready face they
    // stay null. On the first call m_content is null and the delete does nothing.
    delete m_content;
    m_cpf = nullptr;
    m_button = nullptr;
    QWidget *face = m_streamerShown ? buildReady() : buildBecome();
    m_content = new Contained(face, 460, m_body);
    // Index 0 puts the face above the stretch added in the constructor. The cast relies on m_body
    // having the QVBoxLayout created there.
    static_cast<QVBoxLayout *>(m_body->layout())->insertWidget(0, m_content);
    emit redrawn();
}

QWidget *GoLive::buildBecome()
{
    auto *face = new QWidget;
    face->setObjectName(QStringLiteral("goLiveForm"));
    auto *col = new QVBoxLayout(face);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    col->addWidget(new GradientText(t(QStringLiteral("Quero transmitir")), AppTheme::display(26), face));
    col->addWidget(goLiveText(QStringLiteral("goLiveIntro"),
                              t(QStringLiteral("Para fazer lives e sacar os presentes que receber, informe seu CPF. Ele é usado só para o saque por Pix, que vai sempre para uma chave no seu nome.")),
                              AppTheme::body(Tokens::textMd), ColorRole::muted, face));
    Field::Options fo;
    fo.label = t(QStringLiteral("CPF"));
    fo.keyboard = Qt::ImhDigitsOnly;
    fo.prefixIcon = kBadgeGlyph;
    fo.maxLength = 11;
    fo.submit = [this] { become(); };
    m_cpf = new Field(fo, face);
    m_cpf->setObjectName(QStringLiteral("goLiveCpf"));
    // The pattern also accepts an empty or partial number, which lets the user type digit by
    // digit; letters and punctuation are refused as they are entered.
    if (QLineEdit *line = m_cpf->lineEdit())
        line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,11}")), line));
    col->addWidget(m_cpf);
    m_button = new GradientButton(t(QStringLiteral("Virar streamer")), [this] { become(); }, face);
    m_button->setObjectName(QStringLiteral("goLiveBecome"));
    m_button->setIconGlyph(kBroadcastGlyph);
    m_button->setExpand(true);
    // A form rebuilt while a request is out must show the busy state again, since the new button
    // knows nothing of the old one.
    m_button->setBusy(m_busy);
    col->addWidget(m_button);
    return face;
}

QWidget *GoLive::buildReady()
{
    auto *face = new QWidget;
    face->setObjectName(QStringLiteral("goLiveReady"));
    auto *col = new QVBoxLayout(face);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    col->addWidget(new LiveBadge(face), 0, Qt::AlignHCenter);
    col->addWidget(goLiveText(QStringLiteral("goLiveReadyTitle"), t(QStringLiteral("Seu palco está pronto")), AppTheme::display(22),
                              ColorRole::text, face, Qt::AlignHCenter));
    col->addWidget(goLiveText({}, t(QStringLiteral("Você já é streamer: os presentes que receber entram nos seus ganhos e podem ser sacados por Pix.")),
                              AppTheme::body(Tokens::textMd), ColorRole::muted, face, Qt::AlignHCenter));
    // Passing true asks the studio to replace this page, so closing the studio leads to the page
    // below and not back here.
    auto *open = new GradientButton(t(QStringLiteral("Abrir a câmera")), [this] { LiveStudio::open(this, true); }, face);
    open->setObjectName(QStringLiteral("goLiveOpenCamera"));
    open->setIconGlyph(kCameraGlyph);
    open->setExpand(true);
    col->addWidget(open);
    auto *steps = new QWidget;
    auto *stepCol = new QVBoxLayout(steps);
    stepCol->setSpacing(14);
    stepCol->addWidget(goLiveStep("1", "Dê um título para a live", "Conte para a audiência o que vai rolar.", steps));
    stepCol->addWidget(goLiveStep("2", "Ajuste a câmera", "Sem equipamento caro: o celular já basta.", steps));
    stepCol->addWidget(goLiveStep("3", "Receba presentes", "Acompanhe seus ganhos no Perfil e na Carteira.", steps));
    col->addWidget(new Panel(steps, face));
    return face;
}

void GoLive::become()
{
    // Both the button and the field's submit lead here, so m_busy stops a second request while one
    // is out. Nothing has changed yet when the e-mail check refuses.
    if (m_busy || !EmailVerify::check())
        return;
    m_busy = true;
    if (m_button)
        m_button->setBusy(true);
    // The number goes only in the request body.
    const QString cpf = m_cpf ? m_cpf->text() : QString();
    QPointer<GoLive> self(this);
    Message::guard(
        this,
        [cpf](std::function<void(const ApiResult &)> finish) {
            // The application is the context for the reply, so the session is still refreshed
            // after a success when this page has been closed meanwhile.
            Api::post(QStringLiteral("/user/me/streamer"), {{QStringLiteral("cpf"), cpf}})
                ->then(QCoreApplication::instance(), [finish](const ApiResult &result) {
                    if (!result.ok())
                        return finish(result);
                    // The refresh comes before finish so that redraw() reads the updated record.
                    // Its own result is ignored: the service has already accepted the request, and
                    // a failed refresh must not be shown as a failed request.
                    Session::instance()->refresh(nullptr, [finish](const ApiResult &) { finish(ApiResult::success(true)); });
                });
        },
        [self](bool ok, const QJsonValue &) {
            if (!self)
                return;
            self->m_busy = false;
            // The refresh may already have switched to the ready face through Session::changed,
            // which leaves m_button null.
            if (self->m_button)
                self->m_button->setBusy(false);
            if (ok) {
                Message::show(self, t(QStringLiteral("Pronto! Agora você é streamer no Tamvo.")));
                self->redraw();
            }
        });
}

} // namespace tamvo::app
