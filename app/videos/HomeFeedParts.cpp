/*
 * Draws the controls and panels placed around the feed's pages: tabs, pager buttons, a keys hint,
 * a frame for broadcasts and a panel about the current item. They make no paging decisions: the
 * feed pushes the tab, the live state and the geometry in, and clicks go back out through signals
 * or callbacks. Most of them paint themselves from the stage's palette, while the side panel uses
 * the app's. The side panel alone follows data, refreshing its lines when the video record or the
 * language changes.
 */
#include "videos/HomeFeedParts.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "live/Level.h"
#include "live/LiveChat.h"
#include "room/LiveRoom.h"
#include "profile/LiveAvatar.h"
#include "profile/UserProfileParts.h"
#include "profile/UserProfile.h"
#include "ui/PaintCache.h"
#include "ui/Relabel.h"
#include "ui/Theme.h"
#include "ui/UiButtons.h"
#include "ui/UiPanels.h"
#include "videos/VideoComments.h"
#include "videos/VideoStage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
constexpr int kFeedPagerButton = 44;
constexpr int kFeedPillHeight = 40;
constexpr int kFeedPillEntry = 112;
constexpr int kFeedHintHeight = 26;
constexpr double kWideLiveTop = 64;
constexpr double kWideLiveBottom = 40;
// The total for both sides, so 76 on either one; the top and bottom values above are separate
// margins.
constexpr double kWideLiveSides = 152;
constexpr double kWideLiveCorner = 18;
constexpr int kSidePanelCorner = 22;

const char16_t kFeedChatGlyph = 0xe0b7;
const char16_t kFeedLiveGlyph = 0xe1b5;

// The caps and words of the keys hint, in order; an empty cap ends a group.
struct FeedHintPart {
    QStringList caps;
    QString word; // translated; " 5 s" is not
    // When false, the word is drawn as it stands, with its own leading space.
    bool translate;
};
QList<FeedHintPart> feedHintParts()
{
    return {{{QStringLiteral("↑"), QStringLiteral("↓")}, QStringLiteral("navegar"), true},
            {{QStringLiteral("←"), QStringLiteral("→")}, QStringLiteral(" 5 s"), false},
            {{QStringLiteral("<"), QStringLiteral(">")}, QStringLiteral("velocidade"), true},
            {{QStringLiteral("Z")}, QStringLiteral("zoom"), true},
            {{QStringLiteral("F")}, QStringLiteral("tela cheia"), true}};
}
// A translated word gets its leading space here, so translations do not have to carry it.
// sizeHint(), plainText() and the painting share this helper and therefore agree on the text.
QString feedHintWord(const FeedHintPart &part)
{
    return part.translate ? QLatin1Char(' ') + t(part.word) : part.word;
}
} // namespace

// Top tab ---------------------------------------------------------------------------

FeedTopTab::FeedTopTab(const QString &name, QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(name);
    setCursor(Qt::PointingHandCursor);
}

void FeedTopTab::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

QSize FeedTopTab::sizeHint() const
{
    // Measured with the same bold font the painting uses, so the label fits with 8 to spare on
    // either side.
    return {QFontMetrics(AppTheme::body(16, QFont::Bold)).horizontalAdvance(text()) + 16, 36};
}

