/*
 * Shows one person from a broadcast in a bottom sheet and rebuilds the sheet's whole content
 * whenever the data behind it changes. The row handed to open is drawn at once; load then fetches
 * the full profile, and redraw runs again with the outcome. Button taps lead to the follow,
 * report, block and moderation methods, which either redraw in place or close the sheet with a
 * result. The report, unblock and moderation answers hold the sheet through a QPointer, because it
 * may be gone when they arrive.
 */
#include "profile/MiniProfile.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "live/Level.h"
#include "profile/Report.h"
#include "profile/UserProfile.h"
#include "profile/UserProfileParts.h"
#include "ui/Message.h"
#include "ui/SafeText.h"
#include "ui/ShellIcons.h"
#include "ui/UiAvatar.h"
#include "ui/UiButtons.h"
#include "ui/UiMisc.h"
#include "ui/UiText.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
// These code points lie in Unicode's private use area, so they mean something only in an icon font
// and cannot be shown as ordinary text.
constexpr char16_t playGlyph = 0xe037;
constexpr char16_t personGlyph = 0xe7fd;
constexpr char16_t chatOffGlyph = 0xe92a; // speaker_notes_off
constexpr char16_t removeGlyph = 0xe15d;  // remove_circle_outline
constexpr char16_t modOffGlyph = 0xe32a;  // security
constexpr char16_t modOnGlyph = 0xe8e8;   // verified_user

// A moderation action: icon over a short bold label.
class ModButton : public QWidget {
public:
    // An empty tap is allowed; the button then ignores clicks.
    ModButton(char16_t glyph, const QString &label, std::function<void()> tap, QWidget *parent)
        : QWidget(parent), m_tap(std::move(tap))
    {
        setCursor(Qt::PointingHandCursor);
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(4, 6, 4, 6);
        col->addWidget(new IconView(glyph, 22, ColorRole::text, this), 0, Qt::AlignHCenter);
        auto *text = socialText(QStringLiteral("modLabel"), label, AppTheme::body(12, QFont::Bold), ColorRole::text,
                                Qt::AlignHCenter, this);
        // Up to three of these buttons share one row, so a longer label such as "Tirar de
        // moderador" may wrap once.
        text->setMaxLines(2);
        col->addWidget(text);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Only a release inside the widget counts, so pressing and then dragging off cancels the
        // tap. The tap may rebuild the sheet content this button belongs to, which works only
        // because redraw defers the deletion of the old widgets.
        if (m_tap && rect().contains(e->position().toPoint()))
            m_tap();
    }

private:
    std::function<void()> m_tap;
};
} // namespace

MiniProfile *MiniProfile::open(QWidget *context, const QString &liveId, const QJsonObject &user, Options options,
                               std::function<void(bool)> done)
{
    // The username is the key for load and for the full profile page, so without one there would
    // be nothing to fetch.
    if (user.value(QStringLiteral("username")).toString().isEmpty()) {
        if (done)
            done(false);
        return nullptr;
    }
    auto *sheet = new MiniProfile(context, liveId, user, std::move(options));
    // Every close ends up here as a QVariant. An invalid one converts to false, so
    // closeWith(QVariant()) answers false, while closeWith(true) after a block or a kick answers
    // true.
    sheet->present([done](const QVariant &v) {
        if (done)
            done(v.toBool());
    });
    return sheet;
}

// The first redraw has only the user row and shows the spinner below the name; load comes second
// so that its answer replaces content that already exists.
MiniProfile::MiniProfile(QWidget *context, const QString &liveId, const QJsonObject &user, Options options)
    : BottomSheet(context), m_context(context), m_liveId(liveId), m_user(user), m_options(std::move(options))
{
    setObjectName(QStringLiteral("miniProfile"));
    redraw();
    load();
}

// Both ids go through Format::plain so that they are compared in the same text form. Until the
// profile arrives, the id comes from the row given to open.
bool MiniProfile::isSelf() const
{
    return Format::plain(person().value(QStringLiteral("id"))) ==
           Format::plain(Session::instance()->user().value(QStringLiteral("id")));
}

// Stays false until a profile is loaded, so the sheet treats the person as not blocked while it
// waits or after a failed load.
bool MiniProfile::blocked() const
{
    return m_profile && m_profile->value(QStringLiteral("isBlocked")).toBool();
}

QString MiniProfile::displayName() const
{
    return profileDisplayName(person());
}

