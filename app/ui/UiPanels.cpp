/*
 * Builds the surfaces and page scaffolding that screens are put together from: tappable panels,
 * tiles, empty states, glowing backdrops, a width limiter and a page frame. Most are containers
 * that take a child through a layout and paint a themed background behind it. Panel carries the
 * tap handling and cached painting that the switch and stat tiles reuse. The page frame depends on
 * its place in the widget tree: it looks for an embed mark among its parents and moves its actions
 * between two rows whenever it is shown or reparented.
 */
#include "ui/UiPanels.h"

#include "App.h"
#include "core/I18n.h"
#include "ui/Navigator.h"
#include "ui/PaintCache.h"
#include "ui/UiText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace tamvo::app {

namespace {
constexpr int kPanelPadding = 18;

// A one-line text scaled down to fit its width, aligned left.
class FitText : public TextView {
public:
    using TextView::TextView;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(color());
        p.setFont(textFont());
        const QFontMetricsF fm(textFont());
        const qreal natural = fm.horizontalAdvance(text());
        // Shrinks and never enlarges. Text 160 wide in a width of 120 is drawn at 0.75. The test
        // for a positive length rules out a division by zero.
        const qreal scale = natural > width() && natural > 0 ? width() / natural : 1.0;
        // Moved before scaling, so the offset is in widget pixels: in a height of 30, a font
        // height of 28 at 0.75 takes 21 and starts at 4.5.
        p.translate(0, (height() - fm.height() * scale) / 2);
        p.scale(scale, scale);
        p.drawText(QPointF(0, fm.ascent()), text());
    }
    // A minimum width of 1 lets the layout make this narrower than its text, which is when the
    // scaling comes in.
    QSize minimumSizeHint() const override { return {1, sizeHint().height()}; }
};
} // namespace

Divider::Divider(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), TamvoPalette::of(this).border);
}

Panel *switchTile(const QString &title, SwitchButton *box, const QString &subtitle, QWidget *parent)
{
    // Has no parent yet; the Panel built below takes it over through its layout, together with the
    // switch.
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("switchRow"));
    auto *line = new QHBoxLayout(inner);
    line->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new TextView(title, inner);
    name->setObjectName(QStringLiteral("rowTitle"));
    name->setTextFont(AppTheme::body(15, 700));
    name->setWrap(true);
    texts->addWidget(name);
    if (!subtitle.isEmpty()) {
        auto *note = new TextView(subtitle, inner);
        note->setObjectName(QStringLiteral("rowSubtitle"));
        note->setTextFont(AppTheme::body(Tokens::textSm));
        note->setRole(ColorRole::muted);
        note->setWrap(true);
        texts->addWidget(note);
    }
    line->addLayout(texts, 1);
    // The switch draws no text, so assistive tools get the row's title as its name.
    box->setAccessibleName(title);
    line->addWidget(box, 0, Qt::AlignVCenter);
    auto *panel = new Panel(inner, parent);
    // A tap on the row acts like a tap on the switch, signals included. A tap on the switch itself
    // is consumed there and does not toggle it twice. The captured pointer is good for as long as
    // this child stays in the panel.
    panel->setTapAction([box] { box->click(); });
    return panel;
}

