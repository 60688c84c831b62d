/*
 * Builds the foot of a side menu from icon buttons that paint themselves. The constructor reads
 * the signed-in user once, makes the bell, theme, caller and sign-out buttons through iconFor,
 * then lays them out either as one centred column or as two rows whose action strip scrolls
 * sideways. The bell follows the shared unread counter in two ways: the button repaints its badge
 * on a change, while the footer swaps the bell glyph. Clicks run the callback stored in the
 * button's MenuAction, and the footer's own callbacks that need it hold it through a QPointer.
 */
#include "panel/MenuFooter.h"

#include "App.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "panel/PanelIcons.h"
#include "panel/PanelLinks.h"
#include "panel/PanelSession.h"
#include "ui/Navigator.h"
#include "ui/SafeText.h"
#include "ui/Theme.h"
#include "ui/UiAvatar.h"
#include "ui/UnreadBadge.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace tamvo::app {

namespace {
// The action row only scrolls sideways: an up-and-down wheel moves it too.
class SidewaysWheel : public QObject {
public:
    // Parented to the viewport it filters, so it is deleted together with it and needs no other
    // owner.
    explicit SidewaysWheel(QAbstractScrollArea *area) : QObject(area->viewport()), m_area(area) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        const QPoint angle = static_cast<QWheelEvent *>(event)->angleDelta();
        QScrollBar *bar = m_area->horizontalScrollBar();
        // A sideways delta wins over an up-and-down one. One notch of an ordinary wheel is 120, so
        // the row moves by 60; setValue keeps the result inside the bar's range.
        bar->setValue(bar->value() - (angle.x() != 0 ? angle.x() : angle.y()) / 2);
        // The wheel is consumed even at either end of the row, so it does not go on to scroll
        // whatever lies around the menu.
        return true;
    }

private:
    QAbstractScrollArea *m_area;
};

constexpr int kFooterIconSize = 21;
constexpr int kFooterAvatar = 34;
constexpr int kFooterFadeMs = 200;
} // namespace

// ---- MenuIconButton -----------------------------------------------------------

MenuIconButton::MenuIconButton(const MenuAction &action, std::optional<QColor> color, QWidget *parent)
    : QAbstractButton(parent), m_a(action), m_color(color)
{
    setObjectName(QStringLiteral("menuIcon"));
    setFixedSize(size, size);
    setToolTip(m_a.label);
    // Not drawn, as paintEvent paints just the glyph; QAbstractButton offers this text to
    // assistive tools as the button's name.
    setText(m_a.label);
    setCursor(Qt::PointingHandCursor);
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(kFooterFadeMs);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // The fade runs once, for a button created selected; paintEvent takes 0 instead of its value
    // for the others.
    if (m_a.selected)
        m_fade->start();
    if (m_a.onTap)
        connect(this, &QAbstractButton::clicked, this, [this] { m_a.onTap(); });
    if (m_a.badge)
        connect(m_a.badge, &IntNotifier::changed, this, qOverload<>(&QWidget::update));
    followTheme(this);
}

// Changes the glyph alone: tooltip, callback and badge stay as the constructor got them.
void MenuIconButton::setGlyph(char16_t glyph)
{
    m_a.icon = glyph;
    update();
}

QRectF MenuIconButton::iconBox() const
{
    return {(size - kFooterIconSize) / 2.0, (size - kFooterIconSize) / 2.0, qreal(kFooterIconSize),
            qreal(kFooterIconSize)};
}

QRectF MenuIconButton::badgeBox() const
{
    const int count = m_a.badge ? m_a.badge->value() : 0;
    if (count < 1)
        return {};
    const QRectF icon = iconBox();
    QRectF box = UnreadBadge::box({}, count);
    // The icon box spans 9.5 to 30.5 in the 40 pixel button, so the badge's top right corner lands
    // at x 39.5, y 3.5. A wider badge therefore extends to the left and is not clipped at the
    // button's right edge.
    box.moveTopRight({icon.right() + 9, icon.top() - 6});
    return box;
}

void MenuIconButton::paintEvent(QPaintEvent *)
{
    const TamvoPalette &pal = TamvoPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal level = m_a.selected ? m_fade->currentValue().toReal() : 0;
    if (level > 0 || isDown()) {
        QColor back = pal.surface2;
        // Selection fades the plate in from 0 to full, and pressing gives it at least 0.6 of its
        // strength, so pressing a selected button changes nothing once the fade is past that.
        back.setAlphaF(back.alphaF() * qMax(level, isDown() ? 0.6 : 0.0));
        p.setPen(Qt::NoPen);
        p.setBrush(back);
        p.drawRoundedRect(QRectF(rect()), Tokens::radiusSm, Tokens::radiusSm);
    }
    p.setFont(AppTheme::icon(kFooterIconSize));
    p.setPen(m_color.value_or(m_a.selected ? pal.orange : pal.muted));
    p.drawText(iconBox(), Qt::AlignCenter, QString(QChar(m_a.icon)));
    const QRectF badge = badgeBox();
    // A box that is not empty implies a counter of at least 1, so m_a.badge needs no null check
    // here.
    if (!badge.isEmpty())
        UnreadBadge::paint(p, badge.center(), m_a.badge->value());
}

// ---- MenuFooter -------------------------------------------------------------------

