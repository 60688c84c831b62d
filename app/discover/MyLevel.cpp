/*
 * Shows the user's level: a header with badge, coins and progress bar, then a panel for each step
 * the service lists. load() fetches the record, passes its level on to the session's user, stores
 * the object or an error text, and calls redraw(), which builds the page anew from m_data. With
 * neither data nor error the page shows the spinner, with an error alone its message; once data
 * has arrived it stays on screen even if a later reload fails.
 */
#include "discover/MyLevel.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "core/Session.h"
#include "discover/DiscoverParts.h"
#include "live/Level.h"
#include "live/LiveIcons.h"
#include "profile/ReportSheet.h"
#include "ui/Refresh.h"
#include "ui/ShellIcons.h"
#include "ui/Theme.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tamvo::app {

namespace {

constexpr int kLevelBarHeight = 10;
constexpr int kLevelPageWidth = 560;

// Held to ±1e15 so the sums and products of the progress stay in range.
qint64 wholeOf(const QJsonValue &value)
{
    // The bound also lies below 2^53, so these values convert to double without losing a unit.
    constexpr qint64 bound = 1'000'000'000'000'000;
    return std::clamp(Json::whole(value, 0), -bound, bound);
}

TextView *levelText(QWidget *parent, const QString &name, const QString &text, const QFont &font, ColorRole role,
                    Qt::Alignment align = Qt::AlignLeft)
{
    TextView *view = socialText(name, text, font, role, align, parent);
    view->setAlignment(align | Qt::AlignTop);
    return view;
}

// The progress bar: a rounded track with the level's gradient over the
// filled share.
class LevelBar : public QWidget {
public:
    LevelBar(double fraction, int level, QWidget *parent) : QWidget(parent), m_fraction(fraction), m_level(level)
    {
        setObjectName(QStringLiteral("levelBar"));
        // Makes the share readable from outside, since the class is local to this file.
        setProperty("fraction", fraction);
        setFixedHeight(kLevelBarHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF track(rect());
        const qreal r = track.height() / 2;
        p.setBrush(TamvoPalette::of(this).border2);
        p.drawRoundedRect(track, r, r);
        // A share of 0 leaves the bare track; without this exit the minimum width below would
        // still draw a dot.
        if (m_fraction <= 0)
            return;
        // The fill is never narrower than it is high, so its round ends keep their shape: 1
        // percent of a 400 wide bar would be 4, but 10 is drawn.
        const QRectF fill(track.left(), track.top(), std::max(track.height(), track.width() * m_fraction), track.height());
        p.setBrush(GifterLevel::gradientOf(m_level).over(fill));
        p.drawRoundedRect(fill, r, r);
    }

private:
    double m_fraction;
    int m_level;
};

QWidget *levelHeader(QWidget *parent, int level, qint64 coins, qint64 current, std::optional<qint64> next)
{
    // Below level 1 there is no level to take colours from, so the header and the bar borrow those
    // of level 1.
    const int colourLevel = std::max(1, level);
    const auto [first, second] = GifterLevel::colorsOf(colourLevel);
    auto *inner = new QWidget;
    auto *col = new QVBoxLayout(inner);
    col->setSpacing(10);
    // Only a real level gets a badge; 0 or a negative number shows a muted diamond and the text
    // for having no level yet.
    if (level >= 1) {
        auto *badge = new LevelBadge(level, 34, inner);
        badge->setObjectName(QStringLiteral("levelHeaderBadge"));
        badge->setFixedSize(badge->sizeHint());
        col->addWidget(badge, 0, Qt::AlignHCenter);
    } else {
        auto *icon = new IconView(LiveIcons::diamond, 34, ColorRole::muted, inner);
        icon->setObjectName(QStringLiteral("levelNoBadge"));
        col->addWidget(icon, 0, Qt::AlignHCenter);
    }
    col->addWidget(levelText(inner, QStringLiteral("levelTitle"),
                             level >= 1 ? t(QStringLiteral("Nível {0}"), {QString::number(level)})
                                        : t(QStringLiteral("Você ainda não tem nível")),
                             TamvoTheme::display(22), ColorRole::text, Qt::AlignHCenter));
    col->addWidget(levelText(inner, QStringLiteral("levelCoins"),
                             t(QStringLiteral("{0} moedas enviadas em presentes"), {Format::coins(double(coins))}),
                             AppTheme::body(13.5), ColorRole::muted, Qt::AlignHCenter));
    col->addWidget(new LevelBar(MyLevel::fraction(coins, current, next), colourLevel, inner));
    // The remainder stops at 0, so 520 coins against a next level at 500 do not read as minus 20.
    // Without a next level the line says that the top is reached.
    const QString left = next ? t(QStringLiteral("Faltam {0} moedas para o nível {1}"),
                                  {Format::coins(double(std::max<qint64>(0, *next - coins))), QString::number(level + 1)})
                              : t(QStringLiteral("Você chegou ao nível máximo!"));
    col->addWidget(levelText(inner, QStringLiteral("levelLeft"), left, AppTheme::body(14, QFont::Bold), ColorRole::text,
                             Qt::AlignHCenter));
    auto *panel = new Panel(inner, parent);
    panel->setObjectName(QStringLiteral("levelHeader"));
    // The tint runs from the level's second colour to its first, both faint (28 and 8 percent), so
    // the texts on the panel stay readable.
    QColor from = second;
    from.setAlphaF(0.28);
    QColor to = first;
    to.setAlphaF(0.08);
    panel->setGradient(TamvoGradient{{{0, from}, {1, to}}, {-1, 0}, {1, 0}});
    return panel;
}

QWidget *tierRow(QWidget *parent, const QJsonObject &step, int level, int entryLevel)
{
    const QJsonValue stepLevelValue = step.value(QStringLiteral("level"));
    // A step without a usable level is treated as level 1.
    const int stepLevel = Json::wholeInt(stepLevelValue, 1);
    const int tier = GifterLevel::tierOf(stepLevel);
    // At level 12, steps 5 and 10 are reached and get the check mark, while step 15 is dimmed.
    const bool reached = level >= stepLevel;
    // Each tier takes its colour from level tier * 5, so tier 2 uses level 10; the lower limit
    // lifts tier 0 to level 1.
    const QColor tierColour = GifterLevel::colorsOf(std::max(1, tier * 5)).first;
    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *badgeBox = new QWidget(inner);
    // A fixed width for the badge keeps the titles of all rows in line, however wide a badge is.
    badgeBox->setFixedWidth(52);
    auto *badgeCol = new QVBoxLayout(badgeBox);
    badgeCol->setContentsMargins(0, 0, 0, 0);
    badgeCol->addWidget(new LevelBadge(stepLevel, 22, badgeBox), 0, Qt::AlignLeft | Qt::AlignTop);
    badgeCol->addStretch(1);
    row->addWidget(badgeBox);
    auto *col = new QVBoxLayout;
    col->setSpacing(4);
    auto *titleLine = new QHBoxLayout;
    titleLine->addWidget(levelText(inner, QStringLiteral("tierTitle"),
                                   t(QStringLiteral("Níveis {0}"), {GifterLevel::rangeOf(tier)}),
                                   AppTheme::body(14.5, QFont::Bold), ColorRole::text),
                         1);
    if (reached) {
        auto *check = new IconView(ShellIcons::checkCircle, 18, ColorRole::green, inner);
        check->setObjectName(QStringLiteral("tierReached"));
        titleLine->addWidget(check);
    }
    col->addLayout(titleLine);
    col->addWidget(levelText(inner, QStringLiteral("tierCoins"),
                             t(QStringLiteral("A partir de {0} moedas"), {Format::coins(step.value(QStringLiteral("coins")))}),
                             AppTheme::body(12.5), ColorRole::muted));
    for (const GifterLevel::Perk &perk : GifterLevel::perksOf(tier, entryLevel)) {
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        auto *icon = new IconView(perk.icon, 16, ColorRole::custom, inner);
        // The custom role carries no colour of its own, so the tier's colour is handed over here.
        icon->setRole(ColorRole::custom, tierColour);
        line->addWidget(icon);
        line->addWidget(levelText(inner, QStringLiteral("tierPerk"), perk.text, AppTheme::body(13), ColorRole::text), 1);
        col->addLayout(line);
    }
    row->addLayout(col, 1);
    auto *panel = new Panel(inner, parent);
    panel->setObjectName(QStringLiteral("tier_") + QString::number(stepLevel));
    // Lets code outside read whether the step is reached without looking for the check mark.
    panel->setProperty("reached", reached);
    if (!reached) {
        // The effect fades the panel with everything in it, so the texts and icons need no dimmed
        // colours of their own. The panel owns the effect.
        auto *dim = new QGraphicsOpacityEffect(panel);
        dim->setOpacity(0.72);
        panel->setGraphicsEffect(dim);
    }
    return panel;
}

} // namespace

// The share of the way from the current level's threshold to the next one: 150 coins between 100
// and 300 give 50 / 200 = 0.25.
double MyLevel::fraction(qint64 coins, qint64 current, std::optional<qint64> next)
{
    // No next level means a full bar. Equal thresholds count as full too, which avoids dividing by
    // zero.
    if (!next || *next == current)
        return 1;
    const double share = double(coins - current) / double(*next - current);
    // Coins below the current threshold give 0 and coins past the next one give 1, so the bar
    // stays inside its track.
    return std::clamp(share, 0.0, 1.0);
}

MyLevel::MyLevel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("myLevel"));
    // Made without a parent because it is handed to the PageFrame below as its body.
    m_scroll = DiscoverParts::scroll(nullptr, QStringLiteral("levelScroll"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PageFrame(t(QStringLiteral("Meu nível")), {}, m_scroll, this));
    Refresh::bind(this, [this] { load(); });
    // Draws the spinner before the request goes out, so the page is not blank while it waits.
    redraw();
    load();
}

