// The streamer's side of the chat and of moderation: sending, the menu on a
// line, pinning, removing, silencing, moderator rights, and the sheets the
// on-air screen opens.
#include "studio/LiveStudio.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Realtime.h"
#include "core/Session.h"
#include "live/GiftSend.h"
#include "live/Goals.h"
#include "live/LiveIcons.h"
#include "live/LivePeople.h"
#include "live/MembersSheet.h"
#include "look/EffectsPanel.h"
#include "profile/MiniProfile.h"
#include "profile/Report.h"
#include "ui/Message.h"

namespace tamvo::app {

namespace {
// Carries out what the streamer does to chat lines and people, and opens the sheets where this
// happens. Chat and pin requests go through Realtime, moderator rights through the API, and
// removing and silencing through LiveParts. Mute and moderator marks are kept in m_s by the
// callbacks, while a pin is only asked for here and stored by onPinned(). The menu on a line and
// the tools from moderation() end in the same methods, so both routes leave the same state behind.
QString studioIdOf(const QJsonObject &user) { return Format::plain(user.value(QStringLiteral("id"))); }
QString studioNameOf(const QJsonObject &user) { return Format::safeText(user.value(QStringLiteral("nickname"))); }

// A refused ask shows the service's reason.
void showRefusal(QWidget *context, const QJsonObject &answer)
{
    const QJsonValue msg = answer.value(QStringLiteral("msg"));
    // Only a literal true is an acceptance. A refusal without a text stays silent.
    if (context && answer.value(QStringLiteral("ok")) != QJsonValue(true) && msg.isString())
        Message::show(context, msg.toString(), true);
}
} // namespace

void LiveStudio::sendChat(const QString &text, std::function<void(bool)> done)
{
    QPointer<LiveStudio> self(this);
    // The line isn't added to the chat here; onChatLine() adds lines as their events arrive.
    Realtime::instance()->chat(liveId(), text, this, [self, done](const QJsonObject &answer) {
        if (self && self->shown())
            showRefusal(self, answer);
        // Outside the shown() test, so the caller learns the outcome even when the page is
        // closing.
        if (done)
            done(answer.value(QStringLiteral("ok")) == QJsonValue(true));
    });
}

void LiveStudio::chatOptions(const LiveEvent &line)
{
    const QString author = line.userId();
    // Without an author there is nobody to moderate, so no menu opens, not even for pinning.
    if (author.isEmpty())
        return;
    const bool mine = author == myId();
    const bool pinnable = !line.isGift() && !line.isNotice();
    // The streamer's own line offers pinning alone. On an own gift or notice that falls away too,
    // and the sheet would be empty.
    if (mine && !pinnable)
        return;
    // Both marks are read once, as the menu opens. The pick then does what its tile offered, even
    // if the state changed meanwhile: a tile for silencing still silences.
    const bool mutedNow = m_s.muted.value(author, false);
    const bool isMod = m_s.moderators.contains(author);
    // This only picks the entry's wording. pin() compares the ids again when the entry is chosen.
    const bool unpinning = m_s.pinned && Format::plain(m_s.pinned->value(QStringLiteral("id"))) == line.id;
    QPointer<LiveStudio> self(this);
    LiveParts::moderationSheet(
        this,
        [=](QWidget *panel, std::function<void(const QString &)> pick) {
            QList<QWidget *> entries;
            if (pinnable)
                entries.append(LiveParts::moderationEntry(
                    LiveIcons::pin, unpinning ? t(QStringLiteral("Desafixar")) : t(QStringLiteral("Fixar mensagem")),
                    QStringLiteral("pin"), pick, panel));
            if (!mine)
                entries += LiveParts::moderationTiles(mutedNow, pick, true, isMod, panel);
            return entries;
        },
        [self, line, author, mutedNow, isMod](const QString &key) {
            if (!self || !self->shown())
                return;
            const QString name = line.nickname();
            if (key == QLatin1String("pin"))
                self->pin(line);
            else if (key == QLatin1String("mod"))
                self->setModerator(author, name, !isMod);
            else if (key == QLatin1String("mute"))
                self->mute(author, name, !mutedNow);
            else if (key == QLatin1String("kick"))
                self->kick(author, name);
            else if (key == QLatin1String("block")) {
                Report::Where where;
                where.liveId = self->liveId();
                // A report on a chat line quotes its text; one on a gift names only the broadcast.
                if (!line.isGift())
                    where.message = line.text;
                Report::showSafety(self, name, author, where);
            }
        });
}

void LiveStudio::pin(const LiveEvent &line)
{
    // Pinning works as a toggle: asked for the line that is already pinned, it sends an empty id,
    // the same request as unpin() makes.
    const bool same = m_s.pinned && Format::plain(m_s.pinned->value(QStringLiteral("id"))) == line.id;
    QPointer<LiveStudio> self(this);
    Realtime::instance()->pin(liveId(), same ? QString() : line.id, this, [self](const QJsonObject &answer) {
        if (self && self->shown())
            showRefusal(self, answer);
    });
}

void LiveStudio::unpin()
{
    QPointer<LiveStudio> self(this);
    Realtime::instance()->pin(liveId(), {}, this, [self](const QJsonObject &answer) {
        if (self && self->shown())
            showRefusal(self, answer);
    });
}

void LiveStudio::kick(const QString &userId, const QString &name, std::function<void(bool)> done)
{
    LiveParts::kickViewer(this, liveId(), userId, name, [this, userId] {
        // The person's chat lines go but their gift lines stay. onBlockedNow() differs and removes
        // both.
        m_s.chat.removeIf([&](const LiveEvent &line) { return line.userId() == userId && !line.isGift(); });
        redraw();
    }, std::move(done));
}

void LiveStudio::mute(const QString &userId, const QString &name, bool muted, std::function<void(std::optional<bool>)> done)
{
    LiveParts::muteViewer(this, liveId(), userId, name, muted, [this, userId, muted] {
        // An unmute is stored as false and not removed, because isMuted in moderation() lets an
        // entry here override the flag in a user's map.
        m_s.muted.insert(userId, muted);
        redraw();
    }, std::move(done));
}

void LiveStudio::setModerator(const QString &userId, const QString &name, bool on, std::function<void()> done)
{
    QPointer<LiveStudio> self(this);
    // Granting posts the id in the body; withdrawing deletes by the id in the path.
    ApiCall *call = on ? Api::post(QStringLiteral("/live/moderators"), {{QStringLiteral("UserId"), userId}})
                       : Api::del(Api::path(QStringLiteral("/live/moderators/{}"), {userId}));
    Message::guard(this, call, [self, userId, name, on, done](bool ok, const QJsonValue &) {
        // The set changes only after the service agreed, so a refused call leaves the menu
        // offering the same action again.
        if (ok && self && self->shown()) {
            if (on)
                self->m_s.moderators.insert(userId);
            else
                self->m_s.moderators.remove(userId);
            self->redraw();
            Message::show(self, on ? t(QStringLiteral("{0} agora é moderador das suas lives."), {name})
                                   : t(QStringLiteral("{0} não é mais moderador."), {name}));
        }
        // Runs after a failure too and carries no result; the caller reads the outcome from
        // isModerator.
        if (done)
            done();
    });
}

LiveModeration LiveStudio::moderation()
{
    // The tools are copied into sheets that may outlast the page, so they hold a guarded pointer.
    // With the page gone they still call done, with false or no value, so that a sheet isn't left
    // waiting.
    QPointer<LiveStudio> self(this);
    LiveModeration tools;
    tools.mute = [self](const QJsonObject &user, bool muted, std::function<void(std::optional<bool>)> done) {
        if (!self)
            return done(std::nullopt);
        self->mute(studioIdOf(user), studioNameOf(user), muted, std::move(done));
    };
    tools.kick = [self](const QJsonObject &user, std::function<void(bool)> done) {
        if (!self)
            return done(false);
        self->kick(studioIdOf(user), studioNameOf(user), std::move(done));
    };
    tools.report = [self](const QJsonObject &user, std::function<void(bool)> done) {
        if (!self)
            return done(false);
        Report::Where where;
        where.liveId = self->liveId();
        Report::showSafety(self, studioNameOf(user), studioIdOf(user), where, std::move(done));
    };
    tools.isMuted = [self](const QJsonObject &user) {
        if (self) {
            // An entry made on this page wins over the user's map: after an unmute here, a map
            // that still says muted gives false.
            auto it = self->m_s.muted.constFind(studioIdOf(user));
            if (it != self->m_s.muted.constEnd())
                return *it;
        }
        return user.value(QStringLiteral("muted")) == QJsonValue(true);
    };
    tools.isModerator = [self](const QJsonObject &user) -> std::optional<bool> {
        // Answers true or false and never an empty value; a page that is gone counts as false.
        return self && self->m_s.moderators.contains(studioIdOf(user));
    };
    tools.setModerator = [self](const QJsonObject &user, bool on, std::function<void()> done) {
        if (!self)
            return done();
        self->setModerator(studioIdOf(user), studioNameOf(user), on, std::move(done));
    };
    return tools;
}

void LiveStudio::openMini(const QJsonObject &user, std::function<void(bool)> done)
{
    // The streamer can't moderate themselves, so their own entry opens nothing and reports false
    // at once.
    if (studioIdOf(user) == myId()) {
        if (done)
            done(false);
        return;
    }
    MiniProfile::Options options;
    options.moderation = moderation();
    MiniProfile::open(this, liveId(), user, options, std::move(done));
}

void LiveStudio::openViewers()
{
    // Does nothing in the preview or while a start is still running.
    if (!onAir())
        return;
    QPointer<LiveStudio> self(this);
    ViewersSheet::open(this, liveId(), [self](const QJsonObject &user, std::function<void(bool)> done) {
        if (!self)
            return done(false);
        self->openMini(user, std::move(done));
    }, moderation());
}

void LiveStudio::openGifters()
{
    QPointer<LiveStudio> self(this);
    GiftersSheet::open(this, liveId(), [self](const QJsonObject &user) {
        if (self)
            self->openMini(user);
    });
}

void LiveStudio::openMembers()
{
    QPointer<LiveStudio> self(this);
    MembersSheet::open(this, liveId(), [self] {
        if (self)
            openBuyCoins(self);
    }, Session::instance()->user());
}

// The panel gets a pointer into m_s, so it must not be used after the page is gone. Changes reach
// the video and the viewers through applyFx().
void LiveStudio::openEffects() { EffectsPanel::open(this, &m_s.fx, m_publisher, [this] { applyFx(); }); }

void LiveStudio::openGoals()
{
    // Nothing is stored here; m_s.goals follows when onGoals() receives the new list.
    GoalsEditor::open(this, m_s.goals, liveId());
}

} // namespace tamvo::app
