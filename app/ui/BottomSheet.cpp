/*
 * Covers a window with a dim layer and docks a panel to its bottom edge for the caller to fill.
 * The sheet stays hidden after construction; the caller adds widgets to the body, then calls
 * present(), which measures, shows and focuses it. From then on event filters on the window and
 * the panel keep the position right, while taps on the dim layer, Escape and the caller's own code
 * end in closeWith(), which reports one value and schedules the deletion.
 */
#include "ui/BottomSheet.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
// The sheet's own surface: bg2 with rounded top corners.
class SheetPanel : public QWidget {
public:
    using QWidget::QWidget;
    // Left invalid, it gives way to the palette's bg2, looked up at each paint.
    QColor color;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = 24;
        QPainterPath path;
        const QRectF box = rect();
        path.moveTo(box.left(), box.bottom());
        path.lineTo(box.left(), box.top() + r);
        path.quadTo(box.topLeft(), {box.left() + r, box.top()});
        path.lineTo(box.right() - r, box.top());
        path.quadTo(box.topRight(), {box.right(), box.top() + r});
        path.lineTo(box.bottomRight());
        path.closeSubpath();
        p.fillPath(path, color.isValid() ? color : TamvoPalette::of(this).bg2);
    }
    void mouseReleaseEvent(QMouseEvent *e) override { e->accept(); }
};
} // namespace

BottomSheet::BottomSheet(QWidget *context, int maxWidth)
    : QWidget(context ? context->window() : nullptr), m_maxWidth(maxWidth)
{
    setObjectName(QStringLiteral("bottomSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    m_panel = new SheetPanel(this);
    m_panel->setObjectName(QStringLiteral("sheetPanel"));
    m_body = new QVBoxLayout(m_panel);
    m_body->setContentsMargins(Tokens::spaceLg, Tokens::spaceMd, Tokens::spaceLg, Tokens::spaceLg);
    m_body->setSpacing(Tokens::spaceSm);
    m_panel->installEventFilter(this);
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    // An explicit hide keeps the sheet from appearing along with its parent before present() runs.
    hide();
}

void BottomSheet::setPanelColor(const QColor &color)
{
    static_cast<SheetPanel *>(m_panel)->color = color;
    m_panel->update();
}

void BottomSheet::closeWith(const QVariant &value)
{
    if (m_closed)
        return;
    // Set before the signal goes out, so a handler that closes the sheet again returns above and
    // finished is emitted once.
    m_closed = true;
    hide();
    emit finished(value);
    // Deferred, because a mouse or key handler of this sheet may still be on the stack.
    deleteLater();
}

void BottomSheet::present(std::function<void(const QVariant &)> done)
{
    connect(this, &BottomSheet::finished, this, [done = std::move(done)](const QVariant &value) {
        if (done)
            done(value);
    });
    place();
    show();
    raise();
    setFocus();
}

void BottomSheet::place()
{
    QWidget *w = parentWidget();
    if (!w)
        return;
    setGeometry(w->rect());
    // With the 560 limit, a window 1000 wide puts the panel at x = 220; one 400 wide gives it the
    // full width at x = 0.
    const int width = std::min(w->width(), m_maxWidth);
    m_panel->setFixedWidth(width);
    // The layout answers -1 when no item's height depends on its width; the size hint then
    // decides.
    const int wanted = m_panel->layout()->heightForWidth(width) > 0 ? m_panel->layout()->heightForWidth(width)
                                                                    : m_panel->sizeHint().height();
    const int height = std::min(std::max(wanted, m_panel->minimumSizeHint().height()), int(w->height() * m_maxHeightFactor));
    m_panel->setGeometry((w->width() - width) / 2, w->height() - height, width, height);
}

bool BottomSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    // Queued, so the panel is not resized in the middle of delivering its own layout request.
    if (watched == m_panel && event->type() == QEvent::LayoutRequest && isVisible())
        QMetaObject::invokeMethod(this, [this] { place(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void BottomSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), LiveColors::scrim);
}

void BottomSheet::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_panel->geometry().contains(event->position().toPoint()))
        dismiss();
}

void BottomSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        dismiss();
    else
        QWidget::keyPressEvent(event);
}

} // namespace tamvo::app
