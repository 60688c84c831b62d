/*
 * Shared parts of the wallet pages: readers for loose JSON values, the QR image, the page base
 * class with its scroll area, and small widgets. A page is opened with openWalletPage() and ends
 * through finish(), which stores a result and takes the page off the navigator. The result travels
 * on when the page is destroyed: the destructor emits closed, and the opener's callback runs from
 * there. While a page is open, setContent() swaps its body and keeps the scroll position.
 */
#include "wallet/WalletUi.h"

#include "App.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Platform.h"
#include "engine/platform/UrlLauncher.h"
#include "ui/Message.h"
#include "ui/Navigator.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <qrencode.h>

namespace tamvo::app {

// Null and missing values become an empty string, so callers can test for a missing key with
// isEmpty().
QString textOf(const QJsonValue &value)
{
    return value.isNull() || value.isUndefined() ? QString() : Format::plain(value);
}

// Tells a value that is no object apart from an empty object, which toObject() alone would not.
std::optional<QJsonObject> objectOf(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

TextView *walletText(const QString &name, const QString &text, const QFont &font, ColorRole role,
                     Qt::Alignment align, QWidget *parent)
{
    auto *v = new TextView(text, parent);
    v->setObjectName(name);
    v->setTextFont(font);
    v->setRole(role);
    v->setAlignment(align | Qt::AlignVCenter);
    return v;
}

// Returns a null image for empty text, or when the encoder fails, for example because the text is
// too long for a code. Version 0 lets the library pick the smallest code that fits.
QImage QrView::render(const QString &text, int size)
{
    if (text.isEmpty())
        return {};
    const QByteArray utf8 = text.toUtf8();
    QRcode *code = QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M);
    if (!code)
        return {};
    const int modules = code->width;
    // Whole pixels per module keep the edges crisp for a camera; the quiet
    // zone takes what is left.
    const int cell = std::max(1, size / (modules + 4));
    // For a size of 196 and 33 modules, cell is 196 / 37 = 5, the code covers 165 pixels and the
    // offset is 15. The 4 added modules leave at least two on each side unless cell was raised to
    // 1.
    const int offset = (size - cell * modules) / 2;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x11, 0x11, 0x11));
    // The lowest bit of a data byte says whether the module is dark; the other bits hold encoder
    // details and must be masked out.
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x)
            if (code->data[y * modules + x] & 1)
                p.drawRect(offset + x * cell, offset + y * cell, cell, cell);
    // The library hands the code over to the caller, and its data is read until the loop ends, so
    // it is freed only here.
    QRcode_free(code);
    return image;
}

// The image is made once, 24 pixels smaller than the widget, and paintEvent() draws it at (12,
// 12); the two numbers belong together.
QrView::QrView(const QString &text, int size, QWidget *parent)
    : QWidget(parent), m_text(text), m_size(size), m_image(render(text, size - 24))
{
    setObjectName(QStringLiteral("qrCode"));
    setFixedSize(size, size);
}

void QrView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), Tokens::radiusMd, Tokens::radiusMd);
    p.fillPath(box, Qt::white);
    if (!m_image.isNull())
        p.drawImage(QPoint(12, 12), m_image);
}

