/*
 * Builds and paints the bottom bar from a tab list and a selected index, both fixed at
 * construction, so showing another selection takes a new bar. Taps leave through the two
 * callbacks, and nothing here switches a page itself. The bar derives one dark flag from the index
 * and hands it to its items, so that bar and items paint from the same palette.
 */
#include "shell/HomeBar.h"

#include "ui/UiBase.h"
#include "ui/UnreadBadge.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tamvo::app {

HomeBarItem::HomeBarItem(const HomeTab &tab, bool selected, bool dark, QWidget *parent)
    : QAbstractButton(parent), m_tab(tab), m_selected(selected), m_dark(dark)
{
    setText(tab.label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(56);
    // The notifier is borrowed and may be null. A change only schedules a repaint; paintEvent()
    // reads the count then.
    if (tab.badge)
        connect(tab.badge, &IntNotifier::changed, this, qOverload<>(&QWidget::update));
    followTheme(this);
}

void HomeBarItem::paintEvent(QPaintEvent *)
{
    const TamvoPalette &pal = m_dark ? TamvoPalette::dark() : TamvoPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int iconSize = 24;
    // On an item 72 wide the icon starts at (72 - 24) / 2 = 24 and spans 7 to 31 vertically; the
    // label then takes 34 to 50 of the 56.
    const QRectF icon((width() - iconSize) / 2.0, 7, iconSize, iconSize);
    p.setFont(AppTheme::icon(iconSize));
    p.setPen(m_selected ? pal.text : pal.muted);
    p.drawText(icon, Qt::AlignCenter, QString(QChar(m_selected ? m_tab.selectedIcon : m_tab.icon)));
    const QFont font = AppTheme::body(Tokens::textXs, m_selected ? QFont::Bold : QFont::Medium);
    p.setFont(font);
    p.drawText(QRectF(0, icon.bottom() + 3, width(), 16), Qt::AlignHCenter | Qt::AlignTop,
               QFontMetrics(font).elidedText(m_tab.label, Qt::ElideRight, width()));
    if (m_tab.badge)
        UnreadBadge::paint(p, icon.topRight() + QPointF(2, 2), m_tab.badge->value());
}

HomeBottomBar::HomeBottomBar(const QList<HomeTab> &tabs, int index, std::function<void(int)> onSelect,
                             std::function<void()> onCreate, QWidget *parent)
    : QWidget(parent), m_dark(index == 0)
{
    setObjectName(QStringLiteral("bottomBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(0);
    // Reference captures suffice because the helper runs only in this constructor; the click
    // handler outlives it and therefore copies onSelect and i.
    auto item = [&](int i) {
        auto *b = new HomeBarItem(tabs.at(i), i == index, m_dark, this);
        b->setObjectName(QStringLiteral("barTab%1").arg(i));
        connect(b, &QAbstractButton::clicked, this, [onSelect, i] { onSelect(i); });
        // The tabs share what the create button leaves: 376 wide less 16 of margins and 48 of
        // button gives 78 each.
        row->addWidget(b, 1);
    };
    item(0);
    item(1);
    auto *create = new HomeCreateButton({}, QSize(48, 34), this);
    create->setObjectName(QStringLiteral("barCreate"));
    connect(create, &QAbstractButton::clicked, this, [onCreate] { onCreate(); });
    row->addWidget(create, 0, Qt::AlignCenter);
    item(2);
    item(3);
    followTheme(this);
}

void HomeBottomBar::paintEvent(QPaintEvent *)
{
    const TamvoPalette &pal = m_dark ? TamvoPalette::dark() : TamvoPalette::of(this);
    QPainter p(this);
    p.fillRect(rect(), pal.bg);
    p.fillRect(QRect(0, 0, width(), 1), pal.border);
}

} // namespace tamvo::app
