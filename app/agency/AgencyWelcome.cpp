/*
 * Explains the agency registration to someone who is not yet signed in and remembers that they
 * want it. Both buttons of the page set one in-memory flag before navigating: one closes the page
 * and signals its answer, the other puts the account creation page in its place. The flag is later
 * consumed by AgencyIntent::resume, which clears it and opens the registration over the widget it
 * is given. Nothing is passed between the two ends except that flag, so it has to be set before
 * the navigation that leads to resume.
 */
#include "agency/AgencyWelcome.h"

#include "accounts/NewUser.h"
#include "agency/AgencyRecord.h"
#include "agency/AgencySignup.h"
#include "core/I18n.h"
#include "ui/Navigator.h"
#include "ui/UiButtons.h"
#include "ui/UiText.h"
#include "wallet/WalletUi.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
// Returns a reference to the one flag of the process, so the same function serves for reading and
// writing. It starts out false.
bool &intentFlag()
{
    static bool pending = false;
    return pending;
}

// An icon in a small rounded tile tinted orange.
class WelcomeTile : public QWidget {
public:
    explicit WelcomeTile(char16_t glyph) : m_glyph(glyph) { setFixedSize(40, 40); }

protected:
    // Reads the palette on each paint instead of storing colours, so a repaint after a theme
    // change uses the new orange. The tile is that orange at 14% opacity and the glyph is the same
    // colour at full strength.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = TamvoPalette::of(this).orange;
        fill.setAlphaF(0.14);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), Tokens::radiusSm, Tokens::radiusSm);
        // Text is drawn with the pen, which was switched off for the borderless tile; without
        // setting it again the glyph would not appear.
        p.setPen(TamvoPalette::of(this).orange);
        p.setFont(AppTheme::icon(22));
        p.drawText(rect(), Qt::AlignCenter, QString(QChar(m_glyph)));
    }

private:
    char16_t m_glyph;
};
} // namespace

namespace AgencyIntent {
bool pending() { return intentFlag(); }
void setPending(bool pending) { intentFlag() = pending; }

void resume(QWidget *context)
{
    if (!intentFlag())
        return;
    // Cleared before the push is scheduled, so a second call that comes before the timer fires
    // returns early and does not open a second registration page.
    intentFlag() = false;
    QPointer<QWidget> home(context);
    // A zero timeout runs once control is back in the event loop, after the caller has finished
    // its own work. Giving `context` as the receiver also drops the call if that widget is
    // destroyed first.
    QTimer::singleShot(0, context, [home] {
        if (home)
            openWalletPage(home, new AgencySignup);
    });
}
} // namespace AgencyIntent

// Wraps an AgencyPage that fills this widget, builds the content column from top to bottom and
// hands it over at the end with setContent.
AgencyWelcome::AgencyWelcome(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("agencyWelcome"));
    auto *page = new AgencyPage(t(QStringLiteral("Sou agência")), 520, {}, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);
    QVBoxLayout *col = nullptr;
    QWidget *content = AgencyUi::column(QStringLiteral("welcomeColumn"), &col, 14);
    col->addWidget(AgencyUi::text(QStringLiteral("welcomeTitle"), t(QStringLiteral("Cadastre a sua agência")), AppTheme::display(24)));
    col->addWidget(AgencyUi::text(QStringLiteral("welcomeIntro"),
                                  t(QStringLiteral("A agência acompanha os streamers dela e recebe uma parte dos presentes. O cadastro é de "
                                                   "empresa (CNPJ) e passa por uma análise nossa.")),
                                  AppTheme::body(Tokens::textMd), ColorRole::muted));
    // The titles and texts are UTF-8 literals, turned into QString in the loop before they go to
    // t(). The rows appear in the order of this array.
    const struct {
        char16_t icon;
        const char *title;
        const char *text;
    } steps[] = {
        {AgencyIcons::business, "Dados da empresa", "Você digita o CNPJ e a gente busca o resto na Receita Federal."},
        {AgencyIcons::doc, "Documentos", "Contrato social e cartão CNPJ, em PDF ou foto."},
        {AgencyIcons::face, "Selfie", "Uma foto sua, tirada na hora, de quem responde pela agência."},
        {AgencyIcons::verified, "Análise", "Conferimos tudo e avisamos por e-mail e no app quando a agência for aprovada."},
    };
    for (const auto &step : steps) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("welcomeStep"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 4, 0, 4);
        h->setSpacing(14);
        h->addWidget(new WelcomeTile(step.icon), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(AgencyUi::text(QStringLiteral("welcomeStepTitle"), t(QString::fromUtf8(step.title)),
                                        AppTheme::body(Tokens::textMd, QFont::Bold)));
        texts->addWidget(AgencyUi::text(QStringLiteral("welcomeStepText"), t(QString::fromUtf8(step.text)), AppTheme::body(Tokens::textLabel),
                                        ColorRole::muted));
        h->addLayout(texts, 1);
        col->addWidget(row);
    }
    col->addWidget(AgencyUi::text(QStringLiteral("welcomeOwner"),
                                  t(QStringLiteral("A conta que cadastrar fica como a principal da agência. Depois você chama mais pessoas "
                                                   "para a equipe e escolhe o que cada uma pode fazer.")),
                                  AppTheme::body(Tokens::textLabel), ColorRole::dim));
    col->addSpacing(6);
    auto *have = new GradientButton(t(QStringLiteral("Já tenho conta no Tamvo")), [this] { haveAccount(); });
    have->setObjectName(QStringLiteral("welcomeHaveAccount"));
    have->setIconGlyph(AgencyIcons::login);
    have->setExpand(true);
    col->addWidget(have);
    auto *create = new GhostButton(t(QStringLiteral("Criar uma conta agora")), [this] { createAccount(); });
    create->setObjectName(QStringLiteral("welcomeCreate"));
    create->setIconGlyph(AgencyIcons::addPerson);
    create->setExpand(true);
    col->addWidget(create);
    col->addStretch(1);
    page->setContent(content);
}

// Sets the wish before emitting, so a slot connected to `answered` already sees it as pending. The
// method goes on using `this` after the signal, so a slot must not delete the page on the spot.
void AgencyWelcome::haveAccount()
{
    AgencyIntent::setPending(true);
    emit answered(true);
    // A slot may already have navigated. Popping only while this page is the current one keeps
    // another page from being closed by mistake.
    if (Navigator *nav = Navigator::nearest(this); nav && nav->currentWidget() == this)
        nav->pop();
}

// Does not emit `answered`. Without a Navigator the wish stays set, but no page is closed or
// opened.
void AgencyWelcome::createAccount()
{
    AgencyIntent::setPending(true);
    // Looked up before the pop, because afterwards this page may no longer sit inside the
    // navigator, and the pointer is still needed for the push.
    Navigator *nav = Navigator::nearest(this);
    if (!nav)
        return;
    if (nav->currentWidget() == this)
        nav->pop();
    nav->push(new NewUser);
}

} // namespace tamvo::app