void FeedTopTab::paintEvent(QPaintEvent *)
{
    // Drawn once per label and state: over video the tab repaints with every
    // frame, and its shadow and contour cost several text draws.
    const QString key = QStringLiteral("feedTopTab|%1|%2").arg(text()).arg(m_selected);
    QPainter(this).drawPixmap(0, 0, PaintCache::cached(key, size(), devicePixelRatioF(), [this](QPainter &p) {
        p.setRenderHint(QPainter::Antialiasing);
        const QFont font = AppTheme::body(16, QFont::Bold);
        const QFontMetricsF fm(font);
        QColor ink(Qt::white);
        ink.setAlphaF(m_selected ? 1.0 : 0.6);
        // Over the video, with the chat's shadow and contour: white video
        // does not swallow the tabs.
        const QPointF baseline((width() - fm.horizontalAdvance(text())) / 2,
                               (height() - 6 + fm.ascent() - fm.descent()) / 2);
        BadgePaint::shadowedText(p, baseline, text(), font, ink, ChatColors::shadowAlpha, ChatColors::shadowBlur,
                                 ChatColors::contourAlpha);
        if (m_selected) {
            // A bar of 24 by 3, centred under the label. In a tab 36 high it runs from 32 to 35,
            // inside the 6 pixels that the baseline above leaves free by centring the text in
            // height() - 6.
            const QRectF line(width() / 2.0 - 12, height() - 4, 24, 3);
            p.setPen(Qt::NoPen);
            p.setBrush(TamvoPalette::brandGradient().over(line));
            p.drawRoundedRect(line, 1.5, 1.5);
        }
    }));
}

// Tabs pill --------------------------------------------------------------------------

FeedTabsPill::FeedTabsPill(std::function<void(const QString &)> select, QWidget *parent)
    : QWidget(parent), m_select(std::move(select)), m_slide(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("feedTabsPill"));
    setCursor(Qt::PointingHandCursor);
    m_slide->setDuration(200);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    // m_at is the highlight's position, 0 for the first entry and 1 for the second, with fractions
    // while it slides.
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_at = v.toDouble();
        update();
    });
}

// Runs at every chrome layout, so an unchanged tab returns before it could restart the slide. The
// first tab set is shown at once, without a slide, because m_tab is still empty then. Any name
// other than "following" selects the second entry.
void FeedTabsPill::setTab(const QString &tab)
{
    if (tab == m_tab)
        return;
    const double target = tab == QLatin1String("following") ? 0 : 1;
    const bool first = m_tab.isEmpty();
    m_tab = tab;
    if (first) {
        m_at = target;
        update();
        return;
    }
    m_slide->stop();
    // Starting from m_at lets a change in mid-slide turn back from where the highlight is.
    m_slide->setStartValue(m_at);
    m_slide->setEndValue(target);
    m_slide->start();
}

// Two entries of 112 plus a margin of 4 at either end, 232 in all, which matches entryRect().
QSize FeedTabsPill::sizeHint() const { return {kFeedPillEntry * 2 + 8, kFeedPillHeight}; }

// Entry 0 spans 4 to 116 and entry 1 spans 116 to 228. Painting and hit testing both use this, so
// what is drawn is what can be clicked.
QRectF FeedTabsPill::entryRect(int i) const { return {4.0 + i * kFeedPillEntry, 4, kFeedPillEntry, height() - 8.0}; }

void FeedTabsPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const TamvoPalette &pal = stagePalette();
    const bool dark = pal.isDark();
    p.setPen(Qt::NoPen);
    p.setBrush(dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 15));
    p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    // Moves the first entry's box by a share of one entry: with m_at at 0.5 it starts at 60, half
    // over each label.
    const QRectF hi = entryRect(0).translated(m_at * kFeedPillEntry, 0);
    p.setBrush(dark ? QColor(255, 255, 255, 235) : pal.text);
    p.drawRoundedRect(hi, hi.height() / 2, hi.height() / 2);
    p.setFont(AppTheme::body(14, QFont::Bold));
    const QStringList labels{t(QStringLiteral("Seguindo")), t(QStringLiteral("Para você"))};
    for (int i = 0; i < 2; ++i) {
        // A label takes the highlighted ink once the highlight covers more than half of it, so it
        // stays readable during the slide.
        const bool on = std::abs(m_at - i) < 0.5;
        p.setPen(on ? (dark ? LiveColors::stage : QColor(Qt::white)) : pal.muted);
        p.drawText(entryRect(i), Qt::AlignCenter, labels.at(i));
    }
}

