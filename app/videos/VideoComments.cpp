/*
 * Shows a video's comments and lets the user page through, write, copy, delete and report them.
 * The rows live in m_rows as the service's JSON objects; load(), send() and the menu from
 * options() change that list, m_total or the busy flags and then call redraw(), which rebuilds the
 * row widgets. The constructor builds the fixed widgets, draws once and starts the first load;
 * scrolling near the end asks for more. The order of m_rows matters, as the last row's date is the
 * cursor of the next page. showVideoComments() puts the same widget in a bottom sheet.
 */
#include "videos/VideoComments.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "core/Session.h"
#include "live/LiveSpinner.h"
#include "profile/LiveAvatar.h"
#include "profile/Report.h"
#include "ui/BottomSheet.h"
#include "ui/Message.h"
#include "ui/Relabel.h"
#include "ui/SafeText.h"
#include "ui/Theme.h"
#include "videos/VideoPostControls.h"
#include "videos/VideoStage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
constexpr int kCommentMax = 300;
constexpr int kCommentNearEnd = 200;
constexpr double kCommentSheetShare = 0.68;
// Above and below the composer's lines, as the app's inputs pad them.
constexpr int kComposerPadding = 24;
const char16_t kCommentSendGlyph = 0xe163;
const char16_t kCommentMoreGlyph = 0xe5d4;
const char16_t kCommentCloseGlyph = 0xe5cd;
const char16_t kCommentCopyGlyph = 0xe14d;
const char16_t kCommentDeleteGlyph = 0xe872;

// Holds the composer of the embedded panel built last. The QPointer turns null when that composer
// is destroyed, so callers must test it; the composer of a sheet is never entered here.
QPointer<QWidget> &commentFocusTarget()
{
    static QPointer<QWidget> target;
    return target;
}

QString commentIdOf(const QJsonObject &row) { return Json::id(row.value(QStringLiteral("id"))); }

QString commentAuthorId(const QJsonObject &row)
{
    return Json::id(row.value(QStringLiteral("author")).toObject().value(QStringLiteral("id")));
}

QFrame *commentDivider(QWidget *parent, const TamvoPalette &pal)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:%1").arg(TamvoTheme::css(pal.border)));
    return line;
}

// The composer's send action: Return sends, Shift+Return breaks the line,
// and nothing past the length limit is kept.
class CommentComposerKeys : public QObject {
public:
    CommentComposerKeys(QPlainTextEdit *edit, std::function<void()> send) : QObject(edit), m_send(std::move(send))
    {
        edit->installEventFilter(this);
        connect(edit, &QPlainTextEdit::textChanged, this, [edit] {
            const QString text = edit->toPlainText();
            if (text.size() > kCommentMax) {
                // setPlainText() fires textChanged again; the inner call finds 300 UTF-16 units at
                // most and skips this branch. It also puts the cursor at the start, hence the move
                // to the end.
                edit->setPlainText(text.left(kCommentMax));
                edit->moveCursor(QTextCursor::End);
            }
            // One to four lines.
            const int lines = std::clamp(int(edit->document()->size().height()), 1, 4);
            // A plain text document reports its height in lines, not pixels, wrapped lines
            // included. Six lines are held to 4, so with a line spacing of 16 the field is 4 * 16
            // + 24 = 88 high and the rest scrolls.
            edit->setFixedHeight(lines * edit->fontMetrics().lineSpacing() + kComposerPadding);
        });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Return is the main key and Enter the one on the keypad. Returning true keeps the press
        // from the edit, which would otherwise add a line break after the text was sent.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            m_send();
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_send;
};
} // namespace

