/*
 * Draws the rows of people lists and keeps the data behind such lists up to date. TapRow supplies
 * the hover wash and the tap, and the two row types fill it with an avatar or a blocked mark, a
 * name and a line of text. The rows read their user object once, in the constructor, so a change
 * to the data shows only after the row is built again. The list functions work on plain JSON rows
 * found by id and know nothing of the widgets.
 */
#include "profile/PersonRow.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "profile/LiveAvatar.h"
#include "profile/Report.h"
#include "ui/Message.h"
#include "ui/SafeText.h"
#include "ui/ShellIcons.h"
#include "ui/Theme.h"
#include "ui/UiBase.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {

// Shared by the avatar and the blocked mark, so both kinds of row line up.
constexpr int kPersonAvatar = 50;
constexpr int kPersonRadius = Tokens::radiusMd;

// Keeps every text to one line, so a long name cannot make a row taller. The object name lets the
// label be found from outside.
SafeText *personText(QWidget *parent, const QString &name, const QString &text, const QFont &font, ColorRole role)
{
    auto *view = new SafeText(text, parent);
    view->setObjectName(name);
    view->setTextFont(font);
    view->setRole(role);
    view->setMaxLines(1);
    return view;
}

} // namespace

TapRow::TapRow(Action onTap, QWidget *parent) : QWidget(parent), m_tap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void TapRow::paintEvent(QPaintEvent *)
{
    // The widget's own painting comes before that of its children, so the wash stays behind the
    // avatar and the texts.
    if (!m_hover)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor wash = TamvoPalette::of(this).text;
    // A 6 percent tint of the theme's text colour, so it follows the palette instead of being a
    // fixed grey.
    wash.setAlphaF(0.06);
    p.setBrush(wash);
    p.drawRoundedRect(QRectF(rect()), kPersonRadius, kPersonRadius);
}

void TapRow::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void TapRow::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

void TapRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left release inside the row counts, so dragging off before letting go cancels the
    // tap.
    if (event->button() == Qt::LeftButton && m_tap && rect().contains(event->position().toPoint()))
        m_tap();
}

// The row and its button have separate actions: onTap goes to the base class, onFollow only to the
// button.
PersonRow::PersonRow(const QJsonObject &user, Action onTap, Action onFollow, const QString &extra, QWidget *parent)
    : TapRow(std::move(onTap), parent)
{
    setObjectName(QStringLiteral("person_") + Format::plain(user.value(QStringLiteral("id"))));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    LiveAvatar::Options o;
    o.nickname = user.value(QStringLiteral("nickname")).toString();
    o.pictureUrl = user.value(QStringLiteral("pictureUrl")).toString();
    o.username = user.value(QStringLiteral("username")).toString();
    o.userId = Format::plain(user.value(QStringLiteral("id")));
    o.liveId = Format::plain(user.value(QStringLiteral("liveId")));
    o.size = kPersonAvatar;
    auto *avatar = new LiveAvatar(o, this);
    avatar->setObjectName(QStringLiteral("personAvatar"));
    row->addWidget(avatar);

    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(4);
    nameRow->addWidget(personText(this, QStringLiteral("personName"), user.value(QStringLiteral("nickname")).toString(),
                                  AppTheme::body(15, QFont::Bold), ColorRole::text));
    // Compares with a JSON true, so a missing field, a number 1 or the text "true" does not count.
    if (user.value(QStringLiteral("isStreamer")) == QJsonValue(true)) {
        auto *mark = new IconView(ShellIcons::sensors, 15, ColorRole::custom, this);
        mark->setRole(ColorRole::custom, TamvoPalette::pink());
        mark->setObjectName(QStringLiteral("personStreamer"));
        nameRow->addWidget(mark);
    }
    // The stretch takes the spare width and keeps the mark right beside the name.
    nameRow->addStretch(1);
    col->addLayout(nameRow);
    col->addWidget(personText(this, QStringLiteral("personLine"), summaryOf(user, extra), AppTheme::body(12.5),
                              ColorRole::muted));
    row->addLayout(col, 1);

    // A row without isMe counts as somebody else and gets a follow button. Its look comes from
    // isFollowing as it was when the row was built.
    if (user.value(QStringLiteral("isMe")) != QJsonValue(true)) {
        PillButton *button = nullptr;
        if (user.value(QStringLiteral("isFollowing")) == QJsonValue(true))
            button = new GhostButton(t(QStringLiteral("Seguindo")), onFollow, this);
        else
            button = new GradientButton(t(QStringLiteral("Seguir")), onFollow, this);
        button->setObjectName(QStringLiteral("personFollow"));
        row->addWidget(button);
    }
}

