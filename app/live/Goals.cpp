/*
 * Paints a streamer's gift goals as a foldable panel over the video and edits them in a bottom
 * sheet. The panel keeps the last list it was given and derives its size, its hit testing and its
 * drawing from the same row constants; a tap on a row hands that goal's gift to the callback. The
 * editor holds one row per goal, each with a text field that outlives the widgets around it, and
 * every change of state ends in redraw(), which rebuilds the rows and the picker. Saving checks
 * all targets, sends the whole list and closes the sheet on success.
 */
#include "live/Goals.h"

#include "core/Api.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "live/GiftCatalog.h"
#include "live/GiftImage.h"
#include "live/LiveIcons.h"
#include "ui/Message.h"
#include "ui/Theme.h"
#include "ui/UiButtons.h"
#include "ui/UiText.h"
#include "wallet/WalletUi.h"

#include <QAction>
#include <QGridLayout>
#include <QIcon>
#include <QPixmap>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tamvo::app {

namespace {

// Header and row heights are shared by sizeHint(), mouseReleaseEvent() and paintEvent(). Change
// them here and not in one of those methods, or taps will land on a different goal than the one
// drawn.
constexpr int kGoalsHeader = 30;
constexpr int kGoalsRow = 36;
constexpr int kGoalsPad = 8;
constexpr char16_t kGoalsArrowUp = 0xe5ce;   // expand_less
constexpr char16_t kGoalsArrowDown = 0xe5cf; // expand_more
constexpr char16_t kGoalsCheck = 0xe86c;     // check_circle
constexpr char16_t kGoalsAdd = 0xe145;
constexpr int kGoalsPickerColumns = 4;
constexpr qreal kGoalsPickerRatio = 0.85;

// The glyph is a character of the icon font, sized by the height of the box. It leaves its own
// font and pen on the painter, so callers set theirs again before drawing text.
void paintGoalsGlyph(QPainter &p, const QRectF &box, char16_t glyph, const QColor &color)
{
    QFont icons = AppTheme::icon(int(box.height()));
    p.setFont(icons);
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, QString(glyph));
}

} // namespace

GoalsPanel::GoalsPanel(const QJsonArray &goals, std::function<void(const QJsonObject &)> onTap, QWidget *parent)
    : QWidget(parent), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("goalsPanel"));
    setGoals(goals);
}

// An empty list is let past the equality check on purpose: m_goals starts out empty, so a panel
// built without goals would otherwise return early and never be hidden.
void GoalsPanel::setGoals(const QJsonArray &goals)
{
    const auto maps = Json::maps(goals);
    // The room hands its goals on every redraw: only a change lays out again.
    if (maps == m_goals && !m_goals.isEmpty())
        return;
    m_goals = maps;
    setVisible(!m_goals.isEmpty());
    updateGeometry();
    adjustSize();
    update();
}

// A goal may carry the full gift or just its GiftId. The second form becomes an object with
// nothing but an id, so callers can pass either to the painting and naming helpers.
QJsonObject GoalsPanel::giftOf(const QJsonObject &goal)
{
    const QJsonValue gift = goal.value(QStringLiteral("gift"));
    if (gift.isObject())
        return gift.toObject();
    return QJsonObject{{QStringLiteral("id"), goal.value(QStringLiteral("GiftId"))}};
}

int GoalsPanel::countOf(const QJsonObject &goal)
{
    return Json::wholeInt(goal.value(QStringLiteral("count")), 0);
}

int GoalsPanel::targetOf(const QJsonObject &goal)
{
    return Json::wholeInt(goal.value(QStringLiteral("target")), 1);
}

// A target of zero or less counts as full, which also avoids dividing by zero. Otherwise 7 of 10
// gives 0.7, and 12 of 10 gives 1.2, clamped to 1.0 so the bar stays inside its track.
qreal GoalsPanel::fillOf(const QJsonObject &goal)
{
    const int target = targetOf(goal);
    if (target <= 0)
        return 1.0;
    return std::clamp(qreal(countOf(goal)) / target, 0.0, 1.0);
}

