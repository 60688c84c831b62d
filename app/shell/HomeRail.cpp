/*
 * Builds the side rail and rebuilds its whole content when what it shows changes. HomeRail holds
 * the state (compact flag, selected index, tabs, broadcast rows), and rebuild() turns it into
 * widgets; configure(), a successful load() and the session and theme signals all lead there.
 * Between rebuilds, the entries repaint themselves for hover and badge changes. Taps go out
 * through the callbacks given to the constructor or open a page or panel directly. Letters typed
 * on the search entry take a separate path: an event filter stores the key, opens the search, and
 * the key is replayed into the line edit that takes focus.
 */
#include "shell/HomeRail.h"

#include "room/LivePage.h"
#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "core/Timers.h"
#include "discover/Discover.h"
#include "panel/MenuFooter.h"
#include "panel/PanelSession.h"
#include "panel/Panels.h"
#include "ui/SafeText.h"
#include "ui/ShellIcons.h"
#include "ui/UiAvatar.h"
#include "ui/UiMisc.h"
#include "ui/UiText.h"
#include "ui/UnreadBadge.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace tamvo::app {

using namespace std::chrono_literals;

namespace {
constexpr auto kRefresh = 45s;
constexpr int kButtonHeight = 44;
// Exactly what the compact rail leaves between its side margins: 76 - 2 * 12 = 52.
constexpr int kCompactBox = 52;

// The letters typed on the search entry, handed to the field the search
// page focuses (or dropped after a second without one).
class TypedAhead : public QObject {
public:
    // Copies the key's parts because the event itself is gone once its handler returns. The
    // application is the parent, not the search entry, since a rebuild of the rail may delete that
    // entry while this still waits for a field.
    explicit TypedAhead(const QKeyEvent &key) : QObject(qApp), m_key(key.key()), m_mods(key.modifiers()), m_text(key.text())
    {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            // Focus may first pass through other widgets, or be null when no widget has it. The
            // cast fails for both, and the wait goes on.
            if (auto *field = qobject_cast<QLineEdit *>(now)) {
                QKeyEvent typed(QEvent::KeyPress, m_key, m_mods, m_text);
                // sendEvent() delivers before it returns and takes no ownership, so the event can
                // live on the stack; postEvent() would need one on the heap.
                QApplication::sendEvent(field, &typed);
                // Deletion is deferred because this still runs inside a handler that belongs to
                // the object.
                deleteLater();
            }
        });
        QTimer::singleShot(1000, this, &QObject::deleteLater);
    }

private:
    int m_key;
    Qt::KeyboardModifiers m_mods;
    QString m_text;
};

// The search entry looks like a field: typing on it opens the search with
// the typed letters in its field.
class TypeToSearch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(e);
        const QString text = key->text();
        // Space and Enter stay with the button, as do Ctrl, Alt and Meta shortcuts. Shift is not
        // in the mask, so a capital "A" opens the search while Ctrl+A passes through.
        if (text.isEmpty() || !text.at(0).isPrint() || text.at(0).isSpace()
            || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        // Must come before openSearch(): if the search field takes focus during that call, the
        // listener has to be connected already. No pointer is kept, as the object deletes itself.
        new TypedAhead(*key);
        openSearch();
        // Consumes the key, so the button does not handle it as well.
        return true;
    }
};
} // namespace

// ---- HomeRailButton ---------------------------------------------------------

HomeRailButton::HomeRailButton(const Options &options, QWidget *parent) : QAbstractButton(parent), m_o(options)
{
    setObjectName(QStringLiteral("railButton"));
    setText(m_o.label);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kButtonHeight);
    if (m_o.compact) {
        setFixedWidth(kCompactBox);
        setToolTip(m_o.label);
    } else {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // An entry without an action stays unconnected, because calling an empty std::function throws.
    if (m_o.tap)
        connect(this, &QAbstractButton::clicked, this, [this] { m_o.tap(); });
    if (m_o.badge)
        connect(m_o.badge, &IntNotifier::changed, this, qOverload<>(&QWidget::update));
    followTheme(this);
}

QSize HomeRailButton::sizeHint() const
{
    // The 200 is only a hint: the wide button's Expanding policy lets the layout stretch it to the
    // column.
    return {m_o.compact ? kCompactBox : 200, kButtonHeight};
}

