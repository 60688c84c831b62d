#pragma once

#include "ui/UiBase.h"
#include "ui/UiButtons.h"

#include <QJsonObject>
#include <QVariant>
#include <functional>
#include <optional>

class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace tamvo::app {

class Navigator;
class TextView;

// Glyphs of the wallet's pages (Material icon font).
namespace WalletIcons {
inline constexpr char16_t coin = 0xe263;      // monetization_on
inline constexpr char16_t add = 0xe145;
inline constexpr char16_t chevron = 0xe5cc;
inline constexpr char16_t offer = 0xe54e;     // local_offer
inline constexpr char16_t globe = 0xe80b;     // public
inline constexpr char16_t copy = 0xe14d;      // content_copy
inline constexpr char16_t timer = 0xe425;     // timer
inline constexpr char16_t calendar = 0xe916;  // event
inline constexpr char16_t pdf = 0xe415;       // picture_as_pdf
inline constexpr char16_t pix = 0xe8a1;       // qr_code-like (payment)
inline constexpr char16_t receipt = 0xe8b0;   // receipt
inline constexpr char16_t openOutside = 0xe89e;
inline constexpr char16_t card = 0xe870;      // credit_card
inline constexpr char16_t cardOff = 0xe8a1;
inline constexpr char16_t addCard = 0xe8a0;
inline constexpr char16_t del = 0xe872;
inline constexpr char16_t shield = 0xe8e8;
inline constexpr char16_t badge = 0xea67;
inline constexpr char16_t cake = 0xe7e9;
inline constexpr char16_t place = 0xe55f;
inline constexpr char16_t person = 0xe7fd;
inline constexpr char16_t lock = 0xe897;
inline constexpr char16_t savings = 0xe2eb;
inline constexpr char16_t exchange = 0xe8d4; // swap_horiz
inline constexpr char16_t bag = 0xf1cc;     // shopping_bag
inline constexpr char16_t payments = 0xef63;
inline constexpr char16_t key = 0xe73c;
inline constexpr char16_t business = 0xe0af;
inline constexpr char16_t upRight = 0xf1e1; // north_east
inline constexpr char16_t downLeft = 0xf1e2; // south_west
inline constexpr char16_t flask = 0xea4b;  // science
} // namespace WalletIcons

// A value as text (ids, codes); empty for null and absent.
QString textOf(const QJsonValue &value);
// A reply as an object, or none when it is not one.
std::optional<QJsonObject> objectOf(const QJsonValue &value);

// A named text line in the app's look.
TextView *walletText(const QString &name, const QString &text, const QFont &font, ColorRole role = ColorRole::text,
                     Qt::Alignment align = Qt::AlignLeft, QWidget *parent = nullptr);

// A QR code of a text, dark on a white rounded square.
class QrView : public QWidget {
    Q_OBJECT
public:
    QrView(const QString &text, int size, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    // The code at `size` pixels square, or a null image for an empty text.
    static QImage render(const QString &text, int size);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
    int m_size;
    QImage m_image;
};

// A wallet page: a title bar, one scrolling column at most 560 wide, and a
// result it closes with. `closed` tells the opener the result (invalid when
// the user left it otherwise) as the page goes.
class WalletPage : public QWidget {
    Q_OBJECT
public:
    explicit WalletPage(const QString &title, QWidget *parent = nullptr);
    ~WalletPage() override;
    // Replaces the column's content; the scroll position stays.
    void setContent(QWidget *content);
    QScrollArea *scrollArea() const { return m_scroll; }
    // Closes the page with a result.
    void finish(const QVariant &result);
    bool isFinishing() const { return m_finishing; }

signals:
    void closed(const QVariant &result);

private:
    QScrollArea *m_scroll = nullptr;
    QVariant m_result;
    bool m_finishing = false;
};

// The navigator that holds a widget (the app's when none does).
Navigator *walletNavigator(QWidget *place);
// Pushes a page; `done` gets its result when it closes, while `context` lives.
void openWalletPage(QWidget *context, QWidget *page, std::function<void(const QVariant &)> done = {});

namespace WalletUi {
// The price, large and centred, and a muted line under it.
QWidget *priceHeader(const QString &price, const QString &line, int size = 30);
// A small spinner with "Esperando o pagamento...".
QWidget *waitingLine();
// Puts a text on the clipboard and shows the notice.
void copy(QWidget *context, const QString &text, const QString &notice);
// Opens an http(s) address outside the app; any other counts as not opened.
bool openOutside(const QString &address);
// A code (Pix, typeable line) as selectable text that breaks anywhere,
// at most `lines` lines high.
QWidget *selectableCode(const QString &name, const QString &code, int lines);
// A bold coin count "{0} moedas".
QString coinsText(const QJsonValue &coins);
} // namespace WalletUi

} // namespace tamvo::app
