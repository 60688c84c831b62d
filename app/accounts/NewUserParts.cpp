/*
 * Holds the parts that sign-up forms share: the filter for the handle, the birth date button with
 * its calendar, the terms box with its link, and the step that turns them into JSON. The two tiles
 * keep their own state, and NewProfileFields merely reads it through borrowed pointers. Its
 * complete() and body() do not call each other, so a form has to call complete() first and build
 * the body only when that returns true.
 */
#include "accounts/NewUserParts.h"

#include "accounts/LoginParts.h"

#include "core/I18n.h"
#include "core/Platform.h"
#include "engine/BuildInfo.h"
#include "engine/platform/UrlLauncher.h"
#include "ui/Message.h"
#include "ui/UiBase.h"
#include "ui/UiFields.h"
#include "ui/UiText.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
constexpr char16_t kCake = 0xe7e9;
constexpr int kHandleMax = 30;
} // namespace

// Drops what does not fit instead of converting it, and keeps upper and lower case: "José
// da_Silva" becomes "Josda_Silva". The cut to 30 comes after the filtering, so dropped characters
// do not use up the limit.
QString handleText(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' || u == '_')
            out += c;
    }
    return out.left(kHandleMax);
}

void filterHandle(QLineEdit *edit)
{
    edit->setMaxLength(kHandleMax);
    // textEdited is sent for the user's edits and not for setText(), so the correction below does
    // not call this handler again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString kept = handleText(text);
        if (kept == text)
            return;
        // Keep the cursor after the characters that stayed.
        const int cursor = handleText(text.left(edit->cursorPosition())).size();
        // setText() puts the cursor at the end, so the position is set after it. For example, a
        // blank typed after "ana" in "anasouza" leaves the cursor at 4; the text before it, "ana
        // ", filters to 3 characters, and the cursor goes back to 3.
        edit->setText(kept);
        edit->setCursorPosition(qMin(cursor, int(kept.size())));
    });
}

BirthDateTile::BirthDateTile(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("birthDateTile"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(10);
    m_icon = new IconView(kCake, 20, ColorRole::muted, this);
    // Icon and text let the mouse through, so a click on them lands on the button itself.
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_text = new TextView(QString(), this);
    m_text->setObjectName(QStringLiteral("birthDateText"));
    m_text->setMaxLines(1);
    m_text->setTextFont(AppTheme::body(15));
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    setFixedHeight(54);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &BirthDateTile::pick);
    // Needs m_text, so it comes after the children are made. It puts in the placeholder and its
    // muted colour; the signal it sends has no listener yet.
    setDate(QDate());
    followTheme(this);
}

QSize BirthDateTile::sizeHint() const
{
    return {300, 54};
}

// An invalid date brings the placeholder back. The signal goes out on each call, even when the
// date is the same as before.
void BirthDateTile::setDate(const QDate &date)
{
    m_date = date;
    m_text->setText(shownText());
    m_text->setRole(date.isValid() ? ColorRole::text : ColorRole::muted);
    emit dateChanged(date);
}

QString BirthDateTile::shownText() const
{
    return m_date.isValid() ? m_date.toString(QStringLiteral("dd/MM/yyyy")) : t(QStringLiteral("Data de nascimento"));
}

// Returns while the dialog is still open; the date arrives later through the accepted signal, and
// a cancelled dialog changes nothing. The dialog deletes itself once closed.
void BirthDateTile::pick()
{
    auto *dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("birthDateDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setWindowTitle(t(QStringLiteral("Data de nascimento")));
    auto *column = new QVBoxLayout(dialog);
    auto *help = new QLabel(t(QStringLiteral("Data de nascimento")), dialog);
    help->setObjectName(QStringLiteral("birthDateHelp"));
    help->setFont(AppTheme::body(13, QFont::DemiBold));
    column->addWidget(help);
    auto *calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("birthDateCalendar"));
    const QDate today = QDate::currentDate();
    calendar->setDateRange(QDate(1900, 1, 1), today);
    // Ok without a pick takes this starting date, because the selected date is read whether or not
    // the user touched the calendar.
    calendar->setSelectedDate(m_date.isValid() ? m_date : QDate(today.year() - 20, 1, 1));
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    column->addWidget(calendar);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = new QPushButton(t(QStringLiteral("Cancelar")), dialog);
    cancel->setObjectName(QStringLiteral("birthDateCancel"));
    cancel->setFlat(true);
    auto *ok = new QPushButton(t(QStringLiteral("Ok")), dialog);
    ok->setObjectName(QStringLiteral("birthDateOk"));
    ok->setFlat(true);
    row->addWidget(cancel);
    row->addWidget(ok);
    column->addLayout(row);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    // A double click or Enter on a day counts as Ok.
    connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    QPointer<BirthDateTile> self(this);
    // The calendar can still be read here, since the dialog's deletion on close is left to the
    // event loop.
    connect(dialog, &QDialog::accepted, this, [self, calendar] {
        if (self)
            self->setDate(calendar->selectedDate());
    });
    dialog->open();
}

