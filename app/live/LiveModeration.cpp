/*
 * Builds the moderation sheet for one viewer and carries out the kick and mute requests. A tapped
 * tile closes the sheet with a text key, and moderationMenu() turns that key into one of the
 * callbacks in LiveModeration. The kick and mute helpers post to the server, and only after
 * success do they run the page's own update, show a notice and report the outcome. Page and sheet
 * are held through QPointer, because either can close while a callback is still waiting.
 */
#include "live/LiveModeration.h"

#include "core/Api.h"
#include "core/I18n.h"
#include "live/Level.h"
#include "live/LiveIcons.h"
#include "ui/BottomSheet.h"
#include "ui/Message.h"
#include "ui/Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {


// One entry: an icon and a title across the sheet.
class ModerationTile : public QWidget {
public:
    ModerationTile(char16_t glyph, const QString &title, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), m_glyph(glyph), m_title(title), m_onTap(std::move(onTap))
    {
        setFixedHeight(52);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(title);
    }
    QString title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse())
            p.fillRect(rect(), QColor(255, 255, 255, 14));
        // In the 52 pixel row the 22 pixel icon starts 15 from the top. The title starts at 56 and
        // stops 8 short of the right edge.
        BadgePaint::icon(p, QRectF(16, (height() - 22) / 2.0, 22, 22), m_glyph, Qt::white);
        p.setFont(AppTheme::body(15, QFont::DemiBold));
        p.setPen(Qt::white);
        p.drawText(QRectF(56, 0, width() - 64, height()), Qt::AlignVCenter | Qt::AlignLeft, m_title);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release, and only inside the tile, so a press can be called off by dragging
        // away. The callback may close the sheet that holds this tile, so nothing of the tile is
        // used after it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }
    // The hover fill depends on underMouse(), so entering and leaving must each ask for a repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    char16_t m_glyph;
    QString m_title;
    std::function<void()> m_onTap;
};

} // namespace

QWidget *LiveParts::moderationEntry(char16_t glyph, const QString &title, const QString &key,
                                    const std::function<void(const QString &)> &onPick, QWidget *parent)
{
    // The key is copied into the closure because the tile outlives this call. An empty onPick
    // leaves a tile that does nothing when tapped.
    auto *tile = new ModerationTile(glyph, title, [onPick, key] {
        if (onPick)
            onPick(key);
    }, parent);
    tile->setObjectName(QStringLiteral("moderation_") + key);
    return tile;
}

void LiveParts::moderationSheet(
    QWidget *context,
    const std::function<QList<QWidget *>(QWidget *, std::function<void(const QString &)>)> &entries,
    std::function<void(const QString &)> done)
{
    auto *sheet = new BottomSheet(context);
    sheet->setObjectName(QStringLiteral("moderationMenu"));
    sheet->setPanelColor(LiveColors::sheet);
    // The pick function is handed to the entries and may be called after the sheet is gone. The
    // guard turns such a call into nothing.
    QPointer<BottomSheet> guard(sheet);
    for (QWidget *entry : entries(sheet->panel(), [guard](const QString &key) {
             if (guard)
                 guard->closeWith(key);
         }))
        sheet->body()->addWidget(entry);
    // The action runs from the sheet's result, not from the tile. A result without a value becomes
    // an empty text, which callers treat as no choice.
    sheet->present([done](const QVariant &picked) {
        if (done)
            done(picked.toString());
    });
}

QList<QWidget *> LiveParts::moderationTiles(bool muted, const std::function<void(const QString &)> &onPick,
                                            bool canBlock, std::optional<bool> isMod, QWidget *parent)
{
    QList<QWidget *> tiles;
    const auto add = [&](char16_t glyph, const QString &title, const QString &key) {
        tiles.append(moderationEntry(glyph, title, key, onPick, parent));
    };
    // Tests whether a value was given, not what it is: false still adds the entry, worded to grant
    // the role, while an empty optional leaves it out. With false and canBlock set, the keys come
    // out as mod, mute, kick, block.
    if (isMod)
        add(*isMod ? LiveIcons::modOff : LiveIcons::modOn,
            *isMod ? t(QStringLiteral("Tirar de moderador")) : t(QStringLiteral("Tornar moderador")), QStringLiteral("mod"));
    add(muted ? LiveIcons::chatBubble : LiveIcons::chatOff,
        muted ? t(QStringLiteral("Tirar o silêncio")) : t(QStringLiteral("Silenciar nesta live")), QStringLiteral("mute"));
    add(LiveIcons::personRemove, t(QStringLiteral("Tirar da live")), QStringLiteral("kick"));
    if (canBlock)
        add(LiveIcons::flag, t(QStringLiteral("Bloquear ou denunciar")), QStringLiteral("block"));
    return tiles;
}

