/*
 * Builds the signed-in user's profile and settings page as one scrollable column made from the
 * session's user record. The page is never patched piece by piece, apart from the cache row's
 * text: redraw throws the old content away, calls build for a new one and puts the scroll position
 * back. Taps open sub-pages, and closing one refreshes the session. Switches write to the server
 * and then refresh the session too, and its changed signal leads back to redraw. The measured
 * cache size and the layout key are the state this class keeps between redraws.
 */
#include "profile/Profile.h"

#include "accounts/EmailVerify.h"
#include "core/Api.h"
#include "core/FileCache.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "core/Session.h"
#include "live/Level.h"
#include "panel/Dashboards.h"
#include "panel/PanelSession.h"
#include "panel/Panels.h"
#include "profile/PageRegistry.h"
#include "profile/ProfileBlocked.h"
#include "profile/ProfileEdit.h"
#include "profile/ReportSheet.h"
#include "profile/UserProfile.h"
#include "profile/UserProfileParts.h"
#include "ui/Message.h"
#include "ui/Refresh.h"
#include "ui/SafeText.h"
#include "ui/ShellIcons.h"
#include "ui/UiAvatar.h"
#include "ui/UiButtons.h"
#include "ui/UiMisc.h"
#include "ui/UiPanels.h"
#include "ui/UiPickers.h"

#include <QCheckBox>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
// These code points lie in Unicode's Private Use Area, so they turn into pictures only when drawn
// with an icon font, here through IconView and setIconGlyph.
constexpr char16_t editGlyph = 0xe3c9;
constexpr char16_t eyeGlyph = 0xe8f4;
constexpr char16_t walletGlyph = 0xe850;
constexpr char16_t diamondGlyph = 0xe838; // star
constexpr char16_t videosGlyph = 0xe04a;  // video_library
constexpr char16_t moneyGlyph = 0xe227;   // attach_money
constexpr char16_t agencyGlyph = 0xe7ef;  // group
constexpr char16_t adminGlyph = 0xe871;   // dashboard
constexpr char16_t businessGlyph = 0xe0af;
constexpr char16_t addGlyph = 0xe145;
constexpr char16_t lockGlyph = 0xe897;
constexpr char16_t languageGlyph = 0xe894;
constexpr char16_t darkGlyph = 0xe3a8;    // brightness_2
constexpr char16_t lightGlyph = 0xe430;   // wb_sunny
constexpr char16_t cleanGlyph = 0xe16c;   // delete_sweep
constexpr char16_t logoutGlyph = 0xe879;  // exit_to_app
constexpr char16_t deleteGlyph = 0xe872;

// A tappable row: icon, bold title, optional muted subtitle, chevron.
QWidget *row(const QString &name, char16_t glyph, const QString &title, const QString &subtitle, Action tap,
             std::optional<QColor> color = std::nullopt)
{
    auto *inner = new QWidget;
    auto *line = new QHBoxLayout(inner);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(14);
    // The constructor takes just a role, so a custom colour has to be set in a second step.
    // Without a colour the icon is orange and the title keeps its default role.
    auto *icon = new IconView(glyph, 22, color ? ColorRole::custom : ColorRole::orange, inner);
    if (color)
        icon->setRole(ColorRole::custom, *color);
    line->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *head = socialText(QStringLiteral("rowTitle"), title, AppTheme::body(15, 700));
    if (color)
        head->setRole(ColorRole::custom, *color);
    texts->addWidget(head);
    // An empty subtitle creates no label at all, so a later search for rowSubtitle in that row
    // finds nothing. loadCacheSize counts on this to tell whether it can update the text in place.
    if (!subtitle.isEmpty())
        texts->addWidget(socialText(QStringLiteral("rowSubtitle"), subtitle, AppTheme::body(13), ColorRole::muted));
    line->addLayout(texts, 1);
    line->addWidget(new IconView(ShellIcons::chevronRight, 20, ColorRole::muted, inner));
    auto *panel = new Panel(inner);
    // The name goes on the outer panel and the texts sit below it. loadCacheSize finds the panel
    // by this name first and then its subtitle, because rowSubtitle alone is shared by many rows.
    panel->setObjectName(name);
    panel->setTapAction(std::move(tap));
    return panel;
}

