#pragma once

#include <QAbstractButton>
#include <QDate>
#include <QJsonObject>
#include <QWidget>

class QCheckBox;
class QLineEdit;

namespace tamvo::app {

class Field;
class IconView;
class TextView;

// The "Seu @" rule: letters without accents, digits, dot and underscore, at
// most 30; anything else typed or pasted is dropped.
void filterHandle(QLineEdit *edit);
QString handleText(const QString &text);

// The birth date row: "Data de nascimento" until a date is picked, then the
// date as dd/MM/yyyy; a tap opens the calendar.
class BirthDateTile : public QAbstractButton {
    Q_OBJECT
public:
    explicit BirthDateTile(QWidget *parent = nullptr);
    QDate date() const { return m_date; }
    void setDate(const QDate &date);
    QString shownText() const;
    // Opens the calendar: 1 January 1900 to today, starting on the chosen
    // date or else on 1 January twenty years back.
    void pick();
    QSize sizeHint() const override;

signals:
    void dateChanged(const QDate &date);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QDate m_date;
    IconView *m_icon;
    TextView *m_text;
};

// "Li e aceito os termos de uso": the box and the link to the terms page.
class TermsTile : public QWidget {
    Q_OBJECT
public:
    explicit TermsTile(QWidget *parent = nullptr);
    bool isAccepted() const;
    QCheckBox *box() const { return m_box; }
    static QUrl termsUrl();

private:
    QCheckBox *m_box;
};

// The closing part of both sign-up forms: what a new account says of itself
// and the two checks before it goes out.
struct NewProfileFields {
    const Field *name = nullptr;
    const Field *handle = nullptr;
    const Field *phone = nullptr;
    const BirthDateTile *birth = nullptr;
    const TermsTile *terms = nullptr;

    // Name, nickname (its first word), username, phone, birth date and the terms.
    QJsonObject body() const;
    // Says what is missing (birth date, then the terms) on `page`; true when nothing is.
    bool complete(QWidget *page) const;
};

} // namespace tamvo::app