// Just reports the tab. The highlight moves when the owner calls setTab(), so a selection that is
// not taken up leaves the pill as it was. Clicking the tab already shown is reported too, and the
// outer margin reports nothing.
void FeedTabsPill::mouseReleaseEvent(QMouseEvent *event)
{
    for (int i = 0; i < 2; ++i) {
        if (entryRect(i).contains(event->position()) && m_select)
            m_select(i == 0 ? QStringLiteral("following") : QStringLiteral("foryou"));
    }
}

// Pager button -----------------------------------------------------------------------

FeedPagerButton::FeedPagerButton(const QString &name, char16_t glyph, QWidget *parent)
    : QAbstractButton(parent), m_glyph(glyph)
{
    setObjectName(name);
    setFixedSize(kFeedPagerButton, kFeedPagerButton);
    setCursor(Qt::PointingHandCursor);
}

// The enabled flag serves two purposes: a disabled button takes no clicks, and paintEvent() draws
// it at 0.3 opacity. The feed uses it at the ends of the list, so the buttons keep their places.
void FeedPagerButton::setLive(bool live)
{
    setEnabled(live);
    update();
}

void FeedPagerButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.3);
    const bool dark = stagePalette().isDark();
    p.setPen(QPen(dark ? LiveColors::rim : QColor(0, 0, 0, 30), 1));
    p.setBrush(dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 12));
    // Half a pixel in on all sides keeps the one pixel outline inside the widget and sharp.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    p.setFont(AppTheme::icon(24));
    p.setPen(dark ? QColor(Qt::white) : stagePalette().text);
    p.drawText(rect(), Qt::AlignCenter, QString(QChar(m_glyph)));
}

// Keys hint ------------------------------------------------------------------------------

FeedKeysHint::FeedKeysHint(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("feedKeysHint"));
    // The hint lies over the page, so mouse events have to pass through to what is below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The same content as the drawing, as text: the first group reads "[↑][↓] navegar", and a dot
// separates the groups.
QString FeedKeysHint::plainText() const
{
    QStringList groups;
    for (const FeedHintPart &part : feedHintParts()) {
        QString g;
        for (const QString &cap : part.caps)
            g += QLatin1Char('[') + cap + QLatin1Char(']');
        groups << g + feedHintWord(part);
    }
    return groups.join(QStringLiteral("  ·  "));
}

QSize FeedKeysHint::sizeHint() const
{
    const QFontMetricsF fm(AppTheme::body(12));
    double w = 0;
    const auto parts = feedHintParts();
    // Each cap counts 22, a box of 18 and a gap of 4. These sums must follow the steps of x in
    // paintEvent(), or the centring and the scale there come out wrong.
    for (const FeedHintPart &part : parts)
        w += part.caps.size() * 22 + fm.horizontalAdvance(feedHintWord(part));
    // Separators stand between groups, so five groups have four of them.
    w += (parts.size() - 1) * fm.horizontalAdvance(QStringLiteral("  ·  "));
    return {int(std::ceil(w)), kFeedHintHeight};
}

void FeedKeysHint::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const TamvoPalette &pal = stagePalette();
    // Shrinks to fit a narrow stage.
    const double full = sizeHint().width();
    // Only ever shrinks. A hint 500 wide in a widget of 400 is drawn at 0.8, and the translation
    // before the scaling centres the smaller drawing both ways.
    const double scale = full > width() ? width() / full : 1.0;
    p.translate((width() - full * scale) / 2, (height() - kFeedHintHeight * scale) / 2);
    p.scale(scale, scale);
    const QFont font = AppTheme::body(12);
    const QFontMetricsF fm(font);
    p.setFont(font);
    double x = 0;
    const auto parts = feedHintParts();
    for (int i = 0; i < parts.size(); ++i) {
        for (const QString &cap : parts.at(i).caps) {
            const QRectF box(x, 3, 18, 20);
            p.setPen(QPen(pal.border2, 1));
            p.setBrush(pal.isDark() ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 10));
            p.drawRoundedRect(box, 5, 5);
            p.setPen(pal.text);
            p.drawText(box, Qt::AlignCenter, cap);
            x += 22;
        }
        // The separator is drawn as part of the word before it, and the last group gets none.
        const QString word = feedHintWord(parts.at(i)) + (i + 1 < parts.size() ? QStringLiteral("  ·  ") : QString());
        p.setPen(pal.muted);
        // The extra pixel guards the text box against rounding, while x moves on by the exact
        // width so the error does not add up.
        p.drawText(QRectF(x, 0, fm.horizontalAdvance(word) + 1, kFeedHintHeight), Qt::AlignVCenter, word);
        x += fm.horizontalAdvance(word);
    }
}