// Derives a badge's three colours from one: the text at full strength, the fill at 12% opacity and
// the border at 40%. The HexArgb form is needed to carry the opacity into the style sheet, where
// 0.4 becomes the leading 66; the default colour name would drop it.
QWidget *chip(const QString &name, const QString &label, const QColor &color)
{
    auto *c = socialText(name, label, AppTheme::body(12, QFont::Bold), ColorRole::custom, Qt::AlignHCenter);
    c->setRole(ColorRole::custom, color);
    QColor fill = color, border = color;
    fill.setAlphaF(0.12);
    border.setAlphaF(0.4);
    c->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: 12px;")
                         .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    // A QWidget subclass does not paint a style sheet's background by itself; this attribute makes
    // Qt draw the fill and border.
    c->setAttribute(Qt::WA_StyledBackground);
    c->setContentsMargins(10, 4, 10, 4);
    return c;
}
} // namespace

// The scroll area must exist before redraw runs, since redraw reads its scroll bar at once. The
// final redraw gives the tab content before it is first shown.
Profile::Profile(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("profile"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("profileScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    col->addWidget(m_scroll);
    connect(Session::instance(), &Session::changed, this, &Profile::redraw);
    Refresh::bind(this, [this] {
        Session::instance()->refresh();
        loadCacheSize();
    });
    redraw();
}

void Profile::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The tab is built at start: what was watched since then counts now.
    loadCacheSize();
}

void Profile::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Bit 0 says narrow (under 400), bit 1 says wide, so a width of 390 that is not wide gives 1
    // and one of 500 gives 0. Going from 500 to 480 leaves the key at 0 and costs no rebuild;
    // going on to 390 changes it and redraws. The tests must stay the same as those in redraw and
    // build, or the page keeps a layout that no longer fits.
    const int key = (layoutSizeOf(this).width() < 400 ? 1 : 0) | (isWideLayout(this) ? 2 : 0);
    if (key != m_layoutKey)
        redraw();
}

void Profile::open(QWidget *page)
{
    // The closing callback captures nothing of this widget, so it does not depend on the tab still
    // being there. The new record reaches the page through the session's changed signal.
    openPage(this, page, [] { Session::instance()->refresh(); });
}

void Profile::loadCacheSize()
{
    // Each call gets its own watcher, so overlapping measurements do not disturb one another. It
    // is a child of the tab and goes away with it if the tab is destroyed before the result
    // arrives.
    auto *watcher = new QFutureWatcher<qint64>(this);
    connect(watcher, &QFutureWatcher<qint64>::finished, this, [this, watcher] {
        const qint64 size = watcher->result();
        watcher->deleteLater();
        // Before the first measurement m_cacheSize is empty, and an empty optional differs from
        // any number, so even a first result of 0 passes this test and gets shown.
        if (m_cacheSize == size)
            return;
        m_cacheSize = size;
        // Only the row's text where it is shown: the focus given back to the
        // tab and its scroll position stay.
        auto *cache = findChild<QWidget *>(QStringLiteral("rowCache"));
        // After the first measurement the row exists but has no subtitle label yet, so the page is
        // redrawn once to create it. Later results find the label and change just its text.
        if (auto *line = cache ? cache->findChild<TextView *>(QStringLiteral("rowSubtitle")) : nullptr)
            line->setText(cacheText(size));
        else
            redraw();
    });
    // The future is set after the signal is connected, so a measurement that ends very quickly
    // cannot finish unnoticed.
    watcher->setFuture(AppCache::size());
}

QString Profile::cacheText(qint64 bytes)
{
    // Units are binary: 1048576 bytes count as 1 MB and 1024 MB as 1 GB. Megabytes show one
    // decimal below 10 and none from there on, so 5242880 reads "5.0 MB", 52428800 reads "50 MB"
    // and 1610612736 reads "1.5 GB". QString::number writes a point as the decimal mark whatever
    // the locale.
    const double m = double(bytes) / 1048576.0;
    QString size;
    if (m >= 1024)
        size = QString::number(m / 1024, 'f', 1) + QStringLiteral(" GB");
    else
        size = QString::number(m, 'f', m < 10 ? 1 : 0) + QStringLiteral(" MB");
    return t(QStringLiteral("Vídeos e fotos já vistos ocupam {0}. Limpando, eles são baixados de novo quando aparecerem."),
             {size});
}

