/*
 * Turns the JSON record of an agency into display text and into the widgets agency screens are
 * built from. The Agency functions read the record and yield plain values: a formatted CNPJ, a
 * status with its colour, the lines of the company card. AgencyStatusChip and AgencyCompany put
 * those values on screen. AgencyPage supplies the scrolling frame: a subclass can override
 * rebuild() to hand a fresh column to setContent(), and redraw() asks for another pass. The
 * AgencyUi helpers make the smaller parts and return them without a parent, so a layout has to
 * take them over.
 */
#include "agency/AgencyRecord.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "panel/WalletAdmin.h"
#include "ui/Message.h"
#include "ui/Refresh.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
constexpr int kCompanyLabelWidth = 104;

QString trimmedOf(const QJsonObject &record, const QString &key)
{
    return Agency::textOf(record, key).trimmed();
}

// Skips empty parts, so a missing field leaves no stray separator: "Rua A", "10" and "" with ", "
// give "Rua A, 10". When every part is empty the result is empty too, which companyLines() relies
// on to drop a line.
QString joinFilled(const QStringList &parts, const QString &sep)
{
    QStringList kept;
    for (const QString &p : parts)
        if (!p.isEmpty())
            kept << p;
    return kept.join(sep);
}
} // namespace

namespace Agency {

bool isSet(const QJsonValue &value)
{
    // The type is tested first, so the text "true", the number 1 and a missing key all count as
    // not set.
    return value.isBool() && value.toBool();
}

QString textOf(const QJsonObject &record, const QString &key)
{
    // A missing key reads as undefined, which is treated like null.
    const QJsonValue v = record.value(key);
    return v.isNull() || v.isUndefined() ? QString() : Format::plain(v);
}

QString cnpj(const QJsonValue &value)
{
    const QString text = value.isNull() || value.isUndefined() ? QString() : Format::plain(value);
    QString d;
    // QChar::isDigit() also accepts the digits of other scripts; the bound of 128 keeps only 0 to
    // 9.
    for (const QChar c : text)
        if (c.isDigit() && c.unicode() < 128)
            d += c;
    if (d.size() != 14)
        return d;
    // For "12345678000195" the slices are 12, 345, 678, 0001 and 95, giving "12.345.678/0001-95".
    // The arg() overload with several strings fills all places in one pass, so inserted digits are
    // not taken for place markers.
    return QStringLiteral("%1.%2.%3/%4-%5").arg(d.mid(0, 2), d.mid(2, 3), d.mid(5, 3), d.mid(8, 4), d.mid(12, 2));
}

Status status(const QJsonValue &value, const QWidget *place)
{
    // A widget gives the palette that applies to it; without one the theme's current palette is
    // used.
    const TamvoPalette &pal = place ? TamvoPalette::of(place) : AppTheme::instance()->palette();
    // A value that is no string becomes empty and so ends in the fallback below. The comparisons
    // are case-sensitive: "approved" is not "APPROVED".
    const QString s = value.isString() ? value.toString() : QString();
    if (s == QLatin1String("DRAFT"))
        return {t(QStringLiteral("Cadastro incompleto")), pal.muted};
    if (s == QLatin1String("PENDING"))
        return {t(QStringLiteral("Em análise")), pal.yellow};
    if (s == QLatin1String("REJECTED"))
        return {t(QStringLiteral("Recusada")), TamvoPalette::brandRed()};
    if (s == QLatin1String("APPROVED"))
        return {t(QStringLiteral("Aprovada")), pal.green};
    // Nothing we know: never read as approved.
    return {t(QStringLiteral("Situação desconhecida")), pal.muted};
}

// The order of the add() calls is the order of the lines on the card. Each value may be empty, in
// which case add() leaves the whole line out, label included.
QList<Line> companyLines(const QJsonObject &r)
{
    QList<Line> lines;
    // Registry texts are cut to what a card shows before any layout.
    auto add = [&lines](const QString &label, const QString &value) {
        if (!value.isEmpty())
            lines.append({label, Format::shown(value, Format::noteLimit)});
    };
    add(QStringLiteral("CNPJ"), cnpj(r.value(QStringLiteral("cnpj"))));
    add(t(QStringLiteral("Situação")), trimmedOf(r, QStringLiteral("registrationStatus")));
    add(t(QStringLiteral("Abertura")), Format::date(r.value(QStringLiteral("openedAt"))));
    add(t(QStringLiteral("Natureza")), trimmedOf(r, QStringLiteral("legalNature")));
    add(t(QStringLiteral("Atividade")), trimmedOf(r, QStringLiteral("mainActivity")));
    add(t(QStringLiteral("Porte")), trimmedOf(r, QStringLiteral("companySize")));
    const QString first = joinFilled({trimmedOf(r, QStringLiteral("street")), trimmedOf(r, QStringLiteral("number")),
                                      trimmedOf(r, QStringLiteral("complement"))},
                                     QStringLiteral(", "));
    const QString zip = trimmedOf(r, QStringLiteral("zipCode"));
    // The inner join binds city and state with a slash before the outer one sets the dots:
    // "Centro", "Santos", "SP" and "11010000" give "Centro · Santos/SP · 11010-000". A postal code
    // that is not exactly eight characters long is left out rather than shown unformatted.
    const QString second = joinFilled({trimmedOf(r, QStringLiteral("district")),
                                       joinFilled({trimmedOf(r, QStringLiteral("city")), trimmedOf(r, QStringLiteral("state"))},
                                                  QStringLiteral("/")),
                                       zip.size() == 8 ? zip.left(5) + QLatin1Char('-') + zip.right(3) : QString()},
                                      QStringLiteral(" · "));
    // Street part and district part go on separate lines; if one is empty, no line break is added.
    add(t(QStringLiteral("Endereço")), joinFilled({first, second}, QStringLiteral("\n")));
    QStringList partners;
    // One partner per line, with the role in brackets only when there is one. With no partners the
    // joined text is empty and the line disappears.
    for (const QJsonObject &p : Json::maps(r.value(QStringLiteral("partners")))) {
        const QString name = trimmedOf(p, QStringLiteral("name"));
        const QString role = trimmedOf(p, QStringLiteral("role"));
        partners << (role.isEmpty() ? name : name + QStringLiteral(" (") + role + QLatin1Char(')'));
    }
    add(t(QStringLiteral("Sócios")), partners.join(QLatin1Char('\n')));
    return lines;
}

QString contactLine(const QJsonObject &record)
{
    return joinFilled({Format::shown(record.value(QStringLiteral("email")), Format::emailLimit),
                       Format::shown(record.value(QStringLiteral("phone")), Format::keyLimit)},
                      QStringLiteral(" · "));
}

} // namespace Agency

