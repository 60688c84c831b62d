/*
 * Builds the panel's frame around section pages made on demand from the items of its Config, and
 * moves between them. relayout picks the layout from the window size: wide holds a menu beside a
 * Navigator with the current section, narrow shows the first section and pushes the others as
 * pages over the shell. Menu buttons and PanelNav::open both end in go, which asks about unsaved
 * edits before it changes anything. m_wide, m_compact, m_current and m_tab steer the rebuild
 * functions, so they are set before a rebuild.
 */
#include "panel/PanelShell.h"

#include "App.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "panel/MenuFooter.h"
#include "panel/PanelIcons.h"
#include "panel/SettingsPage.h"
#include "ui/SafeText.h"
#include "ui/Theme.h"
#include "ui/UiBase.h"
#include "ui/UiMisc.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"
#include "ui/UnreadBadge.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {

constexpr int kPanelIconSize = 21;
constexpr qreal kPanelLabelSize = 14.5;
constexpr int kPanelSidePad = 12;
constexpr int kPanelIconGap = 14;
constexpr int kPanelFadeMs = 200;
constexpr int kPanelCorner = 18;
const char *const kPanelNavProperty = "tamvoPanelNav";

// The menu column of the wide layout: rounded, bordered, a vertical
// gradient from bg2 to bg.
class PanelMenuColumn : public QWidget {
public:
    explicit PanelMenuColumn(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("panelMenuColumn"));
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const TamvoPalette &pal = TamvoPalette::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side puts the 1-pixel pen on whole pixels; on the bare rect its
        // outer half would fall outside the widget and be cut.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient fill(box.topLeft(), box.bottomLeft());
        fill.setColorAt(0, pal.bg2);
        fill.setColorAt(1, pal.bg);
        p.setBrush(fill);
        p.setPen(QPen(pal.border, 1));
        p.drawRoundedRect(box, kPanelCorner, kPanelCorner);
    }
};

// The content area of the wide layout: rounded, bordered, clipping.
class PanelContentFrame : public QWidget {
public:
    explicit PanelContentFrame(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("panelContent"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(1, 1, 1, 1);
        followTheme(this);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // Painting a rounded box is not enough, as the square page inside would cover the corners.
        // The mask cuts children too, and is made anew on each resize because it follows rect().
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), kPanelCorner, kPanelCorner);
        setMask(QRegion(clip.toFillPolygon().toPolygon()));
    }
    void paintEvent(QPaintEvent *) override
    {
        const TamvoPalette &pal = TamvoPalette::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(pal.bg);
        p.setPen(QPen(pal.border, 1));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPanelCorner, kPanelCorner);
    }
};

// A page pushed over the shell in the narrow layout: the section's page
// under the shell's PanelNav; a back request reaches the page first.
class PanelPageHost : public QWidget, public Navigator::BackHandler {
public:
    // Adding the page to the layout makes this host its parent, so both go together. The mark is
    // needed because the host is pushed onto a Navigator and need not sit inside the shell:
    // PanelNav::open called from the page finds the shell here.
    PanelPageHost(QWidget *page, PanelShell *shell) : m_page(page)
    {
        setObjectName(QStringLiteral("panelPageHost"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(page);
        PanelNav::mark(this, shell);
    }
    // Passes the request on only if the page is a BackHandler; a page that is gone or has no
    // handler gives false, which leaves the step to the caller.
    bool handleBack() override
    {
        auto *handler = dynamic_cast<Navigator::BackHandler *>(m_page.data());
        return handler && handler->handleBack();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), TamvoPalette::of(this).bg);
    }

private:
    QPointer<QWidget> m_page;
};

// The narrow layout's drawer: a scrim over the page and the menu at the left.
class PanelDrawer : public QWidget {
public:
    PanelDrawer(QWidget *menu, QWidget *parent) : QWidget(parent), m_menu(menu)
    {
        setObjectName(QStringLiteral("panelDrawer"));
        menu->setParent(this);
        followTheme(this);
    }
    QWidget *menuWidget() const { return m_menu; }

protected:
    void resizeEvent(QResizeEvent *) override { m_menu->setGeometry(0, 0, PanelShell::drawerWidth, height()); }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->position().x() > PanelShell::drawerWidth)
            hide();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), LiveColors::scrim);
        p.fillRect(QRect(0, 0, PanelShell::drawerWidth, height()), TamvoPalette::of(this).bg2);
    }