void Profile::clearCache()
{
    // The tab can be destroyed while the question is open, so the answer goes through a guarded
    // pointer and does nothing once the tab is gone.
    QPointer<Profile> self(this);
    Message::confirm(this, t(QStringLiteral("Limpar cache")),
                     t(QStringLiteral("Apagar os vídeos e as fotos guardados neste aparelho?")), t(QStringLiteral("Limpar")),
                     [self](bool yes) {
                         if (!yes || !self)
                             return;
                         auto *watcher = new QFutureWatcher<void>(self);
                         QObject::connect(watcher, &QFutureWatcher<void>::finished, self, [self, watcher] {
                             watcher->deleteLater();
                             Message::show(self, t(QStringLiteral("Cache limpo")));
                             // Measuring has to wait until the deletion has finished, since it
                             // runs asynchronously; an earlier measurement could still count files
                             // about to go.
                             self->loadCacheSize();
                         });
                         watcher->setFuture(AppCache::clear());
                     });
}

void Profile::setFlag(const QString &key, bool value)
{
    QPointer<Profile> self(this);
    // The guarded call is a chain of two requests. A failed PUT is reported at once and the
    // session is left as it was; a successful one refreshes the session, and the outcome of that
    // refresh is what the guard receives. The switch on the page therefore moves only when the new
    // record arrives.
    Message::guard(
        this,
        [key, value](std::function<void(const ApiResult &)> done) {
            Api::put(QStringLiteral("/user/me"), {{key, value}})->then(Session::instance(), [done](const ApiResult &r) {
                if (!r.ok())
                    return done(r);
                Session::instance()->refresh(Session::instance(), done);
            });
        },
        [key, value](bool, const QJsonValue &) {
            if (key == QLatin1String("nearbyVisible"))
                PageRegistry::nearbyVisibleChanged(value);
        });
}

void Profile::logout()
{
    logoutFlow(this);
}

void Profile::redraw()
{
    // Stored before the content is built, so the next resize is compared with the layout this pass
    // uses and does not trigger a second rebuild.
    m_layoutKey = (layoutSizeOf(this).width() < 400 ? 1 : 0) | (isWideLayout(this) ? 2 : 0);
    // A new session record (a switch, a return from a sub-page, the cache
    // size) rebuilds the page where the user is.
    const int keep = m_scroll->verticalScrollBar()->value();
    // takeWidget hands ownership back and detaches the old content, so findChild no longer meets
    // its rows beside the new ones of the same names. Deletion waits for the event loop because a
    // redraw may have been started from a handler of one of those widgets. On the first redraw
    // there is nothing to take.
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    auto *content = new Contained(build(), 560);
    m_scroll->setWidget(content);
    // A scroll bar clamps its value to its range, and new content that has not been laid out gives
    // it no range yet: a kept position of 600 would end up at 0. The content is therefore given
    // its size first. If the new page is shorter, the position stops at its end.
    if (keep > 0) {
        const int width = m_scroll->viewport()->width();
        // Wrapped texts make the height depend on the width, so the height is asked for at the
        // viewport's real width where the content supports it.
        content->resize(width, content->hasHeightForWidth() ? content->heightForWidth(width)
                                                            : content->sizeHint().height());
        m_scroll->verticalScrollBar()->setValue(keep);
    }
    // Sent last, when the new content is in place and the scroll position is restored.
    emit redrawn();
}