int GoalsPanel::doneCount() const
{
    return int(std::count_if(m_goals.begin(), m_goals.end(), [](const QJsonObject &g) { return doneOf(g); }));
}

// The state flips first because adjustSize() takes the new height from sizeHint(), which reads
// m_expanded.
void GoalsPanel::toggle()
{
    m_expanded = !m_expanded;
    updateGeometry();
    adjustSize();
    update();
}

// Folded, the panel is just its header, 30 high. Unfolded with three goals it is 30 + 3 * 36 + 4 =
// 142, the last 4 being half the padding under the final row.
QSize GoalsPanel::sizeHint() const
{
    if (m_goals.isEmpty())
        return {0, 0};
    return {panelWidth, kGoalsHeader + (m_expanded ? int(m_goals.size()) * kGoalsRow + kGoalsPad / 2 : 0)};
}

void GoalsPanel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int y = int(event->position().y());
    if (y < kGoalsHeader) {
        toggle();
        return;
    }
    // With the header already handled, y = 70 gives (70 - 30) / 36 = 1, the second goal. The strip
    // under the last row can divide to an index past the end, which the bounds check below drops.
    const int index = (y - kGoalsHeader) / kGoalsRow;
    if (m_expanded && m_onTap && index >= 0 && index < m_goals.size())
        m_onTap(giftOf(m_goals.at(index)));
}

void GoalsPanel::paintEvent(QPaintEvent *)
{
    if (m_goals.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards on each side keeps the one-pixel outline within the widget; drawn on
    // the bare rect, its outer half would be cut off.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor(255, 255, 255, 31), 1));
    p.setBrush(QColor(0, 0, 0, 107));
    p.drawRoundedRect(box, 16, 16);

    paintGoalsGlyph(p, QRectF(kGoalsPad + 2, 7, 16, 16), LiveIcons::flag, LiveColors::gold);
    p.setFont(AppTheme::body(12, QFont::ExtraBold));
    p.setPen(Qt::white);
    p.drawText(QRectF(kGoalsPad + 24, 0, width() - 60, kGoalsHeader), Qt::AlignVCenter | Qt::AlignLeft,
               t(QStringLiteral("Metas {0}/{1}"), {doneCount(), int(m_goals.size())}));
    paintGoalsGlyph(p, QRectF(width() - kGoalsPad - 18, 6, 18, 18), m_expanded ? kGoalsArrowUp : kGoalsArrowDown,
                    Qt::white);
    if (!m_expanded)
        return;
    for (int i = 0; i < m_goals.size(); ++i) {
        const QJsonObject &goal = m_goals.at(i);
        const qreal top = kGoalsHeader + i * kGoalsRow;
        const QJsonObject gift = giftOf(goal);
        GiftImage::paint(p, QRectF(kGoalsPad, top + 5, 26, 26), gift);
        const qreal left = kGoalsPad + 32;
        const bool done = doneOf(goal);
        // The count shown is capped at the target, so the text can't read more than full. A
        // reached goal has no text and reserves 16 pixels for the check mark instead.
        const QString tail = done ? QString()
                                  : QString::number(std::min(countOf(goal), targetOf(goal))) + QLatin1Char('/')
                                        + QString::number(targetOf(goal));
        const QFont tailFont = AppTheme::body(11, QFont::Bold);
        const qreal tailWidth = done ? 16 : QFontMetricsF(tailFont).horizontalAdvance(tail);
        // Name and track end where the tail begins, less a gap of 6. The tail is therefore
        // measured before the name is elided, and a longer count such as 250/1000 shortens both.
        const qreal right = width() - kGoalsPad - tailWidth - 6;
        QFont nameFont = AppTheme::body(11.5, QFont::Bold);
        p.setFont(nameFont);
        p.setPen(Qt::white);
        const QString name = QFontMetricsF(nameFont).elidedText(GiftCatalog::nameOf(gift), Qt::ElideRight, right - left);
        p.drawText(QRectF(left, top + 3, right - left, 16), Qt::AlignLeft | Qt::AlignVCenter, name);
        const QRectF track(left, top + 23, right - left, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 31));
        p.drawRoundedRect(track, 2, 2);
        p.setBrush(done ? LiveColors::green : TamvoPalette::pink());
        p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * fillOf(goal), 4), 2, 2);
        if (done) {
            paintGoalsGlyph(p, QRectF(width() - kGoalsPad - 16, top + 10, 16, 16), kGoalsCheck, LiveColors::green);
        } else {
            p.setFont(tailFont);
            p.setPen(QColor(255, 255, 255, 179));
            p.drawText(QRectF(width() - kGoalsPad - tailWidth, top, tailWidth, kGoalsRow),
                       Qt::AlignVCenter | Qt::AlignRight, tail);
        }
    }
}

