#include "ui/AuthLayout.h"

#include "App.h"
#include "core/I18n.h"
#include "ui/Navigator.h"
#include "ui/Relabel.h"
#include "ui/UiMisc.h"
#include "ui/UiPanels.h"
#include "ui/UiPickers.h"
#include "ui/UiText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tamvo::app {

namespace {
constexpr qreal kPaneAlpha = 0.86;

// The form pane's shadow: black at 40 % of the pane's alpha, 10 px to the left, softened like a
// blur of 60 (a Gaussian ramp of sigma 20 over the pane's edge). Painted as
// a gradient, so a repaint next to the pane costs no blur.
constexpr int kShadowReach = 70;
// The pane's own translucency thins the shadow it casts.
constexpr qreal kShadowShift = 10, kShadowSigma = 20, kShadowAlpha = 0.4 * kPaneAlpha;

// The shadow's darkness at x pixels right of the pane's left edge.
qreal paneShadowAt(qreal x)
{
    return kShadowAlpha * 0.5 * std::erfc(-(x + kShadowShift) / (kShadowSigma * M_SQRT2));
}

// The ramp from x0 to x1 (pixels from the pane's edge) over a widget that
// starts at x0.
QLinearGradient paneShadowRamp(qreal x0, qreal x1)
{
    QLinearGradient g(0, 0, x1 - x0, 0);
    constexpr int steps = 12;
    for (int i = 0; i <= steps; ++i) {
        const qreal f = qreal(i) / steps;
        g.setColorAt(f, QColor(0, 0, 0, qRound(255 * paneShadowAt(x0 + f * (x1 - x0)))));
    }
    return g;
}

// Left of the pane, above the showcase: where the shadow falls outside it.
class PaneShadow : public QWidget {
public:
    explicit PaneShadow(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("authPaneShadow"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // Kept as a picture: the showcase beside it repaints under it every
    // frame, and a gradient fill over the full height costs far more than
    // a copy.
    void paintEvent(QPaintEvent *) override
    {
        const qreal dpr = devicePixelRatioF();
        if (m_picture.size() != size() * dpr || m_picture.devicePixelRatio() != dpr) {
            m_picture = QPixmap(size() * dpr);
            m_picture.setDevicePixelRatio(dpr);
            m_picture.fill(Qt::transparent);
            QPainter fill(&m_picture);
            fill.fillRect(rect(), paneShadowRamp(-kShadowReach, 0));
        }
        QPainter p(this);
        p.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
};

// The right pane: the app-wide palette's bg2, a line on its left edge, a
// shadow cast to the left; the compact language button over its corner.
class FormPane : public QWidget {
public:
    explicit FormPane(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("authFormPane"));
        setFixedWidth(Tokens::authPaneWidth);
        if (parent) {
            m_shadow = new PaneShadow(parent);
            m_shadow->stackUnder(this);
        }
        followTheme(this);
    }
    LanguageButton *language = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // These colours follow the app-wide mode, not the place.
        const TamvoPalette &pal = AppTheme::instance()->palette();
        QPainter p(this);
        // The shadow shows through the translucent fill.
        p.fillRect(QRect(0, 0, kShadowReach, height()), paneShadowRamp(0, kShadowReach));
        p.fillRect(QRect(kShadowReach, 0, width() - kShadowReach, height()),
                   QColor(0, 0, 0, qRound(255 * paneShadowAt(kShadowReach))));
        QColor fill = pal.bg2;
        fill.setAlphaF(kPaneAlpha);
        p.fillRect(rect(), fill);
        p.fillRect(QRect(0, 0, 1, height()), pal.border);
    }
    void moveEvent(QMoveEvent *) override { placeShadow(); }
    void resizeEvent(QResizeEvent *) override
    {
        placeShadow();
        if (language) {
            language->adjustSize();
            language->move(width() - 24 - language->width(), 20);
            language->raise();
        }
    }

private:
    void placeShadow()
    {
        if (m_shadow)
            m_shadow->setGeometry(x() - kShadowReach, y(), kShadowReach, height());
    }
    PaneShadow *m_shadow = nullptr;
};

// The back control of the form: arrow and "Voltar", both muted.
class BackLink : public QToolButton {
public:
    explicit BackLink(QWidget *parent) : QToolButton(parent)
    {
        setObjectName(QStringLiteral("authBack"));
        setCursor(Qt::PointingHandCursor);
        setAutoRaise(true);
        setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(6);
        row->addWidget(new IconView(Icons::arrowBack, Tokens::iconSm, ColorRole::muted, this));
        auto *label = new TextView(t(QStringLiteral("Voltar")), this);
        label->setObjectName(QStringLiteral("authBackText"));
        label->setRole(ColorRole::muted);
        label->setMaxLines(1);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(label);
        row->addStretch(1);
        setFixedHeight(30);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(this, &QToolButton::clicked, this, [] {
            // The first page of the navigator stays.
            if (Navigator *nav = App::navigator(); nav && nav->count() > 1)
                nav->pop();
        });
    }
};
} // namespace

AuthLayout::AuthLayout(Options options, QWidget *parent) : QWidget(parent), m_o(std::move(options))
{
    setObjectName(QStringLiteral("authLayout"));
    // The texts kept for the next rebuild follow the language too.
    Relabel::onChange(this, [this] {
        const QString from = I18n::instance()->previous();
        m_o.title = Relabel::carry(m_o.title, from);
        m_o.subtitle = Relabel::carry(m_o.subtitle, from);
    });
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

bool AuthLayout::isWide(const QWidget *place)
{
    const QWidget *window = place ? place->window() : nullptr;
    return window && window->width() >= wideFrom;
}

void AuthLayout::showEvent(QShowEvent *)
{
    if (!m_built || isWide(this) != m_wide)
        rebuild(isWide(this));
}

void AuthLayout::resizeEvent(QResizeEvent *)
{
    if (!m_built || isWide(this) != m_wide)
        rebuild(isWide(this));
}

void AuthLayout::rebuild(bool wide)
{
    m_built = true;
    m_wide = wide;
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->deleteLater();
        m_content = nullptr;
    }
    m_content = wide ? buildWide() : (m_o.narrow ? m_o.narrow() : new QWidget);
    m_content->setParent(this);
    m_layout->addWidget(m_content);
    m_content->show();
}

QWidget *AuthLayout::buildWide()
{
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);