QWidget *Profile::build()
{
    Session *s = Session::instance();
    // One copy of the record serves the whole build, so all sections show the same state. The
    // actions below outlive this function and must capture values, not references to these locals.
    const QJsonObject u = s->user();
    const bool narrow = layoutSizeOf(this).width() < 400;
    const bool wide = isWideLayout(this);
    const bool admin = s->isAdmin();
    const bool streamer = s->isStreamer();
    const QList<QJsonObject> agencies = s->agencies();
    const int level = Level::levelOf(u);
    const auto &pal = TamvoPalette::of(this);

    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("profileColumn"));
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(16, 20, 16, 24);
    col->setSpacing(10);
    // Capturing by reference is fine here because this helper is called only while build runs. It
    // names the title so that the section can be found, and adds space above it on top of the
    // column's normal spacing.
    auto section = [&](const QString &name, const QString &title, QWidget *trailing = nullptr) {
        auto *st = new SectionTitle(title, trailing);
        st->setObjectName(name);
        col->addSpacing(6);
        col->addWidget(st);
    };

    // Header.
    auto *avatar = new Avatar({Format::safeText(u.value(QStringLiteral("nickname"))),
                               u.value(QStringLiteral("pictureUrl")).toString(), 92},
                              inner);
    avatar->setObjectName(QStringLiteral("ownAvatar"));
    col->addWidget(avatar, 0, Qt::AlignHCenter);
    auto *name = new SafeText(u.value(QStringLiteral("nickname")).toString(), inner);
    name->setObjectName(QStringLiteral("ownName"));
    name->setTextFont(AppTheme::display(22));
    name->setAlignment(Qt::AlignHCenter);
    col->addWidget(name);
    auto *handle = new CopyUsername(u.value(QStringLiteral("username")).toString(), inner);
    handle->setObjectName(QStringLiteral("ownUsername"));
    col->addWidget(handle, 0, Qt::AlignHCenter);
    // A missing or null id becomes an empty string; other values are turned into plain text,
    // whether the record holds a number or a string.
    const QJsonValue id = u.value(QStringLiteral("id"));
    col->addWidget(new FollowCounts(u.value(QStringLiteral("followers")), u.value(QStringLiteral("following")),
                                    id.isUndefined() || id.isNull() ? QString() : Format::plain(id),
                                    u.value(QStringLiteral("username")).toString(),
                                    [] { Session::instance()->refresh(); }, inner));
    const QString bio = u.value(QStringLiteral("bio")).toString();
    if (!bio.isEmpty()) {
        auto *bioView = new SafeText(bio, inner);
        bioView->setObjectName(QStringLiteral("ownBio"));
        bioView->setTextFont(AppTheme::body(14));
        bioView->setAlignment(Qt::AlignHCenter);
        col->addWidget(bioView);
    }

    // Badges.
    auto *badges = new QHBoxLayout;
    // The stretches at both ends keep the badges centred however many there are. An admin who
    // streams gets only the platform chip of the first three, an admin who does not stream gets
    // platform and viewer, and other people get either streamer or viewer. The level badge and the
    // agency chip are decided independently of these.
    badges->addStretch(1);
    if (level > 0)
        badges->addWidget(new LevelBadge(level, 22, inner));
    if (admin)
        badges->addWidget(chip(QStringLiteral("chipPlatform"), t(QStringLiteral("Plataforma")), TamvoPalette::pink()));
    if (streamer && !admin)
        badges->addWidget(chip(QStringLiteral("chipStreamer"), t(QStringLiteral("Streamer")), pal.orange));
    if (!streamer)
        badges->addWidget(chip(QStringLiteral("chipViewer"), t(QStringLiteral("Espectador")), pal.muted));
    if (!agencies.isEmpty())
        badges->addWidget(chip(QStringLiteral("chipAgency"), t(QStringLiteral("Agência")), pal.yellow));
    badges->addStretch(1);
    col->addLayout(badges);
    // Compares with an explicit false: a record without this key gives an undefined value, which
    // is not equal to false, and shows no banner.
    if (u.value(QStringLiteral("emailVerified")) == QJsonValue(false))
        col->addWidget(new EmailVerifyBanner(inner));

    // Actions.
    auto *actions = new QHBoxLayout;
    auto *edit = new GhostButton(t(QStringLiteral("Editar perfil")), [this] { open(new EditProfile); }, inner);
    edit->setObjectName(QStringLiteral("editProfileButton"));
    edit->setIconGlyph(editGlyph);
    actions->addWidget(edit);
    const QString username = u.value(QStringLiteral("username")).toString();
    auto *view = new GhostButton(QString(), [this, username] { open(new UserProfile(username)); }, inner);
    view->setObjectName(QStringLiteral("viewPublicButton"));
    view->setIconGlyph(eyeGlyph);
    view->setToolTip(t(QStringLiteral("Ver meu perfil público")));
    actions->addWidget(view);
    // Stays null for streamers, which the check after the row relies on. On narrow layouts the
    // button is created here but placed below the other two at full width, as three side by side
    // need more room.
    GradientButton *goLive = nullptr;
    if (!streamer) {
        goLive = new GradientButton(t(QStringLiteral("Quero transmitir")), [this] { open(PageRegistry::goLive()); }, inner);
        goLive->setObjectName(QStringLiteral("goLiveButton"));
        if (!narrow)
            actions->addWidget(goLive);
    }
    actions->addStretch(1);
    col->addLayout(actions);
    if (goLive && narrow) {
        goLive->setExpand(true);
        col->addWidget(goLive);
    }

    section(QStringLiteral("sectionWallet"), t(QStringLiteral("Carteira")));
    col->addWidget(row(QStringLiteral("rowWallet"), walletGlyph, t(QStringLiteral("Minha carteira")),
                       streamer ? t(QStringLiteral("Moedas, ganhos, extrato e saques"))
                                : t(QStringLiteral("Moedas, compras e extrato")),
                       [this] { open(PageRegistry::wallet()); }));
    section(QStringLiteral("sectionLevel"), t(QStringLiteral("Nível de quem presenteia")));
    // The limit matches the badge above: at level 0 there is no badge and the row explains how to
    // gain a level, from 1 on both show the number.
    col->addWidget(row(QStringLiteral("rowLevel"), diamondGlyph, t(QStringLiteral("Meu nível")),
                       level < 1 ? t(QStringLiteral("Envie presentes nas lives para ganhar nível"))
                                 : t(QStringLiteral("Nível {0} · veja quanto falta e o que cada faixa libera"), {level}),
                       [this] { open(PageRegistry::myLevel()); }));
    section(QStringLiteral("sectionVideos"), t(QStringLiteral("Vídeos")));
    col->addWidget(row(QStringLiteral("rowVideos"), videosGlyph, t(QStringLiteral("Meus vídeos")),
                       t(QStringLiteral("Poste vídeos curtos e veja os que já postou")),
                       [this] { open(PageRegistry::myVideos()); }));

    if (streamer) {
        section(QStringLiteral("sectionStreamer"), t(QStringLiteral("Streamer")));
        col->addWidget(row(QStringLiteral("rowEarnings"), moneyGlyph, t(QStringLiteral("Meus ganhos")),
                           t(QStringLiteral("Presentes, ganhos e quem mais apoia")),
                           [this] { open(streamerDashboardPage()); }));
        // Waiting invitations take priority over the current agency: someone in an agency with 3
        // invitations sees the invitation count, and the row turns yellow. A missing count falls
        // back to 0, and then the agency's name shows, or the no-agency text when streamerAgency
        // is null or missing.
        const int invites = Json::wholeInt(u.value(QStringLiteral("agencyInvites")), 0);
        const QJsonValue current = u.value(QStringLiteral("streamerAgency"));
        QString agencyText;
        if (invites == 1)
            agencyText = t(QStringLiteral("Convite de agência esperando resposta"));
        else if (invites > 1)
            agencyText = t(QStringLiteral("{0} convites de agência esperando resposta"), {invites});
        else if (!current.isObject())
            agencyText = t(QStringLiteral("Sem agência · os convites aparecem aqui"));
        else
            agencyText = current.toObject().value(QStringLiteral("tradeName")).toString();
        col->addWidget(row(QStringLiteral("rowMyAgency"), agencyGlyph, t(QStringLiteral("Minha agência")), agencyText,
                           [this] { open(PageRegistry::myAgency()); },
                           invites > 0 ? std::optional<QColor>(pal.yellow) : std::nullopt));
        col->addWidget(row(QStringLiteral("rowModerators"), ShellIcons::verifiedUser, t(QStringLiteral("Moderadores")),
                           t(QStringLiteral("Quem ajuda a cuidar do chat das suas lives")),
                           [this] { open(PageRegistry::moderators()); }));
        col->addWidget(row(QStringLiteral("rowBlockedWords"), ShellIcons::block, t(QStringLiteral("Palavras bloqueadas")),
                           t(QStringLiteral("Mensagens com estas palavras não aparecem no chat")),
                           [this] { open(PageRegistry::blockedWords()); }));
    }
    // The wide test is also part of the layout key, so resizing across that limit rebuilds the
    // page and this row appears or disappears.
    if (admin && !wide) {
        section(QStringLiteral("sectionPlatform"), t(QStringLiteral("Plataforma")));
        col->addWidget(row(QStringLiteral("rowAdminPanel"), adminGlyph, t(QStringLiteral("Painel administrativo")),
                           t(QStringLiteral("Ao vivo agora, rankings, usuários, saques e configurações")),
                           [this] { openPlatformPanel(this); }));
    }

    // Created without a parent because the section title takes it as its trailing widget.
    auto *signup = new GhostButton(t(QStringLiteral("Cadastrar")), [this] { open(PageRegistry::agencySignup()); });
    signup->setObjectName(QStringLiteral("agencySignupButton"));
    signup->setIconGlyph(addGlyph);
    section(QStringLiteral("sectionAgencies"), t(QStringLiteral("Agências")), signup);
    if (agencies.isEmpty())
        col->addWidget(socialText(QStringLiteral("agencyInvite"),
                                  t(QStringLiteral("Tem uma agência? Cadastre a empresa e acompanhe seus streamers.")),
                                  AppTheme::body(13), ColorRole::muted));
    for (const QJsonObject &a : agencies) {
        // A missing status counts as approved. The status is checked before the role, so an owner
        // whose agency is PENDING reads that it is under review; OWNER or team matters only once
        // none of the three earlier states applies.
        const QString status = a.value(QStringLiteral("status")).toString(QStringLiteral("APPROVED"));
        QString subtitle;
        if (status == QLatin1String("DRAFT"))
            subtitle = t(QStringLiteral("Cadastro incompleto · toque para continuar"));
        else if (status == QLatin1String("PENDING"))
            subtitle = t(QStringLiteral("Cadastro em análise"));
        else if (status == QLatin1String("REJECTED"))
            subtitle = t(QStringLiteral("Cadastro recusado · toque para corrigir"));
        else if (a.value(QStringLiteral("role")).toString() == QLatin1String("OWNER"))
            subtitle = t(QStringLiteral("Proprietária · painel, streamers e equipe"));
        else
            subtitle = t(QStringLiteral("Equipe · painel e streamers"));
        // The id in the name keeps the rows of several agencies apart. The tap action captures its
        // own copy of the agency, because the list being looped over is gone by the time someone
        // taps.
        col->addWidget(row(QStringLiteral("rowAgency_") + Format::plain(a.value(QStringLiteral("id"))), businessGlyph,
                           a.value(QStringLiteral("tradeName")).toString(), subtitle,
                           [this, a] { openAgencyPanel(this, a); }));
    }

    section(QStringLiteral("sectionAccount"), t(QStringLiteral("Conta")));
    col->addWidget(row(QStringLiteral("rowPassword"), lockGlyph, t(QStringLiteral("Trocar senha")), QString(),
                       [this] { open(new ChangePassword); }));
    col->addWidget(row(QStringLiteral("rowBlocked"), ShellIcons::block, t(QStringLiteral("Contas bloqueadas")),
                       t(QStringLiteral("Vocês não se veem mais no Tamvo. Toque para desbloquear.")),
                       [this] { open(new BlockedAccounts); }));
    // Looks like the rows above but has no tap action on the panel and no chevron: the control at
    // the right end takes the input itself.
    auto panelRow = [&](const QString &objName, char16_t glyph, const QString &title, QWidget *trailing) {
        auto *inner2 = new QWidget;
        auto *line = new QHBoxLayout(inner2);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new IconView(glyph, 22, ColorRole::orange, inner2));
        line->addWidget(socialText(QStringLiteral("rowTitle"), title, AppTheme::body(15, 700)), 1);
        line->addWidget(trailing);
        auto *panel = new Panel(inner2);
        panel->setObjectName(objName);
        col->addWidget(panel);
    };
    auto *language = new LanguageButton(false);
    language->setObjectName(QStringLiteral("languageButton"));
    panelRow(QStringLiteral("rowLanguage"), languageGlyph, t(QStringLiteral("Idioma")), language);
    auto *theme = new ThemeModePicker;
    theme->setObjectName(QStringLiteral("themePicker"));
    panelRow(QStringLiteral("rowTheme"), pal.isDark() ? darkGlyph : lightGlyph,
             t(QStringLiteral("Aparência")), theme);

    // The value captured here is the one in the record at build time. With true stored, a tap
    // delivers false as wanted, the box is set back to true and false is sent; the next redraw
    // creates a new box from the new record. If the request fails, the box already shows the right
    // state.
    auto addSwitch = [&](const QString &key, const QString &title, bool value) {
        auto *box = new SwitchButton;
        box->setObjectName(QStringLiteral("switch_") + key);
        box->setChecked(value);
        // Listens to clicked rather than toggled: clicked comes from the user alone, so the
        // setChecked inside the handler does not call it again.
        connect(box, &QCheckBox::clicked, this, [this, box, key, value](bool wanted) {
            // The switch shows the record's value; it moves after the refresh.
            box->setChecked(value);
            setFlag(key, wanted);
        });
        Panel *panel = switchTile(title, box);
        panel->setObjectName(QStringLiteral("rowSwitch_") + key);
        col->addWidget(panel);
    };
    // The three notification switches are on only for an explicit true, so a record without the
    // key shows them off.
    addSwitch(QStringLiteral("notifyPush"), t(QStringLiteral("Notificações no celular")),
              u.value(QStringLiteral("notifyPush")) == QJsonValue(true));
    addSwitch(QStringLiteral("notifyEmail"), t(QStringLiteral("Avisos por e-mail")),
              u.value(QStringLiteral("notifyEmail")) == QJsonValue(true));
    addSwitch(QStringLiteral("notifyWhatsapp"), t(QStringLiteral("Avisos por WhatsApp")),
              u.value(QStringLiteral("notifyWhatsapp")) == QJsonValue(true));
    // The default is reversed here: a missing key counts as visible, and only an explicit false
    // turns the switch off.
    addSwitch(QStringLiteral("nearbyVisible"), t(QStringLiteral("Aparecer em Perto de mim")),
              u.value(QStringLiteral("nearbyVisible")) != QJsonValue(false));

    // Until the first measurement arrives the size is unknown and the row has a title only. After
    // that each redraw writes the last known size without measuring again.
    col->addWidget(row(QStringLiteral("rowCache"), cleanGlyph, t(QStringLiteral("Limpar cache")),
                       m_cacheSize ? cacheText(*m_cacheSize) : QString(), [this] { clearCache(); }));
    col->addWidget(row(QStringLiteral("rowLogout"), logoutGlyph, t(QStringLiteral("Sair")), QString(), [this] { logout(); }));
    col->addWidget(row(QStringLiteral("rowDelete"), deleteGlyph, t(QStringLiteral("Excluir minha conta")), QString(),
                       [this] { open(new DeleteAccount); }, TamvoPalette::brandRed()));
    col->addSpacing(12);
    col->addWidget(socialText(QStringLiteral("versionFooter"), t(QStringLiteral("Tamvo {0} ({1})"), {Api::version(), Api::build()}),
                              AppTheme::body(12), ColorRole::dim, Qt::AlignHCenter));
    // Takes up the height left over in a tall window, so the rows keep their own height instead of
    // being spread apart.
    col->addStretch(1);
    return inner;
}

} // namespace tamvo::app