// Reads a number from the record, 0 while there is none.
qint64 MyLevel::n(const QString &key) const { return m_data ? wholeOf(m_data->value(key)) : 0; }

void MyLevel::load()
{
    // Raised on every load, so a slow earlier reply cannot overwrite what a later one brought.
    const int generation = ++m_generation;
    QPointer<MyLevel> self(this);
    // Bound to the session and not to the page, so the level still reaches the user's record after
    // the page has closed. That is why the page itself is held by a QPointer.
    Api::get(QStringLiteral("/user/me/level"))->then(Session::instance(), [self, generation](const ApiResult &r) {
        const bool readable = r.ok() && r.value().isObject();
        // Comes before the check on the page, so a reply the page drops still updates the session.
        // The user may have signed out in the meantime, hence hasUser().
        if (readable && Session::instance()->hasUser())
            Session::instance()->patchUser(QStringLiteral("level"), r.value().toObject().value(QStringLiteral("level")));
        if (!self || self->m_generation != generation)
            return;
        if (readable) {
            self->m_data = r.value().toObject();
            // Clears the message of an earlier failure, so data and error are not both set after a
            // good reply.
            self->m_error.reset();
        } else {
            // Whatever went wrong ends in the error state, never the spinner.
            self->m_error = r.ok() ? t(QStringLiteral("Opa, deu um erro inesperado. Tente de novo."))
                                   : r.error().message();
        }
        self->redraw();
    });
}