private:
    QWidget *m_menu;
};

QWidget *panelTitleBar(const QString &title, std::function<void()> openMenu, QWidget *parent)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("panelAppBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 12, 8);
    row->setSpacing(4);
    auto *button = new QToolButton(bar);
    button->setObjectName(QStringLiteral("panelDrawerButton"));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(40, 40);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    auto *glyph = new IconView(PanelIcons::menu, 22, ColorRole::text, button);
    glyph->move(9, 9);
    QObject::connect(button, &QToolButton::clicked, bar, [openMenu] { openMenu(); });
    row->addWidget(button);
    auto *heading = new TextView(title, bar);
    heading->setObjectName(QStringLiteral("panelAppBarTitle"));
    heading->setTextFont(TamvoTheme::display(18));
    heading->setMaxLines(1);
    row->addWidget(heading, 1, Qt::AlignVCenter);
    return bar;
}

} // namespace

// ---- PanelMenuButton ----------------------------------------------------------

PanelMenuButton::PanelMenuButton(const Options &options, QWidget *parent) : QAbstractButton(parent), m_o(options)
{
    setObjectName(QStringLiteral("panelMenuButton"));
    setText(m_o.label);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(height);
    if (m_o.compact) {
        setFixedWidth(compactWidth);
        setToolTip(m_o.label);
    } else {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Runs the highlight from 0 to 1 in 200 ms, for a selected button only. Selection is fixed at
    // construction and a section change builds a new menu, so the fade plays in the new button and
    // is not reversed in the old one.
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(kPanelFadeMs);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    if (m_o.selected)
        m_fade->start();
    if (m_o.onTap)
        connect(this, &QAbstractButton::clicked, this, [this] { m_o.onTap(); });
    if (m_o.badge)
        connect(m_o.badge, &IntNotifier::changed, this, qOverload<>(&QWidget::update));
    followTheme(this);
}

QSize PanelMenuButton::sizeHint() const
{
    return {m_o.compact ? compactWidth : 200, height};
}

QRectF PanelMenuButton::iconBox() const
{
    if (m_o.compact)
        return {(width() - kPanelIconSize) / 2.0, (height - kPanelIconSize) / 2.0, qreal(kPanelIconSize),
                qreal(kPanelIconSize)};
    return {qreal(kPanelSidePad), (height - kPanelIconSize) / 2.0, qreal(kPanelIconSize), qreal(kPanelIconSize)};
}

// An empty rect means no badge; paintEvent relies on it to skip the badge and give its room to the
// label. In a full button the right edge keeps the side pad: at width 200 with a 20-pixel box the
// centre is 200 - 12 - 10 = 178, so the box ends at 188.
QRectF PanelMenuButton::badgeBox() const
{
    const int count = badgeCount();
    if (count < 1)
        return {};
    const QRectF icon = iconBox();
    QRectF box = UnreadBadge::box({}, count);
    if (m_o.compact) {
        // Over the icon's top right corner, outside its bounds.
        box.moveTopRight({icon.right() + 10, icon.top() - 4});
    } else {
        box.moveCenter({width() - kPanelSidePad - box.width() / 2, height / 2.0});
    }
    return box;
}

void PanelMenuButton::paintEvent(QPaintEvent *)
{
    const TamvoPalette &pal = TamvoPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal level = m_o.selected ? m_fade->currentValue().toReal() : 0;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (level > 0 || isDown()) {
        QColor back = pal.surface2;
        // The stronger of fade and press counts, not their sum: level 0.5 while held gives 0.6 of
        // the surface's alpha, and level 1 stays 1.
        back.setAlphaF(back.alphaF() * qMax(level, isDown() ? 0.6 : 0.0));
        p.setPen(Qt::NoPen);
        p.setBrush(back);
        p.drawRoundedRect(box, Tokens::radiusMd, Tokens::radiusMd);
    }
    const QRectF icon = iconBox();
    p.setFont(AppTheme::icon(kPanelIconSize));
    p.setPen(m_o.selected ? pal.orange : pal.muted);
    p.drawText(icon, Qt::AlignCenter, QString(QChar(m_o.icon)));
    const QRectF badge = badgeBox();
    if (!m_o.compact) {
        const QFont font = AppTheme::body(kPanelLabelSize, QFont::Bold);
        p.setFont(font);
        p.setPen(m_o.selected ? pal.text : pal.muted);
        const qreal left = icon.right() + kPanelIconGap;
        // The label starts at 12 + 21 + 14 = 47. At width 200 without a badge it ends at 188, so
        // it has 141 pixels; with a badge starting at 168 it ends at 160 and has 113. In a very
        // narrow button the difference turns negative, which qMax lifts to 0.
        const qreal right = badge.isEmpty() ? width() - kPanelSidePad : badge.left() - 8;
        const QRectF text(left, 0, qMax<qreal>(0, right - left), height);
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(font).elidedText(m_o.label, Qt::ElideRight, text.width()));
    }
    if (!badge.isEmpty())
        UnreadBadge::paint(p, badge.center(), badgeCount());
}