void BirthDateTile::paintEvent(QPaintEvent *)
{
    const TamvoPalette &pal = TamvoPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(hasFocus() ? pal.orange : pal.border, 1));
    p.setBrush(pal.surface);
    // The half pixel inset puts the 1 pixel border on whole pixels and keeps it from being cut off
    // at the edge of the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Tokens::radiusMd, Tokens::radiusMd);
}

TermsTile::TermsTile(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("termsTile"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(8);
    m_box = new QCheckBox(this);
    m_box->setObjectName(QStringLiteral("termsBox"));
    row->addWidget(m_box, 0, Qt::AlignVCenter);
    auto *label = new QLabel(this);
    label->setObjectName(QStringLiteral("termsText"));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    // The label reads this as rich text, so the translated texts are escaped before they go in.
    // All four values are filled in by one arg() call, so a percent sign in a translation is not
    // taken for a placeholder.
    label->setText(QStringLiteral("<span style=\"color:%1\">%2</span><a href=\"terms\" style=\"color:%3; text-decoration: underline;\">%4</a>")
                       .arg(TamvoColors::text().name(), t(QStringLiteral("Li e aceito os ")).toHtmlEscaped(),
                            TamvoColors::yellow().name(), t(QStringLiteral("termos de uso")).toHtmlEscaped()));
    label->setFont(AppTheme::body(14));
    // The link's own target is ignored: "terms" is just a marker, and the address is worked out at
    // the click.
    connect(label, &QLabel::linkActivated, this, [] { Platform::urls()->open(termsUrl()); });
    row->addWidget(label, 1);
}

bool TermsTile::isAccepted() const
{
    return m_box->isChecked();
}

// Takes the service address and swaps in its own ending without doubling the slash: a path of
// "/api/" gives "/api/public/termos/", and "/" gives "/public/termos/". A query on the service
// address is dropped.
QUrl TermsTile::termsUrl()
{
    QUrl url = BuildInfo::apiUrl();
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + QStringLiteral("/public/termos/"));
    url.setQuery(QString());
    return url;
}

QJsonObject NewProfileFields::body() const
{
    // Trimmed before the nickname is taken, since a leading blank would leave an empty first word.
    // "Ana Souza" gives the nickname "Ana".
    const QString full = name->text().trimmed();
    QJsonObject o;
    o.insert(QStringLiteral("name"), full);
    o.insert(QStringLiteral("nickname"), auth::firstWord(full));
    o.insert(QStringLiteral("username"), handle->text().trimmed());
    o.insert(QStringLiteral("phone"), phone->text().trimmed());
    // 5 March 2001 goes out as "2001-03-05", unlike the day-first form on the tile. An invalid
    // date would go out as an empty string.
    o.insert(QStringLiteral("birthDate"), birth->date().toString(Qt::ISODate).left(10));
    o.insert(QStringLiteral("acceptTerms"), terms->isAccepted());
    return o;
}

// Stops at the first gap, so the user sees one message at a time. Name, handle and phone are not
// looked at here.
bool NewProfileFields::complete(QWidget *page) const
{
    if (!birth->date().isValid()) {
        Message::show(page, t(QStringLiteral("Informe a data de nascimento")), true);
        return false;
    }
    if (!terms->isAccepted()) {
        Message::show(page, t(QStringLiteral("É preciso aceitar os termos de uso")), true);
        return false;
    }
    return true;
}

} // namespace tamvo::app