// Presents the sheet at once and lets the catalogue follow, so the rows can be edited while it
// loads. The reply goes through a QPointer and isClosed(), since the sheet may be gone or on its
// way out by then.
GoalsEditor *GoalsEditor::open(QWidget *context, const QJsonArray &goals, const QString &liveId,
                               std::function<void()> closed)
{
    auto *editor = new GoalsEditor(context, goals, liveId);
    editor->present([closed](const QVariant &) {
        if (closed)
            closed();
    });
    QPointer<GoalsEditor> self(editor);
    GiftCatalog::load(editor, [self](const ApiResult &r) {
        if (!self || self->isClosed() || !r.ok())
            return;
        QList<QJsonObject> gifts;
        for (const QJsonValue &gift : r.value().toArray())
            gifts << gift.toObject();
        // Cheapest first. The sort is stable, so gifts of equal price keep the order in which the
        // catalogue lists them.
        std::stable_sort(gifts.begin(), gifts.end(), [](const QJsonObject &a, const QJsonObject &b) {
            return Json::wholeInt(a.value(QStringLiteral("coins")), 0) < Json::wholeInt(b.value(QStringLiteral("coins")), 0);
        });
        QJsonArray sorted;
        for (const QJsonObject &gift : gifts)
            sorted.append(gift);
        self->m_catalogue = sorted;
        self->redraw();
    });
    return editor;
}

GoalsEditor::GoalsEditor(QWidget *context, const QJsonArray &goals, const QString &liveId)
    : BottomSheet(context), m_liveId(liveId)
{
    setObjectName(QStringLiteral("goalsEditor"));
    setPanelColor(LiveColors::sheet);
    auto *title = new TextView(t(QStringLiteral("Metas de presentes")), panel());
    title->setObjectName(QStringLiteral("goalsEditorTitle"));
    title->setTextFont(TamvoTheme::display(18));
    title->setRole(ColorRole::white);
    body()->addWidget(title);
    auto *hint = new TextView(t(QStringLiteral("Escolha até 4 presentes e quantos quer receber. Quem assiste vê o "
                                               "andamento e pode enviar tocando na meta.")),
                              panel());
    hint->setTextFont(AppTheme::body(13));
    hint->setRole(ColorRole::custom, LiveColors::grey);
    body()->addWidget(hint);
    m_rowsBox = new QWidget(panel());
    m_rowsBox->setObjectName(QStringLiteral("goalsRows"));
    auto *rows = new QVBoxLayout(m_rowsBox);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(6);
    body()->addWidget(m_rowsBox);
    m_pickerBox = new QWidget(panel());
    m_pickerBox->setObjectName(QStringLiteral("goalsPicker"));
    new QVBoxLayout(m_pickerBox);
    m_pickerBox->layout()->setContentsMargins(0, 0, 0, 0);
    body()->addWidget(m_pickerBox);
    m_save = new GradientButton(t(QStringLiteral("Salvar metas")), [this] { save(); }, panel());
    m_save->setObjectName(QStringLiteral("goalsSave"));
    m_save->setIconGlyph(LiveIcons::flag);
    m_save->setExpand(true);
    body()->addWidget(m_save);
    // Fields are created without a parent here; the redraw() below puts each one into its line.
    // Until then nothing but the row refers to them.
    for (const QJsonObject &goal : Json::maps(goals)) {
        const QJsonValue target = goal.value(QStringLiteral("target"));
        const QString text = QString::number(Json::wholeInt(target, 1));
        m_rows.append({GoalsPanel::giftOf(goal), nullptr});
        m_rows.last().field = new QLineEdit(text);
    }
    redraw();
}

