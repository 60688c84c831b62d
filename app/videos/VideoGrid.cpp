/*
 * Shows a user's videos as a grid of cover tiles and, for the signed-in user, as a page with a
 * post button. load() fetches the first page and loadMore() adds the next; both then call
 * rebuild(), which throws the content widget away and builds it again from m_rows, m_total and
 * m_loadingMore. While a fetched row is still in processing, a one-shot timer brings load() back,
 * and a change reported by VideoState does so too. m_loadSeq numbers the loads so that late
 * replies are dropped. A tap on a ready tile goes through open() to the viewer.
 */
#include "videos/VideoGrid.h"

#include "core/Api.h"
#include "core/FileCache.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "core/Session.h"
#include "profile/PageRegistry.h"
#include "profile/UserProfileParts.h"
#include "ui/UiButtons.h"
#include "ui/UiMisc.h"
#include "ui/UiPanels.h"
#include "videos/VideoPostControls.h"
#include "videos/VideoPosting.h"
#include "videos/VideoState.h"
#include "videos/VideoViewer.h"

#include <QGridLayout>
#include <QJsonArray>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
constexpr int kGridPollMs = 4000;
constexpr int kGridColumns = 3;
constexpr int kGridGap = 3;
constexpr char16_t kGlyphVideoLibrary = 0xe04a;
constexpr char16_t kGlyphAdd = 0xe145;

// One tile: the cover, the views of a ready video, or "Preparando...".
class GridTile : public QWidget {
public:
    GridTile(VideoRef video, std::function<void()> tap, QWidget *parent)
        : QWidget(parent), m_video(std::move(video)), m_tap(std::move(tap))
    {
        setObjectName(QStringLiteral("videoTile_") + m_video->id());
        if (m_video->isReady())
            setCursor(Qt::PointingHandCursor);
        const QString cover = m_video->coverUrl();
        if (!cover.isEmpty()) {
            QPointer<GridTile> self(this);
            FileCache::cachedImage(cover, 200).load(this, [self](const QImage &image, const QString &) {
                if (self) {
                    self->m_cover = image;
                    self->update();
                }
            });
        }
    }
    bool hasHeightForWidth() const override { return true; }
    // Portrait, 9 to 16, in whole pixels: 120 wide gives 120 * 16 / 9 = 213, the same as the size
    // hint.
    int heightForWidth(int w) const override { return w * 16 / 9; }
    QSize sizeHint() const override { return {120, 213}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), Tokens::radiusXs, Tokens::radiusXs);
        p.setClipPath(clip);
        p.fillRect(rect(), TamvoPalette::of(this).surface2);
        if (!m_cover.isNull()) {
            // The cover fills the tile and the clip cuts what sticks out: 400 x 400 in a tile of
            // 120 x 213 becomes 213 x 213, and centring puts its left edge at -46.5.
            const QSizeF s = QSizeF(m_cover.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
            QRectF target(QPointF(), s);
            target.moveCenter(QRectF(rect()).center());
            p.drawImage(target, m_cover);
        }
        if (m_video->isReady()) {
            p.setFont(AppTheme::icon(16));
            const QRectF row(6, height() - 24, width() - 12, 20);
            p.setPen(LiveColors::textShadow);
            p.drawText(row.translated(0, 1), Qt::AlignLeft | Qt::AlignVCenter, QString(QChar(VideoIcons::play)));
            p.setPen(Qt::white);
            p.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, QString(QChar(VideoIcons::play)));
            p.setFont(AppTheme::body(Tokens::textSm, QFont::Bold));
            const QRectF count = row.adjusted(18, 0, 0, 0);
            const QString views = Format::compact(double(m_video->views()));
            p.setPen(LiveColors::textShadow);
            p.drawText(count.translated(0, 1), Qt::AlignLeft | Qt::AlignVCenter, views);
            p.setPen(Qt::white);
            p.drawText(count, Qt::AlignLeft | Qt::AlignVCenter, views);
        } else {
            p.fillRect(rect(), LiveColors::waitVeil);
            const QPointF c = QRectF(rect()).center();
            p.setPen(QPen(Qt::white, 2));
            p.drawArc(QRectF(c.x() - 9, c.y() - 20, 18, 18), 0, 270 * 16);
            p.setFont(AppTheme::body(Tokens::textSm, QFont::Bold));
            p.drawText(QRectF(0, c.y() + 4, width(), 18), Qt::AlignCenter, t(QStringLiteral("Preparando...")));
        }
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (m_video->isReady() && m_tap && rect().contains(e->position().toPoint()))
            m_tap();
    }