void MyLevel::redraw()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("levelContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(16, 8, 16, 24);
    col->setSpacing(12);
    if (!m_data && !m_error) {
        col->addWidget(DiscoverParts::spinner(QStringLiteral("levelSpinner"), content), 1);
    } else if (!m_data) {
        auto *empty = new EmptyState(LiveIcons::diamond, *m_error, {}, nullptr, content);
        empty->setObjectName(QStringLiteral("levelError"));
        col->addWidget(empty, 1);
    } else {
        // Limited before the cast, since wholeOf allows values far beyond int; this range also
        // leaves room for the level + 1 in the header.
        const int level = int(std::clamp<qint64>(n(QStringLiteral("level")), -1000000, 1000000));
        const QJsonValue nextValue = m_data->value(QStringLiteral("next"));
        // Missing and null both mean that there is no higher level, and the header then shows a
        // full bar.
        const std::optional<qint64> next =
            nextValue.isUndefined() || nextValue.isNull() ? std::nullopt : std::optional<qint64>(wholeOf(nextValue));
        col->addWidget(levelHeader(content, level, n(QStringLiteral("coins")), n(QStringLiteral("current")), next));
        auto *about = levelText(content, QStringLiteral("levelAbout"),
                                t(QStringLiteral("Cada moeda que você envia em presentes vale 1 ponto. Os pontos nunca "
                                                 "zeram e cada 5 níveis liberam algo novo.")),
                                AppTheme::body(13.5), ColorRole::muted);
        col->addWidget(about);
        col->addWidget(new SectionTitle(t(QStringLiteral("Faixas e benefícios")), nullptr, content));
        const int entryLevel = int(std::clamp<qint64>(n(QStringLiteral("entryLevel")), -1000000, 1000000));
        // Panels keep the service's order, and entries that are not objects are skipped. Without a
        // steps array the list is just empty and the header still shows.
        for (const QJsonValue &step : m_data->value(QStringLiteral("steps")).toArray())
            if (step.isObject())
                col->addWidget(tierRow(content, step.toObject(), level, entryLevel));
        col->addStretch(1);
    }
    auto *frame = new Contained(content, kLevelPageWidth);
    frame->setObjectName(QStringLiteral("levelFrame"));
    // The frame goes into the scroll area, not the content alone, so the next redraw disposes of
    // both together.
    DiscoverParts::replace(m_scroll, frame);
    emit redrawn();
}

} // namespace tamvo::app