// ---- PanelNav -------------------------------------------------------------------

void PanelNav::mark(QWidget *place, PanelShell *shell)
{
    place->setProperty(kPanelNavProperty, QVariant::fromValue<QObject *>(shell));
}

// Climbs from the context to the nearest marked ancestor and hands the key to that shell's go.
// True only says that a shell took the request: an unknown key or a refused leave still gives
// true. On false `done` has not been called, so the caller must go on by itself.
bool PanelNav::open(QWidget *context, const QString &key, std::function<void()> done)
{
    for (QWidget *w = context; w; w = w->parentWidget()) {
        if (auto *shell = qobject_cast<PanelShell *>(w->property(kPanelNavProperty).value<QObject *>())) {
            shell->go(key, std::move(done));
            return true;
        }
    }
    return false;
}

// ---- PanelShell -------------------------------------------------------------------

PanelShell::PanelShell(Config config, QWidget *parent) : QWidget(parent), m_config(std::move(config))
{
    setObjectName(QStringLiteral("panelShell"));
    m_current = find(m_config.initial) ? m_config.initial : QStringLiteral("home");
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    followTheme(this);
    // The footer shows the user and the theme switch as they are now.
    const auto refreshMenus = [this] {
        // Both calls are right in either layout: rebuildMenu returns when there is no menu slot
        // and rebuildDrawer returns when wide, so only the menu in use is made anew.
        rebuildMenu();
        rebuildDrawer();
    };
    connect(AppTheme::instance(), &AppTheme::changed, this, refreshMenus);
    connect(Session::instance(), &Session::changed, this, refreshMenus);
    // Held wide for unsaved edits: narrow once they are gone.
    connect(Ui::panelDirty(), &BoolNotifier::changed, this, [this](bool dirty) {
        if (!dirty && m_guarding)
            relayout();
    });
}

// The pointer leads into m_config.items and holds while that list is unchanged. Null for an
// unknown key, which includes "settings" unless an item uses it.
const PanelItem *PanelShell::find(const QString &key) const
{
    for (const PanelItem &item : m_config.items)
        if (item.key == key)
            return &item;
    return nullptr;
}

// Builds a new widget on each call, so a section starts afresh whenever it is opened. "settings"
// is answered before the items are searched; an unknown key falls back to the first item, so the
// list must not be empty.
QWidget *PanelShell::page(const QString &key, const QString &tab)
{
    if (key == QLatin1String("settings"))
        return new SettingsPage(m_config.settings, tab);
    const PanelItem *item = find(key);
    if (!item)
        item = &m_config.items.first();
    QWidget *built = item->builder();
    if (!item->appBar)
        return built;
    return new PageFrame(item->label, {}, built);
}

