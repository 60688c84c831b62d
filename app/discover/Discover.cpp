#include "discover/Discover.h"

#include "App.h"
#include "core/I18n.h"
#include "discover/DiscoverParts.h"
#include "discover/LivesTab.h"
#include "discover/PeopleSearch.h"
#include "discover/RankingPage.h"
#include "profile/UserProfileParts.h"
#include "ui/Navigator.h"
#include "ui/Theme.h"
#include "ui/UiBase.h"
#include "ui/UiPanels.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
constexpr int kDiscoverWidth = 720;
constexpr int kDiscoverChipGap = 6;
} // namespace

const QStringList &Discover::keys()
{
    static const QStringList all{QStringLiteral("live"), QStringLiteral("nearby"), QStringLiteral("people"),
                                 QStringLiteral("ranking")};
    return all;
}

Discover::Discover(bool peopleFirst, QWidget *parent)
    : QWidget(parent), m_peopleFirst(peopleFirst),
      m_section(peopleFirst ? QStringLiteral("people") : QStringLiteral("live"))
{
    setObjectName(QStringLiteral("discover"));
    m_opened.insert(m_section);
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(4);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 0, 12, 0);
    header->setSpacing(kDiscoverChipGap);
    if (peopleFirst) {
        auto *back = new QToolButton(inner);
        back->setObjectName(QStringLiteral("discoverBack"));
        back->setAutoRaise(true);
        back->setCursor(Qt::PointingHandCursor);
        back->setFixedSize(40, 40);
        back->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        auto *arrow = new IconView(Icons::arrowBack, 22, ColorRole::text, back);
        arrow->move(9, 9);
        connect(back, &QToolButton::clicked, this, [this] {
            if (Navigator *nav = navigatorAround(this); nav && nav->count() > 1)
                nav->back();
        });
        header->addWidget(back);
    }
    const QStringList labels{t(QStringLiteral("Live")), t(QStringLiteral("Perto")), t(QStringLiteral("Pessoas")),
                             t(QStringLiteral("Ranking"))};
    for (int i = 0; i < keys().size(); ++i) {
        const QString key = keys().at(i);
        auto *chip = new DiscoverChip(labels.at(i), [this, key] { select(key); }, DiscoverChip::Fill::surface2, 13.5, inner);
        chip->setObjectName(QStringLiteral("discoverChip_") + key);
        m_chips.insert(key, chip);
        header->addWidget(chip, 1);
    }
    column->addLayout(header);
    auto *stackHost = new QWidget(inner);
    m_stack = new QStackedLayout(stackHost);
    for (int i = 0; i < keys().size(); ++i) {
        // Empty until first shown.
        auto *slot = new QWidget(stackHost);
        slot->setObjectName(QStringLiteral("discoverSlot_") + keys().at(i));
        auto *slotLayout = new QVBoxLayout(slot);
        slotLayout->setContentsMargins(0, 0, 0, 0);
        m_stack->addWidget(slot);
    }
    column->addWidget(stackHost, 1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new Contained(inner, kDiscoverWidth, this));
    refresh();
}

void Discover::select(const QString &key)
{
    if (!keys().contains(key))
        return;
    m_section = key;
    m_opened.insert(key);
    refresh();
}

void Discover::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        // Home builds its tabs at once; nothing loads before Discover shows.
        m_shown = true;
        refresh();
    }
}

void Discover::refresh()
{
    for (auto it = m_chips.begin(); it != m_chips.end(); ++it)
        it.value()->setSelected(it.key() == m_section);
    for (const QString &key : std::as_const(m_opened)) {
        if (!m_shown)
            break;
        if (m_parts.contains(key))
            continue;
        QWidget *slot = m_stack->widget(int(keys().indexOf(key)));
        QWidget *part = nullptr;
        if (key == QLatin1String("live"))
            part = new LivesTab(slot);
        else if (key == QLatin1String("nearby"))
            part = new NearbyTab(slot);
        else if (key == QLatin1String("people"))
            part = new PeopleSearch(m_peopleFirst, slot);
        else
            part = new RankingPage(true, false, slot);
        slot->layout()->addWidget(part);
        m_parts.insert(key, part);
    }
    m_stack->setCurrentIndex(int(keys().indexOf(m_section)));
}

SearchPage::SearchPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("searchPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_discover = new Discover(true, this);
    column->addWidget(m_discover);
}

void openSearch()
{
    if (Navigator *nav = App::navigator())
        nav->push(new SearchPage);
}

} // namespace tamvo::app