private:
    VideoRef m_video;
    std::function<void()> m_tap;
    QImage m_cover;
};

// Rows that VideoRecord does not accept are left out, so the list can be shorter than the page the
// service sent; anything but an array gives an empty list.
QList<VideoRef> gridRecords(const QJsonValue &rows)
{
    QList<VideoRef> out;
    for (const QJsonValue &r : rows.toArray())
        if (VideoRecord::acceptable(r.toObject()))
            out << std::make_shared<VideoRecord>(r.toObject());
    return out;
}

// The profile pages reach the grid and My videos through this.
const bool kVideoPagesRegistered = [] {
    PageRegistry::setVideoPages([] { return static_cast<QWidget *>(new MyVideos); },
                                [](const QString &userId, bool mine) {
                                    return static_cast<QWidget *>(new VideoGrid(userId, mine));
                                });
    return true;
}();
} // namespace

VideoGrid::VideoGrid(const QString &userId, bool mine, QWidget *parent)
    : QWidget(parent), m_userId(userId), m_mine(mine)
{
    setObjectName(QStringLiteral("videoGrid"));
    Q_UNUSED(kVideoPagesRegistered);
    m_refresh = new QTimer(this);
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(kGridPollMs);
    connect(m_refresh, &QTimer::timeout, this, &VideoGrid::load);
    connect(VideoState::videosChanged(), &IntNotifier::changed, this, &VideoGrid::load);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The layout must exist by now, as rebuild() adds to it. m_rows has no value yet, so this
    // draws the spinner that stands until the first reply.
    rebuild();
    load();
}

// False as well while the load that the timer started is on its way.
bool VideoGrid::isPolling() const
{
    return m_refresh->isActive();
}

void VideoGrid::load()
{
    // With loads 4 and 5 both running, the reply to 4 finds m_loadSeq at 5 and is dropped,
    // whichever arrives first.
    const int seq = ++m_loadSeq;
    Api::get(Api::path(QStringLiteral("/video/user/{}"), {m_userId}))->then(this, [this, seq](const ApiResult &r) {
        if (seq != m_loadSeq)
            return; // a newer load answers for the grid
        // The load may have come from VideoState while the timer was ticking; it is stopped here
        // and started again only if this reply calls for it.
        m_refresh->stop();
        if (!r.ok()) {
            // A failed first load turns the missing list into an empty one, which ends the
            // spinner; rows already shown stay after a later failure.
            if (!m_rows)
                m_rows = QList<VideoRef>();
            rebuild();
            return;
        }
        const QJsonObject reply = r.value().toObject();
        m_rows = gridRecords(reply.value(QStringLiteral("rows")));
        m_total = Json::wholeInt(reply.value(QStringLiteral("total")), 0);
        // The reply is the first page, so the next "Ver mais" asks for page 2.
        m_page = 1;
        // A reload replaces what "Ver mais" was bringing.
        m_loadingMore = false;
        for (const VideoRef &v : std::as_const(*m_rows)) {
            if (v->status() == QLatin1String("PROCESSING")) {
                m_refresh->start();
                break;
            }
        }
        rebuild();
    });
}

void VideoGrid::loadMore()
{
    if (m_loadingMore)
        return;
    m_loadingMore = true;
    rebuild();
    // Taken without raising it: a later load() makes this reply stale, while loading more never
    // cancels a load().
    const int seq = m_loadSeq;
    Api::get(Api::path(QStringLiteral("/video/user/{}"), {m_userId}), {{QStringLiteral("page"), QString::number(m_page + 1)}})
        ->then(this, [this, seq](const ApiResult &r) {
            if (seq != m_loadSeq)
                return; // superseded by a reload
            if (r.ok() && m_rows) {
                // Moves on only with a good reply, so after a failure the button asks for the same
                // page again.
                ++m_page;
                *m_rows << gridRecords(r.value().toObject().value(QStringLiteral("rows")));
            }
            m_loadingMore = false;
            rebuild();
        });
}