// The moment `done` runs depends on the path: at once for an unknown key, after the answer when
// leaving is refused, after the rebuild when wide, and for a page pushed in the narrow layout only
// when that page is destroyed.
void PanelShell::go(const QString &target, std::function<void()> done)
{
    QString key = target;
    QString tab;
    // The prefix has nine characters, so "settings:abc" becomes key "settings" with tab "abc"; for
    // other targets the tab stays empty.
    if (key.startsWith(QLatin1String("settings:"))) {
        tab = key.mid(9);
        key = QStringLiteral("settings");
    }
    const auto finish = [done] {
        if (done)
            done();
    };
    if (key != QLatin1String("settings") && !find(key)) {
        finish();
        return;
    }
    QPointer<PanelShell> self(this);
    Ui::leaveDirty(this, [self, key, tab, finish](bool leave) {
        if (!leave || !self) {
            finish();
            return;
        }
        if (self->m_wide) {
            // Set first, since rebuildContent reads both and rebuildMenu highlights the entry of
            // m_current.
            self->m_current = key;
            self->m_tab = tab;
            self->rebuildContent();
            self->rebuildMenu();
            emit self->sectionShown(key);
            finish();
            return;
        }
        self->closeDrawer();
        // The narrow body already is the first section, so "home" only closes the drawer.
        // m_current is left alone in this layout, so widening later shows the section it held
        // before.
        if (key == QLatin1String("home")) {
            finish();
            return;
        }
        Navigator *nav = Navigator::nearest(self);
        if (!nav)
            nav = App::navigator();
        if (!nav) {
            finish();
            return;
        }
        auto *host = new PanelPageHost(self->page(key, tab), self);
        // Connected without a context object, so `done` still runs if the shell goes before the
        // page; the lambda holds nothing of the shell.
        QObject::connect(host, &QObject::destroyed, [finish] { finish(); });
        nav->push(host);
    });
}

void PanelShell::back(std::function<void()> done)
{
    QPointer<PanelShell> self(this);
    Ui::leaveDirty(this, [self, done](bool leave) {
        if (leave && self) {
            Navigator *nav = Navigator::nearest(self);
            if (!nav)
                nav = App::navigator();
            // Unwinds to the bottom page, which stays: of four pages, three are popped. `self` is
            // not used once popping starts, as the shell may be on one of those pages.
            while (nav && nav->count() > 1)
                nav->pop();
        }
        if (done)
            done();
    });
}

// When wide, the section's own Navigator gets the step. When narrow, pushed pages lie in a
// Navigator outside the shell and answer through PanelPageHost, so there is nothing to do here.
bool PanelShell::handleBack()
{
    if (m_wide && m_content)
        return m_content->back();
    return false;
}

bool PanelShell::isDrawerOpen() const
{
    return m_drawer && m_drawer->isVisible();
}

void PanelShell::openDrawer()
{
    if (!m_drawer)
        return;
    m_drawer->setGeometry(rect());
    m_drawer->show();
    m_drawer->raise();
}

void PanelShell::closeDrawer()
{
    if (m_drawer)
        m_drawer->hide();
}

void PanelShell::resizeEvent(QResizeEvent *)
{
    relayout();
    if (m_drawer)
        m_drawer->setGeometry(rect());
}

void PanelShell::showEvent(QShowEvent *)
{
    relayout();
    if (m_started)
        return;
    m_started = true;
    // Narrow: the first section is the body and the initial one goes above it.
    QPointer<PanelShell> self(this);
    // Waits for the event loop, so the push does not happen inside the show event. With an initial
    // item "reports" in a narrow window, m_current becomes "home", the first section stays as the
    // body and go pushes "reports" over it. When wide, buildWide has already shown m_current.
    QTimer::singleShot(0, this, [self] {
        if (!self || self->m_wide || self->m_current == QLatin1String("home"))
            return;
        const QString remembered = self->m_current;
        self->m_current = QStringLiteral("home");
        self->go(remembered);
    });
}

void PanelShell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), TamvoPalette::of(this).bg);
}