// Joins the parts that apply. With extra "Amiga", username "ana", 1 follower and no videos, the
// untranslated result is "Amiga · @ana · 1 seguidor".
QString PersonRow::summaryOf(const QJsonObject &user, const QString &extra)
{
    QStringList parts;
    if (!extra.isEmpty())
        parts << extra;
    parts << QStringLiteral("@") + user.value(QStringLiteral("username")).toString();
    // A missing count reads as 0. Followers are shown even at 0, while videos are left out then;
    // exactly 1 takes the singular text in both cases.
    const double followers = user.value(QStringLiteral("followers")).toDouble(0);
    parts << (followers == 1 ? t(QStringLiteral("1 seguidor"))
                             : t(QStringLiteral("{0} seguidores"), {Format::compact(followers)}));
    const double videos = user.value(QStringLiteral("videos")).toDouble(0);
    if (videos > 0)
        parts << (videos == 1 ? t(QStringLiteral("1 vídeo")) : t(QStringLiteral("{0} vídeos"), {Format::compact(videos)}));
    return parts.join(QStringLiteral(" · "));
}

BlockedRow::BlockedRow(const QJsonObject &user, Action onTap, QWidget *parent) : TapRow(std::move(onTap), parent)
{
    setObjectName(QStringLiteral("blocked_") + Format::plain(user.value(QStringLiteral("id"))));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    auto *mark = new BlockedMark(kPersonAvatar, this);
    mark->setObjectName(QStringLiteral("blockedMark"));
    row->addWidget(mark);
    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    QString name = user.value(QStringLiteral("nickname")).toString();
    // Falls back to the username, so a person without a nickname still has a readable row.
    if (name.isEmpty())
        name = user.value(QStringLiteral("username")).toString();
    col->addWidget(personText(this, QStringLiteral("blockedName"), name, AppTheme::body(15, QFont::Bold), ColorRole::text));
    col->addWidget(personText(this, QStringLiteral("blockedLine"), t(QStringLiteral("Bloqueado")), AppTheme::body(11.5),
                              ColorRole::muted));
    row->addLayout(col, 1);
}

namespace PersonList {

// Compares ids in the form Format::plain gives, so the id passed in must have that form as well.
// With duplicates the first match wins, and -1 means not found.
int indexOf(const QList<QJsonObject> &rows, const QString &id)
{
    for (int i = 0; i < rows.size(); ++i)
        if (Format::plain(rows.at(i).value(QStringLiteral("id"))) == id)
            return i;
    return -1;
}

// Merges the changes into the row and leaves its other fields alone: {followers: 4} on {id: 7,
// followers: 3} gives {id: 7, followers: 4}. Returns false, with nothing changed, if the id is not
// in the list.
bool patch(QList<QJsonObject> &rows, const QString &id, const QJsonObject &changes)
{
    const int i = indexOf(rows, id);
    if (i < 0)
        return false;
    for (auto it = changes.begin(); it != changes.end(); ++it)
        rows[i].insert(it.key(), it.value());
    return true;
}

void appendNew(QList<QJsonObject> &rows, const QList<QJsonObject> &more)
{
    // The check runs against the growing list, so a person repeated within the new page is also
    // added once. A row already present keeps its old values and position.
    for (const QJsonObject &row : more)
        if (indexOf(rows, Format::plain(row.value(QStringLiteral("id")))) < 0)
            rows.append(row);
}

// Shows the new state before the server answers. For a person not yet followed, apply first gets
// true and a POST is sent; if that fails, apply gets false again. So apply can run twice, the
// second time after this function has returned.
void toggleFollow(QWidget *context, const QJsonObject &user, std::function<void(const QJsonObject &)> apply)
{
    const bool was = user.value(QStringLiteral("isFollowing")) == QJsonValue(true);
    const bool want = !was;
    apply(QJsonObject{{QStringLiteral("isFollowing"), want}});
    const QString path = Api::path(QStringLiteral("/user/{}/follow"), {Format::plain(user.value(QStringLiteral("id")))});
    // Both captures are copies, because the reply comes after the locals are gone.
    Message::guard(context, want ? Api::post(path) : Api::del(path), [apply, was](bool ok, const QJsonValue &reply) {
        if (!ok)
            apply(QJsonObject{{QStringLiteral("isFollowing"), was}});
        else if (reply.toObject().value(QStringLiteral("followers")).isDouble())
            apply(QJsonObject{{QStringLiteral("followers"), reply.toObject().value(QStringLiteral("followers"))}});
    });
}

} // namespace PersonList

} // namespace tamvo::app