// Wide broadcast frame --------------------------------------------------------------------

FeedWideLive::FeedWideLive(const QJsonObject &live, LiveRoom *room, QWidget *parent)
    : QWidget(parent), m_picture(live.value(QStringLiteral("streamer")).toObject().value(QStringLiteral("pictureUrl")).toString()),
      m_room(room)
{
    setObjectName(QStringLiteral("feedWideLive"));
    // The frame becomes the parent and so the owner: the room is deleted with it. Its place is set
    // in resizeEvent(), not here.
    room->setParent(this);
}

LiveRoom *FeedWideLive::room() const { return m_room; }

// Fits the largest 9:16 box between the margins. An area of 1000 by 804 leaves 848 by 700; the
// height limits it, giving 393.75 by 700 at y 64. An area of 400 by 804 leaves a width of 248,
// which then limits it to about 248 by 441, centred in the same 700. The minimums of 120 and 160
// keep the size positive in a tiny area.
QRectF FeedWideLive::frame(const QSizeF &area)
{
    const double w = std::max(120.0, area.width() - kWideLiveSides);
    const double h = std::max(160.0, area.height() - kWideLiveTop - kWideLiveBottom);
    const QSizeF size = w < h * 9 / 16 ? QSizeF(w, w * 16 / 9) : QSizeF(h * 9 / 16, h);
    return {(area.width() - size.width()) / 2, kWideLiveTop + (h - size.height()) / 2, size.width(), size.height()};
}

void FeedWideLive::resizeEvent(QResizeEvent *)
{
    if (!m_room)
        return;
    const QRectF box = frame(size());
    // Rounds outward to whole pixels, so the room is not smaller than the computed box. The mask
    // is in the room's own coordinates, which is why its path starts at 0, 0.
    m_room->setGeometry(box.toAlignedRect());
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), box.size()), kWideLiveCorner, kWideLiveCorner);
    m_room->setMask(QRegion(clip.toFillPolygon().toPolygon()));
}

void FeedWideLive::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The callback lets the ambient painter ask for another paint of this widget.
    VideoAmbient::paint(p, rect(), m_picture, this, [this] { update(); });
}

// Side panel -------------------------------------------------------------------------------