void GoalsEditor::openPicker()
{
    m_picking = true;
    redraw();
}

// Ids are compared as text through Json::id. A gift that is already listed, or a full list,
// changes nothing and leaves the picker open; a gift that is accepted starts with a target of 10
// and closes it.
void GoalsEditor::add(const QJsonObject &gift)
{
    const QString id = Json::id(gift.value(QStringLiteral("id")));
    const bool present = std::any_of(m_rows.begin(), m_rows.end(), [&id](const Row &row) {
        return Json::id(row.gift.value(QStringLiteral("id"))) == id;
    });
    if (present || m_rows.size() >= maxGoals)
        return;
    m_rows.append({gift, new QLineEdit(QStringLiteral("10"))});
    m_picking = false;
    redraw();
}

void GoalsEditor::remove(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // The row leaves m_rows before the redraw, so its field isn't carried over to the new lines.
    // Deleting it later is fine even if its old line goes first, because Qt drops pending events
    // of a destroyed object.
    m_rows.takeAt(row).field->deleteLater();
    redraw();
}

namespace {
// Text that isn't a number, including an empty field, reads as 1 and so passes the minimum. A
// typed 0 or -5 parses and is returned as it stands, for save() to refuse.
int goalsTargetOf(const QLineEdit *field)
{
    bool ok = false;
    const int target = field->text().trimmed().toInt(&ok);
    return ok ? target : 1;
}
} // namespace

// Sends ids and targets in row order and leaves the counts out. With no rows the array is empty,
// which save() reports as the goals having been removed.
QJsonArray GoalsEditor::goalsToSend() const
{
    QJsonArray goals;
    for (const Row &row : m_rows)
        goals.append(QJsonObject{{QStringLiteral("GiftId"), row.gift.value(QStringLiteral("id"))},
                                 {QStringLiteral("target"), goalsTargetOf(row.field)}});
    return goals;
}

void GoalsEditor::save()
{
    if (m_busy)
        return;
    // A goal of no gifts would show as reached at once.
    bool refused = false;
    // Runs through all rows instead of stopping at the first bad one, so each gets its own mark.
    // Targets of 5, 0 and 20 mark just the second, and an earlier mark is cleared once its field
    // has been corrected.
    for (Row &row : m_rows) {
        row.refused = goalsTargetOf(row.field) < 1;
        refused = refused || row.refused;
    }
    if (refused) {
        redraw();
        return;
    }
    // Set before the request goes out, so a second click on the button returns at the top. The
    // reply lifts it again on success and on failure, and a failure leaves the sheet open with its
    // rows for another try.
    m_busy = true;
    m_save->setBusy(true);
    const QJsonArray goals = goalsToSend();
    QPointer<GoalsEditor> self(this);
    Message::guard(this, Api::put(Api::path(QStringLiteral("/live/{}/goals"), {m_liveId}), {{QStringLiteral("goals"), goals}}),
                   [self, goals](bool ok, const QJsonValue &) {
                       if (!self || self->isClosed())
                           return;
                       self->m_busy = false;
                       self->m_save->setBusy(false);
                       if (!ok)
                           return;
                       // The parent is read before the sheet closes, because the message has to
                       // appear on the page that stays behind. The captured `goals` picks the
                       // wording by what was sent, even if rows were edited in the meantime.
                       QWidget *area = self->parentWidget();
                       self->closeWith(true);
                       Message::show(area, goals.isEmpty() ? t(QStringLiteral("Metas removidas."))
                                                           : t(QStringLiteral("Metas salvas!")));
                   });
}