AgencyStatusChip::AgencyStatusChip(const QJsonValue &status, QWidget *parent) : QWidget(parent), m_status(status)
{
    setObjectName(QStringLiteral("agencyStatusChip"));
    // With a fixed policy in both directions a layout gives the chip exactly its sizeHint().
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(label());
}

QString AgencyStatusChip::label() const
{
    return Agency::status(m_status, this).label;
}

QSize AgencyStatusChip::sizeHint() const
{
    // Must be the font that paintEvent() sets, or the label would not fit the measured width. The
    // extra 20 and 8 pixels leave 10 at each side and 4 above and below.
    const QFontMetrics fm(AppTheme::body(11.5, QFont::Bold));
    return {fm.horizontalAdvance(label()) + 20, fm.height() + 8};
}

void AgencyStatusChip::paintEvent(QPaintEvent *)
{
    const Agency::Status s = Agency::status(m_status, this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = s.color;
    fill.setAlphaF(0.13);
    QColor border = s.color;
    border.setAlphaF(0.40);
    // A pen one pixel wide is centred on its path, so the half-pixel inset keeps the border sharp
    // and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    // Half the height makes the ends fully round; the cap of 20 only matters for a box taller than
    // 40 pixels.
    p.drawRoundedRect(box, qMin(20.0, box.height() / 2), qMin(20.0, box.height() / 2));
    p.setFont(AppTheme::body(11.5, QFont::Bold));
    p.setPen(s.color);
    p.drawText(rect(), Qt::AlignCenter, s.label);
}

AgencyCompany::AgencyCompany(const QJsonObject &record, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("agencyCompany"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    const QString corporate = trimmedOf(record, QStringLiteral("corporateName"));
    col->addWidget(AgencyUi::text(QStringLiteral("companyName"), Format::shown(corporate, Format::noteLimit),
                                  AppTheme::body(15, QFont::Bold)));
    const QString trade = trimmedOf(record, QStringLiteral("tradeName"));
    // The trade name gets its own line only when it adds something: an empty one, or one equal to
    // the corporate name after trimming, is skipped.
    if (!trade.isEmpty() && trade != corporate)
        col->addWidget(AgencyUi::text(QStringLiteral("companyTrade"), Format::shown(trade, Format::nameLimit),
                                      AppTheme::body(Tokens::textMd), ColorRole::muted));
    for (const Agency::Line &line : Agency::companyLines(record)) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("companyLine"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(Tokens::spaceSm);
        auto *label = AgencyUi::text(QStringLiteral("companyLabel"), line.label, AppTheme::body(Tokens::textLabel), ColorRole::dim);
        // The same width in every row lines the values up in one column.
        label->setFixedWidth(kCompanyLabelWidth);
        h->addWidget(label, 0, Qt::AlignTop);
        // Line breaks within a value (address, partners) are shown as such.
        QString shown = line.value;
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
        h->addWidget(AgencyUi::text(QStringLiteral("companyValue"), shown, AppTheme::body(Tokens::textLabel)), 1);
        col->addWidget(row);
    }
}

// The page starts empty: the constructor does not call rebuild(), since a virtual call from here
// would not reach a subclass. An empty `refresh` leaves out both the button and the binding.
AgencyPage::AgencyPage(const QString &title, int maxWidth, std::function<void()> refresh, QWidget *parent)
    : QWidget(parent), m_maxWidth(maxWidth)
{
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("agencyScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    QList<QWidget *> actions;
    if (refresh) {
        auto *button = new QToolButton;
        button->setObjectName(QStringLiteral("agencyRefresh"));
        button->setToolTip(t(QStringLiteral("Atualizar")));
        button->setAutoRaise(true);
        button->setFont(AppTheme::icon(22));
        button->setText(QString(QChar(AgencyIcons::refresh)));
        button->setCursor(Qt::PointingHandCursor);
        // With the page as context object the connection ends when the page is destroyed.
        connect(button, &QToolButton::clicked, this, refresh);
        actions << button;
        Refresh::bind(this, refresh);
    }
    auto *frame = new PageFrame(title, actions, m_scroll);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(frame);
}

// Several calls before the event loop runs lead to a single rebuild. The page is the context of
// the queued call, so a page destroyed in the meantime is not rebuilt.
void AgencyPage::redraw()
{
    // Queued: the control that asked may still be in its click.
    if (m_redrawQueued)
        return;
    m_redrawQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before rebuild(), so that a redraw() made during the rebuild queues another pass
        // instead of being swallowed.
        m_redrawQueued = false;
        rebuild();
    }, Qt::QueuedConnection);
}

void AgencyPage::setTitle(const QString &title)
{
    // The title view is looked up by its object name; if there is none, the call has no effect and
    // title() returns an empty string.
    if (auto *view = findChild<TextView *>(QStringLiteral("pageFrameTitle")))
        view->setText(title);
}

QString AgencyPage::title() const
{
    auto *view = findChild<TextView *>(QStringLiteral("pageFrameTitle"));
    return view ? view->text() : QString();
}

void AgencyPage::setContent(QWidget *content)
{
    // Read before the old widget is taken out, because the swap changes the scroll range. The
    // setValue() at the end limits it to the range valid then.
    const int at = m_scroll->verticalScrollBar()->value();
    m_content = content;
    auto *holder = new Contained(content, m_maxWidth);
    holder->setObjectName(QStringLiteral("agencyContained"));
    // Deleted later: the button that asked for this may still be in its click.
    if (QWidget *old = m_scroll->takeWidget()) {
        // takeWidget() passes ownership to this method. Without it, setWidget() would delete the
        // old widget on the spot.
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(holder);
    m_scroll->verticalScrollBar()->setValue(at);
}

namespace AgencyUi {

TextView *text(const QString &name, const QString &text, const QFont &font, ColorRole role, Qt::Alignment align)
{
    auto *v = new TextView(text);
    v->setObjectName(name);
    v->setTextFont(font);
    v->setRole(role);
    v->setAlignment(align | Qt::AlignTop);
    return v;
}

QWidget *column(const QString &name, QVBoxLayout **layout, int spacing)
{
    auto *w = new QWidget;
    w->setObjectName(name);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(Tokens::spaceMd, Tokens::spaceMd, Tokens::spaceMd, Tokens::spaceLg);
    col->setSpacing(spacing);
    *layout = col;
    return w;
}

QWidget *textButton(const QString &name, const QString &label, char16_t glyph, std::function<void()> action, ColorRole role)
{
    auto *b = new QToolButton;
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    // A glyph of 0 gives a button with the label alone.
    b->setText(glyph ? QString(QChar(glyph)) + QStringLiteral("  ") + label : label);
    // The glyph comes from the icon font, the label from the body font.
    QFont font = AppTheme::body(Tokens::textLabel, QFont::Bold);
    // Families are tried in order for each character, so the icon font serves those the body font
    // lacks.
    font.setFamilies({AppTheme::bodyFamily(), AppTheme::iconFamily()});
    b->setFont(font);
    b->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; padding: 4px 6px; }"
                                    "QToolButton:disabled { color: %2; }")
                         .arg(colorOf(nullptr, role).name(), AppTheme::dim().name()));
    // Without an action the button stays visible but disabled, in the second colour of the style
    // sheet.
    if (action)
        QObject::connect(b, &QToolButton::clicked, b, std::move(action));
    else
        b->setEnabled(false);
    return b;
}