FeedSidePanel::FeedSidePanel(const FeedItemRef &item, std::function<void(const QJsonObject &)> onEnter,
                             QWidget *parent)
    : QWidget(parent), m_item(item)
{
    setObjectName(QStringLiteral("feedSidePanel"));
    // The stage around it is dark; the panel, its comments and field are not.
    TamvoTheme::keepAppLook(this);
    const TamvoPalette &pal = AppTheme::instance()->palette();
    const bool live = item->isLive;
    // Both kinds of item are reduced to one person record here, the streamer or the video's
    // author, so the header below is built the same way for either.
    const QJsonObject subject =
        live ? item->live.value(QStringLiteral("streamer")).toObject() : item->video->author();
    const QString text = live ? item->live.value(QStringLiteral("title")).toString() : item->video->caption();
    const QString username = subject.value(QStringLiteral("username")).toString();
    QString name = subject.value(QStringLiteral("nickname")).toString();
    // A nickname of nothing but spaces counts as missing, and the username takes its place.
    if (name.trimmed().isEmpty())
        name = username;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    LiveAvatar::Options avatar;
    avatar.nickname = subject.value(QStringLiteral("nickname")).toString();
    avatar.pictureUrl = subject.value(QStringLiteral("pictureUrl")).toString();
    avatar.username = username;
    avatar.userId = Json::id(subject.value(QStringLiteral("id")));
    // For a broadcast this is the item's own id; for a video it comes from the author's record.
    avatar.liveId = live ? Json::id(item->live.value(QStringLiteral("id")))
                         : Json::id(subject.value(QStringLiteral("liveId")));
    avatar.size = 44;
    head->addWidget(new LiveAvatar(avatar, this));
    auto *who = new QVBoxLayout;
    who->setSpacing(2);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    auto *nameLabel = new QLabel(this);
    nameLabel->setObjectName(QStringLiteral("feedSideName"));
    nameLabel->setFont(AppTheme::body(15, QFont::Bold));
    // Cut to 190 pixels, since a label would otherwise ask for the full width of a long name and
    // push the profile button aside.
    nameLabel->setText(QFontMetrics(nameLabel->font()).elidedText(name, Qt::ElideRight, 190));
    nameLabel->setStyleSheet(QStringLiteral("color:%1").arg(TamvoTheme::css(pal.text)));
    nameRow->addWidget(nameLabel);
    if (live)
        nameRow->addWidget(new LiveBadge(this));
    nameRow->addStretch();
    who->addLayout(nameRow);
    m_sub = new QLabel(this);
    m_sub->setObjectName(QStringLiteral("feedSideSub"));
    m_sub->setFont(AppTheme::body(12));
    m_sub->setStyleSheet(QStringLiteral("color:%1").arg(TamvoTheme::css(pal.muted)));
    who->addWidget(m_sub);
    head->addLayout(who, 1);
    auto *profile = new QPushButton(t(QStringLiteral("Ver perfil")), this);
    profile->setObjectName(QStringLiteral("feedSideProfile"));
    profile->setFlat(true);
    profile->setCursor(Qt::PointingHandCursor);
    profile->setStyleSheet(QStringLiteral("color:%1;font-weight:700;border:none;background:transparent")
                               .arg(TamvoTheme::css(pal.orange)));
    // An empty username opens nothing, as there would be no profile to look up.
    connect(profile, &QPushButton::clicked, this, [this, username] {
        if (!username.isEmpty())
            openPage(this, new UserProfile(username));
    });
    head->addWidget(profile);
    column->addLayout(head);

    if (!text.isEmpty()) {
        auto *body = new QLabel(this);
        body->setObjectName(QStringLiteral("feedSideText"));
        body->setWordWrap(true);
        body->setFont(AppTheme::body(14));
        body->setStyleSheet(QStringLiteral("color:%1").arg(TamvoTheme::css(pal.text)));
        // Six lines at most, an ellipsis after.
        const QFontMetrics fm(body->font());
        QString shown = text;
        const int limit = fm.lineSpacing() * 6;
        // Cuts about a twentieth per round until the text and its ellipsis fit: 1000 characters
        // lose 50, then 47 of the remaining 950. Taking at least one ends the loop for short
        // texts, and it stops at a single character. The width of 340 is a little under the 348
        // that the margins leave in a panel of 384.
        while (fm.boundingRect(QRect(0, 0, 340, 10000), Qt::TextWordWrap, shown + QStringLiteral("…")).height() > limit
               && shown.size() > 1)
            shown.chop(std::max<qsizetype>(1, shown.size() / 20));
        // The ellipsis is added just when something was cut.
        body->setText(shown == text ? text : shown.trimmed() + QStringLiteral("…"));
        column->addWidget(body);
    }
    // A broadcast has no counts line; m_counts stays null for it, and refreshCounts() uses that to
    // stop early.
    if (!live) {
        m_counts = new QLabel(this);
        m_counts->setObjectName(QStringLiteral("feedSideCounts"));
        m_counts->setFont(AppTheme::body(13));
        m_counts->setStyleSheet(QStringLiteral("color:%1").arg(TamvoTheme::css(pal.muted)));
        column->addWidget(m_counts);
        // With the panel as receiver, Qt drops the connection when it is deleted, so a record that
        // outlives it calls nothing.
        connect(item->video.get(), &VideoRecord::changed, this, &FeedSidePanel::refreshCounts);
    }
    // Gives the labels their first text; until here they are empty.
    refreshCounts();
    // The composed lines are not carried by the relabelling.
    Relabel::onChange(this, [this] { refreshCounts(); });
    auto *divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background:%1").arg(TamvoTheme::css(pal.border)));
    column->addWidget(divider);

    if (live) {
        auto *icon = new QLabel(QString(QChar(kFeedChatGlyph)), this);
        icon->setFont(AppTheme::icon(28));
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("color:%1").arg(TamvoTheme::css(pal.muted)));
        // This stretch and the one after the button centre the group in the space left under the
        // divider.
        column->addStretch();
        column->addWidget(icon);
        auto *note = new QLabel(t(QStringLiteral("O chat e os presentes aparecem quando você entra.")), this);
        note->setObjectName(QStringLiteral("feedSideLiveNote"));
        note->setWordWrap(true);
        note->setAlignment(Qt::AlignCenter);
        note->setStyleSheet(QStringLiteral("color:%1").arg(TamvoTheme::css(pal.muted)));
        column->addWidget(note);
        // The button keeps its own copy of the broadcast's data, so the click does not reach back
        // into the panel or its item.
        const QJsonObject record = item->live;
        auto *enter = new GradientButton(t(QStringLiteral("Entrar na live")), [onEnter, record] {
            if (onEnter)
                onEnter(record);
        }, this);
        enter->setObjectName(QStringLiteral("feedSideEnter"));
        enter->setIconGlyph(kFeedLiveGlyph);
        column->addWidget(enter);
        column->addStretch();
    } else {
        const VideoRef video = item->video;
        // The total reported by the comments is written back into the shared record. The callback
        // holds its own reference, so the record exists for as long as the callback does.
        auto *comments = new VideoComments(video, [video](int total) {
            video->set(QStringLiteral("comments"), total);
        }, {}, true, this);
        column->addWidget(comments, 1);
    }
}