// Takes the username from m_user and not from the profile, because unblock clears m_profile just
// before calling this. The outcome lands in m_profile or m_error, and redraw picks its state from
// those two.
void MiniProfile::load()
{
    loadProfile(this, m_user.value(QStringLiteral("username")).toString(), &m_profile, &m_error, [this] { redraw(); });
}

// The helper works directly on m_profile and m_busy through the pointers, and redraw reads both to
// draw the follow button. The last callback passes the new state on to the opener, if it asked for
// it.
void MiniProfile::toggleFollow()
{
    toggleFollowOf(this, &m_profile, &m_busy, [this] { redraw(); }, [this](bool now) {
        if (m_options.onFollow)
            m_options.onFollow(now);
    });
}

void MiniProfile::fullProfile()
{
    const QString username = m_user.value(QStringLiteral("username")).toString();
    // Copied to a local because closing may destroy the sheet and its members. The page opens over
    // the widget the sheet was opened from, and the QPointer turns null if that widget is gone
    // too.
    QPointer<QWidget> context = m_context;
    closeWith(QVariant());
    if (context)
        openPage(context, new UserProfile(username));
}

void MiniProfile::mention()
{
    const QString username = person().value(QStringLiteral("username")).toString();
    // The callback and the username are copied before the close, so the call below does not touch
    // members of a sheet that may no longer exist.
    auto onMention = m_options.onMention;
    closeWith(QVariant());
    if (!username.isEmpty() && onMention)
        onMention(username);
}

void MiniProfile::watch()
{
    // Copied first for the same reason as in mention: after closeWith no member may be read.
    auto onWatch = m_options.onWatch;
    closeWith(QVariant());
    if (onWatch)
        onWatch();
}

void MiniProfile::report()
{
    QPointer<MiniProfile> self(this);
    // Without a broadcast id the report carries an explicit JSON null instead of an empty string.
    Report::Where where;
    where.liveId = m_liveId.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(m_liveId);
    Report::showSafety(this, displayName(), Format::plain(person().value(QStringLiteral("id"))), where, [self](bool blocked) {
        // Closes only if the person was blocked in the safety sheet; any other ending leaves this
        // sheet open and unchanged.
        if (blocked && self)
            self->closeWith(true);
    });
}

void MiniProfile::unblock()
{
    QPointer<MiniProfile> self(this);
    Report::unblockUser(this, displayName(), Format::plain(person().value(QStringLiteral("id"))), [self](bool done) {
        if (!done || !self)
            return;
        // The old profile must go before the redraw: blocked() reads it, and the sheet would
        // otherwise still show the blocked state. With it cleared, the sheet falls back to the
        // user row until load brings the fresh profile.
        self->m_profile.reset();
        self->redraw();
        self->load();
    });
}

void MiniProfile::mute()
{
    if (!m_options.moderation || !m_options.moderation->mute)
        return;
    // Without an isMuted callback the person counts as not muted, so the tap asks to mute. If
    // isMuted answers true, the call below passes false and lifts the mute.
    const bool muted = m_options.moderation->isMuted && m_options.moderation->isMuted(m_user);
    QPointer<MiniProfile> self(this);
    // The value in the reply is ignored; redraw asks isMuted again, so the label follows the state
    // the moderation object reports.
    m_options.moderation->mute(m_user, !muted, [self](std::optional<bool>) {
        if (self)
            self->redraw();
    });
}

void MiniProfile::remove()
{
    if (!m_options.moderation || !m_options.moderation->kick)
        return;
    QPointer<MiniProfile> self(this);
    // A kick that did not succeed leaves the sheet open; a successful one closes it with true.
    m_options.moderation->kick(m_user, [self](bool removed) {
        if (removed && self)
            self->closeWith(true);
    });
}

void MiniProfile::toggleModerator()
{
    if (!m_options.moderation || !m_options.moderation->setModerator)
        return;
    QPointer<MiniProfile> self(this);
    // Sends the opposite of the current role. The redraw then calls modOf again to choose the icon
    // and the label.
    m_options.moderation->setModerator(m_user, !m_options.moderation->modOf(m_user), [self] {
        if (self)
            self->redraw();
    });
}

