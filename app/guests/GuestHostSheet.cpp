/*
 * Builds the streamer's guest sheet from three pieces of data: the guest state, the join requests
 * and the fetched viewer list. Pushes, server replies and clicks change these members and then
 * call render(), which throws the whole content away and rebuilds it through the four fill
 * methods. A click on an action control goes through act() or invite(), which set m_busy, render
 * once with the controls disabled, and render again when the call has answered. Widgets therefore
 * keep no state of their own: whatever must survive a rebuild belongs in a member.
 */
#include "guests/GuestHostSheet.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Realtime.h"
#include "guests/GuestDialogs.h"
#include "guests/GuestSheetRows.h"
#include "ui/Message.h"
#include "ui/Theme.h"
#include "ui/UiAvatar.h"
#include "ui/UiText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
// Undefined and null give an empty string, the rest goes through Format::plain, so ids from
// different payloads can be compared and joined to keys as text.
QString hostSheetId(const QJsonValue &v) { return v.isUndefined() || v.isNull() ? QString() : Format::plain(v); }

QPushButton *hostSheetIcon(QWidget *parent, const QString &name, char16_t glyph, const QString &tip, const QColor &color = {})
{
    auto *b = new QPushButton(QString(QChar(glyph)), parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(tip);
    b->setFont(AppTheme::icon(22));
    b->setFixedSize(38, 38);
    // The default QColor is invalid, so a caller that passes no colour leaves the button without a
    // style sheet of its own.
    if (color.isValid())
        b->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(color.name()));
    return b;
}

QPushButton *hostSheetFilled(QWidget *parent, const QString &name, const QString &label)
{
    auto *b = new QPushButton(label, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(AppTheme::body(Tokens::textLabel, QFont::Bold));
    // The disabled colour goes through TamvoTheme::css because it has an alpha of 110, and
    // QColor::name() would give only the red, green and blue parts.
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 15px;"
                                    " padding: 6px 14px; } QPushButton:disabled { background: %2; }")
                         .arg(TamvoPalette::brandRed().name(), TamvoTheme::css(QColor(255, 45, 61, 110))));
    return b;
}

// A small turning arc while an invitation runs.
class HostSheetSpinner : public QWidget {
public:
    explicit HostSheetSpinner(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("guestInviteWait"));
        setFixedSize(22, 22);
        auto *turn = new QTimer(this);
        turn->setInterval(40);
        // Each tick turns the arc by 12 degrees, so 30 ticks of 40 ms make one turn in 1.2
        // seconds. The modulo keeps the angle within 0 to 359. The timer is a child of the spinner
        // and ends with it when render() replaces the row.
        connect(turn, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 12) % 360;
            update();
        });
        turn->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(TamvoPalette::brandRed(), 2.4, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree and runs counter-clockwise for positive values,
        // so the negated angle makes the arc turn clockwise. The span of 270 degrees leaves a
        // quarter open, without which no turning would be seen. The inset of 2 keeps the 2.4 wide
        // pen, which reaches 1.2 beyond its path, inside the widget.
        p.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -m_angle * 16, 270 * 16);
    }

private:
    int m_angle = 0;
};

QLabel *hostSheetNote(QWidget *parent, const QString &name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setFont(AppTheme::body(Tokens::textSm));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::muted().name()));
    l->setContentsMargins(16, 0, 16, 0);
    return l;
}
} // namespace

// The constructor is private, so other code gets a sheet through here, already presented. The
// returned pointer is for reading the state or connecting to changed(); the first render has
// already run inside the constructor, so its changed() reaches no listener.
GuestHostSheet *GuestHostSheet::open(QWidget *context, bool inBattle, const QString &liveId,
                                     std::function<void(const QJsonObject &)> onUser, const QJsonArray &requests,
                                     const std::optional<GuestsState> &guests)
{
    auto *sheet = new GuestHostSheet(context, inBattle, liveId, std::move(onUser), requests, guests);
    sheet->present({});
    return sheet;
}