QWidget *tintBox(const QString &name, const QColor &color, char16_t glyph, const QList<QWidget *> &lines)
{
    class Tint : public QWidget {
    public:
        QColor color;
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QColor fill = color;
            fill.setAlphaF(0.09);
            QColor border = color;
            border.setAlphaF(0.35);
            p.setPen(QPen(border, 1));
            p.setBrush(fill);
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Tokens::radiusMd, Tokens::radiusMd);
        }
    };
    auto *box = new Tint;
    box->color = color;
    box->setObjectName(name);
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(14, 12, 14, 12);
    h->setSpacing(12);
    h->addWidget(new IconView(glyph, 22, ColorRole::custom), 0, Qt::AlignTop);
    // Has to run before the lines go in: at this point the box holds a single IconView, while a
    // line could bring one of its own and make the search ambiguous.
    box->findChild<IconView *>()->setRole(ColorRole::custom, color);
    auto *col = new QVBoxLayout;
    col->setSpacing(4);
    for (QWidget *w : lines)
        col->addWidget(w);
    h->addLayout(col, 1);
    return box;
}

// Returns at once, since open() does not wait; the answer arrives later through `done`. Every way
// of closing other than accepting gives `done(false)`. The dialog still exists while `done` runs,
// so the callback can read fields placed in `body`.
void formDialog(QWidget *context, const QString &name, const QString &title, const QList<QWidget *> &body,
                const QString &confirm, const QColor &confirmColor, std::function<void(bool)> done)
{
    QVBoxLayout *column = nullptr;
    QDialog *dialog = PanelForms::dialog(context, name, title, confirm, confirmColor, &column);
    for (QWidget *w : body)
        column->addWidget(w);
    QObject::connect(dialog, &QDialog::finished, dialog, [done = std::move(done)](int code) {
        if (done)
            done(code == QDialog::Accepted);
    });
    dialog->open();
}

} // namespace AgencyUi

} // namespace tamvo::app
