/*
 * Draws the broadcaster's own screen: the camera picture at the back, with either the preview form
 * or the on-air overlay above it. The constructor builds both sets of widgets once. render() then
 * reads the LiveStudio state, shows or hides widgets and passes them new values, while taps go
 * back into LiveStudio. Within render() the order matters: contents first, then the layers'
 * geometry, then the height of the on-air button column, which is measured from laid-out
 * positions. A resize runs the same pass again.
 */
#include "studio/LiveStudioScreen.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "guests/BattleStage.h"
#include "guests/GuestStage.h"
#include "guests/GuestTile.h"
#include "guests/GuestsState.h"
#include "live/Entry.h"
#include "live/GiftImage.h"
#include "live/GiftQueue.h"
#include "live/Goals.h"
#include "live/Likes.h"
#include "live/LiveChat.h"
#include "live/LiveChatInput.h"
#include "live/LiveFocus.h"
#include "live/LiveIcons.h"
#include "live/LiveOverlay.h"
#include "live/LivePeople.h"
#include "live/LiveSpinner.h"
#include "live/StageBackground.h"
#include "look/FxVideo.h"
#include "look/LiveFxLook.h"
#include "media/AudioSettings.h"
#include "media/LiveMediaPublisher.h"
#include "studio/LiveStudio.h"
#include "studio/StudioControlsScroll.h"
#include "ui/Navigator.h"
#include "ui/ShellIcons.h"
#include "ui/UiAvatar.h"
#include "ui/UiButtons.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"
#include "ui/UnreadBadge.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {

namespace StudioGlyphs {
// These code points lie in Unicode's private use area, so they have a meaning only in the icon
// font that draws them.
constexpr char16_t groups = 0xe7ef;
constexpr char16_t bolt = 0xea0b;
constexpr char16_t linked = 0xf223; // connect_without_contact
constexpr char16_t flagGoal = 0xe153;
constexpr char16_t heart = 0xe87d;
constexpr char16_t cameraSwitch = 0xe41e; // flip_camera_ios
constexpr char16_t mic = 0xe029;
constexpr char16_t micOff = 0xe02b;
constexpr char16_t equalizer = 0xe01d;
constexpr char16_t videocam = 0xe04b;
constexpr char16_t videocamOff = 0xe04c;
constexpr char16_t broadcast = 0xe51e; // sensors
constexpr char16_t title = 0xe264;     // title
} // namespace StudioGlyphs

// Black at alpha 138 of 255, about 54 percent, so the picture still shows through the pill.
const QColor kStudioPill = QColor(0, 0, 0, 138);

// The custom role carries the colour given here, white unless the caller passes another. The
// parent owns the returned view.
TextView *studioLabel(const QString &text, qreal size, int weight, QWidget *parent, const QColor &color = Qt::white)
{
    auto *view = new TextView(text, parent);
    view->setTextFont(AppTheme::body(size, weight));
    view->setRole(ColorRole::custom, color);
    return view;
}

// A fully rounded black pill behind a line of text, after an icon if any.
class StudioPill : public QWidget {
public:
    // The icon is laid out before the label, and without a glyph the text is the row's single
    // item.
    StudioPill(const QString &text, QWidget *parent, std::optional<char16_t> glyph = std::nullopt) : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 6, 12, 6);
        row->setSpacing(6);
        if (glyph) {
            auto *icon = new IconView(*glyph, 16, ColorRole::custom, this);
            icon->setObjectName(QStringLiteral("studioPillIcon"));
            icon->setRole(ColorRole::custom, GuestColors::gold());
            row->addWidget(icon);
        }
        m_label = studioLabel(text, 12.5, QFont::DemiBold, this);
        // One line keeps the pill a single row high, which the rounded ends in paintEvent() are
        // drawn for.
        m_label->setMaxLines(1);
        row->addWidget(m_label);
    }
    // Changes the text and the accessible name together, so a screen reader hears what the pill
    // currently shows.
    void setText(const QString &text)
    {
        m_label->setText(text);
        setAccessibleName(text);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kStudioPill);
        // A radius of half the height makes the ends full half circles whatever the length of the
        // text.
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }

private:
    TextView *m_label;
};