// Sets up the fixed parts, the header and the scroll area, once; render() later swaps just the
// widget inside the scroll area. The guests and requests handed in serve as the first content
// until load() has an answer.
GuestHostSheet::GuestHostSheet(QWidget *context, bool inBattle, const QString &liveId,
                               std::function<void(const QJsonObject &)> onUser, const QJsonArray &requests,
                               const std::optional<GuestsState> &guests)
    : BottomSheet(context), m_inBattle(inBattle), m_liveId(liveId), m_onUser(std::move(onUser)), m_state(guests),
      m_requests(requests)
{
    setObjectName(QStringLiteral("guestHostSheet"));
    setMaxHeightFactor(0.82);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 4);
    auto *icon = new QLabel(QString(QChar(GuestGlyphs::group)), panel());
    icon->setFont(AppTheme::icon(24));
    header->addWidget(icon);
    auto *title = new QLabel(t(QStringLiteral("Convidados")), panel());
    title->setObjectName(QStringLiteral("guestHostTitle"));
    title->setFont(TamvoTheme::display(18));
    header->addWidget(title, 1);
    body()->addLayout(header);
    auto *scroll = new QScrollArea(panel());
    scroll->setObjectName(QStringLiteral("guestHostScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    body()->addWidget(scroll, 1);
    // render() casts this back to QScrollArea without a check, so nothing but a scroll area may be
    // stored here.
    m_content = scroll;
    // The subscription ids are kept because the destructor hands them to Realtime::off one by one.
    // A further subscription must be added to m_subs in the same way.
    m_subs << Realtime::instance()->on(QStringLiteral("live:guests"), this, [this](const QJsonValue &p) { onGuests(p); });
    m_subs << Realtime::instance()->on(QStringLiteral("live:guestRequests"), this,
                                       [this](const QJsonValue &p) { onRequests(p); });
    // Rendering before loading fills the sheet at once with what the caller knew, so it does not
    // stand empty while the request runs.
    render();
    load();
}

GuestHostSheet::~GuestHostSheet()
{
    for (int sub : m_subs)
        Realtime::instance()->off(sub);
}

// The gate for pushes and action replies: it lets through an object that carries this broadcast's
// id while the sheet is open. A payload without a liveId yields an empty id, which does not match
// a sheet opened with a real one.
bool GuestHostSheet::ours(const QJsonValue &payload) const
{
    return payload.isObject() && hostSheetId(payload.toObject().value(QStringLiteral("liveId"))) == m_liveId && !isClosed();
}

// Fetches guests and requests together. A failed call, an answer that is no object or a sheet
// closed meanwhile changes nothing, so the content given at opening stays.
void GuestHostSheet::load()
{
    Api::get(Api::path(QStringLiteral("/live/{}/guests"), {m_liveId}))->then(this, [this](const ApiResult &r) {
        if (!r.ok() || isClosed() || !r.value().isObject())
            return;
        // A reply that GuestsState cannot read keeps the previous state, while the requests below
        // are still taken over.
        if (auto s = GuestsState::from(r.value()))
            m_state = s;
        // A missing or wrongly typed "requests" becomes an empty array, which shows as nobody
        // asking.
        m_requests = r.value().toObject().value(QStringLiteral("requests")).toArray();
        render();
    });
}

void GuestHostSheet::onGuests(const QJsonValue &payload)
{
    if (!ours(payload))
        return;
    // An unreadable state is dropped without a render, so the last good one stays on the sheet.
    if (auto s = GuestsState::from(payload)) {
        m_state = s;
        render();
    }
}

void GuestHostSheet::onRequests(const QJsonValue &payload)
{
    if (!ours(payload))
        return;
    m_requests = payload.toObject().value(QStringLiteral("requests")).toArray();
    render();
}

// Runs one action under `key`. Since m_busy is set before the first render, the rebuilt controls
// come up disabled while the call runs. The answer clears m_busy before the second render, on
// failure too, or the controls would stay locked.
void GuestHostSheet::act(const QString &key, ApiCall *call)
{
    m_busy = key;
    render();
    Message::guard(this, call, [this](bool ok, const QJsonValue &reply) {
        if (isClosed())
            return;
        m_busy.reset();
        // A successful reply replaces the state just when it names this broadcast and can be read;
        // otherwise the seats change with the next push. The join requests are not touched here,
        // so an accepted or declined row stays until onRequests() or load() brings a new list.
        if (ok && ours(reply))
            if (auto s = GuestsState::from(reply))
                m_state = s;
        render();
    });
}

// Kept apart from act() because its reply is not read as a guest state and a success shows a
// message. The list of viewers stays as it was, so the invited person's row gets its button back.
void GuestHostSheet::invite(const QJsonObject &viewer)
{
    const QString id = hostSheetId(viewer.value(QStringLiteral("id")));
    // fillViewers() builds the same "inv" plus id text to find the row that shows the spinner, so
    // both places must change together. For id 42 the key is "inv42".
    m_busy = QStringLiteral("inv") + id;
    render();
    Message::guard(this, Api::post(Api::path(QStringLiteral("/live/{}/guests/{}/invite"), {m_liveId, id})),
                   [this, viewer](bool ok, const QJsonValue &) {
                       if (isClosed())
                           return;
                       m_busy.reset();
                       render();
                       if (ok)
                           Message::show(this, t(QStringLiteral("Convite enviado para {0}."),
                                                 {Format::safeText(viewer.value(QStringLiteral("nickname")))}));
                   });
}

// Fetches the viewers when asked to, and does not set m_busy, so the other controls stay usable
// meanwhile.
void GuestHostSheet::loadViewers()
{
    Message::guard(this, Api::get(Api::path(QStringLiteral("/live/{}/viewers"), {m_liveId})),
                   [this](bool ok, const QJsonValue &reply) {
                       if (isClosed())
                           return;
                       // The seated guests are collected when the answer arrives, not when the
                       // call starts, so someone seated in between is left out as well. The filter
                       // is not applied again when a later push changes the seats.
                       QSet<QString> seated;
                       if (m_state)
                           for (const GuestInfo &g : m_state->guests)
                               seated.insert(g.id());
                       QList<QJsonObject> viewers;
                       if (ok)
                           for (const QJsonValue &v : reply.toObject().value(QStringLiteral("rows")).toArray())
                               if (v.isObject() && !seated.contains(hostSheetId(v.toObject().value(QStringLiteral("id")))))
                                   viewers << v.toObject();
                       // Assigning a list, even an empty one, is what moves fillViewers() from its
                       // button to the rows or the empty note. A failed call also ends here, with
                       // an empty list.
                       m_viewers = viewers;
                       render();
                   });
}

// Rebuilds the content from the members and swaps it in. It runs after each change of state,
// requests, viewers or m_busy, and ends with changed(), so a listener sees the new widgets already
// in place.
void GuestHostSheet::render()
{
    auto *scroll = static_cast<QScrollArea *>(m_content);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("guestHostContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(4);
    column->addWidget(hostSheetNote(content, QStringLiteral("guestHostExplain"),
                                    t(QStringLiteral("Quem entra aparece em janelinhas na sua live. Cada janelinha pequena "
                                                     "gasta pouca banda; a conversa só com áudio quase nada."))));
    fillLayouts(column);
    fillRequests(column);
    fillGuests(column);
    fillViewers(column);
    column->addStretch();
    // The position is read before the old content goes and set again after the swap, otherwise a
    // push or an action could throw the reader back to the top of a long list.
    const int scrollY = scroll->verticalScrollBar() ? scroll->verticalScrollBar()->value() : 0;
    // takeWidget() hands ownership back to the caller, so the old content has to be deleted here.
    // setWidget() then makes the scroll area the owner of the new one.
    delete scroll->takeWidget();
    scroll->setWidget(content);
    content->setAutoFillBackground(false);
    const QWidget *window = parentWidget();
    // Lets the sheet grow with its content up to 82 % of the window, the share given to
    // setMaxHeightFactor(), less 70 pixels. In a window 1000 high the room is 820 - 70 = 750:
    // content of 400 gets a minimum of 400, content of 1200 gets 750. A window 200 high would
    // leave 94, so the floor of 120 applies. Without a parent the room is 600.
    const int room = window ? int(window->height() * 0.82) - 70 : 600;
    scroll->setMinimumHeight(std::min(content->sizeHint().height(), std::max(120, room)));
    scroll->verticalScrollBar()->setValue(scrollY);
    emit changed();
}

// Offers one chip per layout. A click toggles a checkable button by itself, but act() renders at
// once and checks the chips from m_state again, so the mark moves when the server's state says so
// and not with the click.
void GuestHostSheet::fillLayouts(QVBoxLayout *column)
{
    QWidget *content = column->parentWidget();
    column->addWidget(GuestSheetRows::section(content, t(QStringLiteral("Formato da live"))));
    if (m_inBattle)
        column->addWidget(hostSheetNote(content, QStringLiteral("guestHostBattleNote"),
                                        t(QStringLiteral("Durante a batalha, seus convidados aparecem do seu lado da tela."))));
    auto *chips = new QGridLayout;
    chips->setContentsMargins(16, 4, 16, 4);
    chips->setSpacing(6);
    const QStringList layouts = guestLayouts();
    for (int i = 0; i < layouts.size(); ++i) {
        const QString layout = layouts[i];
        auto *chip = new QPushButton(guestLayoutName(layout), content);
        chip->setObjectName(QStringLiteral("guestLayout_") + layout);
        chip->setCheckable(true);
        // Without a state no chip is checked.
        chip->setChecked(m_state && m_state->layout == layout);
        chip->setEnabled(!m_busy);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFont(AppTheme::body(Tokens::textSm, QFont::DemiBold));
        chip->setStyleSheet(QStringLiteral(
            "QPushButton { border: 1px solid %1; border-radius: 15px; padding: 6px 10px; text-align: left; }"
            "QPushButton:checked { background: %2; border-color: %3; color: white; }"
            "QPushButton:disabled { color: %4; }")
                                .arg(TamvoTheme::css(AppTheme::muted()), TamvoTheme::css(QColor(255, 45, 61, 60)),
                                     TamvoPalette::brandRed().name(), TamvoTheme::css(AppTheme::dim())));
        // The glyph needs the icon font, so it is a label of its own.
        auto *glyph = new QLabel(QString(QChar(guestLayoutIcon(layout))), chip);
        glyph->setFont(AppTheme::icon(16));
        // Lets clicks on the glyph fall through to the chip below it.
        glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The added rule comes later in the sheet and so overrides just the left padding of the
        // first one, 10 pixels, with 30. That starts the text to the right of the glyph, which
        // sits at x 9.
        chip->setStyleSheet(chip->styleSheet() + QStringLiteral("QPushButton { padding-left: 30px; }"));
        glyph->move(9, 6);
        connect(chip, &QPushButton::clicked, this, [this, layout] {
            act(QStringLiteral("layout"),
                Api::put(Api::path(QStringLiteral("/live/{}/layout"), {m_liveId}), {{QStringLiteral("layout"), layout}}));
        });
        // Two chips to a row: index 3 lands in row 1, column 1.
        chips->addWidget(chip, i / 2, i % 2);
    }
    column->addLayout(chips);
}

void GuestHostSheet::fillRequests(QVBoxLayout *column)
{
    QWidget *content = column->parentWidget();
    // Entries that are no objects are dropped before counting, so the number in the heading agrees
    // with the rows below it.
    QList<QJsonObject> rows;
    for (const QJsonValue &r : m_requests)
        if (r.isObject())
            rows << r.toObject();
    column->addWidget(GuestSheetRows::section(
        content, t(QStringLiteral("Pedidos para entrar")) + QStringLiteral(" · ") + QString::number(rows.size())));
    if (rows.isEmpty()) {
        column->addWidget(hostSheetNote(content, QStringLiteral("guestHostNoRequests"), t(QStringLiteral("Ninguém pediu para entrar agora."))));
        return;
    }
    for (const QJsonObject &r : rows) {
        const QJsonObject user = r.value(QStringLiteral("user")).toObject();
        const QString id = hostSheetId(user.value(QStringLiteral("id")));
        auto *row = new QWidget(content);
        row->setObjectName(QStringLiteral("guestRequestRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 16, 0);
        line->addWidget(GuestSheetRows::person(row, user, GuestSheetRows::handle(user)), 1);
        QPushButton *no = hostSheetIcon(row, QStringLiteral("guestDecline"), GuestGlyphs::close, t(QStringLiteral("Recusar")));
        QPushButton *yes = hostSheetFilled(row, QStringLiteral("guestAccept"), t(QStringLiteral("Aceitar")));
        for (QPushButton *b : {no, yes})
            b->setEnabled(!m_busy);
        // The id is copied into the handler because the row data is local to this call. The
        // one-letter prefix of the key tells the actions on one person apart, "d" for declining
        // and "a" for accepting.
        connect(no, &QPushButton::clicked, this, [this, id] {
            act(QStringLiteral("d") + id, Api::post(Api::path(QStringLiteral("/live/{}/guests/{}/decline"), {m_liveId, id})));
        });
        connect(yes, &QPushButton::clicked, this, [this, id] {
            act(QStringLiteral("a") + id, Api::post(Api::path(QStringLiteral("/live/{}/guests/{}/accept"), {m_liveId, id})));
        });
        line->addWidget(no);
        line->addWidget(yes);
        column->addWidget(row);
    }
}

void GuestHostSheet::fillGuests(QVBoxLayout *column)
{
    QWidget *content = column->parentWidget();
    const bool talk = m_state && m_state->talk();
    const QList<GuestInfo> guests = m_state ? m_state->guests : QList<GuestInfo>();
    QString count = QString::number(guests.size());
    // The limit is shown when it is at least 1: two guests of six read "2/6", while a limit of 0
    // leaves just "2".
    if (m_state && m_state->max >= 1)
        count += QStringLiteral("/") + QString::number(m_state->max);
    column->addWidget(GuestSheetRows::section(
        content, (talk ? t(QStringLiteral("Na conversa")) : t(QStringLiteral("Nas janelinhas"))) + QStringLiteral(" · ") + count));
    if (guests.isEmpty()) {
        column->addWidget(hostSheetNote(content, QStringLiteral("guestHostNoGuests"), t(QStringLiteral("Ninguém por enquanto."))));
        return;
    }
    // m_state can be read without a check from here on, because a list with guests in it came from
    // a state. In a grid one cell is not counted for guests: a grid size of 4 gives 3, so the
    // guests at index 0 to 2 count as on screen and the one at index 3 is marked as waiting. The
    // lower bound of 0 covers a grid size of 0. In other layouts all guests count as on screen.
    const int onScreen = m_state->grid() ? std::max(0, m_state->gridSize() - 1) : int(guests.size());
    for (int i = 0; i < guests.size(); ++i) {
        const GuestInfo g = guests[i];
        const QString id = g.id();
        const QString below = i >= onScreen ? t(QStringLiteral("Fora da tela: aguardando vaga")) : guestQualityText(g, talk);
        auto *row = new QWidget(content);
        row->setObjectName(QStringLiteral("guestSeatRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 12, 0);
        line->setSpacing(0);
        QPushButton *who = GuestSheetRows::tappable(row, g.user, below);
        who->setObjectName(QStringLiteral("guestSeatPerson"));
        // The handler holds its own copy of the user, and a sheet opened without onUser ignores
        // the tap.
        connect(who, &QPushButton::clicked, this, [this, user = g.user] {
            if (m_onUser)
                m_onUser(user);
        });
        line->addWidget(who, 1);
        // The icon and its colour follow g.mic, while the tooltip and the click follow g.hostMic.
        // With hostMic true and mic false the button shows the red crossed glyph, yet offers to
        // turn the microphone off and sends false.
        QPushButton *mic = hostSheetIcon(row, QStringLiteral("guestMic"), g.mic ? GuestGlyphs::mic : GuestGlyphs::micOff,
                                         g.hostMic ? t(QStringLiteral("Desligar microfone")) : t(QStringLiteral("Liberar microfone")),
                                         g.mic ? QColor() : GuestSheetRows::danger());
        // `on` is the opposite of the permission at build time. It stays right because a new state
        // rebuilds the row, and with it this handler.
        connect(mic, &QPushButton::clicked, this, [this, id, on = !g.hostMic] {
            act(QStringLiteral("m") + id, Api::put(Api::path(QStringLiteral("/live/{}/guests/media"), {m_liveId}),
                                                   {{QStringLiteral("UserId"), id}, {QStringLiteral("mic"), on}}));
        });
        QList<QPushButton *> buttons{mic};
        // A talk has no camera button. Otherwise it works like the microphone: g.cam picks the
        // glyph, g.hostCam what a click sends.
        if (!talk) {
            QPushButton *cam = hostSheetIcon(row, QStringLiteral("guestCam"), g.cam ? GuestGlyphs::cam : GuestGlyphs::camOff,
                                             g.hostCam ? t(QStringLiteral("Desligar câmera")) : t(QStringLiteral("Liberar câmera")),
                                             g.cam ? QColor() : GuestSheetRows::danger());
            connect(cam, &QPushButton::clicked, this, [this, id, on = !g.hostCam] {
                act(QStringLiteral("c") + id, Api::put(Api::path(QStringLiteral("/live/{}/guests/media"), {m_liveId}),
                                                       {{QStringLiteral("UserId"), id}, {QStringLiteral("cam"), on}}));
            });
            buttons << cam;
        }
        QPushButton *remove = hostSheetIcon(row, QStringLiteral("guestRemove"), GuestGlyphs::exit, t(QStringLiteral("Tirar da janelinha")));
        connect(remove, &QPushButton::clicked, this, [this, id] {
            act(QStringLiteral("r") + id, Api::post(Api::path(QStringLiteral("/live/{}/guests/{}/remove"), {m_liveId, id})));
        });
        buttons << remove;
        // Buttons join the line in list order, so a control added to `buttons` is both placed and
        // disabled during an action.
        for (QPushButton *b : buttons) {
            b->setEnabled(!m_busy);
            line->addWidget(b);
        }
        column->addWidget(row);
    }
}

// Has three forms: no list fetched yet gives the button that asks for it, an empty list gives a
// note, and otherwise there is a row per viewer. Since m_viewers is not reset in this class, the
// asking button does not return once an answer has come.
void GuestHostSheet::fillViewers(QVBoxLayout *column)
{
    QWidget *content = column->parentWidget();
    column->addWidget(GuestSheetRows::section(content, t(QStringLiteral("Chamar quem está assistindo"))));
    if (!m_viewers) {
        auto *ask = new QPushButton(QString(QChar(GuestGlyphs::eye)), content);
        ask->setObjectName(QStringLiteral("guestViewers"));
        ask->setFlat(true);
        ask->setCursor(Qt::PointingHandCursor);
        auto *line = new QHBoxLayout(ask);
        line->setContentsMargins(16, 0, 16, 0);
        // The text is cleared because the two labels laid out inside the button carry the glyph
        // and the words, each in its own font.
        ask->setText({});
        auto *glyph = new QLabel(QString(QChar(GuestGlyphs::eye)), ask);
        glyph->setFont(AppTheme::icon(20));
        auto *label = new QLabel(t(QStringLiteral("Ver quem está assistindo")), ask);
        label->setFont(AppTheme::body(Tokens::textMd, QFont::DemiBold));
        line->addWidget(glyph);
        line->addSpacing(8);
        line->addWidget(label, 1);
        // QPushButton works out its size hint from its own text and icon, not from a layout placed
        // in it, so the height is set by hand.
        ask->setMinimumHeight(44);
        connect(ask, &QPushButton::clicked, this, [this] { loadViewers(); });
        column->addWidget(ask);
        return;
    }
    if (m_viewers->isEmpty()) {
        column->addWidget(hostSheetNote(content, QStringLiteral("guestHostNoViewers"), t(QStringLiteral("Ninguém assistindo agora."))));
        return;
    }
    for (const QJsonObject &v : *m_viewers) {
        const QString id = hostSheetId(v.value(QStringLiteral("id")));
        auto *row = new QWidget(content);
        row->setObjectName(QStringLiteral("guestViewerRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 16, 0);
        line->addWidget(GuestSheetRows::person(row, v, GuestSheetRows::handle(v)), 1);
        // An unset m_busy equals no string, so without a running action no row gets the spinner.
        // During an invitation the invited row shows it and the other rows keep their buttons,
        // disabled.
        if (m_busy == QStringLiteral("inv") + id) {
            line->addWidget(new HostSheetSpinner(row));
        } else {
            QPushButton *b = hostSheetFilled(row, QStringLiteral("guestInviteViewer"), t(QStringLiteral("Convidar")));
            b->setEnabled(!m_busy);
            // `v` is copied into the handler, so the click does not depend on the list element the
            // row was built from.
            connect(b, &QPushButton::clicked, this, [this, v] { invite(v); });
            line->addWidget(b);
        }
        column->addWidget(row);
    }
}

} // namespace tamvo::app