void VideoGrid::open(const VideoRef &video)
{
    QList<VideoRef> ready;
    int index = -1;
    for (const VideoRef &v : m_rows.value_or(QList<VideoRef>())) {
        if (!v->isReady())
            continue;
        // The viewer gets ready videos only, so the index is counted in that list: with ready,
        // processing, ready, a tap on the third gives 1, not 2. Ids are compared because a reload
        // makes new records for the same videos.
        if (v->id() == video->id())
            index = int(ready.size());
        ready << v;
    }
    if (index < 0)
        return;
    QPointer<VideoGrid> self(this);
    openPage(this, new DarkWorld(new VideoViewer(ready, index)), [self] {
        if (self)
            self->load();
    });
}

void VideoGrid::rebuild()
{
    delete m_content;
    m_content = new QWidget(this);
    layout()->addWidget(m_content);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Tokens::spaceSm);
    auto *count = m_total > 0 ? new QLabel(QString::number(m_total)) : nullptr;
    if (count)
        count->setObjectName(QStringLiteral("videoGridTotal"));
    column->addWidget(new SectionTitle(t(QStringLiteral("Vídeos")), count, m_content));
    // No value means no reply yet, an empty list means nothing to show; the two must stay apart,
    // or the empty text would show before the first reply.
    if (!m_rows) {
        auto *spinner = new Spinner(28, m_content);
        spinner->setObjectName(QStringLiteral("videoGridSpinner"));
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        return;
    }
    if (m_rows->isEmpty()) {
        column->addWidget(new EmptyState(kGlyphVideoLibrary,
                                         t(m_mine ? QStringLiteral("Você ainda não postou vídeos. Toque no + para postar o primeiro.")
                                                  : QStringLiteral("Ainda não postou vídeos.")),
                                         {}, nullptr, m_content));
        return;
    }
    auto *tiles = new QWidget(m_content);
    auto *grid = new QGridLayout(tiles);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(kGridGap);
    for (int i = 0; i < m_rows->size(); ++i) {
        // The tile and its tap handler keep their own references to the record. The index gives
        // the cell: 7 lands in row 2, column 1.
        const VideoRef v = m_rows->at(i);
        QPointer<VideoGrid> self(this);
        grid->addWidget(new GridTile(v, [self, v] {
            if (self)
                self->open(v);
        }, tiles), i / kGridColumns, i % kGridColumns);
    }
    // Empty columns get the same stretch, so a lone tile takes a third of the width and not all of
    // it.
    for (int c = 0; c < kGridColumns; ++c)
        grid->setColumnStretch(c, 1);
    column->addWidget(tiles);
    if (m_rows->size() < m_total) {
        auto *more = new GhostButton(t(QStringLiteral("Ver mais")), [this] { loadMore(); }, m_content);
        more->setObjectName(QStringLiteral("videoGridMore"));
        more->setIconGlyph(0xe5cf);
        more->setEnabled(!m_loadingMore);
        column->addWidget(more);
    }
}

MyVideos::MyVideos(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("myVideos"));
    const QString id = Json::id(Session::instance()->user().value(QStringLiteral("id")));
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(Tokens::spaceMd, Tokens::spaceMd, Tokens::spaceMd, Tokens::spaceMd);
    // Built for the signed-in user; `true` picks the empty text that speaks to the owner. The
    // stretch added after the grid keeps a short one at the top of the page.
    m_grid = new VideoGrid(id, true, inner);
    column->addWidget(m_grid);
    column->addStretch(1);
    scroll->setWidget(new Contained(inner, Tokens::containedWidth));
    auto *post = new VideoButton(VideoButton::Style::side, QStringLiteral("myVideosPost"), nullptr);
    post->setFixedSize(40, 40);
    post->setGlyph(kGlyphAdd);
    post->setColor(TamvoPalette::of(this).text);
    post->setToolTip(t(QStringLiteral("Postar vídeo")));
    connect(post, &QAbstractButton::clicked, this, [this] { postVideo(this); });
    auto *frame = new PageFrame(t(QStringLiteral("Meus vídeos")), {post}, scroll);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
}

} // namespace tamvo::app