void HomeRailButton::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void HomeRailButton::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

void HomeRailButton::paintEvent(QPaintEvent *)
{
    const TamvoPalette &pal = TamvoPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the one-pixel outline on whole pixels, so it stays crisp
    // instead of blurring over two. A 52 by 44 button gets a box from 0.5 to 51.5 and from 0.5 to
    // 43.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_o.selected || m_hover) {
        p.setPen(Qt::NoPen);
        // Selection wins over hover, so pointing at the selected entry does not change its
        // background.
        p.setBrush(m_o.selected ? pal.surface2 : pal.surface);
        p.drawRoundedRect(box, Tokens::radiusMd, Tokens::radiusMd);
    }
    if (m_o.outlined) {
        p.setPen(QPen(pal.border2, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, Tokens::radiusMd, Tokens::radiusMd);
    }
    const int iconSize = 22;
    const QColor iconColor = m_o.selected ? pal.orange : (m_o.outlined ? pal.muted : pal.text);
    p.setFont(AppTheme::icon(iconSize));
    p.setPen(iconColor);
    // Without a notifier the count is 0, which draws no badge and leaves its room to the label.
    const int badge = m_o.badge ? m_o.badge->value() : 0;
    if (m_o.compact) {
        const QRectF icon((width() - iconSize) / 2.0, (height() - iconSize) / 2.0, iconSize, iconSize);
        p.drawText(icon, Qt::AlignCenter, QString(QChar(m_o.icon)));
        if (badge > 0)
            UnreadBadge::paint(p, icon.topRight() + QPointF(0, 2), badge);
        return;
    }
    const QRectF icon(14, (height() - iconSize) / 2.0, iconSize, iconSize);
    p.drawText(icon, Qt::AlignCenter, QString(QChar(m_o.icon)));
    QFont font = AppTheme::body(m_o.outlined ? Tokens::textLabel : Tokens::textMd,
                                m_o.selected ? QFont::Bold : QFont::DemiBold);
    p.setFont(font);
    p.setPen(m_o.outlined ? pal.muted : pal.text);
    // On a button 216 wide the icon ends at 36 and the text starts at 48. With a badge the text
    // gets 216 - 36 - 12 - 44 = 124 and ends at 172, short of the badge's point at 192; without
    // one it gets 156.
    const qreal right = badge > 0 ? 44 : 12;
    const QRectF text(icon.right() + 12, 0, width() - icon.right() - 12 - right, height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(font).elidedText(m_o.label, Qt::ElideRight, int(text.width())));
    if (badge > 0)
        UnreadBadge::paint(p, QPointF(width() - 24, height() / 2.0), badge);
}

// ---- HomeCreateButton -------------------------------------------------------