void PanelShell::relayout()
{
    const QSize window = layoutSizeOf(this);
    const bool wide = isWideLayout(window);
    const bool compact = wide && window.width() < compactBelow;
    // Resizes that keep the layout end here, which preserves the open page and its input. The
    // compact flag matters only when wide. Before the first build m_layoutRoot is unset, so the
    // first call goes on to build.
    if (m_layoutRoot && wide == m_wide && (!wide || compact == m_compact))
        return;
    // Going narrow drops the wide layout's page: unsaved edits on it go only
    // once the leave guard agrees. Kept, the layout stays wide until they
    // are saved or undone.
    if (m_layoutRoot && m_wide && !wide && Ui::panelDirty()->value()) {
        // Dragging a window edge sends many resizes, and one question is enough. The flag also
        // stays set after a refusal; the constructor's panelDirty connection then tries again once
        // the edits are gone.
        if (m_guarding)
            return;
        m_guarding = true;
        QPointer<PanelShell> self(this);
        Ui::leaveDirty(this, [self](bool leave) {
            if (self && leave) {
                // Starts over with a fresh measurement: if the window was widened again during the
                // question, the wide layout and its page stay.
                self->m_guarding = false;
                self->relayout();
            }
        });
        return;
    }
    m_guarding = false;
    // Worked out before m_wide is overwritten. Crossing compactBelow within the wide layout
    // replaces just the menu, so the open page keeps its state.
    const bool onlyMenu = m_layoutRoot && wide && m_wide;
    m_wide = wide;
    m_compact = compact;
    if (onlyMenu) {
        rebuildMenu();
        return;
    }
    // The old root remains in the shell's layout until the event loop deletes it; hidden, it takes
    // no room beside the new one.
    if (m_layoutRoot) {
        m_layoutRoot->hide();
        m_layoutRoot->deleteLater();
    }
    if (m_drawer) {
        m_drawer->hide();
        m_drawer->deleteLater();
    }
    if (wide)
        buildWide();
    else
        buildNarrow();
}

void PanelShell::buildWide()
{
    auto *root = new QWidget(this);
    root->setObjectName(QStringLiteral("panelWide"));
    auto *row = new QHBoxLayout(root);
    row->setContentsMargins(margin, margin, margin, margin);
    row->setSpacing(margin);
    auto *slot = new QWidget(root);
    slot->setObjectName(QStringLiteral("panelMenuSlot"));
    auto *slotColumn = new QVBoxLayout(slot);
    slotColumn->setContentsMargins(0, 0, 0, 0);
    row->addWidget(slot);
    auto *frame = new PanelContentFrame(root);
    PanelNav::mark(frame, this);
    row->addWidget(frame, 1);
    layout()->addWidget(root);
    // rebuildMenu and rebuildContent return at once without these pointers, so they must be set
    // before the calls below.
    m_layoutRoot = root;
    m_menuSlot = slot;
    m_contentFrame = frame;
    rebuildMenu();
    rebuildContent();
}

void PanelShell::buildNarrow()
{
    auto *root = new QWidget(this);
    root->setObjectName(QStringLiteral("panelNarrow"));
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QPointer<PanelShell> self(this);
    column->addWidget(panelTitleBar(m_config.subtitle.value_or(m_config.title), [self] {
        if (self)
            self->openDrawer();
    }, root));
    // The body is the first section as its builder gives it, whatever is current.
    column->addWidget(m_config.items.first().builder(), 1);
    PanelNav::mark(this, this);
    layout()->addWidget(root);
    m_layoutRoot = root;
    m_menuSlot = nullptr;
    m_menuColumn = nullptr;
    m_contentFrame = nullptr;
    m_content = nullptr;
    rebuildDrawer();
}

void PanelShell::rebuildDrawer()
{
    if (m_wide)
        return;
    // Read before hide(), which would make it false. A drawer that was open is thus open again
    // after a theme or session change.
    const bool open = isDrawerOpen();
    if (m_drawer) {
        m_drawer->hide();
        m_drawer->deleteLater();
    }
    auto *drawer = new PanelDrawer(menu(false, true), this);
    drawer->hide();
    m_drawer = drawer;
    if (open)
        openDrawer();
}

void PanelShell::rebuildMenu()
{
    if (!m_menuSlot)
        return;
    // A click on an entry of this very menu can lead here through go, so the old column must
    // outlive its button's signal: it is hidden now and deleted later by the event loop.
    if (m_menuColumn) {
        m_menuColumn->hide();
        m_menuColumn->deleteLater();
    }
    auto *column = new PanelMenuColumn(m_menuSlot);
    column->setFixedWidth(m_compact ? compactMenuWidth : fullMenuWidth);
    auto *inner = new QVBoxLayout(column);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(menu(m_compact, false));
    m_menuSlot->layout()->addWidget(column);
    m_menuColumn = column;
}