// The total starts from the video's own count and stands until a reply carries one. It is read
// through m_video, which is declared earlier and so already set, since the argument has been moved
// from. `embedded` leaves out the handle and the close button, so closeRequested is emitted only
// in the sheet form.
VideoComments::VideoComments(VideoRef video, CountChanged onCount, const QString &focusId, bool embedded,
                             QWidget *parent)
    : QWidget(parent), m_video(std::move(video)), m_onCount(std::move(onCount)), m_focusId(focusId),
      m_embedded(embedded), m_total(int(m_video->comments()))
{
    setObjectName(QStringLiteral("videoComments"));
    const TamvoPalette &pal = AppTheme::instance()->palette();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, embedded ? 0 : 8, 0, 0);
    column->setSpacing(0);
    if (!embedded) {
        auto *handle = new QFrame(this);
        handle->setFixedSize(38, 4);
        handle->setStyleSheet(QStringLiteral("background:%1;border-radius:2px").arg(TamvoTheme::css(pal.border2)));
        column->addWidget(handle, 0, Qt::AlignHCenter);
    }
    auto *head = new QHBoxLayout;
    head->setContentsMargins(16, 10, 8, 10);
    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("commentsHeader"));
    m_header->setFont(TamvoTheme::display(15));
    m_header->setStyleSheet(QStringLiteral("color:%1").arg(TamvoTheme::css(pal.text)));
    head->addWidget(m_header, 1);
    if (!embedded) {
        auto *close = new VideoButton(VideoButton::Style::ctrl, QStringLiteral("commentsClose"), this);
        close->setGlyph(kCommentCloseGlyph);
        close->setColor(pal.text);
        close->setFixedSize(36, 36);
        connect(close, &QAbstractButton::clicked, this, &VideoComments::closeRequested);
        head->addWidget(close);
    }
    column->addLayout(head);
    column->addWidget(commentDivider(this, pal));

    auto *body = new QWidget(this);
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(body);
    m_scroll->setObjectName(QStringLiteral("commentsList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setStyleSheet(QStringLiteral("background:transparent"));
    auto *listInner = new QWidget;
    m_listColumn = new QVBoxLayout(listInner);
    m_listColumn->setContentsMargins(0, 4, 0, 4);
    m_listColumn->setSpacing(0);
    // This stretch stays the last item of the column for good: it holds a short list at the top,
    // and redraw() counts on it.
    m_listColumn->addStretch(1);
    m_scroll->setWidget(listInner);
    bodyColumn->addWidget(m_scroll);
    m_spinner = new LiveSpinner(body);
    bodyColumn->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_empty = new QLabel(t(QStringLiteral("Seja o primeiro a comentar.")), body);
    m_empty->setObjectName(QStringLiteral("commentsEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(QStringLiteral("color:%1").arg(TamvoTheme::css(pal.muted)));
    bodyColumn->addWidget(m_empty, 1);
    column->addWidget(body, 1);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &VideoComments::maybeLoadMore);

    column->addWidget(commentDivider(this, pal));
    auto *composeRow = new QHBoxLayout;
    composeRow->setContentsMargins(12, 8, 8, 8);
    m_composer = new QPlainTextEdit(this);
    m_composer->setObjectName(QStringLiteral("commentsComposer"));
    m_composer->setPlaceholderText(t(QStringLiteral("Adicione um comentário...")));
    m_composer->setTabChangesFocus(true);
    // The app's inputs are padded for a tall field; this one line needs less,
    // or its text (and hint) has no room left inside the frame.
    m_composer->setStyleSheet(QStringLiteral("QPlainTextEdit { padding: 3px 10px; }"));
    // The style sheet must be applied first, or the metrics on the next line could come from
    // another font.
    m_composer->ensurePolished();
    m_composer->setFixedHeight(m_composer->fontMetrics().lineSpacing() + kComposerPadding);
    new CommentComposerKeys(m_composer, [this] { send(); });
    composeRow->addWidget(m_composer, 1);
    auto *sendButton = new VideoButton(VideoButton::Style::ctrl, QStringLiteral("commentsSend"), this);
    sendButton->setGlyph(kCommentSendGlyph);
    sendButton->setColor(pal.orange);
    sendButton->setFixedSize(40, 40);
    connect(sendButton, &QAbstractButton::clicked, this, &VideoComments::send);
    m_sendButton = sendButton;
    composeRow->addWidget(m_sendButton);
    m_sendSpinner = new LiveSpinner(this);
    composeRow->addWidget(m_sendSpinner);
    column->addLayout(composeRow);

    if (embedded)
        commentFocusTarget() = m_composer;
    // The widgets redraw() touches all exist by now. m_loading starts true, so the spinner shows
    // before the first request is out.
    redraw();
    // The count and the rows' dates are composed here, so they are redrawn.
    Relabel::onChange(this, [this] { redraw(); });
    load();
}

VideoComments::~VideoComments() = default;

QWidget *VideoComments::focusTarget() { return commentFocusTarget(); }

// The distance is in pixels: with a maximum of 1000, a value of 801 asks for the next page and 800
// does not. Once there are rows, repeated calls while a page is on its way end in load()'s guard.
void VideoComments::maybeLoadMore()
{
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    if (bar->value() > bar->maximum() - kCommentNearEnd)
        load();
}

void VideoComments::load()
{
    // m_loading alone cannot stop a call here: it is already true at construction, so the first
    // load() would never get out. Once rows exist it keeps a second page request from running
    // beside the first.
    if (!m_more || (m_loading && !m_rows.isEmpty()))
        return;
    m_loading = true;
    ApiQuery query;
    // The first request may name a comment to put first; later ones page by the creation time of
    // the last row, sent back just as it came. A row appended out of date order would shift where
    // the next page begins.
    if (!m_rows.isEmpty())
        query.append({QStringLiteral("before"), m_rows.last().value(QStringLiteral("createdAt")).toVariant()});
    else if (!m_focusId.isEmpty())
        query.append({QStringLiteral("focus"), m_focusId});
    Api::get(Api::path(QStringLiteral("/video/{}/comments"), {m_video->id()}), query)
        ->then(this, [this](const ApiResult &reply) {
            if (!reply.ok()) {
                Message::error(this, reply.error());
                m_more = false; // no further page for the life of the list
            } else {
                const QJsonObject r = reply.value().toObject();
                QList<QJsonObject> page;
                for (const QJsonValue &row : r.value(QStringLiteral("rows")).toArray()) {
                    if (row.isObject())
                        page << row.toObject();
                }
                // The page is counted as the service sent it, so a first page
                // carrying the focused comment too does not end paging.
                m_more = page.size() >= kPage;
                // The focused row goes in ahead of the page, and its id is kept to drop the same
                // comment from this page and later ones. With it a full page of 30 leaves 31 rows,
                // or 30 when the page held it too.
                const QJsonValue focus = r.value(QStringLiteral("focus"));
                if (focus.isObject()) {
                    m_focusedId = commentIdOf(focus.toObject());
                    m_rows << focus.toObject();
                }
                for (const QJsonObject &row : std::as_const(page)) {
                    if (m_focusedId.isEmpty() || commentIdOf(row) != m_focusedId)
                        m_rows << row;
                }
                const QJsonValue total = r.value(QStringLiteral("total"));
                if (total.isDouble())
                    m_total = Json::wholeInt(total, 0);
            }
            m_loading = false;
            redraw();
        });
}

void VideoComments::send()
{
    // Text made of spaces and line breaks alone is not sent, and m_sending stops a second Return
    // while a post is running.
    const QString text = m_composer->toPlainText().trimmed();
    if (text.isEmpty() || m_sending)
        return;
    m_sending = true;
    redraw();
    Message::guard(this, Api::post(Api::path(QStringLiteral("/video/{}/comments"), {m_video->id()}),
                                   {{QStringLiteral("text"), text}}),
                   [this](bool ok, const QJsonValue &reply) {
                       m_sending = false;
                       if (ok) {
                           const QJsonObject r = reply.toObject();
                           if (r.value(QStringLiteral("comment")).isObject())
                               m_rows.prepend(r.value(QStringLiteral("comment")).toObject());
                           const QJsonValue total = r.value(QStringLiteral("comments"));
                           // The count in the reply wins over m_total + 1, which is passed as the
                           // fallback: from 4, that is 5.
                           m_total = Json::wholeInt(total, m_total + 1);
                           // Cleared only on success, so a text that was refused can be sent
                           // again.
                           m_composer->clear();
                       }
                       redraw();
                       if (m_onCount)
                           m_onCount(m_total);
                   });
}

void VideoComments::options(const QString &commentId)
{
    // The menu is asked for by id, since a row's position shifts with posts, deletes and blocks.
    // An id no longer in the list opens nothing.
    const auto at = std::find_if(m_rows.cbegin(), m_rows.cend(),
                                 [&commentId](const QJsonObject &r) { return commentIdOf(r) == commentId; });
    if (at == m_rows.cend())
        return;
    // Copied, because m_rows can change while the sheet is open and `at` would then dangle; the
    // callback below reads the comment from this copy.
    const QJsonObject row = *at;
    const QJsonObject author = row.value(QStringLiteral("author")).toObject();
    const QString authorId = commentAuthorId(row);
    const bool own = authorId == Json::id(Session::instance()->user().value(QStringLiteral("id")));
    auto *sheet = new BottomSheet(this);
    sheet->setObjectName(QStringLiteral("commentOptions"));
    videoSheetRow(sheet, kCommentCopyGlyph, t(QStringLiteral("Copiar texto")), QStringLiteral("copy"));
    // Delete is offered on the service's word, not on `own`; a missing field reads as false and
    // hides it.
    if (row.value(QStringLiteral("canDelete")).toBool())
        videoSheetRow(sheet, kCommentDeleteGlyph, t(QStringLiteral("Apagar comentário")), QStringLiteral("delete"), {},
                      true);
    if (!own)
        videoSheetRow(sheet, VideoIcons::flag, t(QStringLiteral("Bloquear ou denunciar")), QStringLiteral("report"));
    // The choice, and the replies after it, can come when this widget is gone, so the callbacks
    // test self before using it.
    QPointer<VideoComments> self(this);
    sheet->present([self, row, author, authorId, commentId](const QVariant &choice) {
        if (!self || !choice.isValid())
            return;
        const QString c = choice.toString();
        const QString text = row.value(QStringLiteral("text")).toString();
        if (c == QLatin1String("copy")) {
            QGuiApplication::clipboard()->setText(text);
            Message::show(self, t(QStringLiteral("Copiado!")));
        } else if (c == QLatin1String("report")) {
            Report::Where where;
            where.videoId = self->m_video->id();
            where.message = text;
            Report::showSafety(self, Format::safeText(author.value(QStringLiteral("nickname")).toString()), authorId,
                               where, [self, authorId](bool blocked) {
                                   if (!blocked || !self)
                                       return;
                                   // Takes out all loaded rows of the blocked author, not only the
                                   // one whose menu was open.
                                   self->m_rows.removeIf(
                                       [&authorId](const QJsonObject &r) { return commentAuthorId(r) == authorId; });
                                   self->redraw();
                               });
        } else if (c == QLatin1String("delete")) {
            Message::guard(self, Api::del(Api::path(QStringLiteral("/video/comment/{}"), {commentId})),
                           [self, commentId](bool ok, const QJsonValue &reply) {
                               if (!ok || !self)
                                   return;
                               self->removeRow(commentId);
                               const QJsonValue total = reply.toObject().value(QStringLiteral("comments"));
                               self->m_total = Json::wholeInt(total, self->m_total - 1);
                               self->redraw();
                               if (self->m_onCount)
                                   self->m_onCount(self->m_total);
                           });
        }
    });
}

void VideoComments::removeRow(const QString &id)
{
    m_rows.removeIf([&id](const QJsonObject &r) { return commentIdOf(r) == id; });
}

// Builds one row without a parent; insertWidget() in redraw() gives it one, and the next redraw()
// deletes it. The handlers hold the id and not the row's position, so they still find the right
// comment after m_rows has changed.
QWidget *VideoComments::rowWidget(const QJsonObject &row)
{
    const TamvoPalette &pal = AppTheme::instance()->palette();
    const QString id = commentIdOf(row);
    const QJsonObject author = row.value(QStringLiteral("author")).toObject();
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("comment_") + id);
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w, &QWidget::customContextMenuRequested, this, [this, id] { options(id); });
    // m_focusedId comes from the reply, not from the id asked for, so nothing is tinted when the
    // service did not send that comment. The attribute makes the row paint its style sheet
    // background, and the selector by object name keeps tint and border off the child widgets.
    if (id == m_focusedId) {
        w->setAttribute(Qt::WA_StyledBackground);
        QColor tint = TamvoPalette::pink();
        tint.setAlphaF(0.12);
        w->setStyleSheet(QStringLiteral("QWidget#comment_%1{background:%2;border-left:3px solid %3}")
                             .arg(id, TamvoTheme::css(tint), TamvoTheme::css(TamvoPalette::pink())));
    }
    auto *line = new QHBoxLayout(w);
    line->setContentsMargins(16, 8, 6, 8);
    line->setSpacing(10);
    LiveAvatar::Options avatar;
    avatar.nickname = author.value(QStringLiteral("nickname")).toString();
    avatar.pictureUrl = author.value(QStringLiteral("pictureUrl")).toString();
    avatar.username = author.value(QStringLiteral("username")).toString();
    avatar.userId = Json::id(author.value(QStringLiteral("id")));
    avatar.size = 34;
    line->addWidget(new LiveAvatar(avatar, w), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *meta = new QLabel(w);
    meta->setFont(AppTheme::body(12));
    meta->setStyleSheet(QStringLiteral("color:%1").arg(TamvoTheme::css(pal.muted)));
    const QString metaText = author.value(QStringLiteral("nickname")).toString() + QStringLiteral(" · ")
                             + Format::dateTime(row.value(QStringLiteral("createdAt")));
    // Cut to 260 pixels with an ellipsis, so a long nickname cannot widen the row, though it can
    // push the date out.
    meta->setText(QFontMetrics(meta->font()).elidedText(metaText, Qt::ElideRight, 260));
    texts->addWidget(meta);
    auto *text = new SafeText(row.value(QStringLiteral("text")).toString(), w);
    text->setObjectName(QStringLiteral("commentText"));
    texts->addWidget(text);
    line->addLayout(texts, 1);
    auto *more = new VideoButton(VideoButton::Style::ctrl, QStringLiteral("commentMore_") + id, w);
    more->setGlyph(kCommentMoreGlyph);
    more->setColor(pal.dim);
    more->setFixedSize(30, 30);
    connect(more, &QAbstractButton::clicked, this, [this, id] { options(id); });
    line->addWidget(more, 0, Qt::AlignTop);
    return w;
}

void VideoComments::redraw()
{
    m_header->setText(m_total == 1 ? t(QStringLiteral("1 comentário"))
                                   : t(QStringLiteral("{0} comentários"), {Format::compact(double(m_total))}));
    // The rows are rebuilt from the list; the scroll position stays.
    while (m_listColumn->count() > 1) {
        // takeAt() hands over the item, which does not own its widget, so both are deleted. With 3
        // rows the count is 4, and the loop stops at the stretch.
        QLayoutItem *item = m_listColumn->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < m_rows.size(); ++i)
        m_listColumn->insertWidget(i, rowWidget(m_rows.at(i)));
    // Just one of the three shows: the list when there are rows, else the spinner while loading,
    // else the empty text.
    const bool any = !m_rows.isEmpty();
    m_scroll->setVisible(any);
    m_spinner->setVisible(!any && m_loading);
    m_empty->setVisible(!any && !m_loading);
    m_sendButton->setVisible(!m_sending);
    m_sendSpinner->setVisible(m_sending);
}

void showVideoComments(QWidget *context, VideoRef video, VideoComments::CountChanged onCount, const QString &focusId,
                       std::function<void()> closed)
{
    auto *sheet = new BottomSheet(context);
    sheet->setObjectName(QStringLiteral("commentsSheet"));
    auto *comments = new VideoComments(std::move(video), std::move(onCount), focusId, false, sheet->panel());
    // Fixed at 68 % of the window's height at this moment, rounded down: a window 1010 high gives
    // 686.
    comments->setFixedHeight(int(context->window()->height() * kCommentSheetShare));
    sheet->body()->addWidget(comments);
    QObject::connect(comments, &VideoComments::closeRequested, sheet, &BottomSheet::dismiss);
    sheet->present([closed](const QVariant &) {
        if (closed)
            closed();
    });
}

} // namespace tamvo::app
