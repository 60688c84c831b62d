/*
 * Offers a link to people inside the app as a direct message, and to the outside through WhatsApp,
 * a system share or the clipboard. The outside choices only close the sheet with a word, which
 * showShareSheet() then acts on; direct messages are sent by the sheet itself while it stays open.
 * load() merges two server lists into m_people, and send() records progress per person in m_marks.
 * After either changes, rebuildPeople() draws the strip again from both. The onShared callback is
 * reached from both paths, once for each message delivered and once for a successful outside
 * choice.
 */
#include "profile/ShareSheet.h"

#include "accounts/EmailVerify.h"
#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Platform.h"
#include "profile/PageRegistry.h"
#include "ui/Message.h"
#include "ui/SafeText.h"
#include "ui/UiAvatar.h"
#include "ui/UiText.h"

#include "engine/platform/UrlLauncher.h"
#include "ui/ShellIcons.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

namespace tamvo::app {

namespace {
constexpr char16_t linkGlyph = 0xe157;

// The text form of an id is the key for m_marks and for spotting duplicates, and it also goes into
// the request path, so lookups should go through here.
QString idOf(const QJsonValue &v) { return Format::plain(v); }

// A round tinted action with its label under it.
class ShareAction : public QWidget {
public:
    ShareAction(const QString &label, char16_t glyph, QColor color, std::function<void()> tap, QWidget *parent)
        : QWidget(parent), m_label(label), m_glyph(glyph), m_color(color), m_tap(std::move(tap))
    {
        setFixedSize(84, 80);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // With the fixed width of 84 the circle runs from x = 16 to x = 68. It ends at y = 52, and
        // the label takes y = 56 to 78 of the 80 available.
        const QRectF circle((width() - 52) / 2.0, 0, 52, 52);
        QColor fill = m_color;
        fill.setAlphaF(0.16);
        QColor border = m_color;
        border.setAlphaF(0.4);
        p.setBrush(fill);
        p.setPen(QPen(border, 1));
        p.drawEllipse(circle);
        p.setPen(m_color);
        p.setFont(AppTheme::icon(24));
        p.drawText(circle, Qt::AlignCenter, QString(QChar(m_glyph)));
        p.setPen(TamvoPalette::of(this).text);
        p.setFont(AppTheme::body(12, QFont::DemiBold));
        p.drawText(QRectF(0, 56, width(), 22), Qt::AlignCenter, m_label);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The pressed widget also receives the release when the pointer has left it, so dragging
        // away before letting go cancels the action.
        if (rect().contains(e->position().toPoint()) && m_tap)
            m_tap();
    }

private:
    QString m_label;
    char16_t m_glyph;
    QColor m_color;
    std::function<void()> m_tap;
};

// The mark over a person's avatar: a spinner while sending, a check once sent.
class SendMark : public QWidget {
public:
    SendMark(bool sent, QWidget *parent) : QWidget(parent), m_sent(sent)
    {
        // The mark covers the avatar, so clicks are let through to the widgets beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_sent) {
            p.setPen(TamvoPalette::of(this).green);
            p.setFont(AppTheme::icon(30));
            p.drawText(rect(), Qt::AlignCenter, QString(QChar(ShellIcons::checkCircle)));
            return;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(LiveColors::panel);
        p.drawEllipse(rect());
        p.setPen(QPen(Qt::white, 2.5));
        p.setBrush(Qt::NoBrush);
        // Qt measures these angles in sixteenths of a degree, counterclockwise from three o'clock.
        // The arc starts at the top (90) and sweeps 270 degrees to the right-hand side, leaving
        // the upper right quarter open. Nothing here animates it.
        p.drawArc(rect().adjusted(16, 16, -16, -16), 90 * 16, 270 * 16);
    }

private:
    bool m_sent;
};

// One person in the strip, drawn for a fixed state. A tile is not updated when the state changes;
// rebuildPeople() replaces it.
class PersonTile : public QWidget {
public:
    // `mark` has three states: empty when nothing was sent, set but without an inner value while
    // sending, and set to true once sent. Any set mark drops the tap action, so a person cannot be
    // messaged twice from the strip.
    PersonTile(const QJsonObject &person, std::optional<std::optional<bool>> mark, std::function<void()> tap,
               QWidget *parent)
        : QWidget(parent), m_tap(mark ? std::function<void()>() : std::move(tap))
    {
        setFixedWidth(72);
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(4);
        auto *avatar = new Avatar({Format::safeText(person.value(QStringLiteral("nickname"))),
                                   person.value(QStringLiteral("pictureUrl")).toString(), 54, 0},
                                  this);
        avatar->setObjectName(QStringLiteral("shareAvatar"));
        col->addWidget(avatar, 0, Qt::AlignHCenter);
        if (mark) {
            // While sending there is no inner value, so this passes false and the spinner is
            // drawn. The mark is a child of the avatar and has its size of 54.
            auto *over = new SendMark(mark->value_or(false), avatar);
            over->setObjectName(mark->has_value() ? QStringLiteral("shareSent") : QStringLiteral("shareSending"));
            over->setGeometry(0, 0, 54, 54);
        }
        const bool sent = mark && mark->has_value();
        TextView *name = sent ? new TextView(t(QStringLiteral("Enviado")), this)
                              : new SafeText(person.value(QStringLiteral("nickname")).toString(), this);
        name->setObjectName(QStringLiteral("shareName"));
        name->setTextFont(AppTheme::body(11.5, QFont::DemiBold));
        name->setMaxLines(1);
        name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        col->addWidget(name);
        if (m_tap)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (m_tap && rect().contains(e->position().toPoint()))
            m_tap();
    }

private:
    std::function<void()> m_tap;
};

// The link reaches the clipboard even if the screen is gone; only the notice needs a screen.
void copyLink(QPointer<QWidget> screen, const QString &copied, const QString &link)
{
    QGuiApplication::clipboard()->setText(link);
    if (screen)
        Message::show(screen, copied);
}
} // namespace

ShareResult systemShare(const QString &, const QString &)
{
    return ShareResult::unavailable;
}

ShareSheet::ShareSheet(QWidget *context, QString text, QString link)
    : BottomSheet(context), m_text(std::move(text)), m_link(std::move(link))
{
    setObjectName(QStringLiteral("shareSheet"));
    body()->addWidget(socialText(QStringLiteral("shareTitle"), t(QStringLiteral("Compartilhar")), AppTheme::display(17),
                                 ColorRole::text, Qt::AlignHCenter));
    m_spinner = socialText(QStringLiteral("shareLoading"), QStringLiteral("…"), AppTheme::body(18), ColorRole::muted,
                           Qt::AlignHCenter, this);
    body()->addWidget(m_spinner);
    m_peopleBlock = new QWidget(this);
    m_peopleBlock->setObjectName(QStringLiteral("sharePeople"));
    auto *block = new QVBoxLayout(m_peopleBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->addWidget(socialText(QStringLiteral("shareSendLabel"), t(QStringLiteral("Enviar no Tamvo")),
                                AppTheme::body(12.5, QFont::Bold), ColorRole::muted));
    auto *scroll = new QScrollArea(m_peopleBlock);
    scroll->setObjectName(QStringLiteral("shareStrip"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(96);
    // The host has no parent until setWidget() hands it to the scroll area. Its layout is set
    // before that, because a scroll area may not show a widget whose layout is added later.
    auto *stripHost = new QWidget;
    m_strip = new QHBoxLayout(stripHost);
    m_strip->setContentsMargins(0, 0, 0, 0);
    m_strip->setSpacing(6);
    scroll->setWidget(stripHost);
    block->addWidget(scroll);
    auto *divider = new QFrame(m_peopleBlock);
    divider->setFrameShape(QFrame::HLine);
    block->addWidget(divider);
    // The label, strip and divider share this one block, so all of them stay out of sight until
    // there is someone to show.
    m_peopleBlock->hide();
    body()->addWidget(m_peopleBlock);

    auto *actions = new QHBoxLayout;
    auto add = [&](const QString &name, const QString &label, char16_t glyph, QColor color, const QString &choice) {
        // The word in `choice` is what showShareSheet() compares against, so a new action needs a
        // matching branch there.
        auto *a = new ShareAction(label, glyph, color, [this, choice] { closeWith(choice); }, this);
        a->setObjectName(name);
        actions->addStretch(1);
        actions->addWidget(a);
    };
    add(QStringLiteral("shareWhatsapp"), t(QStringLiteral("WhatsApp")), ShellIcons::chat, QColor::fromRgba(0xFF25D366),
        QStringLiteral("whatsapp"));
    add(QStringLiteral("shareMore"), t(QStringLiteral("Mais opções")), ShellIcons::share, TamvoPalette::pink(),
        QStringLiteral("more"));
    add(QStringLiteral("shareCopy"), t(QStringLiteral("Copiar link")), linkGlyph, TamvoPalette::of(context).orange,
        QStringLiteral("copy"));
    actions->addStretch(1);
    body()->addLayout(actions);
    // Loading comes last because its replies end in rebuildPeople(), which uses the spinner, the
    // block and the strip created above.
    load();
}

std::optional<std::optional<bool>> ShareSheet::mark(const QString &id) const
{
    auto it = m_marks.constFind(id);
    if (it == m_marks.constEnd())
        return std::nullopt;
    // The stored value is itself optional, so returning it gives a set outer value even while
    // sending. An empty outer value means the id has no entry: nothing was sent, or sending
    // failed.
    return *it;
}

// Both lists are requested at once and may arrive in either order. The replies meet in a shared
// structure that the two callbacks keep alive.
void ShareSheet::load()
{
    struct Both {
        std::optional<ApiResult> chats, bubbles;
    };
    auto both = std::make_shared<Both>();
    auto collect = [this, both] {
        // Runs after each reply; the first one stops here because the other half is still empty.
        if (!both->chats || !both->bubbles)
            return;
        QList<QJsonObject> people;
        QSet<QString> seen;
        // If either request failed, the list stays empty and the sheet shows just the outside
        // actions.
        if (both->chats->ok() && both->bubbles->ok()) {
            const auto chats = both->chats->value().toObject().value(QStringLiteral("rows")).toArray();
            for (const QJsonValue &c : chats) {
                const QJsonObject other = c.toObject().value(QStringLiteral("other")).toObject();
                const QJsonValue id = other.value(QStringLiteral("id"));
                if (id.isUndefined() || id.isNull())
                    continue;
                // Only a real JSON true passes, so a missing field counts as no. Someone skipped
                // here is not put in `seen`, so the second list can still add them.
                if (c.toObject().value(QStringLiteral("canSend")) != QJsonValue(true))
                    continue;
                if (!seen.contains(idOf(id))) {
                    seen.insert(idOf(id));
                    people.append(other);
                }
            }
            const auto bubbles = both->bubbles->value().toObject().value(QStringLiteral("rows")).toArray();
            for (const QJsonValue &b : bubbles) {
                const QJsonValue id = b.toObject().value(QStringLiteral("id"));
                if (id.isUndefined() || id.isNull())
                    continue;
                // People from chats come first and keep their record from there. With chats 7 and
                // 9 and bubbles 9 and 4, the result is 7, 9, 4.
                if (!seen.contains(idOf(id))) {
                    seen.insert(idOf(id));
                    people.append(b.toObject());
                }
            }
        }
        m_people = people.mid(0, maxPeople);
        // Cleared before rebuildPeople(), which reads it to hide the spinner and show the people.
        // loaded() is emitted once the tiles exist.
        m_loading = false;
        rebuildPeople();
        emit loaded();
    };
    Api::get(QStringLiteral("/chat"))->then(this, [both, collect](const ApiResult &r) {
        both->chats = r;
        collect();
    });
    Api::get(QStringLiteral("/chat/bubbles"))->then(this, [both, collect](const ApiResult &r) {
        both->bubbles = r;
        collect();
    });
}

void ShareSheet::rebuildPeople()
{
    m_spinner->setVisible(m_loading);
    while (QLayoutItem *item = m_strip->takeAt(0)) {
        if (item->widget()) {
            // The tap that led here may belong to this very tile, through send(), and its function
            // holds the person being sent. Deleting the tile at once would destroy both in
            // mid-call, so it is hidden now and deleted later.
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    for (const QJsonObject &person : std::as_const(m_people)) {
        const QString id = idOf(person.value(QStringLiteral("id")));
        auto *tile = new PersonTile(person, mark(id), [this, person] { send(person); }, m_strip->parentWidget());
        tile->setObjectName(QStringLiteral("sharePerson_") + id);
        m_strip->addWidget(tile);
    }
    m_strip->addStretch(1);
    m_peopleBlock->setVisible(!m_loading && !m_people.isEmpty());
}

void ShareSheet::send(const QJsonObject &person)
{
    const QString id = idOf(person.value(QStringLiteral("id")));
    // An entry means sending or sent, and both refuse another message. A failed send removes its
    // entry, so that person can be tried again.
    if (m_marks.contains(id))
        return;
    // Checked before the mark is set, so a refusal leaves the tile as it was.
    if (!EmailVerify::check())
        return;
    m_marks.insert(id, std::nullopt);
    rebuildPeople();
    const QString message = m_text + QLatin1Char('\n') + m_link;
    QPointer<ShareSheet> self(this);
    Message::guard(
        this,
        [id, message](std::function<void(const ApiResult &)> done) {
            // Two requests in a row: the first yields the conversation with this person, the
            // second posts the text into it. The callbacks are tied to the application and hold
            // only copies, so they do not use the sheet. Each path reports through `done` once.
            Api::post(Api::path(QStringLiteral("/chat/with/{}"), {id}))
                ->then(QCoreApplication::instance(), [done, message](const ApiResult &r) {
                    if (!r.ok())
                        return done(r);
                    const QString conversation = Format::plain(
                        r.value().toObject().value(QStringLiteral("conversation")).toObject().value(QStringLiteral("id")));
                    Api::post(Api::path(QStringLiteral("/chat/{}/messages"), {conversation}),
                              {{QStringLiteral("text"), message}})
                        ->then(QCoreApplication::instance(), [done](const ApiResult &sent) {
                            done(sent.ok() ? ApiResult::success(true) : sent);
                        });
                });
        },
        [self, id](bool ok, const QJsonValue &) {
            if (!self)
                return;
            if (ok) {
                // This overwrites the sending entry, so the rebuilt tile shows the check and has
                // no tap.
                self->m_marks.insert(id, true);
                if (self->m_onShared)
                    self->m_onShared();
            } else
                self->m_marks.remove(id);
            self->rebuildPeople();
        });
}

void showShareSheet(QWidget *context, const QString &copied, const QString &text, const QString &link,
                    std::function<void()> onShared)
{
    if (link.isEmpty())
        return;
    QPointer<QWidget> screen(context);
    auto *sheet = new ShareSheet(context, text, link);
    sheet->setOnShared(onShared);
    sheet->present([screen, copied, text, link, onShared](const QVariant &choice) {
        const QString c = choice.toString();
        // Closing without a choice gives an empty string. Nothing is done either if the calling
        // screen was destroyed in the meantime.
        if (c.isEmpty() || !screen)
            return;
        const QString shared = text + QLatin1Char('\n') + link;
        // Copying leaves this true, and so does "more"; WhatsApp sets it from the result of
        // opening the address, and an unknown word clears it.
        bool went = true;
        if (c == QLatin1String("copy")) {
            copyLink(screen, copied, link);
        } else if (c == QLatin1String("whatsapp")) {
            // Percent-encoding keeps the whole text inside one query parameter: "a&b" followed by
            // a new line becomes "a%26b%0A". An unencoded "&" would end the text early.
            const QUrl url = QUrl::fromEncoded("https://wa.me/?text=" + QUrl::toPercentEncoding(shared));
            if (auto *urls = Platform::urls())
                went = urls->open(url);
            else
                went = false;
            if (!went && screen)
                Message::show(screen, t(QStringLiteral("Não foi possível abrir o WhatsApp")), true);
        } else if (c == QLatin1String("more")) {
            // The fallback copies the link alone, without the text that would have gone to the
            // share service.
            if (systemShare(shared, text) == ShareResult::unavailable)
                copyLink(screen, copied, link);
        } else {
            went = false;
        }
        if (went && onShared)
            onShared();
    });
}

} // namespace tamvo::app