HomeCreateButton::HomeCreateButton(const QString &label, QSize size, QWidget *parent)
    : QAbstractButton(parent), m_label(label), m_size(size)
{
    setObjectName(QStringLiteral("createButton"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(size.height());
    // Without a label the button is fixed to the given size. With one, only the height is fixed
    // and the width serves as a hint.
    if (label.isEmpty())
        setFixedWidth(size.width());
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HomeCreateButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(TamvoPalette::liveGradient().over(box));
    p.drawRoundedRect(box, Tokens::radiusMd, Tokens::radiusMd);
    p.setPen(TamvoPalette::white());
    const int iconSize = 24;
    if (m_label.isEmpty()) {
        p.setFont(AppTheme::icon(iconSize));
        p.drawText(box, Qt::AlignCenter, QString(QChar(ShellIcons::add)));
        return;
    }
    const QFont font = AppTheme::body(Tokens::textMd, QFont::Bold);
    const int textWidth = QFontMetrics(font).horizontalAdvance(m_label);
    // Centres plus, gap and word as one group. At 216 wide with a word of 50 the group starts at
    // (216 - 24 - 6 - 50) / 2 = 68, and the word at 98.
    const qreal startX = (width() - iconSize - 6 - textWidth) / 2.0;
    p.setFont(AppTheme::icon(iconSize));
    p.drawText(QRectF(startX, 0, iconSize, height()), Qt::AlignCenter, QString(QChar(ShellIcons::add)));
    p.setFont(font);
    p.drawText(QRectF(startX + iconSize + 6, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft,
               m_label);
}

// ---- HomeRailLive -----------------------------------------------------------

HomeRailLive::HomeRailLive(const QJsonObject &live, bool compact, QWidget *parent)
    : QAbstractButton(parent), m_live(live)
{
    setObjectName(QStringLiteral("railLive"));
    setCursor(Qt::PointingHandCursor);
    // A missing or malformed streamer becomes an empty object, so the entry is still built.
    const QJsonObject streamer = live.value(QStringLiteral("streamer")).toObject();
    const QString at = QStringLiteral("@") + Format::safeText(streamer.value(QStringLiteral("username")));
    const QString nickname = Format::plain(streamer.value(QStringLiteral("nickname")));
    const QString picture = streamer.value(QStringLiteral("pictureUrl")).toString();
    auto *row = new QHBoxLayout(this);
    row->setSpacing(10);
    if (compact) {
        row->setContentsMargins(0, 4, 0, 4);
        setToolTip(at);
        row->addWidget(new Avatar({nickname, picture, 44, 2.5, 2, false}, this), 0, Qt::AlignCenter);
        setFixedWidth(kCompactBox);
        return;
    }
    row->setContentsMargins(8, 6, 8, 6);
    row->addWidget(new Avatar({nickname, picture, 36, 2, 1.5, false}, this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *name = new SafeText(at, this);
    name->setObjectName(QStringLiteral("railLiveName"));
    name->setTextFont(AppTheme::body(Tokens::textLabel, QFont::Bold));
    name->setMaxLines(1);
    texts->addWidget(name);
    const QString title = Format::plain(live.value(QStringLiteral("title")));
    // An entry without a title gets no second line, rather than an empty one that would push the
    // name up.
    if (!title.isEmpty()) {
        auto *line = new SafeText(title, this);
        line->setObjectName(QStringLiteral("railLiveTitle"));
        line->setTextFont(AppTheme::body(Tokens::textSm));
        line->setRole(ColorRole::muted);
        line->setMaxLines(1);
        texts->addWidget(line);
    }
    row->addLayout(texts, 1);
    const QJsonValue viewers = live.value(QStringLiteral("viewers"));
    // A viewer count that is missing or not a number shows as 0.
    auto *count = new TextView(Format::compact(viewers.isDouble() ? viewers : QJsonValue(0)), this);
    count->setObjectName(QStringLiteral("railLiveViewers"));
    count->setTextFont(AppTheme::body(Tokens::textSm, QFont::DemiBold));
    count->setRole(ColorRole::muted);
    count->setMaxLines(1);
    row->addWidget(count, 0, Qt::AlignVCenter);
    // Lets clicks and hover on the avatar and texts reach the button itself. It has to come last,
    // since it covers only the children that exist by now.
    for (QWidget *w : findChildren<QWidget *>())
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HomeRailLive::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void HomeRailLive::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

void HomeRailLive::paintEvent(QPaintEvent *)
{
    // Only the hover background is painted here; the child widgets draw themselves on top of it.
    if (!m_hover)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(TamvoPalette::of(this).surface);
    p.drawRoundedRect(QRectF(rect()), Tokens::radiusMd, Tokens::radiusMd);
}

// ---- HomeRail -----------------------------------------------------------------

HomeRail::HomeRail(bool compact, int index, const QList<HomeTab> &tabs, std::function<void(int)> onSelect,
                   std::function<void()> onCreate, QWidget *parent)
    : QWidget(parent), m_compact(compact), m_index(index), m_tabs(tabs), m_onSelect(std::move(onSelect)),
      m_onCreate(std::move(onCreate)), m_timer(new QTimer(this)), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("homeRail"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Session and theme values are read while the content is built, so a change of either needs a
    // new build.
    connect(Session::instance(), &Session::changed, this, &HomeRail::rebuild);
    connect(AppTheme::instance(), &AppTheme::changed, this, &HomeRail::rebuild);
    // Shows the rail at once, still without broadcasts; load() adds them when its reply arrives.
    rebuild();
    m_timer->setObjectName(QStringLiteral("railRefresh"));
    m_timer->setInterval(Timers::scaled(kRefresh));
    connect(m_timer, &QTimer::timeout, this, &HomeRail::load);
    m_timer->start();
    // The timer first fires after a full interval, so the first request is made by hand.
    load();
}

void HomeRail::configure(bool compact, int index, const QList<HomeTab> &tabs)
{
    // Tabs are compared by label, in order. A list that differs only in icons or badge pointers
    // counts as unchanged.
    auto labels = [](const QList<HomeTab> &list) {
        QStringList out;
        for (const HomeTab &tab : list)
            out << tab.label;
        return out;
    };
    if (compact == m_compact && index == m_index && labels(tabs) == labels(m_tabs))
        return;
    m_compact = compact;
    m_index = index;
    m_tabs = tabs;
    rebuild();
}

void HomeRail::load()
{
    Api::get(QStringLiteral("/live"), {{QStringLiteral("tab"), QStringLiteral("foryou")},
                                       {QStringLiteral("limit"), QString::number(kRailLives)}})
        ->then(this, [this](const ApiResult &result) {
            // A failed refresh keeps what was shown.
            if (!result.ok())
                return;
            // Never more than was asked for, whatever the server sends.
            QList<QJsonObject> rows;
            // A successful reply whose rows are missing or not an array yields an empty list and
            // clears the broadcasts, unlike a failed one.
            const QJsonValue list = result.value().toObject().value(QStringLiteral("rows"));
            for (const QJsonValue &row : list.toArray()) {
                if (rows.size() >= kRailLives)
                    break;
                // Entries that are not objects are skipped and do not count towards the limit: 14
                // entries starting with two such ones still give 12 rows.
                if (row.isObject())
                    rows.append(row.toObject());
            }
            m_rows = rows;
            rebuild();
        });
}

QString HomeRail::agencyLabel(const QJsonObject &agency, int count)
{
    const QJsonValue status = agency.value(QStringLiteral("status"));
    // A missing or null status counts as approved; any other value but "APPROVED" does not,
    // including one that is not a string.
    const bool approved = status.isUndefined() || status.isNull() || status.toString() == QLatin1String("APPROVED");
    if (!approved)
        return t(QStringLiteral("Cadastro da agência"));
    // The count includes agencies not yet approved. With one approved and one pending, the
    // approved one shows its trade name and the pending one the registration label; an approved
    // agency alone gets the generic panel label.
    if (count < 2)
        return t(QStringLiteral("Painel da agência"));
    return Format::plain(agency.value(QStringLiteral("tradeName")));
}

void HomeRail::rebuild()
{
    // A tap on an entry can lead here: the old entries go once it returns.
    if (m_content) {
        // The old content lives until the event loop deletes it, so it leaves the layout and is
        // hidden now. Otherwise old and new would share the rail until then.
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    setFixedWidth(m_compact ? compactWidth : wideWidth);
    // The entries below all end up under this one widget, so deleting it clears a whole build.
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("railContent"));
    m_content = content;
    m_layout->addWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(m_compact ? 12 : 10, 14, m_compact ? 12 : 10, 12);
    column->setSpacing(4);
    // Compact entries are centred at their fixed width. The empty alignment of the wide rail lets
    // them fill the column, 236 - 2 * 10 = 216.
    const Qt::Alignment align = m_compact ? Qt::AlignHCenter : Qt::Alignment();

    auto *logo = new TamvoLogo(m_compact ? 34 : 30, !m_compact, content);
    column->addWidget(logo, 0, m_compact ? Qt::AlignHCenter : Qt::AlignLeft);
    column->addSpacing(14);

    auto button = [&](HomeRailButton::Options o) {
        // Overrides whatever the caller put in the options, so the `false` in the third place of
        // the lists below has no effect.
        o.compact = m_compact;
        auto *b = new HomeRailButton(o, content);
        column->addWidget(b, 0, align);
        return b;
    };
    auto *search = button({ShellIcons::search, t(QStringLiteral("Buscar")), false, false, true, nullptr,
                           [] { openSearch(); }});
    search->setObjectName(QStringLiteral("railSearch"));
    // The filter is a child of the button it watches and is deleted along with it.
    search->installEventFilter(new TypeToSearch(search));
    column->addSpacing(6);
    // Stops before the last tab, which the footer offers as the profile entry: of four tabs, 0 to
    // 2 appear here and 3 below.
    for (int i = 0; i + 1 < m_tabs.size(); ++i) {
        const HomeTab &tab = m_tabs.at(i);
        const bool selected = i == m_index;
        auto *b = button({selected ? tab.selectedIcon : tab.icon, tab.label, false, selected, false, tab.badge,
                          [this, i] { m_onSelect(i); }});
        b->setObjectName(QStringLiteral("railTab%1").arg(i));
    }
    column->addSpacing(8);
    // The compact button shows only the plus, so the tooltip carries the word.
    auto *post = new HomeCreateButton(m_compact ? QString() : t(QStringLiteral("Postar")),
                                      QSize(kCompactBox, kButtonHeight), content);
    post->setObjectName(QStringLiteral("railPost"));
    post->setToolTip(t(QStringLiteral("Postar")));
    connect(post, &QAbstractButton::clicked, this, [this] { m_onCreate(); });
    column->addWidget(post, 0, align);
    column->addSpacing(12);

    // The heading needs the wide rail and at least one broadcast. The scroll area below is added
    // even when empty, because its stretch keeps the footer at the bottom.
    if (!m_compact && !m_rows.isEmpty()) {
        auto *header = new QWidget(content);
        header->setObjectName(QStringLiteral("railLiveHeader"));
        auto *row = new QHBoxLayout(header);
        row->setContentsMargins(8, 0, 0, 4);
        row->setSpacing(8);
        auto *dot = new QFrame(header);
        dot->setFixedSize(8, 8);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;")
                               .arg(TamvoTheme::css(TamvoPalette::brandRed())));
        row->addWidget(dot);
        auto *label = new TextView(t(QStringLiteral("Ao vivo agora")).toUpper(), header);
        label->setTextFont(AppTheme::body(Tokens::textXs, QFont::Bold));
        label->setRole(ColorRole::muted);
        label->setMaxLines(1);
        row->addWidget(label, 1);
        column->addWidget(header);
    }
    auto *scroll = new QScrollArea(content);
    scroll->setObjectName(QStringLiteral("railLives"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The wheel scrolls the list; a bar beside rows this narrow is only noise.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The child selectors reach the list inside the viewport but stop short of the entries in it,
    // which keep their own painting.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // Created without a parent, as setWidget() takes ownership of it below.
    auto *list = new QWidget;
    auto *lives = new QVBoxLayout(list);
    lives->setContentsMargins(0, 0, 0, 0);
    lives->setSpacing(2);
    for (const QJsonObject &live : m_rows) {
        auto *entry = new HomeRailLive(live, m_compact, list);
        // The broadcast is copied into the handler because m_rows may have been replaced by the
        // time of a tap. With the entry as context, the connection ends when the entry is deleted.
        connect(entry, &QAbstractButton::clicked, entry, [entry, live] {
            LivePage::open(entry, Format::plain(live.value(QStringLiteral("id"))), live, false);
        });
        lives->addWidget(entry, 0, align);
    }
    // The list is stretched to the height of the scroll area; this takes up the spare room so that
    // a few entries stay at the top.
    lives->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    auto *divider = new QFrame(content);
    divider->setObjectName(QStringLiteral("railDivider"));
    divider->setFixedHeight(1);
    // The colour is written into the style sheet as text and does not follow the theme by itself;
    // the rebuild on a theme change renews it.
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(TamvoTheme::css(TamvoPalette::of(this).border)));
    column->addWidget(divider);

    QList<MenuAction> actions;
    const int last = int(m_tabs.size()) - 1;
    // The last tab is selected here instead of among the tabs above, through the same callback.
    actions.append({ShellIcons::settings, t(QStringLiteral("Perfil")), [this, last] { m_onSelect(last); },
                    m_index == last, nullptr});
    Session *session = Session::instance();
    if (session->isAdmin())
        actions.append({ShellIcons::adminPanel, t(QStringLiteral("Painel administrativo")),
                        [this] { openPlatformPanel(this); }, false, pendingAgencies()});
    const QList<QJsonObject> agencies = session->agencies();
    // Each action keeps its own copy of the agency, since the local list is gone when the tap
    // comes.
    for (const QJsonObject &agency : agencies)
        actions.append({ShellIcons::groups, agencyLabel(agency, int(agencies.size())),
                        [this, agency] { openAgencyPanel(this, agency); }, false, nullptr});
    auto *footer = new MenuFooter(m_compact, actions, content);
    column->addWidget(footer);
    // A child created under a parent already on screen starts hidden, so a later rebuild has to
    // show its content, here once it is complete.
    content->show();
}

} // namespace tamvo::app