Panel::Panel(QWidget *child, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("panel"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(kPanelPadding, kPanelPadding, kPanelPadding, kPanelPadding);
    m_layout->setSpacing(0);
    if (child)
        setChild(child);
    followTheme(this);
}

void Panel::setChild(QWidget *child)
{
    // The panel owns its child: the old one is deleted here, so the new one must be a different
    // widget. A layout item does not delete its widget, hence the two deletes.
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_layout->addWidget(child);
}

void Panel::setPadding(int padding)
{
    m_layout->setContentsMargins(padding, padding, padding, padding);
}

void Panel::setGradient(const std::optional<TamvoGradient> &gradient)
{
    // An empty optional goes back to the plain surface colour, which also lets the cached painting
    // apply again.
    m_gradient = gradient;
    update();
}

void Panel::setTapAction(Action action)
{
    m_action = std::move(action);
    // An empty action makes the panel passive: the arrow cursor returns and presses go to the base
    // class.
    setCursor(m_action ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void Panel::paintEvent(QPaintEvent *)
{
    const TamvoPalette &pal = TamvoPalette::of(this);
    // Shared by the direct path and the cached one, so both give the same look. Whatever it reads
    // must also be in the cache key below, or stay out of the cached path as the gradient does.
    const auto draw = [&](QPainter &p, const QRect &area) {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(r, Tokens::radiusLg, Tokens::radiusLg);
        if (m_gradient)
            p.fillPath(path, m_gradient->over(area));
        else
            p.fillPath(path, pal.surface);
        if (m_pressed)
            p.fillPath(path, pal.surface2);
        p.setPen(QPen(pal.border, 1));
        p.drawPath(path);
    };
    QPainter p(this);
    // Margin around each corner: beyond it the edges are straight.
    const int corner = int(std::ceil(Tokens::radiusLg)) + 2;
    const qreal ratio = p.device()->devicePixelRatioF();
    // Pieces cut at fractional device pixels would show seams.
    if (m_gradient || width() < 2 * corner + 1 || height() < 2 * corner + 1 || ratio != std::floor(ratio)) {
        draw(p, rect());
        return;
    }
    // Filling a large rounded shape with antialiasing on every frame costs far
    // more than copying it: a small one is drawn once, its corners and edges
    // copied (the edges stretched) and the middle filled with its colour.
    const int side = 2 * corner + 1;
    // Holds the colours that shape the picture, so a theme change or a press finds another entry.
    // The size and ratio are passed separately.
    const QString key = QStringLiteral("tamvo-panel:%1:%2:%3")
                            .arg(pal.surface.rgba())
                            .arg(pal.border.rgba())
                            .arg(m_pressed ? pal.surface2.rgba() : 0u);
    const QPixmap small = PaintCache::cached(key, {side, side}, ratio, [&](QPainter &into) {
        draw(into, QRect(0, 0, side, side));
    });
    // Read from the picture rather than the palette, so the fill matches the edges even after the
    // pressed colour is laid over the surface. At ratio 2 and a corner of 20 this is pixel (40,
    // 40).
    const QColor middle = small.toImage().pixelColor(QPoint(corner, corner) * ratio);
    const int w = width(), h = height();
    const int innerW = w - 2 * corner;
    // The target is in widget units, but a pixmap's source rectangle is in device pixels, so only
    // the source is multiplied by the ratio.
    const auto piece = [&](int x, int y, int pw, int ph, int sx, int sy, int sw, int sh) {
        p.drawPixmap(QRectF(x, y, pw, ph), small, QRectF(sx * ratio, sy * ratio, sw * ratio, sh * ratio));
    };
    // The four corners are copied at their own size. The far ones start at corner + 1, past the
    // single middle row or column: with 20, from 21 to the end at 41.
    piece(0, 0, corner, corner, 0, 0, corner, corner);
    piece(w - corner, 0, corner, corner, corner + 1, 0, corner, corner);
    piece(0, h - corner, corner, corner, 0, corner + 1, corner, corner);
    piece(w - corner, h - corner, corner, corner, corner + 1, corner + 1, corner, corner);
    // Top and bottom edges: a strip one unit wide, stretched over the inner width, which is at
    // least 1 here.
    piece(corner, 0, innerW, corner, corner, 0, 1, corner);
    piece(corner, h - corner, innerW, corner, corner, corner + 1, 1, corner);
    // In bands: the raster engine hands a fill of a hundred rows or more to
    // worker threads, and waking them costs more than the fill itself.
    constexpr int band = 64;
    for (int y = corner; y < h - corner; y += band) {
        // The last band takes what is left. At height 200 with a corner of 20 the bands start at
        // 20, 84 and 148, with 64, 64 and 32 rows.
        const int rows = std::min(band, h - corner - y);
        piece(0, y, corner, rows, 0, corner, corner, 1);
        piece(w - corner, y, corner, rows, corner + 1, corner, corner, 1);
        p.fillRect(QRect(corner, y, innerW, rows), middle);
    }
}

void Panel::mousePressEvent(QMouseEvent *event)
{
    if (m_action && event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
        event->accept();
        return;
    }
    // Without an action, or for another button, the base ignores the press so that a parent can
    // have it.
    QWidget::mousePressEvent(event);
}

void Panel::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressed) {
        m_pressed = false;
        update();
        // The pressed look is reset first and the action runs last, with no member used after it.
        // Letting go outside the panel cancels the tap, and the action is tested again because it
        // may have been cleared since the press.
        if (rect().contains(event->position().toPoint()) && m_action)
            m_action();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

SectionTitle::SectionTitle(const QString &title, QWidget *trailing, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sectionTitle"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 22, 0, 12);
    auto *text = new TextView(title, this);
    text->setObjectName(QStringLiteral("sectionTitleText"));
    text->setTextFont(TamvoTheme::display(16));
    text->setMaxLines(1);
    // The stretch gives the title all spare width, which pushes the trailing widget to the far
    // edge.
    row->addWidget(text, 1, Qt::AlignVCenter);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
}

EmptyState::EmptyState(char16_t icon, const QString &title, const QString &body, QWidget *action,
                       QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("emptyState"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignCenter);

    // The icon in a disc.
    class Disc : public QWidget {
    public:
        Disc(char16_t glyph, QWidget *parent) : QWidget(parent)
        {
            // The 34 icon with 18 on each side makes a disc of 70, and the move to (18, 18)
            // centres it.
            setFixedSize(34 + 2 * 18, 34 + 2 * 18);
            auto *iconView = new IconView(glyph, 34, ColorRole::orange, this);
            iconView->setObjectName(QStringLiteral("emptyStateIcon"));
            iconView->move(18, 18);
            followTheme(this);
        }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            const TamvoPalette &pal = TamvoPalette::of(this);
            p.setBrush(pal.surface2);
            p.setPen(QPen(pal.border, 1));
            p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    };
    column->addWidget(new Disc(icon, this), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto *titleView = new TextView(title, this);
    titleView->setObjectName(QStringLiteral("emptyStateTitle"));
    titleView->setTextFont(TamvoTheme::display(17));
    titleView->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(titleView);
    // The spacing is added along with the text, so an empty body leaves no double gap.
    if (!body.isEmpty()) {
        column->addSpacing(8);
        auto *bodyView = new TextView(body, this);
        bodyView->setObjectName(QStringLiteral("emptyStateBody"));
        bodyView->setRole(ColorRole::muted);
        bodyView->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(bodyView);
    }
    if (action) {
        column->addSpacing(20);
        column->addWidget(action, 0, Qt::AlignHCenter);
    }
}

// The base starts without a child, because the content is built here and handed over at the end.
StatTile::StatTile(const Options &o, QWidget *parent) : Panel(nullptr, parent)
{
    setObjectName(QStringLiteral("statTile"));
    // With no tap given the tile stays passive.
    setTapAction(o.tap);
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The icon on its tinted tile.
    class IconTile : public QWidget {
    public:
        IconTile(char16_t glyph, std::optional<QColor> color, QWidget *parent) : QWidget(parent), m_color(color)
        {
            setFixedSize(Tokens::iconSm + 16, Tokens::iconSm + 16);
            auto *iconView = new IconView(glyph, Tokens::iconSm, ColorRole::custom, this);
            iconView->setObjectName(QStringLiteral("statTileIcon"));
            iconView->move(8, 8);
            m_icon = iconView;
            followTheme(this);
        }
        // Worked out at each use, so a tile without a colour of its own follows the theme's
        // orange.
        QColor tint() const { return m_color.value_or(TamvoPalette::of(this).orange); }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            // A parent paints before its children, so the icon has the current tint by the time it
            // is drawn.
            m_icon->setRole(ColorRole::custom, tint());
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QColor back = tint();
            back.setAlphaF(0.14);
            p.setPen(Qt::NoPen);
            p.setBrush(back);
            p.drawRoundedRect(rect(), Tokens::radiusSm, Tokens::radiusSm);
        }

    private:
        std::optional<QColor> m_color;
        IconView *m_icon = nullptr;
    };

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->setContentsMargins(0, 0, 0, 0);
    // A zero glyph means no icon, and the label then takes the whole row.
    if (o.icon)
        row->addWidget(new IconTile(o.icon, o.color, content), 0, Qt::AlignTop);
    auto *label = new TextView(o.label, content);
    label->setObjectName(QStringLiteral("statTileLabel"));
    label->setTextFont(AppTheme::body(Tokens::textLabel, QFont::DemiBold));
    label->setRole(ColorRole::muted);
    label->setMaxLines(2);
    label->setLineHeight(1.25);
    row->addWidget(label, 1, Qt::AlignVCenter);
    column->addLayout(row);
    column->addSpacing(12);
    // A long value is scaled down to the tile's width instead of being cut.
    auto *value = new FitText(o.value, content);
    value->setObjectName(QStringLiteral("statTileValue"));
    value->setTextFont(TamvoTheme::display(22));
    value->setMaxLines(1);
    column->addWidget(value);
    if (!o.hint.isEmpty()) {
        column->addSpacing(4);
        auto *hint = new TextView(o.hint, content);
        hint->setObjectName(QStringLiteral("statTileHint"));
        hint->setTextFont(AppTheme::body(Tokens::textSm));
        hint->setRole(ColorRole::dim);
        hint->setMaxLines(1);
        column->addWidget(hint);
    }
    setChild(content);
}

LiveBadge::LiveBadge(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("liveBadge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The translated text may have another length, so the layout has to ask for the size again
    // before the repaint. The connection ends with the badge.
    connect(I18n::instance(), &I18n::changed, this, [this] {
        updateGeometry();
        update();
    });
}

QString LiveBadge::text() const
{
    return t(QStringLiteral("AO VIVO"));
}

namespace {
// Used for both measuring and painting; if the two differed, the text would no longer fit its box.
QFont badgeFont()
{
    QFont f = AppTheme::body(Tokens::textXs, QFont::ExtraBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return f;
}
} // namespace

QSize LiveBadge::sizeHint() const
{
    const QFontMetricsF fm(badgeFont());
    // Leaves 10 at each side and 4 above and below, rounded up so that no fraction is lost: text
    // 51.3 wide gives 72.
    return {int(std::ceil(fm.horizontalAdvance(text()) + 20)), int(std::ceil(fm.height() + 8))};
}

void LiveBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(TamvoPalette::liveGradient().over(rect()));
    p.drawRoundedRect(rect(), Tokens::radiusXs, Tokens::radiusXs);
    p.setPen(TamvoPalette::white());
    p.setFont(badgeFont());
    p.drawText(rect(), Qt::AlignCenter, text());
}

GlowBackground::GlowBackground(QWidget *child, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("glowBackground"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        setChild(child);
    followTheme(this);
}

void GlowBackground::setChild(QWidget *child)
{
    // Adds to the layout without removing what is there, unlike Panel::setChild(), so a second
    // call stacks another child.
    m_layout->addWidget(child);
}

void GlowBackground::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const TamvoPalette &pal = TamvoPalette::of(this);
    p.fillRect(rect(), pal.bg);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The colour is a copy, so its alpha can change here. The gradient's radius is half the box,
    // so the glow has faded to nothing at the circle's edge.
    const auto glow = [&p](const QRectF &box, QColor color, qreal alpha) {
        QRadialGradient g(box.center(), box.width() / 2);
        color.setAlphaF(alpha);
        g.setColorAt(0, color);
        color.setAlphaF(0);
        g.setColorAt(1, color);
        p.setBrush(g);
        p.drawEllipse(box);
    };
    // Centred at (90, 50), partly outside the top left corner.
    glow(QRectF(-120, -160, 420, 420), TamvoPalette::brandRed(), 0.28);
    // Tied to the right edge, which it passes by 140: at a width of 400 it spans 160 to 540.
    glow(QRectF(width() + 140 - 380, -100, 380, 380), pal.orange, 0.18);
}

Contained::Contained(QWidget *child, int maxWidth, QWidget *parent)
    : QWidget(parent), m_child(child), m_maxWidth(maxWidth)
{
    setObjectName(QStringLiteral("contained"));
    // The child must not be null. There is no layout here; resizeEvent() places it.
    child->setParent(this);
    QSizePolicy policy(QSizePolicy::Expanding, child->sizePolicy().verticalPolicy());
    // A scroll area asks the height for its width only when the policy says
    // so; without it, wrapped text is counted as one line and the content
    // below is squashed.
    policy.setHeightForWidth(child->hasHeightForWidth());
    setSizePolicy(policy);
}

QSize Contained::sizeHint() const
{
    const QSize hint = m_child->sizeHint();
    // Only the width is capped; the height is the child's own.
    return {qMin(hint.width(), m_maxWidth), hint.height()};
}

QSize Contained::minimumSizeHint() const
{
    const QSize hint = m_child->minimumSizeHint();
    return {qMin(hint.width(), m_maxWidth), hint.height()};
}

int Contained::heightForWidth(int width) const
{
    // Asks with the width the child will really get: for 900 and a limit of 600, the height at
    // 600. Asking with 900 would leave wrapped text too little room.
    return m_child->heightForWidth(qMin(width, m_maxWidth));
}

void Contained::resizeEvent(QResizeEvent *)
{
    const int w = qMin(width(), m_maxWidth);
    // Centres the child across and gives it the full height: at a width of 1000 with a limit of
    // 600 it starts at 200.
    m_child->setGeometry((width() - w) / 2, 0, w, height());
}

void PanelEmbed::mark(QWidget *widget)
{
    // Setting the mark does not refresh frames already below it; they look for it when shown or
    // reparented.
    widget->setProperty("tamvoPanelEmbed", true);
}

bool PanelEmbed::of(const QWidget *place)
{
    for (const QWidget *w = place; w; w = w->parentWidget()) {
        if (w->property("tamvoPanelEmbed").toBool())
            return true;
    }
    return false;
}

PageFrame::PageFrame(const QString &title, const QList<QWidget *> &actions, QWidget *body, QWidget *parent)
    : QWidget(parent), m_hasActions(!actions.isEmpty())
{
    setObjectName(QStringLiteral("pageFrame"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_appBar = new QWidget(this);
    m_appBar->setObjectName(QStringLiteral("pageFrameAppBar"));
    auto *bar = new QHBoxLayout(m_appBar);
    bar->setContentsMargins(8, 8, 12, 8);
    bar->setSpacing(4);
    auto *back = new BackButton(m_appBar);
    back->setObjectName(QStringLiteral("pageFrameBack"));
    // The page on top may refuse or defer the request (unsaved edits).
    connect(back, &QToolButton::clicked, this, [this] {
        // Looked up at each tap, since the frame may sit in another stack by then.
        if (Navigator *nav = navigator())
            nav->back();
    });
    m_back = back;
    bar->addWidget(back);
    auto *titleView = new TextView(title, m_appBar);
    titleView->setObjectName(QStringLiteral("pageFrameTitle"));
    titleView->setTextFont(TamvoTheme::display(18));
    titleView->setMaxLines(1);
    bar->addWidget(titleView, 1, Qt::AlignVCenter);
    column->addWidget(m_appBar);

    // Inside the admin panel the actions sit in a row of their own.
    m_actionRow = new QWidget(this);
    m_actionRow->setObjectName(QStringLiteral("pageFrameActions"));
    auto *actionsLayout = new QHBoxLayout(m_actionRow);
    actionsLayout->setContentsMargins(20, 8, 12, 0);
    // Pushes the actions to the right. This item has no widget, so refreshChrome() passes over it.
    actionsLayout->addStretch(1);
    column->addWidget(m_actionRow);
    // The actions start in the bar, and refreshChrome() moves them if the frame is embedded.
    for (QWidget *action : actions)
        bar->addWidget(action, 0, Qt::AlignVCenter);
    column->addWidget(body, 1);
    followTheme(this);
    // Last, because it uses both rows and the back button.
    refreshChrome();
}

bool PageFrame::hasAppBar() const
{
    // Tests the bar's own hidden flag, so the answer holds even while the window is not on screen;
    // isVisible() would be false then.
    return !m_appBar->isHidden();
}

void PageFrame::refreshChrome()
{
    // Can run any number of times: once the actions are in the right row, the other has none left
    // to move.
    const bool embedded = PanelEmbed::of(this);
    QLayout *from = embedded ? m_appBar->layout() : m_actionRow->layout();
    QLayout *to = embedded ? m_actionRow->layout() : m_appBar->layout();
    // Move the actions to where they belong now.
    QList<QWidget *> moving;
    // Collected first, because removing items while counting through them would shift the indexes
    // and skip some. The back button and title are told apart by object name, so those names must
    // stay in step with the constructor and no action may use them.
    for (int i = 0; i < from->count(); ++i) {
        QWidget *w = from->itemAt(i)->widget();
        if (w && w->objectName() != QLatin1String("pageFrameBack")
            && w->objectName() != QLatin1String("pageFrameTitle"))
            moving.append(w);
    }
    for (QWidget *w : moving) {
        from->removeWidget(w);
        // Adding to the other layout also changes the widget's parent, and the order is kept. The
        // cast is needed because QLayout's addWidget() takes no stretch or alignment; both rows
        // are built with a QHBoxLayout.
        static_cast<QHBoxLayout *>(to)->addWidget(w, 0, Qt::AlignVCenter);
    }
    m_appBar->setHidden(embedded);
    // The separate row shows only when embedded and when there are actions, so an empty one takes
    // no space.
    m_actionRow->setHidden(!embedded || !m_hasActions);
    Navigator *nav = navigator();
    // Hidden where there is nothing to go back to: no navigator, fewer than two pages, or this
    // page at the bottom of the stack.
    m_back->setHidden(!nav || nav->count() < 2 || nav->indexOf(const_cast<PageFrame *>(this)) == 0);
}

Navigator *PageFrame::navigator() const
{
    // Inside a panel's content area its own stack, else the app's.
    Navigator *nav = Navigator::nearest(this);
    return nav ? nav : App::navigator();
}

bool PageFrame::event(QEvent *event)
{
    // A new parent can change the embed mark or the navigator, and the stack may have grown or
    // shrunk since the frame was last shown.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        refreshChrome();
    return QWidget::event(event);
}

void PageFrame::paintEvent(QPaintEvent *)
{
    // When embedded it paints nothing, so the background behind it shows through.
    if (PanelEmbed::of(this))
        return;
    QPainter p(this);
    p.fillRect(rect(), TamvoPalette::of(this).bg);
}

} // namespace tamvo::app