void PanelShell::rebuildContent()
{
    if (!m_contentFrame)
        return;
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    // Each rebuild starts a new Navigator: pages opened within the former section go with the old
    // stack, and handleBack then works on this one.
    auto *stack = new Navigator(m_contentFrame);
    stack->setObjectName(QStringLiteral("panelContentStack"));
    stack->push(page(m_current, m_tab));
    m_contentFrame->layout()->addWidget(stack);
    m_content = stack;
}

// Makes the menu for both layouts and returns it without a parent; PanelDrawer or the menu
// column's layout adopts it. For the drawer `selected` is empty, so neither a section nor the
// settings action is highlighted.
QWidget *PanelShell::menu(bool compact, bool drawer)
{
    const QString selected = drawer ? QString() : m_current;
    auto *box = new QWidget;
    box->setObjectName(drawer ? QStringLiteral("panelDrawerMenu") : QStringLiteral("panelMenu"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(compact ? 0 : 12, 16, compact ? 0 : 12, 12);
    column->setSpacing(0);
    const Qt::Alignment along = compact ? Qt::AlignHCenter : Qt::Alignment();
    auto *logo = compact ? new TamvoLogo(34, false, box) : new TamvoLogo(28, true, box);
    logo->setObjectName(QStringLiteral("panelLogo"));
    column->addWidget(logo, 0, compact ? Qt::AlignHCenter : Qt::AlignLeft);
    if (!compact) {
        column->addSpacing(12);
        auto *title = new TextView(m_config.title.toUpper(), box);
        title->setObjectName(QStringLiteral("panelTitle"));
        QFont font = AppTheme::body(10.5, QFont::ExtraBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.3);
        title->setTextFont(font);
        title->setRole(ColorRole::dim);
        title->setMaxLines(1);
        column->addWidget(title);
        if (m_config.subtitle && !m_config.subtitle->isEmpty()) {
            auto *subtitle = new SafeText(*m_config.subtitle, box);
            subtitle->setObjectName(QStringLiteral("panelSubtitle"));
            subtitle->setTextFont(AppTheme::body(14, QFont::ExtraBold));
            subtitle->setMaxLines(1);
            column->addWidget(subtitle);
        }
    }
    column->addSpacing(14);
    auto *scroll = new QScrollArea(box);
    scroll->setObjectName(QStringLiteral("panelMenuScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *list = new QWidget;
    auto *entries = new QVBoxLayout(list);
    entries->setContentsMargins(0, 0, 0, 0);
    entries->setSpacing(2);
    QPointer<PanelShell> self(this);
    for (const PanelItem &item : m_config.items) {
        const QString key = item.key;
        entries->addWidget(new PanelMenuButton({item.icon, item.label, compact, item.key == selected, item.badge,
                                                [self, key] {
                                                    if (self)
                                                        self->go(key);
                                                }},
                                               list),
                           0, along);
    }
    entries->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    auto *divider = new QWidget(box);
    divider->setObjectName(QStringLiteral("panelMenuDivider"));
    divider->setFixedHeight(18);
    divider->setAttribute(Qt::WA_TransparentForMouseEvents);
    class PanelDividerLine : public QObject {
    public:
        using QObject::QObject;
        // Draws the line on a plain QWidget from within its paint event, where a QPainter may be
        // used: at height 18 it lies at y = 9, one pixel thick. Returning false lets the event go
        // on to the widget.
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint) {
                auto *w = static_cast<QWidget *>(watched);
                QPainter p(w);
                p.fillRect(QRectF(0, w->height() / 2.0, w->width(), 1), TamvoPalette::of(w).border);
            }
            return false;
        }
    };
    divider->installEventFilter(new PanelDividerLine(divider));
    column->addWidget(divider);
    QList<MenuAction> actions{
        {PanelIcons::smartDisplay, t(QStringLiteral("Voltar ao app")),
         [self] {
             if (self)
                 self->back();
         }},
        {PanelIcons::settings, t(QStringLiteral("Configurações")),
         [self] {
             if (self)
                 self->go(QStringLiteral("settings"));
         },
         selected == QLatin1String("settings")},
    };
    column->addWidget(new MenuFooter(compact, actions, box), 0, along);
    return box;
}

} // namespace tamvo::app