    // Left: the logo, then the showcase centred in the rest.
    auto *left = new QWidget(row);
    left->setObjectName(QStringLiteral("authShowcasePane"));
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(48, 32, 32, 32);
    leftColumn->setSpacing(0);
    leftColumn->addWidget(new TamvoLogo(42, true, left), 0, Qt::AlignLeft | Qt::AlignTop);
    auto *showcase = new QWidget(left);
    showcase->setObjectName(QStringLiteral("authShowcase"));
    showcase->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    leftColumn->addWidget(showcase, 1);
    rowLayout->addWidget(left, 1);

    // Right: the form pane.
    auto *pane = new FormPane(row);
    auto *paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(1, 0, 0, 0);
    auto *scroll = new QScrollArea(pane);
    scroll->setObjectName(QStringLiteral("authScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("authFormHolder"));
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(52, 40, 52, 40);
    holderLayout->addStretch(1);
    auto *column = new QWidget(holder);
    column->setObjectName(QStringLiteral("authFormColumn"));
    column->setMaximumWidth(Tokens::authFormWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    if (m_o.back) {
        columnLayout->addWidget(new BackLink(column));
        columnLayout->addSpacing(8);
    }
    auto *title = new TextView(m_o.title, column);
    title->setObjectName(QStringLiteral("authTitle"));
    title->setTextFont(TamvoTheme::display(26));
    columnLayout->addWidget(title);
    columnLayout->addSpacing(8);
    auto *subtitle = new TextView(m_o.subtitle, column);
    subtitle->setObjectName(QStringLiteral("authSubtitle"));
    subtitle->setRole(ColorRole::muted);
    subtitle->setTextFont(AppTheme::body(Tokens::textMd + 1));
    columnLayout->addWidget(subtitle);
    columnLayout->addSpacing(26);
    if (m_o.form) {
        QWidget *form = m_o.form();
        form->setParent(column);
        columnLayout->addWidget(form);
    }
    holderLayout->addWidget(column, 0, Qt::AlignHCenter);
    holderLayout->addStretch(1);
    scroll->setWidget(holder);
    paneLayout->addWidget(scroll);
    pane->language = new LanguageButton(true, pane);
    rowLayout->addWidget(pane);

    return new GlowBackground(row);
}

} // namespace tamvo::app