// Builds everything anew instead of updating widgets, so each state depends only on m_profile,
// m_error, m_busy and the options. The header, picture and name come first, then one of four
// middle parts (waiting, error, blocked or full profile), then the moderation row.
void MiniProfile::redraw()
{
    // A button of the old content may be the one running this: delete later.
    if (m_content) {
        // Hidden at once, because the deferred deletion happens later in the event loop and the
        // old content would otherwise show together with the new.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("miniContent"));
    body()->addWidget(m_content);
    auto *col = new QVBoxLayout(m_content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    // The full profile once it is loaded, before that the row from the opener, so the name and
    // picture appear without waiting.
    const QJsonObject p = person();
    const bool self = isSelf();
    const bool isBlocked = blocked();

    auto *header = new QHBoxLayout;
    // Balances the 48 pixels of the flag button on the other side, which keeps the handle centred.
    header->addSpacing(48);
    header->addStretch(1);
    auto *handle = new QFrame(m_content);
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 2px;").arg(TamvoPalette::of(this).border2.name()));
    header->addWidget(handle, 0, Qt::AlignTop);
    header->addStretch(1);
    // Nobody can report themselves, and a blocked person gets the unblock button instead. The
    // space in the other branch has the button's width, so the handle does not move.
    if (!self && !isBlocked) {
        auto *flag = new GhostButton(QString(), [this] { report(); }, m_content);
        flag->setObjectName(QStringLiteral("miniFlag"));
        flag->setIconGlyph(ShellIcons::flag);
        flag->setColorRole(ColorRole::muted);
        flag->setToolTip(t(QStringLiteral("Bloquear ou denunciar")));
        flag->setFixedWidth(48);
        header->addWidget(flag);
    } else {
        header->addSpacing(48);
    }
    col->addLayout(header);

    QWidget *picture = nullptr;
    // Read only from the loaded profile, so the picture may change from the framed to the live
    // form when the answer arrives.
    const bool live = m_profile && m_profile->value(QStringLiteral("live")).isObject();
    if (isBlocked) {
        picture = new BlockedMark(88, m_content);
    } else if (!live && Level::levelOf(p) >= LevelAvatar::frameFrom) {
        auto *avatar = new LevelAvatar(p, 88, m_content);
        avatar->setObjectName(QStringLiteral("miniAvatar"));
        picture = avatar;
    } else {
        auto *avatar = new Avatar({Format::safeText(p.value(QStringLiteral("nickname"))),
                                   p.value(QStringLiteral("pictureUrl")).toString(), 88, live ? 2.5 : 0},
                                  m_content);
        avatar->setObjectName(QStringLiteral("miniAvatar"));
        picture = avatar;
    }
    col->addWidget(picture, 0, Qt::AlignHCenter);
    auto *name = new SafeText(p.value(QStringLiteral("nickname")).toString(), m_content);
    name->setObjectName(QStringLiteral("miniName"));
    name->setTextFont(AppTheme::display(20));
    name->setAlignment(Qt::AlignHCenter);
    col->addWidget(name);
    col->addWidget(new CopyUsername(p.value(QStringLiteral("username")).toString(), m_content), 0, Qt::AlignHCenter);
    // Level 0 gets no badge, and a blocked person's level is not shown.
    if (int level = Level::levelOf(p); level > 0 && !isBlocked)
        col->addWidget(new LevelBadge(level, 20, m_content), 0, Qt::AlignHCenter);
    // Placed before the state branches, so it can be used while the profile is still loading or
    // after it failed.
    if (m_options.onWatch && !isBlocked) {
        auto *watchButton = new GradientButton(t(QStringLiteral("Assistir à live")), [this] { watch(); }, m_content);
        watchButton->setObjectName(QStringLiteral("miniWatch"));
        watchButton->setIconGlyph(playGlyph);
        watchButton->setGradient(TamvoPalette::liveGradient());
        watchButton->setExpand(true);
        col->addWidget(watchButton);
    }

    // Neither value set means the answer is still pending. A loaded profile wins over an error,
    // since m_error is looked at only when m_profile is empty.
    if (!m_profile && !m_error) {
        col->addWidget(socialText(QStringLiteral("miniSpinner"), QStringLiteral("…"), AppTheme::body(20), ColorRole::muted,
                                  Qt::AlignHCenter));
    } else if (!m_profile) {
        col->addWidget(socialText(QStringLiteral("miniError"), *m_error, AppTheme::body(14), ColorRole::muted,
                                  Qt::AlignHCenter));
    } else if (isBlocked) {
        col->addWidget(socialText(QStringLiteral("miniBlocked"), t(QStringLiteral("Bloqueado")), AppTheme::body(12),
                                  ColorRole::muted, Qt::AlignHCenter));
        auto *unblockButton = new GhostButton(t(QStringLiteral("Desbloquear")), [this] { unblock(); }, m_content);
        unblockButton->setObjectName(QStringLiteral("miniUnblock"));
        col->addWidget(unblockButton, 0, Qt::AlignHCenter);
    } else {
        // The reference is used only while building; the button lambdas capture this and read the
        // members again when tapped.
        const QJsonObject &r = *m_profile;
        if (r.value(QStringLiteral("isStreamer")).toBool())
            col->addWidget(new StreamerBadge({}, m_content), 0, Qt::AlignHCenter);
        col->addWidget(new FollowCounts(r.value(QStringLiteral("followers")), r.value(QStringLiteral("following")), {}, {},
                                        {}, m_content));
        const QString bio = r.value(QStringLiteral("bio")).toString();
        // An empty bio adds no widget, which also avoids an extra gap in the column.
        if (!bio.isEmpty()) {
            auto *bioView = new SafeText(bio, m_content);
            bioView->setObjectName(QStringLiteral("miniBio"));
            bioView->setTextFont(AppTheme::body(14));
            bioView->setAlignment(Qt::AlignHCenter);
            bioView->setMaxLines(4);
            col->addWidget(bioView);
        }
        if (auto schedule = liveScheduleOf(r))
            col->addWidget(new LiveScheduleLine(*schedule, m_content));
        auto *row = new QHBoxLayout;
        // On the user's own profile the follow button is left out and the full profile button
        // takes the whole row; otherwise both share it equally.
        if (!self) {
            PillButton *follow = followButton(r.value(QStringLiteral("isFollowing")).toBool(), m_busy,
                                              [this] { toggleFollow(); }, m_content);
            follow->setObjectName(QStringLiteral("miniFollow"));
            follow->setExpand(true);
            row->addWidget(follow, 1);
        }
        auto *full = new GhostButton(t(QStringLiteral("Ver perfil completo")), [this] { fullProfile(); }, m_content);
        full->setObjectName(QStringLiteral("miniFullProfile"));
        full->setIconGlyph(personGlyph);
        full->setExpand(true);
        row->addWidget(full, 1);
        col->addLayout(row);
        // Sits inside the last branch, so mentioning needs a loaded profile that is not blocked.
        if (m_options.onMention && !self) {
            auto *mentionButton = new GhostButton(t(QStringLiteral("Mencionar no chat")), [this] { mention(); }, m_content);
            mentionButton->setObjectName(QStringLiteral("miniMention"));
            mentionButton->setIconGlyph(ShellIcons::alternateEmail);
            mentionButton->setExpand(true);
            col->addWidget(mentionButton);
        }
    }

    // Independent of the profile state: a moderator can act while the profile loads, after an
    // error and on a blocked person. The callbacks get m_user, the row the opener supplied, and
    // not the loaded profile.
    if (m_options.moderation && !self) {
        const LiveModeration &m = *m_options.moderation;
        auto *mods = new QHBoxLayout;
        const bool muted = m.isMuted && m.isMuted(m_user);
        auto *muteButton = new ModButton(muted ? ShellIcons::chat : chatOffGlyph,
                                         muted ? t(QStringLiteral("Tirar o silêncio")) : t(QStringLiteral("Silenciar")),
                                         [this] { mute(); }, m_content);
        muteButton->setObjectName(QStringLiteral("miniMute"));
        mods->addWidget(muteButton, 1);
        auto *kickButton = new ModButton(removeGlyph, t(QStringLiteral("Tirar da live")), [this] { remove(); }, m_content);
        kickButton->setObjectName(QStringLiteral("miniKick"));
        mods->addWidget(kickButton, 1);
        // The third button appears only if the opener supplied setModerator; otherwise the first
        // two share the width.
        if (m.setModerator) {
            const bool mod = m.modOf(m_user);
            auto *modButton = new ModButton(mod ? modOffGlyph : modOnGlyph,
                                            mod ? t(QStringLiteral("Tirar de moderador")) : t(QStringLiteral("Tornar moderador")),
                                            [this] { toggleModerator(); }, m_content);
            modButton->setObjectName(QStringLiteral("miniModerator"));
            mods->addWidget(modButton, 1);
        }
        col->addLayout(mods);
    }
    // Emitted last, when the new content is complete, so a listener can already find the new
    // widgets by object name.
    emit redrawn();
}

} // namespace tamvo::app