// Rebuilds the composed lines from the item's present data. It runs once on construction and then
// on a change of the record or the language.
void FeedSidePanel::refreshCounts()
{
    const QJsonObject subject = m_item->isLive ? m_item->live.value(QStringLiteral("streamer")).toObject()
                                               : m_item->video->author();
    QString sub = QLatin1Char('@') + subject.value(QStringLiteral("username")).toString() + QStringLiteral(" · ");
    if (m_item->isLive) {
        sub += t(QStringLiteral("{0} assistindo"),
                 {Format::compact(m_item->live.value(QStringLiteral("viewers")).toDouble(0))});
    } else {
        const QJsonObject data = m_item->video->data();
        const QJsonValue at = data.value(QStringLiteral("readyAt"));
        // The readyAt time is used when it is a non-empty string; a null, missing or empty one
        // falls back to createdAt.
        sub += Format::dateTime(at.isString() && !at.toString().isEmpty() ? at : data.value(QStringLiteral("createdAt")));
    }
    m_sub->setText(sub);
    // Must come before the video is dereferenced: without a counts label the item is a broadcast,
    // and what follows reads video data.
    if (!m_counts)
        return;
    const VideoRecord &v = *m_item->video;
    // Exactly one view has its own wording; 0 takes the plural form with the compact number.
    const QString views = v.views() == 1 ? t(QStringLiteral("1 visualização"))
                                         : t(QStringLiteral("{0} visualizações"), {Format::compact(double(v.views()))});
    m_counts->setText(views + QStringLiteral("  ·  ")
                      + t(QStringLiteral("{0} curtidas"), {Format::compact(double(v.likes()))}));
}

void FeedSidePanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const TamvoPalette &pal = AppTheme::instance()->palette();
    p.setPen(QPen(pal.border, 1));
    p.setBrush(pal.surface);
    // Drawn half a pixel in, so the one pixel border is not cut off at the panel's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kSidePanelCorner, kSidePanelCorner);
}

} // namespace tamvo::app