void LiveParts::moderationMenu(QWidget *context, const LiveModeration &moderation, const QJsonObject &user,
                               std::function<void(bool)> done)
{
    // Lets the paths below report without testing for an empty done each time.
    const auto finish = [done](bool left) {
        if (done)
            done(left);
    };
    if (!context) {
        finish(false);
        return;
    }
    // Read once when the sheet opens. The same value words the tile and is inverted on pick, so
    // the request matches the text that was tapped. Without an isMuted callback the user counts as
    // not muted.
    const bool muted = moderation.isMuted && moderation.isMuted(user);
    // Plain flags into the closure: a copied empty optional<bool> carries an unset byte GCC warns about.
    const bool canMod = bool(moderation.setModerator);
    const bool mod = canMod && moderation.modOf(user);
    moderationSheet(context, [muted, canMod, mod](QWidget *panel, std::function<void(const QString &)> pick) {
        // The record is copied into the result closure, as the caller's reference may have ended
        // by the time a key arrives.
        return moderationTiles(muted, pick, true, canMod ? std::optional<bool>(mod) : std::nullopt, panel);
    }, [moderation, user, muted, finish](const QString &key) {
        if (key == QLatin1String("mute") && moderation.mute) {
            // Muting leaves the user in the broadcast, so whatever the request returned, done gets
            // false. Kick and report pass finish on directly, because they decide themselves
            // whether the user left.
            moderation.mute(user, !muted, [finish](std::optional<bool>) { finish(false); });
        } else if (key == QLatin1String("kick") && moderation.kick) {
            moderation.kick(user, finish);
        } else if (key == QLatin1String("block") && moderation.report) {
            moderation.report(user, finish);
        } else if (key == QLatin1String("mod") && moderation.setModerator) {
            moderation.setModerator(user, !moderation.modOf(user), [finish] { finish(false); });
        } else {
            // Reached with the empty key of a dismissed sheet, and with a key whose callback was
            // not given.
            finish(false);
        }
    });
}

// Asks first, then posts, then updates the page. A refusal, a failed request or a page found
// closed in these callbacks ends in done(false). Unlike done, removed must hold a function, as it
// is called without a test.
void LiveParts::kickViewer(QWidget *context, const QString &liveId, const QString &userId, const QString &name,
                           std::function<void()> removed, std::function<void(bool)> done)
{
    QPointer<QWidget> page(context);
    const auto finish = [done](bool v) {
        if (done)
            done(v);
    };
    Message::confirm(context, t(QStringLiteral("Tirar da live")), t(QStringLiteral("{0} sai agora e não entra de novo nesta live."), {name}),
                     t(QStringLiteral("Tirar")), [page, liveId, userId, name, removed, finish](bool ok) {
                         // The question can stay open for a long time, so the page is checked here
                         // and again when the reply arrives.
                         if (!ok || !page)
                             return finish(false);
                         Message::guard(page, Api::post(Api::path(QStringLiteral("/live/{}/kick"), {liveId}), {{QStringLiteral("UserId"), userId}}),
                                        [page, name, removed, finish](bool ok, const QJsonValue &) {
                                            if (!ok || !page)
                                                return finish(false);
                                            removed();
                                            Message::show(page, t(QStringLiteral("{0} saiu da live."), {name}));
                                            finish(true);
                                        });
                     }, true);
}

// The muted argument is the wanted new state, not the present one. The optional result keeps
// failure (no value) apart from a successful unmute (false). changed must hold a function, while
// done may be empty.
void LiveParts::muteViewer(QWidget *context, const QString &liveId, const QString &userId, const QString &name, bool muted,
                           std::function<void()> changed, std::function<void(std::optional<bool>)> done)
{
    QPointer<QWidget> page(context);
    const QJsonObject body{{QStringLiteral("UserId"), userId}, {QStringLiteral("muted"), muted}};
    Message::guard(context, Api::post(Api::path(QStringLiteral("/live/{}/mute"), {liveId}), body),
                   [page, name, muted, changed, done](bool ok, const QJsonValue &) {
                       if (!ok || !page) {
                           if (done)
                               done(std::nullopt);
                           return;
                       }
                       changed();
                       Message::show(page, muted ? t(QStringLiteral("{0} não pode mais escrever no chat desta live."), {name})
                                                 : t(QStringLiteral("{0} pode escrever no chat de novo."), {name}));
                       if (done)
                           done(muted);
                   });
}

} // namespace tamvo::app