// Rebuilds everything from m_rows, m_picking and m_catalogue, so callers change those first and
// then call this. The text fields are the one part that is reused, which keeps what the user has
// typed.
void GoalsEditor::redraw()
{
    auto *rows = static_cast<QVBoxLayout *>(m_rowsBox->layout());
    // The fields live on with their rows.
    for (const Row &row : m_rows)
        row.field->setParent(nullptr);
    // Has to follow the detaching above: a field still parented to its old line would be destroyed
    // along with it, leaving a dangling pointer in m_rows.
    clearLayout(rows);
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows.at(i);
        auto *line = new QWidget(m_rowsBox);
        line->setObjectName(QStringLiteral("goalsRow"));
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        layout->addWidget(new GiftImage(row.gift, 32, line), 0, Qt::AlignVCenter);
        auto *name = new TextView(GiftCatalog::nameOf(row.gift), line);
        name->setObjectName(QStringLiteral("goalsRowName"));
        name->setTextFont(AppTheme::body(14, QFont::Bold));
        name->setRole(ColorRole::white);
        name->setMaxLines(1);
        layout->addWidget(name, 1, Qt::AlignVCenter);
        QLineEdit *field = row.field;
        field->setParent(line);
        // Changing a widget's parent hides it, so a reused field needs an explicit show() after
        // each move.
        field->show();
        field->setObjectName(QStringLiteral("goalsTarget"));
        field->setPlaceholderText(t(QStringLiteral("Quantos")));
        field->setMaxLength(4);
        field->setAlignment(Qt::AlignCenter);
        field->setInputMethodHints(Qt::ImhDigitsOnly);
        field->setFixedWidth(86);
        field->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: rgba(255,255,255,14); border: 1px "
                                            "solid %1; border-radius: 10px; padding: 6px; }")
                                 .arg(row.refused ? TamvoPalette::brandRed().name() : TamvoTheme::css(LiveColors::hairline)));
        // The field survives redraws and keeps its actions, so the mark is added once. Without
        // this check each redraw would put another "x" in front of the number.
        if (field->actions().isEmpty()) {
            // The "x" before the number, drawn as the field's leading icon.
            QPixmap mark(16, 16);
            mark.fill(Qt::transparent);
            QPainter p(&mark);
            p.setPen(LiveColors::grey);
            p.setFont(AppTheme::body(13, QFont::Bold));
            p.drawText(mark.rect(), Qt::AlignCenter, QStringLiteral("x"));
            p.end();
            field->addAction(new QAction(QIcon(mark), QString(), field), QLineEdit::LeadingPosition);
        }
        layout->addWidget(field);
        auto *remove = new QPushButton(QString(LiveIcons::close), line);
        remove->setObjectName(QStringLiteral("goalsRemove"));
        remove->setToolTip(t(QStringLiteral("Tirar")));
        remove->setFlat(true);
        QFont icons = AppTheme::icon(18);
        remove->setFont(icons);
        remove->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(LiveColors::grey.name()));
        // The row is looked up by its field at the moment of the click, so the button doesn't
        // depend on an index that was right when it was built.
        connect(remove, &QPushButton::clicked, this, [this, field] {
            for (int j = 0; j < m_rows.size(); ++j)
                if (m_rows.at(j).field == field) {
                    // `this->` is needed because the local button named remove hides the method.
                    // The return that follows matters too: the call has just changed the list
                    // being walked.
                    this->remove(j);
                    return;
                }
        });
        layout->addWidget(remove);
        rows->addWidget(line);
        line->show();
        if (row.refused) {
            auto *message = new TextView(t(QStringLiteral("Mínimo {0}"), {1}), m_rowsBox);
            message->setObjectName(QStringLiteral("goalsTargetError"));
            message->setTextFont(AppTheme::body(12, QFont::DemiBold));
            message->setRole(ColorRole::custom, TamvoPalette::brandRed());
            message->setAlignment(Qt::AlignRight);
            rows->addWidget(message);
            message->show();
        }
    }
    // The button goes away when the list is full and while the picker is open. Removing a row from
    // a full list brings it back through the redraw.
    if (m_rows.size() < maxGoals && !m_picking) {
        auto *add = new QPushButton(QString(QChar(kGoalsAdd)) + QStringLiteral("  ") + t(QStringLiteral("Adicionar meta")),
                                    m_rowsBox);
        add->setObjectName(QStringLiteral("goalsAdd"));
        add->setFlat(true);
        add->setCursor(Qt::PointingHandCursor);
        add->setStyleSheet(QStringLiteral("color: %1; font-weight: 800; text-align: left;").arg(LiveColors::gold.name()));
        connect(add, &QPushButton::clicked, this, &GoalsEditor::openPicker);
        rows->addWidget(add);
    }

    auto *picker = static_cast<QVBoxLayout *>(m_pickerBox->layout());
    clearLayout(picker);
    m_pickerBox->setVisible(m_picking);
    if (!m_picking)
        return;
    // Reached when the picker is opened before the catalogue has arrived. The callback in open()
    // stores the list and redraws, which puts the grid in the spinner's place.
    if (!m_catalogue) {
        auto *spinner = new Spinner(24, m_pickerBox);
        spinner->setObjectName(QStringLiteral("goalsPickerLoading"));
        picker->addWidget(spinner, 0, Qt::AlignHCenter);
        return;
    }
    auto *scroll = new QScrollArea(m_pickerBox);
    scroll->setObjectName(QStringLiteral("goalsPickerScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *grid = new QWidget(scroll);
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const int width = std::max(200, panel()->width() - 2 * Tokens::spaceLg - 12);
    // Four columns have three gaps of 8 between them. A width of 424 gives tiles of (424 - 24) / 4
    // = 100 by int(100 / 0.85) = 117; the floor of 200 above still gives 44 by 51.
    const int tileWidth = (width - 3 * 8) / kGoalsPickerColumns;
    const QSize tileSize(tileWidth, int(tileWidth / kGoalsPickerRatio));
    int i = 0;
    for (const QJsonValue &value : *m_catalogue) {
        const QJsonObject gift = value.toObject();
        auto *tile = new QPushButton(grid);
        tile->setObjectName(QStringLiteral("goalsPick_") + Json::id(gift.value(QStringLiteral("id"))));
        tile->setFixedSize(tileSize);
        tile->setCursor(Qt::PointingHandCursor);
        tile->setStyleSheet(QStringLiteral("QPushButton { background: rgba(255,255,255,10); border: 1px solid "
                                           "rgba(255,255,255,24); border-radius: 14px; }"));
        auto *column = new QVBoxLayout(tile);
        column->setContentsMargins(4, 8, 4, 6);
        column->addStretch(1);
        auto *image = new GiftImage(gift, 32, tile);
        // The picture and the name let the mouse through, so a press anywhere on the tile reaches
        // the button beneath them.
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(image, 0, Qt::AlignHCenter);
        auto *name = new TextView(GiftCatalog::nameOf(gift), tile);
        name->setTextFont(AppTheme::body(11.5, QFont::Bold));
        name->setRole(ColorRole::white);
        name->setMaxLines(1);
        name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(name);
        column->addStretch(1);
        connect(tile, &QPushButton::clicked, this, [this, gift] { add(gift); });
        layout->addWidget(tile, i / kGoalsPickerColumns, i % kGoalsPickerColumns);
        ++i;
    }
    // The scroll area takes ownership of the grid. Qt wants the widget's layout in place before
    // this call, so it comes after the tiles.
    scroll->setWidget(grid);
    // Division rounded up: 9 gifts need (9 + 3) / 4 = 3 rows, 8 need 2, and an empty catalogue
    // needs none.
    const int rowsNeeded = (i + kGoalsPickerColumns - 1) / kGoalsPickerColumns;
    const int needed = rowsNeeded * (tileSize.height() + 8);
    const int limit = window() ? int(window()->height() * 0.32) : needed;
    // Grows with the rows up to about a third of the window, then scrolls, but a tall enough grid
    // keeps at least one tile's height. Three rows of 117 + 8 need 375: a window 800 high allows
    // 256, while one 300 high would allow 96 and gets 117.
    scroll->setFixedHeight(std::min(needed, std::max(tileSize.height(), limit)));
    picker->addWidget(scroll);
}

} // namespace tamvo::app