MenuFooter::MenuFooter(bool compact, const QList<MenuAction> &actions, QWidget *parent)
    : QWidget(parent), m_compact(compact)
{
    setObjectName(QStringLiteral("menuFooter"));
    const QJsonObject user = Session::instance()->user();
    // Cut to what the footer shows; the SafeText views make them safe.
    const QString nickname = Format::cutForShow(user.value(QStringLiteral("nickname")).toString(), Format::nameLimit);
    const QString username = Format::cutForShow(user.value(QStringLiteral("username")).toString(), Format::nameLimit);
    QPointer<MenuFooter> self(this);

    IntNotifier *unread = PanelLinks::get().activityUnread;
    const int count = unread ? unread->value() : 0;
    // The cast holds because iconFor creates nothing but MenuIconButton; setGlyph below needs the
    // concrete type. Without a counter the bell stays plain and has no badge.
    auto *bell = static_cast<MenuIconButton *>(iconFor(
        {count >= 1 ? PanelIcons::bellRinging : PanelIcons::bell, t(QStringLiteral("Notificações")),
         [self] {
             if (self)
                 notifications(self);
         },
         false, unread},
        QStringLiteral("menuNotifications")));
    if (unread)
        connect(unread, &IntNotifier::changed, bell,
                [bell](int n) { bell->setGlyph(n >= 1 ? PanelIcons::bellRinging : PanelIcons::bell); });

    const bool dark = AppTheme::instance()->brightness() == Brightness::dark;
    // Shows the mode a click leads to, not the one in use: in dark mode it gets the light-mode
    // glyph and label. It heads the list, so it precedes the caller's actions in both layouts.
    QList<QWidget *> icons{iconFor({dark ? PanelIcons::lightMode : PanelIcons::darkMode,
                                    dark ? t(QStringLiteral("Modo claro")) : t(QStringLiteral("Modo escuro")),
                                    [] { AppTheme::instance()->toggle(); }},
                                   QStringLiteral("menuTheme"))};
    for (const MenuAction &a : actions)
        icons.append(iconFor(a, QStringLiteral("menuAction")));
    QWidget *signOut = iconFor({PanelIcons::logout, t(QStringLiteral("Sair")),
                                [self] {
                                    if (self)
                                        logoutFlow(self);
                                }},
                               QStringLiteral("menuLogout"), TamvoPalette::brandRed());
    auto *avatar = new Avatar({nickname, user.value(QStringLiteral("pictureUrl")).toString(), kFooterAvatar, 0, 2},
                              this);
    avatar->setObjectName(QStringLiteral("menuAvatar"));

    // The narrow form has no room for the two name lines, so the nickname moves to the avatar's
    // tooltip and the username is left out.
    if (compact) {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(bell, 0, Qt::AlignHCenter);
        for (QWidget *icon : icons)
            column->addWidget(icon, 0, Qt::AlignHCenter);
        column->addSpacing(4);
        avatar->setToolTip(nickname);
        column->addWidget(avatar, 0, Qt::AlignHCenter);
        column->addSpacing(4);
        column->addWidget(signOut, 0, Qt::AlignHCenter);
        return;
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *first = new QHBoxLayout;
    first->setSpacing(0);
    auto *userBlock = new QWidget(this);
    userBlock->setObjectName(QStringLiteral("menuUser"));
    auto *userRow = new QHBoxLayout(userBlock);
    userRow->setContentsMargins(6, 6, 6, 6);
    userRow->setSpacing(10);
    userRow->addWidget(avatar);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(0);
    auto *name = new SafeText(nickname, userBlock);
    name->setObjectName(QStringLiteral("menuNickname"));
    name->setTextFont(AppTheme::body(13.5, QFont::ExtraBold));
    name->setMaxLines(1);
    auto *handle = new SafeText(QStringLiteral("@") + username, userBlock);
    handle->setObjectName(QStringLiteral("menuUsername"));
    handle->setTextFont(AppTheme::body(12));
    handle->setRole(ColorRole::muted);
    handle->setMaxLines(1);
    lines->addWidget(name);
    lines->addWidget(handle);
    userRow->addLayout(lines, 1);
    first->addWidget(userBlock, 1);
    first->addWidget(bell);
    column->addLayout(first);
    auto *second = new QHBoxLayout;
    second->setSpacing(0);
    // Sign-out stays outside this scrolling strip, so it remains in view however many actions the
    // caller passes. With both bars hidden, the wheel filter below is what moves the strip.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("menuActions"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(MenuIconButton::size);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (QWidget *icon : icons) {
        // iconFor made the footer their parent; they have to belong to the strip to scroll with
        // it.
        icon->setParent(strip);
        row->addWidget(icon);
    }
    row->addStretch(1);
    scroll->setWidget(strip);
    // Qt runs the filter installed last first, so this one sees the wheel before the scroll area's
    // own handling. The buttons ignore wheel events, which therefore travel up to the viewport.
    scroll->viewport()->installEventFilter(new SidewaysWheel(scroll));
    second->addWidget(scroll, 1);
    second->addWidget(signOut);
    column->addLayout(second);
}

QWidget *MenuFooter::iconFor(const MenuAction &action, const QString &name, std::optional<QColor> color)
{
    auto *button = new MenuIconButton(action, color, this);
    // Replaces the object name the button gave itself in its constructor.
    button->setObjectName(name);
    return button;
}

void MenuFooter::notifications(QWidget *)
{
    // Above a panel, never inside its content area.
    Navigator *nav = App::navigator();
    const auto &links = PanelLinks::get();
    // The page is created after the navigator is known to exist, so none is left without an owner.
    if (nav && links.activityPage)
        nav->push(links.activityPage());
}

} // namespace tamvo::app