WalletPage::WalletPage(const QString &title, QWidget *parent) : QWidget(parent)
{
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("walletScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    auto *frame = new PageFrame(title, {}, m_scroll);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(frame);
}

// Emitting here reports every way a page can end, not only finish(). The subclass part is already
// destroyed at this point, so a listener must not use the page as its subclass.
WalletPage::~WalletPage()
{
    emit closed(m_result);
}

// Takes over the content. takeWidget() hands the old frame back without deleting it, so it has to
// be disposed of here. It goes through deleteLater() because a redraw may be triggered by a button
// inside that very frame.
void WalletPage::setContent(QWidget *content)
{
    const int at = m_scroll->verticalScrollBar()->value();
    QWidget *old = m_scroll->takeWidget();
    // The new frame first: the content may be the old frame's child.
    m_scroll->setWidget(new Contained(content, Tokens::containedWidth));
    if (old) {
        old->hide();
        old->deleteLater();
    }
    // The scroll bar limits the value to its range, so shorter content ends up at its own bottom.
    m_scroll->verticalScrollBar()->setValue(at);
}

// The first call decides the result; later ones are ignored. The result must be stored before the
// page is popped, as the destructor reads it.
void WalletPage::finish(const QVariant &result)
{
    if (m_finishing)
        return;
    m_finishing = true;
    m_result = result;
    Navigator *nav = walletNavigator(this);
    if (nav && nav->indexOf(this) >= 0) {
        // Pages opened over this one go with it.
        while (nav->count() > 1 && nav->widget(nav->count() - 1) != this)
            nav->pop();
        nav->pop();
    } else {
        // A page outside the navigator deletes itself, and its destructor still emits closed.
        deleteLater();
    }
}

Navigator *walletNavigator(QWidget *place)
{
    Navigator *nav = Navigator::nearest(place);
    return nav ? nav : App::navigator();
}

// Takes ownership of the page in either case: without a navigator it is deleted and done is not
// called. Otherwise done runs at most once, when the page ends, and not at all if the context
// widget is gone by then.
void openWalletPage(QWidget *context, QWidget *page, std::function<void(const QVariant &)> done)
{
    Navigator *nav = walletNavigator(context);
    if (!nav) {
        delete page;
        return;
    }
    if (done) {
        QPointer<QWidget> screen(context);
        // The lambda is copied into two connections, so the flag is shared. A WalletPage emits
        // closed with its result first, and the destroyed signal that follows finds the flag set.
        // Other widgets have only destroyed, which passes an empty result.
        auto once = std::make_shared<bool>(false);
        auto finish = [screen, done, once](const QVariant &result) {
            if (*once)
                return;
            *once = true;
            if (screen)
                done(result);
        };
        // The signal comes from the destructor of the same object that serves as receiver, so a
        // queued call would be discarded; it has to be direct.
        if (auto *wallet = qobject_cast<WalletPage *>(page))
            QObject::connect(wallet, &WalletPage::closed, wallet, finish, Qt::DirectConnection);
        QObject::connect(page, &QObject::destroyed, [finish] { finish(QVariant()); });
    }
    nav->push(page);
}

namespace WalletUi {

QWidget *priceHeader(const QString &price, const QString &line, int size)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("priceHeader"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, Tokens::spaceSm, 0, Tokens::spaceSm);
    col->setSpacing(Tokens::spaceXs);
    col->addWidget(walletText(QStringLiteral("price"), price, AppTheme::display(size), ColorRole::text, Qt::AlignHCenter));
    col->addWidget(walletText(QStringLiteral("priceLine"), line, AppTheme::body(Tokens::textMd), ColorRole::muted,
                              Qt::AlignHCenter));
    return box;
}

QWidget *waitingLine()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("waitingLine"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, Tokens::spaceSm, 0, Tokens::spaceSm);
    row->addStretch(1);
    row->addWidget(new Spinner(16, box));
    row->addWidget(walletText(QStringLiteral("waitingText"), t(QStringLiteral("Esperando o pagamento...")),
                              AppTheme::body(Tokens::textMd), ColorRole::muted));
    row->addStretch(1);
    return box;
}

void copy(QWidget *context, const QString &text, const QString &notice)
{
    QGuiApplication::clipboard()->setText(text);
    Message::show(context, notice);
}

bool openOutside(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return false;
    UrlLauncher *urls = Platform::urls();
    return urls && urls->open(url);
}

namespace {
// Keeps a code view `lines` lines high in the font it ends up with: the
// theme's style sheet gives it its size after it is built, and a height
// measured before cut the code with a scroll bar.
class CodeHeight : public QObject {
public:
    // The view is the parent, so this object lives exactly as long as the view it watches unless
    // deleted earlier.
    CodeHeight(QTextEdit *view, int lines) : QObject(view), m_view(view), m_lines(lines)
    {
        view->installEventFilter(this);
        fit();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Polish || type == QEvent::StyleChange || type == QEvent::FontChange || type == QEvent::Show)
            fit();
        // The event is only observed; returning true would keep it from the view.
        return false;
    }

private:
    // As tall as the document lays out the lines in the view's font: the
    // font's line spacing is not the document's, and the difference showed a
    // scroll bar on a code that fits.
    void fit()
    {
        QTextDocument sample;
        sample.setDocumentMargin(0);
        sample.setDefaultFont(m_view->font());
        // For 3 lines the sample is three rows of "0", whose measured height is then rounded up so
        // that no fraction of a pixel is cut.
        sample.setPlainText(QStringList(m_lines, QStringLiteral("0")).join(QLatin1Char('\n')));
        const QMargins margins = m_view->contentsMargins();
        const int height = int(std::ceil(sample.size().height())) + m_view->frameWidth() * 2 + margins.top()
                           + margins.bottom();
        // A height already in place is not set again, which avoids a needless layout pass on each
        // of the watched events.
        if (m_view->minimumHeight() != height || m_view->maximumHeight() != height)
            m_view->setFixedHeight(height);
    }

    QTextEdit *m_view;
    int m_lines;
};
} // namespace

QWidget *selectableCode(const QString &name, const QString &code, int lines)
{
    auto *view = new QTextEdit;
    view->setObjectName(name);
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setFrameShape(QFrame::NoFrame);
    // Payment codes can be long runs without spaces, so lines may break at any character. Text
    // beyond the given number of lines scrolls vertically.
    view->setWordWrapMode(QTextOption::WrapAnywhere);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFont(AppTheme::body(Tokens::textSm));
    view->setPlainText(code);
    view->viewport()->setAutoFillBackground(false);
    view->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; padding: 0; margin: 0; }"));
    // Must stay equal to the margin of the sample document in fit(), or the computed height no
    // longer matches the text.
    view->document()->setDocumentMargin(0);
    // Owned by the view, so no pointer is kept.
    new CodeHeight(view, lines);
    return view;
}

QString coinsText(const QJsonValue &coins)
{
    return t(QStringLiteral("{0} moedas"), {Format::coins(coins)});
}

} // namespace WalletUi

} // namespace tamvo::app
