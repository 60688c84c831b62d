#pragma once

#include "ui/UiBase.h"

#include <QJsonObject>
#include <QStringList>
#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace tamvo::app {

class TextView;

// Glyphs of the agency pages (Material icon font).
namespace AgencyIcons {
inline constexpr char16_t business = 0xe0af;
inline constexpr char16_t doc = 0xe873;         // description
inline constexpr char16_t badge = 0xea67;
inline constexpr char16_t face = 0xe87c;        // face_retouching-like
inline constexpr char16_t verified = 0xef76;
inline constexpr char16_t search = 0xe8b6;
inline constexpr char16_t shop = 0xe8d1;        // store
inline constexpr char16_t mail = 0xe158;
inline constexpr char16_t phone = 0xe0cd;
inline constexpr char16_t forward = 0xe5c8;     // arrow_forward
inline constexpr char16_t edit = 0xe3c9;
inline constexpr char16_t send = 0xe163;
inline constexpr char16_t error = 0xe000;
inline constexpr char16_t unread = 0xf18a;      // mark_email_unread
inline constexpr char16_t hourglass = 0xea5b;   // hourglass_top
inline constexpr char16_t dashboard = 0xe871;
inline constexpr char16_t check = 0xe5ca;
inline constexpr char16_t checkCircle = 0xe86c;
inline constexpr char16_t refresh = 0xe5d5;
inline constexpr char16_t clip = 0xe226;        // attach_file
inline constexpr char16_t close = 0xe5cd;
inline constexpr char16_t warning = 0xe002;
inline constexpr char16_t eye = 0xe8f4;
inline constexpr char16_t pdf = 0xe415;
inline constexpr char16_t login = 0xea77;
inline constexpr char16_t addPerson = 0xe7fe;
inline constexpr char16_t add = 0xe145;
inline constexpr char16_t leave = 0xe9ba;       // logout
inline constexpr char16_t group = 0xe7ef;
inline constexpr char16_t payments = 0xef63;
inline constexpr char16_t notes = 0xe26c;
inline constexpr char16_t coin = 0xe263;
} // namespace AgencyIcons

namespace Agency {
// A yes/no key of a service record counts only when it is exactly true.
bool isSet(const QJsonValue &value);
// A text key of a record as shown: numbers as their digits, null empty.
QString textOf(const QJsonObject &record, const QString &key);

// The CNPJ of a value: its digits, as NN.NNN.NNN/NNNN-NN when there are
// exactly fourteen, else unformatted.
QString cnpj(const QJsonValue &value);

// A status's label and colour ("Aprovada" in green for anything unknown).
struct Status {
    QString label;
    QColor color;
};
Status status(const QJsonValue &value, const QWidget *place = nullptr);

// The company card's label and value lines, labels translated except "CNPJ".
struct Line {
    QString label;
    QString value;
};
QList<Line> companyLines(const QJsonObject &record);
// "e-mail · phone" of a record, each as its place shows it; the filled ones only.
QString contactLine(const QJsonObject &record);
} // namespace Agency

// A small rounded chip with a status's label in its colour.
class AgencyStatusChip : public QWidget {
    Q_OBJECT
public:
    explicit AgencyStatusChip(const QJsonValue &status, QWidget *parent = nullptr);
    QString label() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QJsonValue m_status;
};

// The company part of an agency record or of a CNPJ lookup.
class AgencyCompany : public QWidget {
    Q_OBJECT
public:
    explicit AgencyCompany(const QJsonObject &record, QWidget *parent = nullptr);
};

// An agency page: a title bar with a refresh control (F5 too), one scrolling
// column at most `maxWidth` wide.
class AgencyPage : public QWidget {
    Q_OBJECT
public:
    AgencyPage(const QString &title, int maxWidth, std::function<void()> refresh, QWidget *parent = nullptr);
    void setTitle(const QString &title);
    QString title() const;
    // Replaces the column's content; the scroll position stays.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    // Builds the content again once the current event is done.
    void redraw();

protected:
    virtual void rebuild() {}

private:
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    int m_maxWidth;
    bool m_redrawQueued = false;
};

namespace AgencyUi {
// A named text line.
TextView *text(const QString &name, const QString &text, const QFont &font, ColorRole role = ColorRole::text,
               Qt::Alignment align = Qt::AlignLeft);
// A column widget with the page's spacing.
QWidget *column(const QString &name, QVBoxLayout **layout, int spacing = 12);
// A flat text button with an icon glyph.
QWidget *textButton(const QString &name, const QString &label, char16_t glyph, std::function<void()> action,
                    ColorRole role = ColorRole::orange);
// A box tinted with a colour (9 % fill, 35 % border) holding an icon and a column.
QWidget *tintBox(const QString &name, const QColor &color, char16_t glyph, const QList<QWidget *> &lines);
// A one-line text dialog's fields and the common dialog with "Cancelar" and
// a confirm button; `done(true)` only for the confirm button.
void formDialog(QWidget *context, const QString &name, const QString &title, const QList<QWidget *> &body,
                const QString &confirm, const QColor &confirmColor, std::function<void(bool)> done);
} // namespace AgencyUi

} // namespace tamvo::app