// The red count of pending guest requests at a button's top right, drawn as
// the app's other unread counts are.
class StudioCount : public QWidget {
public:
    // The count is a child of its button and lets mouse events through, so a tap on it still
    // presses the button. It stays hidden until setCount() gets a number above zero.
    explicit StudioCount(LiveRoundButton *button) : QWidget(button), m_button(button)
    {
        setObjectName(QStringLiteral("studioGuestsCount"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    void setCount(qsizetype count)
    {
        // Capped at 100 before the cast, so a huge list cannot overflow the int: 250 requests are
        // kept as 100, 7 stay 7.
        m_count = int(std::min<qsizetype>(count, 100));
        setAccessibleName(m_count > 0 ? UnreadBadge::text(m_count) : QString());
        setVisible(m_count > 0);
        // The box is asked for at the origin because just its size matters here. Width and height
        // are rounded up so that the badge is not clipped, and it sits flush with the button's
        // right edge: with a diameter of 48 and a width of 17.2, w is 18 and x is 30.
        const QRectF pill = UnreadBadge::box(QPointF(), m_count);
        const int w = int(std::ceil(pill.width()));
        setGeometry(m_button->diameter() - w, 0, w, int(std::ceil(pill.height())));
        raise();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Painted around the centre of the widget, so the fraction gained by rounding up is shared
        // between both sides.
        UnreadBadge::paint(p, QRectF(rect()).center(), m_count);
    }

private:
    LiveRoundButton *m_button;
    int m_count = 0;
};

// The battle button's icon and label: the bolt unless a link that does not
// score, the label by what the broadcast is in.
std::pair<char16_t, QString> studioBattleLook(const LiveStudioState &st)
{
    // A battle in progress is tested before a pending invitation, so it decides the look when both
    // are set.
    if (st.battle) {
        const bool scoring = battleScoring(st.battle);
        return {scoring ? StudioGlyphs::bolt : StudioGlyphs::linked,
                scoring ? t(QStringLiteral("Batalha")) : t(QStringLiteral("Conectados"))};
    }
    if (st.pendingBattle) {
        const QJsonValue size = st.pendingBattle->value(QStringLiteral("size"));
        // A size that is missing or not a number counts as two. A size of 2 therefore offers to
        // cancel the one invitation, while 4 gives the plural label.
        const bool two = !size.isDouble() || size.toDouble() <= 2;
        return {StudioGlyphs::bolt, two ? t(QStringLiteral("Cancelar convite")) : t(QStringLiteral("Convites"))};
    }
    return {StudioGlyphs::bolt, t(QStringLiteral("Batalha ou live juntos"))};
}

// The column of round control buttons; the on-air one has four more.
class StudioControls : public QWidget {
public:
    // The order of the add() calls is the order of the buttons from top to bottom. In the preview
    // column the four on-air buttons are not made and their pointers stay null.
    StudioControls(LiveStudio *studio, bool onAir, QWidget *parent) : QWidget(parent), m_studio(studio)
    {
        setObjectName(onAir ? QStringLiteral("studioAirControls") : QStringLiteral("studioPreviewControls"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        // The tap wrapper in add() checks this guarded pointer before it runs the action. The
        // actions below use s without a test of their own and depend on that check, so a button
        // connected in another way would need one.
        QPointer<LiveStudio> s(studio);
        auto add = [&](const QString &name, char16_t glyph, const QString &label, std::function<void()> tap) {
            auto *b = new LiveRoundButton(glyph, label, [s, tap] {
                if (s)
                    tap();
            }, std::nullopt, this);
            b->setObjectName(name);
            column->addWidget(b, 0, Qt::AlignHCenter);
            return b;
        };
        if (onAir) {
            m_guests = add(QStringLiteral("studioGuests"), StudioGlyphs::groups, t(QStringLiteral("Convidados")),
                           [s] { LiveStudioScreen::openGuests(s); });
            m_requests = new StudioCount(m_guests);
            m_battle = add(QStringLiteral("studioBattle"), StudioGlyphs::bolt, t(QStringLiteral("Batalha ou live juntos")),
                           [s] { s->openBattle(); });
            m_goals = add(QStringLiteral("studioGoals"), StudioGlyphs::flagGoal, t(QStringLiteral("Metas de presentes")),
                          [s] { s->openGoals(); });
            add(QStringLiteral("studioMembers"), StudioGlyphs::heart, t(QStringLiteral("Membros")), [s] { s->openMembers(); });
        }
        m_effects = add(QStringLiteral("studioEffects"), LiveIcons::sparkles, t(QStringLiteral("Efeitos")), [s] { s->openEffects(); });
        add(QStringLiteral("studioSwitchCamera"), StudioGlyphs::cameraSwitch, t(QStringLiteral("Virar câmera")), [s] { s->switchCamera(); });
        // The value is read at the moment of the tap, so it flips the current microphone state.
        // The camera argument is nullopt, because this button decides nothing about the camera;
        // the camera button below does the reverse.
        m_mic = add(QStringLiteral("studioMic"), StudioGlyphs::mic, t(QStringLiteral("Desligar microfone")),
                    [s] { s->setMedia(std::nullopt, !s->publisher()->mic); });
        add(QStringLiteral("studioAudio"), StudioGlyphs::equalizer, t(QStringLiteral("Som da live")), [s] {
            // The callback can run long after the tap, so it holds its own guarded pointer and
            // skips the input change if the studio is gone. done() is called in both cases, so the
            // caller is not left waiting.
            QPointer<LiveStudio> studio(s);
            showAudioSettings(s, [studio](std::function<void()> done) {
                if (studio)
                    studio->publisher()->changeInput();
                done();
            });
        });
        m_cam = add(QStringLiteral("studioCamera"), StudioGlyphs::videocam, t(QStringLiteral("Desligar câmera")),
                    [s] { s->setMedia(!s->publisher()->video, std::nullopt); });
    }

    // Null for the preview column, which has no battle button.
    QWidget *battleButton() const { return m_battle; }

    // Brings the looks in line with the studio, the publisher and the effects. It keeps no copy of
    // their state, so it can be called on any render.
    void refresh()
    {
        const LiveStudioState &st = m_studio->state();
        const LivePublisher *pub = m_studio->publisher();
        const TamvoGradient brand = TamvoPalette::brandGradient();
        // The brand gradient marks a button as active; nullopt gives it no gradient.
        auto lit = [&](bool on) { return on ? std::optional<TamvoGradient>(brand) : std::nullopt; };
        // The on-air buttons are created together, so this one test also covers m_requests,
        // m_battle and m_goals.
        if (m_guests) {
            const bool anyGuest = st.guests && !st.guests->guests.isEmpty();
            // Lit by a waiting request as well as by a guest already in, while the count beside it
            // shows the requests alone.
            m_guests->setLook(StudioGlyphs::groups, t(QStringLiteral("Convidados")), lit(!st.requests.isEmpty() || anyGuest));
            m_requests->setCount(st.requests.size());
            const auto [glyph, label] = studioBattleLook(st);
            m_battle->setLook(glyph, label, lit(st.battle || st.pendingBattle));
            m_goals->setLook(StudioGlyphs::flagGoal, t(QStringLiteral("Metas de presentes")), lit(!st.goals.isEmpty()));
        }
        m_effects->setLook(LiveIcons::sparkles, t(QStringLiteral("Efeitos")), lit(LiveLook::instance()->any()));
        // The icon shows the present state and the label names what a tap will do: with the
        // microphone on, the plain microphone appears with the label for turning it off. The
        // camera button follows the same rule.
        m_mic->setLook(pub->mic ? StudioGlyphs::mic : StudioGlyphs::micOff,
                       pub->mic ? t(QStringLiteral("Desligar microfone")) : t(QStringLiteral("Ligar microfone")), std::nullopt);
        m_cam->setLook(pub->video ? StudioGlyphs::videocam : StudioGlyphs::videocamOff,
                       pub->video ? t(QStringLiteral("Desligar câmera")) : t(QStringLiteral("Ligar câmera")), std::nullopt);
    }

private:
    LiveStudio *m_studio;
    // These stay null in the preview column.
    LiveRoundButton *m_guests = nullptr;
    StudioCount *m_requests = nullptr;
    LiveRoundButton *m_battle = nullptr;
    LiveRoundButton *m_goals = nullptr;
    LiveRoundButton *m_effects = nullptr;
    LiveRoundButton *m_mic = nullptr;
    LiveRoundButton *m_cam = nullptr;
};

// The page on the navigator that holds a widget, if any.
QWidget *studioRouteOf(QWidget *w)
{
    // Climbs until the parent is a Navigator and returns the widget just below it, which may be w
    // itself. A null w, or a chain that ends without a Navigator, gives null.
    for (; w && w->parentWidget(); w = w->parentWidget())
        if (qobject_cast<Navigator *>(w->parentWidget()))
            return w;
    return nullptr;
}

} // namespace

// The children that fill the screen are in no layout; placeLayers() sets their geometry and
// stacking. The battle stage has to exist before buildOnAir(), which gives it its parent.
LiveStudioScreen::LiveStudioScreen(LiveStudio *studio) : QWidget(nullptr), m_studio(studio)
{
    setObjectName(QStringLiteral("liveStudioScreen"));
    m_stage = new StageBackground(false, this);
    m_video = new FxVideo(studio->publisher()->renderer(), {}, true, this);
    m_video->setObjectName(QStringLiteral("studioVideo"));
    m_battleStage = new BattleStage;
    // A second view on the same renderer as m_video. One fills the screen, the other is handed to
    // the battle stage as the broadcaster's seat, so neither has to move between parents when a
    // battle begins.
    m_battleVideo = new FxVideo(studio->publisher()->renderer(), {}, true, this);
    m_battleVideo->setObjectName(QStringLiteral("studioBattleVideo"));
    m_battleVideo->hide();
    m_cameraOff = new QWidget(this);
    m_cameraOff->setObjectName(QStringLiteral("studioCameraOff"));
    // The cover has to be opaque, since it lies over m_video and hides its picture while the
    // camera is off.
    m_cameraOff->setAutoFillBackground(true);
    QPalette black = m_cameraOff->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_cameraOff->setPalette(black);
    auto *offColumn = new QVBoxLayout(m_cameraOff);
    auto *offIcon = new IconView(StudioGlyphs::videocamOff, 60, ColorRole::custom, m_cameraOff);
    offIcon->setRole(ColorRole::custom, QColor(255, 255, 255, 128));
    offColumn->addWidget(offIcon, 0, Qt::AlignCenter);
    m_shade = new LiveShade(this);
    m_hostPlus = new GiftPlusBadge(this);
    m_hostPlus->setObjectName(QStringLiteral("studioHostPlus"));
    // The badge lies over the picture and must not take taps.
    m_hostPlus->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_waiting = new LiveSpinner(this);
    m_waiting->setObjectName(QStringLiteral("studioCameraWaiting"));
    auto *retry = new GhostButton(t(QStringLiteral("Tentar de novo")), [studio] { studio->retryCamera(); });
    retry->setObjectName(QStringLiteral("studioCameraRetry"));
    // The only failure text the camera has.
    m_cameraError = new EmptyState(StudioGlyphs::videocamOff, t(QStringLiteral("Câmera indisponível")),
                                   t(QStringLiteral("Não conseguimos abrir a câmera e o microfone. Libere o acesso nas configurações do aparelho.")),
                                   retry, this);
    m_cameraError->setObjectName(QStringLiteral("studioCameraError"));
    buildPreview();
    buildOnAir();
}

// Null until buildOnAir() has made the chat input.
QLineEdit *LiveStudioScreen::chatField() const { return m_input ? m_input->field() : nullptr; }

void LiveStudioScreen::burstHearts(int n)
{
    // isVisible() is also false when a parent is hidden, so hearts that arrive in the preview or
    // on a covered page are dropped, not saved for later. Zero and negative counts do nothing.
    if (m_hearts && n > 0 && m_hearts->isVisible())
        m_hearts->burst(n);
}

// Lays out the form shown before going live: close button and controls at the top, a stretch, then
// heading, title, start button and note at the bottom.
void LiveStudioScreen::buildPreview()
{
    m_preview = new QWidget(this);
    m_preview->setObjectName(QStringLiteral("studioPreview"));
    auto *column = new QVBoxLayout(m_preview);
    column->setContentsMargins(16, 16, 16, 16);
    auto *top = new QHBoxLayout;
    LiveStudio *studio = m_studio;
    auto *close = new LiveRoundButton(LiveIcons::close, t(QStringLiteral("Fechar")), [studio] { studio->back(); }, std::nullopt, m_preview);
    close->setObjectName(QStringLiteral("studioClose"));
    top->addWidget(close, 0, Qt::AlignTop);
    top->addStretch(1);
    m_previewControls = new StudioControls(studio, false, m_preview);
    top->addWidget(m_previewControls, 0, Qt::AlignTop);
    column->addLayout(top);
    column->addStretch(1);

    auto *bottom = new QWidget(m_preview);
    // Together with the centred placement below, this keeps the form from stretching across a wide
    // window.
    bottom->setMaximumWidth(460);
    auto *stack = new QVBoxLayout(bottom);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    auto *heading = new TextView(t(QStringLiteral("Pronto para entrar ao vivo?")), bottom);
    heading->setObjectName(QStringLiteral("studioHeading"));
    heading->setTextFont(AppTheme::display(24));
    heading->setRole(ColorRole::custom, Qt::white);
    heading->setAlignment(Qt::AlignHCenter);
    stack->addWidget(heading);
    m_title = new QLineEdit(bottom);
    m_title->setObjectName(QStringLiteral("studioTitle"));
    m_title->setPlaceholderText(t(QStringLiteral("Título da live (opcional)")));
    m_title->setMaxLength(100);
    m_title->setFont(AppTheme::body(15));
    m_title->setStyleSheet(QStringLiteral("QLineEdit{color:white;background:%1;border:none;border-radius:14px;padding:12px 14px;}")
                               .arg(TamvoTheme::css(LiveColors::chip)));
    // Each edit goes straight to the studio, which is why start() is called without a title. Using
    // this screen as the context ends the connection when the screen is destroyed.
    connect(m_title, &QLineEdit::textChanged, this, [studio](const QString &text) { studio->setTitle(text); });
    stack->addWidget(m_title);
    m_go = new GradientButton(t(QStringLiteral("Iniciar live")), [studio] { studio->start(); }, bottom);
    m_go->setObjectName(QStringLiteral("studioGoLive"));
    m_go->setIconGlyph(StudioGlyphs::broadcast);
    m_go->setExpand(true);
    stack->addWidget(m_go);
    // Left empty here; renderPreview() fills in the text.
    m_note = studioLabel({}, 12.5, QFont::Normal, bottom, LiveColors::inkMuted);
    m_note->setObjectName(QStringLiteral("studioNote"));
    m_note->setAlignment(Qt::AlignHCenter);
    stack->addWidget(m_note);
    column->addWidget(bottom, 0, Qt::AlignHCenter);
}

// Builds the overlay from top to bottom in one column: header, status pills, goals, the stage
// area, then chat and controls. Most parts sit in a LiveHide, so the swipe level can hide them
// separately from the state that shows or hides them.
void LiveStudioScreen::buildOnAir()
{
    LiveStudio *studio = m_studio;
    // The level is stored in the studio's state, not in this screen. After the redraw,
    // renderOnAir() hands it to the swipe and to the LiveHide wrappers, so they agree on one
    // value.
    m_swipe = new LiveClearSwipe(0, [studio](int level) {
        studio->m_s.clear = level;
        studio->redraw();
    }, this);
    m_onAir = new QWidget;
    m_onAir->setObjectName(QStringLiteral("studioOnAir"));
    m_swipe->setChild(m_onAir);
    auto *column = new QVBoxLayout(m_onAir);
    column->setContentsMargins(12, 8, 12, 12);
    column->setSpacing(10);

    // Read once at build time: name, picture and id in the overlay keep these values for the life
    // of the screen.
    const QJsonObject me = Session::instance()->user();
    auto *top = new QWidget;
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->setSpacing(8);
    Avatar::Options ao;
    ao.name = Format::plain(me.value(QStringLiteral("nickname")));
    ao.pictureUrl = Format::plain(me.value(QStringLiteral("pictureUrl")));
    ao.size = 38;
    topRow->addWidget(new Avatar(ao, top));
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *name = studioLabel(Format::safeText(me.value(QStringLiteral("nickname"))), 14, QFont::Bold, top);
    name->setObjectName(QStringLiteral("studioName"));
    name->setMaxLines(1);
    names->addWidget(name);
    auto *status = new QHBoxLayout;
    status->setSpacing(6);
    m_liveBadge = new LiveBadge(top);
    m_liveBadge->setObjectName(QStringLiteral("studioLiveBadge"));
    status->addWidget(m_liveBadge);
    m_duration = studioLabel(QStringLiteral("00:00"), 12, QFont::DemiBold, top);
    m_duration->setObjectName(QStringLiteral("studioDuration"));
    status->addWidget(m_duration);
    m_likes = new LikesCount(0, 12, top);
    m_likes->setObjectName(QStringLiteral("studioLikes"));
    status->addWidget(m_likes);
    status->addStretch(1);
    names->addLayout(status);
    topRow->addLayout(names, 1);
    m_top = new TopGifters({}, [studio] { studio->openGifters(); }, top);
    m_top->setObjectName(QStringLiteral("studioTopGifters"));
    topRow->addWidget(m_top);
    m_viewers = new ViewersPill(0, [studio] { studio->openViewers(); }, top);
    m_viewers->setObjectName(QStringLiteral("studioViewers"));
    topRow->addWidget(m_viewers);
    auto *end = new LiveRoundButton(LiveIcons::close, t(QStringLiteral("Encerrar live")), [studio] { studio->end(); },
                                    TamvoPalette::brandGradient(), top);
    end->setObjectName(QStringLiteral("studioEnd"));
    topRow->addWidget(end);
    m_topHide = new LiveHide(top);
    column->addWidget(m_topHide);

    m_reconnecting = new StudioPill(t(QStringLiteral("Reconectando o vídeo...")), m_onAir);
    m_reconnecting->setObjectName(QStringLiteral("studioReconnecting"));
    column->addWidget(m_reconnecting, 0, Qt::AlignLeft);
    // The battle pills leave with the overlay; the reconnecting one stays.
    m_invitePill = new StudioPill(QString(), nullptr, StudioGlyphs::bolt);
    m_invitePill->setObjectName(QStringLiteral("studioBattleInvitePill"));
    m_inviteHide = new LiveHide(m_invitePill);
    column->addWidget(m_inviteHide, 0, Qt::AlignLeft);
    m_waitPill = new StudioPill(QString(), nullptr, StudioGlyphs::bolt);
    m_waitPill->setObjectName(QStringLiteral("studioBattleWaitPill"));
    m_waitHide = new LiveHide(m_waitPill);
    column->addWidget(m_waitHide, 0, Qt::AlignLeft);

    m_goals = new GoalsPanel({}, {});
    m_goals->setObjectName(QStringLiteral("studioGoalsPanel"));
    m_goalsHide = new LiveHide(m_goals);
    column->addWidget(m_goalsHide, 0, Qt::AlignRight);
    // Has to run before the next line, which places m_stageArea. The stretch of 1 gives that area
    // the height the other rows leave, and so pushes the chat to the bottom.
    buildStage();
    column->addWidget(m_stageArea, 1);
    // The battle stage lies over the area, under the rows of the overlay: its
    // seats and gifters take taps the overlay would otherwise keep.
    m_battleStage->setParent(m_onAir);
    // Not added to the column: it overlaps the rows, and lowering it puts it behind its siblings.
    m_battleStage->lower();

    // Lower area: banners, pinned message and chat beside the controls.
    auto *lower = new QWidget;
    auto *lowerColumn = new QVBoxLayout(lower);
    lowerColumn->setContentsMargins(0, 0, 0, 0);
    lowerColumn->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *left = new QVBoxLayout;
    left->setSpacing(6);
    // The stretch comes first, so the banners and the chat gather at the bottom beside the
    // controls.
    left->addStretch(1);
    const QString myId = Format::plain(me.value(QStringLiteral("id")));
    const QString myName = Format::plain(me.value(QStringLiteral("nickname")));
    m_banner = new GiftBanner(myId, myName, lower);
    m_banner->setObjectName(QStringLiteral("studioGiftBanner"));
    left->addWidget(m_banner, 0, Qt::AlignLeft);
    m_entry = new EntryBanner(lower);
    m_entry->setObjectName(QStringLiteral("studioEntry"));
    left->addWidget(m_entry, 0, Qt::AlignLeft);
    m_pinned = new PinnedBar(lower);
    m_pinned->setObjectName(QStringLiteral("studioPinned"));
    left->addWidget(m_pinned);
    LiveChatList::Callbacks callbacks;
    callbacks.onLongPress = [studio](const LiveEvent &line) { studio->chatOptions(line); };
    callbacks.onTapUser = [studio](const LiveEvent &line) { studio->openMini(line.user); };
    m_chat = new LiveChatList(callbacks, myId, myName, lower);
    m_chat->setObjectName(QStringLiteral("studioChat"));
    left->addWidget(m_chat);
    row->addLayout(left, 1);
    m_airControls = new StudioControls(studio, true, lower);
    m_airScroll = new StudioControlsScroll(m_airControls, lower);
    // Bottom alignment makes the column grow upwards when fitControls() gives it more height.
    row->addWidget(m_airScroll, 0, Qt::AlignBottom);
    lowerColumn->addLayout(row);
    LiveChatInput::Options io;
    // done is moved on to sendChat(), which takes over reporting the result to the input.
    io.onSend = [studio](const QString &text, std::function<void(bool)> done) { studio->sendChat(text, std::move(done)); };
    m_input = new LiveChatInput(io, lower);
    m_input->setObjectName(QStringLiteral("studioChatInput"));
    lowerColumn->addWidget(m_input);
    auto *hint = studioLabel(t(QStringLiteral("Toque e segure numa mensagem para fixar, silenciar, tirar da live ou escolher moderador.")),
                             11, QFont::Normal, lower, QColor(255, 255, 255, 138));
    hint->setObjectName(QStringLiteral("studioHint"));
    lowerColumn->addWidget(hint);
    m_lowerHide = new LiveHide(lower);
    column->addWidget(m_lowerHide);

    m_hearts = new FloatingHearts;
    m_hearts->setObjectName(QStringLiteral("studioHearts"));
    // A child of the screen, not of the overlay. placeLayers() can therefore position it freely
    // and raise it above the swipe layer.
    m_heartsHide = new LiveHide(m_hearts, this);
    // Over the control column: taps go through to the buttons.
    m_heartsHide->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Makes the whole screen match the studio's state. It can be repeated at any time, and new state
// that needs showing belongs in here or in the helpers it calls.
void LiveStudioScreen::render()
{
    const LiveStudioState &s = m_studio->state();
    const bool onAir = m_studio->onAir();
    // Off air the overlay level goes back to zero, so the next broadcast does not begin with its
    // overlay still swiped away.
    if (!onAir)
        m_studio->m_s.clear = 0;
    // On air the page is where a covering page offers the way back.
    QWidget *route = studioRouteOf(m_studio);
    // The way back is registered while the broadcast runs and the page is found on a navigator. In
    // the other cases, including an ended broadcast with its summary up, it is removed.
    if (onAir && !s.done && route)
        LiveFocus::liveRoute(s.level, m_studio, route, t(QStringLiteral("Você está ao vivo")));
    else
        LiveFocus::forgetRoute(s.level, m_studio);
    // The camera fills the screen when there is no battle and either no guest layout or one that
    // keeps the host full screen.
    const bool fullHost = !s.battle && (!s.guests || s.guests->fullScreenHost());
    const bool ready = s.cameraReady;
    // Exactly one of four backgrounds shows: the full video, the shared stage, the spinner or the
    // camera error. The first two need a ready camera, the last two an unready one, so the
    // conditions must be changed together.
    m_video->setVisible(ready && fullHost);
    m_video->setState(s.fx);
    // The front camera is mirrored, as m_battleVideo is in renderBattle().
    m_video->setMirror(m_studio->publisher()->front);
    m_stage->setVisible(ready && !fullHost);
    m_stage->setTalk(!s.battle && s.guests && s.guests->talk());
    m_cameraOff->setVisible(ready && fullHost && !m_studio->publisher()->video);
    m_waiting->setVisible(!ready && !s.cameraError);
    m_cameraError->setVisible(!ready && s.cameraError.has_value());
    const auto plus = s.plus.constFind(m_studio->myId());
    // The badge belongs to the full-screen host and is left out when the screen is shared. The
    // iterator is read below just when it points at an entry.
    const bool plusShown = onAir && plus != s.plus.constEnd() && fullHost;
    if (plusShown)
        m_hostPlus->setPlus(*plus);
    m_hostPlus->setVisible(plusShown);
    m_preview->setVisible(!onAir);
    m_swipe->setVisible(onAir);
    m_heartsHide->setVisible(onAir);
    if (onAir)
        renderOnAir();
    else
        renderPreview();
    renderControls();
    // Follows the content updates because the badge and the hearts are placed by their size hints.
    // fitControls() comes later still, since it measures widgets inside the overlay placed here.
    placeLayers();
    if (onAir)
        fitControls();
    // Runs after the fitting, so the battle button is brought into view in a column that already
    // has its new height.
    followBattle();
    update();
}

// The on-air column takes the height of its buttons, up to what the lower
// area leaves between the stage (or the pills above it) and the chat input;
// past that it scrolls, showing whole buttons from the bottom.
void LiveStudioScreen::fitControls()
{
    const LiveStudioState &s = m_studio->state();
    // Applies pending layout changes at once. Without it the positions mapped below could date
    // from before this render.
    if (QLayout *layout = m_onAir->layout())
        layout->activate();
    // The height at the top of the stage area that the battle or the guest grid covers. Other
    // arrangements reserve nothing.
    int reserved = 0;
    if (s.battle)
        reserved = battleHeight();
    else if (s.guests && s.guests->grid())
        reserved = int(GuestGrid::heightOn(GuestGrid::arrangement(s.guests->gridSize()), QSizeF(size())));
    int top = m_stageArea->mapTo(m_onAir, QPoint()).y() + reserved + 10;
    // isVisibleTo() asks whether m_side would show along with the overlay, so the answer holds
    // even while the window itself is not shown.
    if (m_side->isVisibleTo(m_onAir))
        top = std::max(top, m_side->geometry().bottom() + 10);
    // Example: a stage area at y 120 with 200 reserved gives a top of 330. With the input at 700,
    // bottom is 692 and the room is 362.
    const int bottom = m_input->mapTo(m_onAir, QPoint()).y() - 8;
    // The conversation fills whatever the stage area gets: the column keeps
    // to the chat box's height there.
    const int room = s.guests && s.guests->talk() && !s.battle ? std::min(bottom - top, m_chat->height()) : bottom - top;
    // The tops of the buttons, and the column's whole height.
    QList<int> tops;
    int content = 0;
    QLayout *column = m_airControls->layout();
    for (int i = 0; i < column->count(); ++i) {
        QWidget *button = column->itemAt(i)->widget();
        // Skips spacers and hidden buttons, so they add neither height nor spacing.
        if (!button || button->isHidden())
            continue;
        if (!tops.isEmpty())
            content += column->spacing();
        // Three buttons of 60 with a spacing of 10 give tops of 0, 70 and 140 and a content height
        // of 200.
        tops << content;
        content += button->sizeHint().height();
    }
    // The most whole buttons from the bottom that fit in `space`.
    const auto shown = [&](int space) {
        // Drops buttons from the top until the rest fits. With the column above and a space of
        // 150, 200 is too high and 200 - 70 = 130 fits, so two buttons show. If not even the last
        // one fits, its height is returned anyway, so the column does not shrink to nothing.
        int height = content;
        for (int top : tops) {
            height = content - top;
            if (height <= space)
                break;
        }
        return height;
    };
    int height = shown(room);
    const bool cut = height < content;
    // A cut column also needs moreHeight for itself, so the count is repeated with less space. If
    // that took 30 of the 150, 130 would no longer fit and one button of 60 would remain.
    if (cut)
        height = shown(room - StudioControlsScroll::moreHeight);
    m_airScroll->fit(m_airControls->sizeHint().width(), height, cut);
}

// A new state of the battle brings its button into view: it leads to what
// can be done next (start, disconnect, end), and the column may be
// scrolled away from it.
void LiveStudioScreen::followBattle()
{
    // INVITED stands for an invitation without a battle yet, and an empty string for neither. That
    // makes the move from invitation to battle, and the end of one, count as changes too.
    const LiveStudioState &s = m_studio->state();
    const QString state = s.battle ? s.battle->value(QStringLiteral("status")).toString()
                          : s.pendingBattle ? QStringLiteral("INVITED")
                                            : QString();
    // Without this test each render would pull the column back to the battle button while the user
    // is scrolled elsewhere.
    if (state == m_battleState)
        return;
    m_battleState = state;
    // With no battle left, null is passed and no button is held in view. The cast relies on
    // buildOnAir() having stored a StudioControls in m_airControls.
    m_airScroll->keepInView(state.isEmpty() ? nullptr : static_cast<StudioControls *>(m_airControls)->battleButton());
}

// Refreshes both columns whichever is showing, so the other is already right when the screen
// changes over. The preview column appears once the camera is ready.
void LiveStudioScreen::renderControls()
{
    static_cast<StudioControls *>(m_previewControls)->refresh();
    static_cast<StudioControls *>(m_airControls)->refresh();
    m_previewControls->setVisible(m_studio->state().cameraReady);
}

void LiveStudioScreen::renderPreview()
{
    const LiveStudioState &s = m_studio->state();
    // The broadcast cannot be started before the camera is ready. While a start is under way the
    // title is locked as well.
    m_go->setEnabled(s.cameraReady);
    m_go->setBusy(s.starting);
    m_title->setEnabled(!s.starting);
    // A note from the studio about the start takes the place of the usual line about followers.
    m_note->setText(s.startNote.value_or(t(QStringLiteral("Seus seguidores recebem um aviso quando a live começar."))));
}

// Fills the overlay from the state. Where a value is optional, its widget is hidden when the value
// is absent.
void LiveStudioScreen::renderOnAir()
{
    const LiveStudioState &s = m_studio->state();
    m_duration->setText(LiveParts::liveDuration(s.startedAt));
    m_likes->setLikes(s.likes);
    m_likes->setVisible(s.likes > 0);
    m_top->setRows(s.top);
    m_viewers->setViewers(s.viewers);
    // Once ended (the summary is up) the header no longer says it is on air.
    m_liveBadge->setVisible(!s.done);
    m_viewers->setVisible(!s.done);
    m_reconnecting->setVisible(s.reconnecting);
    // The text is written while an invitation exists; afterwards the old text stays in the hidden
    // pill.
    if (s.pendingBattle)
        static_cast<StudioPill *>(m_invitePill)->setText(m_studio->inviteText(*s.pendingBattle));
    m_inviteHide->setVisible(s.pendingBattle.has_value());
    const QString request = battleRequest(s.battle, m_studio->liveId());
    // The pill is for a broadcaster who has asked or has already agreed, and so is waiting for the
    // others. Other results hide it.
    const bool waiting = request == QLatin1String("mine") || request == QLatin1String("accepted");
    if (waiting) {
        // Nobody left to name (everyone agreed, the start is on its way): no empty name.
        const QStringList names = battleWaitingNames(s.battle, m_studio->liveId());
        static_cast<StudioPill *>(m_waitPill)->setText(names.isEmpty() ? t(QStringLiteral("Esperando mais lives..."))
                                                                       : t(QStringLiteral("Esperando {0} aceitar a batalha..."), {joinNames(names)}));
    }
    m_waitHide->setVisible(waiting);
    renderBattle();
    const bool fullHost = !s.battle && (!s.guests || s.guests->fullScreenHost());
    m_goals->setGoals(s.goals);
    // The goals give up their place when a battle or guests share the screen, even if some are
    // set.
    m_goalsHide->setVisible(fullHost && !s.goals.isEmpty());
    // Without a gift queue the combo count falls back to 1.
    m_banner->setLine(s.giftShown, m_studio->m_gifts ? m_studio->m_gifts->comboOf(s.giftShown) : 1);
    m_banner->setVisible(s.giftShown.has_value());
    m_entry->setRecord(s.entryShown);
    m_entry->setVisible(s.entryShown.has_value());
    // m_pinnedSet forces the first pass, when an empty pinned message would equal the initial
    // m_pinnedShown and be skipped. Later the bar is set again just when the message differs.
    if (!m_pinnedSet || s.pinned != m_pinnedShown) {
        m_pinnedSet = true;
        m_pinnedShown = s.pinned;
        QPointer<LiveStudio> studio(m_studio);
        m_pinned->setPinned(s.pinned, [studio] {
            if (studio)
                studio->unpin();
        });
    }
    // The chat gets less height the more the stage needs. On a screen 800 high it is 144 in a
    // battle, 240 with a full-screen host and 160 with guests sharing the screen.
    const qreal share = s.battle ? 0.18 : (fullHost ? 0.3 : 0.2);
    const int chatHeight = int(height() * share);
    m_chat->setFixedHeight(chatHeight);
    m_chat->setEvents(s.chat);
    renderStage();
    m_swipe->setLevel(s.clear);
    // The same level goes to each wrapper. A new LiveHide has to be added to this list, or the
    // swipe will not affect it.
    for (LiveHide *hide : {m_topHide, m_inviteHide, m_waitHide, m_goalsHide, m_lowerHide, m_heartsHide})
        hide->setLevel(s.clear);
}

// The stage of a link: the own camera in its seat, the others received there.
void LiveStudioScreen::renderBattle()
{
    const LiveStudioState &s = m_studio->state();
    // Off air the battle stage stays hidden even if the state still holds a battle, and its inputs
    // are left as they were.
    const bool shown = s.battle.has_value() && m_studio->onAir();
    m_battleStage->setVisible(shown);
    if (!shown)
        return;
    // Effects and mirroring are set here as they are for m_video, so the seat looks like the
    // full-screen picture.
    m_battleVideo->setState(s.fx);
    m_battleVideo->setMirror(m_studio->publisher()->front);
    BattleStage::Inputs in;
    in.battle = s.battle;
    in.myLiveId = m_studio->liveId();
    in.myVideo = m_battleVideo;
    QPointer<LiveStudio> studio(m_studio);
    const QString me = m_studio->myId();
    // A tap on the broadcaster's own avatar is ignored; the ids are compared as text. The guarded
    // pointer covers taps that come after the studio is gone.
    in.onTapAvatar = [studio, me](const QJsonObject &user) {
        if (studio && battleIdText(user.value(QStringLiteral("id"))) != me)
            studio->openMini(user);
    };
    in.myGuestTiles = GuestTile::firstThree(m_battleGuests, s.guests,
                                            [this](const GuestInfo &g, bool compact) { return guestSeat(g, compact); }, this);
    in.othersGuests = s.othersGuests;
    // The same height that fitControls() reserves, which keeps the button column below the battle
    // stage.
    in.height = battleHeight();
    m_battleStage->setInputs(in);
}

// Sets the geometry of the full-screen layers by hand and rebuilds their stacking order on each
// render.
void LiveStudioScreen::placeLayers()
{
    const QRect r = rect();
    m_stage->setGeometry(r);
    m_video->setGeometry(r);
    m_cameraOff->setGeometry(r);
    m_shade->setGeometry(r);
    // Half of 36, which centres a spinner of that size.
    m_waiting->move(r.center() - QPoint(18, 18));
    // Leaves 24 at the sides and a quarter of the height above and below: on a screen 800 high the
    // message gets the middle 400.
    m_cameraError->setGeometry(r.adjusted(24, r.height() / 4, -24, -r.height() / 4));
    const QSize plusSize = m_hostPlus->sizeHint();
    m_hostPlus->setGeometry((r.width() - plusSize.width()) / 2, int(r.height() * 0.32), plusSize.width(), plusSize.height());
    m_preview->setGeometry(r);
    m_swipe->setGeometry(r);
    const QSize hearts = m_heartsHide->sizeHint();
    // Anchored to the bottom right corner, 6 from the edge and 150 up, so it rises over the
    // control column.
    m_heartsHide->setGeometry(r.width() - 6 - hearts.width(), r.height() - 150 - hearts.height(), hearts.width(), hearts.height());
    // Each raise() puts its widget on top of those before it, so these lines read from back to
    // front. Swapping two of them could put the preview or the overlay under the picture and out
    // of reach of taps.
    m_stage->lower();
    m_video->raise();
    m_cameraOff->raise();
    m_shade->raise();
    m_hostPlus->raise();
    m_waiting->raise();
    m_cameraError->raise();
    m_preview->raise();
    m_swipe->raise();
    m_heartsHide->raise();
    placeStage();
}

// A full render is needed, not just new geometry: the chat height and the fitted button column
// also depend on the size.
void LiveStudioScreen::resizeEvent(QResizeEvent *) { render(); }

void LiveStudioScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Black shows wherever no child covers the screen, for example behind the spinner while the
    // camera opens.
    p.fillRect(rect(), Qt::black);
}

} // namespace tamvo::app
